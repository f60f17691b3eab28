/*
 * Turns the decoded CD+G screen of the Scene into pixels on the back buffer. Draw rebuilds the
 * shown picture into shown_ with Shown, converts the 16 palette entries to canvas colours, and
 * hands both to DrawIndexed at the rectangle from Place, with KeyIndex naming the colour to leave
 * out.
 */
#include "render/cdg_layer.h"

#include <algorithm>

namespace quib {

namespace {

// The border: the outer tile column on each side and the outer tile row at
// top and bottom.
constexpr int BorderLeft = 6, BorderRight = CdgWidth - 6;
constexpr int BorderTop = 12, BorderBottom = CdgHeight - 12;

}  // namespace

CdgPlacement CdgLayer::Place(int W, int H) {
  // The area is the lower five sixths, rounded down. For 1920 x 1080: top 180, areaH 900; 1920*216
  // exceeds 900*300, so height decides: h 900, w 1250, x 335, y 180.
  const int top = H - H * 5 / 6;
  const int areaH = H - top;
  CdgPlacement p;
  // The cross products are taken in 64 bits so large sizes cannot overflow int.
  if (int64_t{W} * CdgHeight <= int64_t{areaH} * CdgWidth) {
    p.w = W;
    p.h = static_cast<int>(int64_t{W} * CdgHeight / CdgWidth);
  } else {
    p.h = areaH;
    p.w = static_cast<int>(int64_t{areaH} * CdgWidth / CdgHeight);
  }
  p.x = (W - p.w) / 2;
  p.y = top + (areaH - p.h) / 2;
  return p;
}

int CdgLayer::KeyIndex(const CdgScreen& screen, bool keyOn) {
  if (!keyOn) return -1;
  return screen.transparentIndex >= 0 && screen.transparentIndex < 16 ? screen.transparentIndex : 0;
}

void CdgLayer::Shown(const CdgScreen& screen, std::vector<uint8_t>& out) {
  out.assign(static_cast<size_t>(CdgWidth) * CdgHeight,
             static_cast<uint8_t>(screen.borderIndex & 0x0F));
  // With the offsets held to 0..5 and 0..11, the highest row read is CdgHeight-2 and the highest
  // column CdgWidth-2.
  const int h = std::clamp(screen.hOffset, 0, 5), v = std::clamp(screen.vOffset, 0, 11);
  for (int y = BorderTop; y < BorderBottom; ++y)
    std::copy_n(&screen.pixels[y + v][BorderLeft + h], BorderRight - BorderLeft,
                out.begin() + y * CdgWidth + BorderLeft);
}

void CdgLayer::Draw(Canvas& back, const FrameValues& f, const Scene& scene) {
  if (!scene.cdg) return;
  const CdgScreen& screen = *scene.cdg;
  Shown(screen, shown_);
  Colour palette[16];
  for (int i = 0; i < 16; ++i) {
    const uint32_t rgb = screen.palette[i];
    palette[i] = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  const CdgPlacement p = Place(f.W, f.H);
  back.DrawIndexed(p.x, p.y, p.w, p.h, shown_.data(), CdgWidth, CdgHeight, palette, 16,
                   KeyIndex(screen, scene.settings.bCdgKey));
}

}  // namespace quib
