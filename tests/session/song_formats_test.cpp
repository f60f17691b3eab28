// A song library of every format the saver reads, played through by folder
// play: each song's words are found, imported and wiped word by word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/virtual_keys.h"
#include "lyrics/catalogue.h"
#include "platform/files.h"
#include "support/session_rig.h"
#include "support/song_files.h"

namespace quib {
namespace {

// Each song sings two syllables of its own from 1 s to 2 s, then " moon".
std::string EnhancedLrc(const std::string& a, const std::string& b) {
  return "[ar:Nobody]\n[00:01.00]<00:01.00>" + a + "<00:01.50>" + b + "<00:02.00> moon<00:03.00>\n";
}
std::string Ass(const std::string& a, const std::string& b) {
  return "[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
         "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\k50}" +
         a + "{\\k50}" + b + "{\\k100} moon\n";
}
// 300 bpm: a beat is 50 ms; the music is named in another case than its file's.
std::string UltraStar(const std::string& a, const std::string& b) {
  return "#TITLE:Sunny\n#ARTIST:Nobody\n#MP3:Song.MP3\n#BPM:300\n#GAP:1000\n: 0 10 60 " + a +
         "\n: 10 10 60 " + b + "\n: 20 20 60  moon\nE\n";
}
std::string Kar(const std::string& a, const std::string& b) {
  return test::KaraokeMidi(
      {{0, "@TRainy"}, {960, "\\" + a}, {480, b}, {480, " moon"}, {960, "/End"}});
}
std::string KaraokeLine(const std::string& a, const std::string& b) {
  return "[00:01:00]" + a + "[00:01:50]" + b + "[00:02:00] moon[00:03:00]";
}
const std::string Chinese =
    "[00:01.00]我们在雨中慢慢地走着\n"
    "[00:05.00]你的笑容像春天的阳光\n"
    "[00:09.00]城市的灯光照亮了回家的路\n"
    "[00:13.00]无论明天会发生什么\n";

constexpr int SongLength = 20000;
constexpr int InSecondSyllable = 1700;  // 40 % through it

struct SongCase {
  const char* music;
  const char* words;
  std::string firstLine;
  // The wipe at InSecondSyllable: karaoke words are wiped piece by piece,
  // a time-tagged line as one piece over the line's time.
  std::string done, upToCurrent;
  int progress;  // -1: somewhere inside the piece
};

TEST(SongFormats, ALibraryOfEveryFormatPlaysThroughWithItsWordsWiped) {
  test::SessionRig rig;
  test::TempDir& lib = rig.dir;
  lib.Write("alpha.mp3", "");
  lib.Write("alpha.lrc", EnhancedLrc("Hel", "lo"));
  lib.Write("Bravo.ogg", "");
  lib.Write("Bravo.lrc", test::EncodeText(Chinese, "GBK"));
  lib.Write("Charlie/song.mp3", "");
  lib.Write("Charlie/notes.txt", UltraStar("Sun", "ny"));
  lib.Write("delta.kar", Kar("Rai", "ny"));
  lib.Write("echo.wav", "");
  lib.Write("echo.ass", Ass("Win", "dy"));
  const SongCase songs[] = {
      {"alpha.mp3", "alpha.lrc", KaraokeLine("Hel", "lo"), "Hel", "Hello", 4000},
      {"Bravo.ogg", "Bravo.lrc", "[00:01:00]我们在雨中慢慢地走着", "", "我们在雨中慢慢地走着", -1},
      {"Charlie/song.mp3", "Charlie/notes.txt", KaraokeLine("Sun", "ny"), "Sun", "Sunny", 4000},
      // MIDI words tell when each piece starts, not when the last one ends.
      {"delta.kar", "delta.kar", "[00:01:00]Rai[00:01:50]ny[00:02:00] moon", "Rai", "Rainy", 4000},
      {"echo.wav", "echo.ass", KaraokeLine("Win", "dy"), "Win", "Windy", 4000},
  };

  rig.player.length = SongLength;
  SaverSetup setup;
  setup.width = 96;
  setup.height = 64;
  ASSERT_NO_FATAL_FAILURE(rig.Start(setup,
                                    "[Option]\nUseBGM=1\nBGM=" + lib.File("alpha.mp3") +
                                        "\nUseMessage=1\nMESSAGE=" + lib.File("alpha.lrc") +
                                        "\nbFRepeat=1\nbFRecurse=1\n",
                                    1000));

  // The catalogue holds the folders below, in path order ("Charlie/song.mp3" third).
  rig.session->FormKeyDown(VkL, false);
  EXPECT_EQ(rig.session->MessageText(),
            "[1/5]|> alpha.mp3|    Bravo.ogg|    song.mp3|    delta.kar|    echo.wav|");

  for (const SongCase& song : songs) {
    SCOPED_TRACE(song.music);
    const Settings& s = rig.session->settings();
    EXPECT_EQ(s.BGM, lib.File(song.music));
    EXPECT_EQ(s.MESSAGE, lib.File(song.words));
    ASSERT_TRUE(s.UseMessage);
    const bool midi = IsMidiFile(s.BGM);
    EXPECT_EQ(rig.session->playback().IsMidi, midi);

    // MIDI positions are the frames' own count; other music is read from the
    // player. A frame makes the first line current, the next one draws it.
    for (int position : {InSecondSyllable - 100, InSecondSyllable}) {
      const int dt = midi ? position - rig.session->playback().PlayPosition : 15;
      rig.player.position = position;
      ASSERT_TRUE(rig.Step(dt));
    }
    ASSERT_EQ(rig.session->playback().LyricClock, InSecondSyllable);
    ASSERT_EQ(rig.session->CurrentLine(), 0);
    const LyricsDisplay& shown = rig.session->frames().lyrics;
    EXPECT_EQ(shown.Cache().LineRaw, song.firstLine);
    ASSERT_TRUE(shown.Frame().karaoke);
    const KaraokeSplit& wipe = shown.Frame().split;
    EXPECT_EQ(wipe.DoneText, song.done);
    EXPECT_EQ(wipe.UpToCurrent, song.upToCurrent);
    if (song.progress >= 0) {
      EXPECT_EQ(wipe.PieceProgress, song.progress);
    } else {
      EXPECT_GT(wipe.PieceProgress, 0);
      EXPECT_LT(wipe.PieceProgress, 10000);
    }

    // The song ends; folder play loads the next, whose first frame only takes the time.
    rig.player.position = SongLength;
    ASSERT_TRUE(rig.Step(midi ? SongLength : 15));
    EXPECT_FALSE(rig.Step(15));
  }
  EXPECT_EQ(rig.session->settings().BGM, lib.File("alpha.mp3"));  // round to the first again
}

}  // namespace
}  // namespace quib
