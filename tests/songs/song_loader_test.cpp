/*
 * Tests the song loader and its helpers: building a case-aware catalogue of the music files in the
 * current song's folder, picking the next or previous song with wraparound, loading a song,
 * switching songs through the dialog while saving settings, playing a folder in turn at each
 * song's end, and rereading lyric settings. Fakes for the shell, dialog and player record what the
 * loader asks of them. Each fixture builds its SongLoader before its constructor body fills in the
 * context's pointers. These tests therefore rely on the loader reading those pointers from the
 * context when it is called.
 */
#include "lyrics/song_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "config/setting_model.h"
#include "config/settings_file.h"
#include "lyrics/catalogue.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/media_player.h"
#include "platform/profile.h"
#include "sound/music_playback.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::TempDir;

class FakeShell final : public ShellServices {
 public:
  bool running = false;
  // The counts let a test tell a timer that LoadSong restarted (one stop, still running) from one
  // it never touched.
  int starts = 0, stops = 0;
  std::string caption;
  void StartFrameTimer() override {
    running = true;
    ++starts;
  }
  void StopFrameTimer() override {
    running = false;
    ++stops;
  }
  // Answers from the flag, so WatchingPlayer can check during Open whether a frame could still be
  // drawn.
  bool FrameTimerRunning() const override { return running; }
  void DrawFrameNow() override {}
  void SetCaption(const std::string& text) override { caption = text; }
  void Beep() override {}
  void RequestClose() override {}
};

// A dialog that only counts what is asked of it.
class CountingDialog final : public SongSwitchDialog {
 public:
  int calls = 0;
  void SetPresetBGM(const std::string&) override { ++calls; }
  void Button1Click() override { ++calls; }
  // This call is not counted and always says yes, so any path that reaches the dialog goes on; a
  // count of zero then proves the dialog was never reached.
  bool BGMAccepted() const override { return true; }
  bool BitBtn1Click(std::string&) override {
    ++calls;
    return true;
  }
};

// Keeps only file names so expectations do not depend on the temporary folder's path.
std::vector<std::string> Names(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths) out.push_back(FileNamePart(p));
  return out;
}

// Two music files and one text file: c.txt sits in the folder but outside the catalogue, so it
// acts as a current song the catalogue lacks.
struct CatalogueFolder {
  TempDir dir;
  SaverContext ctx;
  SongLoader songs{ctx};
  CatalogueFolder() {
    dir.Write("b.MP3", "");
    dir.Write("a.wav", "");
    dir.Write("c.txt", "");
  }
  // Makes the named file the current song and returns only the name of the pick; for example,
  // Pick("a.wav", +1) gives "b.MP3".
  std::string Pick(const std::string& current, int step) {
    ctx.settings.BGM = dir.File(current);
    return FileNamePart(songs.PickSong(step));
  }
};

TEST(Catalogue, HoldsTheFoldersMusicInNameOrder) {
  CatalogueFolder f;
  f.Pick("a.wav", 0);
  // c.txt is left out, a.wav sorts before b.MP3 whatever the case of the extension, and entries
  // keep their full paths.
  EXPECT_EQ(Names(f.ctx.MusicFiles), (std::vector<std::string>{"a.wav", "b.MP3"}));
  EXPECT_EQ(f.ctx.MusicFiles[0], f.dir.File("a.wav"));
}

TEST(Catalogue, PicksWrapAroundFromTheCurrentSong) {
  // A.WAV is never written, so its row shows the current song is matched to a.wav ignoring case.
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
    // A fresh folder for each case, so a catalogue built by an earlier case cannot carry over.
    CatalogueFolder f;
    EXPECT_EQ(f.Pick(c.current, c.step), c.picked) << c.current << " " << c.step;
  }
}

TEST(Catalogue, NamesEqualButForCaseHaveOneOrderWhateverTheListingOrder) {
  // These names are already in ascending byte order ('A' < 'B' < 'a' < 'b'), so next_permutation
  // walks through all 24 orders before returning false.
  std::vector<std::string> listed = {"/m/A.wav", "/m/B.wav", "/m/a.wav", "/m/b.wav"};
  // The sort ignores case first and breaks ties with the upper-case name first, so A.wav comes
  // before a.wav, and both come before B.wav.
  const std::vector<std::string> sorted = {"/m/A.wav", "/m/a.wav", "/m/B.wav", "/m/b.wav"};
  do {
    std::vector<std::string> entries = listed;
    SortCatalogue(entries);
    EXPECT_EQ(entries, sorted);
  } while (std::next_permutation(listed.begin(), listed.end()));
}

TEST(Catalogue, LookUpPrefersTheExactName) {
  const std::vector<std::string> entries = {"/m/A.wav", "/m/a.wav", "/m/b.wav"};
  // An exact path wins, so /m/a.wav gives 1. Otherwise the first match ignoring case wins:
  // /M/a.WAV gives 0 and /m/B.WAV gives 2. The folder is compared too, so /n/a.wav gives -1.
  const struct {
    const char* path;
    int index;
  } cases[] = {{"/m/A.wav", 0}, {"/m/a.wav", 1},  {"/m/b.wav", 2},  {"/m/B.WAV", 2},
               {"/M/a.WAV", 0}, {"/m/c.wav", -1}, {"/n/a.wav", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(FindCatalogueEntry(entries, c.path), c.index) << c.path;
  EXPECT_EQ(FindCatalogueEntry({}, "/m/a.wav"), -1);
}

TEST(Catalogue, IsBuiltOnceWhileTheCurrentSongIsInIt) {
  // The first pick builds the catalogue.
  CatalogueFolder f;
  f.Pick("a.wav", 0);
  f.dir.Write("0.mid", "");
  // The result is b.MP3 and not 0.mid, so the catalogue was not rebuilt. Stepping back from index
  // 0 wraps to the last entry.
  EXPECT_EQ(f.Pick("a.wav", -1), "b.MP3");
  // A song from outside rebuilds it, and then the new file is seen.
  EXPECT_EQ(f.Pick("c.txt", +1), "0.mid");
}

TEST(Catalogue, NothingToPickGivesAnEmptyPathThatIsRefused) {
  TempDir dir;
  dir.Write("only.txt", "");
  SaverContext ctx;
  CountingDialog dialog;
  ctx.dialog = &dialog;
  SongLoader songs(ctx);
  ctx.settings.BGM = dir.File("only.txt");
  // With no music in the folder, the pick is empty, and an empty path is refused before the dialog
  // is asked.
  EXPECT_EQ(songs.PickSong(+1), "");
  EXPECT_FALSE(songs.SelectSong(""));
  ctx.settings.BGM = dir.File("missing/x.mp3");
  EXPECT_EQ(songs.PickSong(+1), "");
  EXPECT_TRUE(ctx.MusicFiles.empty());
  EXPECT_EQ(dialog.calls, 0);
}

TEST(SelectSong, RefusesOtherFilesAndVanishedOnes) {
  TempDir dir;
  SaverContext ctx;
  CountingDialog dialog;
  FakeShell shell;
  ctx.dialog = &dialog;
  ctx.shell = &shell;
  SongLoader songs(ctx);
  // A non-music extension, a file that does not exist and a name with no extension: each is
  // refused before the dialog or the timer is touched.
  for (const std::string& path :
       {dir.Write("words.txt", ""), dir.File("gone.mp3"), dir.Write("noext", "")})
    EXPECT_FALSE(songs.SelectSong(path)) << path;
  EXPECT_EQ(dialog.calls, 0);
  EXPECT_EQ(shell.starts, 0);
}

struct Saver {
  TempDir dir;
  FakeShell shell;
  FakeMediaPlayer player;
  ManualClock clock;
  SaverContext ctx;
  SongLoader songs{ctx};
  Saver() {
    ctx.clock = &clock;
    ctx.shell = &shell;
    ctx.player = &player;
    ctx.settingsPath = dir.File("QUIBKARAOKE.ini");
    // A length the fake reports, so the test can check that LoadSong copies it into SongLength.
    player.length = 90000;
  }
};

TEST(LoadSong, PutsTheAboutTextUpAndRunsTheTimer) {
  Saver s;
  s.ctx.message.MessageText = "old";
  s.ctx.LastTick = 1234;
  s.ctx.CurrentLine = 7;
  s.songs.LoadSong();
  EXPECT_EQ(s.ctx.message.MessageText, AboutText());
  EXPECT_EQ(s.ctx.message.MessageTime, 15000);
  // Three credit lines, an empty line and the hint.
  const std::string about = AboutText();
  // Starting with one empty line makes n bars give n + 1 lines, so the four bars of the about text
  // give five lines.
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
  // One stop and a running timer mean LoadSong stopped the timer once and started it again.
  EXPECT_EQ(s.shell.stops, 1);
  EXPECT_TRUE(s.shell.running);
  // A load resets the tick to 0 and the current line to -1.
  EXPECT_EQ(s.ctx.LastTick, 0);
  EXPECT_EQ(s.ctx.CurrentLine, -1);
  EXPECT_EQ(s.player.openCount, 0);  // no music configured
}

TEST(LoadSong, UnreadableLyricsTurnTheTextOff) {
  Saver s;
  s.ctx.settings.UseMessage = true;
  s.ctx.settings.MESSAGE = s.dir.File("missing.txt");
  s.ctx.lyrics.LyricTagType = 2;
  s.songs.LoadSong();
  // A lyrics file that cannot be read switches the text off and clears the tag type.
  EXPECT_FALSE(s.ctx.settings.UseMessage);
  EXPECT_EQ(s.ctx.lyrics.LyricTagType, 0);
  EXPECT_TRUE(s.ctx.lyrics.LyricLines.empty());
}

TEST(LoadSong, MusicThatFailsToOpenPutsTheErrorUp) {
  Saver s;
  s.ctx.settings.UseBGM = true;
  s.ctx.settings.BGM = s.dir.Write("song.mp3", "garbage");
  s.player.failOpen = true;
  s.songs.LoadSong();
  // A failed open switches music off and shows the player's failure text, yet the timer still
  // restarts.
  EXPECT_FALSE(s.ctx.settings.UseBGM);
  EXPECT_EQ(s.ctx.message.MessageText, s.player.failMessage);
  EXPECT_FALSE(s.player.playing);
  EXPECT_TRUE(s.shell.running);
}

TEST(LoadSong, OpensAndStartsTheMusicWithItsLyrics) {
  Saver s;
  s.ctx.settings.UseBGM = true;
  s.ctx.settings.BGM = s.dir.Write("song.mp3", "");
  s.ctx.settings.UseMessage = true;
  s.ctx.settings.MESSAGE = s.dir.Write("song.txt", "first line\nsecond line\n");
  s.songs.LoadSong();
  EXPECT_EQ(s.shell.caption, "QUIB KARAOKE PLAYER - song.mp3");
  EXPECT_EQ(s.player.fileName, s.ctx.settings.BGM);
  EXPECT_TRUE(s.player.playing);
  EXPECT_EQ(s.ctx.playback.SongLength, 90000);
  EXPECT_FALSE(s.ctx.playback.IsMidi);
  EXPECT_NE(s.ctx.lyrics.LyricTagType, 0);
  ASSERT_FALSE(s.ctx.lyrics.LyricLines.empty());
  // Two lines of text load with an empty entry after them, and every line gets a time slot.
  EXPECT_EQ(s.ctx.lyrics.LyricLines.back(), "");
  EXPECT_EQ(s.ctx.lyrics.LineTimes.size(), s.ctx.lyrics.LyricLines.size());
}

// A player that looks at the saver while the music is being opened, when a
// key may still draw a frame.
class WatchingPlayer final : public MediaPlayer {
 public:
  FakeMediaPlayer inner;
  const SaverContext* ctx = nullptr;
  bool consistent = true, timerStopped = true;
  void SetFileName(const std::string& p) override { inner.SetFileName(p); }
  const std::string& FileName() const override { return inner.FileName(); }
  void Open() override {
    // Both checks are ANDed over every Open, so a single bad moment in either load fails the test.
    consistent = consistent && ctx->lyrics.LyricLines.size() == ctx->lyrics.LineTimes.size();
    timerStopped = timerStopped && !ctx->shell->FrameTimerRunning();
    inner.Open();
  }
  void Close() override { inner.Close(); }
  void Play() override { inner.Play(); }
  void PlayFrom(int ms) override { inner.PlayFrom(ms); }
  void Stop() override { inner.Stop(); }
  // A fixed length, so no file needs to be decoded.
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
  player.ctx = &s.ctx;
  s.ctx.player = &player;
  s.ctx.settings.UseBGM = true;
  s.ctx.settings.UseMessage = true;
  s.ctx.settings.BGM = s.dir.Write("a.mp3", "");
  s.ctx.settings.MESSAGE = s.dir.Write("a.txt", "one\ntwo\nthree\n");
  s.songs.LoadSong();
  // The second song has fewer lyric lines than the first. If the two arrays were replaced one at a
  // time around Open, their sizes would differ when Open sampled them.
  s.ctx.settings.BGM = s.dir.Write("b.mp3", "");
  s.ctx.settings.MESSAGE = s.dir.Write("b.txt", "four\nfive\n");
  s.songs.LoadSong();
  EXPECT_EQ(player.inner.openCount, 2);
  EXPECT_TRUE(player.consistent);
  EXPECT_TRUE(player.timerStopped);
}

TEST(LoadSong, TimeEditIsPreparedOnTheLoadedLyrics) {
  Saver s;
  size_t linesSeen = 0;
  // The second argument is called with the context once the lyrics are in, here because TimeTag is
  // on; linesSeen records how many lines it saw.
  SongLoader songs(s.ctx, [&](SaverContext& ctx) { linesSeen = ctx.lyrics.LyricLines.size(); });
  s.ctx.settings.TimeTag = true;
  s.ctx.settings.UseMessage = true;
  s.ctx.settings.MESSAGE = s.dir.Write("a.txt", "one\ntwo\n");
  songs.LoadSong();
  EXPECT_GT(linesSeen, 0u);
  EXPECT_EQ(linesSeen, s.ctx.lyrics.LyricLines.size());
}

TEST(SelectSong, SwitchesThroughTheDialogAndSavesTheSettings) {
  Saver s;
  const std::string song = s.dir.Write("m/song.mid", "");
  // The lyrics are found beside the song under its name with _t added.
  const std::string lyrics = s.dir.Write("m/song_t.txt", "la la\n");
  s.dir.Write("m/qkaraimg/p.jpg", "");
  SettingModel dialog(s.ctx.settingsPath);
  dialog.FormCreate();
  s.ctx.dialog = &dialog;
  s.ctx.settings.UseBGM = true;
  s.ctx.settings.BGM = s.dir.Write("old/old.mp3", "");

  ASSERT_TRUE(s.songs.SelectSong(song));
  // The switch clears the dialog's preset, then checks the settings written to disk and the ones
  // in memory.
  EXPECT_EQ(dialog.PresetBGM, "");
  const Settings file = ReadSaverSettings(s.ctx.settingsPath);
  EXPECT_EQ(file.BGM, song);
  EXPECT_EQ(file.MESSAGE, lyrics);
  EXPECT_EQ(file.Password, "M.LYMO");
  EXPECT_TRUE(s.ctx.settings.UseMessage);
  EXPECT_EQ(s.ctx.settings.MESSAGE, lyrics);
  EXPECT_EQ(s.ctx.settings.BGM, song);
  // The .mid extension marks the playback as MIDI.
  EXPECT_TRUE(s.ctx.playback.IsMidi);
  EXPECT_EQ(s.player.fileName, song);
  EXPECT_TRUE(s.shell.running);
  EXPECT_EQ(s.ctx.message.MessageText, AboutText());
}

TEST(SelectSong, RefusedSettingsWriteStillSwitchesAndSaysSo) {
  Saver s;
  s.dir.Write("blocker", "");
  // The settings path lies under a plain file, so it cannot be written. The switch still goes
  // ahead and shows the refusal text built from the path.
  s.ctx.settingsPath = s.dir.File("blocker/QUIBKARAOKE.ini");
  const std::string song = s.dir.Write("m/song.mp3", "");
  const std::string lyrics = s.dir.Write("m/song.txt", "la la\n");
  SettingModel dialog(s.ctx.settingsPath);
  dialog.FormCreate();
  s.ctx.dialog = &dialog;
  s.ctx.settings.UseBGM = true;

  ASSERT_TRUE(s.songs.SelectSong(song));
  EXPECT_EQ(s.ctx.message.MessageText, s.ctx.settingsPath + " に書き込めません");
  EXPECT_EQ(s.ctx.settings.MESSAGE, lyrics);
  EXPECT_TRUE(s.ctx.settings.UseMessage);
  EXPECT_TRUE(s.player.playing);
  EXPECT_TRUE(s.shell.running);
}

TEST(FolderPlay, NamesEqualButForCaseAreEachPlayedOnceInOrder) {
  Saver s;
  for (const char* name : {"b.wav", "a.wav", "A.wav", "notes.txt"}) s.dir.Write(name, "");
  CountingDialog dialog;
  s.ctx.dialog = &dialog;
  s.ctx.songs = &s.songs;
  s.ctx.settings.UseBGM = true;
  s.ctx.settings.bFRepeat = true;
  s.ctx.settings.BGM = s.dir.File("A.wav");
  s.songs.LoadSong();
  std::vector<std::string> played;
  for (int song = 0; song < 4; ++song) {
    // Putting the position at the song's length makes CheckSongEnd move on to the next song in the
    // folder.
    s.ctx.playback.PlayPosition = s.ctx.playback.SongLength;
    CheckSongEnd(s.ctx);
    played.push_back(FileNamePart(s.ctx.settings.BGM));
    EXPECT_EQ(s.player.fileName, s.ctx.settings.BGM);
    EXPECT_TRUE(s.player.playing);
  }
  // The sorted order is A.wav, a.wav, b.wav. Starting from A.wav, four ends give a.wav, b.wav,
  // then a wrap to A.wav, then a.wav, so names that differ only in case are never merged.
  EXPECT_EQ(played, (std::vector<std::string>{"a.wav", "b.wav", "A.wav", "a.wav"}));
}

TEST(FolderPlay, RefusedSettingsWriteIsShownUnderTheTitle) {
  Saver s;
  s.dir.Write("a.mp3", "");
  s.dir.Write("b.mp3", "");
  // Read back at the end to show the refused write left the file byte for byte as it was.
  const std::string settings = "[Option]\r\nUseBGM=1\r\n";
  s.dir.Write("QUIBKARAOKE.ini", settings);
  ::chmod(s.ctx.settingsPath.c_str(), 0400);  // refused even to root
  SettingModel dialog(s.ctx.settingsPath);
  dialog.FormCreate();
  s.ctx.dialog = &dialog;
  s.ctx.songs = &s.songs;
  s.ctx.settings.UseBGM = true;
  s.ctx.settings.bFRepeat = true;
  s.ctx.settings.BGM = s.dir.File("a.mp3");
  s.songs.LoadSong();
  s.ctx.playback.PlayPosition = s.ctx.playback.SongLength;
  CheckSongEnd(s.ctx);
  EXPECT_EQ(s.ctx.settings.BGM, s.dir.File("b.mp3"));
  EXPECT_TRUE(s.player.playing);
  // The message shows the new song's name without its extension, then a bar, then the refusal
  // text.
  EXPECT_EQ(s.ctx.message.MessageText, "b|" + WriteRefusedText(s.ctx.settingsPath));
  EXPECT_EQ(test::ReadAll(s.ctx.settingsPath), settings);

  // A switch that saves again shows the title alone.
  ::chmod(s.ctx.settingsPath.c_str(), 0600);
  // Once the file can be written again, the next end wraps to a.mp3 and shows only its name.
  s.ctx.playback.PlayPosition = s.ctx.playback.SongLength;
  CheckSongEnd(s.ctx);
  EXPECT_EQ(s.ctx.message.MessageText, "a");
}

TEST(ReloadLyricSettings, RereadsTheLyricsAndChecksEveryPath) {
  Saver s;
  const std::string lyrics = s.dir.Write("l.txt", "");
  // The lyric settings come from the file. The music path that does not exist switches music off,
  // and the file's UseGaz=0 switches images off as well.
  s.dir.Write("QUIBKARAOKE.ini", "[Option]\nUseMessage=1\nMESSAGE=" + lyrics + "\nUseGaz=0\n");
  s.ctx.settings.UseBGM = s.ctx.settings.UseGaz = true;
  s.ctx.settings.BGM = s.dir.File("gone.mp3");
  s.ctx.settings.Images = s.dir.File("nopics");
  s.songs.ReloadLyricSettings();
  EXPECT_TRUE(s.ctx.settings.UseMessage);
  EXPECT_EQ(s.ctx.settings.MESSAGE, lyrics);
  EXPECT_FALSE(s.ctx.settings.UseBGM);
  EXPECT_FALSE(s.ctx.settings.UseGaz);

  // A lyrics path in the file that does not exist switches the text off.
  s.dir.Write("QUIBKARAOKE.ini", "[Option]\nUseMessage=1\nMESSAGE=" + s.dir.File("x.txt") + "\n");
  s.songs.ReloadLyricSettings();
  EXPECT_FALSE(s.ctx.settings.UseMessage);
}

TEST(ScanImages, ListsTheJpegsOfTheFolderInNameOrder) {
  TempDir dir;
  dir.Write("p/b.jpg", "");
  dir.Write("p/A.JPG", "");
  dir.Write("p/c.png", "");
  // The stale entry shows that the list is cleared before the scan fills it.
  std::vector<std::string> images = {"stale"};
  ScanImages(dir.File("p"), images);
  EXPECT_EQ(images, (std::vector<std::string>{dir.File("p/A.JPG"), dir.File("p/b.jpg")}));
  // The folder and name are joined with a slash even after a trailing slash, which gives the
  // double slash.
  ScanImages(dir.File("p/"), images);
  EXPECT_EQ(images.front(), dir.File("p//A.JPG"));
  ScanImages(dir.File("none"), images);
  EXPECT_TRUE(images.empty());
}

TEST(MusicFiles, AreKnownByTheirExtension) {
  // Extensions match ignoring case, and only the last extension of the file name part counts:
  // .midi, a trailing .bak and a folder named x.mp3 all fail.
  for (const char* yes : {"a.wma", "a.MP2", "a.mp3", "a.Wav", "a.mid", "a.ogg", "/x.y/a.mp3"})
    EXPECT_TRUE(IsMusicFile(yes)) << yes;
  for (const char* no : {"a.txt", "a.midi", "mp3", "a.mp3.bak", "/x.mp3/a", ""})
    EXPECT_FALSE(IsMusicFile(no)) << no;
}

}  // namespace
}  // namespace quib
