/*
 * Checks that ImportUltraStar turns UltraStar note text into karaoke lines, with a time tag at
 * each note's start and end and one output line per phrase, plus a notice made from title and
 * artist. A refused text must leave the output emptied and the tag type at 0, whatever it held
 * before. LooksLikeUltraStar is checked against real songs and against the program's own lyrics,
 * and UltraStarMusicFile against the headers that can name the music. Expected tags are written as
 * minutes, seconds and hundredths.
 */
#include "lyrics/import_ultrastar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lyrics/lyrics_format.h"

namespace quib {
namespace {

using Lines = std::vector<std::string>;

// Times below are worked out by hand: at BPM 300 a beat lasts
// 15000 / 300 = 50 ms, at BPM 312,5 it lasts 48 ms.
TEST(ImportUltraStar, SongBecomesKaraokeLinesPerPhrase) {
  // Each beat adds 50 ms to the gap. "Hel" covers beats 0 to 4, so 1000 to 1200 ms, and "Again" at
  // beat 20 starts at 2000 ms. The "- 16" line ends the first phrase, so "Again" opens a second
  // output line.
  const char* song =
      "#TITLE:Song\n"
      "#ARTIST:Band\n"
      "#MP3:song.mp3\n"
      "#BPM:300\n"
      "#GAP:1000\n"
      ": 0 4 0 Hel\n"
      ": 4 4 0 lo\n"
      ": 10 4 0  world\n"
      "- 16\n"
      ": 20 2 0 Again\n"
      "E\n";
  ImportedLyrics out;
  // ASSERT stops the test here, so the checks below never read the output of a failed import.
  ASSERT_TRUE(ImportUltraStar(song, out));
  // "lo" ends at 1400 and "world" starts at 1500: the space between them is
  // sung over the pause.
  EXPECT_EQ(out.lines, (Lines{"[00:01:00]Hel[00:01:20]lo[00:01:40] [00:01:50]world[00:01:70]",
                              "[00:02:00]Again[00:02:10]"}));
  EXPECT_EQ(out.tagType, kTagKaraoke);
  // The title and artist headers are joined with " - " into the one notice.
  EXPECT_EQ(out.notices, (Lines{"Song - Band"}));
}

TEST(ImportUltraStar, TimesAndStructure) {
  // Each case has a name for failure messages, an UltraStar text and the lines it must give. In
  // the relative cases, a phrase marker's last number moves the beat base. After "- 4 10", "c" at
  // beat 0 sits at beat 10, which is 500 ms; "- 3" then moves the base to 13, so "d" at beat 1
  // starts at 700 ms.
  struct Case {
    const char* name;
    const char* text;
    Lines lines;
  } cases[] = {
      {"comma tempo",
       "#BPM:312,5\n#GAP:500\n: 0 5 0 la\n: 5 5 0 li\nE\n",
       {"[00:00:50]la[00:00:74]li[00:00:98]"}},
      // 4.6 ms is 0 hundredths and 54.6 ms is 5; rounding to whole ms first
      // would give 10 ms and 60 ms.
      {"rounded once", "#BPM:300\n#GAP:4,6\n: 0 1 0 a\nE\n", {"[00:00:00]a[00:00:05]"}},
      {"negative gap",
       "#BPM:300\n#GAP:-100\n: 4 2 0 a\n: 6 2 0 b\nE\n",
       {"[00:00:10]a[00:00:20]b[00:00:30]"}},
      {"relative beats",
       "#BPM:300\n#RELATIVE:yes\n: 0 2 0 a\n: 2 2 0 b\n- 4 10\n: 0 2 0 c\n- 3\n: 1 2 0 d\nE\n",
       {"[00:00:00]a[00:00:10]b[00:00:20]", "[00:00:50]c[00:00:60]", "[00:00:70]d[00:00:80]"}},
      {"relative, marker without beat keeps the base",
       "#BPM:300\n#RELATIVE:YES\n: 0 2 0 a\n-\n: 6 2 0 b\nE\n",
       {"[00:00:00]a[00:00:10]", "[00:00:30]b[00:00:40]"}},
      {"absolute, marker without beat",
       "#BPM:300\n: 0 2 0 a\n-\n: 6 2 0 b\nE\n",
       {"[00:00:00]a[00:00:10]", "[00:00:30]b[00:00:40]"}},
      {"duet shows the first voice",
       "#BPM:300\nP1\n: 0 2 0 one\n- 4\n: 10 2 0 three\nP 2\n: 4 2 0 two\n- 8\nP 1\n"
       ": 20 2 0 four\nE\n",
       {"[00:00:00]one[00:00:10]", "[00:00:50]three[00:00:60]", "[00:01:00]four[00:01:10]"}},
      {"relative duet keeps the first voice's base",
       "#BPM:300\n#RELATIVE:YES\nP1\n: 0 2 0 a\n- 4 10\nP2\n: 0 2 0 b\n- 4 20\nP1\n: 0 2 0 c\nE\n",
       {"[00:00:00]a[00:00:10]", "[00:00:50]c[00:00:60]"}},
      {"every note type is sung",
       "#BPM:300\n: 0 2 0 a\n* 2 2 0 b\nF 4 2 0 c\nR 6 2 0 d\nG 8 2 0 e\nX 10 2 0 f\nE\n",
       {"[00:00:00]a[00:00:10]b[00:00:20]c[00:00:30]d[00:00:40]e[00:00:50]f[00:00:60]"}},
      {"missing E",
       "#BPM:300\n: 0 2 0 a\n- 4\n: 6 2 0 b",
       {"[00:00:00]a[00:00:10]", "[00:00:30]b[00:00:40]"}},
      {"nothing after E",
       "#BPM:300\n: 0 2 0 a\nE\n: 6 2 0 b\n#BPM:600\n",
       {"[00:00:00]a[00:00:10]"}},
      {"tilde holds the syllable",
       "#BPM:300\n: 0 2 0 lo\n: 2 4 0 ~\n: 8 2 0  more\nE\n",
       {"[00:00:00]lo[00:00:30] [00:00:40]more[00:00:50]"}},
      {"byte order mark, CR LF, empty text, negative pitch",
       "\xEF\xBB\xBF#BPM:300\r\n: 0 2 -3 a\r\n: 2 2 0\r\n: 4 2 0 b\r\nE\r\n",
       {"[00:00:00]a[00:00:20]b[00:00:30]"}},
      {"malformed notes and old tempo changes are skipped",
       "#BPM:300\n: 0 2 0 a\nB 4 600\n: x 2 0 no\n:6 2 0 b\nE\n",
       {"[00:00:00]a[00:00:30]b[00:00:40]"}},
      {"tag characters are shown, not read",
       "#BPM:300\n: 0 2 0 [a]\nE\n",
       {"[00:00:00]\xEF\xBC\xBB"
        "a\xEF\xBC\xBD[00:00:10]"}},
  };
  for (const Case& c : cases) {
    ImportedLyrics out;
    ASSERT_TRUE(ImportUltraStar(c.text, out)) << c.name;
    EXPECT_EQ(out.lines, c.lines) << c.name;
    // None of these texts has a title or artist, so no import may add a notice.
    EXPECT_TRUE(out.notices.empty()) << c.name;
  }
}

// Each text here lacks a usable positive tempo, lacks sung words in the first voice, or carries a
// beat too large, and must be refused.
TEST(ImportUltraStar, RefusesTextsWithoutTempoOrWords) {
  const char* texts[] = {
      "",
      "#TITLE:Song\n#ARTIST:Band\n#BPM:300\n#GAP:1000\nE\n",  // headers only
      "#BPM:0\n: 0 2 0 a\n",
      "#BPM:-300\n: 0 2 0 a\n",
      "#BPM:fast\n: 0 2 0 a\n",
      "#BPM:nan\n: 0 2 0 a\n",
      ": 0 2 0 a\nE\n",                      // no tempo
      "#BPM:300\n: 0 2 0\n: 2 2 0  \nE\n",   // notes without words
      "#BPM:300\nP2\n: 0 2 0 a\nE\n",        // only the hidden voice
      "#BPM:300\n[00:01:00]hello\nworld\n",  // our own lyrics
      "#BPM:300\n: 9999999999 2 0 a\n",      // absurd beat
  };
  for (const char* text : texts) {
    ImportedLyrics out;
    // The output starts filled with stale values, so the checks below prove that a refusal clears
    // lines and notices and resets the tag type to 0.
    out.lines = {"stale"};
    out.notices = {"stale"};
    out.tagType = kTagTime;
    EXPECT_FALSE(ImportUltraStar(text, out)) << text;
    EXPECT_TRUE(out.lines.empty()) << text;
    EXPECT_TRUE(out.notices.empty()) << text;
    EXPECT_EQ(out.tagType, 0) << text;
  }
}

// Title and artist are trimmed of spaces. Either one alone becomes the notice, and an empty title
// with no artist gives none.
TEST(ImportUltraStar, NoticeFromTitleAndArtist) {
  struct Case {
    const char* headers;
    Lines notices;
  } cases[] = {
      {"#TITLE: Song \n#ARTIST:Band\n", {"Song - Band"}},
      {"#TITLE:Song\n", {"Song"}},
      {"#ARTIST:Band\n", {"Band"}},
      {"#TITLE:\n#LANGUAGE:English\n", {}},
  };
  for (const Case& c : cases) {
    ImportedLyrics out;
    // A tempo, one note and an end line are appended so every case imports and only the notice
    // differs.
    ASSERT_TRUE(ImportUltraStar(std::string(c.headers) + "#BPM:300\n: 0 2 0 a\nE\n", out))
        << c.headers;
    EXPECT_EQ(out.notices, c.notices) << c.headers;
  }
}

// A song needs both a header and a note line before any "E". Headers match in any letter case, and
// a byte order mark or CR LF endings do not hide them. Time tags, other directives, and a "#" line
// among plain words are not taken for a song.
TEST(LooksLikeUltraStar, TellsSongsFromOurOwnLyrics) {
  struct Case {
    const char* text;
    bool song;
  } cases[] = {
      {"#TITLE:Song\n: 0 2 0 la\n", true},
      {"#bpm:300\n* 1 2 3 x\n", true},
      {"\xEF\xBB\xBF#TITLE:Song\r\nF 0 2 0 la\r\nE\r\n", true},
      {"#TITLE:Song\n#BPM:300\n", false},  // headers, no note
      {": 0 2 0 la\n", false},             // a note, no header
      {"#TITLE:Song\nE\n: 0 2 0 la\n", false},
      {"[00:01:00]Every[00:01:50] day\n[00:02:00]#BPM:300\n", false},
      {"@TimeRatio=1.0\n// 1 2 3 note\n--------\n[00:01:00]x\n", false},
      {"Plain words\n#TITLE: a heading\nmore words 1 2 3\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeUltraStar(c.text), c.song) << c.text;
}

// #AUDIO wins over #MP3 in either order unless it is empty. The value is trimmed, the header
// matches in any case, and non-ASCII bytes pass through unchanged. A header after "E", or no
// header at all, gives an empty name.
TEST(UltraStarMusicFile, AudioHeaderWinsOverMp3) {
  struct Case {
    const char* text;
    const char* file;
  } cases[] = {
      {"#MP3: song.mp3 \n: 0 2 0 a\n", "song.mp3"},
      {"#MP3:a.mp3\n#AUDIO:b.ogg\n", "b.ogg"},
      {"#AUDIO:\n#MP3:a.ogg\n", "a.ogg"},
      {"#mp3:S\xC3\xBC\xC3\x9F.mp3\r\n", "S\xC3\xBC\xC3\x9F.mp3"},
      {"#TITLE:Song\n", ""},
      {"#BPM:300\nE\n#MP3:late.mp3\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UltraStarMusicFile(c.text), c.file) << c.text;
}

}  // namespace
}  // namespace quib
