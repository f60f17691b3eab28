#pragma once
// The command line decides the run mode once, before any window exists.
#include <string>
#include <vector>

#include "session/saver_setup.h"

namespace quib {

enum class InfoRequest { None, Help, Version };

struct RunModeDecision {
  bool exit = false;  // end at once with exitCode
  int exitCode = 0;
  InfoRequest info = InfoRequest::None;  // print it and end with 0
  RunMode mode = RunMode::Configure;
  unsigned long previewParent = 0;  // X11 window id, Preview only
  // Drawing into a window of the screen-saver daemon (XSCREENSAVER_WINDOW), or
  // into its settings program's small preview (-window-id, mode Preview).
  bool xscreensaverWindow = false;
};

// The text --help prints.
std::string UsageText(const std::string& program);

// args[0] is the program. xscreensaverWindow is the value of the
// XSCREENSAVER_WINDOW environment variable (empty when unset).
RunModeDecision DecideRunMode(const std::vector<std::string>& args,
                              const std::string& xscreensaverWindow = "");

// A window id in decimal, or in hexadecimal after "0x"; false for anything else.
bool ParseWindowId(const std::string& text, bool allowHex, unsigned long& id);

}  // namespace quib
