// Whole frames of the saver session's frame step, offscreen, on a manual
// clock: how long one core takes to compose each scene, at full HD and at 4K.
//
//   build/bench/bench_shell_frame_bench [frames] [scene] [WxH]
//     frames  frames per scene and size (default: 2000, 30 s of the saver's time)
//     scene   only the scenes whose name contains this (default: all)
//     WxH     only this size (default: 1920x1080, then 3840x2160)
// for instance, to profile one scene:
//   perf record -g build/bench/bench_shell_frame_bench 4000 "everything on + CD+G" 3840x2160
//
// One line per scene and size: median, 99th percentile and longest frame;
// "change" is the longest of the frames that took the next picture into the
// slideshow (the first picture is loaded before the timed frames), "-" when
// none did, and "changes" how many there were. The pictures are
// 12-megapixel JPEGs, as a camera makes them.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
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

// Detailed pictures, as a camera makes them: a gradient under coloured
// blocks and fine grain, so that decoding costs what a photograph's does.
void MakePictures(const std::string& dir) {
  constexpr int W = 4000, H = 3000;
  std::filesystem::create_directories(dir);
  uint32_t seed = 12345;
  for (int i = 0; i < 4; ++i) {
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, W, H);
    g.setColorAt(0, QColor::fromHsv(i * 80, 200, 255));
    g.setColorAt(1, QColor::fromHsv((i * 80 + 120) % 360, 255, 80));
    p.fillRect(img.rect(), g);
    for (int k = 0; k < 1000; ++k)
      p.fillRect((k * 97) % W, (k * 61) % H, 100, 100, QColor::fromHsv((k * 13) % 360, 180, 200));
    p.end();
    for (int y = 0; y < H; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
      for (int x = 0; x < W; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int grain = static_cast<int>(seed >> 27) - 16;  // -16..15 on every channel
        const QRgb c = row[x];
        row[x] = qRgb(std::clamp(qRed(c) + grain, 0, 255), std::clamp(qGreen(c) + grain, 0, 255),
                      std::clamp(qBlue(c) + grain, 0, 255));
      }
    }
    std::string f = dir + "/pic" + std::to_string(i) + ".jpg";
    img.save(QString::fromStdString(f), "JPG", 90);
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
  int musicLength = 0;    // a song with music: the fake player plays this long
  int musicFrom = 0;      // from here
  bool cdgWords = false;  // MESSAGE names CD+G pictures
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
  c.musicLength = 0;
  c.musicFrom = 0;
  c.cdgWords = false;
}

// The session took the settings the scene asked for (CD+G pictures are words
// that leave no lines to show).
bool SameLook(const Settings& a, const SceneSetup& want) {
  const Settings& b = want.settings;
  return a.UseMessage == (b.UseMessage && !want.cdgWords) && a.UseGaz == b.UseGaz &&
         a.GazStyle == b.GazStyle && a.bTransA == b.bTransA && a.iBackT == b.iBackT &&
         a.iNoiseT == b.iNoiseT && a.Debug == b.Debug && a.UseBGM == b.UseBGM;
}

// One frame size of the run.
struct Size {
  int w = 0, h = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  InitResources();
  InstallFontSubstitutions();
  const int frames = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::string only = argc > 2 ? argv[2] : "";
  std::vector<Size> sizes = {{1920, 1080}, {3840, 2160}};
  if (argc > 3) {
    Size one;
    if (std::sscanf(argv[3], "%dx%d", &one.w, &one.h) != 2 || one.w <= 0 || one.h <= 0 ||
        one.w > 16384 || one.h > 16384) {
      std::fprintf(stderr, "size: WxH, not '%s'\n", argv[3]);
      return 2;
    }
    sizes = {one};
  }
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames] [scene] [WxH]\n", argv[0]);
    return 2;
  }
  std::string dir = std::filesystem::temp_directory_path().string() + "/quib-bench-pictures";
  MakePictures(dir);
  // A file changed within the last second is compared byte for byte when its
  // picture is taken from the decoder; a camera's pictures are older than that.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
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

  const std::string demo = std::string(QUIB_SOURCE_DIR) + "/resources/demo/";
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
  auto everythingOn = [&](SceneSetup& c) {
    c.settings.iBackT = 4;
    picturesOn(c, 5, 50);
    c.settings.iNoiseT = 2;
    c.showObject = true;
    lyricsOn(c);
    c.settings.Debug = true;
    c.message = "Master Volume : 40|NextMessage : 1|TextBack : 2";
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
      {"everything on", everythingOn},
      // The words of a CD+G song are its pictures: they take the lyric
      // lines' place, drawn from the disc's graphics as the music plays.
      {"everything on + CD+G",
       [&](SceneSetup& c) {
         everythingOn(c);
         c.settings.UseBGM = true;
         c.settings.BGM = demo + "06-blue-kite.mp3";
         c.settings.MESSAGE = demo + "06-blue-kite.cdg";
         c.musicLength = 42700;  // the .cdg's 12816 packets at 300 a second
         c.musicFrom = 6000;     // past the title screen: pages of words being wiped
         c.cdgWords = true;
       }},
  };

  if (std::none_of(std::begin(scenes), std::end(scenes), [&](const BenchScene& scene) {
        return std::string(scene.name).find(only) != std::string::npos;
      })) {
    std::fprintf(stderr, "no scene's name contains '%s'; the scenes are:\n", only.c_str());
    for (const BenchScene& scene : scenes) std::fprintf(stderr, "  %s\n", scene.name);
    return 2;
  }
  std::printf("%-36s %10s %10s %10s %10s %10s %8s %8s\n", "scene", "size", "median ms", "p99 ms",
              "max ms", "change ms", "changes", "fps");
  for (const BenchScene& scene : scenes) {
    if (std::string(scene.name).find(only) == std::string::npos) continue;
    SceneSetup want;
    Base(want);
    scene.set(want);
    std::string error;
    if (!WriteSettings(settingsPath, want.settings, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    for (const Size& sz : sizes) {
      ManualClock clock;
      clock.tick = 1000;
      clock.date = LocalDate{2026, 6, 15};  // no day with a greeting of its own
      FakeMediaPlayer player;
      player.length = want.musicLength;
      FakeMixer mixer;
      test::FakeShell shell;
      SaverSession session(clock, player, mixer, shell);
      SaverSetup setup;
      setup.settingsPath = settingsPath;
      setup.width = setupWidth;
      setup.height = sz.h;
      session.FormCreate(setup);
      session.FormShow();
      if (!SameLook(session.settings(), want)) {
        std::fprintf(stderr, "%s: the session did not take the scene's settings\n", scene.name);
        return 1;
      }
      // A song that lacks a part says so in its first message.
      if (want.cdgWords && session.MessageText().find(".cdg:") != std::string::npos) {
        std::fprintf(stderr, "%s: %s\n", scene.name, session.MessageText().c_str());
        return 1;
      }
      const bool music = want.musicLength > 0;
      if (music) player.Seek(want.musicFrom);
      if (want.showObject) session.FormKeyDown(VkP, false);
      // In place of the song's about text and the P key's notice.
      session.ShowMessage(want.message);
      // The first step only takes the time, the first frame loads the first
      // picture; the timed frames change from one picture to the next.
      session.Timer1Timer(sz.w, sz.h);
      clock.Advance(15);
      if (music) player.position += 15;
      session.Timer1Timer(sz.w, sz.h);
      const SlideshowLayer& slideshow = session.frames().slideshow;
      std::vector<double> ms;
      ms.reserve(frames);
      double change = -1;
      int changes = 0;
      for (int i = 0; i < frames; ++i) {
        clock.Advance(15);
        if (music) {
          // Round again before the song would end and the next one load.
          player.position += 15;
          if (player.position > want.musicLength - 1000) player.Seek(want.musicFrom);
        }
        const int picture = slideshow.ImageIndex;
        auto t0 = std::chrono::steady_clock::now();
        session.Timer1Timer(sz.w, sz.h);
        session.BackBuffer().Bits();  // everything drawn, as the window would need it
        auto t1 = std::chrono::steady_clock::now();
        const double t = std::chrono::duration<double, std::milli>(t1 - t0).count();
        ms.push_back(t);
        if (slideshow.ImageIndex != picture) {
          change = std::max(change, t);
          ++changes;
        }
      }
      std::sort(ms.begin(), ms.end());
      double median = ms[ms.size() / 2];
      double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
      char size[32], changeText[32];
      std::snprintf(size, sizeof size, "%dx%d", sz.w, sz.h);
      if (changes > 0)
        std::snprintf(changeText, sizeof changeText, "%.2f", change);
      else
        std::snprintf(changeText, sizeof changeText, "-");
      std::printf("%-36s %10s %10.2f %10.2f %10.2f %10s %8d %8.0f\n", scene.name, size, median, p99,
                  ms.back(), changeText, changes, 1000.0 / median);
      std::fflush(stdout);
    }
  }
  return 0;
}
