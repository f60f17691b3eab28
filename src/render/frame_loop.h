#pragma once
// Composes one frame: every layer into BackBuffer in a fixed order, for the
// window to show in one copy. The session decides what the frame shows
// (Scene) and when; the loop only draws, and owns the layers and the one
// generator they share.
#include "platform/canvas.h"
#include "render/background_layer.h"
#include "render/cdg_layer.h"
#include "render/frame_values.h"
#include "render/greeting_layer.h"
#include "render/layer.h"
#include "render/lyrics_display.h"
#include "render/mascot_layer.h"
#include "render/noise_layer.h"
#include "render/overlays.h"
#include "render/random.h"
#include "render/slideshow_layer.h"

namespace quib {

// What the layers drew that the session acts on.
struct FrameReport {
  bool lyricLineDrawn = false;  // the current lyric line reached the screen
};

class FrameLoop {
 public:
  // Gives BackBuffer the client size; true when the size differs from the
  // last one (the frame values of the next composed frame say so).
  bool Resize(int W, int H);
  // One frame of the scene into BackBuffer.
  FrameReport Compose(const FrameValues& f, const Scene& scene);
  // A new song was loaded: layers whose state follows the song start over.
  void SongLoaded();

  Canvas BackBuffer;
  Random random;
  // Off: every frame clears the whole screen (the reference the damage
  // clear is checked against).
  bool DamageClear = true;

  // The layers, exposed for tests and benchmarks.
  BackgroundLayer background;
  SlideshowLayer slideshow;
  MascotLayer mascots;
  NoiseLayer noise;
  GreetingLayer greeting;
  LyricsDisplay lyrics;
  CdgLayer cdg;
  Overlays overlays;

 private:
  int LastClientWidth = 0;
  int LastClientHeight = 0;
};

}  // namespace quib
