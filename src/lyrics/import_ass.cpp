#include "lyrics/import_ass.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lyrics/import_text.h"

namespace quib {

namespace {

// "h:mm:ss.cc", or with tenths or milliseconds as some writers give them.
bool ReadAssTime(std::string_view s, int64_t& ms) {
  s = TrimBlanks(s);
  size_t pos = 0;
  int64_t hours = 0;
  int64_t minutes = 0;
  int64_t seconds = 0;
  if (!ReadDigits(s, pos, 4, hours) || pos >= s.size() || s[pos++] != ':') return false;
  if (!ReadDigits(s, pos, 2, minutes) || minutes > 59 || pos >= s.size() || s[pos++] != ':')
    return false;
  if (!ReadDigits(s, pos, 2, seconds) || seconds > 59) return false;
  int64_t fraction = 0;
  if (pos < s.size() && (s[pos] != '.' || !ReadSecondFraction(s, pos + 1, fraction))) return false;
  ms = (hours * 60 + minutes) * 60000 + seconds * 1000 + fraction;
  return true;
}

// Where the fields we read stand in an event line. Both dialects write
// Layer (or Marked), Start, End, Style, Name, three margins, Effect, Text
// when the section gives no order of its own.
struct Fields {
  size_t count = 10;
  size_t start = 1;
  size_t end = 2;
  size_t effect = 8;
  size_t text = 9;
};

constexpr size_t None = static_cast<size_t>(-1);

bool ReadFormat(std::string_view value, Fields& fields) {
  Fields f;
  f.effect = f.start = f.end = f.text = None;
  f.count = 0;
  while (true) {
    const size_t comma = value.find(',');
    const std::string name = AsciiFold(TrimBlanks(value.substr(0, comma)));
    size_t* slot = name == "start"    ? &f.start
                   : name == "end"    ? &f.end
                   : name == "effect" ? &f.effect
                   : name == "text"   ? &f.text
                                      : nullptr;
    if (slot && *slot == None) *slot = f.count;
    ++f.count;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  if (f.start == None || f.end == None || f.text == None) return false;
  fields = f;
  return true;
}

struct Event {
  bool comment = false;
  std::string effect;  // lower case
  int64_t start = 0;
  int64_t end = 0;
  std::string_view text;
};

// The last field takes the rest of the line: the text may hold commas.
bool ReadEvent(std::string_view value, const Fields& fields, Event& e) {
  std::string_view effect;
  bool times = true;
  for (size_t i = 0; i < fields.count; ++i) {
    std::string_view field = value;
    if (i + 1 < fields.count) {
      const size_t comma = value.find(',');
      if (comma == std::string_view::npos) return false;
      field = value.substr(0, comma);
      value.remove_prefix(comma + 1);
    }
    if (i == fields.start) times = times && ReadAssTime(field, e.start);
    if (i == fields.end) times = times && ReadAssTime(field, e.end);
    if (i == fields.effect) effect = field;
    if (i == fields.text) e.text = field;
  }
  e.effect = AsciiFold(TrimBlanks(effect));
  return times;
}

// A karaoke duration tag at block[pos] ("\k", "\K", "\kf", "\ko" and their
// centiseconds), as ms. "\kt" and every other tag are no durations.
bool ReadDuration(std::string_view block, size_t pos, int64_t& ms) {
  ++pos;
  if (pos >= block.size() || (block[pos] != 'k' && block[pos] != 'K')) return false;
  const bool upper = block[pos++] == 'K';
  if (!upper && pos < block.size() && (block[pos] == 'f' || block[pos] == 'o')) {
    ++pos;
  } else if (pos < block.size() && ((block[pos] >= 'a' && block[pos] <= 'z') ||
                                    (block[pos] >= 'A' && block[pos] <= 'Z'))) {
    return false;
  }
  // A missing or negative duration still divides the syllables, it only
  // takes no time.
  int64_t cs = 0;
  size_t digits = 0;
  while (pos < block.size() && IsAsciiDigit(block[pos])) {
    // A duration past nine digits is days long: hold it rather than overflow.
    if (digits++ < 9) cs = cs * 10 + (block[pos] - '0');
    ++pos;
  }
  ms = cs * 10;
  if (digits > 0 && pos + 1 < block.size() && block[pos] == '.' && IsAsciiDigit(block[pos + 1]))
    ms += block[pos + 1] - '0';
  return true;
}

// The words of an event and, when it has karaoke durations, its syllables:
// each starts where the one before ended, from the event's start. Style
// blocks are dropped; the line-break and hard-space escapes become spaces.
// False when the event holds no words.
bool ReadText(std::string_view text, int64_t start, int64_t end, TimedLine& line) {
  line.start = start;
  // An event that ends before it starts is a broken one; its words are
  // kept, shown until the next line as if its end were not given.
  line.end = end >= start ? end : -1;
  std::string plain;
  std::string piece;
  int64_t pieceStart = start;
  int64_t pieceLength = 0;  // text before the first duration is sung at once
  bool karaoke = false;
  auto closePiece = [&] {
    // A duration over no text is a pause: its time passes all the same.
    if (!piece.empty())
      line.syllables.push_back({pieceStart, pieceStart + pieceLength, std::move(piece)});
    piece.clear();
    pieceStart += pieceLength;
    pieceLength = 0;
  };
  auto add = [&](char c) {
    piece += c;
    plain += c;
  };
  bool closers = true;  // whether a "}" may still follow
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '{' && closers) {
      const size_t close = text.find('}', i + 1);
      if (close == std::string_view::npos) {
        // An unclosed brace is shown as it is, and so is every later one.
        closers = false;
        continue;
      }
      const std::string_view block = text.substr(i + 1, close - i - 1);
      for (size_t j = block.find('\\'); j != std::string_view::npos; j = block.find('\\', j + 1)) {
        int64_t ms = 0;
        if (!ReadDuration(block, j, ms)) continue;
        karaoke = true;
        closePiece();
        pieceLength = ms;
      }
      i = close + 1;
      continue;
    }
    if (c == '\\' && i + 1 < text.size() &&
        (text[i + 1] == 'N' || text[i + 1] == 'n' || text[i + 1] == 'h')) {
      add(' ');
      i += 2;
      continue;
    }
    add(c);
    ++i;
  }
  closePiece();

  if (!karaoke) {
    line.syllables.clear();
    line.text = TrimBlanks(plain);
    return !line.text.empty();
  }
  std::vector<Syllable>& syl = line.syllables;
  const bool words = std::any_of(syl.begin(), syl.end(),
                                 [](const Syllable& s) { return !TrimBlanks(s.text).empty(); });
  if (!words) return false;
  while (!syl.front().text.empty() && IsAsciiBlank(syl.front().text.front()))
    syl.front().text.erase(0, 1);
  while (!syl.back().text.empty() && IsAsciiBlank(syl.back().text.back()))
    syl.back().text.pop_back();
  return true;
}

}  // namespace

bool ImportAss(std::string_view utf8Text, ImportedLyrics& out) {
  out = ImportedLyrics{};
  const std::vector<std::string> rawLines = ImportTextLines(utf8Text);

  Fields fields;
  bool inEvents = false;
  std::vector<Event> events;
  for (const std::string& raw : rawLines) {
    std::string_view line = raw;
    while (!line.empty() && IsAsciiBlank(line.front())) line.remove_prefix(1);
    if (line.starts_with('[') && TrimBlanks(line).ends_with(']')) {
      inEvents = AsciiFold(TrimBlanks(line)) == "[events]";
      continue;
    }
    const size_t colon = line.find(':');
    if (!inEvents || colon == std::string_view::npos) continue;
    const std::string key = AsciiFold(TrimBlanks(line.substr(0, colon)));
    const std::string_view value = line.substr(colon + 1);
    if (key == "format") {
      ReadFormat(value, fields);
    } else if (key == "dialogue" || key == "comment") {
      Event e;
      e.comment = key == "comment";
      if (ReadEvent(value, fields, e)) events.push_back(std::move(e));
    }
  }

  // Effect generators keep the sung lines as "karaoke" comments and write
  // "fx" dialogue built from them; the comments hold the words and times,
  // the fx lines only their many styled copies.
  const bool generated =
      std::any_of(events.begin(), events.end(),
                  [](const Event& e) { return e.comment && e.effect == "karaoke"; }) &&
      std::any_of(events.begin(), events.end(),
                  [](const Event& e) { return !e.comment && e.effect == "fx"; });
  std::vector<TimedLine> lines;
  for (const Event& e : events) {
    const bool use =
        generated ? (e.comment ? e.effect == "karaoke" : e.effect != "fx") : !e.comment;
    TimedLine line;
    if (use && ReadText(e.text, e.start, e.end, line)) lines.push_back(std::move(line));
  }
  if (lines.empty()) return false;
  BuildImportedLines(std::move(lines), out);
  return true;
}

}  // namespace quib
