// The picture decoder of karaoke disc subcode: every instruction on small
// streams written here, the packet rules, seeks against a straight decode,
// the version, and one golden picture of a stream that uses every instruction.
//
// After an intended change of the decoding, rewrite the golden picture and
// look at it before committing:
//   QUIB_UPDATE_GOLDEN=1 test_lyrics --gtest_filter='CdgDecoder.Golden*'
#include "lyrics/cdg_decoder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace quib {
namespace {

// --- The stream writer -----------------------------------------------------

std::string Packet(int instruction, std::initializer_list<int> data, int command = 9) {
  // A packet is CdgPacketBytes long: the command in byte 0, the instruction in byte 1, data from
  // byte 4. Command 9 is the default because PacketRules shows the decoder skipping packets with
  // other commands.
  std::string p(CdgPacketBytes, '\0');
  p[0] = static_cast<char>(command);
  p[1] = static_cast<char>(instruction);
  int i = 4;
  for (int d : data) p[i++] = static_cast<char>(d);
  return p;
}

std::string Preset(int colour, int repeat = 0) {
  return Packet(1, {colour, repeat});
}
std::string Border(int colour) {
  return Packet(2, {colour});
}
std::string Transparent(int colour) {
  return Packet(28, {colour});
}
std::string ScrollPreset(int colour, int h, int v) {
  return Packet(20, {colour, h, v});
}
std::string ScrollCopy(int h, int v) {
  return Packet(24, {0, h, v});
}

// One tile; rows not given are all colour0.
std::string Tile(int colour0, int colour1, int row, int column, std::vector<int> bits,
                 int instruction = 6) {
  // Data bytes 4 to 7 are colour0, colour1, row and column; bytes 8 to 19 are the tile's 12 pixel
  // rows, six bits each.
  std::string p = Packet(instruction, {colour0, colour1, row, column});
  for (size_t i = 0; i < bits.size(); ++i) p[8 + i] = static_cast<char>(bits[i]);
  return p;
}
std::string XorTile(int colour0, int colour1, int row, int column, std::vector<int> bits) {
  return Tile(colour0, colour1, row, column, std::move(bits), 38);
}
std::string Solid(int colour, int row, int column) {
  return Tile(colour, colour, row, column, {});
}

// Eight colour entries, two bytes each (entries not given are zero).
std::string Colours(bool high, std::vector<int> bytes) {
  // No data bytes beyond those given, so a table of 16 zero bytes sets eight black entries.
  std::string p = Packet(high ? 31 : 30, {});
  for (size_t i = 0; i < bytes.size(); ++i) p[4 + i] = static_cast<char>(bytes[i]);
  return p;
}

std::string Join(std::initializer_list<std::string> packets) {
  std::string s;
  for (const auto& p : packets) s += p;
  return s;
}

// --- Expected screens -------------------------------------------------------

void Fill(CdgScreen& s, int x, int y, int w, int h, int colour) {
  // Fills columns x to x+w-1 of rows y to y+h-1; pixels is indexed row first.
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) s.pixels[row][col] = static_cast<uint8_t>(colour);
}

// Pixels from hex digits, left to right from (x, y).
void Put(CdgScreen& s, int x, int y, const char* digits) {
  // One pixel per hex digit, so "922229" is one six-pixel tile row of colours 9 and 2.
  for (int i = 0; digits[i]; ++i)
    s.pixels[y][x + i] = static_cast<uint8_t>(std::stoi(std::string(1, digits[i]), nullptr, 16));
}

// Reports the number of differing pixels and the first of them, then only the first mismatch among
// palette, border, transparent colour and offsets, in that order.
testing::AssertionResult SameScreen(const CdgScreen& actual, const CdgScreen& expected) {
  int differ = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < CdgHeight; ++y)
    for (int x = 0; x < CdgWidth; ++x)
      if (actual.pixels[y][x] != expected.pixels[y][x] && differ++ == 0) firstX = x, firstY = y;
  auto failure = testing::AssertionFailure();
  if (differ) {
    return failure << differ << " pixels differ, first at (" << firstX << "," << firstY
                   << "): " << int(actual.pixels[firstY][firstX]) << " instead of "
                   << int(expected.pixels[firstY][firstX]);
  }
  for (int i = 0; i < 16; ++i) {
    if (actual.palette[i] != expected.palette[i])
      return failure << "palette[" << i << "] is " << std::hex << actual.palette[i]
                     << " instead of " << expected.palette[i];
  }
  if (actual.borderIndex != expected.borderIndex)
    return failure << "border " << actual.borderIndex << " instead of " << expected.borderIndex;
  if (actual.transparentIndex != expected.transparentIndex)
    return failure << "transparent " << actual.transparentIndex << " instead of "
                   << expected.transparentIndex;
  if (actual.hOffset != expected.hOffset || actual.vOffset != expected.vOffset)
    return failure << "offsets " << actual.hOffset << "," << actual.vOffset << " instead of "
                   << expected.hOffset << "," << expected.vOffset;
  return testing::AssertionSuccess();
}

// SeekTo(PacketCount()) applies every packet; the screen is copied to the heap because the
// reference would die with the local decoder.
std::unique_ptr<CdgScreen> DecodeAll(std::string stream) {
  CdgDecoder decoder(std::move(stream));
  return std::make_unique<CdgScreen>(decoder.SeekTo(decoder.PacketCount()));
}

// --- Instructions -------------------------------------------------------------

// A tile of colour 1 top left, one of colour 2 bottom right: the marks the
// scroll cases move.
const std::string Marks = Join({Solid(1, 0, 0), Solid(2, 17, 49)});

// Each expected screen starts as a default CdgScreen, the state an empty stream decodes to, which
// is why tiles beyond the screen expect no change at all.
TEST(CdgDecoder, EachInstruction) {
  struct Case {
    const char* what;
    std::string stream;
    void (*expect)(CdgScreen&);
  } cases[] = {
      {"memory preset fills the whole screen", Preset(5),
       [](CdgScreen& s) { Fill(s, 0, 0, 300, 216, 5); }},
      {"memory presets with a repeat count are the disc's redundancy",
       Join({Preset(5), Preset(7, 1), Preset(7, 15)}),
       [](CdgScreen& s) { Fill(s, 0, 0, 300, 216, 5); }},
      {"border preset touches only the border", Join({Preset(1), Border(3)}),
       [](CdgScreen& s) {
         // The border is 6 columns and 12 rows on each side: the inside is 300 - 12 = 288 wide and
         // 216 - 24 = 192 high.
         Fill(s, 0, 0, 300, 216, 3);
         Fill(s, 6, 12, 288, 192, 1);
         s.borderIndex = 3;
       }},
      {"a normal tile: set bits take colour1, the leftmost pixel is bit 5",
       Join({Preset(4), Tile(2, 9, 1, 2, {0x21, 0x12, 0x0C, 0x3F})}),
       [](CdgScreen& s) {
         // A tile is 6 x 12 pixels, so row 1 column 2 starts at (12, 12); 0x21 is 100001, giving
         // "922229".
         Fill(s, 0, 0, 300, 216, 4);
         Fill(s, 12, 12, 6, 12, 2);
         Put(s, 12, 12, "922229");
         Put(s, 12, 13, "292292");
         Put(s, 12, 14, "229922");
         Put(s, 12, 15, "999999");
       }},
      {"an XOR tile on a preset", Join({Preset(3), XorTile(1, 4, 0, 0, {0x20, 0x01})}),
       [](CdgScreen& s) {
         Fill(s, 0, 0, 300, 216, 3);
         // XOR with the screen's 3: clear bits give 3 ^ 1 = 2, set bits 3 ^ 4 = 7.
         Fill(s, 0, 0, 6, 12, 3 ^ 1);
         Put(s, 0, 0, "722222");
         Put(s, 0, 1, "222227");
       }},
      {"an XOR tile on a normal tile in the last row and column",
       Join({Solid(5, 17, 49), XorTile(0, 5, 17, 49, {0x2A, 0x15})}),
       [](CdgScreen& s) {
         // Row 17 and column 49 start at (294, 204). Over 5, clear bits give 5 ^ 0 = 5 and set
         // bits 5 ^ 5 = 0, so 0x2A (101010) reads "050505".
         Fill(s, 294, 204, 6, 12, 5);
         Put(s, 294, 204, "050505");
         Put(s, 294, 205, "505050");
       }},
      {"tiles beyond the last row or column are dropped",
       Join({Solid(1, 18, 0), Solid(1, 0, 50), Solid(1, 31, 63)}), [](CdgScreen&) {}},
      {"colours, rows and columns use only their own bits",
       Join({Preset(0x35), Tile(0x31, 0x22, 0x21, 0x01, {0x20})}),
       [](CdgScreen& s) {
         // Colours keep their low four bits (0x35 is 5, 0x31 is 1, 0x22 is 2), the row its low
         // five (0x21 is 1), so the tile lands at (6, 12).
         Fill(s, 0, 0, 300, 216, 5);
         Fill(s, 6, 12, 6, 12, 1);
         Put(s, 6, 12, "211111");
       }},
      {"scroll preset right fills the columns it uncovers", Marks + ScrollPreset(7, 0x10, 0),
       [](CdgScreen& s) {
         // Bits 4 and 5 of 0x10 are a move of 1, one tile (6 pixels) right; the left column is
         // filled with 7, and the bottom right mark leaves without wrapping.
         Fill(s, 0, 0, 6, 216, 7);
         Fill(s, 6, 0, 6, 12, 1);
       }},
      {"scroll preset left", Marks + ScrollPreset(7, 0x20, 0),
       [](CdgScreen& s) {
         Fill(s, 294, 0, 6, 216, 7);
         Fill(s, 288, 204, 6, 12, 2);
       }},
      {"scroll preset down fills the rows it uncovers", Marks + ScrollPreset(7, 0, 0x10),
       [](CdgScreen& s) {
         Fill(s, 0, 0, 300, 12, 7);
         Fill(s, 0, 12, 6, 12, 1);
       }},
      {"scroll preset up", Marks + ScrollPreset(7, 0, 0x20),
       [](CdgScreen& s) {
         Fill(s, 0, 204, 300, 12, 7);
         Fill(s, 294, 192, 6, 12, 2);
       }},
      {"scroll copy right wraps what leaves", Marks + ScrollCopy(0x10, 0),
       [](CdgScreen& s) {
         // A copy wraps: the mark at x 294 comes back in at x 0.
         Fill(s, 6, 0, 6, 12, 1);
         Fill(s, 0, 204, 6, 12, 2);
       }},
      {"scroll copy left", Marks + ScrollCopy(0x20, 0),
       [](CdgScreen& s) {
         Fill(s, 294, 0, 6, 12, 1);
         Fill(s, 288, 204, 6, 12, 2);
       }},
      {"scroll copy down", Marks + ScrollCopy(0, 0x10),
       [](CdgScreen& s) {
         Fill(s, 0, 12, 6, 12, 1);
         Fill(s, 294, 0, 6, 12, 2);
       }},
      {"scroll copy up", Marks + ScrollCopy(0, 0x20),
       [](CdgScreen& s) {
         Fill(s, 0, 204, 6, 12, 1);
         Fill(s, 294, 192, 6, 12, 2);
       }},
      {"scroll copy right and down at once", Marks + ScrollCopy(0x10, 0x10),
       [](CdgScreen& s) {
         Fill(s, 6, 12, 6, 12, 1);
         Fill(s, 0, 0, 6, 12, 2);
       }},
      {"fine offsets are kept without a move", Marks + ScrollCopy(0x03, 0x0B),
       [](CdgScreen& s) {
         // The low bits are fine offsets, 3 and 11, kept in the screen while the pixels stay put.
         Fill(s, 0, 0, 6, 12, 1);
         Fill(s, 294, 204, 6, 12, 2);
         s.hOffset = 3;
         s.vOffset = 11;
       }},
      {"fine offsets beyond a tile clamp, with a move", Marks + ScrollCopy(0x17, 0x2F),
       [](CdgScreen& s) {
         // 0x17 moves right with fine offset 7, clamped to 5; 0x2F moves up with 15, clamped to
         // 11. Moving up, the top mark wraps to y 204.
         Fill(s, 6, 204, 6, 12, 1);
         Fill(s, 0, 192, 6, 12, 2);
         s.hOffset = 5;
         s.vOffset = 11;
       }},
      {"a move command of 3 moves nothing", Marks + ScrollPreset(7, 0x30, 0x30),
       [](CdgScreen& s) {
         // A move field of 3 in either direction leaves both marks where they were.
         Fill(s, 0, 0, 6, 12, 1);
         Fill(s, 294, 204, 6, 12, 2);
       }},
      {"transparent colour", Transparent(9), [](CdgScreen& s) { s.transparentIndex = 9; }},
      {"low colour table: 4 bits each of red, green (split), blue, times 17",
       Colours(false, {0x3C, 0x00, 0x03, 0x30, 0x00, 0x0F, 0x05, 0x2A, 0x3F, 0x3F}),
       [](CdgScreen& s) {
         // E.g. bytes 0x05, 0x2A: red 0x05 >> 2 = 1, green (0x05 & 3) << 2 | 0x2A >> 4 = 6, blue
         // 0xA; times 17 that is 0x1166AA.
         const uint32_t expected[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x1166AA, 0xFFFFFF};
         for (int i = 0; i < 5; ++i) s.palette[i] = expected[i];
       }},
      {"high colour table fills entries 8 to 15",
       Colours(true, {0x3F, 0x3F, 0x21, 0x1C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x01}),
       [](CdgScreen& s) {
         // 0x21, 0x1C gives 8, 5, 12, i.e. 0x8855CC; the last pair, 0x08, 0x01, is entry 7 of the
         // packet and so palette entry 15.
         s.palette[8] = 0xFFFFFF;
         s.palette[9] = 0x8855CC;
         s.palette[15] = 0x220011;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto expected = std::make_unique<CdgScreen>();
    c.expect(*expected);
    EXPECT_TRUE(SameScreen(*DecodeAll(c.stream), *expected));
  }
}

// Every full packet is counted, applied or not; the screen afterwards is checked after seeking one
// packet beyond the end.
TEST(CdgDecoder, PacketRules) {
  struct Case {
    const char* what;
    std::string stream;
    int64_t packets;
    int colour;  // of the whole screen afterwards
  } cases[] = {
      {"other subcode channels and unknown instructions are skipped",
       Join({Packet(1, {5}, 0), Packet(1, {5}, 8), Packet(1, {5}, 0x0A), Packet(1, {5}, 0x19),
             Packet(3, {5}), Packet(0x3F, {5})}),
       6, 0},
      {"the top two bits of the command and instruction do not count", Packet(0xC1, {5}, 0xC9), 1,
       5},
      {"a short last packet is ignored", Preset(5) + Preset(6).substr(0, 23), 1, 5},
      {"an empty file", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CdgDecoder decoder(c.stream);
    EXPECT_EQ(decoder.PacketCount(), c.packets);
    auto expected = std::make_unique<CdgScreen>();
    Fill(*expected, 0, 0, 300, 216, c.colour);
    // A seek beyond the last packet stops there, as Position shows.
    EXPECT_TRUE(SameScreen(decoder.SeekTo(c.packets + 1), *expected));
    EXPECT_EQ(decoder.Position(), c.packets);
  }
}

// --- A stream that uses every instruction -----------------------------------

// 5 x 7 letters, bit 4 leftmost, drawn one letter per tile.
struct Glyph {
  char letter;
  int rows[7];
};
constexpr Glyph Font[] = {
    {'Q', {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}},
    {'U', {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'I', {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'B', {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}},
    {'K', {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}},
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
};

// A glyph row shifted left by one fills pixels 0 to 4 of a tile row and leaves the rightmost
// blank; rows 3 to 9 of 12 centre it. An unknown letter gives a tile all of paper.
std::string Text(const std::string& text, int row, int column, int ink, int paper) {
  std::string s;
  for (size_t i = 0; i < text.size(); ++i) {
    std::vector<int> bits(12, 0);
    for (const Glyph& g : Font)
      if (g.letter == text[i])
        for (int y = 0; y < 7; ++y) bits[3 + y] = g.rows[y] << 1;
    s += Tile(paper, ink, row, column + static_cast<int>(i), bits);
  }
  return s;
}

// Every instruction once at least, in the order a disc might send them.
std::string AllInstructions() {
  std::string s;
  // black, navy, blue, white, yellow, orange, red, magenta
  s += Colours(false, {0x00, 0x00, 0x00, 0x04, 0x00, 0x0C, 0x3F, 0x3F, 0x3F, 0x30, 0x3E, 0x20, 0x38,
                       0x01, 0x38, 0x0C});
  // purple, cyan, green, lime, grey, light grey, pink, brown
  s += Colours(true, {0x1C, 0x0B, 0x03, 0x3F, 0x02, 0x23, 0x1F, 0x02, 0x19, 0x26, 0x2E, 0x3B, 0x3E,
                      0x0B, 0x25, 0x12});
  // Only the first preset changes anything; the two with a repeat count are redundancy.
  s += Preset(1) + Preset(6, 1) + Preset(6, 2);
  s += Border(2);
  s += Text("QUIB", 2, 23, 3, 1) + Text("KARAOKE", 4, 21, 4, 1);
  // The words move down a tile row; the bottom border row wraps to the top.
  s += ScrollCopy(0x02, 0x15);
  // Everything moves a tile left; the right border column becomes yellow.
  s += ScrollPreset(4, 0x22, 0x05);
  // Sixteen tiles of each colour at row 10, columns 17 to 32; the upper eight then get a checker
  // of XOR 15.
  for (int i = 0; i < 16; ++i) s += Solid(i, 10, 17 + i);
  for (int i = 8; i < 16; ++i) {
    s += XorTile(0, 15, 10, 17 + i,
                 {0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15});
  }
  // A frame in colour 5 over colour 1: full top and bottom rows, only the outer pixels in between.
  s += Tile(1, 5, 12, 10, {0x3F, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x21, 0x3F});
  s += Solid(6, 18, 3) + Solid(6, 1, 50);  // beyond the screen: dropped
  s += Transparent(1);
  return s;
}

TEST(CdgDecoder, TheTopBitsOfEveryByteChangeNothing) {
  const std::string plain = AllInstructions();
  std::string marked = plain;
  // Setting bits 6 and 7 of every byte, headers and data alike, must decode to the same screen.
  for (char& c : marked) c = static_cast<char>(static_cast<uint8_t>(c) | 0xC0);
  EXPECT_TRUE(SameScreen(*DecodeAll(marked), *DecodeAll(plain)));
}

std::string GoldenPath() {
  return std::string(QUIB_SOURCE_DIR) + "/tests/golden/cdg_all_instructions.png";
}

TEST(CdgDecoder, GoldenPictureOfEveryInstruction) {
  const auto screen = DecodeAll(AllInstructions());
  EXPECT_EQ(screen->transparentIndex, 1);
  // The offsets come from the last scroll's low bits, 0x22 and 0x05.
  EXPECT_EQ(screen->hOffset, 2);
  EXPECT_EQ(screen->vOffset, 5);
  EXPECT_EQ(screen->borderIndex, 2);
  QImage actual(CdgWidth, CdgHeight, QImage::Format_RGB32);
  for (int y = 0; y < CdgHeight; ++y)
    for (int x = 0; x < CdgWidth; ++x)
      actual.setPixel(x, y, 0xFF000000u | screen->palette[screen->pixels[y][x]]);

  // Update mode writes the picture and returns without comparing.
  const char* update = std::getenv("QUIB_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(actual.save(QString::fromStdString(GoldenPath()), "PNG"));
    return;
  }
  const std::filesystem::path outDir = std::filesystem::path(QUIB_TEST_TMP) / "golden_frames";
  std::filesystem::create_directories(outDir);
  const QString actualPath = QString::fromStdString((outDir / "cdg_all_instructions.png").string());
  QImage golden;
  // A missing golden picture fails the test and leaves the current picture in the temporary folder
  // to look at.
  if (!golden.load(QString::fromStdString(GoldenPath()))) {
    actual.save(actualPath, "PNG");
    FAIL() << "no golden picture (QUIB_UPDATE_GOLDEN=1 writes it); this one: "
           << actualPath.toStdString();
  }
  golden = golden.convertToFormat(QImage::Format_RGB32);
  // The picture is exact colour indices through an exact table: no tolerance.
  int differ = 0;
  // The size check in the loop condition skips the pixel comparison when sizes differ; differ is
  // then 0 but the failure is still reported.
  for (int y = 0; y < CdgHeight && golden.size() == actual.size(); ++y)
    for (int x = 0; x < CdgWidth; ++x) differ += golden.pixel(x, y) != actual.pixel(x, y);
  if (golden.size() != actual.size() || differ) {
    actual.save(actualPath, "PNG");
    ADD_FAILURE() << differ << " pixels differ from " << GoldenPath() << "; this picture is "
                  << actualPath.toStdString();
  }
}

// --- Seeking and the version --------------------------------------------------

// A few hundred packets of every kind, the same every run: enough scrolls,
// XORs and presets that any packet applied twice or skipped shows.
std::string MixedStream(int packets) {
  // A fixed-seed linear congruential generator, so every run gets the same stream; its higher bits
  // are used because the low bits of such a generator repeat quickly.
  uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
  };
  std::string s;
  for (int i = 0; i < packets; ++i) {
    // Of 100: 45 tiles, 30 XOR tiles, 7 scrolls, 3 presets, 3 borders, 4 colour tables, 2
    // transparent colours and 6 packets the decoder skips.
    const int kind = next(100);
    if (kind < 45) {
      s += Tile(next(16), next(16), next(18), next(50), {next(64), next(64), next(64), next(64)});
    } else if (kind < 75) {
      s += XorTile(next(16), next(16), next(18), next(50), {next(64), next(64), next(64)});
    } else if (kind < 82) {
      s += next(2) ? ScrollCopy(next(64), next(64)) : ScrollPreset(next(16), next(64), next(64));
    } else if (kind < 85) {
      s += Preset(next(16), next(3));
    } else if (kind < 88) {
      s += Border(next(16));
    } else if (kind < 92) {
      s += Colours(next(2), {next(64), next(64), next(64), next(64), next(64), next(64)});
    } else if (kind < 94) {
      s += Transparent(next(16));
    } else {
      // Command 0 or 8, never 9, so the decoder skips it whatever its instruction.
      s += Packet(next(64), {next(64)}, next(2) ? 0 : 8);
    }
  }
  return s;
}

TEST(CdgDecoder, SeeksEqualAStraightDecode) {
  const std::string stream = MixedStream(400);
  // Backwards, forwards by one (123, 124), to the start, past the end (1000) and before it (-5).
  const int64_t seeks[] = {250, 40, 300, 299, 0, 400, 1000, -5, 123, 124, 60, 399, 7, 8};
  // Snapshot intervals from every packet to one in 64, and 0.
  for (int64_t interval : {1, 7, 64, 0}) {
    SCOPED_TRACE("interval " + std::to_string(interval));
    CdgDecoder decoder(stream, interval);
    for (int64_t target : seeks) {
      SCOPED_TRACE("seek to " + std::to_string(target));
      // Only the first snapshot: the whole way from the start, one packet after another.
      CdgDecoder straight(stream, 1000);
      const CdgScreen& expected = straight.SeekTo(target);
      EXPECT_TRUE(SameScreen(decoder.SeekTo(target), expected));
      EXPECT_EQ(decoder.Version(), straight.Version());
      EXPECT_EQ(decoder.Position(), straight.Position());
    }
  }
}

// Version must change after a packet exactly when the screen, palette, border, transparent colour
// or offsets changed.
TEST(CdgDecoder, VersionChangesExactlyWhenSomethingChanged) {
  struct Step {
    std::string packet;
    bool changes;
  } steps[] = {
      {Preset(5), true},
      {Preset(5), false},
      {Preset(6, 1), false},
      {ScrollPreset(5, 0x10, 0x20), false},  // a uniform screen moved and filled alike
      {ScrollCopy(0x20, 0x10), false},
      {ScrollCopy(0x01, 0), true},  // only the fine offset
      {ScrollCopy(0x01, 0), false},
      {Border(5), true},  // every pixel stays, but the border colour is new
      {Border(5), false},
      {ScrollPreset(6, 0x11, 0), true},
      {Border(5), true},
      // One tile in each side of the border.
      {Solid(6, 0, 20), true},
      {Border(5), true},
      {Solid(6, 17, 20), true},
      {Border(5), true},
      {Solid(6, 5, 0), true},
      {Border(5), true},
      {Solid(6, 5, 49), true},
      {Border(5), true},
      {Solid(5, 1, 1), false},
      {Tile(5, 6, 1, 1, {0x20}), true},
      {XorTile(0, 0, 1, 1, {0x3F}), false},
      {XorTile(0, 3, 1, 1, {0x01}), true},
      {Solid(1, 18, 0), false},
      {Transparent(2), true},
      {Transparent(2), false},
      {Colours(false, {}), false},
      {Colours(false, {0x3C}), true},
      {Colours(false, {0x3C}), false},
      {Packet(1, {7}, 0), false},
      {Packet(3, {7}), false},
  };
  std::string stream;
  for (const auto& s : steps) stream += s.packet;
  CdgDecoder decoder(stream);
  uint64_t last = decoder.Version();
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("packet " + std::to_string(i));
    // Seeking to i + 1 applies exactly packet i on top of the earlier ones.
    decoder.SeekTo(static_cast<int64_t>(i) + 1);
    EXPECT_EQ(decoder.Version() != last, steps[i].changes);
    last = decoder.Version();
  }
}

// --- Memory and time ----------------------------------------------------------

TEST(CdgDecoder, SnapshotsStayWithinTheirBudget) {
  // Packets are 24 bytes at 300 a second, so 72000 packets is four minutes and an interval of 900
  // is three seconds.
  struct Case {
    const char* what;
    int64_t bytes;
    int64_t packets;
    int64_t interval;
  } cases[] = {
      {"an empty file", 0, 0, 900},
      {"four minutes: every three seconds", 72000 * 24, 72000, 900},
      {"ten minutes: every five seconds", 180000 * 24, 180000, 1513},
      {"an hour: every thirty seconds", 1080000 * 24, 1080000, 9076},
      {"beyond the file cap only the first 64 MiB count", CdgMaxFileBytes + 100,
       CdgMaxFileBytes / 24, 23498},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Zero bytes are command 0, which the decoder skips, so only counting and snapshot spacing are
    // measured.
    CdgDecoder decoder(std::string(static_cast<size_t>(c.bytes), '\0'));
    EXPECT_EQ(decoder.PacketCount(), c.packets);
    EXPECT_EQ(decoder.SnapshotInterval(), c.interval);
    EXPECT_LE(c.packets / c.interval + 1, CdgMaxSnapshots);
  }
}

// 300 packets a second: 3 ms is 0.9, so packet 0, 4 ms packet 1. INT64_MAX gives INT64_MAX / 10 *
// 3 plus 7 * 3 / 10 = 2, so the result must come without overflow.
TEST(CdgDecoder, PacketAtTime) {
  struct Case {
    int64_t ms, packet;
  } cases[] = {{-5, 0},    {0, 0},          {3, 0},
               {4, 1},     {10, 3},         {1000, 300},
               {999, 299}, {240000, 72000}, {INT64_MAX, INT64_MAX / 10 * 3 + 2}};
  for (const auto& c : cases) EXPECT_EQ(CdgPacketAt(c.ms), c.packet) << c.ms << " ms";
}

}  // namespace
}  // namespace quib
