#pragma once
// Text exports of the loaded lyrics, written beside the music file.
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace quib {

struct LyricState;

// The outcome of an export, for the message line.
struct ExportResult {
  bool written = false;
  std::string message;  // the save notice, or why nothing was written
};

// The first n bytes of text, one byte fewer when byte n-1 is the first byte
// of a two-byte character (so no character is cut in two).
std::string ShortenText(std::string_view text, int n, Encoding enc);

// "<music>_plain.txt" beside the music file bgm: the lyrics without tags,
// CR LF line ends.
ExportResult ExportPlainText(const std::string& bgm, const LyricState& lyrics);

// "<music>_safe.txt": each line shortened to its time tag and two bytes, for small displays.
ExportResult ExportSafeText(const std::string& bgm, const LyricState& lyrics);

}  // namespace quib
