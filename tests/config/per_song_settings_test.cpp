/*
 * Tests the per-song settings file, which sits beside the music file with the music's extension
 * swapped for .qka. Each test builds settings with Playing, writes a .qka into a temporary folder,
 * and then calls one of three functions. ApplyPerSongSettings overlays only the keys found in the
 * file. SavePerSongSettings merges the current look values back into it and returns the
 * message-line text. ReadLyricOffset reads the [Karaoke] offset. With UseBGM off, apply and save
 * do nothing, and a per-song file the reader rejects changes nothing and is not overwritten.
 */
#include "config/per_song_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/hostile_files.h"
#include "platform/profile.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::TempDir;

// Builds settings for a song that is playing, with UseBGM on and BGM naming the song. Every look
// key gets a value unlike its default, so a test can tell which keys a per-song file changed.
// UsePass keeps the struct's own initial value, which the tests expect to be false.
Settings Playing(const std::string& bgm) {
  Settings s;
  s.UseBGM = true;
  s.BGM = bgm;
  s.TextBack = 2;
  s.iNoiseT = 1;
  s.iNoiseC = 2;
  s.iBackT = 3;
  s.iLyricOffset = -250;
  return s;
}

// Only the last extension is replaced. The third case shows that a dot in a folder name is not
// taken as an extension, so ".qka" is appended to "song".
TEST(PerSongSettings, PathReplacesOrAppendsTheExtension) {
  EXPECT_EQ(PerSongSettingsPath("/m/song.mp3"), "/m/song.qka");
  EXPECT_EQ(PerSongSettingsPath("/m/song.wav"), "/m/song.qka");
  EXPECT_EQ(PerSongSettingsPath("/m.d/song"), "/m.d/song.qka");
}

// The file holds only iBackT, so iBackT goes from 3 to 4 while TextBack, both noise keys and
// UsePass keep what Playing gave them.
TEST(PerSongSettings, OnlyTheKeysInTheFileChange) {
  TempDir dir;
  const std::string bgm = dir.Write("song.mp3", "");
  dir.Write("song.qka", "[Effect]\niBackT=4\n");
  Settings s = Playing(bgm);
  ApplyPerSongSettings(s);
  EXPECT_EQ(s.iBackT, 4);
  EXPECT_EQ(s.TextBack, 2);
  EXPECT_EQ(s.iNoiseT, 1);
  EXPECT_EQ(s.iNoiseC, 2);
  EXPECT_FALSE(s.UsePass);
}

// Keys in [Option] are applied as well as [Effect] ones, so a per-song file can switch the
// password on and set its text.
TEST(PerSongSettings, FileCanTurnThePasswordOn) {
  TempDir dir;
  const std::string bgm = dir.Write("song.mp3", "");
  dir.Write("song.qka", "[Option]\nUsePass=1\nPassword=SING\nTextBack=1\n");
  Settings s = Playing(bgm);
  ApplyPerSongSettings(s);
  EXPECT_TRUE(s.UsePass);
  EXPECT_EQ(s.Password, "SING");
  EXPECT_EQ(s.TextBack, 1);
}

// BGM still names the song here, yet with UseBGM off the .qka is not read and iBackT stays at
// Playing's 3.
TEST(PerSongSettings, NotReadWithoutMusic) {
  TempDir dir;
  const std::string bgm = dir.Write("song.mp3", "");
  dir.Write("song.qka", "[Effect]\niBackT=4\n");
  Settings s = Playing(bgm);
  s.UseBGM = false;
  ApplyPerSongSettings(s);
  EXPECT_EQ(s.iBackT, 3);
}

// Saving merges into the file. UsePass and [Other] survive, TextBack is rewritten in place inside
// [Option], and the absent [Effect] and [Karaoke] sections are appended at the end in that order,
// as the exact text check shows. On success the message names the file by its bare name.
TEST(PerSongSettings, SaveWritesTheCurrentEffectsAndKeepsOtherKeys) {
  TempDir dir;
  const std::string bgm = dir.Write("song.mp3", "");
  const std::string qka = dir.Write("song.qka", "[Option]\nUsePass=1\nTextBack=0\n[Other]\nx=y\n");
  EXPECT_EQ(SavePerSongSettings(Playing(bgm)), "\"song.qka\" save completed.");

  Profile back(qka);
  EXPECT_EQ(back.ReadInteger("Option", "TextBack", -1), 2);
  EXPECT_EQ(back.ReadInteger("Effect", "iNoiseT", -1), 1);
  EXPECT_EQ(back.ReadInteger("Effect", "iNoiseC", -1), 2);
  EXPECT_EQ(back.ReadInteger("Effect", "iBackT", -1), 3);
  EXPECT_EQ(back.ReadInteger("Option", "UsePass", -1), 1);
  EXPECT_EQ(back.ReadString("Other", "x", ""), "y");
  EXPECT_EQ(test::ReadAll(qka),
            "[Option]\nUsePass=1\nTextBack=2\n[Other]\nx=y\n[Effect]\niNoiseT=1\niNoiseC=2\n"
            "iBackT=3\n[Karaoke]\niLyricOffset=-250\n");

  // What was saved is what the next start with this song shows.
  Settings next = Playing(bgm);
  // Zeroing the look keys first proves that the values seen after applying come from the saved
  // file, not from Playing.
  next.TextBack = next.iNoiseT = next.iNoiseC = next.iBackT = 0;
  ApplyPerSongSettings(next);
  EXPECT_EQ(next.TextBack, 2);
  EXPECT_EQ(next.iBackT, 3);
  EXPECT_EQ(ReadLyricOffset(bgm), -250);
}

// Each case gets a fresh folder, so a null qka means no per-song file exists. Only [Karaoke]
// counts, and CRLF line ends are accepted. A value that is not a number gives 0. Large values are
// clamped: 2000000000 becomes 60000 and -99999 becomes -60000.
TEST(PerSongSettings, LyricOffsetIsTheKaraokeSectionsKeyOrZero) {
  const struct {
    const char* qka;  // nullptr: no per-song file
    int offset;
  } cases[] = {
      {nullptr, 0},
      {"[Effect]\niBackT=4\n", 0},
      {"[Karaoke]\niLyricOffset=-350\n", -350},
      {"[Karaoke]\r\niLyricOffset=1200\r\n", 1200},
      {"[Option]\niLyricOffset=500\n", 0},
      {"[Karaoke]\niLyricOffset=soon\n", 0},
      {"[Karaoke]\niLyricOffset=2000000000\n", 60000},  // held where the keys hold it
      {"[Karaoke]\niLyricOffset=-99999\n", -60000},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string bgm = dir.Write("song.mp3", "");
    if (c.qka) dir.Write("song.qka", c.qka);
    EXPECT_EQ(ReadLyricOffset(bgm), c.offset) << (c.qka ? c.qka : "no file");
  }
  EXPECT_EQ(ReadLyricOffset(""), 0);
}

// With music off, saving returns an empty message and does not create the .qka.
TEST(PerSongSettings, SaveDoesNothingWithoutMusic) {
  TempDir dir;
  Settings s = Playing(dir.File("song.mp3"));
  s.UseBGM = false;
  EXPECT_EQ(SavePerSongSettings(s), "");
  EXPECT_FALSE(PathExists(dir.File("song.qka")));
}

// A refused save reports the full path followed by the refusal notice, whereas a successful save
// gives only the bare file name.
TEST(PerSongSettings, RefusedSaveSaysSoOnTheMessageLine) {
  TempDir dir;
  // The per-song name is taken by a folder, so the file cannot be written.
  dir.Write("song.qka/keep", "");
  EXPECT_EQ(SavePerSongSettings(Playing(dir.File("song.mp3"))),
            dir.File("song.qka") + " に書き込めません");
}

// HostileFiles supplies files the reader must reject. This text would set TextBack to 0, iBackT to
// 4 and UsePass on, so values left unchanged show that nothing was read.
TEST(PerSongSettings, AnUnreadableFileChangesNothingAndIsNotRewritten) {
  TempDir dir;
  const std::string qka = "[Option]\nTextBack=0\nUsePass=1\nPassword=X\n[Effect]\niBackT=4\n";
  test::HostileFiles hostile(dir, qka, MaxSettingsFileBytes);
  std::string song;
  for (const auto& f : hostile.files) {
    // The song's own name leads to the file, whatever that file is.
    song = dir.File("song" + std::to_string(&f - hostile.files.data()));
    ASSERT_EQ(symlink(f.path.c_str(), (song + ".qka").c_str()), 0) << f.kind;
    Settings s = Playing(song + ".mp3");
    ApplyPerSongSettings(s);
    EXPECT_EQ(s.TextBack, 2) << f.kind;
    EXPECT_EQ(s.iBackT, 3) << f.kind;
    EXPECT_FALSE(s.UsePass) << f.kind;
  }
  // The last one leads to a file over the bound: saving would replace what was never read.
  EXPECT_EQ(SavePerSongSettings(Playing(song + ".mp3")), song + ".qka に書き込めません");
  const std::string left = test::ReadAll(hostile.files.back().path);
  EXPECT_EQ(left.size(), MaxSettingsFileBytes + 1);
  EXPECT_EQ(left.substr(0, qka.size()), qka);
}

}  // namespace
}  // namespace quib
