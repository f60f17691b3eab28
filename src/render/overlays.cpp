/*
 * Draws the text layers above the lyrics: the previous line and information panel in the debug and
 * time-edit modes, the message lines, and the password prompt. The panel strings are built by the
 * Append helpers into the reused text_ buffer. Strings with a fixed label and a changing value go
 * through DrawField, which draws the value one character at a time. State kept between frames: a
 * ten-slot ring of frame-rate samples, the song-name text cached against the BGM path, whether the
 * current message needs a Japanese face, and the caret's blink phase.
 */
#include "render/overlays.h"

#include <algorithm>
#include <cstdio>

#include "lyrics/lyrics_format.h"
#include "platform/files.h"
#include "render/draw_units.h"
#include "render/layer.h"
#include "render/lyrics_display.h"
#include "render/text_draw.h"

namespace quib {

namespace {

const char* const kLatinFace = "Arial";
const char* const kJapaneseFace = "MS UI Gothic";

// Minutes, seconds and hundredths of t ms.
void AppendClock(std::string& out, int t, const char* format) {
  char buf[48];
  // For example, t = 83456 gives 83 s, so "01:23:45": 1 minute, 23 seconds, and (8345 % 100) = 45
  // hundredths.
  std::snprintf(buf, sizeof buf, format, (t / 1000) / 60, (t / 1000) % 60, (t / 10) % 100);
  out += buf;
}

// Bytes 2 to 9 of a "[mm:ss:cc]" entry: the time without its brackets.
std::string_view TimeOfTag(const std::string& tag) {
  // substr clamps at the end, so a short tag gives what is left and a tag of one byte or none
  // gives an empty view; the view points into tag and is used straight away.
  return tag.size() > 1 ? std::string_view(tag).substr(1, 8) : std::string_view();
}

// A panel text whose first label bytes stay while the rest changes from
// frame to frame (a clock, a counter). The label is drawn whole and the rest
// character by character, so a new value is neither shaped nor rasterised:
// its characters were drawn before.
int FieldWidth(Canvas& back, std::string_view text, size_t label) {
  // The label length is clamped so that substr never starts past the end of a short text.
  label = std::min(label, text.size());
  int w = back.TextWidth(text.substr(0, label));
  // The width is added up from the same pieces DrawField draws, so a right-aligned field ends
  // exactly at W; the width of the whole string measured at once could differ.
  for (size_t i = label; i < text.size(); ++i) w += back.TextWidth(text.substr(i, 1));
  return w;
}

void DrawField(Canvas& back, int x, int y, std::string_view text, size_t label) {
  label = std::min(label, text.size());
  back.TextOut(x, y, text.substr(0, label));
  x += back.TextWidth(text.substr(0, label));
  for (size_t i = label; i < text.size(); ++i) {
    back.TextOut(x, y, text.substr(i, 1));
    x += back.TextWidth(text.substr(i, 1));
  }
}

void RightAlignedField(Canvas& back, int W, int y, std::string_view text, size_t label) {
  DrawField(back, W - FieldWidth(back, text, label), y, text, label);
}

// The fixed labels of the changing panel texts.
constexpr size_t TimeLabel = 8;        // " Time : "
constexpr size_t FrameRateLabel = 13;  // "Frame Rate : "
constexpr size_t LineLabel = 7;        // "Line : "
constexpr size_t NowLabel = 7;         // " Now : "
constexpr size_t NextLabel = 8;        // " Next : "

FontSpec PanelFont(int size) {
  FontSpec font;
  font.face = kLatinFace;
  font.bold = true;
  font.sizePoints = size;
  return font;
}

}  // namespace

void AppendPanelTimeText(std::string& s, int playPosition, int songLength) {
  s += " Time : ";
  AppendClock(s, playPosition, "%02d:%02d:%02d");
  s += "/";
  // The time format ends in a space, so the text closes with a blank.
  AppendClock(s, songLength, "%02d:%02d:%02d ");
}

std::string PanelTimeText(int playPosition, int songLength) {
  std::string s;
  AppendPanelTimeText(s, playPosition, songLength);
  return s;
}

void AppendTimeRatioText(std::string& out, float ratio) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " TimeRatio=%.15g ", static_cast<double>(ratio));
  out += buf;
}

std::string TimeRatioText(float ratio) {
  std::string s;
  AppendTimeRatioText(s, ratio);
  return s;
}

void AppendTagTypeText(std::string& out, int lyricTagType) {
  // A tag type outside the four known values shows "----".
  const char* name = "----";
  switch (lyricTagType) {
    case kTagPlain:
      name = "Plain Text";
      break;
    case kTagTime:
      name = "Time Tag";
      break;
    case kTagKaraoke:
      name = "Karaoke Tag";
      break;
    case kTagUkagaka:
      name = "ukagaka Tag";
      break;
    default:
      break;
  }
  out += "TagType : ";
  out += name;
  out += " ";
}

std::string TagTypeText(int lyricTagType) {
  std::string s;
  AppendTagTypeText(s, lyricTagType);
  return s;
}

void AppendLineCounterText(std::string& out, int currentLine, int lyricLineCount) {
  char buf[64];
  // The line index is zero-based, so it is shown plus one. %03d pads to three digits, and larger
  // values widen the text.
  std::snprintf(buf, sizeof buf, "Line : %03d/%03d ", currentLine + 1, lyricLineCount);
  out += buf;
}

std::string LineCounterText(int currentLine, int lyricLineCount) {
  std::string s;
  AppendLineCounterText(s, currentLine, lyricLineCount);
  return s;
}

void AppendFrameRateText(std::string& out, int average) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "Frame Rate : %3d ", average);
  out += buf;
}

std::string FrameRateText(int average) {
  std::string s;
  AppendFrameRateText(s, average);
  return s;
}

int MessageOpacity(int messageTime) {
  // The message fades out over its last 2000 ms: 1000 ms left gives 50.
  return messageTime < 2000 ? messageTime / 20 : 100;
}

int PasswordLevel(int passwordTime) {
  // The prompt fades over its last 2048 ms: 1000 ms left gives level 125.
  return passwordTime < 2048 ? passwordTime / 8 : 255;
}

std::vector<std::string_view> SplitMessageLines(std::string_view text) {
  std::vector<std::string_view> lines;
  ForMessageLines(text, [&](int, std::string_view line) { lines.push_back(line); });
  return lines;
}

int Overlays::FrameRate() const {
  int sum = 0;
  for (int sample : fpsSamples_) sum += sample;
  // All ten slots are summed and divided by ten; slots not yet filled count as zero.
  return sum / 10;
}

void Overlays::DrawOverlays(Canvas& back, const FrameValues& f, const Scene& scene,
                            LyricsDisplay& lyrics) {
  // Each block changes the font face, so the face in force is saved once and put back after each
  // block.
  const std::string savedFace = back.Font().face;
  const bool overlayOn = scene.settings.Debug || scene.settings.TimeTag;
  if (overlayOn) {
    lyrics.DrawPreviousLine(back, f, scene);
    DrawPanel(back, f, scene);
    back.SetFontFace(savedFace);
  }
  if (!scene.MessageText.empty()) {
    DrawMessage(back, f, scene);
    back.SetFontFace(savedFace);
  }
  if (scene.PasswordShown) {
    DrawPassword(back, f, scene);
    back.SetFontFace(savedFace);
  }
}

void Overlays::DrawPanel(Canvas& back, const FrameValues& f, const Scene& scene) {
  const int W = f.W, H = f.H, u = f.u;
  const int bigSize = Trunc(u * 0.7);
  const int smallSize = Trunc(u * 0.5);
  const auto& lyrics = scene.lyrics;

  back.SetFont(PanelFont(bigSize));
  if (scene.settings.TimeTag) {
    back.SetTextBackground(false, 0x006000);
    back.SetTextColour(kGreen);
    back.TextOut(0, H - 11 * u - 2,
                 " Time Edit Mode  (  [ESC]:END  [SPACE]:SET&NEXT  [BS]:Back&Rewind  [F6]:SAVE  )");
  } else {
    back.SetTextBackground(false, 0x000060);
    back.SetTextColour(kRed);
    back.TextOut(0, H - 11 * u - 2, " Debug Mode ");
  }
  back.SetTextBackground(true);

  back.SetFontFace(kJapaneseFace);
  back.SetFontSize(smallSize);
  back.SetTextColour(kWhite);
  // songSource_ starts as a single NUL byte, so even an empty BGM path differs on the first frame
  // and songText_ is built; after that it is rebuilt only when the path changes.
  if (scene.settings.BGM != songSource_) {
    songSource_ = scene.settings.BGM;
    // Built in place: GCC 12 at -O3 takes " " + a temporary for an overlapping copy.
    const std::string name = FileNamePart(scene.settings.BGM);
    songText_.clear();
    songText_.push_back(' ');
    songText_.append(name);
  }
  back.TextOut(0, Trunc(H - u * 9.7 + 2), songText_);

  back.SetFontFace(kLatinFace);
  back.SetFontSize(bigSize);
  back.SetTextColour(kYellow);
  text_.clear();
  AppendPanelTimeText(text_, scene.PlayPosition, scene.SongLength);
  DrawField(back, 0, H - 8 * u + 2, text_, TimeLabel);

  if (scene.SongLength > 0) {
    const int x0 = u / 5, y0 = H - 7 * u + 4, w = Trunc(u * 10.5), h = u / 5;
    // The product is taken in long long so that a long position times the bar width cannot
    // overflow int: at u = 10, w = 105, so 60000 of 240000 ms gives p = 26.
    const int p =
        static_cast<int>(static_cast<long long>(scene.PlayPosition) * w / scene.SongLength);
    back.SetBrushStyle(BrushStyle::Solid);
    back.SetBrushColour(kGreen);
    back.FillRect(x0, y0, x0 + p, y0 + h);
    back.SetBrushColour(0x004000);
    // The dark remainder starts one pixel after the bright part ends.
    back.FillRect(x0 + p + 1, y0, x0 + w, y0 + h);
    back.SetBrushStyle(BrushStyle::Clear);
  }

  if (lyrics.LyricTagType > 0) {
    back.SetTextColour(kRed);
    back.SetFontSize(smallSize);
    text_.clear();
    AppendTimeRatioText(text_, lyrics.TimeRatio);
    back.TextOut(W - back.TextWidth(text_), Trunc(H - u * 6.8 + 2), text_);
    back.SetFontSize(bigSize);
    back.SetTextColour(kYellow);
  }
  text_.clear();
  AppendTagTypeText(text_, lyrics.LyricTagType);
  back.TextOut(W - back.TextWidth(text_), H - 8 * u + 2, text_);

  // dt is clamped to at least 1 ms so the division cannot be by zero; dt = 33 gives a sample of
  // 30.
  fpsSamples_[fpsIndex_] = 1000 / std::max(1, f.dt);
  fpsIndex_ = (fpsIndex_ + 1) % 10;
  text_.clear();
  AppendFrameRateText(text_, FrameRate());
  RightAlignedField(back, W, H - 2 * u + 2, text_, FrameRateLabel);

  // The count shown is one less than the number of stored lines, and 0 when there are none.
  const int lineCount =
      lyrics.LyricLines.empty() ? 0 : static_cast<int>(lyrics.LyricLines.size()) - 1;
  text_.clear();
  AppendLineCounterText(text_, scene.CurrentLine, lineCount);
  RightAlignedField(back, W, H - 5 * u + 2, text_, LineLabel);

  const int timeCount = static_cast<int>(lyrics.LineTimes.size());
  // The index can run past the recorded times (time-edit mode), so check both ends.
  if (scene.CurrentLine > 0 && scene.CurrentLine < timeCount) {
    text_ = " Now : ";
    text_ += TimeOfTag(lyrics.LineTimes[scene.CurrentLine]);
    DrawField(back, 0, H - 5 * u + 2, text_, NowLabel);
  }
  if (scene.CurrentLine + 1 < timeCount && scene.CurrentLine + 1 >= 0) {
    text_ = " Next : ";
    text_ += TimeOfTag(lyrics.LineTimes[scene.CurrentLine + 1]);
    DrawField(back, 0, H - 2 * u + 2, text_, NextLabel);
  }
}

void Overlays::DrawMessage(Canvas& back, const FrameValues& f, const Scene& scene) {
  const std::string_view text = scene.MessageText;
  // Whether the message has multi-byte text is worked out again only when the message text
  // changes.
  if (text != shownMessage_) {
    shownMessage_ = text;
    messageWide_ = HasMultiByte(text, ResolveEncoding(text));
  }
  const int opacity = scene.MessageOpacity;

  FontSpec font = back.Font();
  font.shiftJisCharset = false;
  if (messageWide_) {
    // Japanese needs a face that has it; the style in force stays.
    const Settings& s = scene.settings;
    // The user's face is used only when bFontSP is set and a name is given.
    font.face = s.bFontSP && !s.sFontNM.empty() ? s.sFontNM : kJapaneseFace;
  } else {
    // For Latin text the whole font is replaced by the bold panel font; its size is set just
    // below.
    font = PanelFont(0);
  }
  font.sizePoints = Trunc(f.u * 0.7);
  back.SetFont(font);

  ForMessageLines(text, [&](int i, std::string_view line) {
    // Each message line goes one unit u lower, starting half a unit in from the top-left corner.
    DrawOutlinedText(back, f.u / 2, f.u / 2 + i * f.u, line, kWhite, kMagenta, kBlack, opacity,
                     true, Encoding::Auto);
  });
}

void Overlays::DrawPassword(Canvas& back, const FrameValues& f, const Scene& scene) {
  const Colour a = static_cast<Colour>(scene.PasswordLevel);
  const int x = f.W / 2 - 12 * f.u, y = f.H / 2;

  std::string& text = text_;
  text = "Password : ";
  text += scene.PasswordInput;
  // The caret shows during the second half of each 1000 ms cycle; the phase is advanced only after
  // this test.
  if (caretPhase_ >= 500) text += "_";
  caretPhase_ = (caretPhase_ + f.dt) % 1000;

  back.SetFont(PanelFont(f.u));
  back.SetTextBackground(true);
  auto pass = [&](int px, int py, Colour c) {
    back.SetTextColour(c);
    back.TextOut(px, py, text);
  };
  // A black shadow is drawn 4 pixels down and right. Four passes at 2-pixel offsets then form the
  // outline, and a last pass at +1, +1 draws the face.
  pass(x + 4, y + 4, kBlack);
  // Multiplying by 65537 puts a in the low byte and the byte at 65536; the 65793 below puts it in
  // all three bytes.
  const Colour magenta = a * 65537;
  pass(x, y, magenta);
  pass(x + 2, y, magenta);
  pass(x, y + 2, magenta);
  pass(x + 2, y + 2, magenta);
  pass(x + 1, y + 1, a * 65793);
}

}  // namespace quib
