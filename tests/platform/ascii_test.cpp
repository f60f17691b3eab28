#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace quib {
namespace {

TEST(Ascii, OnlyLatinLettersFoldCase) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"UseBGM", "usebgm", true},
      {"[Option]", "[OPTION]", true},
      {"@TimeRatio", "@TimeRatio=", false},  // lengths differ
      {"a", "b", false},
      {"", "", true},
      // "@" and "`" sit just outside A-Z and a-z: no case of their own.
      {"@[", "`{", false},
      // Latin-1 "À" and "à", and a Shift-JIS letter pair, compare as bytes.
      {"\xC0", "\xE0", false},
      {"\x82\x60", "\x82\x81", false},
      {"\x82\x60", "\x82\x60", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(AsciiFold(c.a) == AsciiFold(c.b), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_EQ(AsciiFold("Song.MP3 \x82\x60Z"), "song.mp3 \x82\x60z");
}

}  // namespace
}  // namespace quib
