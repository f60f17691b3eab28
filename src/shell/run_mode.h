#pragma once
// The command line decides the run mode once, before any window exists.
#include <functional>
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

// How the saver mode reaches the screen.
enum class SaverDisplay {
  Qt,          // Qt's windows on the platform the environment gives (an X11 session)
  LayerShell,  // our own overlay surfaces on a Wayland compositor with wlr-layer-shell
  QtWayland,   // Qt's Wayland windows, full screen on each output (no layer-shell)
  X11,         // X11 forced (QUIB_PLATFORM=x11), through Xwayland in a Wayland session
};

// waylandDisplay and quibPlatform are the values of WAYLAND_DISPLAY and
// QUIB_PLATFORM (empty when unset). offersLayerShell connects to the
// compositor and is asked only when the answer decides. QUIB_PLATFORM=qt
// keeps to Qt's windows, as on a compositor without layer-shell. Only the
// full-screen saver mode of our own has a choice: the preview and the
// daemon's modes draw into an X11 window they are given.
SaverDisplay ChooseSaverDisplay(const RunModeDecision& d, const std::string& waylandDisplay,
                                const std::string& quibPlatform,
                                const std::function<bool()>& offersLayerShell);

// A window id in decimal, or in hexadecimal after "0x"; false for anything else.
bool ParseWindowId(const std::string& text, bool allowHex, unsigned long& id);

}  // namespace quib
