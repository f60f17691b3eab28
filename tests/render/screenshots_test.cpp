// Frames of the lyric layer and overlays as pictures, to look at after a
// change of the text drawing. Not run by default:
//   test_render --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
// writes them to the build tree's tmp/text_shots; the wipe styles also to docs/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lyrics/lyrics_format.h"
#include "render/lyrics_display.h"
#include "render/overlays.h"
#include "support/scene_parts.h"

namespace quib {
namespace {

// The size of every canvas and frame in the shots; the backdrop loops and the zoom crop are
// measured against it.
constexpr int kW = 960, kH = 540;

// Every draw call asks for frame values of the same fixed size, so all passes of a shot see one
// screen.
FrameValues Frame() {
  return test::Frame(kW, kH);
}

// A night-blue backdrop with a few soft rings, so fades and outlines show against something.
void Backdrop(Canvas& c) {
  // Fills one-pixel rows from top to bottom, so every pixel is overwritten on each call; the
  // gradient runs from RGB(10, 10, 40) at row 0 to RGB(10, 54, 129) at row 539.
  c.SetBrushStyle(BrushStyle::Solid);
  for (int y = 0; y < kH; ++y) {
    c.SetBrushColour(RGB(10, 10 + y / 12, 40 + y / 6));
    c.FillRect(0, y, kW, y + 1);
  }
  // A clear brush draws the ellipses as outlines only, leaving the gradient visible inside them.
  c.SetBrushStyle(BrushStyle::Clear);
  c.SetPenStyle(PenStyle::Solid);
  c.SetPenWidth(2);
  for (int i = 0; i < 6; ++i) {
    c.SetPenColour(RGB(60 + 20 * i, 40, 120));
    // Six rings around (320, 180) with radius 40 to 215 in steps of 35; the largest reaches past
    // the top edge and is clipped.
    const int r = 40 + 35 * i;
    c.Ellipse(kW / 3 - r, kH / 3 - r, kW / 3 + r, kH / 3 + r);
  }
}

// One picture: its lyric lines with one start time more than there are lines, the tag type,
// encoding, wipe style and clock in ms. The last three fields have defaults, so most entries stop
// at the clock.
struct Shot {
  const char* name;
  std::vector<std::string> lines;
  std::vector<int> starts;
  int tagType;
  Encoding enc;
  int wipeStyle;
  int clock;
  bool debug = false;
  std::string message = {};
  bool password = false;
};

// The karaoke tags run from the first line's start at 10000 to a closing tag before the next line
// starts at 14500.
const std::string kKaraokeJa =
    "[00:10:00]夜[00:10:40]空[00:10:80]に[00:11:20]光[00:11:60]る[00:12:00]星[00:12:40]を[00:12:80]"
    "数[00:13:20]え[00:13:60]て[00:14:00]";
const std::string kKaraokeEn =
    "[00:10:00]Shi[00:10:40]ning [00:10:80]stars [00:11:60]a[00:12:00]bove [00:12:80]the "
    "[00:13:20]town[00:14:00]";

TEST(DISABLED_Screenshots, LyricFrames) {
  const std::string out = std::string(QUIB_TEST_TMP) + "/text_shots";
  std::filesystem::create_directories(out);
  // The clocks fall inside each shot's first line (11450 in 10000..14500). The exceptions are
  // plain at 1000 and wipe_up_fading_in at 9700, on its first line just before kKaraokeEn starts
  // at 10000.
  const std::vector<Shot> shots = {
      {"wipe_side",
       {"[#FFD040]" + kKaraokeJa, "次の行はここに", "end"},
       {10000, 14500, 18000, 22000},
       kTagKaraoke,
       Encoding::Utf8,
       1,
       11450},
      {"wipe_up",
       {kKaraokeEn, "[#80FF80]the next line waits below", "end"},
       {10000, 14500, 18000, 22000},
       kTagKaraoke,
       Encoding::Utf8,
       0,
       12200},
      {"wipe_up_fading_in",
       {"before", kKaraokeEn, "next"},
       {0, 10000, 14500, 18000},
       kTagKaraoke,
       Encoding::Utf8,
       0,
       9700},
      {"time_tag",
       {"[00:10:00]A time-tagged line follows its time", "next one"},
       {10000, 14000, 18000},
       kTagTime,
       Encoding::Utf8,
       1,
       11500},
      {"plain",
       {"Plain text, no wipe at all", "second plain line"},
       {0, 3000, 6000},
       kTagPlain,
       Encoding::Utf8,
       1,
       1000},
      {"sjis_debug",
       {EncodeCp932("[00:10:00]シフトJISの歌詞[00:12:00]です[00:14:00]"), EncodeCp932("次の行"),
        ""},
       {10000, 14500, 18000, 22000},
       kTagKaraoke,
       Encoding::Cp932,
       1,
       11800,
       true,
       "Master Volume : 40|曲：夜空の星|Push [Enter] for Quick reference."},
      {"password",
       {kKaraokeEn, "next"},
       {10000, 14500, 18000},
       kTagKaraoke,
       Encoding::Utf8,
       1,
       12500,
       false,
       "",
       true},
  };
  for (const Shot& s : shots) {
    test::SceneParts parts;
    parts.settings.UseMessage = true;
    parts.settings.WipeStyle = s.wipeStyle;
    parts.settings.Debug = s.debug;
    parts.settings.BGM = "/home/user/Music/夜空の星.mp3";
    parts.lyrics.LyricLines = s.lines;
    // The empty line added here makes the line count equal to the count of start times in every
    // entry.
    parts.lyrics.LyricLines.push_back("");
    // Start times are stored as formatted time tags, one per line.
    for (int t : s.starts) parts.lyrics.LineTimes.push_back(FormatTimeTag(t));
    parts.lyrics.LyricTagType = s.tagType;
    parts.lyrics.encoding = s.enc;
    parts.SongLength = 245000;
    parts.PlayPosition = s.clock;
    // Play position and lyric clock get the same value, so both views of time agree on the shot's
    // moment.
    parts.LyricClock = s.clock;
    parts.MessageText = s.message;
    parts.PasswordShown = s.password;
    parts.PasswordInput = "secret";
    parts.PasswordLevel = PasswordLevel(10000);
    parts.CurrentLine = 0;

    Canvas back(kW, kH);
    LyricsDisplay lyrics;
    Overlays overlays;
    for (int i = 0; i < 3; ++i) {  // settle the line index
      // The backdrop overwrites every pixel on each pass, so the saved picture holds only the last
      // pass's drawing.
      Backdrop(back);
      parts.SelectLine();
      lyrics.DrawLyricLines(back, Frame(), parts.View());
      // Overlays are drawn after the lyrics, over them, and are handed the lyric display.
      overlays.DrawOverlays(back, Frame(), parts.View(), lyrics);
    }
    EXPECT_TRUE(back.SavePng(out + "/" + s.name + ".png"));
    // The current line four times enlarged, to see where the edge cuts.
    const Point p = lyrics.Frame().linePos;
    // The crop is the line width plus an 8 px margin, at most 240 px: a 300 px line gives a 240 by
    // 60 crop and a 960 by 240 zoom.
    const int zw = std::min(lyrics.Frame().lineWidth + 8, 240), zh = 60;
    Canvas zoom(zw * 4, zh * 4);
    zoom.StretchFrom(0, 0, zw * 4, zh * 4, back, p.x - 4, p.y - 8, zw, zh);
    EXPECT_TRUE(zoom.SavePng(out + "/" + s.name + "_zoom.png"));
    // Only the two wipe styles are also written into the source tree's docs folder.
    if (std::string(s.name) == "wipe_side" || std::string(s.name) == "wipe_up") {
      EXPECT_TRUE(back.SavePng(std::string(QUIB_SOURCE_DIR) + "/docs/" + s.name + ".png"));
    }
  }
}

}  // namespace
}  // namespace quib
