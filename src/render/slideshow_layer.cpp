/*
 * Draws the picture slideshow onto the frame's back canvas, in the style that settings.GazStyle
 * picks each frame. Each style loads a picture when its cycle starts (ImageTime back at 0), swaps
 * it into a GazBitmap slot, asks the worker for the pictures after it, and then blends the slots
 * onto the back canvas on every frame. LoadNextPicture takes a picture the worker has ready when
 * DecodeAhead is on, and decodes it on the spot otherwise. GazBitmap[1] means something different
 * in each style (second picture, scrolling strip, fade slot), which is why Draw blacks it out
 * whenever the style changes. Random numbers come only from scene.random, in a fixed order per
 * frame.
 */
#include "render/slideshow_layer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "render/draw_units.h"

namespace quib {
namespace {

// Settings outside 0..100 would overflow the blend's byte-sized constant alpha.
int ClampOpacity(int opacity) {
  return std::clamp(opacity, 0, 100);
}

// The tiles' jitter is a remainder by the spread, which reaches 0 at the end
// of the gathering phase: no jitter then.
int RemainderOrZero(int value, int divisor) {
  return divisor == 0 ? 0 : value % divisor;
}

// A frame after a long gap can carry a huge dt into the slide arithmetic.
int ClampToInt(int64_t v) {
  // The bounds are half the int range so that adding a screen coordinate to the result, as Centred
  // does with x + off, still fits in an int.
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
}

void FillBlack(Canvas& c, int x1, int y1, int x2, int y2) {
  c.SetBrushStyle(BrushStyle::Solid);
  c.SetBrushColour(0);
  c.FillRect(x1, y1, x2, y2);
}

}  // namespace

// Draws nothing for an empty source or zero opacity. Full opacity with format 0 is a plain copy,
// and anything else goes through the alpha blend.
void BlendDraw(Canvas& dest, int x, int y, const Canvas& src, int opacity, int format) {
  const int w = src.Width(), h = src.Height();
  if (w <= 0 || h <= 0) return;
  opacity = ClampOpacity(opacity);
  if (opacity == 0) return;
  if (opacity == 100 && format == 0) {
    dest.CopyFrom(x, y, src, 0, 0, w, h);
    return;
  }
  // The percent becomes a byte alpha, rounded down: opacity 50 gives 50 * 255 / 100 = 127.
  dest.AlphaBlendFrom(x, y, w, h, src, 0, 0, w, h, opacity * 255 / 100, format != 0);
}

// Same rules as BlendDraw, but for a source rectangle drawn into a destination rectangle. An empty
// or inverted rectangle draws nothing, and an opaque copy stretches only when the two sizes
// differ.
void BlendDrawRect(Canvas& dest, int dx1, int dy1, int dx2, int dy2, const Canvas& src, int sx1,
                   int sy1, int sx2, int sy2, int opacity, int format) {
  const int dw = dx2 - dx1, dh = dy2 - dy1, sw = sx2 - sx1, sh = sy2 - sy1;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  if (src.Width() <= 0 || src.Height() <= 0) return;
  opacity = ClampOpacity(opacity);
  if (opacity == 0) return;
  if (opacity == 100 && format == 0) {
    if (dw == sw && dh == sh) {
      dest.CopyFrom(dx1, dy1, src, sx1, sy1, sw, sh);
    } else {
      dest.StretchFrom(dx1, dy1, dw, dh, src, sx1, sy1, sw, sh);
    }
    return;
  }
  dest.AlphaBlendFrom(dx1, dy1, dw, dh, src, sx1, sy1, sw, sh, opacity * 255 / 100, format != 0);
}

SlideshowLayer::SlideshowLayer() = default;

// Only style 2 qualifies, because its blit covers all W x H pixels each frame; it also needs full
// opacity and format 0 so that nothing behind it shows.
bool SlideshowLayer::CoversScreen(const Scene& scene) {
  const Settings& s = scene.settings;
  return s.UseGaz && !scene.ImageFiles.empty() && s.GazStyle == 2 && s.bTransA == 100 &&
         s.bTransB == 0;
}

namespace {

// LoadNextPicture and RequestAhead both build their requests here, so a request made ahead carries
// the same fields as the later take.
PictureRequest RequestFor(const FrameValues& f, const Scene& scene, int index, double factor,
                          bool centred) {
  PictureRequest r;
  r.path = scene.ImageFiles[index];
  r.screenW = f.W;
  r.screenH = f.H;
  r.factor = factor;
  r.grey = scene.settings.MonoChro;
  r.cropToScreen = centred;
  return r;
}

}  // namespace

bool SlideshowLayer::LoadNextPicture(const FrameValues& f, const Scene& scene, double factor,
                                     bool centred) {
  const int count = static_cast<int>(scene.ImageFiles.size());
  if (count == 0) return false;
  // An index past the end, for example after the file list shrank, starts the list again.
  if (ImageIndex < 0 || ImageIndex >= count) ImageIndex = 0;
  const PictureRequest r = RequestFor(f, scene, ImageIndex, factor, centred);
  // The index moves on before decoding, so a file that fails is skipped next time. With 3 files,
  // index 2 loads file 2 and leaves the index at 0.
  ImageIndex = (ImageIndex + 1) % count;
  if (DecodeAhead) {
    switch (decoder_.Take(r, picture_)) {
      case PictureDecoder::Outcome::Decoded:
        ++PicturesTakenReady;
        return true;
      // A picture the worker found unusable counts as taken and is not decoded a second time.
      case PictureDecoder::Outcome::Failed:
        ++PicturesTakenReady;
        return false;
      case PictureDecoder::Outcome::NotHeld:
        break;
    }
  }
  return DecodePicture(r, picture_);
}

void SlideshowLayer::RequestAhead(const FrameValues& f, const Scene& scene, double factor,
                                  bool centred, int count) {
  const int files = static_cast<int>(scene.ImageFiles.size());
  if (!DecodeAhead || files == 0) return;
  // Each call follows a LoadNextPicture, so ImageIndex already points past the picture just taken,
  // and request k is the picture k loads ahead.
  const int first = ImageIndex < 0 || ImageIndex >= files ? 0 : ImageIndex;
  for (int k = 0; k < count; ++k)
    decoder_.Request(RequestFor(f, scene, (first + k) % files, factor, centred));
}

void SlideshowLayer::CopyOwnSize(Canvas& dest) {
  // The scratch picture is not needed after the copy, so the two trade places.
  std::swap(dest, picture_);
}

// Clearing the decoder drops requests for the old song's files.
void SlideshowLayer::SongLoaded() {
  ImageIndex = 0;
  ImageTime = 0;
  decoder_.Clear();
}

void SlideshowLayer::Draw(Canvas& back, const FrameValues& f, const Scene& scene) {
  const int style = scene.settings.GazStyle;
  const bool styleChanged = style != LastGazStyle;
  LastGazStyle = style;
  // Blacking the slot keeps one style's use of it, such as the scrolled strip, from showing under
  // another style.
  if (styleChanged) FillBlack(GazBitmap[1], 0, 0, GazBitmap[1].Width(), GazBitmap[1].Height());
  switch (style) {
    case 1:
      Crossing(back, f, scene);
      break;
    case 2:
      VerticalScroll(back, f, scene, styleChanged);
      break;
    case 5:
      CrossFade(back, f, scene);
      break;
    default:
      Centred(back, f, scene, style);
      break;
  }
}

// Two pictures cross the screen, slot 0 from the left and slot 1 from the right; both are loaded
// when the offset is 0. A failed load leaves a 0 x 0 slot, which draws nothing.
void SlideshowLayer::Crossing(Canvas& back, const FrameValues& f, const Scene& scene) {
  const int opacity = scene.settings.bTransA, format = scene.settings.bTransB;
  if (CrossOffset == 0) {
    for (Canvas& slot : GazBitmap) {
      if (LoadNextPicture(f, scene, 1.5, false)) {
        CopyOwnSize(slot);
      } else {
        slot.SetSize(0, 0);
      }
    }
    RequestAhead(f, scene, 1.5, false, 2);
  }
  const Canvas& a = GazBitmap[0];
  const Canvas& b = GazBitmap[1];
  // The offset grows by 1 px every 8 ms and returns to 0 once both pictures have fully crossed.
  // With W = 800 and widths 300 and 500, that happens past 1300.
  CrossOffset += static_cast<float>(f.dt * 0.125);
  if (CrossOffset > a.Width() + f.W && CrossOffset > b.Width() + f.W) CrossOffset = 0;
  // Picture a sits a tenth of the free height below the top, and b the same distance above the
  // bottom. With H = 600 and a height of 400, y0 is 20.
  const int y0 = (f.H - a.Height()) / 10;
  const int y1 = (f.H - b.Height()) - (f.H - b.Height()) / 10;
  BlendDraw(back, Trunc(CrossOffset - a.Width()), y0, a, opacity, format);
  BlendDraw(back, Trunc(f.W - CrossOffset), y1, b, opacity, format);
}

// The strip is kept as a ring of rows: scrolling moves the origin instead of
// copying the whole strip every frame. Logical row y of the strip is stored
// at physical row (y + stripOrigin_) mod the strip height.
template <typename Fn>
void SlideshowLayer::ForStripRows(int first, int end, Fn&& fn) const {
  // Example: stripH 900, origin 800, rows 50..199 gives (phys 850, rows 50..99) and then (phys 0,
  // rows 100..199). With a strip of height 0, end clamps to 0 and the loop never reaches the
  // modulo.
  const int stripH = GazBitmap[1].Height();
  first = std::max(first, 0);
  end = std::min(end, stripH);
  while (first < end) {
    const int phys = (first + stripOrigin_) % stripH;
    const int len = std::min(end - first, stripH - phys);
    fn(phys, first, len);
    first += len;
  }
}

void SlideshowLayer::VerticalScroll(Canvas& back, const FrameValues& f, const Scene& scene,
                                    bool styleChanged) {
  Random& r = *scene.random;
  Canvas& strip = GazBitmap[1];
  // The strip is 1.5 screens tall; a picture enters in its top half and then scrolls down through
  // the visible rows.
  const int stripH = Trunc(f.H * 1.5);
  if (styleChanged || f.sizeChanged || strip.Width() != f.W || strip.Height() != stripH) {
    strip.SetSize(f.W, stripH);
    FillBlack(strip, 0, 0, f.W, stripH);
    stripOrigin_ = 0;
  }
  if (ImageTime == 0) {
    Canvas& pic = GazBitmap[0];
    if (LoadNextPicture(f, scene, 1.7, false)) {
      CopyOwnSize(pic);
    } else {
      pic.SetSize(0, 0);
    }
    RequestAhead(f, scene, 1.7, false, 1);
    int px = 0, py = 1;
    if (pic.Width() < f.W) {
      // Pictures alternate between the left part of the screen and a part 5/12 W further right.
      // Example: W = 1200, width 400 gives span 305, so px falls in 0..304 or 500..804.
      const int span = Trunc(f.W * (1 / 1.7) - pic.Width());
      if (span > 0) px = static_cast<int>((static_cast<int64_t>(r.Next()) + f.now) % span);
      px = Trunc(px + ScrollSide * f.W * 5.0 / 12);
      ScrollSide = (ScrollSide + 1) % 2;
    }
    // py lies in 1..H/2 - height - 1; a picture of nearly half the screen height stays at row 1.
    if (pic.Height() < f.H / 2 - 1) py = r.Next() % (f.H / 2 - pic.Height() - 1) + 1;
    ForStripRows(py, py + pic.Height(), [&](int phys, int logical, int len) {
      strip.CopyFrom(px, phys, pic, 0, logical - py, pic.Width(), len);
    });
  }
  ImageTime += f.dt;
  // A new picture enters every 2.5 s of frame time.
  if (ImageTime > 2500) ImageTime = 0;

  // Divided rather than multiplied by 1/11000, which has no exact binary form.
  ScrollCarry += (static_cast<double>(f.dt) * f.H) / 11000;
  if (ScrollCarry >= 1) {
    const int n = Trunc(ScrollCarry);
    if (stripH > 0) {
      // Rows pushed off the bottom come back in at the top, where they are blanked.
      stripOrigin_ =
          static_cast<int>(((stripOrigin_ - static_cast<int64_t>(n)) % stripH + stripH) % stripH);
      // A long gap can ask for more rows than the strip holds; blanking stops at the whole strip.
      ForStripRows(0, std::min(n, stripH),
                   [&](int phys, int, int len) { FillBlack(strip, 0, phys, f.W, phys + len); });
    }
    ScrollCarry -= n;
  }
  const int opacity = scene.settings.bTransA, format = scene.settings.bTransB;
  const int top = f.H / 2;
  // The visible rows are logical H/2 to 1.5H, drawn at screen row logical - top.
  ForStripRows(top, top + f.H, [&](int phys, int logical, int len) {
    BlendDrawRect(back, 0, logical - top, f.W, logical - top + len, strip, 0, phys, f.W, phys + len,
                  opacity, format);
  });
}

// Each cycle puts the new picture into the other slot and fades it in over the old one during the
// first second. The cycle ends after 3 s.
void SlideshowLayer::CrossFade(Canvas& back, const FrameValues& f, const Scene& scene) {
  if (ImageTime == 0) {
    FadeSlot = (FadeSlot + 1) % 2;
    if (LoadNextPicture(f, scene, 0.7, true)) {
      CopyOwnSize(GazBitmap[FadeSlot]);
    } else {
      GazBitmap[FadeSlot].SetSize(0, 0);
    }
    RequestAhead(f, scene, 0.7, true, 1);
  }
  // Switching here from another style in mid-cycle arrives before any fade
  // slot was chosen; the picture that style left is in slot 0.
  const int slot = FadeSlot < 0 ? 0 : FadeSlot;
  ImageTime += f.dt;
  const int other = (slot + 1) % 2;
  const int opacity = ClampOpacity(scene.settings.bTransA), format = scene.settings.bTransB;
  auto drawCentred = [&](const Canvas& c, int alpha) {
    BlendDraw(back, f.W / 2 - c.Width() / 2, f.H / 2 - c.Height() / 2, c, alpha, format);
  };
  if (ImageTime < 1000) {
    // Example: ImageTime 400 and opacity 100 draw the new picture at 40 and the old one at 60.
    const int pct = ImageTime / 10;
    drawCentred(GazBitmap[slot], opacity * pct / 100);
    drawCentred(GazBitmap[other], (100 - pct) * opacity / 100);
  } else {
    drawCentred(GazBitmap[slot], opacity);
  }
  if (ImageTime > 3000) ImageTime = 0;
}

void SlideshowLayer::Centred(Canvas& back, const FrameValues& f, const Scene& scene, int style) {
  Canvas& pic = GazBitmap[0];
  if (ImageTime == 0) {
    if (LoadNextPicture(f, scene, 0.7, true)) {
      CopyOwnSize(pic);
    } else {
      pic.SetSize(0, 0);
    }
    RequestAhead(f, scene, 0.7, true, 1);
  }
  ImageTime += f.dt;
  const int64_t time = ImageTime;
  // Styles 3 and 4 hold a picture for 5 s, the others for 2.5 s; in each, the first and last 500
  // ms are the transition.
  const int period = (style == 3 || style == 4) ? 5000 : 2500;
  constexpr int Fade = 500;
  const int x = f.W / 2 - pic.Width() / 2;
  const int y = f.H / 2 - pic.Height() / 2;
  const int opacity = scene.settings.bTransA, format = scene.settings.bTransB;
  if (Fade <= time && time <= period - Fade) {
    BlendDraw(back, x, y, pic, opacity, format);
  } else if (style == 3) {
    // In style 3 the 5 x 5 tiles gather as the spread shrinks from W/3 to 0, then scatter as it
    // grows to 2W. Example: time 250 with W = 1200 gives a spread of 200. Nothing is drawn in a
    // cycle's last 50 ms.
    if (time < period - 50) {
      const int spread = time < Fade
                             ? static_cast<int>(((Fade - time) * f.W / Fade) / 3)
                             : static_cast<int>(((time - (period - Fade)) * f.W * 2) / Fade);
      const int tw = pic.Width() / 5, th = pic.Height() / 5;
      for (int k = 0; k < 25; ++k) {
        const int col = k % 5, row = k / 5;
        // Both draws happen even when the spread is 0, so the sequence of
        // random numbers does not depend on it.
        const int rx = RemainderOrZero(scene.random->Next(), spread);
        const int ry = RemainderOrZero(scene.random->Next(), spread);
        const int dx = x + rx - spread / 2;
        const int dy = y + ry - spread / 2;
        BlendDrawRect(back, col * tw + dx, row * th + dy, (col + 1) * tw + dx, (row + 1) * th + dy,
                      pic, col * tw, row * th, (col + 1) * tw, (row + 1) * th, opacity, format);
      }
    }
  } else if (style == 4) {
    // In style 4 the picture enters from the right edge (off = W - x at time 0) and leaves to the
    // left. At time = period it sits at x + x - W = -width, just off screen.
    const int off = time < Fade ? ClampToInt(((Fade - time) * (f.W - x)) / Fade)
                                : ClampToInt(((time - (period - Fade)) * (x - f.W)) / Fade);
    BlendDraw(back, x + off, y, pic, opacity, format);
  } else {
    BlendDraw(back, x, y, pic, opacity, format);
  }
  // The cycle can run up to one dt past the period before ImageTime returns to 0 and the next
  // picture loads.
  if (ImageTime > period) ImageTime = 0;
}

}  // namespace quib
