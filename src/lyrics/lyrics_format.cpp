/*
 * Turns the raw text of a lyrics file into lines, start times and a tag type. It splits bytes into
 * lines, reads "[m:s:c]" tags with a forgiving scanf-like integer scan that saturates instead of
 * overflowing, and counts how many lines contain "]", "[" or "\" to pick a tag type. It also reads
 * the "@TimeRatio" directive, drops non-lyric lines and ends every song with an empty line.
 * BuildLineTimes then spreads start times linearly between lines that carry a tag, and that final
 * empty line serves as the last such line.
 */
#include "lyrics/lyrics_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "lyrics/lyric_text.h"
#include "platform/ascii.h"
#include "platform/files.h"

namespace quib {

namespace {

constexpr int64_t IntMax = std::numeric_limits<int>::max();
constexpr int64_t IntMin = std::numeric_limits<int>::min();

int ClampToInt(int64_t v) {
  return static_cast<int>(std::clamp(v, IntMin, IntMax));
}

bool IsScanSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// One "%d" of a scanf pattern: white space, an optional sign, digits.
// Saturates instead of overflowing.
bool ScanInt(std::string_view s, size_t& i, int64_t& value) {
  while (i < s.size() && IsScanSpace(s[i])) ++i;
  size_t j = i;
  bool negative = false;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) negative = s[j++] == '-';
  if (j >= s.size() || s[j] < '0' || s[j] > '9') return false;
  int64_t v = 0;
  // Saturating at IntMax means "99999999999" reads as 2147483647 and "-99999999999" as
  // -2147483647.
  for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j)
    v = std::min<int64_t>(v * 10 + (s[j] - '0'), IntMax);
  value = negative ? -v : v;
  i = j;
  return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// A decimal number with optional surrounding blanks, as a finite float.
bool ReadFloat(std::string_view s, float& value) {
  while (!s.empty() && IsScanSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsScanSpace(s.back())) s.remove_suffix(1);
  // One "+" is removed here because from_chars does not accept a sign of "+"; "++1" is still
  // refused by the next check.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  // from_chars would also take "inf" and "nan"; a ratio is digits.
  char first = s.front() == '-' && s.size() > 1 ? s[1] : s.front();
  if (!(first >= '0' && first <= '9') && first != '.') return false;
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string FormatTimeTag64(int64_t ms) {
  // The interpolation keeps times within the int range; clamp for safety
  // of the format arithmetic all the same.
  int t = ClampToInt(ms);
  char buf[48];
  // Example: 83456 ms gives 83 s, so "[01:23:45]", because 83456 / 10 = 8345 and 8345 mod 100 =
  // 45; the large buffer covers negative or oversized values.
  std::snprintf(buf, sizeof buf, "[%02d:%02d:%02d]", (t / 1000) / 60, (t / 1000) % 60,
                (t / 10) % 100);
  return buf;
}

bool ContainsChar(std::string_view rest, char c, Encoding enc) {
  return lyric_text::FindChar(rest, c, 0, enc) != std::string_view::npos;
}

}  // namespace

namespace {

// The fields of "[%d:%d:%d]" that read, in order; the rest stay 0.
int ScanTimeTag(std::string_view tag, int64_t (&field)[3]) {
  size_t i = 0;
  if (i >= tag.size() || tag[i] != '[') return 0;
  ++i;
  int read = 0;
  for (; read < 3; ++read) {
    if (read > 0) {
      if (i >= tag.size() || tag[i] != ':') break;
      ++i;
    }
    if (!ScanInt(tag, i, field[read])) break;
  }
  return read;
}

int TagMilliseconds(const int64_t (&field)[3]) {
  // The product can reach about 1.3e14 in int64 before it is clamped back to the int range.
  return ClampToInt(field[0] * 60000 + field[1] * 1000 + field[2] * 10);
}

}  // namespace

int ParseTimeTag(std::string_view tag) {
  int64_t field[3] = {0, 0, 0};
  ScanTimeTag(tag, field);
  return TagMilliseconds(field);
}

bool ReadTimeTag(std::string_view tag, int& ms) {
  int64_t field[3] = {0, 0, 0};
  if (ScanTimeTag(tag, field) != 3) return false;
  ms = TagMilliseconds(field);
  return true;
}

std::string FormatTimeTag(int ms) {
  return FormatTimeTag64(ms);
}

bool BeginsWithTimeTag(std::string_view line) {
  // Only the two bracket positions are checked, not the digits between them.
  return line.size() >= 10 && line[0] == '[' && line[9] == ']';
}

int ClassifyLyrics(const std::vector<std::string>& lines, Encoding enc) {
  if (enc == Encoding::Auto) {
    enc = Encoding::Utf8;
    for (const auto& l : lines) {
      if (!IsValidUtf8(l)) {
        enc = Encoding::Cp932;
        break;
      }
    }
  }
  // A type needs strictly more than a third of the lines: with 9 lines, 4 must match.
  const int64_t third = static_cast<int64_t>(lines.size()) / 3;
  int64_t a = 0, b = 0, c = 0;
  for (const auto& l : lines) {
    // Byte 0 is skipped so that a line's own leading "[" does not count; at most 256 bytes are
    // searched.
    std::string_view rest = std::string_view(l).substr(std::min<size_t>(1, l.size()), 256);
    if (ContainsChar(rest, ']', enc)) ++a;
    if (ContainsChar(rest, '[', enc)) ++b;
    if (ContainsChar(rest, '\\', enc)) ++c;
  }
  int type = kTagPlain;
  if (a > third) {
    type = kTagTime;
    if (b > third) type = kTagKaraoke;
    // When both counts pass, ukagaka wins over karaoke because it is checked last.
    if (c > third) type = kTagUkagaka;
  }
  return type;
}

float ReadTimeRatio(const std::vector<std::string>& lines) {
  for (const auto& l : lines) {
    size_t eq = l.find('=');
    if (eq == std::string::npos) continue;
    std::string_view line(l);
    // Only the first line whose name before "=" matches decides, even if its value fails to read;
    // spaces around the name prevent a match.
    if (!EqualsNoCase(line.substr(0, eq), "@TimeRatio")) continue;
    float ratio = 1.0f;
    // A value that does not read leaves the words in step with the music.
    if (!ReadFloat(line.substr(eq + 1), ratio)) ratio = 1.0f;
    return ratio;
  }
  return 1.0f;
}

void DropNonLyricLines(std::vector<std::string>& lines, int tagType) {
  // Plain lyrics keep their empty, "@" and comment lines as text to show.
  if (tagType >= kTagTime) {
    std::erase_if(lines, [](const std::string& l) {
      return l.empty() || l[0] == '@' || StartsWith(l, "//") || StartsWith(l, "--------");
    });
  }
  lines.emplace_back();
}

std::vector<std::string> BuildLineTimes(const std::vector<std::string>& lines, bool musicOpened,
                                        int songLength) {
  std::vector<std::string> times;
  times.reserve(lines.size());
  const int64_t last = static_cast<int64_t>(lines.size()) - 1;
  int64_t q = -1;
  int64_t p = 0;
  for (int64_t r = 0; r <= last; ++r) {
    const std::string& line = lines[static_cast<size_t>(r)];
    if (!BeginsWithTimeTag(line) && r != last) continue;
    int64_t t = ParseTimeTag(line);
    // The last line always closes the times. Example without a tag there: last tagged line q=2 at
    // p=10000 and r=5 gives 3*3000+10000 = 19000 ms.
    if (r == last && !(!line.empty() && line[0] == '[' && line.find(']') != std::string::npos)) {
      t = musicOpened ? songLength : std::min<int64_t>((r - q) * 3000 + p, IntMax);
    }
    for (int64_t k = q + 1; k <= r; ++k) {
      int64_t v;
      if (k == r) {
        v = t;
      } else if (q >= 0) {
        v = ((t - p) / (r - q)) * (k - q) + p;
      } else {
        v = ((t - p) / r) * k + p;
      }
      times.push_back(FormatTimeTag64(v));
    }
    p = t;
    q = r;
  }
  return times;
}

bool ReadLyricsFile(const std::string& path, std::vector<std::string>& lines, Encoding& enc) {
  lines.clear();
  std::string bytes;
  if (!ReadFileBytes(path, bytes, MaxLyricsFileBytes)) return false;
  SplitLyricsText(bytes, lines, enc);
  return true;
}

void SplitLyricsText(std::string_view bytes, std::vector<std::string>& lines, Encoding& enc) {
  lines.clear();
  // The encoding is decided once, over the whole file rather than per line.
  enc = IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Cp932;
  size_t start = 0;
  // Editors that mark UTF-8 with a byte order mark would otherwise hide the
  // first line's leading tag behind it.
  if (enc == Encoding::Utf8 && bytes.starts_with("\xEF\xBB\xBF")) start = 3;
  const size_t n = bytes.size();
  for (size_t i = start; i < n; ++i) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    // CR LF counts as a single break. A break at the very end adds no empty line, because start
    // then equals n.
    if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.emplace_back(bytes.substr(start));
}

}  // namespace quib
