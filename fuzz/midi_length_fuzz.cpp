// Any bytes as a MIDI file: timing it from its tempo map must never crash,
// read past the data or take long, and a length it gives is never negative.
#include <cstdint>
#include <string_view>

#include "platform/media_length.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int64_t ms = -1;
  if (quib::MidiLengthMs(std::string_view(reinterpret_cast<const char*>(data), size), ms) && ms < 0)
    __builtin_trap();
  return 0;
}
