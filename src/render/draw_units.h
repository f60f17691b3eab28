#pragma once
// The arithmetic and colours the layers share. Colours are 0x00BBGGRR.
#include "platform/canvas.h"

namespace quib {

// Positions and sizes worked out in floating point reach pixels by
// truncation toward zero, never by rounding: every layer places its
// pixels this way.
inline int Trunc(double v) {
  return static_cast<int>(v);
}

inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kRed = 0x0000FF;
inline constexpr Colour kGreen = 0x00FF00;
inline constexpr Colour kYellow = 0x00FFFF;
inline constexpr Colour kMagenta = 0xFF00FF;

}  // namespace quib
