#pragma once
// What every importer of another song format owes its caller, whatever the
// input: a refusal leaves nothing behind, and words come out as lines of our
// own format, one text line each, in time order, within the tags' range.
// The fuzz targets of the importers check their output with it.
#include <string>

#include "lyrics/import_common.h"
#include "lyrics/lyrics_format.h"

namespace quib::fuzz {

inline void CheckImported(bool ok, const ImportedLyrics& out) {
  if (!ok) {
    if (!out.lines.empty() || !out.notices.empty() || out.tagType != 0) __builtin_trap();
    return;
  }
  if (out.lines.empty()) __builtin_trap();
  if (out.tagType != kTagTime && out.tagType != kTagKaraoke) __builtin_trap();
  int last = 0;
  for (const std::string& line : out.lines) {
    if (!BeginsWithTimeTag(line)) __builtin_trap();
    if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    const int start = ParseTimeTag(line.substr(0, 10));
    if (start < last || start > MaxTagMs) __builtin_trap();
    last = start;
  }
}

}  // namespace quib::fuzz
