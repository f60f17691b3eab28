/*
 * Tests SongLoader, which builds a catalogue of a folder's music, picks and switches songs, and
 * loads a song's music, words and about text into a shared SessionState. Most fixtures wire a bare
 * SessionState to fake shell, player and clock objects and call PickSong, SelectSong, LoadSong or
 * ReloadLyricSettings directly. The later tests drive a whole session by frames and keys through
 * SessionRig. SelectSong can save a switch only after the state is readied as ReadySwitch does.
 * LoadSong must keep the frame timer stopped while it rebuilds the lyrics and opens the music.
 */
#include "session/song_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings_file.h"
#include "config/song_switch.h"
#include "input/virtual_keys.h"
#include "lyrics/lyrics_format.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/media_player.h"
#include "platform/profile.h"
#include "support/fake_shell.h"
#include "support/session_rig.h"
#include "support/song_files.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::FakeShell;
using test::TempDir;

// What the saver does at start for a song switch: the dialog's values of the
// settings file as it is now.
void ReadySwitch(SessionState& state, const std::string& settingsPath) {
  // The path need not exist yet: several tests ready a switch on a settings file that was never
  // written, and then check that it still does not exist.
  state.settingsPath = settingsPath;
  state.switchValues = DialogValues(settingsPath);
  state.songSwitchReady = true;
}

// Cuts full paths down to file names, so comparisons do not depend on where the temporary folder
// lies.
std::vector<std::string> Names(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths) out.push_back(FileNamePart(p));
  return out;
}

// Two music files whose extensions differ in case, and one text file that the catalogue must leave
// out.
struct CatalogueFolder {
  TempDir dir;
  SessionState state;
  // state must stay declared above songs: members are built in declaration order, and songs is
  // built from state.
  SongLoader songs{state, nullptr};
  CatalogueFolder() {
    dir.Write("b.MP3", "");
    dir.Write("a.wav", "");
    dir.Write("c.txt", "");
  }
  // The current song may be any file of the folder, even one outside the catalogue, because
  // PickSong steps from the current song.
  std::string Pick(const std::string& current, int step) {
    state.settings.BGM = dir.File(current);
    return FileNamePart(songs.PickSong(step));
  }
};

// The extension check ignores case, so "b.MP3" is kept and "c.txt" is not; "a.wav" sorts first.
// The entries are full paths, not bare names.
TEST(Catalogue, HoldsTheFoldersMusicInNameOrder) {
  CatalogueFolder f;
  f.Pick("a.wav", 0);
  EXPECT_EQ(Names(f.state.MusicFiles), (std::vector<std::string>{"a.wav", "b.MP3"}));
  EXPECT_EQ(f.state.MusicFiles[0], f.dir.File("a.wav"));
}

// With two songs, +1 and -1 from either end both reach the other song. Matching the current song
// ignores case, so "A.WAV" is found as "a.wav".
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
  // Each case gets a new folder, so no catalogue built by an earlier case carries over.
  for (const auto& c : cases) {
    CatalogueFolder f;
    EXPECT_EQ(f.Pick(c.current, c.step), c.picked) << c.current << " " << c.step;
  }
}

// The catalogue is cached. "0.mid" is written after the first pick, yet the -1 pick still wraps
// from "a.wav" to "b.MP3" without it.
TEST(Catalogue, IsBuiltOnceWhileTheCurrentSongIsInIt) {
  CatalogueFolder f;
  f.Pick("a.wav", 0);
  f.dir.Write("0.mid", "");
  EXPECT_EQ(f.Pick("a.wav", -1), "b.MP3");
  // A song from outside rebuilds it, and then the new file is seen.
  EXPECT_EQ(f.Pick("c.txt", +1), "0.mid");
}

// Both a folder with no music and a song in a folder that does not exist give an empty pick.
// SelectSong then refuses that empty path.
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

// A text file, a music path that does not exist and a file with no extension are all refused. None
// of them starts the frame timer or writes the settings.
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

// A SessionState with no SessionRig around it, so that LoadSong and SelectSong run on their own.
// The fake music reports a length of 90000.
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

// LoadSong clears the frame clock's last tick and sets the current line back to -1. It stops the
// timer once and starts it again, and it shows the about text with a MessageTime of 15000.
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
  // Splits at each "|", the message line break; starting with one empty line means n separators
  // give n+1 lines.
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
  // Where a daemon or a locker owns the keys, no hint at keys.
  EXPECT_EQ(AboutText(false), lines[0] + "|" + lines[1] + "|" + lines[2]);
  EXPECT_EQ(lines[4], "Push [Enter] for Quick reference.");
  EXPECT_EQ(s.shell.timerStops, 1);
  EXPECT_TRUE(s.shell.running);
  EXPECT_EQ(s.state.frameClock.LastTick, 0);
  EXPECT_EQ(s.state.CurrentLine, -1);
  EXPECT_EQ(s.player.openCount, 0);  // no music configured
}

// Words that cannot be read turn UseMessage off and clear the tag type and lines, so the
// LyricTagType of 2 set beforehand does not survive.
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

// A failed open turns UseBGM off and replaces the about text with the player's error. The timer
// still runs, so the saver goes on without music.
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

// The caption is the player name followed by the music's file name. The words gain a final empty
// line, and LineTimes gets one entry for each line, that last one included.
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
  // Every call except Length goes to the inner fake; Length is fixed at 60000.
  FakeMediaPlayer inner;
  const SessionState* state = nullptr;
  bool consistent = true, timerStopped = true;
  void SetFileName(const std::string& p) override { inner.SetFileName(p); }
  const std::string& FileName() const override { return inner.FileName(); }
  // Each open records whether lines and times had equal counts and whether the frame timer was
  // stopped. The flags only ever go from true to false, so one bad open shows at the end.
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

// Two loads in a row, the second with fewer lines. An Open that ran between clearing and
// rebuilding the words, or while the timer ran, would be caught.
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

// In time-edit mode, LoadSong discards the old timing and tags only the first line with zero. It
// also adds a final empty line and forces iFSizePer to 100 and iTextTiming to 0. LF and CRLF files
// give the same lines.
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
    // Lines left from an earlier song, which the load must replace entirely.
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

// For "song.mid" the words are found as "song_t.txt" beside it. Both the file and the state take
// the new BGM and MESSAGE, UseMessage goes on and IsMidi is set. The load then puts the about text
// up again.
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

// "blocker" is a plain file, so no settings file can be made inside it. The switch still happens
// in memory, and the message names the settings path.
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

// The reread takes UseMessage and MESSAGE from the file, and UseGaz there is 0. Every path is
// checked as well, so UseBGM goes off because the BGM file is missing.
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

  // The second file points MESSAGE at a file that does not exist, which turns UseMessage off.
  s.dir.Write("QUIBKARAOKE.ini", "[Option]\nUseMessage=1\nMESSAGE=" + s.dir.File("x.txt") + "\n");
  s.songs.ReloadLyricSettings();
  EXPECT_FALSE(s.state.settings.UseMessage);
}

// Songs whose words are in another format, loaded as the saver loads them.
const std::string EnhancedLrc =
    "[ti:Paper Moon]\n"
    "[00:01.00]<00:01.00>Hel<00:01.50>lo<00:02.00> moon<00:03.00>\n"
    "[00:03.20]<00:03.20>Good<00:03.70>night<00:04.50>\n";
// The same lines with one time per line and no word times, which gives kTagTime rather than
// karaoke.
const std::string LineLrc = "[00:01.00]Hello moon\n[00:03.20]Goodnight\n";
const std::string Kar = test::KaraokeMidi(
    {{0, "@TPaper Moon"}, {0, "@TNo|body"}, {960, "\\Hel"}, {480, "lo"}, {480, " moon"}});

// Every import is converted to the saver's "[mm:ss:cc]" form and gains a final empty line. That
// line is timed at the music's length, so 90000 gives "[01:30:00]". The MIDI words have no closing
// time after " moon", and all imports end as UTF-8.
TEST(ImportedWords, ComeWithTheirTypeLinesAndTimes) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    std::string bytes;
    int tagType;
    Lines lines;
    Lines times;
  } cases[] = {
      {"song.lrc",
       EnhancedLrc,
       kTagKaraoke,
       {"[00:01:00]Hel[00:01:50]lo[00:02:00] moon[00:03:00]",
        "[00:03:20]Good[00:03:70]night[00:04:50]", ""},
       {"[00:01:00]", "[00:03:20]", "[01:30:00]"}},
      {"song.lrc",
       LineLrc,
       kTagTime,
       {"[00:01:00]Hello moon", "[00:03:20]Goodnight", ""},
       {"[00:01:00]", "[00:03:20]", "[01:30:00]"}},
      {"song.kar",
       Kar,
       kTagKaraoke,
       {"[00:01:00]Hel[00:01:50]lo[00:02:00] moon", ""},
       {"[00:01:00]", "[01:30:00]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Saver s;
    s.state.settings.UseBGM = s.state.settings.UseMessage = true;
    s.state.settings.BGM = s.dir.Write("song.mp3", "");
    s.state.settings.MESSAGE = s.dir.Write(c.name, c.bytes);
    s.songs.LoadSong();
    EXPECT_TRUE(s.state.settings.UseMessage);
    EXPECT_TRUE(s.state.wordsImported);
    EXPECT_EQ(s.state.lyrics.LyricTagType, c.tagType);
    EXPECT_EQ(s.state.lyrics.LyricLines, c.lines);
    EXPECT_EQ(s.state.lyrics.LineTimes, c.times);
    EXPECT_EQ(s.state.lyrics.encoding, Encoding::Utf8);
  }
}

// Each title line becomes a message line with "|" after it, and a title's own "|" becomes "/".
// Without UseMessage, the about text is shown instead.
TEST(ImportedWords, AMidiSongsTitleLinesGreetTheSong) {
  for (bool useMessage : {true, false}) {
    Saver s;
    s.state.settings.UseBGM = true;
    s.state.settings.UseMessage = useMessage;
    s.state.settings.BGM = s.state.settings.MESSAGE = s.dir.Write("song.kar", Kar);
    s.songs.LoadSong();
    EXPECT_TRUE(s.state.playback.IsMidi);
    // "|" breaks the message line, so a title's own "|" may not.
    EXPECT_EQ(s.state.message.MessageText, useMessage ? "Paper Moon|No/body|" : AboutText());
    EXPECT_EQ(s.state.message.MessageTime, 15000);
  }
}

// A saver session on a music folder, driven by frames and keys.
struct Session : test::SessionRig {
  void Start(const std::string& ini) {
    SaverSetup setup;
    setup.width = 96;
    setup.height = 64;
    SessionRig::Start(setup, ini, 1000);
  }
  // Places the music at position and then runs one 15 ms frame.
  bool FrameAt(int position) {
    player.position = position;
    return Step(15);
  }
  void Press(int key, bool ctrl = false) { session->FormKeyDown(key, ctrl); }
  // Music and words of the folder ("" for none), played on their own.
  std::string Ini(const std::string& song, const std::string& words, bool timeTag) const {
    // An empty words name still yields a MESSAGE entry, but with UseMessage=0. bFRepeat=0 keeps
    // the song end from moving on to another file.
    return "[Option]\nUseBGM=1\nBGM=" + dir.File(song) +
           "\nUseMessage=" + (words.empty() ? "0" : "1") + "\nMESSAGE=" + dir.File(words) +
           "\nbFRepeat=0\nTimeTag=" + (timeTag ? "1" : "0") + "\n";
  }
};

// Each song reads iLyricOffset from the .qka file beside it, and "c.mp3", which has none, gets 0.
// Ctrl with VkOem6 raises the offset from 500 to 550. After Right wraps back to "a.mp3", its
// offset is 500 again.
TEST(LyricOffset, EachSongTakesItsOwn) {
  Session s;
  s.player.length = 60000;
  s.dir.Write("a.mp3", "");
  s.dir.Write("a.qka", "[Karaoke]\niLyricOffset=500\n");
  s.dir.Write("b.mp3", "");
  s.dir.Write("b.qka", "[Karaoke]\niLyricOffset=-300\n");
  s.dir.Write("c.mp3", "");
  ASSERT_NO_FATAL_FAILURE(s.Start(s.Ini("a.mp3", "", false)));
  const struct {
    int key;  // 0: the song the saver started with
    bool ctrl;
    int offset;
  } steps[] = {{0, false, 500},
               {VkOem6, true, 550},
               {VkRight, false, -300},
               {VkRight, false, 0},
               {VkRight, false, 500}};
  for (const auto& step : steps) {
    if (step.key) s.Press(step.key, step.ctrl);
    SCOPED_TRACE(FileNamePart(s.session->settings().BGM));
    EXPECT_EQ(s.session->settings().iLyricOffset, step.offset);
    // Not asserted, because the first frame after a start or a switch returns false.
    s.Step(15);  // a switch restarts the frame clock: this frame only takes the time
    ASSERT_TRUE(s.FrameAt(10000));
    // The words run behind the music by the offset, so at position 10000 with offset 500 the clock
    // is 9500.
    EXPECT_EQ(s.session->playback().LyricClock, 10000 - step.offset);
  }
}

TEST(ImportedWords, TimeEditSavesThemAsOurOwnFileThatIsFoundNextTime) {
  Session s;
  s.player.length = 60000;
  s.dir.Write("other.mp3", "");
  s.dir.Write("song.mp3", "");
  const std::string lrc = s.dir.Write("song.lrc", EnhancedLrc);
  ASSERT_NO_FATAL_FAILURE(s.Start(s.Ini("song.mp3", "song.lrc", true)));
  ASSERT_TRUE(s.FrameAt(100));
  ASSERT_EQ(s.session->CurrentLine(), 0);
  s.player.position = 3500;
  s.Press(VkSpace);
  s.Press(VkF6);
  EXPECT_EQ(s.shell.beeps, 1);
  const std::string timed = s.dir.File("song_t.txt");
  EXPECT_EQ(test::ReadAll(timed),
            "[00:00:00]Hel[00:01:50]lo[00:02:00] moon[00:03:00]\r\n"
            "[00:03:50]Good[00:03:70]night[00:04:50]\r\n");
  EXPECT_EQ(test::ReadAll(lrc), EnhancedLrc);
  EXPECT_FALSE(PathExists(s.dir.File("song_org.lrc")));
  EXPECT_FALSE(PathExists(s.dir.File("song_t_org.txt")));
  // The saved timing is the song's words from now on, at the next start too.
  EXPECT_EQ(s.session->settings().MESSAGE, timed);
  EXPECT_EQ(Profile(s.settingsPath).ReadString("Option", "MESSAGE", ""), timed);

  // Away and back: the song's words are now our own file, which the next
  // save keeps once under the backup name before rewriting it.
  s.Press(VkRight);
  s.Press(VkRight);
  EXPECT_EQ(s.session->settings().MESSAGE, timed);
  s.Step(15);
  ASSERT_TRUE(s.FrameAt(100));
  s.Press(VkF6);
  EXPECT_EQ(s.shell.beeps, 2);
  // No line was marked again, so the backup and the rewritten file hold the same text.
  EXPECT_EQ(test::ReadAll(s.dir.File("song_t_org.txt")), test::ReadAll(timed));
  EXPECT_EQ(test::ReadAll(lrc), EnhancedLrc);
}

// The offset of 1000 is ignored in time-edit mode, so LyricClock equals the music position. Space
// at 5000 marks "b" and Space at 5200 marks "c", and F6 rewrites "song.txt" in place.
TEST(LyricOffset, TimeEditMarksOnTheMusicsOwnClockWhateverTheOffset) {
  Session s;
  s.player.length = 60000;
  s.dir.Write("song.mp3", "");
  s.dir.Write("song.txt", "a\nb\nc\n");
  s.dir.Write("song.qka", "[Karaoke]\niLyricOffset=1000\n");
  ASSERT_NO_FATAL_FAILURE(s.Start(s.Ini("song.mp3", "song.txt", true)));
  ASSERT_TRUE(s.FrameAt(100));
  s.player.position = 5000;
  s.Press(VkSpace);
  // The marked line is current at once, so the next Space marks the line after it.
  ASSERT_TRUE(s.FrameAt(5100));
  EXPECT_EQ(s.session->playback().LyricClock, 5100);
  EXPECT_EQ(s.session->CurrentLine(), 1);
  s.player.position = 5200;
  s.Press(VkSpace);
  s.Press(VkF6);
  EXPECT_EQ(test::ReadAll(s.dir.File("song.txt")), "[00:00:00]a\r\n[00:05:00]b\r\n[00:05:20]c\r\n");
  // The song's offset is kept for its plays outside the time-edit mode.
  EXPECT_EQ(s.session->settings().iLyricOffset, 1000);
}

}  // namespace
}  // namespace quib
