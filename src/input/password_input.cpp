#include "input/password_input.h"

#include <string>
#include <string_view>

#include "input/virtual_keys.h"

namespace quib {

namespace {

// One more byte than the settings dialog lets into a password, so a
// too-long entry is visibly wrong rather than silently cut to a match.
constexpr size_t MaxInputBytes = 21;

std::string_view TrimControlAndSpace(std::string_view s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The character a key types into the entry, or 0 when it types none.
char TypedCharacter(int key) {
  if (IsMainRowDigit(key) || IsLetter(key)) return static_cast<char>(key);
  if (IsNumpadDigit(key)) return static_cast<char>('0' + (key - VkNumpad0));
  if (key == VkOemPeriod) return '.';
  if (key == VkSpace) return ' ';
  return 0;
}

}  // namespace

bool PasswordCloseQuery(PasswordEntry& entry, bool guarded, std::string& message) {
  if (!guarded || entry.PasswordOK) return true;
  entry.PasswordMode = true;
  message = "Please, enter password to escape.";
  return false;
}

bool PasswordKeyDown(PasswordEntry& entry, std::string_view password, int key,
                     std::string& message) {
  if (char c = TypedCharacter(key)) {
    if (entry.PasswordInput.size() < MaxInputBytes) entry.PasswordInput += c;
    return false;
  }
  switch (key) {
    case VkBack:
      if (!entry.PasswordInput.empty()) entry.PasswordInput.pop_back();
      return false;
    case VkEscape:
      entry.PasswordMode = false;
      entry.PasswordInput.clear();
      return false;
    case VkReturn:
      if (TrimControlAndSpace(entry.PasswordInput) == password) {
        entry.PasswordOK = true;
        return true;
      }
      ++entry.FailCount;
      message = "Password incorrect. (" + std::to_string(entry.FailCount) + ")";
      return false;
    default:
      return false;
  }
}

}  // namespace quib
