#include "lyrics/exports.h"

#include <algorithm>
#include <vector>

#include "lyrics/line_ops.h"
#include "lyrics/lyric_state.h"
#include "lyrics/lyric_text.h"
#include "platform/files.h"
#include "platform/translate.h"

namespace quib {

namespace {

// Writes lines beside the music file with the given suffix in place of its extension.
ExportResult WriteExport(const std::string& bgm, const std::vector<std::string>& lines,
                         const char* suffix) {
  const std::string path = ChangeExtension(bgm, suffix);
  ExportResult result;
  // Without a music file there is no folder to write beside; an empty name
  // would put the file wherever the process happens to run.
  result.written = !FileNamePart(bgm).empty() && WriteTextLines(path, lines);
  if (!result.written) {
    // Worded as a refused settings write (WriteRefusedText), so one translation serves both.
    result.message = WithArgument(Translate("Notices", "%1 に書き込めません"), path);
    return result;
  }
  // Built by appending to a fresh string: GCC 12 warns falsely (-Wrestrict)
  // on "literal" + string&&, and on assigning a literal to a member first.
  std::string done = "\"";
  done += FileNamePart(path);
  done += "\" save completed.";
  result.message = std::move(done);
  return result;
}

}  // namespace

std::string ShortenText(std::string_view text, int n, Encoding enc) {
  if (n < 0) n = 0;
  const size_t limit = static_cast<size_t>(n);
  if (limit >= text.size() || text.size() == 1) return std::string(text);
  if (enc == Encoding::Auto) enc = ResolveEncoding(text);
  // Keep whole characters only: the cut moves back to the start of the
  // character that byte n belongs to when that character goes on past it.
  size_t cut = 0;
  while (cut < limit) {
    size_t step = lyric_text::CharLengthAt(text, cut, enc);
    if (cut + step > limit) break;
    cut += step;
  }
  std::string out(text.substr(0, cut));
  out += "..";
  return out;
}

ExportResult ExportPlainText(const std::string& bgm, const LyricState& lyrics) {
  std::vector<std::string> lines;
  lines.reserve(lyrics.LyricLines.size());
  for (const auto& line : lyrics.LyricLines) {
    lines.push_back(StripLyricTags(line, lyrics.encoding));
  }
  return WriteExport(bgm, lines, "_plain.txt");
}

ExportResult ExportSafeText(const std::string& bgm, const LyricState& lyrics) {
  std::vector<std::string> lines;
  lines.reserve(lyrics.LyricLines.size());
  for (const auto& line : lyrics.LyricLines) {
    // A plain byte search: the tag's "]" is at byte 10 whatever follows.
    size_t close = line.find(']');
    int p = close == std::string::npos ? 0 : static_cast<int>(std::min<size_t>(close + 1, 1 << 30));
    lines.push_back(ShortenText(line, p + 2, lyrics.encoding));
  }
  return WriteExport(bgm, lines, "_safe.txt");
}

}  // namespace quib
