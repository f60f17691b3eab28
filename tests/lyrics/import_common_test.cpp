/*
 * Checks the helpers shared by the importers. TimeTagFor renders milliseconds as a rounded,
 * clamped [mm:ss:cc] tag. EscapeLyricText shows tag characters as fullwidth lookalikes and turns
 * controls into spaces. BuildImportedLines turns TimedLine and Syllable lists into sorted lines
 * with a tag type. A last test feeds a built line to SplitKaraokeLine to see how the wipe moves
 * through a pause.
 */
#include "lyrics/import_common.h"

#include <gtest/gtest.h>

#include "lyrics/line_ops.h"
#include "lyrics/lyrics_format.h"

namespace quib {
namespace {

// Rounds once, half up, to centiseconds: 12345 ms is 1234.5 cs, so 1235, giving [00:12:35]. 59995
// carries into a whole minute. Negatives clamp to zero, and anything past MaxTagMs, up to
// INT64_MAX, clamps to [99:59:99].
TEST(ImportCommon, TimeTagsRoundOnceAndStayInRange) {
  const struct {
    int64_t ms;
    const char* tag;
  } cases[] = {
      {0, "[00:00:00]"},         {12344, "[00:12:34]"}, {12345, "[00:12:35]"},
      {59995, "[01:00:00]"},     {-5, "[00:00:00]"},    {MaxTagMs + 1, "[99:59:99]"},
      {INT64_MAX, "[99:59:99]"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeTagFor(c.ms), c.tag) << c.ms;
}

// '[' ']' and '\' become U+FF3B, U+FF3D and U+FF3C. Tab and CR each become one space, and other
// UTF-8 passes through.
TEST(ImportCommon, TagCharactersStayVisibleAndControlsBecomeSpaces) {
  EXPECT_EQ(EscapeLyricText("[Chorus] a\\b\tc\r"),
            "\xEF\xBC\xBB"
            "Chorus\xEF\xBC\xBD a\xEF\xBC\xBC"
            "b c ");
  EXPECT_EQ(EscapeLyricText("\xE6\x98\x9F"), "\xE6\x98\x9F");  // "星" untouched
}

// The cases pass -1 as the end of a word without one, and no end tag then follows that word.
Syllable S(int64_t start, int64_t end, const char* text) {
  return Syllable{start, end, text};
}

TEST(ImportCommon, BuildsOurLinesFromTimedWords) {
  const struct {
    const char* name;
    std::vector<TimedLine> lines;
    std::vector<std::string> expected;
    int tagType;
  } cases[] = {
      {"lines without word times, sorted",
       {{10000, -1, "a", {}}, {5000, -1, "b", {}}},
       {"[00:05:00]b", "[00:10:00]a"},
       kTagTime},
      {"a pause between words is sung on the space",
       {{1000, -1, "", {S(1000, 1400, "Hel"), S(1400, 1900, "lo "), S(2500, 3000, "world")}}},
       {"[00:01:00]Hel[00:01:40]lo[00:01:90] [00:02:50]world[00:03:00]"},
       kTagKaraoke},
      {"a pause inside a word is sung through",
       {{1000, -1, "", {S(1000, 1200, "Hel"), S(1500, 1900, "lo")}}},
       {"[00:01:00]Hel[00:01:50]lo[00:01:90]"},
       kTagKaraoke},
      {"the first word starts the line; unsorted words are sorted",
       {{500, -1, "", {S(2000, -1, " two"), S(1000, -1, "one")}}},
       {"[00:01:00]one[00:02:00] two"},
       kTagKaraoke},
      {"a long gap clears the screen; a line without word times wipes whole",
       {{1000, -1, "", {S(1000, 3000, "la")}}, {9000, -1, "[Chorus]", {}}, {12000, -1, "", {}}},
       {"[00:01:00]la[00:03:00]", "[00:04:00]",
        "[00:09:00]\xEF\xBC\xBB"
        "Chorus\xEF\xBC\xBD[00:12:00]",
        "[00:12:00]"},
       kTagKaraoke},
      {"an end before the start clears nothing",
       {{5000, 1000, "backwards", {}}, {20000, -1, "", {S(20000, 21000, "next")}}},
       {"[00:05:00]backwards[00:20:00]", "[00:20:00]next[00:21:00]"},
       kTagKaraoke},
      {"nothing at all", {}, {}, 0},
  };
  for (const auto& c : cases) {
    ImportedLyrics out;
    BuildImportedLines(c.lines, out);
    EXPECT_EQ(out.lines, c.expected) << c.name;
    EXPECT_EQ(out.tagType, c.tagType) << c.name;
  }
}

// What the wipe makes of a built line: the piece after a timed word stands
// on the space through the pause, and the next word starts on its own time.
TEST(ImportCommon, TheWipeStandsStillThroughAPauseAndStartsTheNextWordOnTime) {
  // PieceProgress is out of 10000. At 1200 "Hel" (1000–1400) is half done, giving 5000. At 2200
  // the space (1900–2500) is 300 of 600, also 5000. At 2600 "world" (2500–3000) is 100 of 500,
  // giving 2000.
  ImportedLyrics out;
  BuildImportedLines(
      {{1000, -1, "", {S(1000, 1400, "Hel"), S(1400, 1900, "lo "), S(2500, 3000, "world")}}}, out);
  ASSERT_EQ(out.lines.size(), 1u);
  const struct {
    int clock;
    const char* done;
    const char* upToCurrent;
    int progress;
  } cases[] = {
      {1200, "", "Hel", 5000},
      {1650, "Hel", "Hello", 5000},
      {2200, "Hello", "Hello ", 5000},  // the pause: only the space moves
      {2600, "Hello ", "Hello world", 2000},
  };
  for (const auto& c : cases) {
    KaraokeSplit split;
    SplitKaraokeLine(c.clock, out.lines[0], 6000, Encoding::Utf8, split);
    EXPECT_EQ(split.DoneText, c.done) << c.clock;
    EXPECT_EQ(split.UpToCurrent, c.upToCurrent) << c.clock;
    EXPECT_EQ(split.PieceProgress, c.progress) << c.clock;
  }
}

}  // namespace
}  // namespace quib
