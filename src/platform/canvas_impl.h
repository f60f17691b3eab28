#pragma once
// The Qt side of a Canvas, for the platform layer and the shell only (the
// layers never include this). The image is Format_RGB32; a QPainter stays
// active on it between drawing calls, because beginning one costs more than
// most of the calls themselves.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "platform/canvas.h"
#include "platform/canvas_kernels.h"

namespace quib {

struct FontEntry;  // a FontSpec turned into a Qt font, with its shaped texts (canvas_text.cpp)

inline uint32_t ToArgb(Colour c) {
  return Opaque | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline QColor ToQColor(Colour c) {
  return QColor::fromRgb(ToArgb(c));
}

struct Box {
  int x0, y0, x1, y1;  // right and bottom exclusive
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

struct Canvas::Impl {
  QImage image;
  uint32_t* bits = nullptr;  // image's pixels, 0xFFRRGGBB
  int width = 0;
  int height = 0;
  int stride = 0;  // in pixels

  QPainter painter;
  // What has been set on the active painter, to skip repeated state changes.
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  bool opacitySet = false;

  Colour penColour = 0;
  int penWidth = 1;
  PenStyle penStyle = PenStyle::Solid;
  PenMode penMode = PenMode::Copy;
  Colour brushColour = 0xFFFFFF;
  BrushStyle brushStyle = BrushStyle::Solid;
  FontSpec font;
  std::shared_ptr<FontEntry> fontEntry;  // null until the font is needed
  // Where drawing went, in tiles of TileSize pixels, for each of the last
  // two pixel buffers the surface drew into (a presenter may swap two), so
  // that the next frame in the same buffer clears only those tiles.
  static constexpr int TileShift = 5;
  struct DamageRecord {
    const uint32_t* bits = nullptr;  // null: nothing known
    int width = 0, height = 0, columns = 0;
    std::vector<uint8_t> tiles;
  };
  DamageRecord damage[2];
  DamageRecord* tracking = nullptr;  // the record drawing marks, if any
  // Tiles the frame's clear has still to blacken: each is filled when
  // drawing first reaches it, and left alone when an opaque copy or fill
  // covers it whole, so a picture on screen frame after frame is not
  // cleared under itself. FlushClear fills the rest before anyone reads.
  std::vector<uint8_t> pendingClear;
  int pendingCount = 0;
  void FlushClear();

  Colour textColour = 0;
  bool textTransparent = true;
  Colour textBackground = 0;
  Point position;

  // The painter, begun on the image if it is not active yet.
  QPainter& Painter();
  // Ends the painter: before the image is resized, saved, or handed out as a QImage.
  void EndPainting();
  // The image with every drawing so far, no painter active on it.
  const QImage& Image() {
    FlushClear();
    EndPainting();
    return image;
  }
  // Replaces the image (any format; converted to RGB32).
  void SetImage(QImage img);
  // Writable pixels; never shared with a copy of the image that someone holds.
  uint32_t* Pixels() {
    if (!image.isDetached()) {
      EndPainting();
      image.detach();
      bits = reinterpret_cast<uint32_t*>(image.bits());
    }
    return bits;
  }
  void SetMode(QPainter::CompositionMode m) {
    if (mode != m) {
      painter.setCompositionMode(m);
      mode = m;
    }
  }
  FontEntry& Font();
  // The current font as Qt sees it, and its ascent (the baseline's offset in the cell).
  const QFont& QtFont();
  int FontAscent();
};

// Box b, clipped to the surface, filled with argb or XORed with its colour (canvas.cpp).
void FillBox(Canvas::Impl& d, Box b, uint32_t argb, bool xorMode);

// Records that drawing may change the pixels of box b (canvas.cpp); every
// drawing call goes through it while the surface tracks its damage.
// overwrite: every pixel of b is about to be written whole (an opaque copy
// or fill), so tiles it covers need no clear first.
void MarkDamageSlow(Canvas::Impl& d, Box b, bool overwrite);
inline void MarkDamage(Canvas::Impl& d, Box b, bool overwrite = false) {
  if (d.tracking) MarkDamageSlow(d, b, overwrite);
}

}  // namespace quib
