#pragma once
// The words of a CD+G song, drawn in place of the lyric lines: the disc's
// 300 x 216 picture, border included, blown up to the largest size that fits
// the lower five sixths of the screen, with sharp pixel edges. With bCdgKey
// the picture's background colour is left out, so the saver's own
// backgrounds show around the words. The picture itself comes decoded in the
// Scene; the layer keeps nothing but a scratch copy of it as shown.
#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "render/frame_values.h"
#include "render/scene.h"

namespace quib {

struct CdgPlacement {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const CdgPlacement&) const = default;
};

class CdgLayer {
 public:
  // Where the picture goes in a W x H frame.
  static CdgPlacement Place(int W, int H);
  // The colour index shown as transparent: the one the disc names, else
  // colour 0 (what discs clear the screen with); -1 when the setting is off.
  static int KeyIndex(const CdgScreen& screen, bool keyOn);
  // The picture as a viewer sees it: the fine scroll offsets move the inner
  // area over the screen memory, and the border shows the border colour.
  static void Shown(const CdgScreen& screen, std::vector<uint8_t>& out);

  void Draw(Canvas& back, const FrameValues& f, const Scene& scene);

 private:
  std::vector<uint8_t> shown_;
};

}  // namespace quib
