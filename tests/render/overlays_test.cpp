/*
 * Tests the overlay layer. The free functions for the debug panel texts, message splitting and
 * fade levels are checked as exact strings and numbers. Whole DrawOverlays frames are then drawn
 * on a 480 x 270 canvas. The OverlayFrames fixture hands over a LyricsDisplay so the panel can
 * read and refresh its text cache. Tests read back state the Overlays keep between frames
 * (frame-rate samples, caret phase, the wide-face flag) as well as pixel colours.
 */
#include "render/overlays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/lyrics_display.h"
#include "support/scene_parts.h"

namespace quib {
namespace {

constexpr int kW = 480, kH = 270;

FrameValues Frame(int dt) {
  return test::Frame(kW, kH, dt);
}

TEST(PanelTexts, AreWrittenExactly) {
  struct Case {
    std::string got, expected;
  } cases[] = {
      {PanelTimeText(83450, 245000), " Time : 01:23:45/04:05:00 "},
      {PanelTimeText(0, 0), " Time : 00:00:00/00:00:00 "},
      {TimeRatioText(1.5f), " TimeRatio=1.5 "},
      {TimeRatioText(1.1f), " TimeRatio=1.10000002384186 "},
      {TimeRatioText(1.0f), " TimeRatio=1 "},
      {LineCounterText(4, 12), "Line : 005/012 "},
      {LineCounterText(-1, 0), "Line : 000/000 "},
      {FrameRateText(66), "Frame Rate :  66 "},
      {TagTypeText(1), "TagType : Plain Text "},
      {TagTypeText(4), "TagType : ukagaka Tag "},
      {TagTypeText(7), "TagType : ---- "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(MessageLines, SplitAtBars) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(SplitMessageLines("A|B"), (V{"A", "B"}));
  EXPECT_EQ(SplitMessageLines("A||B"), (V{"A", "", "B"}));
  // One trailing empty piece is dropped: "A|" gives {"A"} and "||" gives two empty pieces, not
  // three.
  EXPECT_EQ(SplitMessageLines("A|"), (V{"A"}));
  EXPECT_EQ(SplitMessageLines("|"), (V{""}));
  EXPECT_EQ(SplitMessageLines("||"), (V{"", ""}));
}

TEST(FadeLevels, MessageAndPrompt) {
  // Messages are at 100 from 2000 ms up; below that, ms / 20 is used, so 1999 gives 99 and 19
  // gives 0. The prompt uses ms / 8 held to 255, so 1600 gives 200 and 7 gives 0.
  const int message[][2] = {{5000, 100}, {2000, 100}, {1999, 99}, {1000, 50}, {19, 0}};
  for (const auto& m : message) EXPECT_EQ(MessageOpacity(m[0]), m[1]) << m[0];
  const int prompt[][2] = {{10000, 255}, {2048, 255}, {2047, 255}, {1600, 200}, {7, 0}};
  for (const auto& p : prompt) EXPECT_EQ(PasswordLevel(p[0]), p[1]) << p[0];
}

class OverlayFrames : public ::testing::Test {
 protected:
  void Draw(int dt) { overlays.DrawOverlays(back, Frame(dt), parts.View(), lyrics); }
  test::SceneParts parts;
  Canvas back{kW, kH};
  LyricsDisplay lyrics;
  Overlays overlays;
};

TEST_F(OverlayFrames, FrameRateAveragesTheLastTenPanelFrames) {
  parts.settings.Debug = true;
  for (int i = 0; i < 5; ++i) Draw(15);
  // A 15 ms frame samples 1000 / 15 = 66. The ten slots start at zero, so five samples average 33.
  EXPECT_EQ(overlays.FrameRate(), 33);  // five samples of 66, five zeros
  for (int i = 0; i < 5; ++i) Draw(15);
  EXPECT_EQ(overlays.FrameRate(), 66);
  // Samples are only taken while the panel is up.
  parts.settings.Debug = false;
  for (int i = 0; i < 10; ++i) Draw(100);
  EXPECT_EQ(overlays.FrameRate(), 66);
}

TEST_F(OverlayFrames, MessageInJapaneseNeedsTheWideFaceWhichTheBlockPutsBack) {
  parts.MessageText = "Master Volume : 40";
  Draw(100);
  EXPECT_FALSE(overlays.MessageWide());
  parts.MessageText = "Push";
  Draw(100);
  EXPECT_FALSE(overlays.MessageWide());
  parts.MessageText = "曲を変更しました";
  Draw(100);
  EXPECT_TRUE(overlays.MessageWide());
  // The face of the lyric step is back when the block ends.
  EXPECT_EQ(back.Font().face, "");
}

TEST_F(OverlayFrames, MessageIsDrawnInWhiteWithAMagentaRim) {
  parts.MessageText = "Hello|World";
  Draw(15);
  int white = 0, magenta = 0, lowRows = 0;
  // u = 480 / 48 = 10, so the second message line ends above row 5 + 10 + 10 = 25.
  const int u = kW / 48;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Colour c = back.Pixel(x, y);
      white += c == 0xFFFFFF;
      magenta += c == 0xFF00FF;
      if (c != 0 && y >= u / 2 + u + u) ++lowRows;  // nothing below the second line
    }
  EXPECT_GT(white, 10);
  EXPECT_GT(magenta, 10);
  EXPECT_EQ(lowRows, 0);
}

TEST_F(OverlayFrames, PasswordCaretRunsOnTheTimeOfTheFramesItIsShown) {
  // The prompt's own ten seconds are the session's; the caret is the overlay's.
  parts.PasswordShown = true;
  Draw(1000);
  parts.PasswordInput = "a";
  for (int i = 0; i < 10; ++i) Draw(1000);
  parts.PasswordShown = false;
  // Had this frame counted, the phase would end at 315 instead of 15.
  Draw(300);  // no prompt, no caret time
  parts.PasswordShown = true;
  Draw(15);
  EXPECT_EQ(overlays.CaretPhase(), (10 * 1000 + 15) % 1000);
}

TEST_F(OverlayFrames, PasswordPromptFadesToMagentaAndGreyOfItsLevel) {
  parts.PasswordShown = true;
  parts.PasswordInput = "x";
  // Level 200 is 0xC8, which sets each lit channel of the prompt's magenta and grey, and no
  // channel goes above it.
  parts.PasswordLevel = PasswordLevel(1600);
  Draw(15);
  int magenta = 0, grey = 0, brighter = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Colour c = back.Pixel(x, y);
      magenta += c == 0xC800C8;
      grey += c == 0xC8C8C8;
      brighter += (c & 0xFF) > 0xC8 || ((c >> 8) & 0xFF) > 0xC8;
    }
  EXPECT_GT(magenta, 10);
  EXPECT_GT(grey, 10);
  EXPECT_EQ(brighter, 0);
}

TEST_F(OverlayFrames, PanelDrawsThePreviousLineMarkerAndSurvivesOddIndexes) {
  parts.settings.Debug = true;
  parts.lyrics.LyricTagType = 1;
  parts.lyrics.LyricLines = {"one", "two", ""};
  parts.lyrics.LineTimes = {"[00:00:00]"};
  parts.SongLength = 0;  // no progress bar, no division
  // Indexes before, at and past the two lines, with no song length, must not break the panel.
  for (int current : {-1, 0, 1, 2, 5}) {
    parts.CurrentLine = current;
    Draw(15);
  }
  parts.CurrentLine = 0;
  lyrics.DrawLyricLines(back, Frame(15), parts.View());
  Draw(15);
  EXPECT_EQ(lyrics.Cache().PrevText, "*TextTop*");
}

}  // namespace
}  // namespace quib
