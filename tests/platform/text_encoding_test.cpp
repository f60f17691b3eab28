#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "support/song_files.h"

namespace quib {
namespace {

using namespace std::string_literals;

const std::string Japanese =
    "[00:12.00]静かな夜の街を歩いて\n"
    "[00:17.50]君の声が風に乗って聞こえる\n"
    "[00:23.00]遠い空の向こうに光る星\n"
    "[00:28.40]明日もまたここで会えるように\n";
const std::string SimplifiedChinese =
    "[00:12.00]我们在雨中慢慢地走着\n"
    "[00:17.50]你的笑容像春天的阳光\n"
    "[00:23.00]城市的灯光照亮了回家的路\n"
    "[00:28.40]无论明天会发生什么\n";
const std::string TraditionalChinese =
    "[00:12.00]我們在雨中慢慢地走著\n"
    "[00:17.50]你的笑容像春天的陽光\n"
    "[00:23.00]城市的燈光照亮了回家的路\n"
    "[00:28.40]無論明天會發生什麼\n";
const std::string Korean =
    "[00:12.00]조용한 밤거리를 함께 걸어요\n"
    "[00:17.50]당신의 목소리가 바람에 들려요\n"
    "[00:23.00]먼 하늘 저편에 빛나는 별처럼\n"
    "[00:28.40]내일도 여기서 다시 만나요\n";
const std::string Western =
    "[00:12.00]Ça va, mon cœur? Déjà l'été\n"
    "[00:17.50]Über den Straßen singt die Nacht\n"
    "[00:23.00]Mañana será otro día, señor\n"
    "[00:28.40]“Don’t stop” — €5 for the café\n";
const std::string Everything = Japanese + SimplifiedChinese + Korean + Western + "[00:40.00]🎤\n";

TEST(TextEncoding, EveryEncodingComesBackAsTheOriginal) {
  struct Case {
    const char* name;
    std::string text;
    const char* charset;  // nullptr: the UTF-8 itself
    std::string bom;
  } cases[] = {
      {"UTF-8", Everything, nullptr, ""},
      {"UTF-8 with BOM", Everything, nullptr, "\xEF\xBB\xBF"},
      {"UTF-16 LE", Everything, "UTF-16LE", "\xFF\xFE"},
      {"UTF-16 BE", Everything, "UTF-16BE", "\xFE\xFF"},
      {"Shift-JIS", Japanese, "CP932", ""},
      {"GBK", SimplifiedChinese, "GBK", ""},
      {"Big5", TraditionalChinese, "BIG5", ""},
      {"EUC-KR", Korean, "EUC-KR", ""},
      {"Windows-1252", Western, "WINDOWS-1252", ""},
  };
  for (const auto& c : cases) {
    std::string bytes = c.bom + (c.charset ? test::EncodeText(c.text, c.charset) : c.text);
    EXPECT_EQ(TextToUtf8(bytes), c.text) << c.name;
  }
}

// Short Japanese lines the detector takes for Windows-1252 or cannot place.
// A one-line lyrics file is no rarity, so these must still read as Japanese.
TEST(TextEncoding, ShortShiftJisLinesReadAsJapanese) {
  const std::string lines[] = {
      "[00:01.00]さくら",
      "カラオケ",
      "[00:12.00]君と僕",
      "[00:05.00]ソフトな声で",  // "ソ" ends in 0x5C: a trail byte, not a backslash
      "[00:10.00]ありがとう、また明日。",
      "C:\\歌\\ことば",  // and a real backslash stays one
  };
  for (const auto& line : lines) EXPECT_EQ(TextToUtf8(test::EncodeText(line, "CP932")), line);
}

// Western lines too short for the detector to be sure. The lean toward
// Japanese must leave them alone ("Über" and "Don’t" are well-formed
// Shift-JIS), and the detector's DOS and Mac guesses must not turn Windows
// quotes and accents into other letters.
TEST(TextEncoding, ShortWesternLinesStayWestern) {
  const std::string lines[] = {
      "Über alles",
      "Don’t",
      "naïve",
      "[00:03.00]Straße",
      "[00:03.00]I don’t know what I’m singing",
      "[00:04.00]“Encore” – déjà vu…",
  };
  for (const auto& line : lines)
    EXPECT_EQ(TextToUtf8(test::EncodeText(line, "WINDOWS-1252")), line);
}

TEST(TextEncoding, DamagedInputBecomesValidUtf8) {
  const std::string sjis = test::EncodeText(Japanese, "CP932");
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"odd-length UTF-16 LE", "\xFF\xFE" + "a\0b\0c"s, "ab\uFFFD"},
      {"odd-length UTF-16 BE", "\xFE\xFF" + "\0a\0b\x30"s, "ab\uFFFD"},
      {"lone surrogate in UTF-16 LE", "\xFF\xFE" + "a\0\x00\xD8"s + "b\0"s, "a\uFFFDb"},
      {"BOM only", "\xFF\xFE", ""},
      {"UTF-8 BOM before bytes that are not UTF-8", "\xEF\xBB\xBF" + "a\xFF"s + "b\xE3\x81",
       "a\uFFFDb\uFFFD\uFFFD"},
      // No answer from the detector: Windows-1252 keeps even its undefined bytes.
      {"a lone lead byte", "\x81", "\xC2\x81"},
      {"Shift-JIS cut after a lead byte", sjis + "\x82", Japanese + "\uFFFD"},
      {"Shift-JIS with NUL bytes", sjis + "\0x\0"s, Japanese + "\0x\0"s},
      {"NUL bytes in UTF-8", "a\0\xC3\xA9\0"s, "a\0\xC3\xA9\0"s},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToUtf8(c.bytes), c.expected) << c.name;
}

// Bytes that are no text at all: whatever the detector makes of them, the
// result is UTF-8 and no more than three bytes for each byte given.
TEST(TextEncoding, ArbitraryBytesStayBounded) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  std::string highBytes;
  for (int i = 255; i >= 0x80; --i) highBytes.push_back(static_cast<char>(i));
  const std::string inputs[] = {
      allBytes,
      highBytes,
      std::string(4096, '\x81'),
      "\0\0\0\x1B$B\x80\xFF"s,  // an ISO-2022 escape before stray bytes
      "\x8E\xA1\x8F",
  };
  for (const auto& bytes : inputs) {
    std::string out = TextToUtf8(bytes);
    EXPECT_TRUE(IsValidUtf8(out)) << bytes.size();
    EXPECT_LE(out.size(), bytes.size() * 3);
  }
}

}  // namespace
}  // namespace quib
