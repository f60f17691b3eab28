// TextToUtf8 on any bytes: the result is valid UTF-8 and at most three bytes
// for each byte given, whichever way the bytes were read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/text_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string out = quib::TextToUtf8(bytes);
  if (!quib::IsValidUtf8(out)) __builtin_trap();
  if (out.size() > size * 3 + 4) __builtin_trap();
  return 0;
}
