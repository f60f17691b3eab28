/*
 * Tests the saver's key handler by pressing keys on a Rig of fakes and checking the settings, the
 * message line and the counters on the fake shell, player, mixer and song switcher. Each case
 * builds its own Rig, so every press starts from the Rig's default settings unless the test sets a
 * field first. Parameterized suites cover the look toggles, which keys ask to close and the song
 * keys. Table loops cover ranges, overflow, volume, seeking, the lyric offset, password entry and
 * time-edit mode. MusicFolder and TimeEdit extend Rig with a real folder and song loader, or with
 * lyrics prepared for time editing.
 */
#include "session/key_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "config/per_song_settings.h"
#include "config/settings_file.h"
#include "config/song_switch.h"
#include "input/time_edit.h"
#include "input/virtual_keys.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "render/overlays.h"
#include "session/song_loader.h"
#include "session_fakes.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::Rig;

// One key and the message expected after each of its presses in turn, starting from the Rig's
// defaults.
struct CycleCase {
  const char* name;
  int key;
  std::vector<std::string> messages;  // after each press, in order
};

class KeyCycles : public testing::TestWithParam<CycleCase> {};

TEST_P(KeyCycles, StepsTheValueAndReportsIt) {
  const CycleCase& c = GetParam();
  // The same cycle must hold with and without Ctrl. A fresh Rig for each pass puts the second pass
  // back at the defaults.
  for (bool ctrl : {false, true}) {
    Rig rig;
    for (const std::string& expected : c.messages) {
      rig.Press(c.key, ctrl);
      EXPECT_EQ(rig.Message(), expected) << (ctrl ? "with Ctrl" : "without Ctrl");
    }
    // None of these command keys may ask to close the saver.
    EXPECT_EQ(rig.shell.closeRequests, 0);
  }
}

// Start values are the saver's defaults: ShowNextLine on, iBackT 1.
INSTANTIATE_TEST_SUITE_P(
    Toggles, KeyCycles,
    testing::Values(CycleCase{"Debug", VkD, {"DebugMode : 1", "DebugMode : 0"}},
                    CycleCase{"NextLine", VkN, {"NextMessage : 0", "NextMessage : 1"}},
                    CycleCase{"TextBack",
                              VkT,
                              {"TextBack : 1", "TextBack : 2", "TextBack : 3", "TextBack : 0"}},
                    CycleCase{"Noise",
                              VkZ,
                              {"NoiseType : 1", "NoiseType : 2", "NoiseType : 3", "NoiseType : 0"}},
                    CycleCase{"Images",
                              VkI,
                              {"ImageDspType : 1", "ImageDspType : 2", "ImageDspType : 3",
                               "ImageDspType : 4", "ImageDspType : 5", "ImageDspType : 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The look keys step through exactly the values the settings table gives
// their key, the same range the dialog's lists are held to.
TEST(KeyCommands, LookKeysCycleThroughTheTablesRange) {
  // A pointer to member lets one loop set and read a different Settings field for each key.
  const struct {
    int key;
    int Settings::*field;
    const char* label;
  } keys[] = {{VkT, &Settings::TextBack, "TextBack"},
              {VkZ, &Settings::iNoiseT, "NoiseType"},
              {VkI, &Settings::GazStyle, "ImageDspType"},
              {VkS, &Settings::iBackT, "SceneStyle"}};
  for (const auto& k : keys) {
    // The assert needs at least two values, so that the cycle below has a step and a wrap.
    const ValueRange range = SettingRange(k.field);
    ASSERT_LT(range.minValue, range.maxValue) << k.label;
    std::vector<int> expected, seen;
    // The expected order from minValue is min+1 up to max, then back to min. For a range of 0..3
    // this gives 1, 2, 3, 0.
    for (int v = range.minValue + 1; v <= range.maxValue; ++v) expected.push_back(v);
    expected.push_back(range.minValue);
    Rig rig;
    rig.state.settings.*k.field = range.minValue;
    // There is one press per expected value, so the last press must wrap back to minValue.
    for (size_t i = 0; i < expected.size(); ++i) {
      rig.Press(k.key);
      seen.push_back(rig.state.settings.*k.field);
    }
    EXPECT_EQ(seen, expected) << k.label;
  }
}

TEST(KeyCommands, LookKeysStepOutOfRangeValuesWithoutOverflow) {
  // Values straight from a settings or per-song file; the largest int steps
  // on as if the sum had room, every other value as it always did.
  struct Case {
    int key;
    int Settings::*field;
    const char* label;
    int start, expected;
  };
  constexpr int Max = std::numeric_limits<int>::max();
  constexpr int Min = std::numeric_limits<int>::min();
  // The expected values match start + 1 taken modulo the field's count of values, with C++'s
  // truncating remainder and computed as if start + 1 could not overflow. For SceneStyle the count
  // is 5: 7 gives 8 % 5 = 3, and Max gives 2^31 % 5 = 3. Min gives -2147483647 % 5 = -2, and -1
  // gives 0. For ImageDspType the count is 6, so Max gives 2.
  const Case cases[] = {
      {VkT, &Settings::TextBack, "TextBack", Max, 0},
      {VkT, &Settings::TextBack, "TextBack", Min, -3},
      {VkT, &Settings::TextBack, "TextBack", -1, 0},
      {VkT, &Settings::TextBack, "TextBack", -2, -1},
      {VkT, &Settings::TextBack, "TextBack", 2, 3},
      {VkZ, &Settings::iNoiseT, "NoiseType", Max, 0},
      {VkZ, &Settings::iNoiseT, "NoiseType", Min, -3},
      {VkZ, &Settings::iNoiseT, "NoiseType", -1, 0},
      {VkZ, &Settings::iNoiseT, "NoiseType", 3, 0},
      {VkI, &Settings::GazStyle, "ImageDspType", Max, 2},
      {VkI, &Settings::GazStyle, "ImageDspType", Min, -1},
      {VkI, &Settings::GazStyle, "ImageDspType", -1, 0},
      {VkI, &Settings::GazStyle, "ImageDspType", 4, 5},
      {VkS, &Settings::iBackT, "SceneStyle", Max, 3},
      {VkS, &Settings::iBackT, "SceneStyle", Min, -2},
      {VkS, &Settings::iBackT, "SceneStyle", -1, 0},
      {VkS, &Settings::iBackT, "SceneStyle", 4, 0},
      {VkS, &Settings::iBackT, "SceneStyle", 7, 3},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.state.settings.*c.field = c.start;
    rig.Press(c.key);
    EXPECT_EQ(rig.state.settings.*c.field, c.expected) << c.label << " from " << c.start;
    // The message shows the stepped value under the same label as in the cycle tests.
    EXPECT_EQ(rig.Message(), std::string(c.label) + " : " + std::to_string(c.expected));
  }
}

TEST(KeyCommands, PAndSStepTheLookOnlyWithoutCtrl) {
  Rig rig;
  // ShowObject starts off, so the first plain P turns it on.
  rig.Press(VkP);
  EXPECT_EQ(rig.Message(), "QuibObject : 1");
  rig.Press(VkS);
  rig.Press(VkS);
  rig.Press(VkS);
  rig.Press(VkS);
  EXPECT_EQ(rig.Message(), "SceneStyle : 0");  // 1 -> 2 -> 3 -> 4 -> 0

  // The message is cleared so that the check below proves the Ctrl presses wrote nothing.
  rig.state.message.MessageText.clear();
  rig.Press(VkP, true);  // lyrics are off: the export does nothing, and nothing else happens
  rig.Press(VkS, true);
  // ShowObject and iBackT keep the values the plain presses left: Ctrl+P and Ctrl+S step nothing.
  EXPECT_TRUE(rig.state.ShowObject);
  EXPECT_EQ(rig.state.settings.iBackT, 0);
  EXPECT_EQ(rig.Message(), "");
  EXPECT_EQ(rig.shell.closeRequests, 0);
}

TEST(KeyCommands, CtrlPAndCtrlSExportInsteadOfSteppingTheLook) {
  test::TempDir dir;
  Rig rig;
  // The exports are named after the BGM file and written beside it in the temporary folder.
  rig.state.settings.BGM = dir.Write("song.mp3", "");
  rig.state.lyrics.LyricLines = {"[00:01:00]Hello", ""};
  rig.state.lyrics.LyricTagType = 2;

  // Lyrics off: no file is written and the message line keeps its text.
  rig.state.settings.UseMessage = false;
  // The message is preset so the test can see that the refused export leaves it in place.
  rig.state.message.MessageText = "NoiseType : 1";
  rig.Press(VkS, true);
  rig.Press(VkP, true);
  std::vector<std::string> files;
  // Only the song file is listed, so neither Ctrl press created an export.
  ASSERT_TRUE(ListFolder(dir.path(), "*", files));
  EXPECT_EQ(files, std::vector<std::string>{"song.mp3"});
  EXPECT_EQ(rig.Message(), "NoiseType : 1");

  rig.state.settings.UseMessage = true;
  rig.Press(VkS, true);
  // iBackT keeps its default of 1: Ctrl+S exported and did not step the scene.
  EXPECT_EQ(rig.state.settings.iBackT, 1);
  EXPECT_TRUE(PathExists(dir.File("song_safe.txt")));
  EXPECT_EQ(rig.Message(), "\"song_safe.txt\" save completed.");

  rig.Press(VkP, true);
  // ShowObject keeps its default of off, because Ctrl+P did not toggle it.
  EXPECT_FALSE(rig.state.ShowObject);
  EXPECT_TRUE(PathExists(dir.File("song_plain.txt")));
  EXPECT_EQ(rig.Message(), "\"song_plain.txt\" save completed.");
  EXPECT_EQ(rig.shell.closeRequests, 0);
}

TEST(KeyCommands, QuickReferenceIsEighteenLinesForTenSeconds) {
  Rig rig;
  rig.Press(VkReturn);
  // The quick reference is one message of '|'-separated lines, starting with the Debug key.
  EXPECT_EQ(SplitMessageLines(rig.Message()).size(), 18u);
  EXPECT_EQ(rig.Message().substr(0, 14), "D : DebugMode|");
  EXPECT_EQ(rig.state.message.MessageTime, 10000);
}

// One key press, with StopOnKey and TimeTag set for it, and the number of close requests it must
// cause.
struct CloseCase {
  const char* name;
  int key;
  bool ctrl;
  bool stopOnKey;
  bool timeTag;
  int closeRequests;
};

class StopOnKey : public testing::TestWithParam<CloseCase> {};

TEST_P(StopOnKey, OnlyNonCommandKeysEndTheSaver) {
  const CloseCase& c = GetParam();
  Rig rig;
  rig.state.settings.StopOnKey = c.stopOnKey;
  rig.state.settings.TimeTag = c.timeTag;
  rig.Press(c.key, c.ctrl);
  EXPECT_EQ(rig.shell.closeRequests, c.closeRequests);
}

// Q closes only without Ctrl, outside time edit and with StopOnKey. An unnamed key and plain F9
// close like any other key. The Ctrl key alone does not. Esc closes even with StopOnKey off in
// time edit. Command keys never close.
INSTANTIATE_TEST_SUITE_P(
    Keys, StopOnKey,
    testing::Values(CloseCase{"Q", VkQ, false, true, false, 1},
                    CloseCase{"QWithCtrl", VkQ, true, true, false, 0},
                    CloseCase{"QInTimeEdit", VkQ, false, true, true, 0},
                    CloseCase{"QWithoutStopOnKey", VkQ, false, false, false, 0},
                    CloseCase{"UnnamedKey", 0, false, true, false, 1},
                    CloseCase{"F9WithoutCtrl", VkF9, false, true, false, 1},
                    CloseCase{"CtrlKeyItself", VkControl, false, true, false, 0},
                    CloseCase{"EscOnce", VkEscape, false, true, false, 1},
                    CloseCase{"EscInTimeEditWithCtrl", VkEscape, true, false, true, 1},
                    CloseCase{"SpaceInTimeEdit", VkSpace, false, true, true, 0},
                    CloseCase{"Enter", VkReturn, false, true, false, 0},
                    CloseCase{"D", VkD, false, true, false, 0},
                    CloseCase{"L", VkL, false, true, false, 0},
                    CloseCase{"Numpad4", VkNumpad4, false, true, false, 0},
                    CloseCase{"Right", VkRight, false, true, false, 0},
                    CloseCase{"CtrlLeft", VkLeft, true, true, false, 0},
                    CloseCase{"Down", VkDown, false, true, false, 0},
                    CloseCase{"CtrlF9", VkF9, true, true, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds n paths whose two-digit numbers sort in the same order as their indexes.
std::vector<std::string> Catalogue(int n) {
  std::vector<std::string> files;
  for (int i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/music/song%02d.mp3", i);
    files.push_back(name);
  }
  return files;
}

TEST(PlayList, KeepsTheCurrentSongAsTheLastOfTwentyOneLines) {
  const auto files = Catalogue(30);
  // The current song is found even though its case differs from the entry. Its position is shown
  // counting from 1: entry 25 gives [26/30].
  const std::string text = PlayListText(files, "/MUSIC/SONG25.MP3");
  const auto lines = SplitMessageLines(text);
  // One header plus a window of 21 entries ending at the current song: 25 - 20 = 5, so song05
  // through song25.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "[26/30]");
  // Songs other than the current one are indented four spaces, and the current one is marked with
  // "> ".
  EXPECT_EQ(lines[1], "    song05.mp3");
  EXPECT_EQ(lines[20], "    song24.mp3");
  EXPECT_EQ(lines[21], "> song25.mp3");
}

TEST(PlayList, ListsFromTheTopWhileTheCurrentSongIsNearIt) {
  // At index 20 the window starts at entry 0, so the current song still ends the 21 entries.
  const std::string text = PlayListText(Catalogue(30), "/music/song20.mp3");
  const auto lines = SplitMessageLines(text);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[1], "    song00.mp3");
  EXPECT_EQ(lines[21], "> song20.mp3");
}

TEST(PlayList, SongOutsideTheCatalogueIsNumberZeroAndUnmarked) {
  const std::string text = PlayListText(Catalogue(3), "/music/notes.txt");
  // A song not found counts as number 0, no line is marked, and every line, the header included,
  // ends with '|'.
  EXPECT_EQ(text, "[0/3]|    song00.mp3|    song01.mp3|    song02.mp3|");
}

TEST(PlayList, LBuildsTheCatalogueAndDrawsAtOnce) {
  Rig rig;
  rig.songs.folder = Catalogue(3);
  rig.state.settings.BGM = "/music/song01.mp3";
  rig.Press(VkL);
  EXPECT_EQ(rig.Message(), "[2/3]|    song00.mp3|> song01.mp3|    song02.mp3|");
  // framesNow counts frames drawn at once, so the list appears without waiting for the frame
  // timer.
  EXPECT_EQ(rig.shell.framesNow, 1);
}

struct SongStepCase {
  const char* name;
  int key;
  bool ctrl;
  std::string expectedBgm;
};

class SongKeys : public testing::TestWithParam<SongStepCase> {};

// From song00 in three songs, the back keys wrap to song02 and the forward keys go to song01,
// whether or not Ctrl is held. The fake checks that the timer and the music were stopped before
// the song was selected.
TEST_P(SongKeys, SelectWithTimerAndMusicStoppedThenShowTheList) {
  const SongStepCase& c = GetParam();
  Rig rig;
  rig.songs.folder = Catalogue(3);
  rig.state.settings.UseBGM = true;
  rig.state.settings.BGM = "/music/song00.mp3";
  rig.player.playing = true;
  rig.Press(c.key, c.ctrl);
  EXPECT_EQ(rig.state.settings.BGM, c.expectedBgm);
  ASSERT_EQ(rig.songs.selected, std::vector<std::string>{c.expectedBgm});
  EXPECT_TRUE(rig.songs.stoppedBeforeSelect);
  // The list shown afterwards marks the newly selected song.
  EXPECT_NE(rig.Message().find("> " + FileNamePart(c.expectedBgm)), std::string::npos);
  EXPECT_EQ(rig.shell.framesNow, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SongKeys,
    testing::Values(SongStepCase{"Left", VkLeft, false, "/music/song02.mp3"},
                    SongStepCase{"Four", Vk4, true, "/music/song02.mp3"},
                    SongStepCase{"Numpad4", VkNumpad4, false, "/music/song02.mp3"},
                    SongStepCase{"Right", VkRight, false, "/music/song01.mp3"},
                    SongStepCase{"Six", Vk6, false, "/music/song01.mp3"},
                    SongStepCase{"Numpad6", VkNumpad6, true, "/music/song01.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

// UseBGM is off by default, so the song keys select nothing, show nothing and draw nothing.
TEST(SongKeysFail, WithoutMusicNothingHappens) {
  Rig rig;
  rig.songs.folder = Catalogue(3);
  rig.state.settings.BGM = "/music/song00.mp3";
  rig.Press(VkRight);
  EXPECT_TRUE(rig.songs.selected.empty());
  EXPECT_EQ(rig.Message(), "");
  EXPECT_EQ(rig.shell.framesNow, 0);
}

// The fake restarts the frame timer only for an accepted song, so a refusal leaves it stopped. The
// list still shows the new position.
TEST(SongKeysFail, RefusedSongLeavesTimerStoppedAndStillShowsTheList) {
  Rig rig;
  rig.songs.folder = Catalogue(3);
  rig.songs.accept = false;
  rig.state.settings.UseBGM = true;
  rig.state.settings.BGM = "/music/song00.mp3";
  rig.Press(VkRight);
  EXPECT_FALSE(rig.shell.running);
  EXPECT_EQ(rig.Message().substr(0, 6), "[2/3]|");
}

// PickSong returns an empty path for an empty catalogue. The current song, the player and the
// timer stay as they were.
TEST(SongKeysFail, UnreadableFolderKeepsTheSongPlaying) {
  Rig rig;  // empty folder: nothing to pick
  rig.state.settings.UseBGM = true;
  rig.state.settings.BGM = "/music/song00.mp3";
  rig.player.playing = true;
  rig.Press(VkLeft);
  EXPECT_EQ(rig.state.settings.BGM, "/music/song00.mp3");
  EXPECT_TRUE(rig.songs.selected.empty());
  EXPECT_TRUE(rig.player.playing);
  EXPECT_TRUE(rig.shell.running);
}

// The song keys over a real folder, through the real catalogue and song
// switch, with a settings file of their own.
struct MusicFolder : Rig {
  // dir is declared before settingsPath because members are initialized in declaration order, and
  // settingsPath is built from dir.
  test::TempDir dir;
  const std::string settingsPath = dir.File("QUIBKARAOKE.ini");
  SongLoader loader{state, nullptr};
  // The real song loader replaces the Rig's fake switcher. Press below sends keys here rather than
  // to Rig::keys.
  KeyCommands folderKeys{state, loader};
  explicit MusicFolder(const std::vector<std::string>& names) {
    for (const std::string& name : names) dir.Write("music/" + name, "");
    state.settingsPath = settingsPath;
    state.settings.UseBGM = true;
    // The first name becomes the current song, so names must not be empty.
    state.settings.BGM = dir.File("music/" + names.front());
  }
  // What the saver does at start: the switch takes the dialog's values of the file as it is now.
  void ReadySwitch() {
    // The switch takes a snapshot of the file's dialog values. Tests that change the file first
    // call this afterwards.
    state.switchValues = DialogValues(settingsPath);
    state.songSwitchReady = true;
  }
  void Press(int key, bool ctrl = false) { folderKeys.FormKeyDown(key, ctrl); }
  std::string Song() const { return FileNamePart(state.settings.BGM); }
};

TEST(SongKeysOverAFolder, NamesEqualButForCaseAreEachVisitedOnce) {
  // Catalogue order: A.wav, a.wav, b.wav.
  const struct {
    int key;
    std::vector<std::string> songs;
    std::vector<std::string> lists;
  } cases[] = {
      {VkRight,
       {"a.wav", "b.wav", "A.wav"},
       {"[2/3]|    A.wav|> a.wav|    b.wav|", "[3/3]|    A.wav|    a.wav|> b.wav|",
        "[1/3]|> A.wav|    a.wav|    b.wav|"}},
      {VkNumpad4,
       {"b.wav", "a.wav", "A.wav"},
       {"[3/3]|    A.wav|    a.wav|> b.wav|", "[2/3]|    A.wav|> a.wav|    b.wav|",
        "[1/3]|> A.wav|    a.wav|    b.wav|"}},
  };
  // Each key must visit every song once before wrapping to A.wav, even where two names differ only
  // in case.
  for (const auto& c : cases) {
    MusicFolder f({"A.wav", "a.wav", "b.wav"});
    f.ReadySwitch();
    for (size_t i = 0; i < c.songs.size(); ++i) {
      f.Press(c.key);
      EXPECT_EQ(f.Song(), c.songs[i]) << c.key << " press " << i + 1;
      // The player must have opened the song that BGM now names.
      EXPECT_EQ(f.player.fileName, f.state.settings.BGM);
      EXPECT_EQ(f.Message(), c.lists[i]) << c.key << " press " << i + 1;
    }
  }
}

TEST(SongKeysOverAFolder, RefusedSettingsWriteIsShownUnderTheList) {
  MusicFolder f({"a.mp3", "b.mp3"});
  const std::string settings = "[Option]\r\nUseBGM=1\r\n";
  f.dir.Write("QUIBKARAOKE.ini", settings);
  ::chmod(f.settingsPath.c_str(), 0400);  // refused even to root
  f.ReadySwitch();
  // The song still switches and plays when the settings file cannot be written.
  f.Press(VkRight);
  EXPECT_EQ(f.Song(), "b.mp3");
  EXPECT_TRUE(f.player.playing);
  // The refusal is added to the end of the list, and the file keeps its old contents.
  EXPECT_EQ(f.Message(), "[2/2]|    a.mp3|> b.mp3|" + WriteRefusedText(f.settingsPath));
  EXPECT_EQ(test::ReadAll(f.settingsPath), settings);

  // A switch that saves again shows the list alone.
  ::chmod(f.settingsPath.c_str(), 0600);
  f.Press(VkRight);
  // The next forward press wraps to a.mp3. With the file writable again, the message is the list
  // alone.
  EXPECT_EQ(f.Message(), "[1/2]|> a.mp3|    b.mp3|");
}

struct VolumeCase {
  uint32_t start;
  int key;
  uint32_t expected;
};

// The Rig's mixer range makes the raw value a percentage. Up from 47 lands on 50, not 52, so the
// step lands on a multiple of five. The ends hold at 0 and 100.
TEST(KeyCommands, VolumeStepsByFive) {
  for (const VolumeCase& c : {VolumeCase{47, VkUp, 50}, VolumeCase{100, VkUp, 100},
                              VolumeCase{3, VkDown, 0}, VolumeCase{50, VkDown, 45}}) {
    Rig rig;
    rig.mixer.raw = c.start;
    rig.Press(c.key);
    EXPECT_EQ(rig.mixer.raw, c.expected) << c.start;
    EXPECT_EQ(rig.Message(), "Master Volume : " + std::to_string(c.expected));
  }
}

TEST(KeyCommands, CtrlArrowsSeekOnlyWhilePlaying) {
  struct Case {
    int key;
    bool playing;
    bool midi;
    int position;
    int expectedStart;  // -1: the player was not touched
    const char* message;
  };
  // Seeking is clamped at both ends: 1500 rewinds to 0, and 178500 forwards only to 179000 with
  // the Rig's length of 180000. Without playing music, or with MIDI, the player is left alone.
  for (const Case& c :
       {Case{VkLeft, true, false, 1500, 0, "Rewind!"},
        Case{VkRight, true, false, 178500, 179000, "Fastforward!"},
        Case{VkRight, false, false, 5000, -1, ""}, Case{VkLeft, true, true, 5000, -1, ""}}) {
    Rig rig;
    rig.state.settings.UseBGM = true;
    rig.songs.folder = Catalogue(3);
    rig.state.settings.BGM = "/music/song00.mp3";
    rig.state.playback.IsMidi = c.midi;
    rig.player.playing = c.playing;
    rig.player.position = c.position;
    rig.Press(c.key, true);
    EXPECT_EQ(rig.player.lastStart, c.expectedStart) << c.key << " at " << c.position;
    EXPECT_EQ(rig.Message(), c.message);
    // Ctrl with an arrow seeks, and never switches the song.
    EXPECT_TRUE(rig.songs.selected.empty());
  }
}

TEST(KeyCommands, CtrlF9SavesTheLookOnlyWithMusic) {
  for (bool useBgm : {true, false}) {
    test::TempDir dir;
    Rig rig;
    rig.state.settings.UseBGM = useBgm;
    rig.state.settings.BGM = dir.Write("song.mp3", "");
    rig.state.settings.TextBack = 2;
    rig.state.settings.iNoiseT = 1;
    rig.state.settings.iNoiseC = 3;
    rig.state.settings.iBackT = 4;
    // Each Ctrl+] adds 50, so two presses set the lyric offset to 100, which the saved file must
    // then hold.
    rig.Press(VkOem6, true);
    rig.Press(VkOem6, true);
    // The message is cleared so that, without music, the check can see that Ctrl+F9 wrote nothing.
    rig.state.message.MessageText.clear();
    rig.Press(VkF9, true);
    EXPECT_EQ(PathExists(dir.File("song.qka")), useBgm);
    EXPECT_EQ(rig.Message(), useBgm ? "\"song.qka\" save completed." : "");
    if (!useBgm) continue;
    // The look and the words' offset, each where the next load reads it.
    const Profile saved(dir.File("song.qka"));
    EXPECT_EQ(saved.ReadInteger("Option", "TextBack", -1), 2);
    EXPECT_EQ(saved.ReadInteger("Effect", "iNoiseT", -1), 1);
    EXPECT_EQ(saved.ReadInteger("Effect", "iNoiseC", -1), 3);
    EXPECT_EQ(saved.ReadInteger("Effect", "iBackT", -1), 4);
    EXPECT_EQ(saved.ReadInteger("Karaoke", "iLyricOffset", -1), 100);
    EXPECT_EQ(ReadLyricOffset(rig.state.settings.BGM), 100);
  }
}

TEST(KeyCommands, CtrlBracketsMoveTheSongsWordsFiftyMsWithinAMinute) {
  constexpr int Max = std::numeric_limits<int>::max();
  constexpr int Min = std::numeric_limits<int>::min();
  const struct {
    int start, key, offset;
  } cases[] = {
      {0, VkOem6, 50},          {0, VkOem4, -50},       {120, VkOem4, 70},
      {59980, VkOem6, 60000},   {60000, VkOem6, 60000}, {-59990, VkOem4, -60000},
      {-60000, VkOem6, -59950}, {Max, VkOem4, 60000},   {Min, VkOem6, -60000},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.state.settings.iLyricOffset = c.start;
    rig.Press(c.key, true);
    EXPECT_EQ(rig.state.settings.iLyricOffset, c.offset) << c.start << " key " << c.key;
    EXPECT_EQ(rig.Message(), "LyricOffset : " + std::to_string(c.offset));
    EXPECT_EQ(rig.shell.closeRequests, 0);
  }
  // Without Ctrl a bracket is no command: the offset and the message line
  // stay, and, like F9 without Ctrl, the key ends the saver as any other.
  for (bool stopOnKey : {true, false}) {
    for (int key : {VkOem4, VkOem6}) {
      Rig rig;
      rig.state.settings.StopOnKey = stopOnKey;
      rig.state.settings.iLyricOffset = 300;
      rig.state.message.MessageText = "before";
      rig.Press(key);
      EXPECT_EQ(rig.state.settings.iLyricOffset, 300);
      EXPECT_EQ(rig.Message(), "before");
      EXPECT_EQ(rig.shell.closeRequests, stopOnKey ? 1 : 0);
    }
  }
}

TEST(KeyCommands, PasswordEntryTakesEveryKey) {
  Rig rig;
  rig.state.password.PasswordMode = true;
  rig.state.settings.UseBGM = true;
  rig.songs.folder = Catalogue(3);
  rig.state.settings.BGM = "/music/song00.mp3";
  // In password mode letter keys are typed, not run. The arrows and Up add nothing to the input.
  for (int key : {VkD, VkT, VkQ, VkRight, VkL, VkUp}) rig.Press(key);
  rig.Press(VkS, true);
  EXPECT_FALSE(rig.state.settings.Debug);
  EXPECT_EQ(rig.state.settings.TextBack, 0);
  EXPECT_TRUE(rig.songs.selected.empty());
  EXPECT_EQ(rig.mixer.writeCount, 0);
  EXPECT_EQ(rig.shell.closeRequests, 0);
  // The Ctrl+S press still types S, so the input is the five letters.
  EXPECT_EQ(rig.state.password.PasswordInput, "DTQLS");
}

TEST(KeyCommands, PasswordPromptAsksToCloseOnlyForTheRightPassword) {
  struct Case {
    std::vector<int> keys;  // typed before Enter
    int closeRequests;
    const char* message;
  };
  // Enter compares the typed input with settings.Password. A match asks to close with no message,
  // and a mismatch shows the error instead.
  for (const Case& c : {Case{{'O', 'K'}, 1, ""}, Case{{'N', 'O'}, 0, "Password incorrect. (1)"}}) {
    Rig rig;
    rig.state.settings.Password = "OK";
    rig.state.password.PasswordMode = true;
    for (int key : c.keys) rig.Press(key);
    rig.Press(VkReturn);
    EXPECT_EQ(rig.shell.closeRequests, c.closeRequests) << c.message;
    EXPECT_EQ(rig.Message(), c.message);
  }
}

using Lines = std::vector<std::string>;

// The time-edit mode on the lines given, with music and lyrics on, right
// after the first frame: line 0 current and its highlight drawn.
struct TimeEdit : Rig {
  explicit TimeEdit(Lines lines, const std::string& lyricsPath = "/lyrics/song.txt") {
    state.settings.TimeTag = true;
    state.settings.UseBGM = true;
    state.settings.UseMessage = true;
    state.settings.MESSAGE = lyricsPath;
    state.lyrics.LyricLines = std::move(lines);
    state.lyrics.LyricLines.push_back("");  // what loading appends
    PrepareTimeEdit(state.lyrics, state.settings);
    player.playing = true;
    FrameDrawn();
  }
  // What a frame does in this mode: the line whose time has been recorded
  // becomes current, and its highlight is drawn.
  void FrameDrawn() {
    // This advances CurrentLine to the last line with a recorded time.
    while (state.CurrentLine + 1 < static_cast<int>(state.lyrics.LineTimes.size()))
      ++state.CurrentLine;
    // An armed rewind stands for a drawn highlight. It allows one Backspace, which disarms it.
    state.RewindArmed = true;
  }
  void SpaceAt(int ms) {
    player.position = ms;
    Press(VkSpace);
  }
  const Lines& LyricLines() const { return state.lyrics.LyricLines; }
  const Lines& LineTimes() const { return state.lyrics.LineTimes; }
};

TEST(TimeEditKeys, BackspaceTakesAMarkBackOncePerDrawnHighlight) {
  TimeEdit s({"a", "b", "c"});
  // 5230 ms is recorded as [00:05:23]: minutes, seconds and hundredths.
  s.SpaceAt(5230);
  s.FrameDrawn();
  s.SpaceAt(8000);
  s.FrameDrawn();
  ASSERT_EQ(s.state.CurrentLine, 2);

  s.Press(VkBack);
  s.Press(VkBack);  // the same highlight: ignored
  EXPECT_EQ(s.state.CurrentLine, 1);
  EXPECT_EQ(s.LyricLines()[2], "c");
  EXPECT_EQ(s.LineTimes(), (Lines{"[00:00:00]", "[00:05:23]"}));
  EXPECT_EQ(s.player.lastStart, 5230);
  EXPECT_FALSE(s.state.RewindArmed);

  s.FrameDrawn();
  s.Press(VkBack);
  EXPECT_EQ(s.state.CurrentLine, 0);
  EXPECT_EQ(s.LyricLines()[1], "b");
  EXPECT_EQ(s.LineTimes(), Lines{"[00:00:00]"});
  EXPECT_EQ(s.player.lastStart, 0);

  s.FrameDrawn();
  s.player.position = 3000;
  s.Press(VkBack);  // on the first line: only back to the start
  EXPECT_EQ(s.state.CurrentLine, 0);
  EXPECT_EQ(s.LyricLines()[0], "[00:00:00]a");
  EXPECT_EQ(s.player.position, 0);
}

TEST(TimeEditKeys, SpaceRecordsTheMusicPositionAndOnlyNonMidiGoesBack) {
  // MIDI music is timed on the frame clock, and its position cannot be set back.
  struct Case {
    bool midi;
    const char* marked;
    const char* afterBack;
    int lastStart;  // -1: the player was not touched
  };
  for (const Case& c :
       {Case{false, "[00:09:99]b", "b", 0}, Case{true, "[00:01:23]b", "[00:01:23]b", -1}}) {
    SCOPED_TRACE(c.midi ? "MIDI" : "not MIDI");
    TimeEdit s({"a", "b"});
    s.state.playback.IsMidi = c.midi;
    s.state.playback.PlayPosition = 1234;
    s.SpaceAt(9999);
    EXPECT_EQ(s.LyricLines()[1], c.marked);

    s.FrameDrawn();
    s.Press(VkBack);
    EXPECT_EQ(s.LyricLines()[1], c.afterBack);
    EXPECT_EQ(s.state.RewindArmed, c.midi);
    EXPECT_EQ(s.player.lastStart, c.lastStart);
  }
}

TEST(TimeEditKeys, NeedMusicAndLyrics) {
  for (bool Settings::*off : {&Settings::UseBGM, &Settings::UseMessage}) {
    test::TempDir dir;
    const std::string path = dir.Write("song.txt", "a\r\nb\r\nc\r\n");
    TimeEdit s({"a", "b", "c"}, path);
    s.SpaceAt(5230);
    s.FrameDrawn();
    // With either feature turned off after one mark, Space, Backspace and F6 must all do nothing.
    s.state.settings.*off = false;

    s.SpaceAt(8000);
    s.Press(VkBack);
    s.Press(VkF6);
    // Only the marks made before the switch remain, and c stays unmarked.
    EXPECT_EQ(s.LyricLines(), (Lines{"[00:00:00]a", "[00:05:23]b", "c", ""}));
    EXPECT_EQ(s.state.CurrentLine, 1);
    EXPECT_TRUE(s.state.RewindArmed);
    EXPECT_EQ(s.player.lastStart, -1);
    EXPECT_EQ(test::ReadAll(path), "a\r\nb\r\nc\r\n");
    // F6 neither rewrote the lyrics file nor left a song_org.txt beside it.
    EXPECT_FALSE(PathExists(dir.File("song_org.txt")));
    EXPECT_EQ(s.shell.beeps, 0);
    EXPECT_EQ(s.shell.closeRequests, 0);
    EXPECT_EQ(s.Message(), "");
  }
}

TEST(TimeEditKeys, F6BeepsOnlyWhenTheLyricsWereSaved) {
  for (bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable" : "read-only");
    test::TempDir dir;
    const std::string path = dir.Write("song.txt", "a\r\nb\r\n");
    if (!writable) ::chmod(path.c_str(), 0444);  // refused even to root
    TimeEdit s({"a", "b"}, path);
    s.SpaceAt(5230);
    s.Press(VkF6);
    // A successful F6 writes each marked line with CRLF endings and beeps once. A refused write
    // leaves the file unchanged and shows its path in the message.
    EXPECT_EQ(test::ReadAll(path), writable ? "[00:00:00]a\r\n[00:05:23]b\r\n" : "a\r\nb\r\n");
    EXPECT_EQ(s.shell.beeps, writable ? 1 : 0);
    EXPECT_EQ(s.Message().find(path) != std::string::npos, !writable) << s.Message();
  }
}

}  // namespace
}  // namespace quib
