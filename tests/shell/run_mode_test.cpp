/*
 * Tests DecideRunMode, which turns the argument list, and optionally a window id taken from the
 * environment, into a RunModeDecision. The decision holds the mode, whether to exit and with which
 * code, the preview parent window, whether the window came from the screensaver daemon, and any
 * help or version request. UsageText is checked for the switches it must list.
 */
#include "shell/run_mode.h"

#include <gtest/gtest.h>

namespace quib {
namespace {

// parent is the expected previewParent. exitCode is checked only in rows that expect an exit.
struct ModeCase {
  std::vector<std::string> args;
  bool exit;
  int exitCode;
  RunMode mode;
  unsigned long parent;
};

TEST(RunMode, CommandLineTable) {
  // Arguments without a switch sign (none, or "x") fall back to Configure, and /c ignores a value
  // attached after a colon. /p, in contrast, needs its id as a separate, plain decimal argument.
  // "/p:123456", "0x1c" and "12ab" end with -1, as do an unknown switch and a bare "/".
  const ModeCase cases[] = {
      {{"q"}, false, 0, RunMode::Configure, 0},
      {{"q", "x"}, false, 0, RunMode::Configure, 0},
      {{"q", "/c"}, false, 0, RunMode::Configure, 0},
      {{"q", "/c:123456"}, false, 0, RunMode::Configure, 0},
      {{"q", "-S"}, false, 0, RunMode::Saver, 0},
      {{"q", "/s"}, false, 0, RunMode::Saver, 0},
      {{"q", "/screensaver"}, false, 0, RunMode::Saver, 0},
      {{"q", "/a"}, false, 0, RunMode::ChangePassword, 0},
      {{"q", "/p", "123456"}, false, 0, RunMode::Preview, 123456},
      {{"q", "/P", "42"}, false, 0, RunMode::Preview, 42},
      {{"q", "/p:123456"}, true, -1, RunMode::Configure, 0},
      {{"q", "/p", "0x1c"}, true, -1, RunMode::Configure, 0},
      {{"q", "/p", "12ab"}, true, -1, RunMode::Configure, 0},
      {{"q", "/x"}, true, -1, RunMode::Configure, 0},
      {{"q", "/"}, true, -1, RunMode::Configure, 0},
  };
  for (const ModeCase& c : cases) {
    RunModeDecision d = DecideRunMode(c.args);
    // The trace names the switch under test, because a table failure otherwise shows only the
    // field that differs.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
    EXPECT_EQ(d.exit, c.exit);
    // A decision that exits has no meaningful mode or parent, so those fields are compared only
    // for runs that continue.
    if (c.exit) {
      EXPECT_EQ(d.exitCode, c.exitCode);
      continue;
    }
    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(d.previewParent, c.parent);
  }
}

// The window id is accepted both in hex and in decimal. Without a switch of our own, it turns on
// xscreensaverWindow and becomes previewParent. -root gives Saver mode.
TEST(RunMode, DaemonWindowFromEnvironment) {
  // The daemon names its window in hex or decimal; our own switches win.
  RunModeDecision d = DecideRunMode({"q", "-root"}, "0x2a00007");
  EXPECT_FALSE(d.exit);
  EXPECT_TRUE(d.xscreensaverWindow);
  EXPECT_EQ(d.mode, RunMode::Saver);
  EXPECT_EQ(d.previewParent, 0x2a00007ul);

  d = DecideRunMode({"q"}, "1234");
  EXPECT_TRUE(d.xscreensaverWindow);
  EXPECT_EQ(d.previewParent, 1234ul);

  // The settings program's small preview names its window with -window-id,
  // with or without the environment: a silent preview, not a full run.
  for (const char* env : {"0x2a00007", ""}) {
    // -window-id sets the parent from its own argument, so an empty environment value still yields
    // Preview with xscreensaverWindow set.
    d = DecideRunMode({"q", "-window-id", "0x10"}, env);
    EXPECT_EQ(d.previewParent, 0x10ul);
    EXPECT_EQ(d.mode, RunMode::Preview) << env;
    EXPECT_TRUE(d.xscreensaverWindow) << env;
    EXPECT_FALSE(d.exit);
  }

  // An explicit /c or /s overrides the environment, and xscreensaverWindow stays false. With /s,
  // an unparsable value such as "junk" is ignored.
  d = DecideRunMode({"q", "/c"}, "0x2a00007");
  EXPECT_FALSE(d.xscreensaverWindow);
  EXPECT_EQ(d.mode, RunMode::Configure);

  d = DecideRunMode({"q", "/s"}, "junk");
  EXPECT_FALSE(d.xscreensaverWindow);
  EXPECT_EQ(d.mode, RunMode::Saver);
}

// Help switches, in any of the four spellings, exit with 0 and an info request, even when a daemon
// window is present. The usage text must name the program and each supported switch.
TEST(RunMode, HelpAndVersionAreAnsweredNotRefused) {
  for (const char* a : {"--help", "-h", "-help", "/?"}) {
    RunModeDecision d = DecideRunMode({"q", a}, "0x2a00007");
    EXPECT_EQ(d.info, InfoRequest::Help) << a;
    EXPECT_TRUE(d.exit);
    EXPECT_EQ(d.exitCode, 0);
  }
  RunModeDecision d = DecideRunMode({"q", "--version"});
  EXPECT_EQ(d.info, InfoRequest::Version);
  EXPECT_EQ(d.exitCode, 0);
  const std::string usage = UsageText("quibkaraoke");
  for (const char* word : {"Usage: quibkaraoke", "/s", "/c", "/p <id>", "-root", "--version"})
    EXPECT_NE(usage.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace quib
