/*
 * Tests the text drawing helpers: per-byte colour scaling, the numbers behind the karaoke wipe
 * edge, and the pixels that outlined and karaoke text put on a 400 by 80 canvas. The pixel tests
 * compare a drawing with reference drawings made by the same functions (fully sung, unsung,
 * unclipped) rather than with stored images. Colours keep red in the low byte.
 */
#include "render/text_draw.h"

#include <gtest/gtest.h>

#include <string>

namespace quib {
namespace {

struct ScaleCase {
  Colour c;
  int percent;
  Colour expected;
};

TEST(ScaleColour, ScalesEachByteAndClearsTheTopByteUnlessFull) {
  // Bytes are scaled with truncation: 0xFF at 50 gives 0x7F, and at 99 gives 252 = 0xFC. At 100
  // the colour comes back unchanged, top byte included; the other percents shown clear that byte.
  const ScaleCase cases[] = {
      {0x80FF40, 50, 0x407F20},   {0x12FFFFFF, 100, 0x12FFFFFF},  // untouched, top byte included
      {0x12FFFFFF, 99, 0xFCFCFC}, {0xFFFFFF, 0, 0},
      {0x0000FF, 90, 0x0000E5},   {0x646464, 40, 0x282828},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleColour(c.c, c.percent), c.expected)
        << std::hex << c.c << " at " << std::dec << c.percent;
  }
}

struct WipeCase {
  const char* what;
  int x, doneWidth, upToWidth, progress, clip;
  KaraokeWipe expected;
};

TEST(KaraokeWipe, EdgeFollowsPieceProgress) {
  // The rows follow width = doneWidth + 2 + (upToWidth + 1 - doneWidth - 2) * progress / 10000,
  // starting from left x - 1; for example 30 + 2 + 29 = 61 at full progress. Left of 0, the
  // picture starts at -1 and loses the cut columns (-31 + 202 becomes width 171), and ox holds the
  // negative x.
  const WipeCase cases[] = {
      {"41 px line half sung: 22 px from one left of x", 100, 0, 41, 5000, 1000, {99, 22, 0}},
      {"progress 0: edge just past the sung text", 100, 30, 60, 0, 1000, {99, 32, 0}},
      {"progress 10000: edge at the end of the piece", 100, 30, 60, 10000, 1000, {99, 61, 0}},
      {"no piece width left: edge stays past the sung text", 100, 30, 30, 7000, 1000, {99, 32, 0}},
      {"scrolled off the left: picture from -1, narrower",
       -30,
       0,
       200,
       10000,
       1000,
       {-1, 171, -30}},
      {"wider than the target: held at clip + 2", 10, 0, 5000, 10000, 640, {9, 642, 0}},
      {"entirely off the left", -300, 0, 100, 10000, 640, {-1, -199, -300}},
  };
  for (const auto& c : cases) {
    const KaraokeWipe w = ComputeKaraokeWipe(c.x, c.doneWidth, c.upToWidth, c.progress, c.clip);
    EXPECT_EQ(w.left, c.expected.left) << c.what;
    EXPECT_EQ(w.width, c.expected.width) << c.what;
    EXPECT_EQ(w.ox, c.expected.ox) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Pixels.

constexpr Colour kGrey = 0x303030;
constexpr int kW = 400, kH = 80;

// Every target gets the same bold 24 pt Arial, so TextWidth on a probe canvas matches the width of
// the drawn text.
Canvas MakeTarget(Colour background = 0) {
  Canvas c(kW, kH);
  c.SetBrushStyle(BrushStyle::Solid);
  c.SetBrushColour(background);
  c.FillRect(0, 0, kW, kH);
  FontSpec font;
  font.face = "Arial";
  font.sizePoints = 24;
  font.bold = true;
  c.SetFont(font);
  return c;
}

// Counts matching pixels in columns x0..x1-1 of every row, with the columns clamped to the canvas.
int CountPixels(const Canvas& c, int x0, int x1, bool (*pred)(Colour)) {
  int n = 0;
  for (int y = 0; y < c.Height(); ++y)
    for (int x = std::max(0, x0); x < std::min(c.Width(), x1); ++x)
      n += pred(c.Pixel(x, y)) ? 1 : 0;
  return n;
}

int CountDiffering(const Canvas& a, const Canvas& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y) ? 1 : 0;
  return n;
}

// Red is in the low byte and blue in the third, so this finds strong red and blue with little
// green: the sung style in these tests.
bool IsMagentaish(Colour c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return r > 120 && b > 120 && g < r / 2;
}

TEST(DrawOutlinedText, PercentZeroBlendsNothingButDrawsBlackWithoutBlending) {
  Canvas blended = MakeTarget(kGrey);
  DrawOutlinedText(blended, 20, 20, "Hello", 0xFFFFFF, kMagenta, 0, 0, true);
  // At percent 0 with blending on, the canvas is unchanged down to the last pixel.
  EXPECT_EQ(CountDiffering(blended, MakeTarget(kGrey)), 0);

  Canvas direct = MakeTarget(kGrey);
  DrawOutlinedText(direct, 20, 20, "Hello", 0xFFFFFF, kMagenta, 0, 0, false);
  // Without blending, the text still comes out as more than 50 black pixels.
  const int black = CountPixels(direct, 0, kW, [](Colour c) { return c == 0; });
  EXPECT_GT(black, 50);
  // Nothing but black glyphs and their antialiased rims over the grey.
  EXPECT_EQ(CountPixels(direct, 0, kW, [](Colour c) { return (c & 0xFF) > 0x30; }), 0);
}

TEST(DrawOutlinedText, BlendedHalfwayLiesBetweenBackgroundAndFullText) {
  Canvas full = MakeTarget(kGrey);
  DrawOutlinedText(full, 20, 20, "Hello", 0xFFFFFF, kMagenta, 0, 100, true);
  Canvas half = MakeTarget(kGrey);
  DrawOutlinedText(half, 20, 20, "Hello", 0xFFFFFF, kMagenta, 0, 50, true);
  int checked = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Only the red byte is compared; the grey background has 0x30 in every byte.
      const int f = full.Pixel(x, y) & 0xFF, h = half.Pixel(x, y) & 0xFF;
      if (f != 0xFF) continue;  // a pure text pixel
      // 0x30 + (0xFF - 0x30) * 127 / 255, within a level of rounding.
      EXPECT_NEAR(h, 0x30 + (0xFF - 0x30) * 127 / 255, 2);
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
  // Outside the text's box the background is untouched.
  EXPECT_EQ(half.Pixel(5, 5), kGrey);
}

TEST(DrawKaraokeText, EmptyUpToCurrentDrawsOnlyTheUnsungStyle) {
  Canvas c = MakeTarget();
  // Empty done and up-to strings mean nothing is sung: no magenta-like pixel appears, but the
  // unsung text is drawn.
  DrawKaraokeText(c, 20, 20, "Hello", 0xFFFFFF, 100, "", "", 0, kW);
  EXPECT_GT(CountPixels(c, 0, kW, [](Colour p) { return p != 0; }), 50);
  EXPECT_EQ(CountPixels(c, 0, kW, IsMagentaish), 0);
}

// The steady wipe: left of the edge the line looks exactly fully sung, from the
// edge on exactly unsung, whatever glyph the edge cuts through.
TEST(DrawKaraokeText, EdgeSplitsSungFromUnsungPixels) {
  const std::string full = "WAVE ME", done = "WA", upTo = "WAVE";
  const int x = 30, y = 20;
  Canvas probe = MakeTarget();
  // The widths of the sung prefix and of the prefix up to the current piece, measured with the
  // target font.
  const int doneW = probe.TextWidth(done), upToW = probe.TextWidth(upTo);

  Canvas unsung = MakeTarget();
  DrawKaraokeText(unsung, x, y, full, 0xFFFFFF, 100, done, "", 0, kW);
  Canvas sung = MakeTarget();
  // Reference drawings: unsung with an empty up-to string, and fully sung with the whole text at
  // progress 10000.
  DrawKaraokeText(sung, x, y, full, 0xFFFFFF, 100, done, full, 10000, kW);

  // The edges are the wipe's right end, x - 1 + width: x + doneW + 1 at progress 0, x + upToW at
  // 10000, and halfway across the piece in between.
  struct Case {
    int progress;
    int edge;  // first column that stays unsung
  } cases[] = {
      {0, x + doneW + 1},
      {5000, x - 1 + doneW + 2 + (upToW + 1 - doneW - 2) / 2},
      {10000, x + upToW},
  };
  for (const auto& k : cases) {
    Canvas c = MakeTarget();
    DrawKaraokeText(c, x, y, full, 0xFFFFFF, 100, done, upTo, k.progress, kW);
    int wrong = 0;
    for (int yy = 0; yy < kH; ++yy)
      for (int xx = 0; xx < kW; ++xx)
        wrong += c.Pixel(xx, yy) != (xx < k.edge ? sung : unsung).Pixel(xx, yy) ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "progress " << k.progress;
    EXPECT_GT(CountPixels(c, 0, k.edge, IsMagentaish), 10) << "progress " << k.progress;
    EXPECT_EQ(CountPixels(c, k.edge, kW, IsMagentaish), 0) << "progress " << k.progress;
  }
  // Halfway the edge lies inside "VE": glyph pixels on both sides of it in that piece.
  const int mid = cases[1].edge;
  auto lit = [](Colour p) { return p != 0; };
  EXPECT_GT(CountPixels(sung, x + doneW, mid, lit), 0);
  EXPECT_GT(CountPixels(unsung, mid, x + upToW, lit), 0);
}

TEST(DrawKaraokeText, LineScrolledPastTheLeftEdgeKeepsItsGlyphPlaces) {
  const std::string text = "Long scrolling line";
  Canvas clipped = MakeTarget();
  // Drawn at x = -30 with progress 6000; the reference is the same call 100 px further right on a
  // canvas 500 wide.
  DrawKaraokeText(clipped, -30, 20, text, 0x00FFFF, 100, "", text, 6000, kW);
  // The same line 100 px further right on a wider target, where nothing is clipped.
  Canvas wide(kW + 100, kH);
  wide.SetFont(clipped.Font());
  DrawKaraokeText(wide, 70, 20, text, 0x00FFFF, 100, "", text, 6000, kW + 100);
  int wrong = 0;
  const int upToW = clipped.TextWidth(text);
  // The wipe edge for this line: -31 + 2 + (upToW - 1) * 6000 / 10000.
  const int edge = -30 - 1 + (2 + (upToW + 1 - 2) * 6000 / 10000);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) wrong += clipped.Pixel(x, y) != wide.Pixel(x + 100, y) ? 1 : 0;
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(CountPixels(clipped, 0, edge, IsMagentaish), 10);
}

TEST(DrawKaraokeText, FadingLineIsDrawnWholeInOneStyle) {
  const std::string text = "Hello";
  Canvas sungFade = MakeTarget();
  // At percent 60, with the whole text up to the current piece, the whole line is in the dimmed
  // sung style; the thresholds drop to 80 for that.
  DrawKaraokeText(sungFade, 20, 20, text, 0xFFFFFF, 60, "", text, 3000, kW);
  EXPECT_GT(CountPixels(sungFade, 0, kW,
                        [](Colour c) {
                          const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                          return r > 80 && b > 80 && g < r / 2;
                        }),
            10);
  Canvas unsungFade = MakeTarget();
  // With the text only up to "Hel", the faded line stays wholly unsung, with no partial wipe.
  DrawKaraokeText(unsungFade, 20, 20, text, 0xFFFFFF, 60, "", "Hel", 3000, kW);
  EXPECT_EQ(CountPixels(unsungFade, 0, kW, IsMagentaish), 0);
  EXPECT_GT(CountPixels(unsungFade, 0, kW, [](Colour c) { return c != 0; }), 50);

  Canvas invisible = MakeTarget();
  // Percent 0 leaves the canvas untouched.
  DrawKaraokeText(invisible, 20, 20, text, 0xFFFFFF, 0, "", text, 3000, kW);
  EXPECT_EQ(CountDiffering(invisible, MakeTarget()), 0);
}

}  // namespace
}  // namespace quib
