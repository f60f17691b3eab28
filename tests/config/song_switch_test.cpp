#include "config/song_switch.h"

#include <gtest/gtest.h>

#include <string>

#include "config/settings_file.h"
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

}  // namespace
}  // namespace quib
