// Which way the saver mode reaches the screen: the environment, the switch
// and whether the compositor offers layer-shell.
#include <gtest/gtest.h>

#include "shell/run_mode.h"

namespace quib {
namespace {

// ChooseSaverDisplay decides how the saver reaches the screen. Only a saver run on a Wayland
// display, with no recognised platform switch, consults the callback that reports layer-shell
// support. A forced "x11" wins whether or not Wayland is present. "qt" chooses QtWayland without
// asking. An unknown switch value behaves like no switch. Configure, preview, the daemon's -root
// mode and a refused switch all give Qt without asking.
TEST(SaverDisplay, ChosenByTheSessionTheSwitchAndTheCompositor) {
  const std::vector<std::string> saver{"quibkaraoke", "/s"};
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string xscreensaverWindow, waylandDisplay, quibPlatform;
    bool layerShell;
    SaverDisplay display;
    // This flag proves the compositor is queried only when the choice depends on its answer.
    bool asked;  // whether the compositor had to be asked
  } cases[] = {
      {"an X11 session", saver, "", "", "", true, SaverDisplay::Qt, false},
      {"sway", saver, "", "wayland-1", "", true, SaverDisplay::LayerShell, true},
      {"GNOME", saver, "", "wayland-0", "", false, SaverDisplay::QtWayland, true},
      {"forced X11 on sway", saver, "", "wayland-1", "x11", true, SaverDisplay::X11, false},
      {"forced X11 in an X11 session", saver, "", "", "x11", false, SaverDisplay::X11, false},
      {"Qt's windows asked for", saver, "", "wayland-1", "qt", true, SaverDisplay::QtWayland,
       false},
      {"an unknown switch value is auto", saver, "", "wayland-1", "vulkan", true,
       SaverDisplay::LayerShell, true},
      {"the settings dialog", {"quibkaraoke"}, "", "wayland-1", "", true, SaverDisplay::Qt, false},
      {"the preview",
       {"quibkaraoke", "/p", "1234"},
       "",
       "wayland-1",
       "",
       true,
       SaverDisplay::Qt,
       false},
      {"the daemon's display mode",
       {"quibkaraoke", "-root"},
       "0x400007",
       "wayland-1",
       "",
       true,
       SaverDisplay::Qt,
       false},
      {"an unknown switch ends at once",
       {"quibkaraoke", "/x"},
       "",
       "wayland-1",
       "",
       true,
       SaverDisplay::Qt,
       false},
  };
  for (const auto& c : cases) {
    const RunModeDecision d = DecideRunMode(c.args, c.xscreensaverWindow);
    bool asked = false;
    // The callback records that it ran and returns the row's layer-shell answer, so each row
    // controls what the compositor reports.
    const SaverDisplay display = ChooseSaverDisplay(d, c.waylandDisplay, c.quibPlatform, [&] {
      asked = true;
      return c.layerShell;
    });
    EXPECT_EQ(display, c.display) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
  }
}

}  // namespace
}  // namespace quib
