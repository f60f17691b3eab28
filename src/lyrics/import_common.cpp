#include "lyrics/import_common.h"

#include <algorithm>
#include <cstdio>

#include "lyrics/lyrics_format.h"

namespace quib {

namespace {

// A pause shorter than this is sung through: the wipe only stands still
// where a listener hears a gap.
constexpr int64_t PauseMs = 100;
// A line that ends this long before the next starts is taken off the
// screen this long after its end.
constexpr int64_t ClearGapMs = 4000;
constexpr int64_t ClearAfterMs = 1000;

bool IsSpace(char c) {
  return c == ' ';
}

size_t LeadingSpaces(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && IsSpace(s[n])) ++n;
  return n;
}

size_t TrailingSpaces(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && IsSpace(s[s.size() - 1 - n])) ++n;
  return n;
}

std::string KaraokeLine(const TimedLine& line) {
  const std::vector<Syllable>& syl = line.syllables;
  std::vector<std::string> texts;
  texts.reserve(syl.size());
  for (const Syllable& s : syl) texts.push_back(EscapeLyricText(s.text));

  // The line starts with its first piece: a karaoke tag straight after the
  // leading one would not move the piece start, so the first piece would
  // wipe from the line's own start.
  std::string out = TimeTagFor(syl.front().start);
  for (size_t i = 0; i < syl.size(); ++i) {
    std::string& text = texts[i];
    if (i + 1 == syl.size()) {
      out += text;
      const int64_t end = syl[i].end >= 0 ? syl[i].end : line.end;
      if (end > syl[i].start) out += TimeTagFor(end);
      break;
    }
    const int64_t next = syl[i + 1].start;
    const bool pause = syl[i].end >= 0 && next - syl[i].end >= PauseMs;
    const size_t trail = TrailingSpaces(text);
    const size_t lead = LeadingSpaces(texts[i + 1]);
    if (pause && trail + lead > 0 && trail < text.size()) {
      // The word ends, the space between is sung over the pause, the next
      // word starts on time: no piece follows a tag without text between.
      out.append(text, 0, text.size() - trail);
      out += TimeTagFor(syl[i].end);
      out.append(text, text.size() - trail, trail);
      out.append(texts[i + 1], 0, lead);
      texts[i + 1].erase(0, lead);
      out += TimeTagFor(next);
    } else {
      out += text;
      out += TimeTagFor(next);
    }
  }
  return out;
}

int64_t LineEnd(const TimedLine& line) {
  int64_t end = line.end;
  if (!line.syllables.empty()) end = std::max(end, line.syllables.back().end);
  return end;
}

}  // namespace

std::string TimeTagFor(int64_t ms) {
  ms = std::clamp<int64_t>(ms, 0, MaxTagMs);
  const int64_t cs = std::min<int64_t>((ms + 5) / 10, MaxTagMs / 10);
  return FormatTimeTag(static_cast<int>(cs * 10));
}

std::string EscapeLyricText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '[':
        out += "\xEF\xBC\xBB";  // U+FF3B
        break;
      case ']':
        out += "\xEF\xBC\xBD";  // U+FF3D
        break;
      case '\\':
        out += "\xEF\xBC\xBC";  // U+FF3C
        break;
      default:
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
        break;
    }
  }
  return out;
}

void BuildImportedLines(std::vector<TimedLine> lines, ImportedLyrics& out) {
  out.lines.clear();
  out.tagType = 0;
  if (lines.empty()) return;
  for (TimedLine& l : lines) {
    l.syllables.erase(std::remove_if(l.syllables.begin(), l.syllables.end(),
                                     [](const Syllable& s) { return s.text.empty(); }),
                      l.syllables.end());
    std::stable_sort(l.syllables.begin(), l.syllables.end(),
                     [](const Syllable& a, const Syllable& b) { return a.start < b.start; });
    if (!l.syllables.empty()) l.start = l.syllables.front().start;
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const TimedLine& a, const TimedLine& b) { return a.start < b.start; });
  const bool karaoke = std::any_of(lines.begin(), lines.end(),
                                   [](const TimedLine& l) { return !l.syllables.empty(); });
  out.tagType = karaoke ? kTagKaraoke : kTagTime;

  for (size_t i = 0; i < lines.size(); ++i) {
    const TimedLine& line = lines[i];
    const int64_t nextStart = i + 1 < lines.size() ? lines[i + 1].start : -1;
    if (line.syllables.empty()) {
      std::string text = TimeTagFor(line.start) + EscapeLyricText(line.text);
      // In a karaoke song a line without word times is wiped as a whole,
      // until the next line or its own end.
      const int64_t end = line.end > line.start ? line.end : nextStart;
      if (karaoke && !line.text.empty() && end > line.start) text += TimeTagFor(end);
      out.lines.push_back(std::move(text));
    } else {
      out.lines.push_back(KaraokeLine(line));
    }
    const int64_t end = LineEnd(line);
    // An end before the line's own start says nothing of when it is over.
    if (nextStart >= 0 && end > line.start && nextStart - end >= ClearGapMs)
      out.lines.push_back(TimeTagFor(end + ClearAfterMs));
  }
}

}  // namespace quib
