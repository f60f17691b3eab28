#include "input/time_edit.h"

#include <string>
#include <string_view>

#include "config/settings_file.h"
#include "lyrics/lyrics_format.h"
#include "platform/files.h"

namespace quib {

namespace {

constexpr const char* ZeroTag = "[00:00:00]";

// Takes off a leading time tag, the way a mark replaces an older one. Only
// the exact shape of a time tag counts: a colour tag or any other leading
// "[...]" is part of the line and must reach the saved file unchanged,
// however often its mark is taken back and set again.
std::string WithoutTimeTag(const std::string& line) {
  constexpr std::string_view Shape = "[00:00:00]";
  if (line.size() < Shape.size()) return line;
  for (size_t i = 0; i < Shape.size(); ++i) {
    const bool digit = Shape[i] == '0';
    const char c = line[i];
    if (digit ? c < '0' || c > '9' : c != Shape[i]) return line;
  }
  return line.substr(Shape.size());
}

}  // namespace

void PrepareTimeEdit(LyricState& lyrics, Settings& settings) {
  lyrics.LineTimes.assign(1, ZeroTag);
  if (!lyrics.LyricLines.empty())
    lyrics.LyricLines[0] = ZeroTag + WithoutTimeTag(lyrics.LyricLines[0]);
  // Timing by ear needs the line at full size and the words on the music's own clock.
  settings.iFSizePer = 100;
  settings.iTextTiming = 0;
}

void MarkNextLine(LyricState& lyrics, int currentLine, int time) {
  std::vector<std::string>& lines = lyrics.LyricLines;
  const int next = currentLine + 1;
  // Before the first frame no line is current yet, and line 0 is fixed at 0:
  // a mark then would land on the wrong line. The final empty line is no lyric.
  if (currentLine < 0 || next + 1 >= static_cast<int>(lines.size())) return;
  const std::string tag = FormatTimeTag(time < 0 ? 0 : time);
  lines[next] = tag + WithoutTimeTag(lines[next]);
  lyrics.LineTimes.push_back(tag);
}

std::optional<int> UnmarkLine(LyricState& lyrics, int& currentLine) {
  std::vector<std::string>& lines = lyrics.LyricLines;
  if (currentLine >= 1 && currentLine < static_cast<int>(lines.size())) {
    lines[currentLine] = WithoutTimeTag(lines[currentLine]);
    if (!lyrics.LineTimes.empty()) lyrics.LineTimes.pop_back();
    --currentLine;
    return ParseTimeTag(lines[currentLine]);
  }
  if (currentLine == 0) return 0;
  return std::nullopt;
}

std::string TimeEditBackupName(const std::string& lyricsPath) {
  const std::string folder = FolderPart(lyricsPath);
  const std::string name = FileNamePart(lyricsPath);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return folder + name + "_org";
  return folder + name.substr(0, dot) + "_org" + name.substr(dot);
}

bool SaveTimedLyrics(const std::string& path, const std::vector<std::string>& lines,
                     std::string& message) {
  if (path.empty()) return false;
  const std::string backup = TimeEditBackupName(path);
  // The backup is a copy rather than the renamed file, so the lyrics file
  // stays in place until the new one replaces it in one step. A lyrics file
  // that has vanished has nothing left to keep.
  if (!PathExists(backup) && PathExists(path) && !CopyFileBytes(path, backup)) {
    message = WriteRefusedText(backup);
    return false;
  }
  std::vector<std::string> kept = lines;
  if (!kept.empty()) kept.pop_back();  // the end marker is no line of the file
  if (!WriteTextLines(path, kept)) {
    message = WriteRefusedText(path);
    return false;
  }
  return true;
}

}  // namespace quib
