#include "lyrics/import_ultrastar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ascii.h"

namespace quib {

namespace {

// Beats, lengths and the relative base beyond these are no song: such a
// line is skipped, and the base is held, so beat sums never overflow.
constexpr int64_t MaxBeat = 1'000'000'000;
constexpr int64_t MaxBase = 1'000'000'000'000;
// Far beyond what a tag holds; clamping before the cast keeps it defined.
constexpr double MaxTimeMs = 1e12;

// The lines up to the song's end: a line "E" (leading blanks and anything
// after a blank allowed); nothing after it belongs to the song.
std::vector<std::string_view> SongLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    const std::string_view body = TrimBlanksLeft(line);
    if (!body.empty() && body[0] == 'E' && (body.size() == 1 || IsAsciiBlank(body[1]))) break;
    lines.push_back(line);
  }
  return lines;
}

// Values of the headers we use; the first of each counts.
struct Headers {
  std::optional<std::string_view> bpm, gap, relative, title, artist, mp3, audio;
};

Headers ReadHeaders(const std::vector<std::string_view>& lines) {
  Headers h;
  const std::pair<const char*, std::optional<std::string_view> Headers::*> known[] = {
      {"BPM", &Headers::bpm},     {"GAP", &Headers::gap},       {"RELATIVE", &Headers::relative},
      {"TITLE", &Headers::title}, {"ARTIST", &Headers::artist}, {"MP3", &Headers::mp3},
      {"AUDIO", &Headers::audio},
  };
  for (std::string_view line : lines) {
    line = TrimBlanksLeft(line);
    if (line.empty() || line[0] != '#') continue;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = TrimBlanks(line.substr(1, colon - 1));
    for (const auto& [name, field] : known) {
      if (EqualsNoCase(key, name) && !(h.*field)) h.*field = TrimBlanks(line.substr(colon + 1));
    }
  }
  return h;
}

// A decimal number with "." or "," before its fraction ("272,5").
bool ReadDecimal(std::string_view s, double& value) {
  s = TrimBlanks(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  char buf[64];
  if (s.empty() || s.size() >= sizeof buf) return false;
  std::copy(s.begin(), s.end(), buf);
  std::replace(buf, buf + s.size(), ',', '.');
  double v = 0;
  const auto [ptr, ec] = std::from_chars(buf, buf + s.size(), v, std::chars_format::fixed);
  if (ec != std::errc() || ptr != buf + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// A signed whole number at the front of s, within MaxBeat; s moves past it.
bool TakeInt(std::string_view& s, int64_t& value) {
  size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  const size_t first = i;
  int64_t v = 0;
  while (i < s.size() && IsAsciiDigit(s[i])) {
    v = v * 10 + (s[i] - '0');
    if (v > MaxBeat) return false;
    ++i;
  }
  if (i == first) return false;
  value = negative ? -v : v;
  s.remove_prefix(i);
  return true;
}

bool TakeBlanks(std::string_view& s) {
  const size_t before = s.size();
  s = TrimBlanksLeft(s);
  return s.size() < before;
}

struct Note {
  int64_t beat = 0;
  int64_t length = 0;
  std::string_view text;
};

// "T beat length pitch text" for any one-character type T: the types we do
// not know are sung like the free ones rather than lost. line has no
// leading blanks.
bool ReadNote(std::string_view line, Note& note) {
  if (line.empty()) return false;
  const char type = line[0];
  if (type <= ' ' || type > '~' || IsAsciiDigit(type) || type == '#' || type == '-' ||
      type == 'E' || type == 'P') {
    return false;
  }
  line.remove_prefix(1);
  const bool letter = (type >= 'A' && type <= 'Z') || (type >= 'a' && type <= 'z');
  if (!TakeBlanks(line) && letter) return false;
  int64_t pitch = 0;
  if (!TakeInt(line, note.beat) || !TakeBlanks(line) || !TakeInt(line, note.length) ||
      !TakeBlanks(line) || !TakeInt(line, pitch)) {
    return false;
  }
  if (line.empty()) {
    note.text = {};
    return true;
  }
  // One blank separates the pitch from the text; a second one is the text's
  // own and marks the start of a word.
  if (!IsAsciiBlank(line[0])) return false;
  note.text = line.substr(1);
  return true;
}

// "P1", "P 2": the voice that the following notes belong to.
bool ReadVoice(std::string_view line, int64_t& voice) {
  if (line.empty() || line[0] != 'P') return false;
  line = TrimBlanksLeft(line.substr(1));
  return TakeInt(line, voice) && voice >= 0 && TrimBlanks(line).empty();
}

// How far "- beat" or "- beat beat2" moves the base of a relative song: the
// next phrase starts at its last number.
int64_t PhraseShift(std::string_view line) {
  line.remove_prefix(1);
  int64_t shift = 0;
  int64_t v = 0;
  for (int i = 0; i < 2; ++i) {
    line = TrimBlanksLeft(line);
    if (!TakeInt(line, v)) break;
    shift = v;
  }
  return shift;
}

bool HasWords(const TimedLine& line) {
  for (const Syllable& s : line.syllables) {
    if (!TrimBlanks(s.text).empty()) return true;
  }
  return false;
}

class Clock {
 public:
  Clock(double gapMs, double bpm) : gapMs_(gapMs), bpm_(bpm) {}

  // ms of a beat, floored: TimeTagFor then rounds to hundredths, and
  // rounding the floor of x to hundredths gives what rounding x would, so
  // the tag is still rounded only once. The small lift keeps a product like
  // 4.9999999 that stands for 5 from dropping a whole hundredth.
  int64_t MsAt(int64_t beat) const {
    double ms = gapMs_ + static_cast<double>(beat) * 15000.0 / bpm_;
    if (std::isnan(ms)) ms = 0;
    ms = std::clamp(ms, -MaxTimeMs, MaxTimeMs);
    return static_cast<int64_t>(std::floor(ms + 1e-7));
  }

 private:
  double gapMs_;
  double bpm_;
};

}  // namespace

bool ImportUltraStar(std::string_view utf8Text, ImportedLyrics& out) {
  out = ImportedLyrics{};
  const std::vector<std::string_view> lines = SongLines(utf8Text);
  const Headers h = ReadHeaders(lines);
  double bpm = 0;
  if (!h.bpm || !ReadDecimal(*h.bpm, bpm) || bpm <= 0) return false;
  double gap = 0;
  if (h.gap && !ReadDecimal(*h.gap, gap)) gap = 0;
  const Clock clock(gap, bpm);
  const bool relative = h.relative && EqualsNoCase(*h.relative, "YES");

  std::vector<TimedLine> phrases;
  TimedLine phrase;
  auto endPhrase = [&] {
    if (HasWords(phrase)) phrases.push_back(std::move(phrase));
    phrase = TimedLine{};
  };
  int64_t base = 0;
  bool shown = true;  // notes before any voice marker belong to the one voice
  for (std::string_view line : lines) {
    line = TrimBlanksLeft(line);
    if (line.empty() || line[0] == '#') continue;
    int64_t voice = 0;
    if (ReadVoice(line, voice)) {
      endPhrase();
      // The hidden voice's phrase markers are never read, so in a relative
      // song the base stays the shown voice's own when it comes back.
      shown = voice == 1;
      continue;
    }
    if (!shown) continue;
    if (line[0] == '-') {
      endPhrase();
      if (relative) base = std::clamp(base + PhraseShift(line), -MaxBase, MaxBase);
      continue;
    }
    Note note;
    if (!ReadNote(line, note)) continue;
    const int64_t beat = relative ? base + note.beat : note.beat;
    Syllable s;
    s.start = clock.MsAt(beat);
    s.end = clock.MsAt(beat + std::max<int64_t>(note.length, 0));
    phrase.end = std::max(phrase.end, s.end);
    // "~" holds the previous syllable's vowel: the singer sees it as that
    // syllable sung longer, not as a character.
    if (note.text == "~" && !phrase.syllables.empty()) {
      Syllable& held = phrase.syllables.back();
      held.end = std::max(held.end, s.end);
      continue;
    }
    s.text = std::string(note.text);
    phrase.syllables.push_back(std::move(s));
  }
  endPhrase();
  if (phrases.empty()) return false;

  BuildImportedLines(std::move(phrases), out);
  if (out.lines.empty()) return false;
  const std::string_view title = h.title ? *h.title : std::string_view();
  const std::string_view artist = h.artist ? *h.artist : std::string_view();
  if (!title.empty() || !artist.empty()) {
    std::string notice(title);
    if (!title.empty() && !artist.empty()) notice += " - ";
    notice += artist;
    out.notices.push_back(std::move(notice));
  }
  return true;
}

bool LooksLikeUltraStar(std::string_view utf8Text) {
  const std::vector<std::string_view> lines = SongLines(utf8Text);
  const Headers h = ReadHeaders(lines);
  if (!h.title && !h.bpm) return false;
  Note note;
  return std::any_of(lines.begin(), lines.end(),
                     [&](std::string_view line) { return ReadNote(TrimBlanksLeft(line), note); });
}

std::string UltraStarMusicFile(std::string_view utf8Text) {
  const Headers h = ReadHeaders(SongLines(utf8Text));
  if (h.audio && !h.audio->empty()) return std::string(*h.audio);
  return h.mp3 ? std::string(*h.mp3) : std::string();
}

}  // namespace quib
