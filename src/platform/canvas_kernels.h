#pragma once
// The per-row pixel loops under the canvas: fills, constant-alpha blends,
// the row steps of stretched and colour-keyed transfers, and coverage-mask
// blends. Pixels are Qt's RGB32 (0xFFRRGGBB): destination rows are opaque
// and stay so, whatever the alpha bytes of a source row hold.
//
// The loops that dominate a frame come in SIMD variants beside the plain
// one. Each variant handles any count and any alignment, finishing the tail
// with the narrower variants, so a variant can be run on its own (the tests
// check each one against the plain one). Free of Qt, so tests need no display.
#include <cstdint>

namespace quib {

constexpr uint32_t Opaque = 0xFF000000u;

namespace kernels {

enum class Isa { Plain, Sse2, Avx2, Avx512 };

struct RowKernels {
  // p[0..n) = v.
  void (*fill)(uint32_t* p, int n, uint32_t v);
  // d[0..n) = colour * m / 255 + d * (255 - m) / 255, each product rounded on
  // its own as Qt's raster engine does for text on RGB32; colour is opaque.
  void (*blendMask)(uint32_t* d, const uint8_t* m, int n, uint32_t colour);
  // d[0..n) += s * alpha / 255 per channel, saturated.
  void (*addScaled)(uint32_t* d, const uint32_t* s, int n, uint32_t alpha);
  // d[0..n) = s * alpha / 255 + d * (255 - alpha) / 255 for alpha below 255.
  // The AVX2 and AVX-512 variants round the difference once instead of each
  // product, and may differ from the others by one level per channel.
  void (*blend)(uint32_t* d, const uint32_t* s, int n, uint32_t alpha);
  // d[0..n) = s * alpha / 255 + d * (255 - sa * alpha / 255) / 255, where s is premultiplied
  // ARGB (0xAARRGGBB, each colour channel <= its alpha sa) and alpha 0..255 is a constant
  // opacity: source-over of a premultiplied picture at that opacity. d is opaque RGB32 and
  // stays opaque. Within one level per channel of the exact result; alpha 255 with a fully
  // opaque source pixel gives the source pixel exactly; a fully transparent source pixel
  // (0) leaves d unchanged exactly. A colour channel above its alpha counts as the alpha.
  // Every variant gives the same bits.
  void (*blendPremultiplied)(uint32_t* d, const uint32_t* s, int n, uint32_t alpha);
};

// The kernels of isa, or null when this build lacks them or this processor
// cannot run them. Plain is always there.
const RowKernels* KernelsFor(Isa isa);

// The widest variant this processor runs, chosen once; the canvas draws with these.
const RowKernels& Active();

// Plain-only loops: they move pixels without arithmetic worth vectorising.
// p[0..n) ^= rgb (rgb carries no alpha bits).
void XorPixels(uint32_t* p, int n, uint32_t rgb);
// d[i] = s[columns[i]]: a stretched row gathered in destination order.
void GatherRow(uint32_t* d, const uint32_t* s, const int* columns, int n);
// d[i] = s[i], made opaque, where s[i]'s colour differs from keyRgb.
void KeyRow(uint32_t* d, const uint32_t* s, int n, uint32_t keyRgb);

}  // namespace kernels
}  // namespace quib
