#include "platform/canvas_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace quib::kernels {
namespace {

// Counts around the vector widths (4 and 16 pixels for SSE2, 8 for AVX2) and
// their tails, and a long row.
constexpr int Widths[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  12, 15,
                          16, 17, 24, 31, 32, 33, 40, 63, 64, 65, 257};
// Starts off every vector alignment.
constexpr int Starts[] = {0, 1, 3, 5, 8};
// Pixels past each end that a kernel must leave alone.
constexpr int Guard = 16;
constexpr unsigned Seed = 20240611;
constexpr int Rounds = 8;

const char* Name(Isa isa) {
  return isa == Isa::Sse2 ? "SSE2" : isa == Isa::Avx2 ? "AVX2" : "plain";
}

// Largest per-channel difference of two pixel rows, or 256 if their alpha bytes differ.
int ChannelDistance(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, size_t& at) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if ((a[i] >> 24) != (b[i] >> 24)) {
      at = i;
      return 256;
    }
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
      if (d > worst) worst = d, at = i;
    }
  }
  return worst;
}

// Random pixels with alpha bytes made opaque, as a destination row always is,
// or left random, as a source row may be: no kernel reads meaning into them.
std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t n, uint32_t alphaBits) {
  std::vector<uint32_t> p(n);
  for (uint32_t& v : p) v = static_cast<uint32_t>(rng()) | alphaBits;
  return p;
}

// Coverage as text leaves it: runs of none and full with ramps between, so
// that the kernels' whole-vector shortcuts and their mixed vectors both occur.
std::vector<uint8_t> RandomMask(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> m(n);
  for (size_t i = 0; i < n;) {
    const size_t run = std::min(n - i, size_t(1 + rng() % 20));
    const unsigned kind = rng() % 3;
    for (size_t k = 0; k < run; ++k, ++i)
      m[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(rng());
  }
  return m;
}

class RowKernelVariant : public testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    variant_ = KernelsFor(GetParam());
    if (!variant_) GTEST_SKIP() << Name(GetParam()) << " is not available here";
    plain_ = KernelsFor(Isa::Plain);
    ASSERT_NE(plain_, nullptr);
  }

  // Runs run(kernels, dst + start, n, ...) on the same row through the plain
  // kernels and the variant, for every width and start, and expects the
  // whole buffers, guards included, to agree within tolerance per channel.
  template <typename Run>
  void Compare(const char* kernel, int tolerance, Run run) {
    std::mt19937 rng(Seed);
    for (int round = 0; round < Rounds; ++round)
      for (int n : Widths)
        for (int start : Starts) {
          const size_t size = static_cast<size_t>(start + n + Guard);
          const std::vector<uint32_t> dst = RandomPixels(rng, size, Opaque);
          const std::vector<uint32_t> src = RandomPixels(rng, size, 0);
          const std::vector<uint8_t> mask = RandomMask(rng, size);
          const uint32_t value = static_cast<uint32_t>(rng());
          std::vector<uint32_t> want = dst, got = dst;
          run(*plain_, want.data() + start, src.data() + start, mask.data() + start, n, value);
          run(*variant_, got.data() + start, src.data() + start, mask.data() + start, n, value);
          size_t at = 0;
          const int distance = ChannelDistance(want, got, at);
          ASSERT_LE(distance, tolerance)
              << kernel << " " << Name(GetParam()) << ": width " << n << ", start " << start
              << ", value 0x" << std::hex << value << ", pixel " << std::dec << at << " (row "
              << int(at) - start << "): plain 0x" << std::hex << want[at] << ", variant 0x"
              << got[at];
        }
  }

  const RowKernels* plain_ = nullptr;
  const RowKernels* variant_ = nullptr;
};

TEST_P(RowKernelVariant, FillMatchesPlain) {
  Compare("fill", 0,
          [](const RowKernels& k, uint32_t* d, const uint32_t*, const uint8_t*, int n, uint32_t v) {
            k.fill(d, n, v);
          });
}

TEST_P(RowKernelVariant, MaskBlendMatchesPlain) {
  // Text colours reach the kernel opaque.
  Compare("blendMask", 0,
          [](const RowKernels& k, uint32_t* d, const uint32_t*, const uint8_t* m, int n,
             uint32_t v) { k.blendMask(d, m, n, Opaque | v); });
}

TEST_P(RowKernelVariant, AddScaledMatchesPlain) {
  Compare("addScaled", 0,
          [](const RowKernels& k, uint32_t* d, const uint32_t* s, const uint8_t*, int n,
             uint32_t v) { k.addScaled(d, s, n, v % 256); });
}

// The AVX2 blend rounds d + (s - d) * alpha / 255 once, within half a level
// and a little of the exact value; the others round s * alpha / 255 and
// d * (255 - alpha) / 255 each (half a level each). Their results can
// therefore be a level apart, never two: see ExhaustiveBlendIsWithinOneLevel.
int BlendTolerance(Isa isa) {
  return isa == Isa::Avx2 ? 1 : 0;
}

TEST_P(RowKernelVariant, BlendMatchesPlain) {
  Compare("blend", BlendTolerance(GetParam()),
          [](const RowKernels& k, uint32_t* d, const uint32_t* s, const uint8_t*, int n,
             uint32_t v) { k.blend(d, s, n, v % 255); });
}

// Every source level against every destination level at every alpha the
// blend takes: the tolerance above is a bound, not a sample.
TEST_P(RowKernelVariant, ExhaustiveBlendIsWithinOneLevel) {
  std::vector<uint32_t> src(256);
  for (uint32_t s = 0; s < 256; ++s) src[s] = Opaque | s << 16 | (255 - s) << 8 | s;
  for (uint32_t alpha = 0; alpha < 255; ++alpha)
    for (uint32_t d = 0; d < 256; ++d) {
      const uint32_t pixel = Opaque | d << 16 | d << 8 | (255 - d);
      std::vector<uint32_t> want(256, pixel), got(256, pixel);
      plain_->blend(want.data(), src.data(), 256, alpha);
      variant_->blend(got.data(), src.data(), 256, alpha);
      size_t at = 0;
      ASSERT_LE(ChannelDistance(want, got, at), BlendTolerance(GetParam()))
          << "alpha " << alpha << ", destination level " << d << ", source level " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Simd, RowKernelVariant, testing::Values(Isa::Sse2, Isa::Avx2),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return std::string(Name(info.param));
                         });

// The canvas draws with the widest variant the processor has.
TEST(RowKernels, ActiveIsTheWidestAvailable) {
  const RowKernels* widest = KernelsFor(Isa::Plain);
  for (Isa isa : {Isa::Sse2, Isa::Avx2})
    if (const RowKernels* k = KernelsFor(isa)) widest = k;
  EXPECT_EQ(&Active(), widest);
#if defined(__x86_64__)
  EXPECT_NE(KernelsFor(Isa::Sse2), nullptr);
  EXPECT_EQ(KernelsFor(Isa::Avx2) != nullptr, __builtin_cpu_supports("avx2") != 0);
#endif
}

}  // namespace
}  // namespace quib::kernels
