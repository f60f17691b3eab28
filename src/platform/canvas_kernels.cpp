/*
 * Row kernels for 32-bit pixels: a solid fill, a one-colour blend through a coverage mask, a
 * saturating scaled add, a constant-alpha blend and a premultiplied "over". Each kernel comes in
 * plain, SSE2, AVX2 and AVX-512 forms that are chained: a wider loop handles whole blocks from
 * index i and returns where it stopped, and the next narrower loop goes on from there, down to a
 * scalar loop that finishes the row. Each set is gathered into a RowKernels table. KernelsFor
 * hands out the table for one instruction set, or null when it is not compiled in or the processor
 * lacks it, and Active picks the widest one once. Blending kernels write Opaque into each pixel
 * they change; XOR, gather and colour-key rows are scalar only.
 */
#include "platform/canvas_kernels.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Defined only for GCC-compatible x86-64 builds, where __attribute__((target)) and
// __builtin_cpu_supports exist; it gates both the AVX2 and the AVX-512 sections, whose code is
// compiled per function and chosen at run time.
#define QUIB_AVX2 1
#endif

namespace quib::kernels {

namespace {

// ---------------------------------------------------------------------------
// Plain. Each variant below starts at pixel i and leaves the rest to the next
// narrower one, down to these.

// x * a / 255 per byte, rounded as Qt's raster engine does, for two bytes in
// 16-bit lanes (0x00FF00FF) at a time.
inline uint32_t MulLanes(uint32_t x, uint32_t a) {
  // Each 16-bit lane holds at most 255 * 255 = 65025, and 65025 + 254 + 128 = 65407 still fits, so
  // no carry crosses into the other lane; for x = a = 255 the lane ends at 65407 >> 8 = 255, and
  // for a = 0 at 128 >> 8 = 0.
  uint32_t t = x * a;
  return ((t + ((t >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
}

// colour * a + dst * (255 - a) per channel, each product rounded on its own by MulLanes. Green and
// alpha travel together in the second lane pair; the alpha half is dropped by the final mask and
// replaced by Opaque. a = 255 yields colour exactly, and a = 0 yields dst's colour.
inline uint32_t BlendCoverage(uint32_t dst, uint32_t colour, uint32_t a) {
  const uint32_t b = 255 - a;
  const uint32_t rb = MulLanes(colour & 0x00FF00FFu, a) + MulLanes(dst & 0x00FF00FFu, b);
  const uint32_t g =
      MulLanes((colour >> 8) & 0x00FF00FFu, a) + MulLanes((dst >> 8) & 0x00FF00FFu, b);
  return Opaque | rb | ((g << 8) & 0x0000FF00u);
}

// dst + src * alpha / 255 per channel, saturated; red and blue side by side in 16-bit lanes.
inline uint32_t AddScaled(uint32_t dv, uint32_t sv, uint32_t alpha) {
  // 128 is added before the t >> 8 fold here, the same order as the SSE2 and wider scale lambdas,
  // so the add kernels agree to the bit.
  uint32_t rb = (sv & 0x00FF00FFu) * alpha + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t g = ((sv >> 8) & 0xFFu) * alpha + 0x80u;
  g = ((g + (g >> 8)) >> 8) & 0xFFu;
  uint32_t sumRb = (dv & 0x00FF00FFu) + rb;
  // Each lane sum is at most 255 + 255 = 510, so an overflow shows only as bit 8 of its lane, and
  // over - (over >> 8) spreads each such bit into 0xFF over the lane. Example: red 200 + 100 = 300
  // sets bit 24; 0x01000000 - 0x00010000 = 0x00FF0000, ORed in and masked, leaves red at 255.
  const uint32_t over = sumRb & 0x01000100u;
  sumRb = (sumRb | (over - (over >> 8))) & 0x00FF00FFu;
  uint32_t sumG = (dv & 0x0000FF00u) + (g << 8);
  // Green sits alone in its field, so a plain comparison clamps it without the lane trick.
  sumG = sumG > 0xFF00u ? 0xFF00u : sumG;
  return Opaque | sumRb | sumG;
}

// s over d at opacity alpha in the integer steps every variant repeats, so
// that all of them agree to the bit. Rounding s * alpha / 255 and the
// destination's share separately would be up to 1.5 levels off; instead
//   x = sc * alpha + (255 * 255 - sa * alpha) * (d * 257) / 65536,
// 255 times the exact result and less than 2 short of it, fits 16 bits and is
// rounded once. A transparent source leaves x = 255 * d - 1 or 0, and an
// opaque one at alpha 255 x = 255 * sc: both round back exactly.
inline uint32_t OverPremultiplied(uint32_t dv, uint32_t sv, uint32_t alpha) {
  // Only the three colour bytes go through the loop below; the source alpha byte enters only as
  // sa, and the result's alpha is Opaque.
  const uint32_t sa = sv >> 24;
  const uint32_t rest = 255 * 255 - sa * alpha;
  uint32_t out = Opaque;
  for (int shift = 0; shift < 24; shift += 8) {
    // The clamp keeps sc * alpha <= sa * alpha, so x stays below 65025 and fits the SIMD loops'
    // 16-bit lanes. Without it, sc = 255, sa = 0, alpha = 255 and d = 255 would give x = 65025 +
    // 65024.
    const uint32_t sc = std::min((sv >> shift) & 0xFFu, sa);
    const uint32_t x = sc * alpha + ((rest * (((dv >> shift) & 0xFFu) * 257)) >> 16);
    // Example: sc = 200, sa = 255, alpha = 128, d = 0. Then rest = 65025 - 32640 = 32385 and x =
    // 25600 + 0. Rounding gives (25600 + 100 + 128) >> 8 = 100, against the exact 200 * 128 / 255
    // = 100.39.
    out |= ((x + (x >> 8) + 128) >> 8) << shift;
  }
  return out;
}

// The scalar loops start at i, where a wider loop stopped (0 for the plain kernels), and finish
// the row.
void FillFrom(uint32_t* p, int i, int n, uint32_t v) {
  for (; i < n; ++i) p[i] = v;
}

void BlendMaskFrom(uint32_t* d, const uint8_t* m, int i, int n, uint32_t argb) {
  for (; i < n; ++i) {
    const uint32_t a = m[i];
    // Zero coverage leaves the pixel untouched, alpha byte included. Full coverage stores argb
    // directly; BlendCoverage would give the same colour with more work.
    if (a == 0) continue;
    d[i] = a == 255 ? argb : BlendCoverage(d[i], argb, a);
  }
}

void AddScaledFrom(uint32_t* d, const uint32_t* s, int i, int n, uint32_t alpha) {
  for (; i < n; ++i) d[i] = AddScaled(d[i], s[i], alpha);
}

void BlendFrom(uint32_t* d, const uint32_t* s, int i, int n, uint32_t alpha) {
  for (; i < n; ++i) d[i] = BlendCoverage(d[i], s[i], alpha);
}

void BlendPremultipliedFrom(uint32_t* d, const uint32_t* s, int i, int n, uint32_t alpha) {
  // An all-zero source pixel is skipped, as in the SIMD loops. OverPremultiplied would give its
  // colour channels back unchanged anyway.
  for (; i < n; ++i)
    if (s[i] != 0) d[i] = OverPremultiplied(d[i], s[i], alpha);
}

void FillPlain(uint32_t* p, int n, uint32_t v) {
  FillFrom(p, 0, n, v);
}
void BlendMaskPlain(uint32_t* d, const uint8_t* m, int n, uint32_t argb) {
  BlendMaskFrom(d, m, 0, n, argb);
}
void AddScaledPlain(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  AddScaledFrom(d, s, 0, n, alpha);
}
void BlendPlain(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  BlendFrom(d, s, 0, n, alpha);
}

void BlendPremultipliedPlain(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  BlendPremultipliedFrom(d, s, 0, n, alpha);
}

// Aggregate initialisation, so the order must follow the order of RowKernels' members.
constexpr RowKernels PlainKernels{FillPlain, BlendMaskPlain, AddScaledPlain, BlendPlain,
                                  BlendPremultipliedPlain};

#ifdef __SSE2__
// ---------------------------------------------------------------------------
// SSE2 (always there on x86-64). Each returns how far it got.

// Whole-screen clears are common, and the compiler leaves a loop of 32-bit
// stores at one store a pixel.
int FillSse2From(uint32_t* p, int i, int n, uint32_t v) {
  const __m128i v4 = _mm_set1_epi32(static_cast<int>(v));
  // Sixteen pixels a step in four unaligned stores, then four at a time. At most three pixels are
  // left for FillFrom, and the return value is the first one not written.
  for (; i + 16 <= n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 4), v4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 8), v4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 12), v4);
  }
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v4);
  return i;
}

int BlendMaskSse2From(uint32_t* d, const uint8_t* m, int i, int n, uint32_t argb) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i colour = _mm_set1_epi32(static_cast<int>(argb));
  const __m128i colour16 = _mm_unpacklo_epi8(colour, zero);
  const auto mul = [&](__m128i x, __m128i a) {  // x * a / 255 in 16-bit lanes, rounded as above
    __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
  };
  const auto blend2 = [&](__m128i d16, __m128i a16) {
    return _mm_add_epi16(mul(colour16, a16), mul(d16, _mm_sub_epi16(full, a16)));
  };
  for (; i + 16 <= n; i += 16) {
    const __m128i cov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
    // movemask gives one bit per coverage byte, bit k for pixel i + k, so 0xFFFF means all sixteen
    // are zero and the block is skipped without touching d.
    const int zeroBits = _mm_movemask_epi8(_mm_cmpeq_epi8(cov, zero));
    if (zeroBits == 0xFFFF) continue;
    const int fullBits = _mm_movemask_epi8(_mm_cmpeq_epi8(cov, _mm_set1_epi8(-1)));
    // Each group of four pixels is judged on its own: all zero is skipped, all full gets a plain
    // store of the colour, and only mixed groups are blended.
    for (int k = 0; k < 16; k += 4) {
      const int quad = (0xF << k);
      uint32_t* p = d + i + k;
      if ((zeroBits & quad) == quad) continue;
      if ((fullBits & quad) == quad) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), colour);
        continue;
      }
      // Coverage of 4 pixels, each byte spread over its pixel's 4 channels.
      int bytes4;
      std::memcpy(&bytes4, m + i + k, 4);
      __m128i a = _mm_cvtsi32_si128(bytes4);
      a = _mm_unpacklo_epi8(a, a);
      a = _mm_unpacklo_epi16(a, a);
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // lo covers pixels 0 and 1 and hi covers pixels 2 and 3. A pixel of zero coverage inside a
      // mixed group goes through the arithmetic and comes back with its own colour, because mul(d,
      // 255) = d and mul(colour, 0) = 0; only its alpha byte is set to Opaque.
      const __m128i lo = blend2(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(a, zero));
      const __m128i hi = blend2(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(a, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                       _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int(Opaque))));
    }
  }
  return i;
}

int AddScaledSse2From(uint32_t* d, const uint32_t* s, int i, int n, uint32_t alpha) {
  const __m128i zero = _mm_setzero_si128();
  // alpha is at most 255, so x * alpha + 128 <= 65153 fits an unsigned 16-bit lane, and the
  // logical shifts treat it as unsigned.
  const __m128i a16 = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(Opaque));
  const auto scale = [&](__m128i x) {  // x * alpha / 255, rounded, in 16-bit lanes
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a16), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; i + 4 <= n; i += 4) {
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i lo = scale(_mm_unpacklo_epi8(sv, zero)), hi = scale(_mm_unpackhi_epi8(sv, zero));
    // Byte-wise saturating addition gives the same result as AddScaled's carry trick. The alpha
    // byte saturates too, but Opaque overwrites it.
    __m128i sum = _mm_adds_epu8(dv, _mm_packus_epi16(lo, hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(sum, opaque));
  }
  return i;
}

int BlendSse2From(uint32_t* d, const uint32_t* s, int i, int n, uint32_t alpha) {
  const __m128i zero = _mm_setzero_si128();
  // The same rounded multiply as the mask blend, with a single alpha for all pixels, so it matches
  // BlendCoverage on each channel.
  const __m128i a16 = _mm_set1_epi16(static_cast<short>(alpha));
  const __m128i b16 = _mm_set1_epi16(static_cast<short>(255 - alpha));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(Opaque));
  const auto mul = [&](__m128i x, __m128i a) {
    __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i lo =
        _mm_add_epi16(mul(_mm_unpacklo_epi8(sv, zero), a16), mul(_mm_unpacklo_epi8(dv, zero), b16));
    const __m128i hi =
        _mm_add_epi16(mul(_mm_unpackhi_epi8(sv, zero), a16), mul(_mm_unpackhi_epi8(dv, zero), b16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
  return i;
}

// OverPremultiplied on four pixels, two per half in 16-bit lanes: d * 257 is
// d unpacked against itself, and the high half of the unsigned product does
// the division by 65536.
int BlendPremultipliedSse2From(uint32_t* d, const uint32_t* s, int i, int n, uint32_t alpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a16 = _mm_set1_epi16(static_cast<short>(alpha));
  // 255 * 255 does not fit a signed short. Only its bit pattern matters, since the subtraction
  // wraps and the multiply-high below is unsigned; min_epi16 is signed but compares values no
  // higher than 255.
  const __m128i whole = _mm_set1_epi16(static_cast<short>(255 * 255));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(Opaque));
  const auto over = [&](__m128i s16, __m128i dd) {
    // Word 3 of each pixel's four is its alpha; 0xFF copies it into all four words, in the low
    // half for one pixel and in the high half for the other.
    const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
    const __m128i rest = _mm_sub_epi16(whole, _mm_mullo_epi16(sa, a16));
    const __m128i x =
        _mm_add_epi16(_mm_mullo_epi16(_mm_min_epi16(s16, sa), a16), _mm_mulhi_epu16(rest, dd));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), half), 8);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // Pictures with transparent margins: leave those pixels unread and unwritten.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sv, zero)) == 0xFFFF) continue;
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i lo = over(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, dv));
    const __m128i hi = over(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, dv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                     _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
  }
  return i;
}

// Each SSE2 wrapper runs the vector loop from pixel 0 and passes where it stopped to the scalar
// loop.
void FillSse2(uint32_t* p, int n, uint32_t v) {
  FillFrom(p, FillSse2From(p, 0, n, v), n, v);
}
void BlendMaskSse2(uint32_t* d, const uint8_t* m, int n, uint32_t argb) {
  BlendMaskFrom(d, m, BlendMaskSse2From(d, m, 0, n, argb), n, argb);
}
void AddScaledSse2(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  AddScaledFrom(d, s, AddScaledSse2From(d, s, 0, n, alpha), n, alpha);
}
void BlendSse2(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  BlendFrom(d, s, BlendSse2From(d, s, 0, n, alpha), n, alpha);
}

void BlendPremultipliedSse2(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  BlendPremultipliedFrom(d, s, BlendPremultipliedSse2From(d, s, 0, n, alpha), n, alpha);
}

constexpr RowKernels Sse2Kernels{FillSse2, BlendMaskSse2, AddScaledSse2, BlendSse2,
                                 BlendPremultipliedSse2};
#endif

#if defined(QUIB_AVX2) && defined(__SSE2__)
// ---------------------------------------------------------------------------
// AVX2, compiled for it function by function and used only where the
// processor has it. Eight pixels at a time; each returns how far it got.

bool HaveAvx2() {
  // The processor check runs once, on first use, and is cached in a function-local static.
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

// The same rounding as the plain and SSE2 mask blends.
__attribute__((target("avx2"))) int BlendMaskAvx2From(uint32_t* d, const uint8_t* m, int i, int n,
                                                      uint32_t argb) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i colour = _mm256_set1_epi32(static_cast<int>(argb));
  const __m256i colour16 = _mm256_unpacklo_epi8(colour, zero);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(Opaque));
  // Each pixel's coverage byte (the low byte of its 32-bit lane) copied to all four bytes.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0,
                                          0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  const auto mul = [&](__m256i x, __m256i a) __attribute__((target("avx2"))) {
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), half),
                             8);
  };
  const auto blend = [&](__m256i d16, __m256i a16) __attribute__((target("avx2"))) {
    return _mm256_add_epi16(mul(colour16, a16), mul(d16, _mm256_sub_epi16(full, a16)));
  };
  // Eight coverage bytes are read as one integer: all zero skips the step and all 0xFF stores the
  // colour. Unlike SSE2, any mix sends all eight through the blend.
  for (; i + 8 <= n; i += 8) {
    uint64_t bytes8;
    std::memcpy(&bytes8, m + i, 8);
    if (bytes8 == 0) continue;
    uint32_t* p = d + i;
    if (bytes8 == ~uint64_t(0)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), colour);
      continue;
    }
    // cvtepu8_epi32 puts each coverage byte in the low byte of its own 32-bit lane. shuffle_epi8
    // indexes within each 128-bit half, which is why the upper half of the spread table repeats
    // the lower.
    const __m256i a = _mm256_shuffle_epi8(
        _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes8))), spread);
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // AVX2 unpacks work per 128-bit half, so lo holds pixels 0, 1, 4, 5 and hi holds 2, 3, 6, 7.
    // packus works per half as well and puts them back in order.
    const __m256i lo = blend(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(a, zero));
    const __m256i hi = blend(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(a, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                        _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
  }
  return i;
}

__attribute__((target("avx2"))) int AddScaledAvx2From(uint32_t* d, const uint32_t* s, int i, int n,
                                                      uint32_t alpha) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i a16 = _mm256_set1_epi16(static_cast<short>(alpha));
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(Opaque));
  const auto scale = [&](__m256i x) __attribute__((target("avx2"))) {
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, a16), half);
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
  };
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i add = _mm256_packus_epi16(scale(_mm256_unpacklo_epi8(sv, zero)),
                                            scale(_mm256_unpackhi_epi8(sv, zero)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_or_si256(_mm256_adds_epu8(dv, add), opaque));
  }
  return i;
}

// d + (s - d) * alpha / 255 with one rounded multiply per channel: the
// difference times round(alpha * 32768 / 255), rounded at bit 15 (off by at
// most half a level and 1/200 of one); alpha below 255.
__attribute__((target("avx2"))) int BlendAvx2From(uint32_t* d, const uint32_t* s, int i, int n,
                                                  uint32_t alpha) {
  const __m256i zero = _mm256_setzero_si256();
  // Example: alpha 128 gives k = 4194431 / 255 = 16448, and a difference of 255 gives (255 * 16448
  // + 16384) >> 15 = 128, the exact value. At alpha 255, k would be 32768, which does not fit a
  // signed 16-bit lane; hence the rule that alpha stays below 255.
  const __m256i k = _mm256_set1_epi16(static_cast<short>((alpha * 32768 + 127) / 255));
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(Opaque));
  for (; i + 8 <= n; i += 8) {
    const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i dLo = _mm256_unpacklo_epi8(dv, zero), dHi = _mm256_unpackhi_epi8(dv, zero);
    // mulhrs computes (x * k + 16384) >> 15 on signed lanes. The difference s - d lies in
    // -255..255, so the sum with d stays in 0..255 before packus.
    const __m256i lo = _mm256_add_epi16(
        dLo, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(sv, zero), dLo), k));
    const __m256i hi = _mm256_add_epi16(
        dHi, _mm256_mulhrs_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(sv, zero), dHi), k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
  }
  return i;
}

// As the SSE2 loop; the alpha bytes are spread and the colours clamped to
// them while still bytes.
__attribute__((target("avx2"))) int BlendPremultipliedAvx2From(uint32_t* d, const uint32_t* s,
                                                               int i, int n, uint32_t alpha) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i a16 = _mm256_set1_epi16(static_cast<short>(alpha));
  const __m256i whole = _mm256_set1_epi16(static_cast<short>(255 * 255));
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(Opaque));
  const __m256i spreadAlpha =
      _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3, 7, 7, 7,
                       7, 11, 11, 11, 11, 15, 15, 15, 15);
  const auto over = [&](__m256i s16, __m256i sa16, __m256i dd) __attribute__((target("avx2"))) {
    const __m256i rest = _mm256_sub_epi16(whole, _mm256_mullo_epi16(sa16, a16));
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(s16, a16), _mm256_mulhi_epu16(rest, dd));
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), half),
                             8);
  };
  for (; i + 8 <= n; i += 8) {
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_testz_si256(sv, sv)) continue;
    // Indices 3, 7, 11 and 15 are the alpha bytes, so each pixel's alpha is copied to its four
    // bytes, within each 128-bit half.
    const __m256i sa = _mm256_shuffle_epi8(sv, spreadAlpha);
    // Clamping each colour byte to its alpha while the values are still bytes is the same min as
    // in OverPremultiplied, and it keeps x within 16 bits.
    sv = _mm256_min_epu8(sv, sa);
    const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    const __m256i lo = over(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(sa, zero),
                            _mm256_unpacklo_epi8(dv, dv));
    const __m256i hi = over(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(sa, zero),
                            _mm256_unpackhi_epi8(dv, dv));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                        _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
  }
  return i;
}

// The tails go through the SSE2 loops first, as far as they reach.
void BlendMaskAvx2(uint32_t* d, const uint8_t* m, int n, uint32_t argb) {
  // Tails run AVX2 to SSE2 (multiples of four) to plain. In BlendAvx2, the pixels past the last
  // multiple of eight use the BlendCoverage rounding rather than the mulhrs one.
  const int i = BlendMaskSse2From(d, m, BlendMaskAvx2From(d, m, 0, n, argb), n, argb);
  BlendMaskFrom(d, m, i, n, argb);
}
void AddScaledAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  const int i = AddScaledSse2From(d, s, AddScaledAvx2From(d, s, 0, n, alpha), n, alpha);
  AddScaledFrom(d, s, i, n, alpha);
}
void BlendAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  const int i = BlendSse2From(d, s, BlendAvx2From(d, s, 0, n, alpha), n, alpha);
  BlendFrom(d, s, i, n, alpha);
}

void BlendPremultipliedAvx2(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  const int i =
      BlendPremultipliedSse2From(d, s, BlendPremultipliedAvx2From(d, s, 0, n, alpha), n, alpha);
  BlendPremultipliedFrom(d, s, i, n, alpha);
}

// Fills are bound by memory, not by the width of a store.
constexpr RowKernels Avx2Kernels{FillSse2, BlendMaskAvx2, AddScaledAvx2, BlendAvx2,
                                 BlendPremultipliedAvx2};

// ---------------------------------------------------------------------------
// AVX-512 (the byte and word instructions), compiled for it function by
// function like the AVX2 code. Sixteen pixels at a time, the same arithmetic
// as the AVX2 loops lane for lane, so each rounds as they do; the tails go
// through the AVX2, SSE2 and plain loops.

#define QUIB_AVX512_TARGET __attribute__((target("avx512f,avx512bw")))

bool HaveAvx512() {
  // Both features are required, since the loops use 512-bit byte and word instructions from
  // avx512bw.
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return have;
}

// Whole 4K rows are cleared every frame: four full-width stores a step.
QUIB_AVX512_TARGET int FillAvx512From(uint32_t* p, int i, int n, uint32_t v) {
  const __m512i v16 = _mm512_set1_epi32(static_cast<int>(v));
  // Sixty-four pixels a step in four 512-bit stores, then sixteen at a time; the rest goes to the
  // SSE2 and plain fills.
  for (; i + 64 <= n; i += 64) {
    _mm512_storeu_si512(p + i, v16);
    _mm512_storeu_si512(p + i + 16, v16);
    _mm512_storeu_si512(p + i + 32, v16);
    _mm512_storeu_si512(p + i + 48, v16);
  }
  for (; i + 16 <= n; i += 16) _mm512_storeu_si512(p + i, v16);
  return i;
}

QUIB_AVX512_TARGET int BlendMaskAvx512From(uint32_t* d, const uint8_t* m, int i, int n,
                                           uint32_t argb) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i full = _mm512_set1_epi16(255);
  const __m512i half = _mm512_set1_epi16(128);
  const __m512i colour = _mm512_set1_epi32(static_cast<int>(argb));
  const __m512i colour16 = _mm512_unpacklo_epi8(colour, zero);
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(Opaque));
  // The AVX2 spread table in set4 form, repeated in every 128-bit lane, since shuffle_epi8 indexes
  // within each lane.
  const __m512i spread = _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0);
  const auto mul = [&](__m512i x, __m512i a) QUIB_AVX512_TARGET {
    const __m512i t = _mm512_mullo_epi16(x, a);
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), half),
                             8);
  };
  const auto blend = [&](__m512i d16, __m512i a16) QUIB_AVX512_TARGET {
    return _mm512_add_epi16(mul(colour16, a16), mul(d16, _mm512_sub_epi16(full, a16)));
  };
  // Whole sixteen-pixel steps only. Sending a step with one half all none
  // or all full through eight-pixel steps measured no faster (on a
  // processor that splits 512-bit work in two, the extra branches cost what
  // the skipped half saves).
  for (; i + 16 <= n; i += 16) {
    const __m128i cov = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
    // All sixteen coverage bytes zero: the step is skipped without reading d.
    if (_mm_testz_si128(cov, cov)) continue;
    uint32_t* p = d + i;
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(cov, _mm_set1_epi8(-1))) == 0xFFFF) {
      _mm512_storeu_si512(p, colour);
      continue;
    }
    // The masked form of the widening: GCC 12 warns of the unmasked one's
    // undefined filler inside its own header.
    const __m512i a = _mm512_shuffle_epi8(_mm512_maskz_cvtepu8_epi32(0xFFFF, cov), spread);
    const __m512i dv = _mm512_loadu_si512(p);
    const __m512i lo = blend(_mm512_unpacklo_epi8(dv, zero), _mm512_unpacklo_epi8(a, zero));
    const __m512i hi = blend(_mm512_unpackhi_epi8(dv, zero), _mm512_unpackhi_epi8(a, zero));
    _mm512_storeu_si512(p, _mm512_or_si512(_mm512_packus_epi16(lo, hi), opaque));
  }
  return i;
}

QUIB_AVX512_TARGET int AddScaledAvx512From(uint32_t* d, const uint32_t* s, int i, int n,
                                           uint32_t alpha) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i a16 = _mm512_set1_epi16(static_cast<short>(alpha));
  const __m512i half = _mm512_set1_epi16(128);
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(Opaque));
  const auto scale = [&](__m512i x) QUIB_AVX512_TARGET {
    const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(x, a16), half);
    return _mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8);
  };
  for (; i + 16 <= n; i += 16) {
    const __m512i sv = _mm512_loadu_si512(s + i);
    const __m512i dv = _mm512_loadu_si512(d + i);
    const __m512i add = _mm512_packus_epi16(scale(_mm512_unpacklo_epi8(sv, zero)),
                                            scale(_mm512_unpackhi_epi8(sv, zero)));
    _mm512_storeu_si512(d + i, _mm512_or_si512(_mm512_adds_epu8(dv, add), opaque));
  }
  return i;
}

// The AVX2 blend's single rounded multiply, and so its rounding.
QUIB_AVX512_TARGET int BlendAvx512From(uint32_t* d, const uint32_t* s, int i, int n,
                                       uint32_t alpha) {
  const __m512i zero = _mm512_setzero_si512();
  // The same k as in BlendAvx2From, with the same rule that alpha stays below 255.
  const __m512i k = _mm512_set1_epi16(static_cast<short>((alpha * 32768 + 127) / 255));
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(Opaque));
  for (; i + 16 <= n; i += 16) {
    const __m512i sv = _mm512_loadu_si512(s + i);
    const __m512i dv = _mm512_loadu_si512(d + i);
    const __m512i dLo = _mm512_unpacklo_epi8(dv, zero), dHi = _mm512_unpackhi_epi8(dv, zero);
    const __m512i lo = _mm512_add_epi16(
        dLo, _mm512_mulhrs_epi16(_mm512_sub_epi16(_mm512_unpacklo_epi8(sv, zero), dLo), k));
    const __m512i hi = _mm512_add_epi16(
        dHi, _mm512_mulhrs_epi16(_mm512_sub_epi16(_mm512_unpackhi_epi8(sv, zero), dHi), k));
    _mm512_storeu_si512(d + i, _mm512_or_si512(_mm512_packus_epi16(lo, hi), opaque));
  }
  return i;
}

QUIB_AVX512_TARGET int BlendPremultipliedAvx512From(uint32_t* d, const uint32_t* s, int i, int n,
                                                    uint32_t alpha) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i a16 = _mm512_set1_epi16(static_cast<short>(alpha));
  const __m512i whole = _mm512_set1_epi16(static_cast<short>(255 * 255));
  const __m512i half = _mm512_set1_epi16(128);
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(Opaque));
  const __m512i spreadAlpha = _mm512_set4_epi32(0x0F0F0F0F, 0x0B0B0B0B, 0x07070707, 0x03030303);
  const auto over = [&](__m512i s16, __m512i sa16, __m512i dd) QUIB_AVX512_TARGET {
    const __m512i rest = _mm512_sub_epi16(whole, _mm512_mullo_epi16(sa16, a16));
    const __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(s16, a16), _mm512_mulhi_epu16(rest, dd));
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_add_epi16(x, _mm512_srli_epi16(x, 8)), half),
                             8);
  };
  for (; i + 16 <= n; i += 16) {
    __m512i sv = _mm512_loadu_si512(s + i);
    // No set bit in any of the sixteen source pixels: the step is skipped and d is left unread and
    // unwritten.
    if (_mm512_test_epi32_mask(sv, sv) == 0) continue;
    const __m512i sa = _mm512_shuffle_epi8(sv, spreadAlpha);
    sv = _mm512_min_epu8(sv, sa);
    const __m512i dv = _mm512_loadu_si512(d + i);
    const __m512i lo = over(_mm512_unpacklo_epi8(sv, zero), _mm512_unpacklo_epi8(sa, zero),
                            _mm512_unpacklo_epi8(dv, dv));
    const __m512i hi = over(_mm512_unpackhi_epi8(sv, zero), _mm512_unpackhi_epi8(sa, zero),
                            _mm512_unpackhi_epi8(dv, dv));
    _mm512_storeu_si512(d + i, _mm512_or_si512(_mm512_packus_epi16(lo, hi), opaque));
  }
  return i;
}

void FillAvx512(uint32_t* p, int n, uint32_t v) {
  // There is no AVX2 fill, so the tail goes from the AVX-512 loop straight to SSE2 and then to
  // plain.
  FillFrom(p, FillSse2From(p, FillAvx512From(p, 0, n, v), n, v), n, v);
}
void BlendMaskAvx512(uint32_t* d, const uint8_t* m, int n, uint32_t argb) {
  // After the sixteen-pixel steps, at most fifteen pixels remain; AVX2 takes a group of eight,
  // SSE2 the fours, and plain whatever is left.
  int i = BlendMaskAvx512From(d, m, 0, n, argb);
  i = BlendMaskSse2From(d, m, BlendMaskAvx2From(d, m, i, n, argb), n, argb);
  BlendMaskFrom(d, m, i, n, argb);
}
void AddScaledAvx512(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  int i = AddScaledAvx512From(d, s, 0, n, alpha);
  i = AddScaledSse2From(d, s, AddScaledAvx2From(d, s, i, n, alpha), n, alpha);
  AddScaledFrom(d, s, i, n, alpha);
}
void BlendAvx512(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  int i = BlendAvx512From(d, s, 0, n, alpha);
  i = BlendSse2From(d, s, BlendAvx2From(d, s, i, n, alpha), n, alpha);
  BlendFrom(d, s, i, n, alpha);
}
void BlendPremultipliedAvx512(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
  int i = BlendPremultipliedAvx512From(d, s, 0, n, alpha);
  i = BlendPremultipliedSse2From(d, s, BlendPremultipliedAvx2From(d, s, i, n, alpha), n, alpha);
  BlendPremultipliedFrom(d, s, i, n, alpha);
}

constexpr RowKernels Avx512Kernels{FillAvx512, BlendMaskAvx512, AddScaledAvx512, BlendAvx512,
                                   BlendPremultipliedAvx512};
#endif

}  // namespace

// Plain is always available. Every other table needs both its code compiled in and, for AVX2 and
// AVX-512, the processor check to pass; otherwise the result is null.
const RowKernels* KernelsFor(Isa isa) {
  switch (isa) {
    case Isa::Plain:
      return &PlainKernels;
    case Isa::Sse2:
#ifdef __SSE2__
      return &Sse2Kernels;
#else
      return nullptr;
#endif
    case Isa::Avx2:
#if defined(QUIB_AVX2) && defined(__SSE2__)
      return HaveAvx2() ? &Avx2Kernels : nullptr;
#else
      return nullptr;
#endif
    case Isa::Avx512:
#if defined(QUIB_AVX2) && defined(__SSE2__)
      return HaveAvx512() ? &Avx512Kernels : nullptr;
#else
      return nullptr;
#endif
  }
  // Reached only for a value outside the enumerators.
  return nullptr;
}

// The lambda runs once, under C++'s rules for initialising a local static, and tries the sets from
// widest to narrowest. Every later call returns the same table.
const RowKernels& Active() {
  static const RowKernels& active = *[] {
    for (Isa isa : {Isa::Avx512, Isa::Avx2, Isa::Sse2})
      if (const RowKernels* k = KernelsFor(isa)) return k;
    return &PlainKernels;
  }();
  return active;
}

// Each pixel is XORed with rgb in place, so applying the same value twice restores the row.
// Whatever bits rgb has in its top byte flip the alpha byte too.
void XorPixels(uint32_t* p, int n, uint32_t rgb) {
  for (int i = 0; i < n; ++i) p[i] ^= rgb;
}

// columns[i] is the source index for destination pixel i, as a nearest-neighbour column map would
// give. Every entry must lie within s.
void GatherRow(uint32_t* d, const uint32_t* s, const int* columns, int n) {
  for (int i = 0; i < n; ++i) d[i] = s[columns[i]];
}

// Only the low 24 bits are compared with keyRgb, so a key with any top-byte bits set never matches
// and every pixel is copied. Matching pixels leave d as it was, and copied ones get Opaque.
void KeyRow(uint32_t* d, const uint32_t* s, int n, uint32_t keyRgb) {
  for (int i = 0; i < n; ++i)
    if ((s[i] & 0x00FFFFFFu) != keyRgb) d[i] = s[i] | Opaque;
}

}  // namespace quib::kernels
