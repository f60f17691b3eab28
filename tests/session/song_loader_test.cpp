#include "session/song_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings_file.h"
#include "config/song_switch.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/media_player.h"
#include "support/fake_shell.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::FakeShell;
using test::TempDir;

// What the saver does at start for a song switch: the dialog's values of the
// settings file as it is now.
void ReadySwitch(SessionState& state, const std::string& settingsPath) {
  state.settingsPath = settingsPath;
  state.switchValues = DialogValues(settingsPath);
  state.songSwitchReady = true;
}

std::vector<std::string> Names(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths) out.push_back(FileNamePart(p));
  return out;
}

struct CatalogueFolder {
  TempDir dir;
  SessionState state;
  SongLoader songs{state, nullptr};
  CatalogueFolder() {
    dir.Write("b.MP3", "");
    dir.Write("a.wav", "");
    dir.Write("c.txt", "");
  }
  std::string Pick(const std::string& current, int step) {
    state.settings.BGM = dir.File(current);
    return FileNamePart(songs.PickSong(step));
  }
};

TEST(Catalogue, HoldsTheFoldersMusicInNameOrder) {
  CatalogueFolder f;
  f.Pick("a.wav", 0);
  EXPECT_EQ(Names(f.state.MusicFiles), (std::vector<std::string>{"a.wav", "b.MP3"}));
  EXPECT_EQ(f.state.MusicFiles[0], f.dir.File("a.wav"));
}

TEST(Catalogue, PicksWrapAroundFromTheCurrentSong) {
  const struct {
    const char* current;
    int step;
    const char* picked;
  } cases[] = {
      {"a.wav", +1, "b.MP3"},
      {"b.MP3", +1, "a.wav"},
      {"a.wav", -1, "b.MP3"},
      {"b.MP3", -1, "a.wav"},
      {"a.wav", 0, "a.wav"},
      {"A.WAV", +1, "b.MP3"},
      // Not in the catalogue: first for +1, last for -1 and 0.
      {"c.txt", +1, "a.wav"},
      {"c.txt", -1, "b.MP3"},
      {"c.txt", 0, "b.MP3"},
  };
  for (const auto& c : cases) {
    CatalogueFolder f;
    EXPECT_EQ(f.Pick(c.current, c.step), c.picked) << c.current << " " << c.step;
  }
}

TEST(Catalogue, IsBuiltOnceWhileTheCurrentSongIsInIt) {
  CatalogueFolder f;
  f.Pick("a.wav", 0);
  f.dir.Write("0.mid", "");
  EXPECT_EQ(f.Pick("a.wav", -1), "b.MP3");
  // A song from outside rebuilds it, and then the new file is seen.
  EXPECT_EQ(f.Pick("c.txt", +1), "0.mid");
}

TEST(Catalogue, NothingToPickGivesAnEmptyPathThatIsRefused) {
  TempDir dir;
  dir.Write("only.txt", "");
  SessionState state;
  ReadySwitch(state, dir.File("QUIBKARAOKE.ini"));
  SongLoader songs(state, nullptr);
  state.settings.BGM = dir.File("only.txt");
  EXPECT_EQ(songs.PickSong(+1), "");
  EXPECT_FALSE(songs.SelectSong(""));
  state.settings.BGM = dir.File("missing/x.mp3");
  EXPECT_EQ(songs.PickSong(+1), "");
  EXPECT_TRUE(state.MusicFiles.empty());
  EXPECT_FALSE(PathExists(state.settingsPath));  // no switch was saved
}

TEST(SelectSong, RefusesOtherFilesAndVanishedOnes) {
  TempDir dir;
  SessionState state;
  FakeShell shell;
  ReadySwitch(state, dir.File("QUIBKARAOKE.ini"));
  state.shell = &shell;
  SongLoader songs(state, nullptr);
  for (const std::string& path :
       {dir.Write("words.txt", ""), dir.File("gone.mp3"), dir.Write("noext", "")})
    EXPECT_FALSE(songs.SelectSong(path)) << path;
  EXPECT_FALSE(PathExists(state.settingsPath));
  EXPECT_EQ(shell.timerStarts, 0);
}

struct Saver {
  TempDir dir;
  FakeShell shell;
  FakeMediaPlayer player;
  ManualClock clock;
  SessionState state;
  SongLoader songs{state, nullptr};
  Saver() {
    state.clock = &clock;
    state.shell = &shell;
    state.player = &player;
    state.settingsPath = dir.File("QUIBKARAOKE.ini");
    player.length = 90000;
  }
};

TEST(LoadSong, PutsTheAboutTextUpAndRunsTheTimer) {
  Saver s;
  s.state.message.MessageText = "old";
  s.state.frameClock.LastTick = 1234;
  s.state.CurrentLine = 7;
  s.songs.LoadSong();
  EXPECT_EQ(s.state.message.MessageText, AboutText());
  EXPECT_EQ(s.state.message.MessageTime, 15000);
  // Three credit lines, an empty line and the hint.
  const std::string about = AboutText();
  std::vector<std::string> lines(1);
  for (char c : about) {
    if (c == '|') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  ASSERT_EQ(lines.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(lines[i].empty());
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "Push [Enter] for Quick reference.");
  EXPECT_EQ(s.shell.timerStops, 1);
  EXPECT_TRUE(s.shell.running);
  EXPECT_EQ(s.state.frameClock.LastTick, 0);
  EXPECT_EQ(s.state.CurrentLine, -1);
  EXPECT_EQ(s.player.openCount, 0);  // no music configured
}

TEST(LoadSong, UnreadableLyricsTurnTheTextOff) {
  Saver s;
  s.state.settings.UseMessage = true;
  s.state.settings.MESSAGE = s.dir.File("missing.txt");
  s.state.lyrics.LyricTagType = 2;
  s.songs.LoadSong();
  EXPECT_FALSE(s.state.settings.UseMessage);
  EXPECT_EQ(s.state.lyrics.LyricTagType, 0);
  EXPECT_TRUE(s.state.lyrics.LyricLines.empty());
}

TEST(LoadSong, MusicThatFailsToOpenPutsTheErrorUp) {
  Saver s;
  s.state.settings.UseBGM = true;
  s.state.settings.BGM = s.dir.Write("song.mp3", "garbage");
  s.player.failOpen = true;
  s.songs.LoadSong();
  EXPECT_FALSE(s.state.settings.UseBGM);
  EXPECT_EQ(s.state.message.MessageText, s.player.failMessage);
  EXPECT_FALSE(s.player.playing);
  EXPECT_TRUE(s.shell.running);
}

TEST(LoadSong, OpensAndStartsTheMusicWithItsLyrics) {
  Saver s;
  s.state.settings.UseBGM = true;
  s.state.settings.BGM = s.dir.Write("song.mp3", "");
  s.state.settings.UseMessage = true;
  s.state.settings.MESSAGE = s.dir.Write("song.txt", "first line\nsecond line\n");
  s.songs.LoadSong();
  EXPECT_EQ(s.shell.caption, "QUIB KARAOKE PLAYER - song.mp3");
  EXPECT_EQ(s.player.fileName, s.state.settings.BGM);
  EXPECT_TRUE(s.player.playing);
  EXPECT_EQ(s.state.playback.SongLength, 90000);
  EXPECT_FALSE(s.state.playback.IsMidi);
  EXPECT_NE(s.state.lyrics.LyricTagType, 0);
  ASSERT_FALSE(s.state.lyrics.LyricLines.empty());
  EXPECT_EQ(s.state.lyrics.LyricLines.back(), "");
  EXPECT_EQ(s.state.lyrics.LineTimes.size(), s.state.lyrics.LyricLines.size());
}

// A player that looks at the saver while the music is being opened, when a
// key may still draw a frame.
class WatchingPlayer final : public MediaPlayer {
 public:
  FakeMediaPlayer inner;
  const SessionState* state = nullptr;
  bool consistent = true, timerStopped = true;
  void SetFileName(const std::string& p) override { inner.SetFileName(p); }
  const std::string& FileName() const override { return inner.FileName(); }
  void Open() override {
    consistent = consistent && state->lyrics.LyricLines.size() == state->lyrics.LineTimes.size();
    timerStopped = timerStopped && !state->shell->FrameTimerRunning();
    inner.Open();
  }
  void Close() override { inner.Close(); }
  void Play() override { inner.Play(); }
  void PlayFrom(int ms) override { inner.PlayFrom(ms); }
  void Stop() override { inner.Stop(); }
  int Length() override { return 60000; }
  int Position() override { return inner.Position(); }
  void Seek(int ms) override { inner.Seek(ms); }
  bool IsPlaying() override { return inner.IsPlaying(); }
  bool IsOpen() const override { return inner.IsOpen(); }
  int Error() const override { return inner.Error(); }
  std::string ErrorMessage() const override { return inner.ErrorMessage(); }
};

TEST(LoadSong, NoFrameSeesHalfBuiltLyrics) {
  Saver s;
  WatchingPlayer player;
  player.state = &s.state;
  s.state.player = &player;
  s.state.settings.UseBGM = true;
  s.state.settings.UseMessage = true;
  s.state.settings.BGM = s.dir.Write("a.mp3", "");
  s.state.settings.MESSAGE = s.dir.Write("a.txt", "one\ntwo\nthree\n");
  s.songs.LoadSong();
  s.state.settings.BGM = s.dir.Write("b.mp3", "");
  s.state.settings.MESSAGE = s.dir.Write("b.txt", "four\nfive\n");
  s.songs.LoadSong();
  EXPECT_EQ(player.inner.openCount, 2);
  EXPECT_TRUE(player.consistent);
  EXPECT_TRUE(player.timerStopped);
}

TEST(LoadSong, TimeEditIsPreparedOnTheLoadedLyrics) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* file;
    int textTiming;
    Lines lines;
  };
  for (const Case& c : {Case{"one\ntwo\n", 300, {"[00:00:00]one", "two", ""}},
                        Case{"a\r\nb\r\nc\r\n", 500, {"[00:00:00]a", "b", "c", ""}}}) {
    SCOPED_TRACE(c.file);
    Saver s;
    s.state.lyrics.LyricLines = {"[00:05:00]old", "[00:06:00]lines", ""};
    s.state.settings.TimeTag = true;
    s.state.settings.UseMessage = true;
    s.state.settings.MESSAGE = s.dir.Write("a.txt", c.file);
    s.state.settings.iFSizePer = 150;
    s.state.settings.iTextTiming = c.textTiming;
    s.songs.LoadSong();
    EXPECT_EQ(s.state.lyrics.LyricLines, c.lines);
    EXPECT_EQ(s.state.lyrics.LineTimes, Lines{"[00:00:00]"});
    EXPECT_EQ(s.state.settings.iFSizePer, 100);
    EXPECT_EQ(s.state.settings.iTextTiming, 0);
  }
}

TEST(SelectSong, SwitchesAsTheDialogsMusicChoiceAndSavesTheSettings) {
  Saver s;
  const std::string song = s.dir.Write("m/song.mid", "");
  const std::string lyrics = s.dir.Write("m/song_t.txt", "la la\n");
  s.dir.Write("m/qkaraimg/p.jpg", "");
  ReadySwitch(s.state, s.state.settingsPath);
  s.state.settings.UseBGM = true;
  s.state.settings.BGM = s.dir.Write("old/old.mp3", "");

  ASSERT_TRUE(s.songs.SelectSong(song));
  const Settings file = ReadSaverSettings(s.state.settingsPath);
  EXPECT_EQ(file.BGM, song);
  EXPECT_EQ(file.MESSAGE, lyrics);
  EXPECT_EQ(file.Password, "M.LYMO");
  EXPECT_TRUE(s.state.settings.UseMessage);
  EXPECT_EQ(s.state.settings.MESSAGE, lyrics);
  EXPECT_EQ(s.state.settings.BGM, song);
  EXPECT_TRUE(s.state.playback.IsMidi);
  EXPECT_EQ(s.player.fileName, song);
  EXPECT_TRUE(s.shell.running);
  EXPECT_EQ(s.state.message.MessageText, AboutText());
}

TEST(SelectSong, RefusedSettingsWriteStillSwitchesAndSaysSo) {
  Saver s;
  s.dir.Write("blocker", "");
  ReadySwitch(s.state, s.dir.File("blocker/QUIBKARAOKE.ini"));
  const std::string song = s.dir.Write("m/song.mp3", "");
  const std::string lyrics = s.dir.Write("m/song.txt", "la la\n");
  s.state.settings.UseBGM = true;

  ASSERT_TRUE(s.songs.SelectSong(song));
  EXPECT_EQ(s.state.message.MessageText, s.state.settingsPath + " に書き込めません");
  EXPECT_EQ(s.state.settings.MESSAGE, lyrics);
  EXPECT_TRUE(s.state.settings.UseMessage);
  EXPECT_TRUE(s.player.playing);
  EXPECT_TRUE(s.shell.running);
}

TEST(ReloadLyricSettings, RereadsTheLyricsAndChecksEveryPath) {
  Saver s;
  const std::string lyrics = s.dir.Write("l.txt", "");
  s.dir.Write("QUIBKARAOKE.ini", "[Option]\nUseMessage=1\nMESSAGE=" + lyrics + "\nUseGaz=0\n");
  s.state.settings.UseBGM = s.state.settings.UseGaz = true;
  s.state.settings.BGM = s.dir.File("gone.mp3");
  s.state.settings.Images = s.dir.File("nopics");
  s.songs.ReloadLyricSettings();
  EXPECT_TRUE(s.state.settings.UseMessage);
  EXPECT_EQ(s.state.settings.MESSAGE, lyrics);
  EXPECT_FALSE(s.state.settings.UseBGM);
  EXPECT_FALSE(s.state.settings.UseGaz);

  s.dir.Write("QUIBKARAOKE.ini", "[Option]\nUseMessage=1\nMESSAGE=" + s.dir.File("x.txt") + "\n");
  s.songs.ReloadLyricSettings();
  EXPECT_FALSE(s.state.settings.UseMessage);
}

}  // namespace
}  // namespace quib
