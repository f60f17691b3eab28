#pragma once
// What the window tells the session at creation.
#include <string>

#include "platform/canvas.h"

namespace quib {

enum class RunMode { Preview = 0, Configure = 1, Saver = 2, ChangePassword = 3 };

struct SaverSetup {
  RunMode mode = RunMode::Saver;
  std::string settingsPath;
  int width = 0;  // of the window: the screen, or the host window in preview
  int height = 0;
  Point cursor;  // pointer position at start
  // Drawing into a window the screen-saver daemon gave us: music and lyrics
  // as configured, but the daemon owns input and ending.
  bool daemonWindow = false;
  // Another copy of the saver already plays the music (the daemon starts one per monitor).
  bool musicTakenElsewhere = false;
  // The demo songs that came with the program (empty when there are none): a
  // first run, with no settings file or no music file in it, plays them.
  std::string demoFolder;
};

}  // namespace quib
