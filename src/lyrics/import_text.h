#pragma once
// Reading pieces the importers of text formats share: the lines of the
// text, and the numbers and fractions of their time fields, each bounded in
// digits so that no field of a broken file can overflow. Blanks, digits and
// case follow the ASCII rules of platform/ascii.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lyrics/lyrics_format.h"
#include "platform/ascii.h"

namespace quib {

// The lines of an imported text (CR LF, LF or CR ends), without a leading
// UTF-8 byte order mark.
inline std::vector<std::string> ImportTextLines(std::string_view utf8Text) {
  if (utf8Text.starts_with("\xEF\xBB\xBF")) utf8Text.remove_prefix(3);
  std::vector<std::string> lines;
  Encoding enc;
  SplitLyricsText(utf8Text, lines, enc);
  return lines;
}

// Reads up to maxDigits digits at s[pos] (at least one) and moves pos past
// them; false otherwise.
inline bool ReadDigits(std::string_view s, size_t& pos, size_t maxDigits, int64_t& value) {
  const size_t first = pos;
  value = 0;
  while (pos < s.size() && IsAsciiDigit(s[pos])) {
    if (pos - first == maxDigits) return false;
    value = value * 10 + (s[pos] - '0');
    ++pos;
  }
  return pos > first;
}

// The fraction of a second from s[pos] to the end of s, as ms. It is read as
// a decimal, so writers that give tenths, hundredths or milliseconds are all
// read right; false unless one to three digits end the field.
inline bool ReadSecondFraction(std::string_view s, size_t pos, int64_t& ms) {
  const size_t first = pos;
  if (!ReadDigits(s, pos, 3, ms) || pos != s.size()) return false;
  for (size_t n = pos - first; n < 3; ++n) ms *= 10;
  return true;
}

}  // namespace quib
