#include "config/song_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/settings_file.h"
#include "platform/files.h"
#include "support/song_files.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::TempDir;

// The rules of the choice itself are covered through the dialog's model
// (setting_model_test); here, what a song switch reads and writes.
TEST(SongSwitch, SavesTheChoiceOverTheValuesAsTheDialogShowsThem) {
  TempDir dir;
  const std::string song = dir.Write("m/song.mp3", "");
  const std::string lyrics = dir.Write("m/song_t.txt", "");
  dir.Write("m/qkaraimg/p.jpg", "");
  const std::string ini =
      dir.Write("QUIBKARAOKE.ini", "[Option]\nUseBGM=1\nBGM=" + dir.File("o/old.mp3") +
                                       "\nUseMessage=1\nMESSAGE=" + dir.File("o/old.txt") +
                                       "\nVolume=500\n[Effect]\niFSizePer=10\niTextTiming=-9999\n");

  // The spins hold the out-of-range values at their ends; the file is
  // untouched until the switch writes it.
  Settings values = DialogValues(ini);
  EXPECT_EQ(values.Volume, 100);
  EXPECT_EQ(values.iFSizePer, 50);
  EXPECT_EQ(values.iTextTiming, -2000);
  EXPECT_EQ(values.BGM, dir.File("o/old.mp3"));
  EXPECT_EQ(ReadSaverSettings(ini).Volume, 500);

  std::string error = "stale";
  ASSERT_TRUE(SaveMusicChoice(ini, values, song, error));
  EXPECT_EQ(error, "");
  const Settings file = ReadSaverSettings(ini);
  EXPECT_TRUE(file.UseBGM);
  EXPECT_EQ(file.BGM, song);
  EXPECT_TRUE(file.UseMessage);
  EXPECT_EQ(file.MESSAGE, lyrics);
  EXPECT_TRUE(file.UseGaz);
  EXPECT_EQ(file.Images, dir.File("m/qkaraimg/"));
  EXPECT_EQ(file.Volume, 100);
  EXPECT_EQ(file.iFSizePer, 50);
  EXPECT_EQ(file.iTextTiming, -2000);
  EXPECT_EQ(file.Password, "M.LYMO");  // an empty password box writes the default
  EXPECT_EQ(values.BGM, song);
  EXPECT_EQ(values.MESSAGE, lyrics);

  // A file that cannot be written: the refusal is told, the values still
  // hold the choice.
  dir.Write("blocker", "not a folder");
  const std::string refused = dir.File("blocker/QUIBKARAOKE.ini");
  Settings again = DialogValues(ini);
  again.BGM = dir.File("o/old.mp3");
  EXPECT_FALSE(SaveMusicChoice(refused, again, song, error));
  EXPECT_EQ(error, WriteRefusedText(refused));
  EXPECT_EQ(again.BGM, song);
  EXPECT_EQ(again.MESSAGE, lyrics);
}

// The new song's words are found the way the song load finds them, in any
// of the formats it reads; a file that does not load is no song's words.
TEST(SongSwitch, TakesTheNewSongsWordsInWhateverFormatTheyCome) {
  const std::string lrc = "[00:01.00]Hello\n";
  const std::string ass =
      "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
      "Text\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hello\n";
  const std::string ultraStar = "#TITLE:T\n#MP3:Song.mp3\n#BPM:300\n: 0 4 60 Hel\nE\n";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // beside the new song
    const char* chosen;
    const char* words;  // "": the old song's lyrics are let go and none are found
  } cases[] = {
      {"LRC", {{"song.lrc", lrc}}, "song.mp3", "song.lrc"},
      {"our timed file before the LRC",
       {{"song.lrc", lrc}, {"song_t.txt", ""}},
       "song.mp3",
       "song_t.txt"},
      {"ASS", {{"SONG.ASS", ass}}, "song.ogg", "SONG.ASS"},
      {"UltraStar named by its music header", {{"notes.txt", ultraStar}}, "song.mp3", "notes.txt"},
      {"the MIDI file's own words",
       {{"song.kar", test::KaraokeMidi({{0, "@TTitle"}, {480, "\\Hel"}, {240, "lo"}})}},
       "song.kar",
       "song.kar"},
      {"an empty LRC", {{"song.lrc", ""}}, "song.mp3", ""},
      {"CD+G pictures are the lyrics file",
       {{"Song.CDG", "x"}, {"song.lrc", lrc}},
       "song.mp3",
       "Song.CDG"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write("m/" + name, bytes);
    const std::string chosen = dir.File(std::string("m/") + c.chosen);
    if (!PathExists(chosen)) dir.Write(std::string("m/") + c.chosen, "");
    Settings s;
    s.UseBGM = s.UseMessage = true;
    s.BGM = dir.Write("o/old.mp3", "");
    s.MESSAGE = dir.Write("o/old.txt", "la\n");
    ApplyMusicChoice(s, chosen);
    EXPECT_EQ(s.BGM, chosen) << c.what;
    EXPECT_EQ(s.UseMessage, *c.words != 0) << c.what;
    EXPECT_EQ(s.MESSAGE, *c.words ? dir.File(std::string("m/") + c.words) : dir.File("o/old.txt"))
        << c.what;
  }
}

}  // namespace
}  // namespace quib
