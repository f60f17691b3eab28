#pragma once
// The state of one saver session. Only the session's own code sees it: the
// layers get a Scene made from it, the subsystems below get the parts they
// work on.
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "input/password_entry.h"
#include "lyrics/cdg_decoder.h"
#include "lyrics/lyric_state.h"
#include "platform/canvas.h"
#include "platform/zip_archive.h"
#include "session/frame_timers.h"
#include "session/message_line.h"
#include "session/saver_setup.h"
#include "sound/playback_state.h"

namespace quib {

class Clock;
class MediaPlayer;
class MasterVolume;
class ShellServices;

struct SessionState {
  RunMode runMode = RunMode::Saver;
  Settings settings;
  LyricState lyrics;
  PlaybackState playback;
  MessageLine message;
  PasswordEntry password;

  std::vector<std::string> MusicFiles;  // the song catalogue, built on first use
  std::vector<std::string> ImageFiles;  // the current song's pictures
  // The words came from another format than our own: the time-edit mode
  // then saves our own file beside the music and leaves theirs alone.
  bool wordsImported = false;
  // The song's title and artist lines from its words file ("|" after each),
  // empty when it has none.
  std::string songNotice;
  // The part of it that says what the song lacks (a zip without pictures,
  // music that would not open), which the song keys show under the list.
  std::string songProblems;

  // The pictures of a CD+G song, which take the place of its words; null
  // for other songs.
  std::unique_ptr<CdgDecoder> cdg;
  // The time-edit mode is set aside while a CD+G song plays (there are no
  // lines to time) and comes back with the next song that has words.
  bool timeEditHeld = false;
  // The settings asked for music but the song's would not open: it runs on
  // the frames' clock, folder play still moves on, and the next song tries
  // its music again.
  bool musicFailed = false;
  // Where a zipped song's music is unpacked for the player: a private folder,
  // emptied when the next song loads and removed at the end.
  ScratchFolder scratch;

  int CurrentLine = -1;
  bool ShowNextLine = true;
  bool RewindArmed = false;  // the highlighted line was drawn since the last take-back
  bool ShowObject = false;

  FrameClock frameClock;
  MessageTimer messageTimer;
  PasswordTimer passwordTimer;

  Point StartCursorPos;
  int Season = 0;       // 0 none, 1 New Year's Day, 4 Christmas
  int SavedVolume = 0;  // master volume before the saver changed it

  Canvas mascot;  // Image1: the mascot picture as prepared at start
  Canvas banner;  // Image2: the 200 x 50 title banner

  std::string settingsPath;  // the settings file in use
  // What the settings dialog would hold for the file: a song switch applies
  // its music choice to these and writes them whole. Saver mode only.
  bool songSwitchReady = false;
  // Playing the demo songs on a first run: a song switch then leaves the
  // settings file alone, which the user has not made yet.
  bool demoRun = false;
  // Drawing for a screen-saver daemon or a locker, which own the keys.
  bool keysElsewhere = false;
  Settings switchValues;

  // Services; any may be null in a test that does not need it.
  Clock* clock = nullptr;
  MediaPlayer* player = nullptr;
  MasterVolume* volume = nullptr;
  ShellServices* shell = nullptr;
};

}  // namespace quib
