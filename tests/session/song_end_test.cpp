// The end of a song in the session's frame step: the music starts over, the
// words start over, or folder play moves on to the next file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "platform/files.h"
#include "support/session_rig.h"

namespace quib {
namespace {

constexpr int W = 96, H = 64;

// A saver session started from a settings file of its own.
struct Saver : test::SessionRig {
  void Start(const std::string& ini) {
    SaverSetup setup;
    setup.width = W;
    setup.height = H;
    SessionRig::Start(setup, ini, 1000);
  }
  // A frame with the music at position.
  bool FrameAt(int position) {
    player.position = position;
    return Step(15);
  }
  const PlaybackState& playback() const { return session->playback(); }
};

std::string MusicSettings(const std::string& song, bool folderPlay, bool timeTag = false) {
  return "[Option]\nUseBGM=1\nBGM=" + song + "\nbFRepeat=" + (folderPlay ? "1" : "0") +
         "\nTimeTag=" + (timeTag ? "1" : "0") + "\n";
}

TEST(SongEnd, TheFrameStepStartsOnlyAnEndedSongOver) {
  // Where a song ends is SongAtEnd's to say, hundredths and all; the frame
  // step must act on its answer and hand it the time-edit mode.
  struct Case {
    const char* what;
    int position;
    bool timeTag;
    bool ends;
  } cases[] = {
      {"playing", 170000, false, false},
      {"ended", 180000, false, true},
      {"the time-edit mode plays on past the end", 250000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Saver s;
    s.player.length = 180000;
    ASSERT_NO_FATAL_FAILURE(s.Start(MusicSettings(s.dir.Write("song.mp3", ""), false, c.timeTag)));
    s.player.stopCount = s.player.playCount = 0;
    ASSERT_TRUE(s.FrameAt(c.position));
    EXPECT_EQ(s.playback().PlayPosition, c.ends ? 0 : c.position);
    // Without lyrics no line becomes current on its own: -1 is still the load's.
    EXPECT_EQ(s.session->CurrentLine(), c.ends ? 0 : -1);
    EXPECT_EQ(s.player.stopCount, c.ends ? 1 : 0);
  }
}

TEST(SongEnd, WithoutFolderPlayRestartsTheMusic) {
  Saver s;
  s.player.length = 180000;
  const std::string song = s.dir.Write("song.mp3", "");
  s.dir.Write("next.mp3", "");
  ASSERT_NO_FATAL_FAILURE(s.Start(MusicSettings(song, false)));
  const std::string settings = test::ReadAll(s.settingsPath);
  ASSERT_TRUE(s.FrameAt(180000));
  EXPECT_EQ(s.player.position, 0);
  EXPECT_TRUE(s.player.playing);
  // The same song again: nothing was switched to, opened or saved.
  EXPECT_EQ(s.player.openCount, 1);
  EXPECT_EQ(s.session->settings().BGM, song);
  EXPECT_EQ(test::ReadAll(s.settingsPath), settings);
  EXPECT_TRUE(s.shell.running);
}

TEST(SongEnd, OfLyricsAloneStartsTheWordsOver) {
  Saver s;
  // Line times 0, 7 s and, for the final empty line, 3 s after: a 10 s song.
  const std::string lyrics = s.dir.Write("words.txt", "[00:00:00]one\r\n[00:07:00]two\r\n");
  ASSERT_NO_FATAL_FAILURE(s.Start("[Option]\nUseMessage=1\nMESSAGE=" + lyrics + "\n"));
  // A current line moves one line a frame.
  for (int dt : {6700, 100, 3190}) ASSERT_TRUE(s.Step(dt));
  ASSERT_EQ(s.playback().PlayPosition, 9990);
  ASSERT_EQ(s.playback().SongLength, 10000);
  ASSERT_EQ(s.session->CurrentLine(), 2);

  ASSERT_TRUE(s.Step(15));
  EXPECT_EQ(s.playback().PlayPosition, 0);
  // The next frame is the first of the words again, on the first line.
  ASSERT_TRUE(s.Step(15));
  EXPECT_EQ(s.playback().PlayPosition, 15);
  EXPECT_EQ(s.session->CurrentLine(), 0);
  EXPECT_EQ(s.player.stopCount + s.player.playCount + s.player.openCount, 0);
}

TEST(SongEnd, WithFolderPlayMovesToTheNextFile) {
  Saver s;
  s.player.length = 3000;
  // "x.mp3" is the file before "one.mp3", wrapping around.
  for (const char* name : {"one.mp3", "Two Song.wma", "x.mp3"}) s.dir.Write(name, "");
  ASSERT_NO_FATAL_FAILURE(s.Start(MusicSettings(s.dir.File("one.mp3"), true)));
  const int timerStops = s.shell.timerStops, musicStops = s.player.stopCount;
  ASSERT_TRUE(s.FrameAt(3000));
  const std::string next = s.dir.File("Two Song.wma");
  EXPECT_EQ(s.session->settings().BGM, next);
  // Switched as the settings dialog's music choice would, and saved.
  EXPECT_EQ(ReadSaverSettings(s.settingsPath).BGM, next);
  // Timer and music were stopped for the switch; the song load restarted both.
  EXPECT_GT(s.shell.timerStops, timerStops);
  EXPECT_EQ(s.player.stopCount, musicStops + 1);
  EXPECT_TRUE(s.shell.running);
  EXPECT_EQ(s.player.fileName, next);
  EXPECT_TRUE(s.player.playing);
  EXPECT_EQ(s.shell.caption, "QUIB KARAOKE PLAYER - Two Song.wma");
  // The title of the song moved on to replaces what the song load put up.
  EXPECT_EQ(s.session->MessageText(), "Two Song");
}

TEST(SongEnd, FolderThatCannotBeSearchedKeepsTheCurrentSong) {
  Saver s;
  s.player.length = 3000;
  const std::string song = s.dir.Write("music/one.mp3", "");
  s.dir.Write("music/two.mp3", "");
  ASSERT_NO_FATAL_FAILURE(s.Start(MusicSettings(song, true)));
  std::filesystem::remove_all(s.dir.File("music"));
  ASSERT_TRUE(s.FrameAt(3000));
  EXPECT_EQ(s.session->settings().BGM, song);
}

TEST(FolderPlay, NamesEqualButForCaseAreEachPlayedOnceInOrder) {
  Saver s;
  s.player.length = 3000;
  for (const char* name : {"b.wav", "a.wav", "A.wav", "notes.txt"}) s.dir.Write(name, "");
  ASSERT_NO_FATAL_FAILURE(s.Start(MusicSettings(s.dir.File("A.wav"), true)));
  std::vector<std::string> played;
  for (int song = 0; song < 4; ++song) {
    ASSERT_TRUE(s.FrameAt(s.player.length));
    played.push_back(FileNamePart(s.session->settings().BGM));
    EXPECT_EQ(s.player.fileName, s.session->settings().BGM);
    EXPECT_TRUE(s.player.playing);
    ASSERT_FALSE(s.Step(15));  // the song load restarted the frame clock
  }
  EXPECT_EQ(played, (std::vector<std::string>{"a.wav", "b.wav", "A.wav", "a.wav"}));
}

TEST(FolderPlay, RefusedSettingsWriteStillSwitchesTheSong) {
  Saver s;
  s.player.length = 3000;
  const std::string a = s.dir.Write("a.mp3", ""), b = s.dir.Write("b.mp3", "");
  const std::string settings = "[Option]\r\nUseBGM=1\r\nBGM=" + a + "\r\n";
  ASSERT_NO_FATAL_FAILURE(s.Start(settings));
  ::chmod(s.settingsPath.c_str(), 0400);  // refused even to root
  ASSERT_TRUE(s.FrameAt(3000));
  EXPECT_EQ(s.session->settings().BGM, b);
  EXPECT_TRUE(s.player.playing);
  EXPECT_EQ(s.session->MessageText(), "b|" + WriteRefusedText(s.settingsPath));
  EXPECT_EQ(test::ReadAll(s.settingsPath), settings);

  // A switch that can save again does.
  ::chmod(s.settingsPath.c_str(), 0600);
  ASSERT_FALSE(s.Step(15));
  ASSERT_TRUE(s.FrameAt(3000));
  EXPECT_EQ(s.session->settings().BGM, a);
  EXPECT_EQ(ReadSaverSettings(s.settingsPath).BGM, a);
  EXPECT_EQ(s.session->MessageText(), "a");
}

}  // namespace
}  // namespace quib
