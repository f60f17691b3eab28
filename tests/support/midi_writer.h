#pragma once
// Standard MIDI files written byte by byte, for the tests of everything that
// reads the words and times of MIDI songs: events with their delta times,
// the meta events karaoke files use, and the file around its tracks.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quib::test::midi {

// A variable-length quantity, as delta times and lengths are written.
inline std::string Var(uint32_t v) {
  std::string out(1, char(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), char(0x80 | (v & 0x7F)));
  return out;
}
inline std::string Ev(uint32_t delta, std::initializer_list<int> bytes) {
  std::string out = Var(delta);
  for (int b : bytes) out += char(b);
  return out;
}
inline std::string Meta(uint32_t delta, int type, const std::string& payload) {
  return Ev(delta, {0xFF, type}) + Var(uint32_t(payload.size())) + payload;
}
inline std::string Text(uint32_t delta, const std::string& s) {
  return Meta(delta, 0x01, s);
}
inline std::string Lyric(uint32_t delta, const std::string& s) {
  return Meta(delta, 0x05, s);
}
inline std::string Name(const std::string& s) {
  return Meta(0, 0x03, s);
}
inline std::string Tempo(uint32_t delta, uint32_t us) {
  return Meta(delta, 0x51, {char(us >> 16), char(us >> 8), char(us)});
}
inline std::string End(uint32_t delta = 0) {
  return Meta(delta, 0x2F, "");
}
// v in bytes big-endian bytes.
inline std::string Be(uint32_t v, int bytes) {
  std::string out;
  for (int k = bytes - 1; k >= 0; --k) out += char(v >> (8 * k));
  return out;
}
// 480 ticks a beat at the default 120 bpm: 240 ticks are 250 ms.
inline std::string Smf(const std::vector<std::string>& tracks, int division = 480, int format = 1) {
  std::string out =
      "MThd" + Be(6, 4) + Be(format, 2) + Be(uint32_t(tracks.size()), 2) + Be(division, 2);
  for (const std::string& t : tracks) out += "MTrk" + Be(uint32_t(t.size()), 4) + t;
  return out;
}

}  // namespace quib::test::midi
