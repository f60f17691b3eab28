#include "lyrics/import_lrc.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lyrics/import_text.h"

namespace quib {

namespace {

// Repeated lines copy their words once per time; a handful of lines with
// thousands of leading tags would otherwise grow the song without bound.
// Real songs stay far below this many bytes of words.
constexpr size_t CopyBudget = size_t{4} << 20;
// What each copied piece costs beyond its text (its times and bookkeeping).
constexpr size_t PieceCost = 32;
// Offsets beyond a day are no song's shift but a broken header.
constexpr int64_t MaxOffsetMs = 24 * 3600 * 1000;

// The text between the brackets of a time tag: "m:ss", "mmm:ss.x",
// "mm:ss.xx", "mm:ss.xxx", or "mm:ss:xx" as some editors write it. The
// fraction is decimal, so its length says whether it counts tenths,
// hundredths or milliseconds.
bool ReadLrcTime(std::string_view s, int64_t& ms) {
  size_t pos = 0;
  int64_t minutes = 0;
  int64_t seconds = 0;
  if (!ReadDigits(s, pos, 3, minutes) || pos >= s.size() || s[pos] != ':') return false;
  ++pos;
  if (!ReadDigits(s, pos, 2, seconds) || seconds > 59) return false;
  int64_t fraction = 0;
  if (pos < s.size() &&
      ((s[pos] != '.' && s[pos] != ':') || !ReadSecondFraction(s, pos + 1, fraction)))
    return false;
  ms = minutes * 60000 + seconds * 1000 + fraction;
  return true;
}

// A time tag "[...]" or "<...>" at s[pos]; on success pos moves past it.
bool ReadTimeTagAt(std::string_view s, size_t& pos, char open, char close, int64_t& ms) {
  if (pos >= s.size() || s[pos] != open) return false;
  // The longest time tag is "[mmm:ss.xxx]"; looking no further keeps a line
  // full of brackets linear.
  const size_t end = s.substr(pos + 1, 11).find(close);
  if (end == std::string_view::npos) return false;
  if (!ReadLrcTime(s.substr(pos + 1, end), ms)) return false;
  pos += end + 2;
  return true;
}

// "[offset:+500]": the words come 500 ms earlier than their tags say.
bool ReadOffset(std::string_view value, int64_t& ms) {
  value = TrimBlanks(value);
  bool negative = false;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  size_t pos = 0;
  int64_t v = 0;
  if (!ReadDigits(value, pos, 9, v) || pos != value.size() || v > MaxOffsetMs) return false;
  ms = negative ? -v : v;
  return true;
}

// One lyric line as written, before its repeats are laid out.
struct Written {
  std::vector<int64_t> times;       // its leading tags
  std::string text;                 // without word times: the whole text
  std::vector<Syllable> syllables;  // with word times; start -1: at the line's start
  bool wordTimed = false;
};

struct Header {
  std::string title;
  std::string artist;
  int64_t offset = 0;
  bool offsetSeen = false;
};

// The words after the leading tags: plain text, or syllables between word
// times. Each word time ends the syllable before it, so two word times
// with nothing between them leave a pause; text after the last one ends
// when the line does.
void ReadWords(std::string_view rest, Written& w) {
  std::string text;
  int64_t start = -1;  // text before the first word time starts with the line
  size_t pos = 0;
  while (pos < rest.size()) {
    int64_t ms = 0;
    if (ReadTimeTagAt(rest, pos, '<', '>', ms) || ReadTimeTagAt(rest, pos, '[', ']', ms)) {
      w.wordTimed = true;
      if (!text.empty()) w.syllables.push_back({start, ms, std::move(text)});
      text.clear();
      start = ms;
      continue;
    }
    text += rest[pos++];
  }
  if (!w.wordTimed) {
    w.text = std::move(text);
    return;
  }
  if (!text.empty()) w.syllables.push_back({start, -1, std::move(text)});
  const bool words = std::any_of(w.syllables.begin(), w.syllables.end(),
                                 [](const Syllable& s) { return !TrimBlanks(s.text).empty(); });
  // Word times around no words: the line only clears the screen.
  if (!words) {
    w.syllables.clear();
    w.wordTimed = false;
  }
}

// A line that is no lyric (header tags, comments, stray text) gives
// nothing; header tags it holds are noted.
bool ReadLine(std::string_view line, Written& w, Header& header) {
  line = TrimBlanks(line);
  size_t pos = 0;
  int64_t ms = 0;
  while (true) {
    // Blanks between leading tags still leave the words to every one of them.
    size_t next = pos;
    while (next < line.size() && IsAsciiBlank(line[next])) ++next;
    if (!ReadTimeTagAt(line, next, '[', ']', ms)) break;
    w.times.push_back(ms);
    pos = next;
  }
  if (w.times.empty()) {
    if (line.empty() || line.front() != '[') return false;
    const size_t close = line.find(']');
    const size_t colon = line.find(':');
    if (close == std::string_view::npos || colon == std::string_view::npos || colon > close)
      return false;
    const std::string name = AsciiFold(TrimBlanks(line.substr(1, colon - 1)));
    const std::string_view value = TrimBlanks(line.substr(colon + 1, close - colon - 1));
    if (name == "ti" && header.title.empty()) header.title = value;
    if (name == "ar" && header.artist.empty()) header.artist = value;
    if (name == "offset" && !header.offsetSeen)
      header.offsetSeen = ReadOffset(value, header.offset);
    return false;
  }
  ReadWords(TrimBlanks(line.substr(pos)), w);
  return true;
}

int64_t Shifted(int64_t t, int64_t shift) {
  return std::max<int64_t>(0, t + shift);
}

// The repeats of one written line. Word times belong to the repeat they
// were written for (the leading time nearest the first of them); the
// others keep the same rhythm from their own start.
void LayOut(const Written& w, int64_t offset, size_t& budget, std::vector<TimedLine>& lines) {
  int64_t firstWordTime = -1;
  for (const Syllable& s : w.syllables) {
    firstWordTime = s.start >= 0 ? s.start : s.end;
    if (firstWordTime >= 0) break;
  }
  int64_t base = w.times.front();
  if (firstWordTime >= 0) {
    for (int64_t t : w.times)
      if (std::llabs(t - firstWordTime) < std::llabs(base - firstWordTime)) base = t;
  }
  size_t cost = PieceCost + w.text.size();
  for (const Syllable& s : w.syllables) cost += PieceCost + s.text.size();
  for (int64_t t : w.times) {
    if (cost > budget) return;
    budget -= cost;
    TimedLine line;
    line.start = Shifted(t, -offset);
    if (!w.wordTimed) {
      line.text = w.text;
    } else {
      const int64_t shift = t - base - offset;
      for (const Syllable& s : w.syllables) {
        Syllable copy = s;
        copy.start = s.start < 0 ? line.start : Shifted(s.start, shift);
        if (s.end >= 0) copy.end = std::max(copy.start, Shifted(s.end, shift));
        line.syllables.push_back(std::move(copy));
      }
    }
    lines.push_back(std::move(line));
  }
}

}  // namespace

bool ImportLrc(std::string_view utf8Text, ImportedLyrics& out) {
  out = ImportedLyrics{};
  const std::vector<std::string> rawLines = ImportTextLines(utf8Text);

  Header header;
  std::vector<Written> written;
  for (const std::string& raw : rawLines) {
    Written w;
    if (ReadLine(raw, w, header)) written.push_back(std::move(w));
  }
  const bool words = std::any_of(written.begin(), written.end(), [](const Written& w) {
    return w.wordTimed || !TrimBlanks(w.text).empty();
  });
  if (!words) return false;

  std::vector<TimedLine> lines;
  size_t budget = CopyBudget;
  for (const Written& w : written) LayOut(w, header.offset, budget, lines);
  BuildImportedLines(std::move(lines), out);

  std::string notice = header.title;
  if (!notice.empty() && !header.artist.empty()) notice += " - ";
  notice += header.artist;
  if (!notice.empty()) out.notices.push_back(std::move(notice));
  return true;
}

}  // namespace quib
