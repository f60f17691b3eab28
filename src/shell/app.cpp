#include "shell/app.h"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/setting_dialog.h"
#include "config/settings_file.h"
#include "platform/alsa_mixer.h"
#include "platform/clock.h"
#include "platform/fonts.h"
#include "platform/gst_media_player.h"
#include "shell/demo_folder.h"
#include "shell/desktop_window.h"
#include "shell/run_mode.h"
#include "shell/single_instance.h"
#include "shell/translations.h"
#ifdef QUIB_HAVE_WAYLAND
#include "shell/wayland_saver.h"
#else
namespace quib {
class WaylandClient {};
}  // namespace quib
#endif

// Resources live in a static library: they must be registered by hand.
static void InitResources() {
  Q_INIT_RESOURCE(resources);
}

namespace quib {

namespace {

const char* const SaverTitle = "QUIB KARAOKE SCREENSAVER";
const char* const SettingTitle = "QUIB Setting";
const char* const PreviewLockName = "MTX_QUIB KARAOKE SCREENSAVER";
// Two full-screen copies on one display would fight over the keyboard grab
// and the music; the display's name is added to this.
const char* const SaverLockName = "QUIB KARAOKE SAVER";
// The screen-saver daemon starts one copy per monitor; the first plays the music.
const char* const DaemonMusicLockName = "QUIB KARAOKE MUSIC";
// The daemon restarts its modes every few minutes, and the new copy may
// start while the old one still holds the music.
constexpr int MusicHandOverMs = 2000;

int signalPipe[2] = {-1, -1};

void OnTerminate(int) {
  char c = 1;
  ssize_t ignored = write(signalPipe[1], &c, 1);
  (void)ignored;
}

bool HaveDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int StatusOf(int code) {
  return code & 0xFF;
}

// The display a full-screen copy covers, as a lock-name part: ":0.0" and
// ":0" are one display; copies on separate displays of the same user (two
// seats, a nested or virtual server) do not meet.
std::string DisplayLockKey() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  std::string key = x && *x ? x : (w && *w ? w : "");
  const size_t colon = key.rfind(':');
  const size_t dot = key.find('.', colon == std::string::npos ? 0 : colon);
  if (colon != std::string::npos && dot != std::string::npos) key.erase(dot);
  for (char& c : key)
    if (c == '/') c = '_';
  return key;
}

bool HostWindowExists(unsigned long window) {
  int w = 0, h = 0;
  if (!qApp->nativeInterface<QNativeInterface::QX11Application>()) return true;
  return X11WindowSize(window, w, h);
}

// SIGTERM and SIGINT end the run the normal way, so the volume goes back.
// run is the window or the Wayland saver; it outlives the event loop.
template <class Run>
void EndOnSignals(QApplication& app, Run& run, const RunModeDecision& d) {
  if (pipe(signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &run, [&run] {
    char c;
    ssize_t ignored = read(signalPipe[0], &c, 1);
    (void)ignored;
    run.EndNow("a termination signal");
  });
  std::signal(SIGTERM, OnTerminate);
  std::signal(SIGINT, OnTerminate);
  // A locker asks its saver to start over with SIGUSR1 (xsecurelock, when
  // its prompt closes): end the normal way, volume back, and be restarted.
  if (d.xscreensaverWindow) std::signal(SIGUSR1, OnTerminate);
}

// wayland: a connection to a compositor with layer-shell, for the saver
// mode on it; null for Qt's windows.
int RunSaver(QApplication& app, const RunModeDecision& d, std::unique_ptr<WaylandClient> wayland) {
  SaverSetup setup;
  setup.mode = d.mode;
  setup.settingsPath = SettingsFilePath();
  setup.daemonWindow = d.xscreensaverWindow;
  setup.demoFolder = DemoFolder(QCoreApplication::applicationDirPath().toStdString());

  static NamedLock musicLock(DaemonMusicLockName);
  if (d.xscreensaverWindow && d.mode == RunMode::Saver)
    setup.musicTakenElsewhere = !TakeMusicLock(musicLock, d.previewParent, MusicHandOverMs);

  SystemClock clock;
  std::unique_ptr<MediaPlayer> player = CreateMediaPlayer();
  AlsaMixer mixer;
#ifdef QUIB_HAVE_WAYLAND
  if (wayland) {
    WaylandSaver saver(std::move(wayland), clock, *player, mixer, setup);
    EndOnSignals(app, saver, d);
    saver.Start();
    return app.exec();
  }
#endif
  TDesktopWindow window(clock, *player, mixer, setup, d.previewParent);
  EndOnSignals(app, window, d);
  window.Start();
  return app.exec();
}

// Picks how the saver mode reaches the screen and sets Qt's platform for it
// (before the application object exists). Returns the connection to the
// compositor when the saver runs on our own layer-shell surfaces.
std::unique_ptr<WaylandClient> ChooseDisplay(const RunModeDecision& d, SaverDisplay& display) {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  std::unique_ptr<WaylandClient> wayland;
  display = ChooseSaverDisplay(d, env("WAYLAND_DISPLAY"), env("QUIB_PLATFORM"), [&] {
#ifdef QUIB_HAVE_WAYLAND
    wayland = std::make_unique<WaylandClient>();
    if (wayland->Connect() && wayland->HasLayerShell()) return true;
    wayland.reset();
#endif
    return false;
  });
  switch (display) {
    case SaverDisplay::LayerShell:
      // Qt only draws text and runs timers here: no window of its own.
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      break;
    case SaverDisplay::X11:
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      break;
    case SaverDisplay::QtWayland:
      // The user's own choice of Qt platform stands.
      setenv("QT_QPA_PLATFORM", "wayland;xcb", 0);
      break;
    case SaverDisplay::Qt:
      break;
  }
  return wayland;
}

}  // namespace

int RunApplication(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  const char* xs = std::getenv("XSCREENSAVER_WINDOW");
  RunModeDecision d = DecideRunMode(args, xs ? xs : "");
  if (d.info == InfoRequest::Help) {
    // A core application is enough to look the text up in the user's language.
    QCoreApplication core(argc, argv);
    InitResources();
    InstallUserLanguage(core, LanguageFromEnvironment());
    std::fputs(UsageText(argc > 0 ? argv[0] : "quibkaraoke").c_str(), stdout);
    return 0;
  }
  if (d.info == InfoRequest::Version) {
    std::printf("quibkaraoke %s\n", QUIB_VERSION);
    return 0;
  }
  if (d.exit) return StatusOf(d.exitCode);

  // The daemon's settings program restarts its preview at will: only our
  // own /p preview is kept to one copy.
  static NamedLock previewLock(PreviewLockName);
  if (d.mode == RunMode::Preview && !d.xscreensaverWindow && !previewLock.TryAcquire())
    return StatusOf(-1);
  static NamedLock saverLock(std::string(SaverLockName) + " " + DisplayLockKey());
  if (d.mode == RunMode::Saver && !d.xscreensaverWindow && !saverLock.TryAcquire())
    return StatusOf(-1);

  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "quibkaraoke: there is no display to draw on (DISPLAY is not set); to try it "
                 "without one, run it under Xvfb: xvfb-run -a -s '-screen 0 1280x720x24' %s /s\n",
                 argc > 0 ? argv[0] : "quibkaraoke");
    return 1;
  }

  SaverDisplay display = SaverDisplay::Qt;
  std::unique_ptr<WaylandClient> wayland = ChooseDisplay(d, display);
  if (display == SaverDisplay::X11 && !std::getenv("DISPLAY")) {
    std::fprintf(stderr,
                 "quibkaraoke: QUIB_PLATFORM=x11 needs an X server (Xwayland), and DISPLAY is "
                 "not set\n");
    return 1;
  }

  SilenceAudioLibraryNoise();
  QApplication app(argc, argv);
  InitResources();
  InstallUserLanguage(app, LanguageFromEnvironment());
  InstallFontSubstitutions();

  switch (d.mode) {
    case RunMode::ChangePassword:
      QMessageBox::information(
          nullptr, QString(),
          QCoreApplication::translate("Notices", "パスワードは現在サポートしていません(^-^;)"));
      return 0;
    case RunMode::Configure: {
      QCoreApplication::setApplicationName(SettingTitle);
      TSetting dialog(SettingsFilePath());
      dialog.show();
      app.exec();
      return 0;
    }
    case RunMode::Saver:
      QCoreApplication::setApplicationName(SaverTitle);
      if (d.xscreensaverWindow && !HostWindowExists(d.previewParent)) return StatusOf(-1);
      return RunSaver(app, d, std::move(wayland));
    case RunMode::Preview:
      // A window that does not exist has nothing to show a preview in.
      if (!HostWindowExists(d.previewParent)) return StatusOf(-1);
      return RunSaver(app, d, nullptr);
  }
  return 0;
}

}  // namespace quib
