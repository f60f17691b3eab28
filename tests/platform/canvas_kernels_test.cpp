#include "platform/canvas_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace quib::kernels {
namespace {

// Counts around the vector widths (4 and 16 pixels for SSE2, 8 for AVX2, 16
// and 64 for AVX-512) and their tails, and a long row.
constexpr int Widths[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  12, 15,
                          16, 17, 24, 31, 32, 33, 40, 63, 64, 65, 257};
// Starts off every vector alignment.
constexpr int Starts[] = {0, 1, 3, 5, 8};
// Pixels past each end that a kernel must leave alone.
constexpr int Guard = 16;
constexpr unsigned Seed = 20240611;
constexpr int Rounds = 8;

const char* Name(Isa isa) {
  switch (isa) {
    case Isa::Plain:
      return "plain";
    case Isa::Sse2:
      return "SSE2";
    case Isa::Avx2:
      return "AVX2";
    case Isa::Avx512:
      return "AVX512";
  }
  return "?";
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

// The AVX2 and AVX-512 blends round d + (s - d) * alpha / 255 once, within half a level
// and a little of the exact value; the others round s * alpha / 255 and
// d * (255 - alpha) / 255 each (half a level each). Their results can
// therefore be a level apart, never two: see ExhaustiveBlendIsWithinOneLevel.
int BlendTolerance(Isa isa) {
  return isa == Isa::Avx2 || isa == Isa::Avx512 ? 1 : 0;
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

// A premultiplied picture as sprites and anti-aliased art leave it: the
// mask's runs of none, full and partial coverage become runs of transparent,
// opaque and partly covered pixels of the random colours in s.
std::vector<uint32_t> Premultiplied(const uint32_t* s, const uint8_t* m, int n) {
  std::vector<uint32_t> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const uint32_t a = m[i];
    uint32_t v = a << 24;
    for (int shift = 0; shift < 24; shift += 8) v |= (((s[i] >> shift) & 0xFFu) * a / 255) << shift;
    p[static_cast<size_t>(i)] = v;
  }
  return p;
}

TEST_P(RowKernelVariant, PremultipliedBlendMatchesPlain) {
  Compare("blendPremultiplied", 0,
          [](const RowKernels& k, uint32_t* d, const uint32_t* s, const uint8_t* m, int n,
             uint32_t v) { k.blendPremultiplied(d, Premultiplied(s, m, n).data(), n, v % 256); });
}

// Random sources break the premultiplied promise (colours above alpha): the
// variants must still agree, pixel for pixel.
TEST_P(RowKernelVariant, PremultipliedBlendOfBrokenSourcesMatchesPlain) {
  Compare("blendPremultiplied", 0,
          [](const RowKernels& k, uint32_t* d, const uint32_t* s, const uint8_t*, int n,
             uint32_t v) { k.blendPremultiplied(d, s, n, v % 256); });
}

INSTANTIATE_TEST_SUITE_P(Simd, RowKernelVariant, testing::Values(Isa::Sse2, Isa::Avx2, Isa::Avx512),
                         [](const testing::TestParamInfo<Isa>& info) {
                           return std::string(Name(info.param));
                         });

constexpr Isa AllIsas[] = {Isa::Plain, Isa::Sse2, Isa::Avx2, Isa::Avx512};

// The premultiplied blend in exact arithmetic, per channel; a colour above
// its alpha counts as the alpha.
double ExactOver(uint32_t dv, uint32_t sv, uint32_t alpha, int shift) {
  const double sa = sv >> 24, sc = std::min((sv >> shift) & 0xFF, sv >> 24),
               dc = (dv >> shift) & 0xFF;
  return sc * alpha / 255 + dc * (255 - sa * alpha / 255) / 255;
}

struct PremultipliedCase {
  const char* name;
  uint32_t alpha;
  std::vector<uint32_t> sources;  // repeated along the row
};

// Every variant against exact arithmetic on the cases a picture brings:
// whole rows of each count and start, guards included, so that a vector
// loop's tail or a misaligned load shows too.
TEST(RowKernels, PremultipliedBlendIsWithinOneLevelOfExact) {
  const std::vector<uint32_t> transparent = {0};
  const std::vector<uint32_t> opaque = {0xFF000000, 0xFFFFFFFF, 0xFF123456, 0xFFFF0080,
                                        0xFF01FE7F, 0xFF808080, 0xFFABCDEF};
  const std::vector<uint32_t> halfCovered = {0x80000000, 0x80808080, 0x80402010,
                                             0x80800000, 0x80007F01, 0x807F8080};
  // Mixed: each kind beside the others within one vector, low alphas, and
  // broken pixels with colours above their alpha.
  const std::vector<uint32_t> mixed = {0,          0xFF336699, 0x80402010, 0x01010101, 0x01000000,
                                       0xFE7F00FE, 0x40201000, 0xC0C0C0C0, 0,          0,
                                       0xFFFFFFFF, 0x80818283, 0x00FFFFFF};
  std::vector<PremultipliedCase> cases;
  for (uint32_t alpha : {0u, 1u, 128u, 254u, 255u}) {
    cases.push_back({"transparent", alpha, transparent});
    cases.push_back({"opaque", alpha, opaque});
    cases.push_back({"half-covered", alpha, halfCovered});
    cases.push_back({"mixed", alpha, mixed});
  }
  constexpr int Counts[] = {0, 1, 7, 8, 9, 33, 100};
  constexpr int Offsets[] = {0, 1, 3};  // off 16-, 32- and 64-byte vectors
  std::mt19937 rng(Seed);
  for (Isa isa : AllIsas) {
    const RowKernels* k = KernelsFor(isa);
    if (!k) continue;
    for (const PremultipliedCase& c : cases)
      for (int n : Counts)
        for (int start : Offsets) {
          const size_t size = static_cast<size_t>(start + n + Guard);
          std::vector<uint32_t> src(size);
          for (size_t i = 0; i < size; ++i) src[i] = c.sources[(i + 5) % c.sources.size()];
          const std::vector<uint32_t> dst = RandomPixels(rng, size, Opaque);
          std::vector<uint32_t> got = dst;
          k->blendPremultiplied(got.data() + start, src.data() + start, n, c.alpha);
          for (size_t i = 0; i < size; ++i) {
            const std::string where = std::string(Name(isa)) + " " + c.name + ", alpha " +
                                      std::to_string(c.alpha) + ", count " + std::to_string(n) +
                                      ", start " + std::to_string(start) + ", pixel " +
                                      std::to_string(i);
            const bool inside = i >= size_t(start) && i < size_t(start + n);
            if (!inside || src[i] == 0) {
              ASSERT_EQ(got[i], dst[i]) << where << (inside ? " (transparent source)" : "");
              continue;
            }
            if (c.alpha == 255 && src[i] >> 24 == 255) {
              ASSERT_EQ(got[i], src[i]) << where << " (opaque source at full opacity)";
              continue;
            }
            ASSERT_EQ(got[i] >> 24, 0xFFu) << where;
            for (int shift = 0; shift < 24; shift += 8)
              ASSERT_NEAR(double((got[i] >> shift) & 0xFF),
                          ExactOver(dst[i], src[i], c.alpha, shift), 1.0)
                  << where << ", shift " << shift << std::hex << ": source 0x" << src[i]
                  << ", destination 0x" << dst[i] << ", result 0x" << got[i];
          }
        }
  }
}

// Every destination level under every source alpha with colours at none,
// half and all of it, at the table's opacities: the bound over the whole
// range, where rounding each term on its own would be 1.5 levels off.
TEST(RowKernels, PremultipliedBlendSweepIsWithinOneLevelOfExact) {
  std::vector<uint32_t> dst(256);
  for (uint32_t v = 0; v < 256; ++v) dst[v] = Opaque | v << 16 | (255 - v) << 8 | v;
  for (Isa isa : AllIsas) {
    const RowKernels* k = KernelsFor(isa);
    if (!k) continue;
    for (uint32_t alpha : {1u, 77u, 128u, 200u, 254u, 255u})
      for (uint32_t sa = 0; sa < 256; ++sa) {
        // Colour channels at 0, half of sa and sa itself.
        const uint32_t source = sa << 24 | sa << 16 | (sa / 2) << 8;
        const std::vector<uint32_t> src(256, source);
        std::vector<uint32_t> got = dst;
        k->blendPremultiplied(got.data(), src.data(), 256, alpha);
        for (size_t i = 0; i < 256; ++i)
          for (int shift = 0; shift < 24; shift += 8)
            ASSERT_NEAR(double((got[i] >> shift) & 0xFF), ExactOver(dst[i], source, alpha, shift),
                        1.0)
                << Name(isa) << ": alpha " << alpha << ", source 0x" << std::hex << source
                << ", destination 0x" << dst[i] << ", result 0x" << got[i] << std::dec << ", shift "
                << shift;
      }
  }
}

// The canvas draws with the widest variant the processor has.
TEST(RowKernels, ActiveIsTheWidestAvailable) {
  const RowKernels* widest = KernelsFor(Isa::Plain);
  for (Isa isa : AllIsas)
    if (const RowKernels* k = KernelsFor(isa)) widest = k;
  EXPECT_EQ(&Active(), widest);
#if defined(__x86_64__)
  EXPECT_NE(KernelsFor(Isa::Sse2), nullptr);
  EXPECT_EQ(KernelsFor(Isa::Avx2) != nullptr, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(KernelsFor(Isa::Avx512) != nullptr,
            __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"));
#endif
}

}  // namespace
}  // namespace quib::kernels
