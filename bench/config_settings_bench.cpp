// The saver reads its 37 settings keys once at start, and the per-song file's
// keys at every song. A file padded with line breaks up to the largest size
// that is still read shows what one read of the whole key table costs there.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "config/settings_file.h"
#include "platform/files.h"

namespace {

std::string WritePaddedSettings() {
  std::string path = "/tmp/settings_bench_padded.ini";
  std::string text = "[Option]\r\nUseBGM=1\r\nVolume=40\r\nBGM=/m/song.mp3\r\n";
  text.append(quib::MaxSettingsFileBytes - text.size() - 64, '\n');
  text += "[Effect]\r\niBackT=3\r\n";
  if (!quib::WriteFileAtomically(path, text)) return {};
  return path;
}

void BM_ReadSettingsPaddedWithLineBreaks(benchmark::State& state) {
  const std::string path = WritePaddedSettings();
  if (path.empty()) {
    state.SkipWithError("cannot write the settings file");
    return;
  }
  for (auto _ : state) {
    quib::Settings s = quib::ReadSaverSettings(path);
    benchmark::DoNotOptimize(s.Volume);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(quib::MaxSettingsFileBytes));
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadSettingsPaddedWithLineBreaks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
