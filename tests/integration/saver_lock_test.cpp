// The saver as the face of a real screen lock: a locker that runs
// XScreenSaver-style programs in its own window starts ours there, the
// song plays and its words are sung on the locked screen, a key brings the
// locker's password prompt without disturbing the saver, and the saver goes
// when the locker goes, whether it ends cleanly or is killed outright.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "integration/x_session.h"
#include "support/test_support.h"

namespace quib::test {
namespace {

using namespace std::chrono_literals;

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

std::vector<std::string> SplitNul(const std::string& bytes) {
  std::vector<std::string> out;
  std::istringstream in(bytes);
  std::string item;
  while (std::getline(in, item, '\0')) out.push_back(item);
  return out;
}

struct ProcessInfo {
  int pid = 0;
  int parent = 0;
  std::vector<std::string> argv;
};

// Parent and state from /proc/<pid>/stat; false when the process is gone.
// The name in parentheses may hold anything, so fields are read after its end.
bool ReadStat(int pid, int& parent, char& state) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(stat.substr(close + 1));
  return static_cast<bool>(rest >> state >> parent);
}

std::vector<std::string> Argv(int pid) {
  return SplitNul(ReadAll("/proc/" + std::to_string(pid) + "/cmdline"));
}

// Running and still the program it was: a zombie left to init counts as gone.
bool StillRuns(int pid, const std::vector<std::string>& argv) {
  int parent = 0;
  char state = 0;
  return ReadStat(pid, parent, state) && state != 'Z' && state != 'X' && Argv(pid) == argv;
}

std::vector<ProcessInfo> LiveProcesses() {
  std::vector<ProcessInfo> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessInfo p;
    p.pid = std::atoi(name.c_str());
    char state = 0;
    if (!ReadStat(p.pid, p.parent, state) || state == 'Z' || state == 'X') continue;
    p.argv = Argv(p.pid);
    out.push_back(std::move(p));
  }
  return out;
}

// Every live process whose chain of parents reaches ancestor.
std::vector<ProcessInfo> ProcessesUnder(int ancestor) {
  const std::vector<ProcessInfo> all = LiveProcesses();
  std::map<int, int> parents;
  for (const ProcessInfo& p : all) parents[p.pid] = p.parent;
  std::vector<ProcessInfo> out;
  for (const ProcessInfo& p : all) {
    int up = p.parent;
    for (int depth = 0; depth < 64 && up > 1 && up != ancestor; ++depth) {
      auto it = parents.find(up);
      up = it == parents.end() ? 0 : it->second;
    }
    if (up == ancestor) out.push_back(p);
  }
  return out;
}

// Every live process with this exact entry in its environment, orphans included.
std::vector<ProcessInfo> ProcessesCarrying(const std::string& entry) {
  std::vector<ProcessInfo> out;
  for (ProcessInfo& p : LiveProcesses()) {
    const std::vector<std::string> env =
        SplitNul(ReadAll("/proc/" + std::to_string(p.pid) + "/environ"));
    if (std::find(env.begin(), env.end(), entry) != env.end()) out.push_back(std::move(p));
  }
  return out;
}

std::string BaseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// The first process run as program, by its name with or without a folder.
std::optional<ProcessInfo> Find(const std::vector<ProcessInfo>& all, const std::string& program) {
  for (const ProcessInfo& p : all)
    if (!p.argv.empty() && BaseName(p.argv[0]) == BaseName(program)) return p;
  return std::nullopt;
}

unsigned long WindowFromEnvironment(int pid) {
  for (const std::string& kv : SplitNul(ReadAll("/proc/" + std::to_string(pid) + "/environ")))
    if (kv.rfind("XSCREENSAVER_WINDOW=", 0) == 0)
      return std::strtoul(kv.c_str() + kv.find('=') + 1, nullptr, 0);
  return 0;
}

// The lower quarter of a 1024 x 768 screen, where the lyric lines are, as RGB bytes.
std::string LyricBand(const std::string& display) {
  return RunCapture(
      {"import", "-window", "root", "-crop", "1024x192+0+576", "-depth", "8", "rgb:-"},
      {{"DISPLAY", display}});
}

// The rim of the words already sung.
long MagentaPixels(const std::string& rgb) {
  long n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    n += static_cast<unsigned char>(rgb[i]) == 255 && rgb[i + 1] == 0 &&
         static_cast<unsigned char>(rgb[i + 2]) == 255;
  return n;
}

// The locker and everything it started. Its helpers run in process groups
// of their own, each with a placeholder process that keeps the group, and a
// helper that loses its window may start its saver again: none of that may
// outlive the test. Every one of them inherits the locker's environment, so
// a private entry in it finds them, orphans included.
class Locker {
 public:
  Locker(std::map<std::string, std::string> env, const std::string& markKey)
      : mark_(markKey + "=" + env.at(markKey)), process_({"xsecurelock"}, env) {}
  ~Locker() {
    if (process_.Running()) {
      process_.Signal(SIGTERM);
      process_.Wait(30s);
    }
    WaitFor([&] { return OnlyPlaceholdersLeft(); }, 30s);
    for (const ProcessInfo& p : ProcessesCarrying(mark_))
      if (StillRuns(p.pid, p.argv)) kill(p.pid, SIGKILL);
  }
  std::vector<ProcessInfo> Under() { return ProcessesUnder(process_.pid()); }
  // True when nothing the locker started still runs our program.
  bool SaverGone() {
    for (const ProcessInfo& p : ProcessesCarrying(mark_))
      if (!p.argv.empty() && p.argv[0] == QUIB_EXE) return false;
    return true;
  }
  Process& process() { return process_; }

 private:
  bool OnlyPlaceholdersLeft() {
    for (const ProcessInfo& p : ProcessesCarrying(mark_))
      if (p.argv.empty() || p.argv[0].find("placeholder") == std::string::npos) return false;
    return true;
  }
  std::string mark_;
  Process process_;
};

struct XConnection {
  explicit XConnection(const std::string& display) : c(xcb_connect(display.c_str(), nullptr)) {}
  ~XConnection() { xcb_disconnect(c); }
  std::vector<xcb_window_t> Children(xcb_window_t w) const {
    std::vector<xcb_window_t> out;
    auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!r) return out;
    const xcb_window_t* kids = xcb_query_tree_children(r);
    out.assign(kids, kids + xcb_query_tree_children_length(r));
    free(r);
    return out;
  }
  std::pair<int, int> Size(xcb_window_t w) const {
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    const std::pair<int, int> size = g ? std::pair<int, int>{g->width, g->height} : std::pair{0, 0};
    free(g);
    return size;
  }
  std::string Title(xcb_window_t w) const {
    auto* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
    std::string title;
    if (p)
      title.assign(static_cast<const char*>(xcb_get_property_value(p)),
                   static_cast<size_t>(xcb_get_property_value_length(p)));
    free(p);
    return title;
  }
  // The process id a client put on its window, 0 when there is none.
  int WindowPid(xcb_window_t w) const {
    auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    if (!a) return 0;
    auto* p = xcb_get_property_reply(c, xcb_get_property(c, 0, w, a->atom, XCB_ATOM_CARDINAL, 0, 1),
                                     nullptr);
    free(a);
    int pid = 0;
    if (p && xcb_get_property_value_length(p) == 4)
      pid = static_cast<int>(*static_cast<const uint32_t*>(xcb_get_property_value(p)));
    free(p);
    return pid;
  }
  xcb_connection_t* c;
};

TEST(SaverLock, SingsUnderTheLockAndGoesWithTheLocker) {
  if (!OnPath("xsecurelock")) GTEST_SKIP() << "xsecurelock is not installed";
  struct Case {
    const char* how;
    int signal;
  };
  // SIGTERM is how a session ends the lock; SIGKILL stands for a crash.
  for (const Case& c : {Case{"SIGTERM", SIGTERM}, Case{"SIGKILL", SIGKILL}}) {
    SCOPED_TRACE(c.how);
    Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok());
    TempDir songs, config;
    WriteWav(songs.File("song.wav"), 60000);
    songs.Write("song_t.txt",
                "[00:00:10]Locked and singing\r\n[00:10:00]the saver sings on\r\n"
                "[00:20:00]under the lock\r\n");
    // No background: the only colour in the lower quarter is the words'.
    config.Write("QUIBKARAOKE.ini", "[Option]\nUseBGM=1\nBGM=" + songs.File("song.wav") +
                                        "\nUseMessage=1\nMESSAGE=" + songs.File("song_t.txt") +
                                        "\nbFRepeat=1\n[Effect]\niBackT=0\n");
    const std::string bare = LyricBand(x.display());
    ASSERT_EQ(bare.size(), 1024u * 192 * 3);
    ASSERT_EQ(bare.find_first_not_of('\0'), std::string::npos) << "the bare server is not black";

    Locker locker({{"DISPLAY", x.display()},
                   {"XSECURELOCK_SAVER", QUIB_EXE},
                   {"XSECURELOCK_GLOBAL_SAVER", "<unset>"},
                   {"XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE", "<unset>"},
                   {"QT_QPA_PLATFORM", "xcb"},
                   {"XDG_CONFIG_HOME", config.path()},
                   {"XDG_RUNTIME_DIR", config.path()},
                   {"QUIB_AUDIO_OUTPUT", "null"},
                   {"QT_SCALE_FACTOR", "<unset>"},
                   {"WAYLAND_DISPLAY", "<unset>"},
                   {"VNCDESKTOP", "<unset>"}},
                  "XDG_CONFIG_HOME");
    std::optional<ProcessInfo> saver;
    ASSERT_TRUE(WaitFor([&] { return (saver = Find(locker.Under(), QUIB_EXE)).has_value(); }, 60s))
        << "the locker did not start the saver";
    // One copy for the one monitor, started by the locker's per-monitor helper
    // with the daemon's switch.
    EXPECT_EQ(saver->argv, (std::vector<std::string>{QUIB_EXE, "-root"}));
    const std::optional<ProcessInfo> multiplex = Find(locker.Under(), "saver_multiplex");
    ASSERT_TRUE(multiplex.has_value());
    EXPECT_EQ(saver->parent, multiplex->pid);
    EXPECT_EQ(multiplex->parent, locker.process().pid());

    // The saver's window is a child of the one the locker gave it, at the
    // screen's full size, and it plays the song of the settings.
    const unsigned long host = WindowFromEnvironment(saver->pid);
    ASSERT_NE(host, 0u);
    XConnection xc(x.display());
    ASSERT_FALSE(xcb_connection_has_error(xc.c));
    xcb_window_t window = XCB_NONE;
    EXPECT_TRUE(WaitFor(
        [&] {
          for (xcb_window_t w : xc.Children(static_cast<xcb_window_t>(host)))
            if (xc.WindowPid(w) == saver->pid) window = w;
          return window != XCB_NONE;
        },
        60s))
        << "no window of the saver inside the locker's window " << host;
    EXPECT_EQ(xc.Size(window), (std::pair{1024, 768}));
    EXPECT_TRUE(
        WaitFor([&] { return xc.Title(window).find("song.wav") != std::string::npos; }, 60s))
        << "the saver under the lock plays something else: " << xc.Title(window);

    // The words are sung on the locked screen, and the wipe moves on with the music.
    long sung = 0;
    EXPECT_TRUE(WaitFor([&] { return (sung = MagentaPixels(LyricBand(x.display()))) > 0; }, 60s))
        << "no sung words on the locked screen";
    EXPECT_TRUE(WaitFor([&] { return MagentaPixels(LyricBand(x.display())) != sung; }, 60s))
        << "the words on the locked screen stand still";

    // A key is the locker's: it brings its prompt, and the saver sings on.
    RunCapture({"xdotool", "key", "a"}, {{"DISPLAY", x.display()}});
    EXPECT_TRUE(WaitFor([&] { return Find(locker.Under(), "auth_x11").has_value(); }, 60s))
        << "the locker showed no password prompt";
    EXPECT_TRUE(StillRuns(saver->pid, saver->argv)) << "the saver ended on the locker's key";

    // Neither the saver nor a copy started again by a dying helper outlives the locker.
    ASSERT_FALSE(locker.SaverGone());
    locker.process().Signal(c.signal);
    EXPECT_TRUE(WaitFor([&] { return locker.SaverGone(); }, 30s))
        << "the saver outlived the locker";
    EXPECT_TRUE(locker.process().Wait(30s).has_value());
  }
}

}  // namespace
}  // namespace quib::test
