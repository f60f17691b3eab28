// The saver among other X clients, as a desktop has them: grabs that hold,
// a window that stays on top and ends with its window, one copy at a time,
// keys by the physical key, scaled screens and the command line's answers.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "integration/x_session.h"
#include "support/test_support.h"

namespace quib::test {
namespace {

using namespace std::chrono_literals;

// A client of our own on the test's display.
class XClient {
 public:
  // Connects to the display and takes its first screen. If the connection reports an error,
  // screen_ stays null and ok() answers false.
  explicit XClient(const std::string& display) {
    c_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) return;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  // xcb_connect hands back a connection object even when it fails, so it is released here in every
  // case.
  ~XClient() { xcb_disconnect(c_); }
  bool ok() const { return screen_ != nullptr; }
  // Only valid after ok() is true, since it reads through screen_.
  xcb_window_t root() const { return screen_->root; }

  xcb_window_t CreateWindow(int w, int h, bool overrideRedirect) {
    xcb_window_t id = xcb_generate_id(c_);
    // X takes the value list in ascending order of the mask bits: background pixel, then
    // override-redirect, then event mask. Passing true leaves the window outside any window
    // manager; false lets openbox frame it.
    const uint32_t values[] = {screen_->white_pixel, overrideRedirect ? 1u : 0u,
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, root(), 0, 0, static_cast<uint16_t>(w),
                      static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(c_, id);
    // Waits for the server to create and map the window, so the caller can query its stacking at
    // once.
    Sync();
    return id;
  }
  void Raise(xcb_window_t w) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    Sync();
  }
  void Destroy(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    Sync();
  }
  void Focus(xcb_window_t w) {
    // If this window becomes unviewable, focus falls back to the root under the pointer.
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    Sync();
  }
  bool GrabKeyboard() {
    auto* r = xcb_grab_keyboard_reply(c_,
                                      xcb_grab_keyboard(c_, 0, root(), XCB_CURRENT_TIME,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                      nullptr);
    // A missing reply from a failed request counts as no grab, just as a refused status does.
    const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
    return ok;
  }
  void UngrabKeyboard() {
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    Sync();
  }
  // True when another client holds the grab; a grab that succeeded is let go at once.
  bool KeyboardHeldElsewhere() {
    // Any status other than "already grabbed", such as frozen or not viewable, reads as "not held
    // elsewhere".
    auto* r = xcb_grab_keyboard_reply(c_,
                                      xcb_grab_keyboard(c_, 0, root(), XCB_CURRENT_TIME,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                      nullptr);
    const bool held = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    free(r);
    // If this probe won the grab, it must let go at once. Otherwise the test's own client would
    // hold the keyboard against the saver, because WaitFor loops call this repeatedly.
    if (!held) xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    Sync();
    return held;
  }
  bool PointerHeldElsewhere() {
    // The same probe for the pointer, with no confining window and no cursor.
    auto* r = xcb_grab_pointer_reply(
        c_,
        xcb_grab_pointer(c_, 0, root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool held = r && r->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    free(r);
    if (!held) xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    Sync();
    return held;
  }
  // Position of a top-level window in the root's stack (higher is nearer the top), -1 if none.
  int StackIndex(xcb_window_t w) {
    // Query-tree children come in stacking order, bottom first. For children [A, saver, B], the
    // saver is 1 and B is 2, so B lies above. A framed window is not a child of the root, so this
    // returns -1 for it.
    auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, root()), nullptr);
    if (!r) return -1;
    int found = -1;
    const xcb_window_t* kids = xcb_query_tree_children(r);
    for (int i = 0; i < xcb_query_tree_children_length(r); ++i)
      if (kids[i] == w) found = i;
    free(r);
    return found;
  }
  xcb_window_t Parent(xcb_window_t w) {
    auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    // Returns XCB_NONE when the query fails. Under a window manager the parent is the frame, not
    // the root.
    xcb_window_t p = r ? r->parent : XCB_NONE;
    free(r);
    return p;
  }
  std::vector<xcb_window_t> Children(xcb_window_t w) {
    std::vector<xcb_window_t> out;
    auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    // A failed query gives an empty list, the same as a window with no children.
    if (!r) return out;
    const xcb_window_t* kids = xcb_query_tree_children(r);
    out.assign(kids, kids + xcb_query_tree_children_length(r));
    free(r);
    return out;
  }
  bool Size(xcb_window_t w, int& width, int& height) {
    auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    // On failure width and height are left as they were.
    if (!g) return false;
    width = g->width;
    height = g->height;
    free(g);
    return true;
  }
  // How many pixels of the rectangle of window w are not black.
  long LitPixels(xcb_window_t w, int x, int y, int width, int height) {
    // Reads the rectangle with every plane, one 32-bit word per pixel. A failed read returns -1,
    // which every "> N" check treats as unlit.
    auto* img =
        xcb_get_image_reply(c_,
                            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, w, static_cast<int16_t>(x),
                                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                                          static_cast<uint16_t>(height), ~0u),
                            nullptr);
    if (!img) return -1;
    const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
    const int n = xcb_get_image_data_length(img) / 4;
    long lit = 0;
    // Only the low 24 bits (RGB) are tested. A 1920x1080 rectangle has 2,073,600 pixels; the
    // checks ask for more than 1000 lit ones.
    for (int i = 0; i < n; ++i) lit += (px[i] & 0xFFFFFF) != 0;
    free(img);
    return lit;
  }
  void SetResources(const std::string& text) {
    // The length argument must equal the name's length, 16 here and 24 below. The reply is not
    // null-checked.
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 16, "RESOURCE_MANAGER"), nullptr);
    // Replace mode drops any earlier resource text. Clients started afterwards read Xft.dpi from
    // this root property.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root(), r->atom, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(text.size()), text.data());
    free(r);
    Sync();
  }
  bool HasWindowManager() {
    auto* a =
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
    if (!a) return false;
    auto* p = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root(), a->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    free(a);
    // A manager is taken to be up once the root holds one window id, four bytes, in this property.
    const bool there = p && xcb_get_property_value_length(p) == 4;
    free(p);
    return there;
  }
  // A round trip: the focus reply comes only after every earlier request is processed, so their
  // effects are in place before the next step.
  void Sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

std::map<std::string, std::string> SaverEnv(const Xvfb& x, const TempDir& config) {
  // Config and runtime folders both point into the same TempDir, so two savers started with the
  // same TempDir share both.
  return {{"DISPLAY", x.display()},           {"QT_QPA_PLATFORM", "xcb"},
          {"XDG_CONFIG_HOME", config.path()}, {"XDG_RUNTIME_DIR", config.path()},
          {"QUIB_AUDIO_OUTPUT", "null"},      {"QT_SCALE_FACTOR", "<unset>"},
          {"WAYLAND_DISPLAY", "<unset>"}};
}

// Returns the first visible window xdotool finds for the process. It is 0 while there is none,
// because the failed read leaves id at 0, and Start polls on that.
unsigned long SaverWindow(const Xvfb& x, const Process& p) {
  std::istringstream in(
      RunCapture({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(p.pid())},
                 {{"DISPLAY", x.display()}}));
  unsigned long id = 0;
  in >> id;
  return id;
}

std::string WindowName(const Xvfb& x, unsigned long id) {
  std::string out =
      RunCapture({"xdotool", "getwindowname", std::to_string(id)}, {{"DISPLAY", x.display()}});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

void Keys(const Xvfb& x, const std::string& keys) {
  std::vector<std::string> argv{"xdotool", "key", "--delay", "30"};
  std::istringstream in(keys);
  // Each whitespace-separated word becomes its own key argument, typed 30 ms apart.
  std::string k;
  while (in >> k) argv.push_back(k);
  RunCapture(argv, {{"DISPLAY", x.display()}});
}

// A saver on a private display, with its own settings and runtime folders.
struct Desk {
  // Members start in declaration order, so the Xvfb is up before client connects to its display.
  explicit Desk(const std::string& ini, int w = 1024, int h = 768) : x(w, h), client(x.display()) {
    settings = config.Write("QUIBKARAOKE.ini", ini);
  }
  void Start(std::map<std::string, std::string> extraEnv = {},
             std::vector<std::string> args = {"/s"}) {
    auto env = SaverEnv(x, config);
    // Entries in extraEnv override the defaults from SaverEnv.
    for (auto& [k, v] : extraEnv) env[k] = v;
    std::vector<std::string> argv{QUIB_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    saver = Process(argv, env);
    // The lambda stores each try's result in window, so on success it holds the saver's id.
    ASSERT_TRUE(WaitFor([&] { return (window = SaverWindow(x, saver)) != 0; }, 60s));
  }
  // Waits until the run has ended by itself with status 0.
  void ExpectEnded() {
    // An empty optional means the process was still running when the 30 s ran out.
    auto st = saver.Wait(30s);
    ASSERT_TRUE(st.has_value()) << "the saver is still running";
    EXPECT_EQ(*st, 0);
  }
  Xvfb x;
  XClient client;
  TempDir config;
  std::string settings;
  Process saver;
  // Stays 0 until Start finds the saver's window.
  unsigned long window = 0;
};

TEST(SaverDesktop, HoldsKeyboardAndPointerAgainstOtherClients) {
  Desk d("[Option]\n");
  ASSERT_TRUE(d.client.ok());
  d.Start();
  // The saver grabs some time after mapping, so both probes are polled rather than checked once.
  EXPECT_TRUE(WaitFor([&] { return d.client.KeyboardHeldElsewhere(); }, 30s));
  EXPECT_TRUE(WaitFor([&] { return d.client.PointerHeldElsewhere(); }, 30s));
  // A client that takes the focus does not take the keys.
  xcb_window_t other = d.client.CreateWindow(40, 40, true);
  d.client.Focus(other);
  // Focus now rests on another client's window, yet Escape must still reach the saver through its
  // keyboard grab.
  Keys(d.x, "Escape");
  d.ExpectEnded();
}

TEST(SaverDesktop, TakesTheKeyboardOnceAnotherClientLetsGoOfIt) {
  Desk d("[Option]\n");
  ASSERT_TRUE(d.client.ok());
  XClient holder(d.x.display());
  // First confirms nobody holds the keyboard, so the holder's grab is surely its own and in place
  // before the saver starts.
  ASSERT_FALSE(holder.KeyboardHeldElsewhere());
  ASSERT_TRUE(holder.GrabKeyboard());
  d.Start();
  // Released only after the saver is running. The check below then needs the saver to take the
  // grab after this point.
  holder.UngrabKeyboard();
  EXPECT_TRUE(WaitFor([&] { return d.client.KeyboardHeldElsewhere(); }, 30s));
  Keys(d.x, "Escape");
  d.ExpectEnded();
}

TEST(SaverDesktop, StaysAboveWindowsMappedOrRaisedOverIt) {
  Desk d("[Option]\n");
  ASSERT_TRUE(d.client.ok());
  d.Start();
  xcb_window_t other = d.client.CreateWindow(300, 300, true);
  // Both windows are direct children of the root: other is override-redirect and never framed.
  auto saverOnTop = [&] {
    return d.client.StackIndex(static_cast<xcb_window_t>(d.window)) > d.client.StackIndex(other);
  };
  EXPECT_TRUE(WaitFor(saverOnTop, 30s)) << "a window mapped over the saver stayed on top";
  // A second test of stacking, this time after an explicit raise rather than a fresh map.
  d.client.Raise(other);
  EXPECT_TRUE(WaitFor(saverOnTop, 30s)) << "a window raised over the saver stayed on top";
  EXPECT_TRUE(d.saver.Running());
  Keys(d.x, "Escape");
  d.ExpectEnded();
}

TEST(SaverDesktop, EndsWhenAnotherClientUnmapsOrDestroysItsWindow) {
  {
    Desk d("[Option]\n");
    d.Start();
    // Unmapped by an outside tool; the block below destroys the window through the test's own
    // client instead.
    RunCapture({"xdotool", "windowunmap", std::to_string(d.window)}, {{"DISPLAY", d.x.display()}});
    d.ExpectEnded();
  }
  {
    Desk d("[Option]\n");
    ASSERT_TRUE(d.client.ok());
    d.Start();
    d.client.Destroy(static_cast<xcb_window_t>(d.window));
    d.ExpectEnded();
  }
}

TEST(SaverDesktop, ASecondSaverEndsAtOnceAndTheFirstGoesOn) {
  Desk d("[Option]\n");
  d.Start();
  // Same settings and runtime folders as the first saver. It must exit with 255 while the first
  // keeps running.
  Process second({QUIB_EXE, "/s"}, SaverEnv(d.x, d.config));
  auto st = second.Wait(30s);
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(*st, 255);
  EXPECT_TRUE(d.saver.Running());
  Keys(d.x, "Escape");
  d.ExpectEnded();
}

TEST(SaverDesktop, UnderAWindowManagerAltTabCannotTakeTheKeys) {
  Desk d("[Option]\n");
  ASSERT_TRUE(d.client.ok());
  Process wm({"openbox"}, {{"DISPLAY", d.x.display()}});
  // The window below is created after this check, so openbox is there to frame it.
  ASSERT_TRUE(WaitFor([&] { return d.client.HasWindowManager(); }, 30s)) << "openbox did not start";
  xcb_window_t managed = d.client.CreateWindow(200, 200, false);
  d.Start();
  // A window the manager maps afterwards, inside its frame, goes under the saver.
  xcb_window_t late = d.client.CreateWindow(200, 200, false);
  EXPECT_TRUE(WaitFor(
      [&] {
        // Passes only once the manager has reparented the window into a frame and the saver lies
        // above that frame.
        const xcb_window_t frame = d.client.Parent(late);
        return frame != d.client.root() &&
               d.client.StackIndex(static_cast<xcb_window_t>(d.window)) >
                   d.client.StackIndex(frame);
      },
      30s));
  (void)managed;
  // The grab is the saver's within a few tries of its mapping; keys typed
  // before that may still go to the manager, as with any screen saver.
  ASSERT_TRUE(WaitFor([&] { return d.client.KeyboardHeldElsewhere(); }, 30s));
  // Alt+Tab arrives while the saver holds the grab; Escape afterwards must still end the run.
  Keys(d.x, "alt+Tab");
  Keys(d.x, "Escape");
  d.ExpectEnded();
}

std::string ThreeSongs(const TempDir& songs) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) WriteWav(songs.File(name), 30000);
  // Three 30 s songs, starting at a.wav with repeat off, so only a key can move to b.wav in time.
  return "[Option]\nUseBGM=1\nBGM=" + songs.File("a.wav") + "\nbFRepeat=0\n";
}

TEST(SaverDesktop, ShiftedAndFrenchDigitKeysStepTheSongs) {
  struct Case {
    const char* layout;  // for setxkbmap; empty keeps the server's own
    const char* key;     // as xdotool types it
  };
  for (const Case& c : {Case{"", "shift+6"}, Case{"fr", "minus"}, Case{"fr", "shift+minus"}}) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.key);
    TempDir songs;
    Desk d(ThreeSongs(songs));
    // An empty layout skips setxkbmap and keeps the server's own keymap.
    if (*c.layout) {
      int status = -1;
      RunCapture({"setxkbmap", c.layout}, {{"DISPLAY", d.x.display()}}, &status);
      ASSERT_EQ(status, 0) << "setxkbmap " << c.layout;
    }
    d.Start();
    // Waits until the title names a.wav, so the key press is measured from the first song.
    ASSERT_TRUE(
        WaitFor([&] { return WindowName(d.x, d.window).find("a.wav") != std::string::npos; }, 60s));
    Keys(d.x, c.key);
    EXPECT_TRUE(
        WaitFor([&] { return WindowName(d.x, d.window).find("b.wav") != std::string::npos; }, 30s))
        << WindowName(d.x, d.window);
    EXPECT_TRUE(d.saver.Running());
  }
}

TEST(SaverDesktop, APasswordTypedWithShiftHeldIsAccepted) {
  Desk d("[Option]\nUsePass=1\nPassword=1.\n");
  d.Start();
  Keys(d.x, "Escape");
  // On a US layout these keys give shifted characters, not the "1." in the settings; the run must
  // still end.
  Keys(d.x, "shift+1 shift+period Return");
  d.ExpectEnded();
}

TEST(SaverDesktop, ATapOnShiftAloneOrAPointerMoveStillEndsTheSaver) {
  {
    Desk d("[Option]\nStopOnKey=1\n");
    d.Start();
    Keys(d.x, "shift");
    d.ExpectEnded();
  }
  {
    // With the pointer grabbed, its moves still reach the stop rule.
    Desk d("[Option]\nStopOnMouseMove=1\n");
    d.Start();
    // The move is sent only once the pointer grab is held, so it travels through the grab.
    ASSERT_TRUE(WaitFor([&] { return d.client.PointerHeldElsewhere(); }, 30s));
    RunCapture({"xdotool", "mousemove", "10", "10"}, {{"DISPLAY", d.x.display()}});
    d.ExpectEnded();
  }
}

// At twice the scale the frame must cover every device pixel: its lower
// right quarter is lit by the white digital noise like the rest.
void ExpectFullFrameAtScale(const std::map<std::string, std::string>& env,
                            const std::string& resources) {
  // A 3840x2160 screen: at scale 2 a frame sized in logical pixels would cover only the top-left
  // 1920x1080.
  Desk d("[Option]\niNoiseT=2\niNoiseC=2\n", 3840, 2160);
  ASSERT_TRUE(d.client.ok());
  // Set before Start, so the saver sees Xft.dpi as it starts.
  if (!resources.empty()) d.client.SetResources(resources);
  d.Start(env);
  int w = 0, h = 0;
  ASSERT_TRUE(d.client.Size(static_cast<xcb_window_t>(d.window), w, h));
  // The window must measure in device pixels, the full screen rather than half of it.
  EXPECT_EQ(w, 3840);
  EXPECT_EQ(h, 2160);
  EXPECT_TRUE(WaitFor(
      [&] { return d.client.LitPixels(d.client.root(), 1920, 1080, 1920, 1080) > 1000; }, 60s))
      << "the lower right quarter of the screen stays black";
  // The top-left quarter is checked too, so a blank screen cannot pass.
  EXPECT_GT(d.client.LitPixels(d.client.root(), 0, 0, 1920, 1080), 1000);
  Keys(d.x, "Escape");
  d.ExpectEnded();
}

TEST(SaverDesktop, FillsAScaledScreenInDevicePixels) {
  {
    SCOPED_TRACE("Xft.dpi 192");
    // Scale 2 is reached twice: through the Xft.dpi resource, then through QT_SCALE_FACTOR with no
    // resource set.
    ExpectFullFrameAtScale({}, "Xft.dpi:\t192\n");
  }
  {
    SCOPED_TRACE("QT_SCALE_FACTOR=2");
    ExpectFullFrameAtScale({{"QT_SCALE_FACTOR", "2"}}, "");
  }
}

TEST(SaverDesktop, TheDisplayModeFillsTheDaemonWindowOnAScaledScreen) {
  Desk d("[Option]\niNoiseT=2\niNoiseC=2\n", 3840, 2160);
  ASSERT_TRUE(d.client.ok());
  d.client.SetResources("Xft.dpi:\t192\n");
  xcb_window_t host = d.client.CreateWindow(1600, 900, true);
  std::ostringstream hex;
  hex << "0x" << std::hex << host;
  auto env = SaverEnv(d.x, d.config);
  // The host window's id, in hex, tells the -root run where to draw.
  env["XSCREENSAVER_WINDOW"] = hex.str();
  Process mode({QUIB_EXE, "-root"}, env);
  std::vector<xcb_window_t> kids;
  // Polls until the saver has made its own window inside the host.
  ASSERT_TRUE(WaitFor([&] { return !(kids = d.client.Children(host)).empty(); }, 60s));
  int w = 0, h = 0;
  ASSERT_TRUE(d.client.Size(kids[0], w, h));
  // The child must match the host's 1600x900 even with Xft.dpi at 192.
  EXPECT_EQ(w, 1600);
  EXPECT_EQ(h, 900);
  // The rectangle starting at (800, 450) is the host's lower-right quarter.
  EXPECT_TRUE(WaitFor([&] { return d.client.LitPixels(host, 800, 450, 800, 450) > 500; }, 60s))
      << "the lower right quarter of the daemon's window stays black";
  // Display mode has no key to end it; SIGTERM must end it with status 0.
  mode.Signal(SIGTERM);
  auto st = mode.Wait(30s);
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(*st, 0);
}

TEST(SaverDesktop, CommandLineAnswers) {
  int status = -1;
  // Run with no display at all: help and version must not need one.
  std::string help = RunCapture({QUIB_EXE, "--help"}, {{"DISPLAY", "<unset>"}}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(help.find("Usage: "), std::string::npos) << help;
  EXPECT_NE(help.find("/s"), std::string::npos) << help;
  std::string version = RunCapture({QUIB_EXE, "--version"}, {{"DISPLAY", "<unset>"}}, &status);
  EXPECT_EQ(status, 0);
  // rfind at position 0 returns 0 only when the output starts with the prefix.
  EXPECT_EQ(version.rfind("quibkaraoke ", 0), 0u) << version;

  // A preview of a window that does not exist ends at once, showing nothing.
  Xvfb x(640, 480);
  ASSERT_TRUE(x.ok());
  TempDir config;
  // A preview aimed at a window id that does not exist must exit at once with 255.
  Process p({QUIB_EXE, "/p", "123456789"}, SaverEnv(x, config));
  auto st = p.Wait(30s);
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(*st, 255);
}

}  // namespace
}  // namespace quib::test
