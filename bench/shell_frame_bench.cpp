// Whole frames of the saver session's frame step, offscreen, on a manual
// clock: how long one core takes to compose each scene, at full HD and at 4K.
//   build/bench/bench_shell_frame_bench [frames]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "input/virtual_keys.h"
#include "lyrics/lyrics_format.h"
#include "platform/clock.h"
#include "platform/fonts.h"
#include "platform/media_player.h"
#include "platform/mixer.h"
#include "session/saver_session.h"
#include "support/fake_shell.h"

using namespace quib;

// The sprite lives in the shell library's resources.
static void InitResources() {
  Q_INIT_RESOURCE(resources);
}

namespace {

void MakePictures(const std::string& dir) {
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 4; ++i) {
    QImage img(1600, 1200, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 1600, 1200);
    g.setColorAt(0, QColor::fromHsv(i * 80, 200, 255));
    g.setColorAt(1, QColor::fromHsv(i * 80 + 120, 255, 80));
    p.fillRect(img.rect(), g);
    for (int k = 0; k < 400; ++k)
      p.fillRect((k * 97) % 1600, (k * 61) % 1200, 40, 40,
                 QColor::fromHsv((k * 13) % 360, 180, 200));
    p.end();
    std::string f = dir + "/pic" + std::to_string(i) + ".jpg";
    img.save(QString::fromStdString(f), "JPG", 85);
  }
}

// Forty two-byte characters sung piece by piece over eight seconds a line,
// as a lyrics file.
std::string WriteKaraokeLyrics(const std::string& path) {
  const char* kana = "\xE3\x81\x82";  // あ in UTF-8
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int line = 0; line < 20; ++line) {
    int start = line * 8000;
    std::string s = FormatTimeTag(start);
    for (int k = 0; k < 40; ++k) {
      s += kana;
      if (k % 4 == 3) s += FormatTimeTag(start + (k + 1) * 190);
    }
    out << s << "\r\n";
  }
  return path;
}

// What a scene turns on: settings go through the settings file, the rest
// as the keys and the window would set it.
struct SceneSetup {
  Settings settings;
  bool showObject = false;
  std::string message;
};

struct BenchScene {
  const char* name;
  std::function<void(SceneSetup&)> set;
};

void Base(SceneSetup& c) {
  c.settings = Settings{};
  c.settings.UseBGM = false;
  c.settings.UseMessage = false;
  c.settings.UseGaz = false;
  c.settings.iBackT = 0;
  c.settings.iNoiseT = 0;
  c.showObject = false;
  c.message.clear();
}

// The session took the settings the scene asked for.
bool SameLook(const Settings& a, const Settings& b) {
  return a.UseMessage == b.UseMessage && a.UseGaz == b.UseGaz && a.GazStyle == b.GazStyle &&
         a.bTransA == b.bTransA && a.iBackT == b.iBackT && a.iNoiseT == b.iNoiseT &&
         a.Debug == b.Debug;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  InitResources();
  InstallFontSubstitutions();
  int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::string dir = std::filesystem::temp_directory_path().string() + "/quib-bench-pictures";
  MakePictures(dir);
  const std::string work = std::filesystem::temp_directory_path().string() + "/quib-bench-session";
  std::filesystem::create_directories(work);
  const std::string settingsPath = work + "/QUIBKARAOKE.ini";
  const std::string lyrics = WriteKaraokeLyrics(work + "/karaoke.txt");
  {
    std::vector<std::string> lines;
    Encoding enc;
    if (!ReadLyricsFile(lyrics, lines, enc) || ClassifyLyrics(lines, enc) != 3) {
      std::fprintf(stderr, "%s: not read as karaoke lyrics\n", lyrics.c_str());
      return 1;
    }
  }
  // The mascot at the sprite's own size: the session makes it a twentieth of the width.
  Canvas sprite;
  sprite.LoadImageFile(":/mascot.png");
  const int setupWidth = 20 * sprite.Width();

  auto lyricsOn = [&](SceneSetup& c) {
    c.settings.UseMessage = true;
    c.settings.MESSAGE = lyrics;
  };
  auto picturesOn = [&](SceneSetup& c, int style, int alpha) {
    c.settings.UseGaz = true;
    c.settings.GazStyle = style;
    c.settings.bTransA = alpha;
    c.settings.Images = dir;
  };
  const BenchScene scenes[] = {
      {"ripple+crossfade50+digital+mascots",
       [&](SceneSetup& c) {
         c.settings.iBackT = 4;
         picturesOn(c, 5, 50);
         c.settings.iNoiseT = 2;
         c.showObject = true;
       }},
      {"spaceflight+scroll",
       [&](SceneSetup& c) {
         c.settings.iBackT = 2;
         picturesOn(c, 2, 100);
       }},
      {"laser+tiles+cinema",
       [&](SceneSetup& c) {
         c.settings.iBackT = 3;
         picturesOn(c, 3, 100);
         c.settings.iNoiseT = 1;
       }},
      {"lyrics (karaoke line + next line)", [&](SceneSetup& c) { lyricsOn(c); }},
      {"everything on",
       [&](SceneSetup& c) {
         c.settings.iBackT = 4;
         picturesOn(c, 5, 50);
         c.settings.iNoiseT = 2;
         c.showObject = true;
         lyricsOn(c);
         c.settings.Debug = true;
         c.message = "Master Volume : 40|NextMessage : 1|TextBack : 2";
       }},
  };
  const int sizes[][2] = {{1920, 1080}, {3840, 2160}};

  std::printf("%-36s %10s %10s %10s %8s\n", "scene", "size", "median ms", "p99 ms", "fps");
  for (const BenchScene& scene : scenes) {
    SceneSetup want;
    Base(want);
    scene.set(want);
    std::string error;
    if (!WriteSettings(settingsPath, want.settings, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    for (auto& sz : sizes) {
      ManualClock clock;
      clock.tick = 1000;
      clock.date = LocalDate{2026, 6, 15};  // no day with a greeting of its own
      FakeMediaPlayer player;
      FakeMixer mixer;
      test::FakeShell shell;
      SaverSession session(clock, player, mixer, shell);
      SaverSetup setup;
      setup.settingsPath = settingsPath;
      setup.width = setupWidth;
      setup.height = sz[1];
      session.FormCreate(setup);
      session.FormShow();
      if (!SameLook(session.settings(), want.settings)) {
        std::fprintf(stderr, "%s: the session did not take the scene's settings\n", scene.name);
        return 1;
      }
      if (want.showObject) session.FormKeyDown(VkP, false);
      // In place of the song's about text and the P key's notice.
      session.ShowMessage(want.message);
      session.Timer1Timer(sz[0], sz[1]);
      std::vector<double> ms;
      ms.reserve(frames);
      for (int i = 0; i < frames; ++i) {
        clock.Advance(15);
        auto t0 = std::chrono::steady_clock::now();
        session.Timer1Timer(sz[0], sz[1]);
        session.BackBuffer().Bits();  // everything drawn, as the window would need it
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
      std::sort(ms.begin(), ms.end());
      double median = ms[ms.size() / 2];
      double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
      char size[32];
      std::snprintf(size, sizeof size, "%dx%d", sz[0], sz[1]);
      std::printf("%-36s %10s %10.2f %10.2f %8.0f\n", scene.name, size, median, p99,
                  1000.0 / median);
      std::fflush(stdout);
    }
  }
  return 0;
}
