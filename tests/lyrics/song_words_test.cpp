// Which file a song's words come from, and reading it in whatever format
// its name and content say.
#include "lyrics/song_words.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "lyrics/lyrics_format.h"
#include "platform/files.h"
#include "platform/hostile_files.h"
#include "support/song_files.h"
#include "support/test_support.h"
#include "support/zip_files.h"

namespace quib {
namespace {

using Lines = std::vector<std::string>;
using test::TempDir;

// One song, "Hel-lo moon" from 1 s, in every format the words may come in.
const std::string Own = "[00:01:00]Hel[00:01:50]lo[00:02:00] moon\r\n";
// LRC with [mm:ss.xx] line stamps and <mm:ss.xx> word stamps. The final <00:03.00> gives the
// closing tag in Sung, and the ti and ar headers give the notice "Paper Moon - Nobody".
const std::string Lrc =
    "[ti:Paper Moon]\n[ar:Nobody]\n"
    "[00:01.00]<00:01.00>Hel<00:01.50>lo<00:02.00> moon<00:03.00>\n";
// \k counts hundredths of a second. From 1.00 s the pieces start at 1000, 1500 and 2000 ms, and
// the last ends at 3000 ms, as in Sung.
const std::string Ass =
    "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\k50}Hel{\\k50}lo{\\k100} moon\n";
// The same event in the older SSA layout, whose first field is Marked.
const std::string Ssa =
    "[Script Info]\nScriptType: v4.00\n\n[Events]\n"
    "Format: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: Marked=0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\k50}Hel{\\k50}lo{\\k100} moon\n";
// A beat is 50 ms at 300 bpm; the first note is sung at the gap.
std::string UltraStar(const std::string& musicHeaders) {
  // "Hel" takes beats 0 to 10 (1000 to 1500 ms), "lo" takes 1500 to 2000 ms, and " moon" takes
  // 2000 to 3000 ms, matching Sung.
  return "#TITLE:Paper Moon\n#ARTIST:Nobody\n" + musicHeaders +
         "#BPM:300\n#GAP:1000\n: 0 10 60 Hel\n: 10 10 60 lo\n: 20 20 60  moon\nE\n";
}
// The two @T events become the notices, and the last three events become the pieces of SungMidi.
const std::string Kar = test::KaraokeMidi({{0, "@KMIDI KARAOKE FILE"},
                                           {0, "@TPaper Moon"},
                                           {0, "@TNobody"},
                                           {960, "\\Hel"},
                                           {480, "lo"},
                                           {480, " moon"}});
// Line stamps only, with no word stamps. The test encodes it as GBK and expects it back as UTF-8,
// with each [mm:ss.xx] rewritten as [mm:ss:cc] and tag type kTagTime.
const std::string Chinese =
    "[00:12.00]我们在雨中慢慢地走着\n"
    "[00:17.50]你的笑容像春天的阳光\n"
    "[00:23.00]城市的灯光照亮了回家的路\n"
    "[00:28.40]无论明天会发生什么\n";

// What the LRC, ASS, SSA and UltraStar sources of the song must all become.
const Lines Sung = {"[00:01:00]Hel[00:01:50]lo[00:02:00] moon[00:03:00]"};
// MIDI words say when each piece starts, never when the last one ends.
const Lines SungMidi = {"[00:01:00]Hel[00:01:50]lo[00:02:00] moon"};

// The search looks beside the music file in a fixed order: CD+G pictures, a zip holding pictures,
// song_t.txt, song.txt, LRC, ASS, SSA, an UltraStar .txt whose music header names the song, then
// the MIDI file's own words. Names match in any case, but an exact match wins, and a candidate
// that fails to load is passed over.
TEST(FindLyricsFor, TakesTheFirstCandidateThatLoads) {
  using Files = std::vector<std::pair<std::string, std::string>>;
  // The files are listed in search order, so dropping the first n entries makes the next one the
  // expected winner.
  const Files all = {{"song_t.txt", Own}, {"song.txt", Own},
                     {"song.lrc", Lrc},   {"song.ass", Ass},
                     {"song.ssa", Ssa},   {"notes.txt", UltraStar("#MP3:song.mp3\n")},
                     {"song.mp3", ""},    {"other.mp3", ""}};
  // without(5) leaves only the UltraStar file and the two music files.
  auto without = [&](size_t dropped) { return Files(all.begin() + dropped, all.end()); };
  auto with = [&](const std::string& name, const std::string& bytes) {
    Files files = all;
    files.emplace_back(name, bytes);
    return files;
  };
  // The pictures sit in a subfolder of the archive and still make the zip its own words.
  const std::string pair = test::ZipBytes({{"s/Song.mp3", "music"}, {"s/Song.cdg", "pictures"}});
  const std::string musicOnly = test::ZipBytes({{"Song.mp3", "music"}});
  // found names a file in the case's folder, or is empty when nothing may be found.
  const struct {
    const char* what;
    Files files;
    const char* music;
    const char* found;  // "" when none
  } cases[] = {
      {"CD+G pictures before any words", with("Song.CDG", "pictures"), "song.mp3", "Song.CDG"},
      {"a zip holding pictures is its own words", {{"song.zip", pair}}, "song.zip", "song.zip"},
      {"a zip without pictures has its words beside it",
       {{"song.zip", musicOnly}, {"song.lrc", Lrc}},
       "song.zip",
       "song.lrc"},
      {"so has a damaged zip",
       {{"song.zip", "PK\3\4 cut"}, {"song.lrc", Lrc}},
       "song.zip",
       "song.lrc"},
      {"our timed file first", all, "song.mp3", "song_t.txt"},
      {"then our own file", without(1), "song.mp3", "song.txt"},
      {"then LRC", without(2), "song.mp3", "song.lrc"},
      {"then ASS", without(3), "song.mp3", "song.ass"},
      {"then SSA", without(4), "song.mp3", "song.ssa"},
      {"then the UltraStar file that names the music", without(5), "song.mp3", "notes.txt"},
      {"an UltraStar file of another song is not this one's", without(5), "other.mp3", ""},
      {"UltraStar as the song's own .txt, before LRC",
       {{"song.txt", UltraStar("")}, {"song.lrc", Lrc}},
       "song.mp3",
       "song.txt"},
      {"#AUDIO names the music before #MP3",
       {{"notes.txt", UltraStar("#MP3:other.mp3\n#AUDIO:song.ogg\n")}},
       "song.ogg",
       "notes.txt"},
      {"UltraStar before the MIDI file's own words",
       {{"song.kar", Kar}, {"notes.txt", UltraStar("#MP3:SONG.KAR\n")}},
       "song.kar",
       "notes.txt"},
      {"the MIDI file's own words last",
       {{"song.kar", Kar}, {"notes.txt", UltraStar("#MP3:other.mp3\n")}},
       "song.kar",
       "song.kar"},
      {"a MIDI file without words is none", {{"song.mid", test::KaraokeMidi({})}}, "song.mid", ""},
      {"names match ignoring case", {{"SONG.LRC", Lrc}, {"Song.Ass", Ass}}, "Song.mp3", "SONG.LRC"},
      {"the exact name before one equal but for case",
       {{"Song.lrc", Lrc}, {"song.LRC", Lrc}, {"song.lrc", Lrc}},
       "song.mp3",
       "song.lrc"},
      {"an empty LRC is passed over",
       {{"song.lrc", ""}, {"song.ass", Ass}},
       "song.mp3",
       "song.ass"},
      {"an LRC without times is passed over",
       {{"song.lrc", "just words\n"}, {"song.ssa", Ssa}},
       "song.mp3",
       "song.ssa"},
      {"nothing beside the music", {{"song.mp3", ""}, {"other.lrc", Lrc}}, "song.mp3", ""},
  };
  for (const auto& c : cases) {
    // A fresh folder per case keeps the files of one case out of another's search.
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    const std::string found = FindLyricsFor(dir.File(c.music));
    // *c.found is false only for the empty string.
    EXPECT_EQ(found, *c.found ? dir.File(c.found) : "") << c.what;
  }
  // An empty path, or a path in a folder that does not exist, finds nothing.
  EXPECT_EQ(FindLyricsFor(""), "");
  EXPECT_EQ(FindLyricsFor("/nonexistent-folder/song.mp3"), "");
}

// imported must also match what IsImportedWordsFile says about the same file. In every case here,
// tagType stays 0 when imported is false.
struct WordsCase {
  const char* name;
  std::string bytes;
  bool imported;
  Encoding encoding;
  int tagType;
  Lines lines;
  Lines notices;
};

// The extension picks LRC, ASS, SSA or MIDI, in any letter case. A .txt is UltraStar only by its
// content and is otherwise kept line by line as read, even when it holds LRC text. Imported words
// come out as UTF-8 with [mm:ss:cc] tags, and each MIDI title event gives its own notice.
TEST(LoadSongWords, ReadsEachFormatByNameOrContent) {
  const WordsCase cases[] = {
      // Our own file stays bytes, whatever the code page; the load classifies it.
      {"own.txt",
       "[00:01:00]\x82\xA0\x82\xA2\r\nplain\r\n",
       false,
       Encoding::Cp932,
       0,
       {"[00:01:00]\x82\xA0\x82\xA2", "plain"},
       {}},
      {"own-utf8.txt",
       "\xEF\xBB\xBF[00:01:00]\xE3\x81\x82\n",
       false,
       Encoding::Utf8,
       0,
       {"[00:01:00]\xE3\x81\x82"},
       {}},
      {"empty.txt", "", false, Encoding::Utf8, 0, {}, {}},
      // LRC text in a .txt is our own file as far as the name goes.
      {"lrc-text.txt", "[00:01.00]Hello\n", false, Encoding::Utf8, 0, {"[00:01.00]Hello"}, {}},
      {"notes.txt",
       UltraStar(""),
       true,
       Encoding::Utf8,
       kTagKaraoke,
       Sung,
       {"Paper Moon - Nobody"}},
      {"song.LRC", Lrc, true, Encoding::Utf8, kTagKaraoke, Sung, {"Paper Moon - Nobody"}},
      {"gbk.lrc",
       test::EncodeText(Chinese, "GBK"),
       true,
       Encoding::Utf8,
       kTagTime,
       {"[00:12:00]我们在雨中慢慢地走着", "[00:17:50]你的笑容像春天的阳光",
        "[00:23:00]城市的灯光照亮了回家的路", "[00:28:40]无论明天会发生什么"},
       {}},
      {"song.ass", Ass, true, Encoding::Utf8, kTagKaraoke, Sung, {}},
      {"song.ssa", Ssa, true, Encoding::Utf8, kTagKaraoke, Sung, {}},
      {"song.kar", Kar, true, Encoding::Utf8, kTagKaraoke, SungMidi, {"Paper Moon", "Nobody"}},
      {"song.MID", Kar, true, Encoding::Utf8, kTagKaraoke, SungMidi, {"Paper Moon", "Nobody"}},
  };
  TempDir dir;
  for (const WordsCase& c : cases) {
    // Adds the file name to every failure inside this iteration.
    SCOPED_TRACE(c.name);
    SongWords words;
    // Stale lines show that a load replaces the list.
    words.lines = {"stale"};
    ASSERT_TRUE(LoadSongWords(dir.Write(c.name, c.bytes), words));
    EXPECT_EQ(words.imported, c.imported);
    EXPECT_EQ(words.encoding, c.encoding);
    EXPECT_EQ(words.tagType, c.tagType);
    EXPECT_EQ(words.lines, c.lines);
    EXPECT_EQ(words.notices, c.notices);
    // The quick name-and-content check must agree with what the full load found.
    EXPECT_EQ(IsImportedWordsFile(dir.File(c.name)), c.imported);
  }
}

// Each file names a format but holds no timed words in it, or is not valid in that format at all.
// The load fails and leaves the lines empty.
TEST(LoadSongWords, RefusesWhatHoldsNoWordsOfItsFormat) {
  TempDir dir;
  const std::pair<const char*, std::string> cases[] = {
      {"empty.lrc", ""},
      {"untimed.lrc", "[ti:Title only]\nwords without times\n"},
      {"events-only.ass", "[Events]\n"},
      {"no-tempo.txt", "#TITLE:x\n: 0 1 60 la\nE\n"},
      {"not-midi.kar", "MThd but nothing else"},
      {"silent.mid", test::KaraokeMidi({})},
  };
  for (const auto& [name, bytes] : cases) {
    SongWords words;
    EXPECT_FALSE(LoadSongWords(dir.Write(name, bytes), words)) << name;
    EXPECT_TRUE(words.lines.empty()) << name;
  }
  SongWords words;
  // A missing file is refused whether its name points to the own format or to LRC.
  EXPECT_FALSE(LoadSongWords(dir.File("missing.txt"), words));
  EXPECT_FALSE(LoadSongWords(dir.File("missing.lrc"), words));
}

TEST(LoadSongWords, RefusesFilesThatAreNotRegularOrTooLargeWithoutHanging) {
  // Each format is tried under its own extension, since the extension decides how the load reads
  // the file.
  for (const auto& [extension, content] :
       {std::pair<std::string, std::string>{".txt", Own}, {".lrc", Lrc}, {".kar", Kar}}) {
    TempDir dir;
    test::HostileFiles hostile(dir, content, MaxLyricsFileBytes);
    for (size_t i = 0; i < hostile.files.size(); ++i) {
      const std::string link = dir.File("h" + std::to_string(i) + extension);
      // Each hostile file is reached through a symlink that bears the extension; symlink returns 0
      // on success.
      ASSERT_EQ(::symlink(hostile.files[i].path.c_str(), link.c_str()), 0);
      SongWords words;
      EXPECT_FALSE(LoadSongWords(link, words)) << hostile.files[i].kind << extension;
    }
    // Looking for an UltraStar file reads every .txt of the folder: none of
    // these may hold the search up, and the song's own words are still found.
    const std::string song = dir.Write("song.kar", Kar);
    // Nothing else lies beside the MIDI file, so its own words are the answer.
    EXPECT_EQ(FindLyricsFor(song), song) << extension;
  }
}

// The foreign-format extensions mark a file as imported even when it is empty. A .txt counts only
// when its content is UltraStar, and neither a name without an extension nor a missing file
// counts.
TEST(IsImportedWordsFile, GoesByNameThenByContent) {
  TempDir dir;
  const struct {
    const char* name;
    std::string bytes;
    bool imported;
  } cases[] = {
      {"a.lrc", "", true},
      {"a.ASS", "", true},
      {"a.ssa", "", true},
      {"a.kar", "", true},
      {"a.mid", "", true},
      {"own.txt", Own, false},
      {"us.txt", UltraStar(""), true},
      {"plain", "words\n", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsImportedWordsFile(dir.Write(c.name, c.bytes)), c.imported) << c.name;
  EXPECT_FALSE(IsImportedWordsFile(dir.File("missing.txt")));
}

// Pictures come from a .cdg file or the .cdg member of a zipped song; what a
// song lacks is said in words a person understands.
TEST(LoadCdgWords, ReadsPicturesFromTheFileOrTheArchive) {
  // a.cdg is read as it stands. b.zip holds the pictures under an upper-case name beside the
  // music, c.zip holds only music, and d.zip starts like a zip but is cut short.
  TempDir dir;
  dir.Write("a.cdg", "pictures");
  dir.Write("b.zip", test::ZipBytes({{"b.mp3", "music"}, {"B.CDG", "packed pictures", true}}));
  dir.Write("c.zip", test::ZipBytes({{"c.mp3", "music"}}));
  dir.Write("d.zip", "PK\3\4 cut short");
  const struct {
    const char* name;
    const char* bytes;    // "" when refused
    const char* problem;  // "" when read
  } cases[] = {
      {"a.cdg", "pictures", ""},
      {"b.zip", "packed pictures", ""},
      {"c.zip", "", "c.zip: no CD+G pictures in the archive"},
      {"d.zip", "", "d.zip: not a zip archive"},
      {"missing.cdg", "", "missing.cdg: the CD+G pictures cannot be read"},
  };
  for (const auto& c : cases) {
    // IsCdgWords goes by the name, so even the missing file and the zip without pictures count.
    EXPECT_TRUE(IsCdgWords(dir.File(c.name))) << c.name;
    std::string bytes = "stale", problem = "stale";
    // The load succeeds exactly when no problem is expected. The problem names the file and says
    // what is wrong in plain words.
    EXPECT_EQ(LoadCdgWords(dir.File(c.name), bytes, problem), !*c.problem) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
  // Only the last extension counts.
  EXPECT_FALSE(IsCdgWords(dir.File("a.cdg.txt")));
}

}  // namespace
}  // namespace quib
