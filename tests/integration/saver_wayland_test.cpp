// The saver on a Wayland compositor with layer-shell: the built program
// under a private headless sway, covering every output with its own overlay
// surfaces, taking the keys from the client that had them, and following
// outputs that come and go. Skipped where sway cannot start.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "integration/sway_session.h"
#include "integration/x_session.h"
#include "support/test_support.h"

namespace quib::test {
namespace {

using namespace std::chrono_literals;

struct SwayRun {
  SwayRun() : sway(dir.path()) {}
  // ini is the settings file; empty for a first run on the demo songs.
  Process Saver(const std::string& ini, const std::map<std::string, std::string>& more = {}) {
    if (!ini.empty()) dir.Write("config/QUIBKARAOKE.ini", ini);
    std::map<std::string, std::string> env = sway.Env();
    env["XDG_CONFIG_HOME"] = dir.File("config");
    env["QUIB_AUDIO_OUTPUT"] = "null";
    for (const auto& [k, v] : more) env[k] = v;
    return Process({QUIB_EXE, "/s"}, env, dir.File("saver.log"));
  }
  // Whether the output shows a drawn frame: neither the desktop nor all
  // black (a starry background is mostly black), nor what showed before.
  bool ShowsFrames(const std::string& output, const std::optional<Shot>& before = {}) {
    const std::optional<Shot> s = sway.Screenshot(output);
    return s && s->ShareOf(0xFF, 0x00, 0xFF) < 0.01 && s->ShareOf(0, 0, 0) < 0.95 &&
           (!before || s->ShareChanged(*before) > 0.5);
  }
  bool ShowsBlack(const std::string& output) {
    const std::optional<Shot> s = sway.Screenshot(output);
    return s && s->ShareOf(0, 0, 0) == 1.0;
  }
  // Whether the output's picture changes within the timeout.
  bool Moves(const std::string& output) {
    const std::optional<Shot> first = sway.Screenshot(output);
    return first && WaitFor(
                        [&] {
                          const std::optional<Shot> now = sway.Screenshot(output);
                          return now && now->ShareChanged(*first) > 0.001;
                        },
                        30s);
  }
  TempDir dir;
  Sway sway;
};

#define SKIP_WITHOUT_SWAY(run) \
  if (!(run).sway.ok()) GTEST_SKIP() << "no headless sway here: " << (run).sway.why()

TEST(SaverWayland, CoversEveryOutputMovesOnTheFirstAndEscEndsIt) {
  SwayRun run;
  SKIP_WITHOUT_SWAY(run);
  ASSERT_TRUE(run.sway.AddOutput());
  const std::vector<std::string> outputs = run.sway.Outputs();
  ASSERT_EQ(outputs.size(), 2u);
  ASSERT_TRUE(WaitFor([&] { return run.sway.ShowsDesktop(outputs[1]); }, 30s));

  Process saver = run.Saver("");
  // The words on the first output, and they move; the other one black.
  EXPECT_TRUE(WaitFor([&] { return run.ShowsFrames(outputs[0]); }, 60s));
  EXPECT_TRUE(run.Moves(outputs[0]));
  EXPECT_TRUE(WaitFor([&] { return run.ShowsBlack(outputs[1]); }, 30s));
  ASSERT_TRUE(saver.Running());

  ASSERT_TRUE(run.sway.Type({"-k", "Escape"}));
  const std::optional<int> status = saver.Wait(30s);
  ASSERT_TRUE(status.has_value()) << "Esc did not end the saver";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(WaitFor([&] { return run.sway.ShowsDesktop(outputs[0]); }, 30s));
  EXPECT_TRUE(WaitFor([&] { return run.sway.ShowsDesktop(outputs[1]); }, 30s));
}

// With bAllScreens the other output shows the saver's own moving backgrounds;
// SIGTERM ends the run.
TEST(SaverWayland, AllScreensDrawsTheOtherOutputToo) {
  SwayRun run;
  SKIP_WITHOUT_SWAY(run);
  ASSERT_TRUE(run.sway.AddOutput());
  const std::vector<std::string> outputs = run.sway.Outputs();
  ASSERT_EQ(outputs.size(), 2u);
  Process saver = run.Saver("[Option]\nbAllScreens=1\n[Effect]\niBackT=2\n");
  EXPECT_TRUE(WaitFor([&] { return run.ShowsFrames(outputs[1]); }, 60s));
  EXPECT_TRUE(run.Moves(outputs[1]));
  // A signal ends it the normal way, as on X11.
  saver.Signal(SIGTERM);
  const std::optional<int> status = saver.Wait(30s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

// A client that had the keyboard gets none of the keys typed while the
// saver runs, and gets them again once it has ended.
TEST(SaverWayland, KeysTypedAtTheSaverReachOnlyTheSaver) {
  SwayRun run;
  SKIP_WITHOUT_SWAY(run);
  const std::string output = run.sway.Outputs().front();
  const std::string log = run.dir.File("wev.log");
  Process wev({"stdbuf", "-oL", "wev"}, run.sway.Env(), log);
  ASSERT_TRUE(
      WaitFor([&] { return ReadAll(log).find("wl_keyboard] enter") != std::string::npos; }, 30s))
      << "wev never had the keyboard";
  ASSERT_TRUE(run.sway.Type({"a"}));
  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).find("sym: a ") != std::string::npos; }, 30s))
      << "wev does not see typed keys";

  // Keys other than Esc do not end this run. wev's window is no desktop:
  // the saver is up when the screen no longer shows it.
  const std::optional<Shot> before = run.sway.Screenshot(output);
  ASSERT_TRUE(before);
  Process saver = run.Saver("[Setting]\nStopOnKey=0\n");
  ASSERT_TRUE(WaitFor([&] { return run.ShowsFrames(output, before); }, 60s));
  ASSERT_TRUE(run.sway.Type({"q"}));
  EXPECT_TRUE(saver.Running());
  ASSERT_TRUE(run.sway.Type({"-k", "Escape"}));
  const std::optional<int> status = saver.Wait(30s);
  ASSERT_TRUE(status.has_value()) << "the saver did not get Esc";
  EXPECT_EQ(*status, 0);

  ASSERT_TRUE(run.sway.Type({"b"}));
  ASSERT_TRUE(WaitFor([&] { return ReadAll(log).find("sym: b ") != std::string::npos; }, 30s))
      << "wev did not get the keyboard back";
  const std::string seen = ReadAll(log);
  EXPECT_EQ(seen.find("sym: q "), std::string::npos) << "a key typed at the saver reached wev";
  EXPECT_EQ(seen.find("sym: Escape"), std::string::npos) << "Esc reached wev";
}

TEST(SaverWayland, PasswordRunEndsOnlyOnTheRightPassword) {
  SwayRun run;
  SKIP_WITHOUT_SWAY(run);
  const std::string output = run.sway.Outputs().front();
  Process saver = run.Saver("[Option]\nUsePass=1\nPassword=AB1\n");
  ASSERT_TRUE(WaitFor([&] { return run.ShowsFrames(output); }, 60s));
  ASSERT_TRUE(run.sway.Type({"-k", "Escape"}));
  ASSERT_TRUE(run.sway.Type({"zz", "-k", "Return"}));
  // Nothing so far may end it; give it time to misbehave.
  EXPECT_FALSE(saver.Wait(2s).has_value()) << "ended without the password";
  // The wrong text stays typed; take it back and type the right one.
  ASSERT_TRUE(run.sway.Type({"-k", "BackSpace", "-k", "BackSpace", "a", "-M", "shift", "b", "-m",
                             "shift", "1", "-k", "Return"}));
  const std::optional<int> status = saver.Wait(30s);
  ASSERT_TRUE(status.has_value()) << "the right password did not end it";
  EXPECT_EQ(*status, 0);
}

// Outputs switched on while the saver runs are covered, and outputs whose
// mode changes are covered at their new size, the words' one included.
// (sway 1.7 keeps a switched-off output's global and our surface on it, so
// it cannot show an output going away; the roster's tests cover that.)
TEST(SaverWayland, OutputsThatComeOrChangeAreCoveredWhole) {
  SwayRun run;
  SKIP_WITHOUT_SWAY(run);
  const std::string first = run.sway.Outputs().front();
  Process saver = run.Saver("");
  ASSERT_TRUE(WaitFor([&] { return run.ShowsFrames(first); }, 60s));

  ASSERT_TRUE(run.sway.AddOutput());
  const std::string second = run.sway.Outputs().back();
  EXPECT_TRUE(WaitFor([&] { return run.ShowsBlack(second); }, 30s));

  for (const std::string& output : {first, second})
    RunCapture({"swaymsg", "output", output, "mode", "800x600"}, run.sway.Env());
  auto sized = [&](const std::string& output) {
    const std::optional<Shot> s = run.sway.Screenshot(output);
    return s && s->width == 800 && s->height == 600;
  };
  ASSERT_TRUE(WaitFor([&] { return sized(first) && sized(second); }, 30s));
  EXPECT_TRUE(WaitFor([&] { return run.ShowsFrames(first); }, 30s));
  EXPECT_TRUE(run.Moves(first));
  EXPECT_TRUE(WaitFor([&] { return run.ShowsBlack(second); }, 30s));

  RunCapture({"swaymsg", "output", second, "disable"}, run.sway.Env());
  RunCapture({"swaymsg", "output", second, "enable"}, run.sway.Env());
  EXPECT_TRUE(WaitFor([&] { return run.ShowsBlack(second); }, 30s))
      << "the output switched on again was not covered";
  ASSERT_TRUE(saver.Running());
  ASSERT_TRUE(run.sway.Type({"-k", "Escape"}));
  ASSERT_TRUE(saver.Wait(30s).has_value());
}

// Without layer-shell (GNOME) the saver falls back to Qt's Wayland windows;
// QUIB_PLATFORM=qt takes that way here: full screen on every output.
TEST(SaverWayland, QtWindowsCoverEveryOutputWhereLayerShellIsNotUsed) {
  SwayRun run;
  SKIP_WITHOUT_SWAY(run);
  ASSERT_TRUE(run.sway.AddOutput());
  const std::vector<std::string> outputs = run.sway.Outputs();
  ASSERT_EQ(outputs.size(), 2u);
  Process saver = run.Saver("", {{"QUIB_PLATFORM", "qt"}});
  EXPECT_TRUE(WaitFor([&] { return run.ShowsFrames(outputs[0]); }, 60s));
  EXPECT_TRUE(WaitFor([&] { return run.ShowsBlack(outputs[1]); }, 30s));
  ASSERT_TRUE(run.sway.Type({"-k", "Escape"}));
  const std::optional<int> status = saver.Wait(30s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace quib::test
