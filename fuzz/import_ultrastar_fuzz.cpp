// An UltraStar song text through the importer, the format check and the
// music-file header.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import_checks.h"
#include "lyrics/import_ultrastar.h"
#include "lyrics/lyrics_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  quib::LooksLikeUltraStar(text);
  if (quib::UltraStarMusicFile(text).size() > size) __builtin_trap();

  quib::ImportedLyrics out;
  const bool ok = quib::ImportUltraStar(text, out);
  quib::fuzz::CheckImported(ok, out);
  if (!ok) return 0;
  if (out.tagType != quib::kTagKaraoke) __builtin_trap();
  // A note line of 8 bytes gives at most three tags and its text escaped
  // three times over: output far beyond that means runaway growth.
  size_t total = 0;
  for (const std::string& line : out.lines) total += line.size();
  if (total > 8 * size + 64) __builtin_trap();
  if (quib::ClassifyLyrics(out.lines) < quib::kTagTime) __builtin_trap();
  return 0;
}
