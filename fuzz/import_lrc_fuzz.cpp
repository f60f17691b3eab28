// Any text as a line-timed lyrics file: the import never crashes or hangs,
// and what it gives are lines of our own format in time order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import_checks.h"
#include "lyrics/import_lrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::ImportedLyrics out;
  const bool ok = quib::ImportLrc(std::string_view(reinterpret_cast<const char*>(data), size), out);
  quib::fuzz::CheckImported(ok, out);
  return 0;
}
