#pragma once
// ASCII rules for keys, tags, section names and the fields of text formats:
// only A-Z and a-z are letters, 0-9 digits, space and tab blanks; every other
// byte, multi-byte text included, compares as itself and is never trimmed.
#include <string>
#include <string_view>

namespace quib {

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

inline std::string AsciiFold(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

inline bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool IsAsciiBlank(char c) {
  return c == ' ' || c == '\t';
}

// The formats read here pad their fields with spaces and tabs only; a
// full-width space belongs to the text.
inline std::string_view TrimBlanksLeft(std::string_view s) {
  while (!s.empty() && IsAsciiBlank(s.front())) s.remove_prefix(1);
  return s;
}

inline std::string_view TrimBlanks(std::string_view s) {
  s = TrimBlanksLeft(s);
  while (!s.empty() && IsAsciiBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace quib
