// The floor under every frame figure: the cheapest frame a saver with a
// picture can draw, written as plain loops over 32-bit pixels with nothing of
// ours underneath: clear the back buffer, blend one full-screen picture onto
// it at 50 %, copy the result to a second buffer (where a window system
// would take it from). The memory speed of these machines changes from day to
// day, so the other benchmarks' frame times are read as ratios to this one,
// measured in the same run.
//
//   build/bench/bench_floor_bench [frames] [WxH]
//     frames  frames per size (default: 300)
//     WxH     one size only (default: 1920x1080, then 3840x2160)
//
// Prints one line per size: "floor WxH median_ms <m> clear_ms <c> blend_ms <b>
// copy_ms <k>", each the median over the frames (the parts are timed
// in frames of their own, so they need not add up to the whole).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The blend and the clear are the loops a compiler vectorises; built for the
// widest unit this processor has as well as the baseline, as the program's
// own pixel loops are.
__attribute__((target_clones("avx2", "default"))) void Clear(uint32_t* p, size_t n,
                                                             uint32_t colour) {
  for (size_t i = 0; i < n; ++i) p[i] = colour;
}

// dst = src * a + dst * (255 - a), per byte, divided by 255 with rounding.
__attribute__((target_clones("avx2", "default"))) void Blend(uint8_t* __restrict d,
                                                             const uint8_t* __restrict s,
                                                             size_t bytes, unsigned alpha) {
  const uint16_t a = static_cast<uint16_t>(alpha), b = static_cast<uint16_t>(255 - alpha);
  for (size_t i = 0; i < bytes; ++i) {
    const uint16_t t = static_cast<uint16_t>(s[i] * a + d[i] * b + 128);
    d[i] = static_cast<uint8_t>((t + (t >> 8)) >> 8);
  }
}

double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Run(int w, int h, int frames) {
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<uint32_t> picture(n), back(n), front(n);
  // A picture whose bytes vary, so no part of the blend is trivial.
  for (size_t i = 0; i < n; ++i) picture[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
  uint8_t* backBytes = reinterpret_cast<uint8_t*>(back.data());
  const uint8_t* pictureBytes = reinterpret_cast<const uint8_t*>(picture.data());
  const unsigned half = 50 * 255 / 100;  // the program's 50 %

  std::vector<double> whole, clear, blend, copy;
  whole.reserve(frames);
  clear.reserve(frames);
  blend.reserve(frames);
  copy.reserve(frames);
  uint32_t check = 0;
  // The first frames touch every page; they are not counted.
  for (int i = -3; i < frames; ++i) {
    const auto t0 = Clock::now();
    Clear(back.data(), n, 0xFF000000u | static_cast<uint32_t>(i & 0xFF));
    const auto t1 = Clock::now();
    Blend(backBytes, pictureBytes, n * 4, half);
    const auto t2 = Clock::now();
    std::memcpy(front.data(), back.data(), n * 4);
    const auto t3 = Clock::now();
    check += front[(static_cast<size_t>(i) * 7919) % n];
    if (i < 0) continue;
    whole.push_back(Ms(t0, t3));
    clear.push_back(Ms(t0, t1));
    blend.push_back(Ms(t1, t2));
    copy.push_back(Ms(t2, t3));
  }
  // The result is read, so no loop can be left out.
  if (check == 0x12345678u) std::fprintf(stderr, " ");
  std::printf("floor %dx%d median_ms %.3f clear_ms %.3f blend_ms %.3f copy_ms %.3f\n", w, h,
              Median(whole), Median(clear), Median(blend), Median(copy));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  if (frames <= 0) {
    std::fprintf(stderr, "usage: %s [frames] [WxH]\n", argv[0]);
    return 2;
  }
  if (argc > 2) {
    int w = 0, h = 0;
    if (std::sscanf(argv[2], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
      std::fprintf(stderr, "size: WxH, not '%s'\n", argv[2]);
      return 2;
    }
    Run(w, h, frames);
    return 0;
  }
  Run(1920, 1080, frames);
  Run(3840, 2160, frames);
  return 0;
}
