// Any text as a styled subtitle script: the import never crashes or hangs,
// and what it gives are lines of our own format in time order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lyrics/import_ass.h"
#include "lyrics/lyrics_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::ImportedLyrics out;
  const bool ok = quib::ImportAss(std::string_view(reinterpret_cast<const char*>(data), size), out);
  if (ok != !out.lines.empty()) __builtin_trap();
  if (ok && out.tagType != quib::kTagTime && out.tagType != quib::kTagKaraoke) __builtin_trap();
  int last = 0;
  for (const auto& line : out.lines) {
    if (!quib::BeginsWithTimeTag(line)) __builtin_trap();
    const int start = quib::ParseTimeTag(line.substr(0, 10));
    if (start < last) __builtin_trap();
    last = start;
  }
  return 0;
}
