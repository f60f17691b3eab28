#include "render/frame_loop.h"

namespace quib {

bool FrameLoop::Resize(int W, int H) {
  if (W == LastClientWidth && H == LastClientHeight) return false;
  BackBuffer.SetSize(W, H);
  LastClientWidth = W;
  LastClientHeight = H;
  return true;
}

void FrameLoop::SongLoaded() {
  slideshow.SongLoaded();
}

FrameReport FrameLoop::Compose(const FrameValues& f, const Scene& sceneIn) {
  Scene scene = sceneIn;
  scene.random = &random;
  const Settings& s = scene.settings;
  const bool slides = s.UseGaz && !scene.ImageFiles.empty();

  Canvas& back = BackBuffer;
  const bool covered = SlideshowLayer::CoversScreen(scene);
  // The frame starts black: only what the last frame in these pixels drew
  // is cleared, which at 4K is often a small part of the screen.
  if (DamageClear) {
    back.BeginDamageFrame(!covered);
  } else if (!covered) {
    back.SetBrushStyle(BrushStyle::Solid);
    back.SetBrushColour(0);
    back.FillRect(0, 0, f.W, f.H);
  }
  if (!covered) {
    back.SetBrushStyle(BrushStyle::Solid);
    back.SetBrushColour(0);
    mascots.DrawBanner(back, f, scene);
    background.Draw(back, f, scene);
  }
  back.SetBrushStyle(BrushStyle::Clear);
  if (slides) slideshow.Draw(back, f, scene);
  mascots.DrawMascots(back, f, scene);
  noise.Draw(back, f, scene);
  back.SetBrushStyle(BrushStyle::Clear);

  greeting.Draw(back, f, scene);
  FrameReport report;
  // A CD+G song's words are its pictures.
  if (scene.cdg)
    cdg.Draw(back, f, scene);
  else
    report.lyricLineDrawn = lyrics.DrawLyricLines(back, f, scene);
  overlays.DrawOverlays(back, f, scene, lyrics);
  return report;
}

}  // namespace quib
