/*
 * Tests the lyric layer in two parts: first the free helpers for line fade, line position, the
 * edit-box pulse and font size, then whole frames drawn by LyricsDisplay into a 480 x 270 canvas.
 * LoadSong fills the scene parts with lines and their time tags. The LyricFrames fixture sets the
 * lyric clock, lets the session's SelectLine choose the line, draws, and then reads the display's
 * frame record, its text cache and the pixels. Many checks depend on the order of frames: after a
 * jump the current index moves only one line per Draw, so several draws are needed before the
 * matching line is drawn.
 */
#include "render/lyrics_display.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "lyrics/lyrics_format.h"
#include "support/scene_parts.h"

namespace quib {
namespace {

constexpr int kW = 480, kH = 270;  // u = 10, v = 4

FrameValues Frame() {
  return test::Frame(kW, kH);
}

// A song whose lines start at the given times (ms), with the final empty line.
void LoadSong(test::SceneParts& parts, std::vector<std::string> lines,
              const std::vector<int>& starts, int tagType) {
  // The fixture's Draw calls SelectLine only while UseMessage is on, so every loaded song turns it
  // on.
  parts.settings.UseMessage = true;
  parts.lyrics.LyricTagType = tagType;
  parts.lyrics.encoding = Encoding::Utf8;
  // The empty final line takes the last start time, so starts holds one entry per line plus one:
  // four lines and {0, 2000, 4000, 6000, 8000} give five tagged lines.
  lines.push_back("");
  parts.lyrics.LyricLines = lines;
  parts.lyrics.LineTimes.clear();
  for (int t : starts) parts.lyrics.LineTimes.push_back(FormatTimeTag(t));
  parts.SongLength = 60000;
  // -1 means no line has been chosen yet; tests that want a line already on screen set CurrentLine
  // after loading.
  parts.CurrentLine = -1;
}

// The expected fade state at one lyric clock. Slide runs from 1 to 0 during the fade-in and from 0
// towards -1 during the fade-out. Progress is out of 10000.
struct FadeCase {
  int clock;
  float percent;
  float slide;
  int progress;
};

TEST(LineFade, TenSecondLineFadesAtBothEndsAndProgressesBetween) {
  // The line tagged 10 s before one tagged 14 s: both come up LineLeadMs early.
  const LineWindow w{9610, 13610};
  // For the 4000 ms window the fade is capped at 300. At 9730, 120 ms into the fade-in gives 40 %
  // and a slide of 1 - 0.4 = 0.6. Progress runs from 9910 to 13310, so 11610 is half way (5000).
  // At 13460, 150 ms into the fade-out gives 50 % and a slide of -0.5. One ms before the end gives
  // 1/300 of 100 %.
  const FadeCase cases[] = {
      {9610, 0, 1, 0},
      {9730, 40, 0.6f, 0},
      {9910, 100, 0, 0},
      {11610, 100, 0, 5000},
      {13310, 100, 0, 10000},
      {13460, 50, -0.5f, 10000},
      {13609, 1.0f / 3, -0.99666f, 10000},
  };
  for (const auto& c : cases) {
    const LineFade fade = ComputeLineFade(c.clock, w, false);
    EXPECT_FLOAT_EQ(fade.FadeLength, 300);
    EXPECT_NEAR(fade.FadePercent, c.percent, 1e-3) << c.clock;
    EXPECT_NEAR(fade.Slide, c.slide, 1e-4) << c.clock;
    EXPECT_EQ(fade.LineProgress, c.progress) << c.clock;
  }
}

TEST(LineFade, FadeLengthIsATenthOfTheLineUpTo300) {
  struct Case {
    int length;
    float fade;
  } cases[] = {{1500, 150}, {8, 0}, {4000, 300}, {2999, 299}};
  for (const auto& c : cases) {
    const LineWindow w{1000, 1000 + c.length};
    const LineFade atStart = ComputeLineFade(1000, w, false);
    EXPECT_FLOAT_EQ(atStart.FadeLength, c.fade) << c.length;
    EXPECT_FLOAT_EQ(atStart.FadePercent, c.fade > 0 ? 0 : 100) << c.length;
    EXPECT_EQ(atStart.Slide, c.fade > 0 ? 1 : 0) << c.length;
  }
  // The time-edit mode shows the line steadily.
  const LineFade edit = ComputeLineFade(1000, LineWindow{1000, 2500}, true);
  EXPECT_FLOAT_EQ(edit.FadePercent, 100);
  EXPECT_FLOAT_EQ(edit.Slide, 0);
}

TEST(LinePosition, SlideMovesSideOrUpAndLongLinesScroll) {
  const FrameValues f = Frame();
  const int tw = 100;
  const Point side = CurrentLinePosition(f, 1, tw, 0, 0);
  // With kW = 480, kH = 270 and u = 10: x = 216 - 50 + 24 = 190 and y = 270 - 50 = 220.
  EXPECT_EQ(side, (Point{static_cast<int>(kW * 0.45) - 50 + kW / 20, kH - 5 * f.u}));
  // At 40 % of the fade-in the slide is 0.6.
  const float slide = ComputeLineFade(1120, LineWindow{1000, 4000}, false).Slide;
  // A slide of 0.6 moves mode 1 by 18 u (180 px) to the side, and moves mode 0 by 18 px down
  // instead.
  EXPECT_EQ(CurrentLinePosition(f, 1, tw, slide, 0).x, side.x + 18 * f.u);
  const Point up = CurrentLinePosition(f, 0, tw, slide, 0);
  EXPECT_EQ(up.x, side.x);
  EXPECT_EQ(up.y, kH - 5 * f.u + 18);  // 1.8 u below

  const int longWidth = kW;  // wider than 90 % of the screen
  // A line wider than 90 % starts at the left margin (24). By progress 9500 it has scrolled until
  // its right end sits at 456, so x = -24.
  EXPECT_EQ(CurrentLinePosition(f, 1, longWidth, 0, 0).x, kW / 20);
  const int half = CurrentLinePosition(f, 1, longWidth, 0, 5000).x;
  const int end = CurrentLinePosition(f, 1, longWidth, 0, 9500).x;
  EXPECT_LT(half, kW / 20);
  EXPECT_LT(end, half);
  // Where it scrolls to: its right end at 95 % of the screen.
  EXPECT_EQ(end + longWidth, kW - kW / 20);
}

TEST(EditBox, PulsesUpAndDownIn40s) {
  int level = 0, step = 40;
  std::vector<int> seen;
  for (int i = 0; i < 15; ++i) {
    // The level rises by 40 until it is clamped at 255, where the step turns to -40. It then falls
    // to 15, is clamped at 0 and rises again, which is the 15 values expected below.
    StepEditBox(level, step);
    seen.push_back(level);
  }
  EXPECT_EQ(seen,
            (std::vector<int>{40, 80, 120, 160, 200, 240, 255, 215, 175, 135, 95, 55, 15, 0, 40}));
}

// ---------------------------------------------------------------------------
// Whole frames of the lyric step.

class LyricFrames : public ::testing::Test {
 protected:
  // One frame at the lyric clock: the session's choice of line, then the
  // layer; true when the current line was drawn.
  bool Draw(int clock) {
    // The clock is set before SelectLine so the choice of line uses this frame's time.
    parts.LyricClock = clock;
    if (parts.settings.UseMessage) parts.SelectLine();
    return display.DrawLyricLines(back, Frame(), parts.View());
  }
  int Lit() const {
    // Fresh canvases are all zero, so any pixel the layer touched counts.
    int n = 0;
    for (int y = 0; y < back.Height(); ++y)
      for (int x = 0; x < back.Width(); ++x) n += back.Pixel(x, y) != 0 ? 1 : 0;
    return n;
  }
  test::SceneParts parts;
  Canvas back{kW, kH};
  LyricsDisplay display;
};

TEST_F(LyricFrames, AfterAJumpTheIndexWalksOneLinePerFrameDrawingNothing) {
  std::vector<std::string> lines;
  std::vector<int> starts;
  for (int i = 0; i < 14; ++i) {
    lines.push_back("line " + std::to_string(i));
    starts.push_back(i * 1000);
  }
  starts.push_back(14000);
  LoadSong(parts, lines, starts, kTagPlain);
  parts.CurrentLine = 0;
  const int clock = 10500;  // inside line 10 (10000 - 390 .. 11000 - 390)
  for (int frame = 1; frame <= 10; ++frame) {
    // A new canvas on each frame, so Lit after the loop sees only the last frame.
    back = Canvas(kW, kH);
    Draw(clock);
    EXPECT_EQ(parts.CurrentLine, frame);
    EXPECT_FALSE(display.Frame().lineDrawn) << frame;
  }
  back = Canvas(kW, kH);
  Draw(clock);
  EXPECT_EQ(parts.CurrentLine, 10);
  EXPECT_TRUE(display.Frame().lineDrawn);
  EXPECT_EQ(display.Cache().LineText, "line 10");
  EXPECT_GT(Lit(), 0);
}

TEST_F(LyricFrames, StepBackFrameKeepsTheFadeInRangeAndShowsNothing) {
  LoadSong(parts, {"a", "b", "c", "d"}, {0, 2000, 4000, 6000, 8000}, kTagPlain);
  parts.ShowNextLine = false;
  parts.CurrentLine = 2;
  Draw(4500);
  ASSERT_EQ(parts.CurrentLine, 2);
  back = Canvas(kW, kH);
  Draw(1000);  // the music went back into line 0
  // Stepping back also moves one line per frame: 2 goes to 1 on this frame and to 0 on the next.
  // On the step frame the fade values stay in range and nothing is drawn.
  EXPECT_EQ(parts.CurrentLine, 1);
  const LineFade& fade = display.Frame().fade;
  EXPECT_GE(fade.FadePercent, 0);
  EXPECT_LE(fade.FadePercent, 100);
  EXPECT_GE(fade.Slide, -1);
  EXPECT_LE(fade.Slide, 1);
  EXPECT_EQ(Lit(), 0);
  Draw(1000);
  EXPECT_EQ(parts.CurrentLine, 0);
}

TEST_F(LyricFrames, LineZeroStartsAtZeroAndTheTimeTagWipeHasAdvanced) {
  LoadSong(parts, {"first", "second"}, {5000, 8000, 11000}, kTagTime);
  Draw(4609);
  EXPECT_EQ(parts.CurrentLine, -1);
  Draw(4610);
  EXPECT_EQ(parts.CurrentLine, 0);
  Draw(4625);
  const LyricFrame& fr = display.Frame();
  ASSERT_TRUE(fr.lineDrawn);
  EXPECT_EQ(fr.window.LineStart, 0);
  EXPECT_FLOAT_EQ(fr.fade.FadePercent, 100);
  EXPECT_TRUE(fr.karaoke);
  EXPECT_EQ(fr.split.UpToCurrent, "first");
  // (4625 - 300) * 10000 / (7610 - 600)
  EXPECT_EQ(fr.split.PieceProgress, 6169);
  EXPECT_EQ(fr.split.PieceProgress, fr.fade.LineProgress);

  // With the time tag forced off, the same kTagTime song is no longer shown as karaoke.
  parts.settings.bTimeForce = false;
  Draw(4640);
  EXPECT_FALSE(display.Frame().karaoke);
}

TEST_F(LyricFrames, KaraokeLineOnItsWayOutIsShownFullySung) {
  LoadSong(parts, {"[00:02:00]Hel[00:02:50]lo[00:03:00]", "next"}, {2000, 4000, 8000}, kTagKaraoke);
  parts.CurrentLine = 0;
  // At 2100 only the first tagged piece has been reached.
  Draw(2100);
  EXPECT_EQ(display.Frame().split.UpToCurrent, "Hel");
  EXPECT_EQ(display.Frame().split.RestText, "lo");
  Draw(3500);  // fade-out: 3610 - 300 .. 3610
  EXPECT_TRUE(display.Frame().fade.fadingOut);
  EXPECT_EQ(display.Frame().split.UpToCurrent, "Hello");
  EXPECT_EQ(display.Frame().split.RestText, "");
  // bNoKaraoke turns the split off entirely, so UpToCurrent stays empty even at the same clock.
  parts.settings.bNoKaraoke = true;
  Draw(2100);
  EXPECT_FALSE(display.Frame().karaoke);
  EXPECT_EQ(display.Frame().split.UpToCurrent, "");
}

TEST_F(LyricFrames, OverlayMarkersComeAndGoWithTheCache) {
  // Colours are kept with red in the low byte and blue in the top byte (as the band test below
  // shows), so the tag's red is 0x0000FF in the cache.
  LoadSong(parts, {"[#FF0000]one", "", "three"}, {0, 3000, 6000, 9000}, kTagPlain);
  parts.settings.Debug = true;
  parts.CurrentLine = 0;
  Draw(100);
  EXPECT_EQ(display.Cache().LineText, "one");
  EXPECT_EQ(display.Cache().LineColour, 0x0000FFu);
  display.DrawPreviousLine(back, Frame(), parts.View());
  EXPECT_EQ(display.Cache().PrevText, "*TextTop*");
  EXPECT_EQ(display.Cache().PrevColour, 0x0000FFu);

  Draw(2700);
  Draw(2700);
  ASSERT_EQ(parts.CurrentLine, 1);
  EXPECT_EQ(display.Cache().LineText, "*BlankLine*");
  EXPECT_EQ(display.Cache().LineColour, 0x00FF00u);
  EXPECT_EQ(display.Cache().NextText, "three");

  Draw(5700);
  Draw(5700);
  ASSERT_EQ(parts.CurrentLine, 2);
  EXPECT_EQ(display.Cache().NextText, "*TextEnd*");
  EXPECT_EQ(display.Cache().NextColour, 0x0000FFu);

  // Back to line 1 without the debug mode: the rebuilt cache has no marker.
  parts.settings.Debug = false;
  // Setting the index directly with Debug off rebuilds the cache, so the blank line's text is
  // empty rather than a marker.
  parts.CurrentLine = 1;
  Draw(3000);
  EXPECT_EQ(display.Cache().LineText, "");
  EXPECT_EQ(display.Cache().NextText, "three");
}

TEST_F(LyricFrames, ANewSongOfTheSameLengthShowsItsOwnLines) {
  LoadSong(parts, {"old first", "old second"}, {0, 3000, 6000}, kTagPlain);
  parts.CurrentLine = 0;
  Draw(1000);
  EXPECT_EQ(display.Cache().LineText, "old first");
  EXPECT_EQ(display.Cache().NextText, "old second");
  // The new song matches the old one's line count, start times and SongLength; only the text
  // differs, and the cache must still pick it up.
  LoadSong(parts, {"new first", "new second"}, {0, 3000, 6000}, kTagPlain);  // same length
  Draw(0);
  Draw(100);
  EXPECT_EQ(display.Cache().LineText, "new first");
  EXPECT_EQ(display.Cache().NextText, "new second");
}

TEST_F(LyricFrames, BeforeTheFirstLineIsDueTheNextLineIsTheNewSongsFirst) {
  LoadSong(parts, {"old first", "old second"}, {0, 3000, 6000}, kTagPlain);
  parts.CurrentLine = 0;
  Draw(1000);
  ASSERT_EQ(display.Cache().NextText, "old second");
  LoadSong(parts, {"new first", "new second"}, {5000, 8000, 9000}, kTagTime);
  parts.CurrentLine = -1;
  // The new first line is due at 4610, so nothing is drawn at 100 and Draw returns false. The
  // next-line slot still takes the new song's first line.
  EXPECT_FALSE(Draw(100));
  EXPECT_EQ(parts.CurrentLine, -1);
  EXPECT_EQ(display.Cache().NextText, "new first");
}

TEST_F(LyricFrames, TimeEditModeShowsTheLineWithItsTagAndReportsItDrawn) {
  LoadSong(parts, {"alpha", "beta"}, {0}, kTagTime);
  parts.lyrics.LineTimes = {"[00:00:00]"};  // only line 0 recorded so far
  parts.lyrics.LyricLines[0] = "[00:00:00]alpha";
  parts.settings.TimeTag = true;
  parts.CurrentLine = 0;
  // The session arms the mark's take-back on this report.
  EXPECT_TRUE(Draw(50000));
  EXPECT_TRUE(display.Frame().lineDrawn);
  EXPECT_EQ(display.Cache().LineText, "[00:00:00]alpha");
  // One step of the pulse from 0 gives 40.
  EXPECT_EQ(display.EditBoxLevel(), 40);
  // The frame around the line in the frame's red.
  const Point p = display.Frame().linePos;
  // The pixel just outside the line's top-left, u / 2 + 1 to the left, holds 40 in the low (red)
  // byte.
  EXPECT_EQ(back.Pixel(p.x - Frame().u / 2 - 1, p.y - 1), 40u);
}

TEST(LyricFontSize, IsThePercentageOfTheUnitForAnyPercentage) {
  // The cases show the product percent * u / 100 truncated toward zero (-1 % of 10 is 0) and held
  // to ±21474836. That bound is int's maximum divided by 100, and overflowing products are held to
  // it too.
  constexpr int Max = std::numeric_limits<int>::max();
  constexpr int Min = std::numeric_limits<int>::min();
  const struct {
    int percent, u, points;
  } cases[] = {
      {150, 10, 15},
      {50, 40, 20},
      {-1, 10, 0},
      {-150, 10, -15},
      {214748364, 10, 21474836},  // the largest product int held
      {Max, 1, 21474836},
      {Min, 1, -21474836},
      {Max, 10, 21474836},
      {Min, 10, -21474836},
      {Max, 80, 21474836},
      {-214748365, 10, -21474836},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LyricFontSize(c.percent, c.u), c.points) << c.percent << " of " << c.u;
}

TEST_F(LyricFrames, SizePercentagesAtTheEndsOfIntStillDraw) {
  // Plain lines and the time wipe, each band, and the time-edit box around the line.
  for (int tagType : {kTagPlain, kTagTime}) {
    LoadSong(parts, {"alpha", "beta"}, {0, 3000, 6000}, tagType);
    for (int percent : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
      for (int textBack : {0, 1, 2}) {
        for (bool timeTag : {false, true}) {
          parts.settings.iFSizePer = percent;
          parts.settings.TextBack = textBack;
          parts.settings.TimeTag = timeTag;
          parts.CurrentLine = 0;
          back = Canvas(kW, kH);
          Draw(1000);
          EXPECT_TRUE(display.Frame().lineDrawn) << percent << " " << textBack << " " << timeTag;
          EXPECT_EQ(display.Frame().karaoke, tagType == kTagTime);
          EXPECT_EQ(display.Cache().LineText, "alpha");
        }
      }
    }
  }
}

TEST_F(LyricFrames, BandsCoverTheirRows) {
  // An empty song (just the final empty line) with no tags: the bands are drawn even with no line
  // text.
  LoadSong(parts, {}, {0}, kTagNone);
  const int u = Frame().u;
  back.SetFont(LyricFont(parts.View(), 100 * u / 100));
  // The band is the text height plus 12 rows. Its top is 270 - 50 - 6 = 214.
  const int rows = back.TextHeight("1A") + 12;
  const int top = kH - 5 * u - 6;
  for (int textBack : {1, 2}) {
    back.SetBrushStyle(BrushStyle::Solid);
    back.SetBrushColour(0xFFFFFF);
    // Filled white first, so rows the band paints show as 0 and all other rows stay white.
    back.FillRect(0, 0, kW, kH);
    parts.settings.TextBack = textBack;
    parts.settings.WipeStyle = 1;
    Draw(0);
    for (int y = top - 1; y <= top + rows; ++y) {
      // TextBack 2 fills every row of the band, while 1 fills every other row starting at the top.
      // The rows just above and just below the band stay white.
      const bool inBand = y >= top && y < top + rows && (textBack == 2 || (y - top) % 2 == 0);
      EXPECT_EQ(back.Pixel(kW / 2, y), inBand ? 0u : 0xFFFFFFu) << textBack << " row " << y;
    }
  }
  // The gradient band of the overlay modes: blue rising to the bottom, every other row.
  parts.settings.TextBack = 0;
  parts.settings.Debug = true;
  back = Canvas(kW, kH);
  Draw(0);
  // The band is b = 100 rows. Row 50 of it holds 50 * 255 / 100 = 127 in the blue byte, row 51 is
  // skipped, and the last pixel checked (row 98) holds 249.
  const int b = 10 * u;
  EXPECT_EQ(back.Pixel(7, kH - b), 0u);
  EXPECT_EQ(back.Pixel(7, kH - b + 50), static_cast<Colour>(50 * 255 / b) << 16);
  EXPECT_EQ(back.Pixel(7, kH - b + 51), 0u);
  EXPECT_EQ(back.Pixel(kW - 1, kH - 2), static_cast<Colour>(98 * 255 / b) << 16);
}

}  // namespace
}  // namespace quib
