#include "shell/run_mode.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/translate.h"

namespace quib {

bool ParseWindowId(const std::string& text, bool allowHex, unsigned long& id) {
  if (text.empty()) return false;
  int base = 10;
  size_t start = 0;
  if (allowHex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  for (size_t i = start; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (base == 10 ? !std::isdigit(c) : !std::isxdigit(c)) return false;
  }
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str() + start, nullptr, base);
  if (errno != 0 || v == 0 || v > 0xFFFFFFFFull) return false;
  id = static_cast<unsigned long>(v);
  return true;
}

namespace {

bool IsWindowIdSwitch(const std::string& a) {
  return a == "-window-id" || a == "--window-id";
}

// The screen-saver daemon's own switches: with any of them the daemon is
// starting us as a display mode.
bool IsDaemonSwitch(const std::string& a) {
  return a == "-root" || a == "--root" || IsWindowIdSwitch(a);
}

}  // namespace

RunModeDecision DecideRunMode(const std::vector<std::string>& args,
                              const std::string& xscreensaverWindow) {
  RunModeDecision d;
  const size_t argc = args.size();

  if (argc >= 2) {
    const std::string& a = args[1];
    if (a == "--help" || a == "-h" || a == "-help" || a == "/?") {
      d.exit = true;
      d.info = InfoRequest::Help;
      return d;
    }
    if (a == "--version" || a == "-version") {
      d.exit = true;
      d.info = InfoRequest::Version;
      return d;
    }
  }

  // The daemon's settings program shows a small preview in a window it names
  // with -window-id. Like our own preview it stays silent: music there would
  // hold the music lock, and the full-screen run its Preview button starts
  // next would come up without sound.
  for (size_t i = 1; i + 1 < argc; ++i) {
    unsigned long id = 0;
    if (IsWindowIdSwitch(args[i]) && ParseWindowId(args[i + 1], true, id)) {
      d.mode = RunMode::Preview;
      d.previewParent = id;
      d.xscreensaverWindow = true;
      return d;
    }
  }

  // Started by the screen-saver daemon: its window in the environment and
  // no switch of our own.
  if (!xscreensaverWindow.empty()) {
    bool ownSwitch = false;
    for (size_t i = 1; i < argc; ++i) {
      if (IsDaemonSwitch(args[i])) {
        if (IsWindowIdSwitch(args[i]) && i + 1 < argc) ++i;
      } else if (!args[i].empty() && (args[i][0] == '/' || args[i][0] == '-')) {
        ownSwitch = true;
      }
    }
    unsigned long id = 0;
    if (!ownSwitch && ParseWindowId(xscreensaverWindow, true, id)) {
      d.mode = RunMode::Saver;
      d.previewParent = id;
      d.xscreensaverWindow = true;
      return d;
    }
  }

  if (argc < 2 || args[1].empty() || (args[1][0] != '-' && args[1][0] != '/')) {
    d.mode = RunMode::Configure;
    return d;
  }
  char letter = args[1].size() >= 2
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(args[1][1])))
                    : '\0';
  switch (letter) {
    case 's':
      d.mode = RunMode::Saver;
      return d;
    case 'c':
      d.mode = RunMode::Configure;
      return d;
    case 'a':
      d.mode = RunMode::ChangePassword;
      return d;
    case 'p': {
      unsigned long id = 0;
      // The window must be a separate argument, and a number: anything else
      // cannot name a host window.
      if (argc < 3 || !ParseWindowId(args[2], false, id)) {
        d.exit = true;
        d.exitCode = -1;
        return d;
      }
      d.mode = RunMode::Preview;
      d.previewParent = id;
      return d;
    }
    default:
      d.exit = true;
      d.exitCode = -1;
      return d;
  }
}

SaverDisplay ChooseSaverDisplay(const RunModeDecision& d, const std::string& waylandDisplay,
                                const std::string& quibPlatform,
                                const std::function<bool()>& offersLayerShell) {
  if (d.exit || d.mode != RunMode::Saver || d.xscreensaverWindow) return SaverDisplay::Qt;
  if (quibPlatform == "x11") return SaverDisplay::X11;
  if (waylandDisplay.empty()) return SaverDisplay::Qt;
  if (quibPlatform == "qt") return SaverDisplay::QtWayland;
  return offersLayerShell && offersLayerShell() ? SaverDisplay::LayerShell
                                                : SaverDisplay::QtWayland;
}

std::string UsageText(const std::string& program) {
  // English in the code, the one text that is; Japanese readers get theirs
  // from the Japanese translation.
  return WithArgument(
      Translate(
          "Usage",
          "Usage: %1 [switch]\n"
          "A karaoke screen saver: plays a song and shows its lyrics while the desktop idles.\n"
          "\n"
          "  /s            run the saver full screen (what an idle tool such as xss-lock starts)\n"
          "  /c, nothing   open the settings dialog\n"
          "  /p <id>       run a silent preview inside the X11 window <id> (decimal)\n"
          "  /a            change the password (not supported)\n"
          "  -root         as a display mode of the screen-saver daemon, which names its\n"
          "                window in XSCREENSAVER_WINDOW\n"
          "  --help        show this text\n"
          "  --version     show the version\n"
          "\n"
          "\"-\" works like \"/\" (-s is /s). Settings: $XDG_CONFIG_HOME/QUIBKARAOKE.ini.\n"
          "Exit status: 0 at a normal end, 255 for an unknown switch or when another copy runs.\n"),
      program);
}

}  // namespace quib
