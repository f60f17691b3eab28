/*
 * Draws the song's lyric lines: the current line with its fade, slide and wipe; the next line
 * below it; and, in the Debug or TimeTag overlay modes, the previous line and a pulsing edit box.
 * DrawLyricLines is the per-frame entry. It resets frame_, paints the chosen text background, then
 * calls DrawCurrentLine and DrawNextLine. DrawPreviousLine reads the window and fade in frame_
 * that the last DrawLyricLines left. The stripped texts and colours of the three lines live in
 * cache_, which is rebuilt only when the line index, the overlay mode, the song length or the raw
 * line strings change.
 */
#include "render/lyrics_display.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "lyrics/line_ops.h"
#include "lyrics/lyrics_format.h"
#include "render/draw_units.h"
#include "render/text_draw.h"

namespace quib {

namespace {

// Appends the overlay modes' marker for a line that shows no text.
void MarkIfBlank(std::string& text, Colour& colour, Encoding enc, std::string (&scratch)[2]) {
  // The test reads scratch[1], the second output of the strip; the caller's scratch strings keep a
  // frame from allocating once they have grown.
  StripLyricTagsInto(text, enc, scratch[0], scratch[1]);
  if (scratch[1].empty()) {
    text += "*BlankLine*";
    colour = kGreen;
  }
}

void DrawSideLine(Canvas& back, int x, int y, const std::string& text, Colour colour,
                  Encoding enc) {
  // Previous and next lines share this dimmed look and are drawn at full percent, with no fade.
  DrawOutlinedText(back, x, y, text, ScaleColour(colour, 75),
                   ScaleColour(ScaleColour(colour, 50), 75), kBlack, 100, false, enc);
}

}  // namespace

FontSpec LyricFont(const Scene& scene, int sizePoints) {
  const Settings& s = scene.settings;
  FontSpec font;
  // Without bFontSP the face of a default FontSpec stays; the size comes from the caller, so
  // DrawLyricLines can keep the canvas's current size.
  if (s.bFontSP) font.face = s.sFontNM;
  font.shiftJisCharset = true;
  font.bold = s.bFontBL;
  font.italic = s.bFontIT;
  font.underline = s.bFontUL;
  font.sizePoints = sizePoints;
  return font;
}

int LyricFontSize(int sizePercent, int u) {
  // The percentage comes from the settings and per-song files unchecked:
  // the product is taken in 64 bits and held to what it could reach in int
  // (a magnitude of 2^31 / 100), which the canvas can still turn into pixels.
  constexpr int64_t Limit = std::numeric_limits<int>::max() / 100;
  // Example: 150 percent of u 20 gives 30; the clamp bound is 21474836.
  return static_cast<int>(std::clamp(int64_t{sizePercent} * u / 100, -Limit, Limit));
}

LineFade ComputeLineFade(int clock, LineWindow window, bool timeTag) {
  LineFade r;
  const int span = window.NextStart - window.LineStart;
  // The fade is a tenth of the line's span, at most 300; a span under 10 gives 0 and no fade.
  r.FadeLength = static_cast<float>(std::min(span / 10, 300));
  if (!timeTag && r.FadeLength > 0) {
    const double fade = r.FadeLength;
    // Example: LineStart 10000, NextStart 14000, fade 300. At clock 10150 the line fades in at 50
    // with slide 0.5; at 13850 it fades out at 50 with slide -0.5. The products go through long
    // long so that *100 cannot overflow int.
    const bool fadingIn = clock <= window.LineStart + fade;
    if (fadingIn) {
      r.FadePercent = static_cast<float>(
          static_cast<double>(static_cast<long long>(clock - window.LineStart) * 100) / fade);
    }
    if (clock >= window.NextStart - fade) {
      r.FadePercent = static_cast<float>(
          static_cast<double>(static_cast<long long>(window.NextStart - clock) * 100) / fade);
      r.fadingOut = true;
    }
    // On the one frame after the index stepped back, the window still belongs
    // to the later line and the fade-in would run below 0.
    r.FadePercent = std::clamp(r.FadePercent, 0.0f, 100.0f);
    const float slide = static_cast<float>((100 - r.FadePercent) * 0.01);
    if (r.fadingOut) {
      r.Slide = -slide;
    } else if (fadingIn) {
      r.Slide = slide;
    }
  }
  // Progress runs 0..10000 over the span with the two fades cut off. In the example, the
  // denominator is 3400, and clock 12000 gives (12000-10000-300)*10000/3400 = 5000. p is clamped
  // before Trunc so the int conversion stays defined.
  if (span > 0) {
    const double denom = span - 2.0 * r.FadeLength;
    if (denom > 0) {
      const double p =
          (clock - window.LineStart - static_cast<double>(r.FadeLength)) * 10000.0 / denom;
      r.LineProgress = std::clamp(Trunc(std::clamp(p, -1e9, 1e9)), 0, 10000);
    }
  }
  return r;
}

Point CurrentLinePosition(const FrameValues& f, int wipeStyle, int tw, float slide,
                          int lineProgress) {
  const int half = tw / 2;
  Point p;
  if (wipeStyle == 1) {
    // Centred in 90% of the width and shifted right by W/20 below. For W 1000 and tw 400, x is
    // 250+50. Wipe style 1 slides sideways by 30u per unit of slide; the others slide up or down
    // by 3u.
    p.x = Trunc(f.W * 0.9 * 0.5 - half + f.u * static_cast<double>(slide) * 30);
    p.y = f.H - 5 * f.u;
  } else {
    p.x = Trunc(f.W * 0.9 * 0.5 - half);
    p.y = Trunc(f.H - 5 * f.u + f.u * static_cast<double>(slide) * 3);
  }
  // Too wide to centre: start at the left margin and scroll left while it is sung.
  if (tw > f.W * 0.9) p.x = static_cast<int>(2LL * p.x * lineProgress / 9500);
  p.x += f.W / 20;
  return p;
}

void StepEditBox(int& level, int& step) {
  // The level bounces by 40 per call: 0, 40 … 240, then 255 with step -40, 215 … 15, then 0 with
  // step 40.
  level += step;
  if (level >= 255) {
    level = 255;
    step = -40;
  }
  if (level <= 0) {
    level = 0;
    step = 40;
  }
}

void LyricsDisplay::RebuildCache(const Scene& scene, bool overlayOn) {
  const auto& lines = scene.lyrics.LyricLines;
  const Encoding enc = scene.lyrics.encoding;
  const int cur = scene.CurrentLine;
  auto strip = [&](std::string_view line) {
    return scene.settings.TimeTag ? StripLyricTagsKeepTime(line, enc) : StripLyricTags(line, enc);
  };
  // The work is done on copies, because the scene is const and the colour tag is taken from the
  // string given.
  cache_.LineRaw = lines[cur];
  cache_.LineColour = TakeColourTag(cache_.LineRaw);
  cache_.LineText = strip(cache_.LineRaw);
  if (cur >= 1) {
    std::string prev = lines[cur - 1];
    cache_.PrevColour = TakeColourTag(prev);
    cache_.PrevText = strip(prev);
  } else {
    cache_.PrevText.clear();
  }
  // The empty line that ends every loaded song is never shown as the next line.
  if (cur + 2 < static_cast<int>(lines.size())) {
    std::string next = lines[cur + 1];
    cache_.NextColour = TakeColourTag(next);
    cache_.NextText = strip(next);
  } else {
    cache_.NextText.clear();
  }
  cache_.ShownLine = cur;
  cache_.ShownOverlay = overlayOn;
  // The raw strings are kept so that SourceChanged can see a change of text at an unchanged index.
  cache_.SourcePrev = cur >= 1 ? lines[cur - 1] : std::string();
  cache_.SourceLine = lines[cur];
  cache_.SourceNext = cur + 2 < static_cast<int>(lines.size()) ? lines[cur + 1] : std::string();
}

void LyricsDisplay::RefreshUpcoming(const Scene& scene) {
  const auto& lines = scene.lyrics.LyricLines;
  // The empty line that ends every loaded song is never shown as the next line.
  const std::string_view first =
      lines.size() >= 2 ? std::string_view(lines[0]) : std::string_view();
  // The first line is already cached: the strip is skipped on each frame of the wait before it.
  if (cache_.ShownLine == -1 && first == cache_.SourceNext) return;
  std::string next(first);
  cache_.NextColour = TakeColourTag(next);
  cache_.NextText = scene.settings.TimeTag ? StripLyricTagsKeepTime(next, scene.lyrics.encoding)
                                           : StripLyricTags(next, scene.lyrics.encoding);
  // ShownLine -1 makes the first DrawCurrentLine rebuild the cache.
  cache_.ShownLine = -1;
  cache_.SourcePrev.clear();
  cache_.SourceLine.clear();
  cache_.SourceNext = first;
}

bool LyricsDisplay::SourceChanged(const Scene& scene) const {
  const auto& lines = scene.lyrics.LyricLines;
  const int cur = scene.CurrentLine;
  const std::string_view prev = cur >= 1 ? std::string_view(lines[cur - 1]) : std::string_view();
  const std::string_view next = cur + 2 < static_cast<int>(lines.size())
                                    ? std::string_view(lines[cur + 1])
                                    : std::string_view();
  // The views are built the same way as in RebuildCache, so an unchanged song always compares
  // equal. cur must lie in [0, size), which DrawLyricLines checks first.
  return lines[cur] != cache_.SourceLine || prev != cache_.SourcePrev || next != cache_.SourceNext;
}

bool LyricsDisplay::DrawLyricLines(Canvas& back, const FrameValues& f, const Scene& scene) {
  const int clock = scene.LyricClock;
  const Settings& s = scene.settings;
  const bool overlayOn = s.Debug || s.TimeTag;

  // The reset means a frame that draws no current line leaves no stale position, width or karaoke
  // state for later readers.
  frame_.clock = clock;
  frame_.window = LineWindow{};
  frame_.fade = LineFade{};
  frame_.lineDrawn = false;
  frame_.karaoke = false;
  frame_.linePos = Point{};
  frame_.lineWidth = 0;

  if (overlayOn || s.TextBack == 3) {
    // A band b = 10u pixels high, one line in two, growing from black toward blue (0x00BBGGRR).
    // For u 10, k runs 0..98 with level 0..249. A b of 1 keeps the division by b from being by
    // zero.
    int b = 10 * f.u;
    if (b == 0) b = 1;
    back.SetPenStyle(PenStyle::Solid);
    back.SetPenMode(PenMode::Copy);
    back.SetPenWidth(1);
    for (int k = 0; k < b; k += 2) {
      const int level = std::min(k * 255 / b, 255);
      back.SetPenColour(static_cast<Colour>(level) * 65536);
      back.MoveTo(0, f.H - b + k);
      back.LineTo(f.W, f.H - b + k);
    }
  }

  back.SetFont(LyricFont(scene, back.Font().sizePoints));

  if (s.UseMessage) {
    frame_.window = scene.window;

    if (s.TextBack == 1 || s.TextBack == 2) {
      back.SetFontSize(LyricFontSize(s.iFSizePer, f.u));
      // The strip's height is measured on a sample string; wipe style 1 gets one text height plus
      // 12, and the others get five.
      const int textHeight = back.TextHeight("1A", Encoding::Cp932);
      int top, height;
      if (s.WipeStyle == 1) {
        top = f.H - 5 * f.u - 6;
        height = textHeight + 12;
      } else {
        top = f.H - 8 * f.u;
        height = 5 * textHeight + 12;
      }
      back.SetPenColour(kBlack);
      back.SetPenStyle(PenStyle::Solid);
      back.SetPenMode(PenMode::Copy);
      back.SetPenWidth(1);
      back.SetBrushColour(kBlack);
      if (s.TextBack == 1) {
        // TextBack 1 darkens with black lines two pixels apart; TextBack 2 fills the strip solid.
        for (int k = 0; k < height; k += 2) {
          back.MoveTo(0, top + k);
          back.LineTo(f.W, top + k);
        }
      } else {
        back.SetBrushStyle(BrushStyle::Solid);
        back.FillRect(0, top, f.W, top + height);
        // Later layers expect the clear brush the frame loop set for the text layers.
        back.SetBrushStyle(BrushStyle::Clear);
      }
    }

    const int lineCount = static_cast<int>(scene.lyrics.LyricLines.size());
    // The current line disappears once the clock reaches the next line's start, except in TimeTag
    // mode, where it stays for editing.
    if (scene.CurrentLine >= 0 && scene.CurrentLine < lineCount &&
        (clock < frame_.window.NextStart || s.TimeTag)) {
      DrawCurrentLine(back, f, scene, overlayOn);
    }
  }

  if (overlayOn || scene.ShowNextLine) DrawNextLine(back, f, scene, overlayOn);
  return frame_.lineDrawn;
}

void LyricsDisplay::DrawCurrentLine(Canvas& back, const FrameValues& f, const Scene& scene,
                                    bool overlayOn) {
  const Settings& s = scene.settings;
  const Encoding enc = scene.lyrics.encoding;
  const int tagType = scene.lyrics.LyricTagType;
  const int clock = frame_.clock;

  // A new song with the same line index still forces a rebuild.
  if (scene.SongLength != cache_.ShownSongLength) {
    cache_.ShownSongLength = scene.SongLength;
    cache_.ShownLine = -1;
  }
  if (scene.CurrentLine != cache_.ShownLine || overlayOn != cache_.ShownOverlay ||
      SourceChanged(scene)) {
    RebuildCache(scene, overlayOn);
  }

  KaraokeSplit& split = frame_.split;
  split.UpToCurrent.clear();
  split.DoneText.clear();
  split.RestText.clear();
  split.PieceProgress = 0;
  // Tag types 3 and up carry per-piece timing, unless bNoKaraoke turns the wipe off.
  const bool karaokeFile = tagType >= 3 && !s.bNoKaraoke;
  if (karaokeFile) SplitKaraokeLine(clock, cache_.LineRaw, frame_.window.NextStart, enc, split);

  LineFade& fade = frame_.fade;
  fade = ComputeLineFade(clock, frame_.window, s.TimeTag);
  if (fade.fadingOut && tagType >= 3 && !split.UpToCurrent.empty()) {
    // A line on its way out is shown fully sung.
    split.UpToCurrent += split.RestText;
    split.RestText.clear();
  }

  // Tag type 2 with bTimeForce: except while the line fades in, the whole line is the wiped part,
  // advancing with LineProgress.
  const bool pseudoFollow = tagType == 2 && s.bTimeForce;
  if (pseudoFollow) {
    // A time-tagged line has no pieces: the wipe runs over the whole line with its time.
    if (fade.Slide <= 0) split.UpToCurrent = cache_.LineText;
    split.PieceProgress = fade.LineProgress;
  }

  back.SetFontSize(LyricFontSize(s.iFSizePer, f.u));
  // MarkIfBlank appends to the cached text; the change lasts until the next rebuild.
  if (overlayOn) MarkIfBlank(cache_.LineText, cache_.LineColour, enc, scratch_);

  const int tw = back.TextWidth(cache_.LineText, enc);
  const Point p = CurrentLinePosition(f, s.WipeStyle, tw, fade.Slide, fade.LineProgress);
  const int percent = static_cast<int>(fade.FadePercent);
  frame_.lineDrawn = true;
  frame_.linePos = p;
  frame_.lineWidth = tw;
  frame_.karaoke = pseudoFollow || karaokeFile;
  if (frame_.karaoke) {
    DrawKaraokeText(back, p.x, p.y, cache_.LineText, cache_.LineColour, percent, split.DoneText,
                    split.UpToCurrent, split.PieceProgress, f.W, enc);
  } else {
    DrawOutlinedText(back, p.x, p.y, cache_.LineText, cache_.LineColour,
                     ScaleColour(cache_.LineColour, 50), kBlack, percent, true, enc);
  }

  // The box pulses in red, from StepEditBox's level, and reaches u/2+1 pixels past the text on
  // each side.
  if (s.TimeTag) {
    StepEditBox(editBoxLevel_, editBoxStep_);
    back.SetPenColour(static_cast<Colour>(editBoxLevel_));
    back.SetPenStyle(PenStyle::Solid);
    back.SetPenMode(PenMode::Copy);
    back.SetPenWidth(1);
    const int th = back.TextHeight(cache_.LineText, enc);
    back.FrameRect(p.x - f.u / 2 - 1, p.y - 1, p.x + tw + f.u / 2 + 1, p.y + th + 1);
  }
}

void LyricsDisplay::DrawNextLine(Canvas& back, const FrameValues& f, const Scene& scene,
                                 bool overlayOn) {
  const Encoding enc = scene.lyrics.encoding;
  // Before the first line is due, the next line is the song's first: not
  // whatever the previous song left.
  if (scene.CurrentLine < 0) RefreshUpcoming(scene);
  if (overlayOn) {
    // With no next line to show, the overlay says so in red.
    if (scene.CurrentLine + 2 >= static_cast<int>(scene.lyrics.LyricLines.size())) {
      cache_.NextText = "*TextEnd*";
      cache_.NextColour = kRed;
    }
    MarkIfBlank(cache_.NextText, cache_.NextColour, enc, scratch_);
  }
  back.SetFontSize(Trunc(f.u * 0.7));
  const int x = f.W / 2 - back.TextWidth(cache_.NextText, enc) / 2;
  // The next line follows the current line's slide vertically, by 2v per unit.
  const int y = Trunc(f.H - f.u * 1.1 + f.v * static_cast<double>(frame_.fade.Slide) * 2);
  if ((frame_.clock < frame_.window.NextStart || scene.settings.TimeTag) &&
      scene.lyrics.LyricTagType > 0) {
    DrawSideLine(back, x, y, cache_.NextText, cache_.NextColour, enc);
  }
}

void LyricsDisplay::DrawPreviousLine(Canvas& back, const FrameValues& f, const Scene& scene) {
  const int clock = scene.LyricClock;
  const Settings& s = scene.settings;
  // The previous line is shown only in the overlay modes.
  if (!(s.Debug || s.TimeTag)) return;
  const Encoding enc = scene.lyrics.encoding;
  if (scene.CurrentLine < 1 ||
      scene.CurrentLine - 1 >= static_cast<int>(scene.lyrics.LyricLines.size())) {
    cache_.PrevText = "*TextTop*";
    cache_.PrevColour = kRed;
  }
  MarkIfBlank(cache_.PrevText, cache_.PrevColour, enc, scratch_);
  back.SetFont(LyricFont(scene, Trunc(f.u * 0.7)));
  const int x = f.W / 2 - back.TextWidth(cache_.PrevText, enc) / 2;
  // It uses the window and fade from the last DrawLyricLines, so it moves with the current line.
  const int y = Trunc(f.H - f.u * 8.5 + f.v * static_cast<double>(frame_.fade.Slide) * 2);
  if ((clock < frame_.window.NextStart || s.TimeTag) && scene.lyrics.LyricTagType > 0) {
    DrawSideLine(back, x, y, cache_.PrevText, cache_.PrevColour, enc);
  }
}

}  // namespace quib
