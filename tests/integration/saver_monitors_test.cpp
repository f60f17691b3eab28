// Every monitor covered: the saver under an X.Org server with two monitors
// (the dummy video driver's RandR outputs), black beside the saver's own or
// showing its backgrounds, a monitor switched off and on while it runs, and
// the pointer on the other monitor ending it.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "integration/x_session.h"
#include "support/test_support.h"

namespace quib::test {
namespace {

using namespace std::chrono_literals;

// The brightest channel value of a screen area, -1 when it cannot be read.
long Brightest(const std::string& display, const std::string& area) {
  const std::string out = RunCapture({"import", "-window", "root", "-crop", area, "+repage",
                                      "-depth", "8", "-format", "%[max]", "info:"},
                                     {{"DISPLAY", display}});
  return out.empty() ? -1 : std::stol(out);
}

// Whether one of the saver's windows has the given size and place.
bool HasWindow(const std::string& display, int pid, const std::string& geometry) {
  std::istringstream ids(
      RunCapture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                 {{"DISPLAY", display}}));
  std::string id;
  while (ids >> id) {
    const std::string info =
        RunCapture({"xdotool", "getwindowgeometry", id}, {{"DISPLAY", display}});
    int w = 0, h = 0, x = 0, y = 0;
    const size_t at = info.find("Position: "), size = info.find("Geometry: ");
    if (at == std::string::npos || size == std::string::npos ||
        std::sscanf(info.c_str() + at, "Position: %d,%d", &x, &y) != 2 ||
        std::sscanf(info.c_str() + size, "Geometry: %dx%d", &w, &h) != 2)
      continue;
    char text[64];
    std::snprintf(text, sizeof text, "%dx%d+%d+%d", w, h, x, y);
    if (geometry == text) return true;
  }
  return false;
}

struct TwoMonitors {
  TwoMonitors() : x(dir.path()) {
    if (!x.ok()) return;
    RunCapture({"xrandr", "--addmode", "DUMMY1", "800x600"}, {{"DISPLAY", x.display()}});
    Second(true);
  }
  void Second(bool on) {
    std::vector<std::string> argv = {"xrandr", "--output", "DUMMY1"};
    if (on)
      argv.insert(argv.end(), {"--mode", "800x600", "--right-of", "DUMMY0"});
    else
      argv.push_back("--off");
    RunCapture(argv, {{"DISPLAY", x.display()}});
  }
  Process Saver(const std::string& more) {
    const std::string wav = dir.File("song.wav");
    WriteWav(wav, 30000);
    dir.Write("song.txt", "[00:00:00]Hello\r\n[00:10:00]there\r\n");
    dir.Write("config/QUIBKARAOKE.ini", "[Option]\nUseBGM=1\nBGM=" + wav +
                                            "\nUseMessage=1\nMESSAGE=" + dir.File("song.txt") +
                                            "\nbFRepeat=0\n" + more);
    return Process({QUIB_EXE, "/s"}, {{"DISPLAY", x.display()},
                                      {"QT_QPA_PLATFORM", "xcb"},
                                      {"XDG_CONFIG_HOME", dir.File("config")},
                                      {"QUIB_AUDIO_OUTPUT", "null"},
                                      {"WAYLAND_DISPLAY", "<unset>"}});
  }
  TempDir dir;
  DummyXorg x;
};

constexpr const char* SecondMonitor = "800x600+1024+0";

TEST(SaverMonitors, TheOtherMonitorIsBlackFollowsThePlugsAndItsPointerEndsTheSaver) {
  TwoMonitors m;
  if (!m.x.ok()) GTEST_SKIP() << "no X.Org server with the dummy video driver could be started";
  const std::string& d = m.x.display();
  ASSERT_GT(Brightest(d, SecondMonitor), 0) << "the bare desktop is not black here";
  Process saver = m.Saver("");
  ASSERT_TRUE(WaitFor([&] { return HasWindow(d, saver.pid(), SecondMonitor); }, 60s));
  EXPECT_TRUE(WaitFor([&] { return Brightest(d, SecondMonitor) == 0; }, 30s));
  ASSERT_TRUE(WaitFor([&] { return Brightest(d, "1024x768+0+0") > 0; }, 30s));

  m.Second(false);
  EXPECT_TRUE(WaitFor([&] { return !HasWindow(d, saver.pid(), SecondMonitor); }, 30s));
  m.Second(true);
  EXPECT_TRUE(WaitFor([&] { return HasWindow(d, saver.pid(), SecondMonitor); }, 30s));
  EXPECT_TRUE(WaitFor([&] { return Brightest(d, SecondMonitor) == 0; }, 30s));

  ASSERT_TRUE(saver.Running());
  RunCapture({"xdotool", "mousemove", "1500", "300"}, {{"DISPLAY", d}});
  EXPECT_TRUE(saver.Wait(30s).has_value());
}

// With bAllScreens the other monitor shows the saver's own backgrounds.
TEST(SaverMonitors, AllScreensDrawsTheOtherMonitorToo) {
  TwoMonitors m;
  if (!m.x.ok()) GTEST_SKIP() << "no X.Org server with the dummy video driver could be started";
  const std::string& d = m.x.display();
  Process saver = m.Saver("bAllScreens=1\n[Effect]\niBackT=2\n");
  ASSERT_TRUE(WaitFor([&] { return HasWindow(d, saver.pid(), SecondMonitor); }, 60s));
  // The window covers the desktop's weave: what shows there is drawn by the saver.
  EXPECT_TRUE(WaitFor([&] { return Brightest(d, SecondMonitor) > 0; }, 30s));
  RunCapture({"xdotool", "key", "Escape"}, {{"DISPLAY", d}});
  EXPECT_TRUE(saver.Wait(30s).has_value());
}

}  // namespace
}  // namespace quib::test
