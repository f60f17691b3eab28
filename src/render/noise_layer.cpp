/*
 * Draws one of three kinds of noise over the frame, chosen by settings.iNoiseT and coloured by
 * settings.iNoiseC: XOR scratches with short strokes, scattered solid blocks, or scrolling
 * horizontal scan lines. Every random value comes from the scene's shared Random, so the noise
 * uses up draws from the same sequence as anything else that reads it. Only the scan-line kind
 * keeps state between frames: a flag that switches on each call, a row offset, a colour level and
 * a clock, all fields of the layer.
 */
#include "render/noise_layer.h"

#include <algorithm>

namespace quib {
namespace {

// Two draws; the product stays below 2^30.
Colour RandomColour(Random& r) {
  const int r1 = r.Next();
  const int r2 = r.Next();
  // The remainder by 16777215 keeps the colour within 0..16777214, so it fits in 24 bits.
  return static_cast<Colour>((r1 * r2) % 16777215);
}

}  // namespace

int NoiseLayer::NoiseHeight(const FrameValues& f, const Scene& scene) {
  // The bottom panel of the debug and time-edit overlay stays free of noise.
  const bool panel = scene.settings.Debug || scene.settings.TimeTag;
  return panel ? f.H - 10 * f.u : f.H;
}

void NoiseLayer::Draw(Canvas& back, const FrameValues& f, const Scene& scene) {
  Random& r = *scene.random;
  const int w = f.W;
  const int n = NoiseHeight(f, scene);
  const int colourType = scene.settings.iNoiseC;
  // Each case starts from copy mode; the XOR case sets copy again after its scratches, so the pen
  // mode is copy when Draw returns.
  back.SetPenMode(PenMode::Copy);
  switch (scene.settings.iNoiseT) {
    case 1: {
      back.SetPenMode(PenMode::Xor);
      const Colour c = colourType == 1   ? RGB(32, 32, 32)
                       : colourType == 2 ? RGB(255, 255, 255)
                                         : RandomColour(r);
      back.SetPenColour(c);
      // One full-height XOR line for every 400 pixels of width; at W = 800 that is 2 lines.
      for (int i = 0; i < w / 400; ++i) {
        const int x = r.Next() % w;
        back.MoveTo(x, 0);
        back.LineTo(x, n);
      }
      back.SetPenMode(PenMode::Copy);
      if (n > 0) {
        for (int i = 0; i < w / 30; ++i) {
          const int x = r.Next() % w;
          const int y = r.Next() % n;
          // Stroke offsets fall roughly within ±W/200 and ±N/200: at W = 800, (0..799)/100 - 4
          // gives -4..3.
          const int dx = (r.Next() % w) / 100 - w / 200;
          const int dy = (r.Next() % n) / 100 - n / 200;
          back.MoveTo(x, y);
          back.LineTo(x + dx, y + dy);
        }
      }
      break;
    }
    case 2: {
      // The block size is a remainder by the noise height; without a noise
      // area there is nowhere to put blocks.
      if (n <= 0) break;
      back.SetBrushStyle(BrushStyle::Solid);
      for (int i = 0; i < w / 5; ++i) {
        const Colour c = colourType == 1   ? RGB(0, 0, 0)
                         : colourType == 2 ? RGB(255, 255, 255)
                                           : RandomColour(r);
        back.SetPenColour(c);
        back.SetBrushColour(c);
        const int x = r.Next() % w;
        const int y = r.Next() % n;
        const int bw = (r.Next() % w) / 100 - w / 200;
        const int bh = (r.Next() % n) / 100 - n / 200;
        // The offsets can be negative, so min and max turn them into a rectangle whose corners are
        // in order.
        back.Rectangle(std::min(x, x + bw), std::min(y, y + bh), std::max(x, x + bw),
                       std::max(y, y + bh));
      }
      break;
    }
    case 3: {
      if (InterlaceOn) {
        if (colourType != 0) {
          back.SetPenColour(RGB(0, 0, 32));
        } else {
          int lvl = InterlaceLevel;
          // The level counts from 0 to 510 and folds back down from 256: for example 300 gives
          // 210, so the colour rises and falls instead of jumping.
          if (lvl > 255) lvl = 510 - lvl;
          // lvl goes in the byte at 65536 and 255 - lvl in the low byte, so the two channels
          // cross-fade.
          back.SetPenColour(static_cast<Colour>(lvl * 65536 + 255 - lvl));
        }
        // Every fifth row from the offset; as the offset counts 0..4 the lines appear to move
        // down.
        for (int y = InterlaceOffset; y < n; y += 5) {
          back.MoveTo(0, y);
          back.LineTo(w, y);
        }
        // The clock runs only on frames that draw lines.
        InterlaceTime += f.dt;
        if (InterlaceTime > 50) {
          InterlaceOffset = (InterlaceOffset + 1) % 5;
          InterlaceTime = 0;
          InterlaceLevel = (InterlaceLevel + 1) % 511;
        }
      }
      // Since the flag switches on every call, lines are drawn on alternate frames only.
      InterlaceOn = !InterlaceOn;
      break;
    }
    default:
      break;
  }
}

}  // namespace quib
