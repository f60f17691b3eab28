// What the CD+G pictures add to a frame at 4K: frames of the saver's default
// look composed with a page of the demo song's CD+G words and without, one after the other in
// the same run, so the difference of their medians is what the pictures cost
// whatever the machine's speed that day. With the background keyed out (the
// default) and with the opaque picture, which covers most of the screen.
// Reported per frame, in thread CPU time: median_with_us, median_without_us
// and added_us (their difference).
#include <benchmark/benchmark.h>
#include <time.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "config/settings_file.h"
#include "lyrics/cdg_decoder.h"
#include "platform/files.h"
#include "render/frame_loop.h"
#include "support/scene_parts.h"

namespace {

using namespace quib;

double ThreadCpuUs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// The demo song's picture a third of the way in: a page of three lines in
// real letters, the second line half wiped.
CdgScreen DemoPage() {
  std::string bytes;
  if (!ReadFileBytes(std::string(QUIB_SOURCE_DIR) + "/resources/demo/06-blue-kite.cdg", bytes,
                     CdgMaxFileBytes))
    return {};
  CdgDecoder decoder(std::move(bytes));
  return decoder.SeekTo(CdgPacketAt(13800));
}

void Frames(benchmark::State& state, bool key) {
  const int w = 3840, h = 2160;
  test::SceneParts parts;
  parts.settings = SaverDefaults();
  parts.settings.bCdgKey = key;
  parts.banner.SetSize(200, 50);
  const CdgScreen page = DemoPage();
  FrameLoop loop;
  loop.Resize(w, h);
  FrameValues f = test::Frame(w, h, 15, true, 100000);
  std::vector<double> with, without;
  for (auto _ : state) {
    for (bool cdg : {true, false}) {
      parts.cdg = cdg ? &page : nullptr;
      const Scene scene = parts.View();
      const double t0 = ThreadCpuUs();
      f.now += f.dt;
      loop.Compose(f, scene);
      benchmark::DoNotOptimize(loop.BackBuffer.Pixel(w / 2, h / 2));
      (cdg ? with : without).push_back(ThreadCpuUs() - t0);
      f.sizeChanged = false;
    }
  }
  state.counters["median_with_us"] = Median(with);
  state.counters["median_without_us"] = Median(without);
  state.counters["added_us"] = Median(with) - Median(without);
}

void BM_Cdg4kKeyed(benchmark::State& state) {
  Frames(state, true);
}
void BM_Cdg4kOpaque(benchmark::State& state) {
  Frames(state, false);
}
BENCHMARK(BM_Cdg4kKeyed)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_Cdg4kOpaque)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
