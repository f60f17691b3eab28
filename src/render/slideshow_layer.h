#pragma once
// The JPEG slideshow: six presentation styles over two work bitmaps, each
// picture decoded once for its cycle and blended every frame. The pictures
// are decoded a cycle ahead on a worker thread (PictureDecoder), so the frame
// that changes pictures only takes a ready one; what shows, and when, is the
// same as when each is decoded on its frame.
#include <string>

#include "platform/canvas.h"
#include "platform/jpeg.h"
#include "platform/picture_decoder.h"
#include "render/frame_values.h"
#include "render/layer.h"

namespace quib {

// Whole src onto dest at (x, y) with opacity 0..100; format 1 takes the
// source as premultiplied by its own (zero) alpha bytes.
void BlendDraw(Canvas& dest, int x, int y, const Canvas& src, int opacity, int format);
void BlendDrawRect(Canvas& dest, int dx1, int dy1, int dx2, int dy2, const Canvas& src, int sx1,
                   int sy1, int sx2, int sy2, int opacity, int format);

class SlideshowLayer {
 public:
  SlideshowLayer();

  // True when this frame's slideshow covers the whole screen opaquely, so the
  // frame loop may leave out the black clear, the banner and the background.
  static bool CoversScreen(const Scene& scene);

  // Runs when scene.settings.UseGaz is on and scene.ImageFiles is not empty.
  void Draw(Canvas& back, const FrameValues& f, const Scene& scene);
  // A new song brings its own pictures: they start from the first, at the
  // start of a cycle.
  void SongLoaded();

  int ImageIndex = 0;  // next picture to load
  int ImageTime = 0;   // ms into the current picture's cycle

  Canvas GazBitmap[2];
  int LastGazStyle = -1;
  float CrossOffset = 0;
  int ScrollSide = 0;
  double ScrollCarry = 0;
  int FadeSlot = -1;

  // Off, every picture is decoded on the frame that takes it (the reference
  // the tests compare with).
  bool DecodeAhead = true;
  // Pictures that came ready from the worker (decoded, or found unusable).
  int PicturesTakenReady = 0;

 private:
  // Decodes ImageFiles[ImageIndex] into the scratch picture, fitted to the
  // screen over factor (and cut to the screen when centred), and moves the
  // index on; false (scratch unchanged) when the file is not a usable JPEG.
  bool LoadNextPicture(const FrameValues& f, const Scene& scene, double factor, bool centred);
  // Asks the worker for the next count pictures, as LoadNextPicture will want them.
  void RequestAhead(const FrameValues& f, const Scene& scene, double factor, bool centred,
                    int count);
  void CopyOwnSize(Canvas& dest);

  void Crossing(Canvas& back, const FrameValues& f, const Scene& scene);
  void VerticalScroll(Canvas& back, const FrameValues& f, const Scene& scene, bool styleChanged);
  void CrossFade(Canvas& back, const FrameValues& f, const Scene& scene);
  void Centred(Canvas& back, const FrameValues& f, const Scene& scene, int style);

  template <typename Fn>
  void ForStripRows(int first, int end, Fn&& fn) const;

  Canvas picture_;       // the last decoded picture, reused from load to load
  int stripOrigin_ = 0;  // style 2: physical row of the strip's logical row 0
  PictureDecoder decoder_;
};

}  // namespace quib
