/*
 * Checks ImportAss, which turns ASS/SSA subtitle text into tagged lyric lines sorted by start,
 * with tagType kTagTime when lines carry only a start tag and kTagKaraoke when words carry their
 * own tags. Scripts are built from the shared Head plus event lines and compared with the expected
 * lines. Scripts without a usable event must fail and leave the output emptied. A last test
 * compares the times with cues from ffmpeg, and is skipped when no cues can be had.
 */
#include "lyrics/import_ass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lyrics/lyrics_format.h"
#include "support/ffmpeg_cues.h"
#include "support/test_support.h"

namespace quib {
namespace {

using Lines = std::vector<std::string>;

// The Format line names ten fields with Text last. Event below fills the nine before it, so commas
// inside the text stay text, as the first case shows.
const std::string Head =
    "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname\n"
    "Style: Default,Sans\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// An event line of the default field order.
std::string Event(const char* kind, const char* start, const char* end, const char* effect,
                  const char* text) {
  // Layer 0, style Default, empty name and zero margins. Event("Dialogue", "0:00:01.00",
  // "0:00:02.00", "", "hi") gives "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,hi\n".
  return std::string(kind) + ": 0," + start + "," + end + ",Default,,0,0,0," + effect + "," + text +
         "\n";
}

// An ordinary dialogue line with an empty Effect field, unlike the "karaoke" and "fx" events that
// the generated-effect case builds with Event.
std::string Say(const char* start, const char* end, const char* text) {
  return Event("Dialogue", start, end, "", text);
}

TEST(ImportAss, GivesOurLines) {
  struct Case {
    const char* what;
    std::string text;
    Lines lines;
    int tagType;
  } cases[] = {
      {"lines without durations keep their start; commas stay in the text",
       Head + Say("0:00:01.00", "0:00:03.50", "Hello, world") +
           Say("1:02:03.45", "1:02:05.00", "an hour in"),
       {"[00:01:00]Hello, world", "[00:04:50]", "[62:03:45]an hour in"},
       kTagTime},
      {"each duration starts where the one before ended",
       Head + Say("0:00:01.00", "0:00:02.00", "{\\k20}Hel{\\k30}lo {\\k50}world"),
       {"[00:01:00]Hel[00:01:20]lo [00:01:50]world[00:02:00]"},
       kTagKaraoke},
      {"every duration tag; one over no text is a pause",
       Head + Say("0:00:01.00", "0:00:02.00", "{\\kf20}one {\\k30}{\\ko25}two{\\K15}three"),
       {"[00:01:00]one[00:01:20] [00:01:50]two[00:01:75]three[00:01:90]"},
       kTagKaraoke},
      {"style blocks go, line breaks and hard spaces become spaces",
       Head + Say("0:00:01.00", "0:00:02.00",
                  "{\\an8\\b1}Big{\\b0}\\Nline\\nbreak\\hhere a\\b {\\kt10}[x] {open"),
       {"[00:01:00]Big line break here a\xEF\xBC\xBC"
        "b \xEF\xBC\xBBx\xEF\xBC\xBD {open"},
       kTagTime},
      {"durations among other tags; \\kt is none",
       Head + Say("0:00:01.00", "0:00:01.60", "{\\1c&HFF&\\k10\\kt5}a{\\t(\\fscx120)\\kf50}b"),
       {"[00:01:00]a[00:01:10]b[00:01:60]"},
       kTagKaraoke},
      {"overlapping lines in start order; a line without durations is wiped whole",
       Head + Say("0:00:05.00", "0:00:07.00", "B") + Say("0:00:04.00", "0:00:08.00", "A") +
           Say("0:00:04.00", "0:00:06.00", "{\\k200}A2"),
       {"[00:04:00]A[00:08:00]", "[00:04:00]A2[00:06:00]", "[00:05:00]B[00:07:00]"},
       kTagKaraoke},
      {"a line that ends before it starts is wiped until the next",
       Head + Say("0:00:05.00", "0:00:01.00", "backwards") +
           Say("0:00:20.00", "0:00:21.00", "{\\k100}next"),
       {"[00:05:00]backwards[00:20:00]", "[00:20:00]next[00:21:00]"},
       kTagKaraoke},
      {"generated effect lines give way to the karaoke comments they came from",
       Head + Event("Comment", "0:00:00.00", "0:00:00.00", "template syl", "{\\pos($x,$y)}") +
           Event("Comment", "0:00:01.00", "0:00:02.00", "karaoke", "{\\k50}la{\\k50}di") +
           Event("Dialogue", "0:00:01.00", "0:00:01.50", "fx", "{\\pos(1,1)}la") +
           Event("Dialogue", "0:00:01.50", "0:00:02.00", "fx", "{\\pos(2,1)}di") +
           Say("0:00:03.00", "0:00:04.00", "credits"),
       {"[00:01:00]la[00:01:50]di[00:02:00]", "[00:03:00]credits[00:04:00]"},
       kTagKaraoke},
      {"karaoke comments alone are only comments",
       Head + Event("Comment", "0:00:01.00", "0:00:02.00", "karaoke", "{\\k50}la") +
           Say("0:00:03.00", "0:00:04.00", "sung"),
       {"[00:03:00]sung"},
       kTagTime},
      {"without a format line the default order holds",
       "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x, y\n",
       {"[00:01:00]x, y"},
       kTagTime},
      {"a format line of its own",
       "[events]\nformat: Start, Text, End\ndialogue: 0:00:01.00,hi,0:00:02.00\n",
       {"[00:01:00]hi"},
       kTagTime},
      {"the older dialect; only the events section is read",
       "\xEF\xBB\xBF[Script Info]\r\nScriptType: v4.00\r\nDialogue: Marked=0,0:00:00.00,"
       "0:00:09.00,*Default,NTP,0000,0000,0000,,no event\r\n[Events]\r\nFormat: Marked, Start, "
       "End, "
       "Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\nDialogue: Marked=0,0:00:01.00,"
       "0:00:02.00,*Default,NTP,0000,0000,0000,!Effect,old\r\n[Fonts]\r\nDialogue: "
       "Marked=0,0:00:03.00,0:00:04.00,*Default,NTP,0000,0000,0000,,font data\r\n",
       {"[00:01:00]old"},
       kTagTime},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImportedLyrics out;
    // ASSERT returns from the whole test body, so one refused script stops the cases after it too.
    ASSERT_TRUE(ImportAss(c.text, out));
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.tagType, c.tagType);
  }
}

// The refusals cover no events, text that is empty once tags are removed, durations over blanks
// only, minute 61, an unreadable start, too few fields, and LRC text.
TEST(ImportAss, RefusesScriptsWithoutUsableEvents) {
  const std::string cases[] = {
      "",
      "[Script Info]\nTitle: nothing\n",
      Head,
      Head + Say("0:00:01.00", "0:00:02.00", "{\\b1}\\N"),
      Head + Say("0:00:01.00", "0:00:02.00", "{\\k50}{\\k50} "),
      Head + Say("0:61:00.00", "0:62:00.00", "bad minutes"),
      Head + Say("x", "0:00:02.00", "bad start"),
      Head + "Dialogue: 0,0:00:01.00,0:00:02.00,too few fields\n",
      "[00:01.00]lyrics of another kind\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    ImportedLyrics out;
    // Filled beforehand so the checks prove that a refusal empties the lines and resets tagType
    // rather than leaving them as they were.
    out.lines = {"stale"};
    EXPECT_FALSE(ImportAss(text, out));
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(out.tagType, 0);
  }
}

// The durations fill each line: 50+75+50 cs from 1.25 ends at 3.00, and 13+20+30 cs from 5.37 ends
// at 6.00. "Overlap" has no durations, so it is wiped whole from 2.50 to 4.00.
TEST(ImportAss, TimesAgreeWithAnIndependentReader) {
  // Durations that fill each line exactly, so its last tag is its end.
  const std::string text = Head +
                           Say("0:00:01.25", "0:00:03.00", "{\\k50}Sing{\\k75}ing {\\kf50}now") +
                           Say("0:00:02.50", "0:00:04.00", "Over{\\b1}lap") +
                           Say("0:00:05.37", "0:00:06.00", "{\\k13}a{\\k20}{\\ko30}b") +
                           Say("0:01:10.00", "0:01:12.50", "{\\k250}Late");
  test::TempDir dir;
  std::vector<test::Cue> cues;
  // No cues from the ffmpeg helper makes the test a skip, not a failure.
  if (!test::FfmpegCues(dir.Write("song.ass", text), cues))
    GTEST_SKIP() << "/usr/bin/ffmpeg is missing";

  ImportedLyrics out;
  ASSERT_TRUE(ImportAss(text, out));
  // The reader has no cue for the empty line that clears the long gap.
  Lines sung;
  // A tag is ten characters, so only a line longer than one bare tag has words. The clearing line
  // before "Late" is exactly ten and is left out.
  for (const std::string& l : out.lines)
    if (l.size() > 10) sung.push_back(l);
  ASSERT_EQ(sung.size(), cues.size());
  for (size_t i = 0; i < cues.size(); ++i) {
    const std::string& l = sung[i];
    SCOPED_TRACE(l);
    // Twenty characters is the least that holds both a start tag and an end tag.
    ASSERT_GE(l.size(), 20u);
    // ParseTimeTag gives milliseconds, so a tolerance of 10 is one centisecond, the finest step a
    // tag can show.
    EXPECT_NEAR(ParseTimeTag(l.substr(0, 10)), cues[i].start, 10);
    EXPECT_NEAR(ParseTimeTag(l.substr(l.size() - 10)), cues[i].end, 10);
  }
}

}  // namespace
}  // namespace quib
