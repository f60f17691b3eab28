// A picture song is decoded as it plays; a jump back (the rewind key, a
// restart) decodes again from the nearest snapshot. Both must stay far below
// a frame's budget: the whole song at once, and a seek back by 2 s from the middle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "lyrics/cdg_decoder.h"

namespace {

constexpr int64_t SongPackets = 4 * 60 * quib::CdgPacketsPerSecond;

// Four minutes the way discs send them: mostly tiles (a third of them XOR
// highlights), empty packets between, a screen wipe with its repeats every
// twenty seconds, and now and then a scroll, a border or a colour change.
std::string Song() {
  uint32_t seed = 2024;
  auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  std::string s(static_cast<size_t>(SongPackets) * quib::CdgPacketBytes, '\0');
  for (int64_t i = 0; i < SongPackets; ++i) {
    char* p = &s[static_cast<size_t>(i) * quib::CdgPacketBytes];
    const int kind = next(1000);
    p[0] = 9;
    if (i % 6000 < 16) {
      p[1] = 1;
      p[4] = static_cast<char>(next(16));
      p[5] = static_cast<char>(i % 6000);
    } else if (kind < 550) {
      p[1] = 6;
    } else if (kind < 800) {
      p[1] = 38;
    } else if (kind < 810) {
      p[1] = static_cast<char>(next(2) ? 20 : 24);
      p[4] = static_cast<char>(next(16));
      p[5] = static_cast<char>(next(64));
      p[6] = static_cast<char>(next(64));
      continue;
    } else if (kind < 815) {
      p[1] = 2;
      p[4] = static_cast<char>(next(16));
      continue;
    } else if (kind < 820) {
      p[1] = static_cast<char>(next(2) ? 30 : 31);
      for (int b = 4; b < 20; ++b) p[b] = static_cast<char>(next(64));
      continue;
    } else {
      p[0] = 0;
      continue;
    }
    for (int b = 4; b < 20; ++b) p[b] = static_cast<char>(next(64));
    p[6] = static_cast<char>(next(18));
    p[7] = static_cast<char>(next(50));
  }
  return s;
}

void BM_DecodeWholeSong(benchmark::State& state) {
  const std::string song = Song();
  for (auto _ : state) {
    state.PauseTiming();
    auto decoder = std::make_unique<quib::CdgDecoder>(song);
    state.ResumeTiming();
    benchmark::DoNotOptimize(decoder->SeekTo(SongPackets).pixels[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * SongPackets);
}
BENCHMARK(BM_DecodeWholeSong)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

void BM_SeekBackTwoSecondsFromTheMiddle(benchmark::State& state) {
  quib::CdgDecoder decoder(Song());
  constexpr int64_t Middle = SongPackets / 2;
  constexpr int64_t Back = Middle - 2 * quib::CdgPacketsPerSecond;
  for (auto _ : state) {
    decoder.SeekTo(Middle);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(decoder.SeekTo(Back).pixels[0][0]);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_SeekBackTwoSecondsFromTheMiddle)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
