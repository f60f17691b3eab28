// The canvas's row kernels, each in every variant this processor runs, over
// one 3840-pixel row (in cache: the arithmetic) and over the 2160 rows of a
// 4K frame (out of cache: the arithmetic against memory), all in one run so
// that the speed-up of each instruction set is read against the plain loop
// measured beside it. Inputs are as a frame brings them: text coverage in
// runs of none, full and partial; a premultiplied picture in runs of
// transparent, opaque and partly covered pixels.
//
//   build/bench/bench_platform_kernels_bench [--benchmark_filter=...]
//
// Google Benchmark's medians of five repetitions, then a table per kernel
// and size: the median CPU time of a row or frame per variant and the plain
// loop's time over it (the speed-up), and over the next narrower variant's.
// The repetitions of all cases run interleaved in random order, so that the
// load of others on a shared machine falls on every variant alike rather
// than on whichever ran during it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/canvas_kernels.h"

namespace {

using namespace quib;
using kernels::Isa;
using kernels::RowKernels;

constexpr int Width = 3840, Height = 2160;
constexpr Isa Isas[] = {Isa::Plain, Isa::Sse2, Isa::Avx2, Isa::Avx512};

const char* IsaName(Isa isa) {
  switch (isa) {
    case Isa::Plain:
      return "plain";
    case Isa::Sse2:
      return "SSE2";
    case Isa::Avx2:
      return "AVX2";
    case Isa::Avx512:
      return "AVX-512";
  }
  return "?";
}

// Runs of 1 to 20 pixels of each kind, as text and sprites leave them.
struct Inputs {
  std::vector<uint32_t> dst, src, premultiplied;
  std::vector<uint8_t> mask;

  explicit Inputs(size_t n) : dst(n), src(n), premultiplied(n), mask(n) {
    std::mt19937 rng(20240611);
    for (size_t i = 0; i < n; ++i) {
      dst[i] = Opaque | static_cast<uint32_t>(rng());
      src[i] = static_cast<uint32_t>(rng());
    }
    for (size_t i = 0; i < n;) {
      const size_t run = std::min(n - i, size_t(1 + rng() % 20));
      const unsigned kind = rng() % 3;
      for (size_t k = 0; k < run; ++k, ++i) {
        const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256;
        mask[i] = static_cast<uint8_t>(a);
        uint32_t p = a << 24;
        for (int shift = 0; shift < 24; shift += 8)
          p |= (((src[i] >> shift) & 0xFFu) * a / 255) << shift;
        premultiplied[i] = p;
      }
    }
  }
};

Inputs& RowInputs() {
  static Inputs in(Width);
  return in;
}
Inputs& FrameInputs() {
  static Inputs in(size_t(Width) * Height);
  return in;
}

// One call per row; the destination keeps what the last pass left, which
// changes no kernel's work (only the sources and masks decide the shortcuts).
using RowCall = void (*)(const RowKernels&, Inputs&, size_t offset);

const std::pair<const char*, RowCall> Kernels[] = {
    {"fill",
     [](const RowKernels& k, Inputs& in, size_t o) { k.fill(in.dst.data() + o, Width, Opaque); }},
    {"blendMask",
     [](const RowKernels& k, Inputs& in, size_t o) {
       k.blendMask(in.dst.data() + o, in.mask.data() + o, Width, 0xFFFFEE80u);
     }},
    {"addScaled", [](const RowKernels& k, Inputs& in,
                     size_t o) { k.addScaled(in.dst.data() + o, in.src.data() + o, Width, 96); }},
    {"blend", [](const RowKernels& k, Inputs& in,
                 size_t o) { k.blend(in.dst.data() + o, in.src.data() + o, Width, 128); }},
    {"blendPremultiplied",
     [](const RowKernels& k, Inputs& in, size_t o) {
       k.blendPremultiplied(in.dst.data() + o, in.premultiplied.data() + o, Width, 200);
     }},
};

void Row(benchmark::State& state, const RowKernels* k, RowCall call) {
  Inputs& in = RowInputs();
  for (auto _ : state) {
    call(*k, in, 0);
    benchmark::DoNotOptimize(in.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Width);
}

void Frame(benchmark::State& state, const RowKernels* k, RowCall call) {
  Inputs& in = FrameInputs();
  for (auto _ : state) {
    for (int y = 0; y < Height; ++y) call(*k, in, size_t(y) * Width);
    benchmark::DoNotOptimize(in.dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Width * Height);
}

// The console's lines as usual, and the medians kept for the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians_[r.run_name.function_name] = r.GetAdjustedCPUTime();
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nmedian CPU time (us) per row or 4K frame; x plain and x the next narrower\n");
    for (const auto& [kernel, call] : Kernels)
      for (const char* size : {"row", "frame"}) {
        if (!medians_.count(Name(kernel, size, Isa::Plain))) continue;  // filtered out
        double plain = 0, narrower = 0;
        std::printf("%-18s %-5s", kernel, size);
        for (Isa isa : Isas) {
          const auto it = medians_.find(Name(kernel, size, isa));
          if (it == medians_.end()) continue;
          const double t = it->second;
          if (isa == Isa::Plain) plain = t;
          std::printf("  %s %.4g", IsaName(isa), t);
          if (plain > 0 && isa != Isa::Plain)
            std::printf(" (x%.2f, x%.2f)", plain / t, narrower / t);
          narrower = t;
        }
        std::printf("\n");
      }
  }

  static std::string Name(const char* kernel, const char* size, Isa isa) {
    return std::string(kernel) + "/" + size + "/" + IsaName(isa);
  }

 private:
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Interleaving by default; a flag given on the command line still wins.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  for (const auto& [kernel, call] : Kernels)
    for (Isa isa : Isas) {
      const RowKernels* k = kernels::KernelsFor(isa);
      if (!k) continue;
      benchmark::RegisterBenchmark(RatioReporter::Name(kernel, "row", isa).c_str(), Row, k, call)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true)
          ->MinTime(0.05)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(RatioReporter::Name(kernel, "frame", isa).c_str(), Frame, k,
                                   call)
          ->Repetitions(5)
          ->ReportAggregatesOnly(true)
          ->MinTime(0.1)
          ->Unit(benchmark::kMicrosecond);
    }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
