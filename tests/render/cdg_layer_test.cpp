// The CD+G pictures in place of the lyric lines: where the picture goes on
// screens of any shape, what a viewer sees of the screen memory, and the
// frame as composed with the background keyed out and with an opaque picture.
#include "render/cdg_layer.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/frame_loop.h"
#include "render/layer_fixtures.h"

namespace quib {
namespace {

TEST(CdgLayer, FillsTheLowerFiveSixthsKeepingTheShape) {
  struct Case {
    int W, H;
    CdgPlacement expected;
  };
  const Case cases[] = {
      {3840, 2160, {670, 360, 2500, 1800}},  // wide: as tall as the area, centred across
      {1280, 720, {223, 120, 833, 600}},
      {600, 519, {0, 87, 600, 432}},    // exactly twice the disc's size
      {600, 1000, {0, 367, 600, 432}},  // tall: as wide as the screen, centred down
      {1, 1, {0, 1, 0, 0}},             // too small to show anything
  };
  for (const Case& c : cases) EXPECT_EQ(CdgLayer::Place(c.W, c.H), c.expected) << c.W << "x" << c.H;
}

TEST(CdgLayer, ShowsTheMemoryThroughTheFineScrollAndTheBorderColourAround) {
  CdgScreen screen;
  for (int y = 0; y < CdgHeight; ++y)
    for (int x = 0; x < CdgWidth; ++x) screen.pixels[y][x] = static_cast<uint8_t>((x + y) % 13);
  screen.borderIndex = 14;
  screen.hOffset = 5;
  screen.vOffset = 11;
  std::vector<uint8_t> shown;
  CdgLayer::Shown(screen, shown);
  ASSERT_EQ(shown.size(), size_t{CdgWidth} * CdgHeight);
  const auto at = [&](int x, int y) { return shown[static_cast<size_t>(y) * CdgWidth + x]; };
  EXPECT_EQ(at(6, 12), screen.pixels[23][11]);
  EXPECT_EQ(at(293, 203), screen.pixels[214][298]);
  EXPECT_EQ(at(150, 100), screen.pixels[111][155]);
  for (auto [x, y] : {std::pair{0, 0}, {5, 100}, {294, 100}, {150, 11}, {150, 204}, {299, 215}})
    EXPECT_EQ(at(x, y), 14) << x << "," << y;
}

// A navy screen with one white word and a red border, at twice its size.
struct CdgFrame {
  CdgScreen screen;
  test::SceneParts parts;
  FrameLoop loop;
  static constexpr int W = 600, H = 519, Top = 87;

  CdgFrame() {
    screen.palette[0] = 0x000080;
    screen.palette[1] = 0xFFFFFF;
    screen.palette[2] = 0xFF0000;
    for (int y = 100; y < 110; ++y)
      for (int x = 140; x < 160; ++x) screen.pixels[y][x] = 1;
    // Memory under the border is not what the border shows.
    for (int y = 0; y < CdgHeight; ++y) screen.pixels[y][2] = 1;
    screen.borderIndex = 2;
    parts.settings.iBackT = 0;
    parts.cdg = &screen;
    // Words that would be drawn if the pictures did not take their place.
    parts.lyrics.LyricLines = {"[00:00:00]Hello"};
    parts.lyrics.LineTimes = {"[00:00:00]"};
    parts.CurrentLine = 0;
    loop.Resize(W, H);
  }
  // The colour at picture pixel (x, y).
  Colour At(int x, int y) const { return loop.BackBuffer.Pixel(2 * x + 1, Top + 2 * y + 1); }
  FrameReport Draw() { return loop.Compose(test::Frame(W, H, 15, true), parts.View()); }
};

TEST(CdgLayer, KeyedOutBackgroundShowsWhatLiesUnder) {
  struct Case {
    bool key;
    int transparentIndex;
    Colour background, word, border;
  };
  const Case cases[] = {
      {false, -1, 0x800000, 0xFFFFFF, 0x0000FF},  // opaque, as on a television
      {true, -1, 0x000000, 0xFFFFFF, 0x0000FF},   // colour 0 keyed out
      {true, 1, 0x800000, 0x000000, 0x0000FF},    // the colour the disc names keyed out
      {false, 1, 0x800000, 0xFFFFFF, 0x0000FF},   // the disc's choice counts only when keying
  };
  for (const Case& c : cases) {
    CdgFrame frame;
    frame.parts.settings.bCdgKey = c.key;
    frame.screen.transparentIndex = c.transparentIndex;
    const FrameReport report = frame.Draw();
    SCOPED_TRACE(testing::Message() << "key " << c.key << ", transparent " << c.transparentIndex);
    EXPECT_EQ(frame.At(50, 50), c.background);
    EXPECT_EQ(frame.At(150, 105), c.word);
    EXPECT_EQ(frame.At(2, 50), c.border);
    EXPECT_EQ(frame.At(150, 210), c.border);
    // Above the picture nothing but the cleared background.
    EXPECT_EQ(frame.loop.BackBuffer.Pixel(300, 40), 0u);
    EXPECT_FALSE(report.lyricLineDrawn);
  }
}

TEST(CdgLayer, PixelsStaySharpAtEveryScale) {
  CdgFrame frame;
  frame.parts.settings.bCdgKey = false;
  frame.Draw();
  // The word's left edge falls between two screen columns, with no blend.
  EXPECT_EQ(frame.loop.BackBuffer.Pixel(279, CdgFrame::Top + 210), 0x800000u);
  EXPECT_EQ(frame.loop.BackBuffer.Pixel(280, CdgFrame::Top + 210), 0xFFFFFFu);
}

}  // namespace
}  // namespace quib
