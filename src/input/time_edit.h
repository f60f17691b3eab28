#pragma once
// The time-edit mode: while the music plays, Space stamps the start time on
// the next lyric line, Backspace takes the last stamp back and rewinds, F6
// writes the stamped lines back to the lyrics file.
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "lyrics/lyric_state.h"

namespace quib {

// At every song load with TimeTag on: the first line starts at 0, full-size
// current line, no lyric offset.
void PrepareTimeEdit(LyricState& lyrics, Settings& settings);

// Space: time (ms, the music's position now) as a tag in front of the line
// after currentLine.
void MarkNextLine(LyricState& lyrics, int currentLine, int time);

// Backspace: takes the current line's mark back and steps currentLine back
// to the line before. Returns where the music is to play from, or nothing
// when there was no mark to take. The caller allows it once per drawn
// highlight, and never for MIDI music.
std::optional<int> UnmarkLine(LyricState& lyrics, int& currentLine);

// F6: keeps the lyrics file once under the "_org" name, then rewrites it
// with lines (the final empty line of the loaded lyrics left off). False when
// nothing was written, with the reason in message. A lyrics file without a
// backup is never overwritten.
bool SaveTimedLyrics(const std::string& path, const std::vector<std::string>& lines,
                     std::string& message);

// The backup name: folder + name without extension + "_org" + extension.
std::string TimeEditBackupName(const std::string& lyricsPath);

}  // namespace quib
