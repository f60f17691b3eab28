/*
 * Checks ImportLrc, which reads LRC text and returns tagged lines sorted by start, plus notices
 * and a tag type. The text has line times in brackets, word times in angle brackets or inline, an
 * [offset:] header and title and artist headers. Text with no timed words fails and leaves the
 * output emptied. One test bounds the output of heavy repetition. A last test compares the starts
 * with ffmpeg's cues when those can be had.
 */
#include "lyrics/import_lrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lyrics/lyrics_format.h"
#include "support/ffmpeg_cues.h"
#include "support/test_support.h"

namespace quib {
namespace {

using Lines = std::vector<std::string>;

// A fraction of one digit is tenths (.5 gives 50 cs), and three digits round (.456 gives 46). A
// colon may stand for the dot. Minute 125 clamps to [99:59:99] and so sorts last. Times such as
// 00:75 or 1234 minutes are not times; they stay as escaped text.
TEST(ImportLrc, GivesOurLines) {
  struct Case {
    const char* what;
    std::string text;
    Lines lines;
    int tagType;
  } cases[] = {
      {"every way of writing a time",
       "[00:01.00]One\n[00:02.5]Two\n[00:03.456]Three\n[00:04]Four\n[00:05:67]Five\n"
       "[125:00.00]Late\n[1:06.00]Short minutes\n",
       {"[00:01:00]One", "[00:02:50]Two", "[00:03:46]Three", "[00:04:00]Four", "[00:05:67]Five",
        "[01:06:00]Short minutes", "[99:59:99]Late"},
       kTagTime},
      {"a line repeats at each of its times",
       "[00:10.00][00:02.00]Chorus\n[00:05.00]Verse\n",
       {"[00:02:00]Chorus", "[00:05:00]Verse", "[00:10:00]Chorus"},
       kTagTime},
      {"a positive offset makes the words earlier, never before 0",
       "[offset:+500]\n[00:00.20]A\n[00:02.00]B\n",
       {"[00:00:00]A", "[00:01:50]B"},
       kTagTime},
      {"a negative offset makes them later",
       "[offset:-250]\n[00:01.00]A\n",
       {"[00:01:25]A"},
       kTagTime},
      {"header tags, comments and untimed text are no lyrics",
       "[ti:Song]\n[ar:Band]\n[al:Album]\n[au:Writer]\n[by:me]\n[length:03:20]\n[re:tool]\n"
       "[ve:1.0]\n#comment\nstray words\n[Chorus]\n[00:01.00]Hi\n",
       {"[00:01:00]Hi"},
       kTagTime},
      {"an empty line clears the screen at its time",
       "[00:01.00]A\n[00:03.00]\n[00:04.00]  B  \n",
       {"[00:01:00]A", "[00:03:00]", "[00:04:00]B"},
       kTagTime},
      {"BOM and all three line ends",
       "\xEF\xBB\xBF[00:01.00]A\r\n[00:02.00]B\r[00:03.00]C\n",
       {"[00:01:00]A", "[00:02:00]B", "[00:03:00]C"},
       kTagTime},
      {"our tag characters in the words are shown, not read",
       "[00:01.00][Chorus] a\\b [x:y]\n",
       {"[00:01:00]\xEF\xBC\xBB"
        "Chorus\xEF\xBC\xBD a\xEF\xBC\xBC"
        "b \xEF\xBC\xBBx:y\xEF\xBC\xBD"},
       kTagTime},
      {"word times",
       "[00:12.00]<00:12.00>Hel<00:12.40>lo <00:13.10>world<00:13.60>\n",
       {"[00:12:00]Hel[00:12:40]lo [00:13:10]world[00:13:60]"},
       kTagKaraoke},
      {"inline word times; text before the first starts with the line",
       "[00:01.00]Hello [00:01.50]big [00:02.00]world\n",
       {"[00:01:00]Hello [00:01:50]big [00:02:00]world"},
       kTagKaraoke},
      {"two word times with nothing between are a pause",
       "[00:01.00]<00:01.00>one <00:01.50><00:03.00>two<00:03.40>\n",
       {"[00:01:00]one[00:01:50] [00:03:00]two[00:03:40]"},
       kTagKaraoke},
      {"lines without word times in a karaoke song are wiped whole",
       "[00:01.00]<00:01.00>a<00:02.00>\n[00:03.00]plain\n[00:05.00]b<00:05.50>\n",
       {"[00:01:00]a[00:02:00]", "[00:03:00]plain[00:05:00]", "[00:05:00]b[00:05:50]"},
       kTagKaraoke},
      {"a repeated karaoke line keeps its rhythm at each time",
       "[00:40.00] [00:10.00]la <00:10.50>di<00:11.00>\n[00:30.00][00:05.00]solo<00:05.80>\n",
       {"[00:05:00]solo[00:05:80]", "[00:06:80]", "[00:10:00]la [00:10:50]di[00:11:00]",
        "[00:12:00]", "[00:30:00]solo[00:30:80]", "[00:31:80]",
        "[00:40:00]la [00:40:50]di[00:41:00]"},
       kTagKaraoke},
      {"word times around no words clear the screen",
       "[00:01.00]a<00:02.00>\n[00:03.00]<00:03.00> <00:04.00>\n",
       {"[00:01:00]a[00:02:00]", "[00:03:00]"},
       kTagKaraoke},
      {"tag-shaped text that is no time stays text",
       "[00:01.00]<b>x</b> [00:75.00] [1234:00.00] <1:2:3:4>\n",
       {"[00:01:00]<b>x</b> \xEF\xBC\xBB"
        "00:75.00\xEF\xBC\xBD \xEF\xBC\xBB"
        "1234:00.00\xEF\xBC\xBD <1:2:3:4>"},
       kTagTime},
  };
  // The offset cases show its sign: +500 takes 0.5 s off, so 0.20 clamps to 0 and 2.00 becomes
  // 1.50; -250 turns 1.00 into 1.25. Repeated karaoke lines are shifted whole, so solo at
  // 5.00–5.80 becomes 30.00–30.80. Each is followed by a clearing line one second after its end
  // when a later line exists.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImportedLyrics out;
    ASSERT_TRUE(ImportLrc(c.text, out));
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.tagType, c.tagType);
  }
}

// Title and artist are trimmed and joined with " - ". Tag names match in either case, as [AR:]
// shows, and an album alone gives no notice.
TEST(ImportLrc, TitleAndArtistBecomeANotice) {
  struct Case {
    const char* header;
    Lines notices;
  } cases[] = {
      {"[ti: Song ]\n[ar:Band]\n", {"Song - Band"}},
      {"[AR:Band]\n", {"Band"}},
      {"[ti:Song]\n", {"Song"}},
      {"[al:Album]\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    ImportedLyrics out;
    // One timed line follows each header so the import succeeds and only the notices differ.
    ASSERT_TRUE(ImportLrc(std::string(c.header) + "[00:01.00]x\n", out));
    EXPECT_EQ(out.notices, c.notices);
  }
}

// Refused: no text, text without tags, headers alone, timed lines with nothing but blanks, second
// 61, and an ASS script.
TEST(ImportLrc, RefusesTextWithoutTimedWords) {
  const char* cases[] = {
      "",
      "just words\nno tags\n",
      "[ti:Only a header]\n[ar:x]\n[offset:100]\n",
      "[00:01.00]\n[00:02.00]   \n",
      "[00:61.00]seconds past a minute\n",
      "[Script Info]\n[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,x\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    ImportedLyrics out;
    out.lines = {"stale"};
    EXPECT_FALSE(ImportLrc(text, out));
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(out.tagType, 0);
  }
}

// 2000 tags each repeating 10000 bytes would be about 20 MB. The output must stay under 5 MiB (5
// << 20) while the first line still keeps all its words.
TEST(ImportLrc, ManyRepeatsOfALongLineStayBounded) {
  // 30 kB that ask for 20 MB of repeated words.
  std::string tags;
  for (int i = 0; i < 2000; ++i) tags += "[00:01.00]";
  const std::string words(10000, 'a');
  ImportedLyrics out;
  ASSERT_TRUE(ImportLrc(tags + words + "\n", out));
  size_t bytes = 0;
  for (const std::string& l : out.lines) bytes += l.size();
  EXPECT_LT(bytes, size_t{5} << 20);
  EXPECT_EQ(out.lines.front(), "[00:01:00]" + words);
}

TEST(ImportLrc, StartsAgreeWithAnIndependentReader) {
  const std::string text =
      "[ti:Witness]\n[ar:Nobody]\n"
      "[00:01.00][00:31.25]Chorus line\n"
      "[00:04.567]Milliseconds\n"
      "[00:07.89]<00:07.89>Word <00:08.40>times<00:09.00>\n"
      "[00:12.3]Tenths\n"
      "[01:15.00]Past a minute\n";
  test::TempDir dir;
  std::vector<test::Cue> cues;
  if (!test::FfmpegCues(dir.Write("song.lrc", text), cues))
    GTEST_SKIP() << "/usr/bin/ffmpeg is missing";

  ImportedLyrics out;
  ASSERT_TRUE(ImportLrc(text, out));
  std::vector<int> starts;
  // The first ten characters are each line's start tag; ParseTimeTag gives milliseconds, so 10 is
  // one centisecond.
  for (const std::string& l : out.lines) starts.push_back(ParseTimeTag(l.substr(0, 10)));
  // The line count must match the cue count exactly, including the chorus repeated at 31.25,
  // before starts are compared index by index.
  ASSERT_EQ(starts.size(), cues.size());
  for (size_t i = 0; i < cues.size(); ++i) EXPECT_NEAR(starts[i], cues[i].start, 10) << i;
}

}  // namespace
}  // namespace quib
