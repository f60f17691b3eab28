#include "render/text_draw.h"

#include <algorithm>
#include <string>

#include "render/draw_units.h"

namespace quib {

namespace {

// A piece's width where it lies in the line; a piece that is not the line's
// start (the time-edit mode shows the line with its tags) on its own.
int PieceWidth(Canvas& target, std::string_view line, std::string_view piece, Encoding enc) {
  if (line.substr(0, piece.size()) == piece) return target.PrefixWidth(line, piece.size(), enc);
  return target.TextWidth(piece, enc);
}

}  // namespace

Colour ScaleColour(Colour c, int percent) {
  if (percent == 100) return c;
  auto scale = [percent](Colour byte) { return ((static_cast<int>(byte) * percent) / 100) & 0xFF; };
  const Colour r = scale(c & 0xFF);
  const Colour g = scale((c >> 8) & 0xFF);
  const Colour b = scale((c >> 16) & 0xFF);
  return r | (g << 8) | (b << 16);
}

void DrawOutlinedText(Canvas& target, int x, int y, std::string_view text, Colour textColour,
                      Colour outlineColour, Colour shadowColour, int percent, bool blend,
                      Encoding enc) {
  if (text.empty()) return;
  // Out-of-range fades would wrap the colour bytes; hold them to what a fade can be.
  percent = std::clamp(percent, 0, 100);
  if (blend) {
    // The glyphs fade without darkening what lies behind them.
    target.OutlinedTextOut(x, y, text, enc, {textColour, outlineColour, shadowColour},
                           percent * 255 / 100);
    return;
  }
  target.OutlinedTextOut(x, y, text, enc,
                         {ScaleColour(textColour, percent), ScaleColour(outlineColour, percent),
                          ScaleColour(shadowColour, percent)});
}

KaraokeWipe ComputeKaraokeWipe(int x, int doneWidth, int upToCurrentWidth, int pieceProgress,
                               int clipWidth) {
  const int a = doneWidth + 2;
  const int b = upToCurrentWidth + 1 - a;
  KaraokeWipe wipe;
  wipe.width = a;
  if (b > 0 && pieceProgress > 0) {
    wipe.width = a + static_cast<int>(static_cast<long long>(b) * pieceProgress / 10000);
  }
  wipe.left = x - 1;
  if (x < 0) {
    // Scrolled past the left edge: the picture starts at the edge and the
    // glyphs move left inside it, so they keep their places on the target.
    wipe.ox = x;
    wipe.width += x;
    wipe.left = -1;
  }
  wipe.width = std::min(wipe.width, clipWidth + 2);
  return wipe;
}

void DrawKaraokeText(Canvas& target, int x, int y, std::string_view fullText, Colour c, int percent,
                     std::string_view doneText, std::string_view upToCurrent, int pieceProgress,
                     int clipWidth, Encoding enc) {
  percent = std::clamp(percent, 0, 100);
  if (percent != 100) {
    // While fading the line is drawn whole in one style: a wipe that fades
    // would show its edge ghosting through the unsung glyphs.
    if (upToCurrent == fullText) {
      DrawOutlinedText(target, x, y, fullText, c, kMagenta, kBlack, percent, true, enc);
    } else {
      const Colour c90 = ScaleColour(c, 90);
      DrawOutlinedText(target, x, y, fullText, c90, ScaleColour(c90, 40), kBlack, percent, true,
                       enc);
    }
    return;
  }

  // Both looks of the whole line are composed once; a frame only moves the
  // columns where one gives way to the other. The pieces are measured inside
  // the whole line, so the glyphs never shift as the pieces are sung.
  const int doneWidth = PieceWidth(target, fullText, doneText, enc);
  // The unsung look from the piece being sung on (its outline starts a pixel
  // to the left), so the sung look of the finished pieces lies on the picture itself.
  const TextColours unsung{ScaleColour(c, 90), ScaleColour(c, 40), kBlack};
  target.OutlinedTextOut(x, y, fullText, enc, unsung, 255, x + doneWidth - 1);
  if (upToCurrent.empty()) return;

  const int upToWidth = PieceWidth(target, fullText, upToCurrent, enc);
  const KaraokeWipe wipe = ComputeKaraokeWipe(x, doneWidth, upToWidth, pieceProgress, clipWidth);
  if (wipe.width <= 0) return;
  // The edge cuts straight through the glyph being sung.
  target.OutlinedTextOut(x, y, fullText, enc, {c, kMagenta, kBlack}, 255, wipe.left,
                         wipe.left + wipe.width);
}

}  // namespace quib
