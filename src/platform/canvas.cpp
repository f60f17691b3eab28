#include "platform/canvas.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/canvas_impl.h"
#include "platform/canvas_kernels.h"
#include "platform/files.h"

namespace quib {

namespace {

// ---------------------------------------------------------------------------
// Pixels.

inline Colour FromArgb(uint32_t p) {
  return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

Box Normalized(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void FillRow(uint32_t* row, int x0, int x1, uint32_t argb, bool xorMode) {
  if (x1 <= x0) return;
  if (xorMode)
    kernels::XorPixels(row + x0, x1 - x0, argb & 0x00FFFFFFu);
  else
    kernels::Active().fill(row + x0, x1 - x0, argb);
}

}  // namespace

namespace {

constexpr int TileShift = Canvas::Impl::TileShift;

Box TileBox(const Canvas::Impl& d, int tx, int ty) {
  return {tx << TileShift, ty << TileShift, std::min(d.width, (tx + 1) << TileShift),
          std::min(d.height, (ty + 1) << TileShift)};
}

void FillBlack(Canvas::Impl& d, Box b) {
  uint32_t* p = d.Pixels();
  for (int y = b.y0; y < b.y1; ++y)
    FillRow(p + static_cast<ptrdiff_t>(y) * d.stride, b.x0, b.x1, Opaque, false);
}

}  // namespace

void Canvas::Impl::FlushClear() {
  if (!pendingCount) return;
  const int columns = (width + (1 << TileShift) - 1) >> TileShift;
  for (size_t i = 0; i < pendingClear.size(); ++i) {
    if (!pendingClear[i]) continue;
    pendingClear[i] = 0;
    FillBlack(*this, TileBox(*this, static_cast<int>(i) % columns, static_cast<int>(i) / columns));
  }
  pendingCount = 0;
}

void MarkDamageSlow(Canvas::Impl& d, Box b, bool overwrite) {
  Canvas::Impl::DamageRecord& r = *d.tracking;
  if (r.bits != d.bits || r.width != d.width || r.height != d.height) {
    // Drawn into other pixels than those the record is for (swapped or
    // copied under it): nothing is known of either any more.
    for (Canvas::Impl::DamageRecord& k : d.damage) k.bits = nullptr;
    d.tracking = nullptr;
    d.FlushClear();
    return;
  }
  b.x0 = std::max(b.x0, 0);
  b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, d.width);
  b.y1 = std::min(b.y1, d.height);
  if (b.Empty()) return;
  constexpr int S = TileShift;
  const int tx0 = b.x0 >> S, tx1 = (b.x1 - 1) >> S;
  for (int ty = b.y0 >> S; ty <= (b.y1 - 1) >> S; ++ty) {
    const ptrdiff_t row = static_cast<ptrdiff_t>(ty) * r.columns;
    std::fill_n(r.tiles.begin() + row + tx0, tx1 - tx0 + 1, uint8_t{1});
    if (!d.pendingCount) continue;
    for (int tx = tx0; tx <= tx1; ++tx) {
      uint8_t& pending = d.pendingClear[static_cast<size_t>(row + tx)];
      if (!pending) continue;
      pending = 0;
      --d.pendingCount;
      const Box t = TileBox(d, tx, ty);
      const bool covered = t.x0 >= b.x0 && t.x1 <= b.x1 && t.y0 >= b.y0 && t.y1 <= b.y1;
      if (!(overwrite && covered)) FillBlack(d, t);
    }
  }
}

void FillBox(Canvas::Impl& d, Box b, uint32_t argb, bool xorMode) {
  b.x0 = std::max(b.x0, 0);
  b.y0 = std::max(b.y0, 0);
  b.x1 = std::min(b.x1, d.width);
  b.y1 = std::min(b.y1, d.height);
  if (b.Empty()) return;
  MarkDamage(d, b, !xorMode);
  uint32_t* p = d.Pixels();
  for (int y = b.y0; y < b.y1; ++y)
    FillRow(p + static_cast<ptrdiff_t>(y) * d.stride, b.x0, b.x1, argb, xorMode);
}

namespace {

// A row of a shape whose whole box was noted as damage before its rows.
void FillSpan(Canvas::Impl& d, int y, int x0, int x1, uint32_t argb, bool xorMode) {
  if (y < 0 || y >= d.height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, d.width);
  if (x0 >= x1) return;
  FillRow(d.Pixels() + static_cast<ptrdiff_t>(y) * d.stride, x0, x1, argb, xorMode);
}

// A frame of thickness t inside box b.
void FrameBox(Canvas::Impl& d, const Box& b, int t, uint32_t argb, bool xorMode) {
  if (b.Empty()) return;
  int ty = std::min(t, b.y1 - b.y0);
  FillBox(d, {b.x0, b.y0, b.x1, b.y0 + ty}, argb, xorMode);
  int bottom = std::max(b.y0 + ty, b.y1 - t);
  FillBox(d, {b.x0, bottom, b.x1, b.y1}, argb, xorMode);
  int tx = std::min(t, b.x1 - b.x0);
  FillBox(d, {b.x0, b.y0 + ty, b.x0 + tx, bottom}, argb, xorMode);
  FillBox(d, {std::max(b.x0 + tx, b.x1 - t), b.y0 + ty, b.x1, bottom}, argb, xorMode);
}

// Columns xs..xe (inclusive) of the ellipse inscribed in b on row y. Rows are
// taken at their point nearest the centre, so the middle rows span the whole
// width, and every row keeps at least its middle pixel(s): the ellipse touches
// all four sides of its box, as the drawing semantics require.
void EllipseSpan(const Box& b, int y, int& xs, int& xe) {
  const double a = (b.x1 - b.x0) * 0.5, r = (b.y1 - b.y0) * 0.5;
  const double cx = b.x0 + a, cy = b.y0 + r;
  double dy = 0;
  if (y + 1 <= cy)
    dy = cy - (y + 1);
  else if (y >= cy)
    dy = y - cy;
  double t = dy / r;
  double half = t >= 1 ? 0 : a * std::sqrt(1 - t * t);
  xs = static_cast<int>(std::floor(cx - half - 0.5)) + 1;
  xe = static_cast<int>(std::ceil(cx + half - 0.5)) - 1;
  if (xs > xe) {
    xs = static_cast<int>(std::floor(cx - 0.5));
    xe = static_cast<int>(std::ceil(cx - 0.5));
  }
  xs = std::max(xs, b.x0);
  xe = std::min(xe, b.x1 - 1);
}

// The damage of a line r pixels wide around (x0, y0)-(x1, y1): band by band
// of tile rows, so a long diagonal marks the tiles along it, not its box.
void MarkLine(Canvas::Impl& d, int x0, int y0, int x1, int y1, int r) {
  if (!d.tracking) return;
  constexpr int Band = 1 << Canvas::Impl::TileShift;
  const int ylo = std::min(y0, y1), yhi = std::max(y0, y1);
  const int from = std::max(ylo - r, 0), to = std::min(yhi + r + 1, d.height);
  if (yhi - ylo < 2 * Band || from >= to) {
    MarkDamage(d, {std::min(x0, x1) - r, ylo - r, std::max(x0, x1) + r + 1, yhi + r + 1});
    return;
  }
  const double slope = double(int64_t(x1) - x0) / double(int64_t(y1) - y0);
  for (int top = from - from % Band; top < to; top += Band) {
    const int a = std::clamp(top - r, ylo, yhi), b = std::clamp(top + Band + r, ylo, yhi);
    const double xa = x0 + (a - y0) * slope, xb = x0 + (b - y0) * slope;
    const int left = static_cast<int>(std::floor(std::min(xa, xb))) - r - 1;
    const int right = static_cast<int>(std::ceil(std::max(xa, xb))) + r + 2;
    MarkDamage(d, {left, top, right, top + Band});
  }
}

// Pixels of the line from (x0, y0) towards (x1, y1), the end point left out.
void ThinLine(Canvas::Impl& d, int x0, int y0, int x1, int y1, uint32_t argb, bool xorMode) {
  MarkLine(d, x0, y0, x1, y1, 0);
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int64_t n = std::max(adx, ady);
  if (n == 0 || d.width <= 0 || d.height <= 0) return;
  const bool xMajor = adx >= ady;
  // Major coordinate: start + sMaj * k; minor: start + sMin * round(aMin * k / n).
  const int64_t majStart = xMajor ? x0 : y0, minStart = xMajor ? y0 : x0;
  const int64_t sMaj = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int64_t sMin = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const int64_t aMin = xMajor ? ady : adx;
  const int64_t majSize = xMajor ? d.width : d.height, minSize = xMajor ? d.height : d.width;
  // Steps k (0..n-1) whose major coordinate lies inside the surface.
  int64_t kLo = 0, kHi = n - 1;
  if (sMaj > 0) {
    kLo = std::max(kLo, -majStart);
    kHi = std::min(kHi, majSize - 1 - majStart);
  } else {
    kLo = std::max(kLo, majStart - (majSize - 1));
    kHi = std::min(kHi, majStart);
  }
  // The same for the minor coordinate, roughly; each pixel is checked anyway.
  if (aMin > 0) {
    double lo = (sMin > 0 ? -minStart - 1.0 : minStart - minSize) * double(n) / double(aMin);
    double hi = (sMin > 0 ? minSize - minStart : minStart + 1.0) * double(n) / double(aMin);
    kLo = std::max(kLo, static_cast<int64_t>(std::floor(lo)) - 1);
    kHi = std::min(kHi, static_cast<int64_t>(std::ceil(hi)) + 1);
  } else if (minStart < 0 || minStart >= minSize) {
    return;
  }
  if (kLo > kHi) return;
  if (aMin == 0 && xMajor) {  // horizontal: one span
    const int64_t a = sMaj > 0 ? majStart + kLo : majStart - kHi;
    FillRow(d.Pixels() + minStart * d.stride, static_cast<int>(a),
            static_cast<int>(a + kHi - kLo + 1), argb, xorMode);
    return;
  }
  uint32_t* p = d.Pixels();
  const uint32_t v = argb & 0x00FFFFFFu;
  // The minor offset round(aMin * k / n) = floor((2 aMin k + n) / 2n), stepped
  // along without a division per pixel.
  const int64_t den = 2 * n, step = 2 * aMin;
  int64_t num = step * kLo + n;
  int64_t q = num / den, r = num % den;
  for (int64_t k = kLo; k <= kHi; ++k) {
    const int64_t mn = minStart + sMin * q;
    if (mn >= 0 && mn < minSize) {
      const int64_t maj = majStart + sMaj * k;
      const int64_t x = xMajor ? maj : mn, y = xMajor ? mn : maj;
      uint32_t& px = p[y * d.stride + x];
      px = xorMode ? (px ^ v) : argb;
    }
    r += step;
    if (r >= den) r -= den, ++q;
  }
}

enum class TransferOp { Copy, Key, Add, Blend };

// Nearest-neighbour transfer of src's (sx, sy, sw, sh) onto d's (dx, dy, dw, dh):
// a negative width or height on either side mirrors; pixels whose source lies
// outside src are left alone.
void Transfer(Canvas::Impl& d, int dx, int dy, int dw, int dh, const Canvas::Impl& s, int sx,
              int sy, int sw, int sh, TransferOp op, uint32_t key, int alpha) {
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || !d.bits || !s.bits) return;
  const bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
  if (dw < 0) dx += dw, dw = -dw;
  if (dh < 0) dy += dh, dh = -dh;
  if (sw < 0) sx += sw, sw = -sw;
  if (sh < 0) sy += sh, sh = -sh;
  int i0 = std::max(0, -dx), i1 = std::min(dw, d.width - dx);
  const int j0 = std::max(0, -dy), j1 = std::min(dh, d.height - dy);
  // One to one, not mirrored: the source columns are consecutive.
  const bool direct = !mirrorX && sw == dw;
  if (direct) {
    i0 = std::max(i0, -sx);
    i1 = std::min(i1, s.width - sx);
  }
  if (i0 >= i1 || j0 >= j1) return;
  const_cast<Canvas::Impl&>(s).FlushClear();
  MarkDamage(d, {dx + i0, dy + j0, dx + i1, dy + j1});
  // Otherwise the source column of each destination column. They run
  // monotonically, so those inside the source form one range: narrow to it.
  thread_local std::vector<int> columns;
  thread_local std::vector<uint32_t> gathered;
  if (!direct) {
    const auto column = [&](int i) {
      const int64_t ii = mirrorX ? dw - 1 - i : i;
      return sx + (2 * ii + 1) * sw / (2 * int64_t(dw));
    };
    const auto inside = [&](int i) {
      const int64_t c = column(i);
      return c >= 0 && c < s.width;
    };
    while (i0 < i1 && !inside(i0)) ++i0;
    while (i1 > i0 && !inside(i1 - 1)) --i1;
    if (i0 >= i1) return;
    columns.resize(static_cast<size_t>(i1 - i0));
    for (int i = i0; i < i1; ++i)
      columns[static_cast<size_t>(i - i0)] = static_cast<int>(column(i));
    gathered.resize(static_cast<size_t>(i1 - i0));
  }
  uint32_t* dp = d.Pixels();
  const uint32_t keyRgb = key & 0x00FFFFFFu;
  const uint32_t a = static_cast<uint32_t>(alpha);
  const int n = i1 - i0;
  int64_t gatheredRow = -1;
  // Plain pointers: thread-local objects cost a look-up on every access.
  const int* columnOf = columns.data();
  uint32_t* gatherTo = gathered.data();
  const kernels::RowKernels& rows = kernels::Active();
  for (int j = j0; j < j1; ++j) {
    int64_t jj = mirrorY ? dh - 1 - j : j;
    int64_t r = sy + (2 * jj + 1) * sh / (2 * int64_t(dh));
    if (r < 0 || r >= s.height) continue;
    const uint32_t* srow = s.bits + r * s.stride;
    uint32_t* drow = dp + static_cast<ptrdiff_t>(dy + j) * d.stride + dx + i0;
    // The source pixels of this row, in destination order.
    const uint32_t* from = srow + sx + i0;
    if (!direct) {
      if (r != gatheredRow) {  // enlarged pictures repeat source rows
        kernels::GatherRow(gatherTo, srow, columnOf, n);
        gatheredRow = r;
      }
      from = gatherTo;
    }
    switch (op) {
      case TransferOp::Copy:
        std::memmove(drow, from, static_cast<size_t>(n) * 4);
        break;
      case TransferOp::Key:
        kernels::KeyRow(drow, from, n, keyRgb);
        break;
      case TransferOp::Add:
        rows.addScaled(drow, from, n, a);
        break;
      case TransferOp::Blend:
        rows.blend(drow, from, n, a);
        break;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Impl.

QPainter& Canvas::Impl::Painter() {
  if (!painter.isActive()) {
    painter.begin(&image);
    bits = reinterpret_cast<uint32_t*>(image.bits());
    // Shapes without antialiasing, as the drawing semantics want; text smooth.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    mode = QPainter::CompositionMode_SourceOver;
    opacitySet = false;
  }
  return painter;
}

void Canvas::Impl::EndPainting() {
  if (painter.isActive()) painter.end();
}

void Canvas::Impl::SetImage(QImage img) {
  EndPainting();
  // What was to be cleared belonged to the pixels going away.
  pendingClear.clear();
  pendingCount = 0;
  if (img.isNull() || img.width() <= 0 || img.height() <= 0) {
    image = QImage();
  } else if (img.format() != QImage::Format_RGB32) {
    image = img.convertToFormat(QImage::Format_RGB32);
  } else {
    image = std::move(img);
  }
  if (image.isNull()) {
    bits = nullptr;
    width = height = stride = 0;
    return;
  }
  bits = reinterpret_cast<uint32_t*>(image.bits());
  width = image.width();
  height = image.height();
  stride = static_cast<int>(image.bytesPerLine() / 4);
}

// ---------------------------------------------------------------------------
// Canvas.

Canvas::Canvas() : impl_(std::make_unique<Impl>()) {}

Canvas::Canvas(int width, int height) : Canvas() {
  SetSize(width, height);
}

Canvas::~Canvas() {
  if (impl_) impl_->EndPainting();
}

Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

int Canvas::Width() const {
  return impl_->width;
}
int Canvas::Height() const {
  return impl_->height;
}

void Canvas::SetSize(int width, int height) {
  Impl& d = *impl_;
  if (width == d.width && height == d.height) return;
  d.FlushClear();
  d.EndPainting();
  if (width <= 0 || height <= 0) {
    d.SetImage(QImage());
    return;
  }
  QImage next(width, height, QImage::Format_RGB32);
  next.fill(Opaque);
  const int w = std::min(width, d.width), h = std::min(height, d.height);
  for (int y = 0; y < h; ++y)
    std::copy_n(d.bits + static_cast<ptrdiff_t>(y) * d.stride, w,
                reinterpret_cast<uint32_t*>(next.scanLine(y)));
  d.SetImage(std::move(next));
}

void Canvas::SetPenColour(Colour c) {
  impl_->penColour = c & 0x00FFFFFFu;
}
void Canvas::SetPenWidth(int w) {
  impl_->penWidth = std::max(w, 1);
}
void Canvas::SetPenStyle(PenStyle s) {
  impl_->penStyle = s;
}
void Canvas::SetPenMode(PenMode m) {
  impl_->penMode = m;
}
void Canvas::SetBrushColour(Colour c) {
  impl_->brushColour = c & 0x00FFFFFFu;
}
void Canvas::SetBrushStyle(BrushStyle s) {
  impl_->brushStyle = s;
}
Colour Canvas::PenColour() const {
  return impl_->penColour;
}
Colour Canvas::BrushColour() const {
  return impl_->brushColour;
}
BrushStyle Canvas::GetBrushStyle() const {
  return impl_->brushStyle;
}

void Canvas::SetFont(const FontSpec& f) {
  impl_->font = f;
}
const FontSpec& Canvas::Font() const {
  return impl_->font;
}
void Canvas::SetFontFace(const std::string& face) {
  impl_->font.face = face;
}
void Canvas::SetFontSize(int points) {
  impl_->font.sizePoints = points;
}
void Canvas::SetTextColour(Colour c) {
  impl_->textColour = c & 0x00FFFFFFu;
}
void Canvas::SetTextBackground(bool transparent, Colour background) {
  impl_->textTransparent = transparent;
  impl_->textBackground = background & 0x00FFFFFFu;
}

void Canvas::FillRect(int x1, int y1, int x2, int y2) {
  Impl& d = *impl_;
  if (d.brushStyle == BrushStyle::Clear) return;
  FillBox(d, Normalized(x1, y1, x2, y2), ToArgb(d.brushColour), false);
}

void Canvas::FrameRect(int x1, int y1, int x2, int y2) {
  Impl& d = *impl_;
  if (d.penStyle == PenStyle::Clear) return;
  FrameBox(d, Normalized(x1, y1, x2, y2), d.penWidth, ToArgb(d.penColour),
           d.penMode == PenMode::Xor);
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  Impl& d = *impl_;
  const Box b = Normalized(x1, y1, x2, y2);
  const bool xorMode = d.penMode == PenMode::Xor;
  Box inner = b;
  if (d.penStyle == PenStyle::Solid) {
    FrameBox(d, b, d.penWidth, ToArgb(d.penColour), xorMode);
    inner = {b.x0 + d.penWidth, b.y0 + d.penWidth, b.x1 - d.penWidth, b.y1 - d.penWidth};
  }
  if (d.brushStyle == BrushStyle::Solid) FillBox(d, inner, ToArgb(d.brushColour), xorMode);
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  Impl& d = *impl_;
  const Box b = Normalized(x1, y1, x2, y2);
  if (b.Empty() || !d.bits) return;
  const bool pen = d.penStyle == PenStyle::Solid, brush = d.brushStyle == BrushStyle::Solid;
  if (!pen && !brush) return;
  const bool xorMode = d.penMode == PenMode::Xor;
  const uint32_t penArgb = ToArgb(d.penColour), brushArgb = ToArgb(d.brushColour);
  const int t = d.penWidth;
  const Box inner{b.x0 + t, b.y0 + t, b.x1 - t, b.y1 - t};
  const int yStart = std::max(b.y0, 0), yEnd = std::min(b.y1, d.height);
  if (b.x1 <= 0 || b.x0 >= d.width) return;
  // Noted once for the box rather than row by row: the rows are many and short.
  MarkDamage(d, b);
  for (int y = yStart; y < yEnd; ++y) {
    int xs, xe;
    EllipseSpan(b, y, xs, xe);
    if (!pen) {
      FillSpan(d, y, xs, xe + 1, brushArgb, xorMode);
      continue;
    }
    if (inner.Empty() || y < inner.y0 || y >= inner.y1) {
      FillSpan(d, y, xs, xe + 1, penArgb, xorMode);
      continue;
    }
    // Outline ring and interior are disjoint, so that XOR touches each pixel once.
    int is, ie;
    EllipseSpan(inner, y, is, ie);
    is = std::max(is, xs + t);
    ie = std::min(ie, xe - t);
    if (is > ie) {
      FillSpan(d, y, xs, xe + 1, penArgb, xorMode);
      continue;
    }
    FillSpan(d, y, xs, is, penArgb, xorMode);
    FillSpan(d, y, ie + 1, xe + 1, penArgb, xorMode);
    if (brush) FillSpan(d, y, is, ie + 1, brushArgb, xorMode);
  }
}

void Canvas::MoveTo(int x, int y) {
  impl_->position = {x, y};
}

void Canvas::LineTo(int x, int y) {
  Impl& d = *impl_;
  const Point from = d.position;
  d.position = {x, y};
  if (d.penStyle == PenStyle::Clear || !d.bits || from == d.position) return;
  const bool xorMode = d.penMode == PenMode::Xor;
  if (d.penWidth <= 1) {
    ThinLine(d, from.x, from.y, x, y, ToArgb(d.penColour), xorMode);
    return;
  }
  MarkLine(d, from.x, from.y, x, y, d.penWidth / 2 + 1);
  QPainter& p = d.Painter();
  d.SetMode(xorMode ? QPainter::RasterOp_SourceXorDestination
                    : QPainter::CompositionMode_SourceOver);
  p.setPen(QPen(ToQColor(d.penColour), d.penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(x + 0.5, y + 0.5));
}

Colour Canvas::Pixel(int x, int y) const {
  const Impl& d = *impl_;
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return 0;
  impl_->FlushClear();
  return FromArgb(d.bits[static_cast<ptrdiff_t>(y) * d.stride + x]);
}

void Canvas::SetPixel(int x, int y, Colour c) {
  Impl& d = *impl_;
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return;
  MarkDamage(d, {x, y, x + 1, y + 1});
  d.Pixels()[static_cast<ptrdiff_t>(y) * d.stride + x] = ToArgb(c);
}

void Canvas::CopyFrom(int dx, int dy, const Canvas& src, int sx, int sy, int w, int h) {
  Impl& d = *impl_;
  const Impl& s = *src.impl_;
  if (w <= 0 || h <= 0 || !d.bits || !s.bits) return;
  // Clip to the source, then to this surface.
  if (sx < 0) dx -= sx, w += sx, sx = 0;
  if (sy < 0) dy -= sy, h += sy, sy = 0;
  w = std::min(w, s.width - sx);
  h = std::min(h, s.height - sy);
  if (dx < 0) sx -= dx, w += dx, dx = 0;
  if (dy < 0) sy -= dy, h += dy, dy = 0;
  w = std::min(w, d.width - dx);
  h = std::min(h, d.height - dy);
  if (w <= 0 || h <= 0) return;
  const_cast<Impl&>(s).FlushClear();
  MarkDamage(d, {dx, dy, dx + w, dy + h}, true);
  uint32_t* dp = d.Pixels();
  const uint32_t* sp = s.bits;  // after Pixels(): the same buffer when src is this
  const size_t bytes = static_cast<size_t>(w) * 4;
  if (&s == &d && dy > sy) {
    for (int j = h - 1; j >= 0; --j)
      std::memmove(dp + static_cast<ptrdiff_t>(dy + j) * d.stride + dx,
                   sp + static_cast<ptrdiff_t>(sy + j) * s.stride + sx, bytes);
  } else {
    for (int j = 0; j < h; ++j)
      std::memmove(dp + static_cast<ptrdiff_t>(dy + j) * d.stride + dx,
                   sp + static_cast<ptrdiff_t>(sy + j) * s.stride + sx, bytes);
  }
}

void Canvas::BeginDamageFrame(bool clear) {
  Impl& d = *impl_;
  d.tracking = nullptr;
  if (!d.bits) return;
  d.Pixels();  // its own pixels, not shared with a copy, before they are noted
  using Record = Impl::DamageRecord;
  Record* r = nullptr;
  for (Record& k : d.damage)
    if (k.bits == d.bits && k.width == d.width && k.height == d.height) r = &k;
  constexpr int S = Impl::TileShift;
  d.FlushClear();
  const int columns = (d.width + (1 << S) - 1) >> S;
  const size_t tiles = static_cast<size_t>(columns) * ((d.height + (1 << S) - 1) >> S);
  if (clear) {
    // Cleared as drawing reaches each tile, or at the end of the frame.
    d.pendingClear.resize(tiles);
    if (r) {
      std::copy(r->tiles.begin(), r->tiles.end(), d.pendingClear.begin());
    } else {
      std::fill(d.pendingClear.begin(), d.pendingClear.end(), uint8_t{1});
    }
    d.pendingCount =
        static_cast<int>(std::count(d.pendingClear.begin(), d.pendingClear.end(), uint8_t{1}));
  }
  if (!r) {
    // The older of the two records makes way.
    std::swap(d.damage[0], d.damage[1]);
    r = &d.damage[1];
    r->bits = d.bits;
    r->width = d.width;
    r->height = d.height;
    r->columns = columns;
    r->tiles.assign(tiles, 0);
  } else {
    std::fill(r->tiles.begin(), r->tiles.end(), uint8_t{0});
  }
  d.tracking = r;
}

bool Canvas::TracksDamage() const {
  return impl_->tracking != nullptr;
}

void Canvas::Draw(int dx, int dy, const Canvas& src) {
  CopyFrom(dx, dy, src, 0, 0, src.Width(), src.Height());
}

void Canvas::StretchFrom(int dx, int dy, int dw, int dh, const Canvas& src, int sx, int sy, int sw,
                         int sh) {
  if (dw == sw && dh == sh && dw > 0 && dh > 0) {
    CopyFrom(dx, dy, src, sx, sy, dw, dh);
    return;
  }
  if (&src == this) {
    Canvas copy(std::abs(sw), std::abs(sh));
    copy.CopyFrom(0, 0, src, std::min(sx, sx + sw), std::min(sy, sy + sh), std::abs(sw),
                  std::abs(sh));
    StretchFrom(dx, dy, dw, dh, copy, sw < 0 ? copy.Width() : 0, sh < 0 ? copy.Height() : 0, sw,
                sh);
    return;
  }
  Transfer(*impl_, dx, dy, dw, dh, *src.impl_, sx, sy, sw, sh, TransferOp::Copy, 0, 0);
}

void Canvas::AlphaBlendFrom(int dx, int dy, int dw, int dh, const Canvas& src, int sx, int sy,
                            int sw, int sh, int alpha, bool premultipliedSourceAlpha) {
  Impl& d = *impl_;
  // Like the blend the layers were designed around: no mirroring, nothing at alpha 0.
  if (alpha <= 0 || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !d.bits || !src.impl_->bits) return;
  alpha = std::min(alpha, 255);
  if (&src == this) {
    Canvas copy(sw, sh);
    copy.CopyFrom(0, 0, src, sx, sy, sw, sh);
    AlphaBlendFrom(dx, dy, dw, dh, copy, 0, 0, sw, sh, alpha, premultipliedSourceAlpha);
    return;
  }
  if (premultipliedSourceAlpha) {
    // The source's alpha bytes count as 0 (decoded pictures carry none): dst + src * alpha.
    Transfer(d, dx, dy, dw, dh, *src.impl_, sx, sy, sw, sh, TransferOp::Add, 0, alpha);
    return;
  }
  if (alpha == 255) {
    StretchFrom(dx, dy, dw, dh, src, sx, sy, sw, sh);
    return;
  }
  Transfer(d, dx, dy, dw, dh, *src.impl_, sx, sy, sw, sh, TransferOp::Blend, 0, alpha);
}

void Canvas::TransparentFrom(int dx, int dy, int dw, int dh, const Canvas& src, int sx, int sy,
                             int sw, int sh, Colour key) {
  if (&src == this) {
    Canvas copy(std::abs(sw), std::abs(sh));
    copy.CopyFrom(0, 0, src, std::min(sx, sx + sw), std::min(sy, sy + sh), std::abs(sw),
                  std::abs(sh));
    TransparentFrom(dx, dy, dw, dh, copy, sw < 0 ? copy.Width() : 0, sh < 0 ? copy.Height() : 0, sw,
                    sh, key);
    return;
  }
  Transfer(*impl_, dx, dy, dw, dh, *src.impl_, sx, sy, sw, sh, TransferOp::Key, ToArgb(key), 0);
}

void Canvas::DrawIndexed(int dx, int dy, int dw, int dh, const uint8_t* indices, int sw, int sh,
                         const Colour* palette, int paletteSize, int skipIndex) {
  Impl& d = *impl_;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !indices || !palette || !d.bits) return;
  const int i0 = std::max(0, -dx), i1 = std::min(dw, d.width - dx);
  const int j0 = std::max(0, -dy), j1 = std::min(dh, d.height - dy);
  if (i0 >= i1 || j0 >= j1) return;
  MarkDamage(d, {dx + i0, dy + j0, dx + i1, dy + j1});
  // edge[k]: the first destination column showing source column k or later,
  // with StretchFrom's centre sampling: column(i) = (2i + 1) * sw / (2 * dw).
  thread_local std::vector<int> edge;
  edge.resize(static_cast<size_t>(sw) + 1);
  for (int k = 0; k <= sw; ++k) {
    const int64_t num = 2 * int64_t{k} * dw - sw;
    const int64_t first = num <= 0 ? 0 : (num + 2 * int64_t{sw} - 1) / (2 * int64_t{sw});
    edge[static_cast<size_t>(k)] = static_cast<int>(std::clamp<int64_t>(first, i0, i1));
  }
  uint32_t argb[256];
  const int colours = std::clamp(paletteSize, 0, 256);
  for (int c = 0; c < colours; ++c) argb[c] = ToArgb(palette[c]);

  struct Run {
    int x0, x1;
    uint32_t argb;
  };
  thread_local std::vector<Run> runs;
  uint32_t* dp = d.Pixels();
  const kernels::RowKernels& rows = kernels::Active();
  int64_t runsOfRow = -1;
  for (int j = j0; j < j1; ++j) {
    const int64_t r = (2 * int64_t{j} + 1) * sh / (2 * int64_t{dh});
    uint32_t* row = dp + static_cast<ptrdiff_t>(dy + j) * d.stride + dx;
    if (r != runsOfRow) {
      // Consecutive destination rows mostly show one source row: its runs
      // are worked out once for all of them.
      runs.clear();
      const uint8_t* src = indices + r * sw;
      for (int k = 0; k < sw;) {
        const int index = src[k];
        int end = k + 1;
        while (end < sw && src[end] == index) ++end;
        const int x0 = edge[static_cast<size_t>(k)], x1 = edge[static_cast<size_t>(end)];
        if (index != skipIndex && index < colours && x0 < x1) runs.push_back({x0, x1, argb[index]});
        k = end;
      }
      runsOfRow = r;
    }
    for (const Run& run : runs) {
      // Letters make many short runs: a call per run would cost more than its pixels.
      const int n = run.x1 - run.x0;
      if (n <= 32)
        std::fill_n(row + run.x0, n, run.argb);
      else
        rows.fill(row + run.x0, n, run.argb);
    }
  }
}

const uint32_t* Canvas::Bits() const {
  impl_->FlushClear();
  return impl_->bits;
}

int Canvas::BytesPerLine() const {
  return impl_->stride * 4;
}

bool Canvas::SavePng(const std::string& path) const {
  Impl& d = *const_cast<Impl*>(impl_.get());
  if (!d.bits) return false;
  d.FlushClear();
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  if (!d.Image().save(&buffer, "PNG")) return false;
  return WriteFileAtomically(path, std::string(data.constData(), static_cast<size_t>(data.size())));
}

bool Canvas::LoadImageFile(const std::string& path) {
  std::string bytes;
  QByteArray data;
  if (path.starts_with(":/")) {
    // The built-in pictures live in Qt's resources, which only Qt's own file access sees.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > qint64{MaxPictureFileBytes}) return false;
    data = file.readAll();
  } else {
    // Read the bytes ourselves: the path is bytes, perhaps not in the locale's encoding.
    if (!ReadFileBytes(path, bytes, MaxPictureFileBytes)) return false;
    data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer);
  // The reader allocates the picture the header declares before it decodes a
  // pixel, and Qt's own limit on that can be lifted from the environment.
  const QSize declared = reader.size();
  if (declared.isValid() && int64_t{declared.width()} * declared.height() > MaxPicturePixels)
    return false;
  QImage img;
  if (!reader.read(&img)) return false;
  impl_->SetImage(std::move(img));
  return impl_->bits != nullptr;
}

}  // namespace quib
