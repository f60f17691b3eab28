#pragma once
// Song files that are not our own lyrics, made by the tests that need them:
// text in a legacy encoding (through iconv, as an editor abroad would save
// it) and a karaoke MIDI file whose only events are its words.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/midi_writer.h"

namespace quib::test {

// utf8 in charset ("GBK", "CP932", ...); a failure fails the test.
inline std::string EncodeText(std::string_view utf8, const char* charset) {
  iconv_t cd = iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv lacks " << charset;
    return {};
  }
  std::string out(utf8.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t oLeft = out.size();
  if (iconv(cd, &in, &inLeft, &o, &oLeft) == static_cast<size_t>(-1))
    ADD_FAILURE() << charset << " cannot hold " << utf8;
  iconv_close(cd);
  out.resize(out.size() - oLeft);
  return out;
}

// A one-track MIDI file (480 ticks a beat at the default 120 bpm, so 480
// ticks are 500 ms) holding a text event for each (ticks since the last
// event, text), in the karaoke files' conventions: "@T" header lines, "\"
// a new paragraph, "/" a new line.
inline std::string KaraokeMidi(const std::vector<std::pair<uint32_t, std::string>>& texts) {
  std::string track;
  for (const auto& [delta, text] : texts) track += midi::Text(delta, text);
  return midi::Smf({track + midi::End()}, 480, 0);
}

}  // namespace quib::test
