// The text layers of one frame: the lyric step alone (current line of 40
// two-byte characters wiping, next line) and with the overlays (debug panel,
// a three-line message) at full HD and 4K. Reported: median time per frame.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lyrics/line_ops.h"
#include "lyrics/lyrics_format.h"
#include "render/lyrics_display.h"
#include "render/overlays.h"
#include "render/scene.h"
#include "support/scene_parts.h"

namespace {

using namespace quib;

// 40 double-byte characters, one karaoke piece of 100 ms each, from 10 s.
std::string KaraokeLine() {
  const char* kana[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ"};
  std::string line = FormatTimeTag(10000);
  for (int i = 0; i < 40; ++i) {
    line += kana[i % 10];
    line += FormatTimeTag(10100 + 100 * i);
  }
  return line;
}

void Setup(test::SceneParts& parts, bool overlays) {
  parts.settings.UseMessage = true;
  parts.settings.WipeStyle = 1;
  parts.settings.Debug = overlays;
  parts.settings.BGM = "/home/user/Music/song.mp3";
  parts.lyrics.LyricLines = {"[00:05:00]前の行", KaraokeLine(), "次の行も四十文字くらいの長さ", ""};
  parts.lyrics.LineTimes = {"[00:05:00]", "[00:10:00]", "[00:14:30]", "[00:18:00]"};
  parts.lyrics.LyricTagType = kTagKaraoke;
  parts.lyrics.encoding = Encoding::Utf8;
  parts.SongLength = 245000;
  parts.CurrentLine = 1;
  if (overlays) {
    parts.MessageText = "Master Volume : 40|曲：夜空の星|Push [Enter] for Quick reference.";
    parts.MessageOpacity = MessageOpacity(4000);
  }
}

void Compose(benchmark::State& state, bool overlays) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  test::SceneParts parts;
  Setup(parts, overlays);
  Canvas back(w, h);
  LyricsDisplay lyrics;
  Overlays over;
  const FrameValues f = test::Frame(w, h);
  int clock = 10400;
  for (auto _ : state) {
    // Inside the line's steady part, so every frame wipes.
    clock = clock >= 13200 ? 10400 : clock + 15;
    // The session's choice of line belongs to the lyric step it measures.
    parts.LyricClock = clock;
    parts.PlayPosition = clock;
    parts.SelectLine();
    const Scene scene = parts.View();
    lyrics.DrawLyricLines(back, f, scene);
    if (overlays) over.DrawOverlays(back, f, scene, lyrics);
    benchmark::DoNotOptimize(back.Pixel(w / 2, h - 5 * f.u));
  }
}

void BM_LyricLayer(benchmark::State& state) {
  Compose(state, false);
}
void BM_LyricLayerAndOverlays(benchmark::State& state) {
  Compose(state, true);
}

// The frame that brings a new line: its two looks (and the next line's)
// composed from scratch. Each iteration's line is one never drawn before.
void BM_NewLine(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  test::SceneParts parts;
  Setup(parts, false);
  Canvas back(w, h);
  LyricsDisplay lyrics;
  const FrameValues f = test::Frame(w, h);
  const std::string line = parts.lyrics.LyricLines[1];
  int n = 0;
  for (auto _ : state) {
    // A different last character each time: a text no cache holds.
    const char* kana[] = {"\xE3\x81\x95", "\xE3\x81\x97", "\xE3\x81\x99"};
    std::string fresh = line;
    for (int k = ++n; k > 0; k /= 3) fresh.insert(10, kana[k % 3]);
    parts.lyrics.LyricLines[1] = fresh;
    parts.LyricClock = parts.PlayPosition = 10400;
    parts.SelectLine();
    lyrics.DrawLyricLines(back, f, parts.View());
    benchmark::DoNotOptimize(back.Pixel(w / 2, h - 5 * f.u));
  }
}

BENCHMARK(BM_NewLine)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_LyricLayer)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LyricLayerAndOverlays)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application, never a display.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
