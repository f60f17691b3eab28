#pragma once
// Per-line work on lyrics: the colour tag, stripping tags for display and
// export, and the karaoke split that the frame loop draws from.
#include <string>
#include <string_view>
#include <vector>

#include "lyrics/lyric_state.h"
#include "platform/canvas.h"
#include "platform/code_page.h"

namespace quib {

// Removes a leading colour tag from line and returns its colour; the default
// lyric colour when there is none (line is then unchanged).
Colour TakeColourTag(std::string& line);

// The line without any lyric tags.
std::string StripLyricTags(std::string_view line, Encoding enc);
// The same into out, through scratch: neither allocates once they have grown.
void StripLyricTagsInto(std::string_view line, Encoding enc, std::string& scratch,
                        std::string& out);

// The line without lyric tags, except a leading time tag.
std::string StripLyricTagsKeepTime(std::string_view line, Encoding enc);

// Splits a karaoke line at clock (ms): the text sung so far, the piece being
// sung, the rest, and the progress through that piece (0..10000). nextStart is
// the start of the next line (ms), used as the end of the last piece. Reuses
// out's string capacity: it runs once per frame.
void SplitKaraokeLine(int clock, std::string_view line, int nextStart, Encoding enc,
                      KaraokeSplit& out);

// A line comes up this long before its tag, so it is readable before its
// first piece is sung.
inline constexpr int LineLeadMs = 390;

// Start of the current line and of the next one (ms, LineLeadMs before their tags).
struct LineWindow {
  int LineStart = 0;
  int NextStart = 0;
};

// Moves currentLine at most one line toward the clock and returns the window
// that the rest of the frame uses (computed before the move).
LineWindow SelectCurrentLine(int& currentLine, const std::vector<std::string>& lineTimes,
                             int clock);

}  // namespace quib
