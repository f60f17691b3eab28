#include <QCoreApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>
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
  // x where the character holding each byte starts (one more for the end),
  // rounded: the widths of the text's pieces.
  std::vector<int> byteX;
  bool decorated = false;  // underlined: drawn whole, never glyph by glyph
  uint64_t serial =
      0;  // names this shaping in the picture caches; new for every refill of the slot
  uint64_t lastUse = 0;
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
  uint64_t serial = 0;  // names this font in the glyph cache, which outlives it
  // The texts drawn lately. The least recently used one makes room: a text
  // that changes every frame (a clock) must not push out the line on screen.
  static constexpr size_t TextSlots = 64;
  std::array<TextShape, TextSlots> texts;
  uint64_t uses = 0;
};

uint64_t NextSerial() {
  static uint64_t last = 0;
  return ++last;
}

FontEntry::FontEntry(const FontSpec& s) : fontSpec(s), serial(NextSerial()) {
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
  TextShape* slot = &texts[0];
  for (TextShape& t : texts) {
    if (t.used && t.hash == hash && t.enc == enc && t.bytes == bytes) {
      t.lastUse = ++uses;
      return t;
    }
    if (t.lastUse < slot->lastUse) slot = &t;
  }
  TextShape& t = *slot;
  t.used = true;
  t.lastUse = ++uses;
  t.hash = hash;
  t.enc = enc;
  t.bytes.assign(bytes);
  t.serial = NextSerial();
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
  t.decorated = false;
  for (const QGlyphRun& run : t.runs)
    t.decorated |= run.underline() || run.overline() || run.strikeOut();
  // Characters as the decoder walks them: one UTF-16 unit each, two for a
  // four-byte UTF-8 sequence.
  auto xAt = [&](qsizetype unit) {
    return line.isValid() ? qRound(line.cursorToX(static_cast<int>(std::min(unit, text.size()))))
                          : 0;
  };
  const Encoding resolved = ResolveEncoding(bytes, enc);
  t.byteX.assign(bytes.size() + 1, 0);
  qsizetype unit = 0;
  for (size_t i = 0; i < bytes.size();) {
    const size_t len =
        std::min(static_cast<size_t>(CharLength(static_cast<unsigned char>(bytes[i]), resolved)),
                 bytes.size() - i);
    const int x = xAt(unit);
    for (size_t k = 0; k < len; ++k) t.byteX[i + k] = x;
    unit += resolved == Encoding::Utf8 && len == 4 ? 2 : 1;
    i += len;
  }
  t.byteX[bytes.size()] = t.width;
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

// The inked columns of each of h rows of w pixels; row(j) points at row j.
template <typename Row>
std::vector<TextMask::Span> InkSpans(int w, int h, Row&& row) {
  std::vector<TextMask::Span> spans(static_cast<size_t>(std::max(h, 0)));
  for (int j = 0; j < h; ++j) {
    const auto* p = row(j);
    int a = 0, b = w;
    while (a < w && !p[a]) ++a;
    while (b > a && !p[b - 1]) --b;
    spans[static_cast<size_t>(j)] = {a, b};
  }
  return spans;
}

// Masks of recently drawn texts, most recent last, keyed by TextShape::serial.
// Bounded in bytes: a 4K lyric line needs about 0.4 MB.
struct MaskCache {
  struct Entry {
    uint64_t serial;
    std::unique_ptr<TextMask> mask;
  };
  std::vector<Entry> entries;
  size_t bytes = 0;
  static constexpr size_t MaxBytes = size_t(8) << 20;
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

// Texts whose mask would be larger than this are drawn glyph by glyph instead.
constexpr int64_t MaxMaskPixels = int64_t(8) << 20;

// The coverage of runs drawn from origin, cropped to its ink; ink is where
// the glyphs' metrics put it. Null if it would be too large; an empty mask
// when there is no ink. Offsets are from the point (0, 0) of origin's frame.
std::unique_ptr<TextMask> RenderRuns(const QList<QGlyphRun>& runs, QPointF origin, QRectF ink,
                                     int px) {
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
      for (const QGlyphRun& run : runs) p.drawGlyphRun(origin - QPointF(left, top), run);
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
    mask->rows = InkSpans(x1 - x0, y1 - y0, [&](int j) { return mask->image.constScanLine(j); });
    return mask;
  }
}

// The coverage of shape s drawn at cell origin (0, 0).
std::unique_ptr<TextMask> RenderMask(const FontEntry& f, const TextShape& s) {
  QRectF ink(0, 0, s.width, f.ascent + f.descent);
  const QPointF origin(0, f.ascent - s.lineAscent);
  for (const QGlyphRun& run : s.runs) ink |= run.boundingRect().translated(origin);
  return RenderRuns(s.runs, origin, ink, f.font.pixelSize());
}

// Target columns a drawing may change, right exclusive.
struct ColumnClip {
  int left = INT_MIN;
  int right = INT_MAX;
};

// Mask m blended in colour argb with its origin at (x, y).
void BlendMask(Canvas::Impl& d, const TextMask& m, int x, int y, uint32_t argb,
               ColumnClip clip = {}) {
  if (m.image.isNull()) return;
  const int ox = x + m.left, oy = y + m.top;
  const int j0 = std::max(0, -oy), j1 = std::min(m.image.height(), d.height - oy);
  const int clipX0 = std::max(-ox, clip.left == INT_MIN ? INT_MIN : clip.left - ox);
  const int clipX1 = std::min(d.width - ox, clip.right == INT_MAX ? INT_MAX : clip.right - ox);
  if (j0 >= j1 || clipX0 >= m.image.width() || clipX1 <= 0 || clipX0 >= clipX1) return;
  MarkDamage(d,
             {ox + std::max(clipX0, 0), oy + j0, ox + std::min(clipX1, m.image.width()), oy + j1});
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

// ---------------------------------------------------------------------------
// Glyph masks. A text drawn once at a size above Qt's own glyph cache (a
// clock that changes every frame, a piece of a line) would otherwise be
// rasterised whole for a single use. Its glyphs are drawn from masks of the
// single glyphs instead, each kept for its font, glyph and
// position within a pixel, so only glyphs never seen before are rasterised.

// Glyph positions are kept to a 64th of a pixel, finer than antialiasing shows.
constexpr int GlyphPhases = 64;

struct GlyphCache {
  struct Entry {
    uint64_t lastUse;
    std::unique_ptr<TextMask> mask;  // null: too large, or nothing to draw
  };
  std::unordered_map<uint64_t, Entry> entries;
  size_t bytes = 0;
  uint64_t uses = 0;
  static constexpr size_t MaxBytes = size_t(8) << 20;
  static constexpr size_t MaxEntries = 4096;

  static uint64_t Key(uint64_t font, quint32 glyph, int phase) {
    return (font << 40) ^ (uint64_t{glyph} << 8) ^ static_cast<uint64_t>(phase);
  }

  const TextMask* Get(uint64_t font, const QRawFont& raw, quint32 glyph, int phase, int px) {
    const uint64_t key = Key(font, glyph, phase);
    if (auto it = entries.find(key); it != entries.end()) {
      it->second.lastUse = ++uses;
      return it->second.mask.get();
    }
    const double shift = static_cast<double>(phase) / GlyphPhases;
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(shift, 0)});
    const QRectF ink = raw.boundingRect(glyph).translated(shift, 0);
    std::unique_ptr<TextMask> mask = RenderRuns({run}, QPointF(0, 0), ink, px);
    const size_t size = mask ? mask->Bytes() : 0;
    if (bytes + size > MaxBytes || entries.size() >= MaxEntries) {
      // Rare: let the older half go at once rather than one entry per new glyph.
      std::vector<uint64_t> ages;
      ages.reserve(entries.size());
      for (const auto& [k, e] : entries) ages.push_back(e.lastUse);
      std::nth_element(ages.begin(), ages.begin() + static_cast<std::ptrdiff_t>(ages.size() / 2),
                       ages.end());
      const uint64_t median = ages.empty() ? 0 : ages[ages.size() / 2];
      for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.lastUse <= median) {
          bytes -= it->second.mask ? it->second.mask->Bytes() : 0;
          it = entries.erase(it);
        } else {
          ++it;
        }
      }
    }
    bytes += size;
    Entry& e = entries[key];
    e.lastUse = ++uses;
    e.mask = std::move(mask);
    return e.mask.get();
  }
  void Clear() {
    entries.clear();
    bytes = 0;
  }
};

GlyphCache& Glyphs() {
  static auto* cache = new GlyphCache();
  return *cache;
}

// Whether the glyph masks can stand in for the text's whole mask.
bool GlyphByGlyph(const TextShape& s) {
  return !s.decorated;
}

void BlendGlyphs(Canvas::Impl& d, const FontEntry& f, const TextShape& s, int x, int y,
                 uint32_t argb, ColumnClip clip) {
  const QPointF origin(x, y + f.ascent - s.lineAscent);
  const int px = f.font.pixelSize();
  for (const QGlyphRun& run : s.runs) {
    const QRawFont raw = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
      const QPointF pen = origin + positions[i];
      const double fx = std::floor(pen.x());
      const int phase = std::min(GlyphPhases - 1, static_cast<int>((pen.x() - fx) * GlyphPhases));
      const int gx = static_cast<int>(fx), gy = qRound(pen.y());
      // Glyphs far outside the surface (a long line scrolled off) cost nothing.
      if (gx > d.width + px || gx < -4 * px || gy < -4 * px || gy > d.height + 4 * px) continue;
      if (const TextMask* m = Glyphs().Get(f.serial, raw, glyphs[i], phase, px))
        BlendMask(d, *m, gx, gy, argb, clip);
    }
  }
}

// The whole mask of shape s put together from its glyphs' masks: a line at
// 4K is not rasterised as a path again when most of its glyphs were drawn
// before. Where glyphs overlap their coverages combine as the union does.
std::unique_ptr<TextMask> MaskFromGlyphs(const FontEntry& f, const TextShape& s) {
  const QPointF origin(0, f.ascent - s.lineAscent);
  const int px = f.font.pixelSize();
  struct Placed {
    const TextMask* mask;
    int x, y;
  };
  thread_local std::vector<Placed> placed;
  placed.clear();
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
  for (const QGlyphRun& run : s.runs) {
    const QRawFont raw = run.rawFont();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
      const QPointF pen = origin + positions[i];
      const double fx = std::floor(pen.x());
      const int phase = std::min(GlyphPhases - 1, static_cast<int>((pen.x() - fx) * GlyphPhases));
      const TextMask* m = Glyphs().Get(f.serial, raw, glyphs[i], phase, px);
      if (!m || m->image.isNull()) continue;
      const int gx = static_cast<int>(fx) + m->left, gy = qRound(pen.y()) + m->top;
      placed.push_back({m, gx, gy});
      x0 = std::min(x0, gx);
      y0 = std::min(y0, gy);
      x1 = std::max(x1, gx + m->image.width());
      y1 = std::max(y1, gy + m->image.height());
    }
  }
  auto mask = std::make_unique<TextMask>();
  if (placed.empty()) return mask;
  if (int64_t(x1 - x0) * (y1 - y0) > MaxMaskPixels) return nullptr;
  mask->image = QImage(x1 - x0, y1 - y0, QImage::Format_Alpha8);
  if (mask->image.isNull()) return nullptr;
  mask->image.fill(0);
  mask->left = x0;
  mask->top = y0;
  for (const Placed& g : placed) {
    for (int j = 0; j < g.mask->image.height(); ++j) {
      const TextMask::Span span = g.mask->rows[static_cast<size_t>(j)];
      const uchar* src = g.mask->image.constScanLine(j);
      uchar* dst = mask->image.scanLine(g.y - y0 + j) + (g.x - x0);
      for (int i = span.x0; i < span.x1; ++i) {
        const unsigned t = (255u - dst[i]) * src[i] + 128;
        dst[i] = static_cast<uchar>(dst[i] + ((t + (t >> 8)) >> 8));
      }
    }
  }
  mask->rows = InkSpans(mask->image.width(), mask->image.height(),
                        [&](int j) { return mask->image.constScanLine(j); });
  return mask;
}

// The mask of a text: from glyph masks above the sizes Qt caches glyphs for
// (there Qt fills every glyph as a path), from Qt's own drawing below.
std::unique_ptr<TextMask> MakeMask(const FontEntry& f, const TextShape& s) {
  if (f.font.pixelSize() > 64 && GlyphByGlyph(s)) return MaskFromGlyphs(f, s);
  return RenderMask(f, s);
}

// ---------------------------------------------------------------------------
// Outlined texts, composed once. The six passes of an outlined text are
// composed source-over into one premultiplied picture; drawing it source-over
// gives what the passes drawn one after the other would (source-over is
// associative), within a level of rounding.

struct OutlinedPicture {
  std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB, w x h
  int w = 0, h = 0;
  int left = 0, top = 0;  // offset from the text's cell origin
  std::vector<TextMask::Span> rows;
  size_t Bytes() const { return pixels.size() * 4 + rows.size() * 8; }
};

// Where each pass goes, from the cell origin, in drawing order.
struct PassOffset {
  int dx, dy;
};
constexpr PassOffset ShadowPass{2, 2};
constexpr PassOffset OutlinePasses[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

std::unique_ptr<OutlinedPicture> ComposeOutlined(const TextMask& m, const TextColours& c) {
  auto o = std::make_unique<OutlinedPicture>();
  if (m.image.isNull()) return o;
  const int mw = m.image.width(), mh = m.image.height();
  o->left = m.left - 1;
  o->top = m.top - 1;
  o->w = mw + 3;
  o->h = mh + 3;
  o->pixels.assign(static_cast<size_t>(o->w) * o->h, 0);
  // The mask with a border of blank pixels, so every pass reads it at its
  // offset without a bounds test: picture pixel (x, y) sees pass (dx, dy)
  // at mask (x - 1 - dx, y - 1 - dy).
  constexpr int Pad = 3;
  const int pw = mw + 2 * Pad + 3, ph = mh + 2 * Pad + 3;
  std::vector<uint8_t> padded(static_cast<size_t>(pw) * ph, 0);
  for (int j = 0; j < mh; ++j)
    std::memcpy(padded.data() + static_cast<size_t>(j + Pad) * pw + Pad, m.image.constScanLine(j),
                static_cast<size_t>(mw));
  // Each pass's row of the padded mask for picture row y, read from column x.
  auto row = [&](int y, PassOffset p) {
    return padded.data() + static_cast<size_t>(y - 1 - p.dy + Pad) * pw + (Pad - 1 - p.dx);
  };
  auto channel = [](Colour colour, int shift) {
    return static_cast<float>((colour >> shift) & 0xFF);
  };
  const float sr = channel(c.shadow, 0), sg = channel(c.shadow, 8), sb = channel(c.shadow, 16);
  const float orr = channel(c.outline, 0), og = channel(c.outline, 8), ob = channel(c.outline, 16);
  const float fr = channel(c.face, 0), fg = channel(c.face, 8), fb = channel(c.face, 16);
  constexpr float Unit = 1.0f / 255;
  for (int y = 0; y < o->h; ++y) {
    const uint8_t* shadow = row(y, ShadowPass);
    const uint8_t* o0 = row(y, OutlinePasses[0]);
    const uint8_t* o1 = row(y, OutlinePasses[1]);
    const uint8_t* o2 = row(y, OutlinePasses[2]);
    const uint8_t* o3 = row(y, OutlinePasses[3]);
    const uint8_t* face = row(y, {0, 0});
    uint32_t* out = o->pixels.data() + static_cast<size_t>(y) * o->w;
    // Shadow, then the four outline passes (one colour: their union), then
    // the face, each source-over the ones before, premultiplied. In floats,
    // rounded once, so the compiler can take many pixels at a time.
    for (int x = 0; x < o->w; ++x) {
      // Most of a line's box is blank: eight blank columns of every pass at once.
      if ((x & 7) == 0 && x + 8 <= o->w) {
        uint64_t any = 0, v;
        for (const uint8_t* p : {shadow, o0, o1, o2, o3, face}) {
          std::memcpy(&v, p + x, 8);
          any |= v;
        }
        if (!any) {
          x += 7;
          continue;
        }
      }
      const float a0 = shadow[x] * Unit;
      const float keep =
          (1 - o0[x] * Unit) * (1 - o1[x] * Unit) * (1 - o2[x] * Unit) * (1 - o3[x] * Unit);
      const float a1 = 1 - keep, a2 = face[x] * Unit;
      const float under = 1 - a2, between = 1 - a1;
      const float a = a2 + under * (a1 + between * a0);
      const float r = fr * a2 + under * (orr * a1 + between * sr * a0);
      const float g = fg * a2 + under * (og * a1 + between * sg * a0);
      const float b = fb * a2 + under * (ob * a1 + between * sb * a0);
      out[x] = (static_cast<uint32_t>(a * 255 + 0.5f) << 24) |
               (static_cast<uint32_t>(r + 0.5f) << 16) | (static_cast<uint32_t>(g + 0.5f) << 8) |
               static_cast<uint32_t>(b + 0.5f);
    }
  }
  o->rows =
      InkSpans(o->w, o->h, [&](int j) { return o->pixels.data() + static_cast<size_t>(j) * o->w; });
  return o;
}

// Recently drawn outlined texts, least recently used first out, bounded in
// bytes: a 4K lyric line takes about 2.5 MB in each of its two looks.
struct OutlinedCache {
  struct Entry {
    uint64_t serial;
    TextColours colours;
    uint64_t lastUse;
    std::unique_ptr<OutlinedPicture> picture;
  };
  std::vector<Entry> entries;
  size_t bytes = 0;
  uint64_t uses = 0;
  static constexpr size_t MaxBytes = size_t(12) << 20;
  static constexpr size_t MaxEntries = 32;

  const OutlinedPicture* Find(uint64_t serial, const TextColours& c) {
    for (Entry& e : entries) {
      if (e.serial == serial && e.colours == c) {
        e.lastUse = ++uses;
        return e.picture.get();
      }
    }
    return nullptr;
  }
  const OutlinedPicture* Add(uint64_t serial, const TextColours& c,
                             std::unique_ptr<OutlinedPicture> picture) {
    const size_t size = picture->Bytes();
    // Room for a frame's texts (a line's two looks, the next line, the
    // message) however large the font: a cache smaller than what one frame
    // draws would compose them all again every frame.
    const size_t limit = std::max(MaxBytes, 5 * size);
    while (!entries.empty() && (bytes + size > limit || entries.size() >= MaxEntries)) {
      auto oldest = std::min_element(entries.begin(), entries.end(),
                                     [](auto& a, auto& b) { return a.lastUse < b.lastUse; });
      bytes -= oldest->picture->Bytes();
      *oldest = std::move(entries.back());
      entries.pop_back();
    }
    bytes += size;
    entries.push_back({serial, c, ++uses, std::move(picture)});
    return entries.back().picture.get();
  }
  void Clear() {
    entries.clear();
    bytes = 0;
  }
};

OutlinedCache& Outlined() {
  static auto* cache = new OutlinedCache();
  return *cache;
}

void BlendOutlined(Canvas::Impl& d, const OutlinedPicture& o, int x, int y, int alpha,
                   ColumnClip clip) {
  const int ox = x + o.left, oy = y + o.top;
  const int j0 = std::max(0, -oy), j1 = std::min(o.h, d.height - oy);
  const int c0 = std::max({0, clip.left}) - ox;
  const int c1 = std::min(d.width, clip.right) - ox;
  if (j0 >= j1 || c0 >= c1) return;
  MarkDamage(d, {ox + std::max(c0, 0), oy + j0, ox + std::min(c1, o.w), oy + j1});
  uint32_t* p = d.Pixels();
  const auto blend = kernels::Active().blendPremultiplied;
  for (int j = j0; j < j1; ++j) {
    const TextMask::Span span = o.rows[static_cast<size_t>(j)];
    const int a = std::max(span.x0, c0), b = std::min(span.x1, c1);
    if (a >= b) continue;
    blend(p + static_cast<ptrdiff_t>(oy + j) * d.stride + ox + a,
          o.pixels.data() + static_cast<size_t>(j) * o.w + a, b - a, static_cast<uint32_t>(alpha));
  }
}

void ClearMasks() {
  Masks().Clear();
  Glyphs().Clear();
  Outlined().Clear();
}

// One pass of shape s in colour argb with its cell at (x, y).
void DrawPass(Canvas::Impl& d, FontEntry& f, TextShape& s, int x, int y, uint32_t argb,
              ColumnClip clip) {
  if (s.runs.isEmpty()) return;
  // Quick rejection of texts entirely outside the surface (scrolled lines).
  if (x >= d.width || y >= d.height || y + f.ascent + f.descent < 0 ||
      x + s.width + f.font.pixelSize() < 0)
    return;
  const bool large = f.font.pixelSize() > 64;
  // Up to 64 px Qt draws from its own glyph cache, cheaply enough for a text
  // drawn once; a text drawn again goes through its mask. Above that, a text
  // drawn once is put together from glyph masks, and one drawn again is
  // given a mask of its own.
  const TextMask* mask = nullptr;
  if (s.draws > 0 && !s.noMask) {
    mask = Masks().Find(s.serial);
    if (!mask) {
      if (auto made = MakeMask(f, s))
        mask = Masks().Add(s.serial, std::move(made));
      else
        s.noMask = true;
    }
  }
  ++s.draws;
  if (mask) {
    BlendMask(d, *mask, x, y, argb, clip);
    return;
  }
  if (large && GlyphByGlyph(s)) {
    BlendGlyphs(d, f, s, x, y, argb, clip);
    return;
  }
  // Qt's glyphs stay within the cell but for slant, bold and antialiasing.
  const int px = f.font.pixelSize();
  MarkDamage(d, {std::max(x - px, clip.left), y - px, std::min(x + s.width + 2 * px, clip.right),
                 y + f.ascent + f.descent + px});
  QPainter& p = d.Painter();
  d.SetMode(QPainter::CompositionMode_SourceOver);
  p.setPen(QColor::fromRgb(argb));
  const bool clipped = clip.left != INT_MIN || clip.right != INT_MAX;
  if (clipped) {
    const int l = std::max(clip.left, 0), r = std::min(clip.right, d.width);
    if (l >= r) return;
    p.setClipRect(QRect(l, 0, r - l, d.height));
  }
  const QPointF origin(x, y + f.ascent - s.lineAscent);
  for (const QGlyphRun& run : s.runs) p.drawGlyphRun(origin, run);
  if (clipped) p.setClipping(false);
}

uint32_t ScaledArgb(Colour c, int alpha) {
  auto scale = [alpha](Colour v) { return (v * static_cast<Colour>(alpha) + 127) / 255; };
  return ToArgb(scale(c & 0xFF) | (scale((c >> 8) & 0xFF) << 8) | (scale((c >> 16) & 0xFF) << 16));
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
  DrawPass(d, f, s, x, y, ToArgb(d.textColour), {});
}

void Canvas::OutlinedTextOut(int x, int y, std::string_view text, Encoding enc,
                             const TextColours& colours, int alpha, int clipLeft, int clipRight) {
  Impl& d = *impl_;
  alpha = std::clamp(alpha, 0, 255);
  if (text.empty() || !d.bits || alpha == 0 || clipLeft >= clipRight) return;
  FontEntry& f = d.Font();
  TextShape& s = f.Shape(text, enc);
  if (s.runs.isEmpty()) return;
  if (x >= d.width || y >= d.height || y + f.ascent + f.descent + 2 < 0 ||
      x + s.width + f.font.pixelSize() < 0)
    return;
  const OutlinedPicture* picture = s.noMask ? nullptr : Outlined().Find(s.serial, colours);
  if (!picture && !s.noMask) {
    // Kept: a line has two looks, both made from the one mask.
    const TextMask* mask = Masks().Find(s.serial);
    if (!mask) {
      if (auto made = MakeMask(f, s)) mask = Masks().Add(s.serial, std::move(made));
    }
    if (mask)
      picture = Outlined().Add(s.serial, colours, ComposeOutlined(*mask, colours));
    else
      s.noMask = true;
  }
  const ColumnClip clip{clipLeft, clipRight};
  if (picture) {
    BlendOutlined(d, *picture, x, y, alpha, clip);
    return;
  }
  // Too large to compose (a huge font): pass by pass, faded toward black.
  DrawPass(d, f, s, x + ShadowPass.dx, y + ShadowPass.dy, ScaledArgb(colours.shadow, alpha), clip);
  for (PassOffset at : OutlinePasses)
    DrawPass(d, f, s, x + at.dx, y + at.dy, ScaledArgb(colours.outline, alpha), clip);
  DrawPass(d, f, s, x, y, ScaledArgb(colours.face, alpha), clip);
}

int Canvas::TextWidth(std::string_view text, Encoding enc) {
  if (text.empty()) return 0;
  return impl_->Font().Shape(text, enc).width;
}

int Canvas::PrefixWidth(std::string_view text, size_t prefixBytes, Encoding enc) {
  if (text.empty() || prefixBytes == 0) return 0;
  const TextShape& s = impl_->Font().Shape(text, enc);
  return s.byteX[std::min(prefixBytes, text.size())];
}

int Canvas::TextHeight(std::string_view, Encoding) {
  FontEntry& f = impl_->Font();
  return f.ascent + f.descent;
}

}  // namespace quib
