#pragma once
// Text above the lyrics: the information panel of the debug and time-edit
// modes, the message line in the top-left corner and the password prompt.
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas.h"
#include "render/frame_values.h"
#include "render/scene.h"

namespace quib {

class LyricsDisplay;

// Panel texts, exactly as drawn. The Append forms add to out, which keeps
// its capacity from frame to frame.
std::string PanelTimeText(int playPosition, int songLength);  // " Time : mm:ss:cc/mm:ss:cc "
std::string TimeRatioText(float ratio);                       // the float's exact digits
std::string TagTypeText(int lyricTagType);
std::string LineCounterText(int currentLine, int lyricLineCount);
std::string FrameRateText(int average);
void AppendPanelTimeText(std::string& out, int playPosition, int songLength);
void AppendTimeRatioText(std::string& out, float ratio);
void AppendTagTypeText(std::string& out, int lyricTagType);
void AppendLineCounterText(std::string& out, int currentLine, int lyricLineCount);
void AppendFrameRateText(std::string& out, int average);

// Message opacity in percent for the time it has left.
int MessageOpacity(int messageTime);
// Password prompt level 0..255 for the time it has left.
int PasswordLevel(int passwordTime);
// The lines of a message: "|" separates them; a final "|" adds none.
std::vector<std::string_view> SplitMessageLines(std::string_view text);
// Calls fn(index, line) for each of those lines, without a list.
template <typename Fn>
void ForMessageLines(std::string_view text, Fn&& fn) {
  int i = 0;
  do {
    const size_t bar = text.find('|');
    fn(i++, text.substr(0, bar));
    text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);
  } while (!text.empty());
}

class Overlays {
 public:
  // Previous lyric line (overlay modes), information panel, message line,
  // password prompt; each block puts back the face it found. The message's
  // and the prompt's times are the session's; the scene brings their levels.
  void DrawOverlays(Canvas& back, const FrameValues& f, const Scene& scene, LyricsDisplay& lyrics);

  // The frame rate the panel shows: average of the last ten samples.
  int FrameRate() const;
  int CaretPhase() const { return caretPhase_; }
  bool MessageWide() const { return messageWide_; }

 private:
  void DrawPanel(Canvas& back, const FrameValues& f, const Scene& scene);
  void DrawMessage(Canvas& back, const FrameValues& f, const Scene& scene);
  void DrawPassword(Canvas& back, const FrameValues& f, const Scene& scene);

  // Room for the panel's texts, reused from frame to frame.
  std::string text_;
  std::string songSource_ = std::string(1, '\0');  // the BGM songText_ was made for
  std::string songText_;
  int fpsSamples_[10] = {};
  int fpsIndex_ = 0;
  std::string shownMessage_;  // the text messageWide_ was worked out for
  bool messageWide_ = false;
  int caretPhase_ = 0;
};

}  // namespace quib
