#include <QCoreApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/canvas_impl.h"
#include "platform/canvas_kernels.h"
#include "platform/fonts.h"

namespace quib {

// ---------------------------------------------------------------------------
// Fonts: one entry per FontSpec, shared by every canvas, with the shaped form
// of the texts drawn lately. Shaping costs far more than drawing the glyphs,
// and the layers draw the same few texts many times a frame.

struct TextShape {
  bool used = false;
  size_t hash = 0;
  Encoding enc = Encoding::Auto;
  std::string bytes;
  QList<QGlyphRun> runs;
  qreal lineAscent = 0;  // baseline of the runs
  int width = 0;
  uint64_t serial = 0;  // names this shaping in the mask cache; new for every refill of the slot
  int draws = 0;
  bool noMask = false;  // too large for one
};

struct FontEntry {
  explicit FontEntry(const FontSpec& s);
  TextShape& Shape(std::string_view bytes, Encoding enc);

  FontSpec fontSpec;
  QFont font;
  int ascent = 0;
  int descent = 0;
  static constexpr size_t TextSlots = 64;
  std::array<TextShape, TextSlots> texts;
  size_t nextSlot = 0;
};

FontEntry::FontEntry(const FontSpec& s) : fontSpec(s) {
  font.setFamilies({QString::fromStdString(MappedFontFamily(s.face)),
                    QString::fromLatin1(JapaneseFallbackFamily())});
  font.setPixelSize(FontPixelSize(s.sizePoints));
  font.setBold(s.bold);
  font.setItalic(s.italic);
  font.setUnderline(s.underline);
  // Text extents are plain sums of advances, as the layers were designed around.
  font.setKerning(false);
  QFontMetrics fm(font);
  ascent = fm.ascent();
  descent = fm.descent();
}

TextShape& FontEntry::Shape(std::string_view bytes, Encoding enc) {
  size_t hash = std::hash<std::string_view>{}(bytes) ^ static_cast<size_t>(enc);
  for (TextShape& t : texts)
    if (t.used && t.hash == hash && t.enc == enc && t.bytes == bytes) return t;
  TextShape& t = texts[nextSlot];
  nextSlot = (nextSlot + 1) % TextSlots;
  t.used = true;
  t.hash = hash;
  t.enc = enc;
  t.bytes.assign(bytes);
  static uint64_t lastSerial = 0;
  t.serial = ++lastSerial;
  t.draws = 0;
  t.noMask = false;
  std::u16string u = DecodeToUtf16(bytes, enc);
  QString text(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(false);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(1e7);
  layout.endLayout();
  t.runs = line.isValid() ? layout.glyphRuns() : QList<QGlyphRun>();
  t.lineAscent = line.isValid() ? line.ascent() : 0;
  t.width = line.isValid() ? qRound(line.horizontalAdvance()) : 0;
  return t;
}

namespace {

void ClearMasks();

// Canvases live on the user-interface thread; so does this cache. It is
// emptied when the application object goes, before Qt's font machinery does.
std::vector<std::shared_ptr<FontEntry>>& FontCache() {
  static auto* cache = [] {
    auto* c = new std::vector<std::shared_ptr<FontEntry>>();
    qAddPostRoutine([] {
      FontCache().clear();
      ClearMasks();
    });
    return c;
  }();
  return *cache;
}

std::shared_ptr<FontEntry> LookupFont(const FontSpec& fontSpec) {
  auto& cache = FontCache();
  for (size_t i = cache.size(); i-- > 0;) {
    if (cache[i]->fontSpec == fontSpec) {
      std::rotate(cache.begin() + static_cast<std::ptrdiff_t>(i),
                  cache.begin() + static_cast<std::ptrdiff_t>(i) + 1, cache.end());
      return cache.back();
    }
  }
  constexpr size_t MaxFonts = 32;
  if (cache.size() >= MaxFonts) cache.erase(cache.begin());
  cache.push_back(std::make_shared<FontEntry>(fontSpec));
  return cache.back();
}

// ---------------------------------------------------------------------------
// Text masks. The layers draw each text several times a frame in different
// colours and places (shadow, outline, face), and above 64 px Qt no longer
// caches glyphs and fills every glyph as a path each time. So a text's
// coverage is drawn once into an 8-bit mask, and each pass blends the mask in
// its colour. The blend is the one Qt uses for text on RGB32 surfaces
// (colour * a + dst * (255 - a), each product rounded on its own), so a pass
// through the mask gives the same pixels as drawing the glyphs directly.

struct TextMask {
  QImage image;  // Format_Alpha8, tight around the ink
  int left = 0;  // offset of the image from the text's cell origin
  int top = 0;
  struct Span {
    int x0, x1;  // columns with ink on a row, right exclusive (x0 == x1: none)
  };
  std::vector<Span> rows;
  size_t Bytes() const { return static_cast<size_t>(image.sizeInBytes()) + rows.size() * 8; }
};

// Masks of recently drawn texts, most recent last, keyed by TextShape::serial.
// Bounded in bytes: a 4K lyric line needs about 0.4 MB.
struct MaskCache {
  struct Entry {
    uint64_t serial;
    std::unique_ptr<TextMask> mask;
  };
  std::vector<Entry> entries;
  size_t bytes = 0;
  static constexpr size_t MaxBytes = size_t(32) << 20;
  static constexpr size_t MaxEntries = 256;

  const TextMask* Find(uint64_t serial) {
    for (size_t i = entries.size(); i-- > 0;) {
      if (entries[i].serial != serial) continue;
      if (i + 1 != entries.size())
        std::rotate(entries.begin() + static_cast<std::ptrdiff_t>(i),
                    entries.begin() + static_cast<std::ptrdiff_t>(i) + 1, entries.end());
      return entries.back().mask.get();
    }
    return nullptr;
  }
  const TextMask* Add(uint64_t serial, std::unique_ptr<TextMask> mask) {
    const size_t size = mask->Bytes();
    size_t drop = 0;
    while (drop < entries.size() &&
           (bytes + size > MaxBytes || entries.size() - drop >= MaxEntries))
      bytes -= entries[drop++].mask->Bytes();
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
    bytes += size;
    entries.push_back({serial, std::move(mask)});
    return entries.back().mask.get();
  }
  void Clear() {
    entries.clear();
    bytes = 0;
  }
};

MaskCache& Masks() {
  static auto* cache = new MaskCache();
  return *cache;
}

void ClearMasks() {
  Masks().Clear();
}

// Texts whose mask would be larger than this are drawn glyph by glyph instead.
constexpr int64_t MaxMaskPixels = int64_t(8) << 20;

// The coverage of shape s drawn at cell origin (0, 0), cropped to its ink;
// null if it would be too large, or has no ink (then the mask is empty).
std::unique_ptr<TextMask> RenderMask(const FontEntry& f, const TextShape& s) {
  QRectF ink(0, 0, s.width, f.ascent + f.descent);
  const QPointF origin(0, f.ascent - s.lineAscent);
  for (const QGlyphRun& run : s.runs) ink |= run.boundingRect().translated(origin);
  const int px = f.font.pixelSize();
  // The glyphs' metrics leave out antialiasing, synthetic bold and slant,
  // and decorations: draw with room to spare, and more if ink reaches an edge.
  for (int margin = px / 4 + 4;; margin *= 2) {
    const int left = static_cast<int>(std::floor(ink.left())) - margin;
    const int top = static_cast<int>(std::floor(ink.top())) - margin;
    const int w = static_cast<int>(std::ceil(ink.right())) + margin - left;
    const int h = static_cast<int>(std::ceil(ink.bottom())) + margin - top;
    if (int64_t(w) * h > MaxMaskPixels * 2) return nullptr;
    QImage full(w, h, QImage::Format_Alpha8);
    if (full.isNull()) return nullptr;
    full.fill(0);
    {
      QPainter p(&full);
      p.setRenderHint(QPainter::TextAntialiasing, true);
      p.setPen(QColor(255, 255, 255));
      for (const QGlyphRun& run : s.runs) p.drawGlyphRun(origin - QPointF(left, top), run);
    }
    // The ink's box.
    int x0 = w, x1 = 0, y0 = h, y1 = 0;
    for (int y = 0; y < h; ++y) {
      const uchar* row = full.constScanLine(y);
      int a = 0, b = w;
      while (a < w && !row[a]) ++a;
      if (a == w) continue;
      while (!row[b - 1]) --b;
      x0 = std::min(x0, a);
      x1 = std::max(x1, b);
      y0 = std::min(y0, y);
      y1 = y + 1;
    }
    auto mask = std::make_unique<TextMask>();
    if (x0 >= x1) return mask;
    const bool atEdge = x0 == 0 || y0 == 0 || x1 == w || y1 == h;
    if (atEdge && margin < 4 * px + 64) continue;
    if (int64_t(x1 - x0) * (y1 - y0) > MaxMaskPixels) return nullptr;
    mask->image = full.copy(x0, y0, x1 - x0, y1 - y0);
    mask->left = left + x0;
    mask->top = top + y0;
    const int mw = x1 - x0;
    mask->rows.resize(static_cast<size_t>(y1 - y0));
    for (int y = 0; y < y1 - y0; ++y) {
      const uchar* row = mask->image.constScanLine(y);
      int a = 0, b = mw;
      while (a < mw && !row[a]) ++a;
      while (b > a && !row[b - 1]) --b;
      mask->rows[static_cast<size_t>(y)] = {a, b};
    }
    return mask;
  }
}

// Mask m blended in colour argb with its cell origin at (x, y).
void BlendMask(Canvas::Impl& d, const TextMask& m, int x, int y, uint32_t argb) {
  const int ox = x + m.left, oy = y + m.top;
  const int j0 = std::max(0, -oy), j1 = std::min(m.image.height(), d.height - oy);
  const int clipX0 = -ox, clipX1 = d.width - ox;
  if (j0 >= j1 || clipX0 >= m.image.width() || clipX1 <= 0) return;
  uint32_t* p = d.Pixels();
  const auto blendMask = kernels::Active().blendMask;
  for (int j = j0; j < j1; ++j) {
    const TextMask::Span span = m.rows[static_cast<size_t>(j)];
    const int a = std::max(span.x0, clipX0), b = std::min(span.x1, clipX1);
    if (a >= b) continue;
    blendMask(p + static_cast<ptrdiff_t>(oy + j) * d.stride + ox + a, m.image.constScanLine(j) + a,
              b - a, argb);
  }
}

}  // namespace

FontEntry& Canvas::Impl::Font() {
  if (!fontEntry || !(fontEntry->fontSpec == font)) fontEntry = LookupFont(font);
  return *fontEntry;
}

const QFont& Canvas::Impl::QtFont() {
  return Font().font;
}
int Canvas::Impl::FontAscent() {
  return Font().ascent;
}

// ---------------------------------------------------------------------------
// Canvas: text.

void Canvas::TextOut(int x, int y, std::string_view text, Encoding enc) {
  Impl& d = *impl_;
  if (text.empty() || !d.bits) return;
  FontEntry& f = d.Font();
  TextShape& s = f.Shape(text, enc);
  if (!d.textTransparent)
    FillBox(d, {x, y, x + s.width, y + f.ascent + f.descent}, ToArgb(d.textBackground), false);
  if (s.runs.isEmpty()) return;
  // Quick rejection of texts entirely outside the surface (scrolled lines).
  if (x >= d.width || y >= d.height || y + f.ascent + f.descent < 0 ||
      x + s.width + f.font.pixelSize() < 0)
    return;
  // Up to 64 px Qt draws from its own glyph cache, cheaply enough for a text
  // drawn once; a text drawn again, or larger, goes through its mask.
  const TextMask* mask = nullptr;
  if ((s.draws > 0 || f.font.pixelSize() > 64) && !s.noMask) {
    mask = Masks().Find(s.serial);
    if (!mask) {
      if (auto made = RenderMask(f, s))
        mask = Masks().Add(s.serial, std::move(made));
      else
        s.noMask = true;
    }
  }
  ++s.draws;
  if (mask) {
    if (!mask->image.isNull()) BlendMask(d, *mask, x, y, ToArgb(d.textColour));
    return;
  }
  QPainter& p = d.Painter();
  d.SetMode(QPainter::CompositionMode_SourceOver);
  p.setPen(ToQColor(d.textColour));
  const QPointF origin(x, y + f.ascent - s.lineAscent);
  for (const QGlyphRun& run : s.runs) p.drawGlyphRun(origin, run);
}

int Canvas::TextWidth(std::string_view text, Encoding enc) {
  if (text.empty()) return 0;
  return impl_->Font().Shape(text, enc).width;
}

int Canvas::TextHeight(std::string_view, Encoding) {
  FontEntry& f = impl_->Font();
  return f.ascent + f.descent;
}

}  // namespace quib
