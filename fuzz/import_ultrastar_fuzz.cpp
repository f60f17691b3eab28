// An UltraStar song text through the importer, the format check and the
// music-file header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lyrics/import_ultrastar.h"
#include "lyrics/lyrics_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  quib::LooksLikeUltraStar(text);
  if (quib::UltraStarMusicFile(text).size() > size) __builtin_trap();

  quib::ImportedLyrics out;
  if (!quib::ImportUltraStar(text, out)) {
    if (!out.lines.empty() || !out.notices.empty() || out.tagType != 0) __builtin_trap();
    return 0;
  }
  if (out.lines.empty() || out.tagType != quib::kTagKaraoke) __builtin_trap();
  // A note line of 8 bytes gives at most three tags and its text escaped
  // three times over: output far beyond that means runaway growth.
  size_t total = 0;
  for (const std::string& line : out.lines) {
    if (!quib::BeginsWithTimeTag(line)) __builtin_trap();
    if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    if (quib::ParseTimeTag(line.substr(0, 10)) > quib::MaxTagMs) __builtin_trap();
    total += line.size();
  }
  if (total > 8 * size + 64) __builtin_trap();
  if (quib::ClassifyLyrics(out.lines) < quib::kTagTime) __builtin_trap();
  return 0;
}
