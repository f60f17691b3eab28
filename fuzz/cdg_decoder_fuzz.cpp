// Any bytes as a picture song: decoding and seeking never crash, pixels stay
// colour indices, the fine offsets stay within a tile, and wherever the seeks
// went, the screen equals a straight decode to the same packet.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "lyrics/cdg_decoder.h"

namespace {

void Check(const quib::CdgScreen& s) {
  for (const auto& row : s.pixels)
    for (uint8_t p : row)
      if (p > 15) __builtin_trap();
  if (s.hOffset < 0 || s.hOffset > 5 || s.vOffset < 0 || s.vOffset > 11) __builtin_trap();
  if (s.borderIndex < 0 || s.borderIndex > 15) __builtin_trap();
  if (s.transparentIndex < -1 || s.transparentIndex > 15) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The first byte picks a small snapshot interval so the seeks cross many;
  // the eight after it pick four seeks, a little past either end as well.
  const int64_t interval = size > 0 ? 1 + data[0] % 32 : 1;
  quib::CdgDecoder decoder(bytes, interval);
  const int64_t range = decoder.PacketCount() + 3;
  for (size_t i = 1; i < 9; i += 2) {
    const int64_t picked = i + 1 < size ? data[i] << 8 | data[i + 1] : range;
    const int64_t target = picked % range - 1;
    Check(decoder.SeekTo(target));
    if (decoder.Position() != std::max<int64_t>(0, std::min(target, decoder.PacketCount())))
      __builtin_trap();
  }
  quib::CdgDecoder straight(bytes, decoder.PacketCount() + 1);
  const quib::CdgScreen& expected = straight.SeekTo(decoder.Position());
  const quib::CdgScreen& actual = decoder.Screen();
  if (std::memcmp(&expected, &actual, sizeof expected) != 0) __builtin_trap();
  if (straight.Version() != decoder.Version()) __builtin_trap();
  return 0;
}
