/*
 * Checks the JPEG reader and decoder on pictures written by Qt and by libjpeg itself, some of them
 * then reshaped byte by byte. The helpers encode a picture from a per-pixel callback, find each
 * scan's byte span, repeat a progressive file's last scan and overwrite the size in its frame
 * header. Together they build pictures that are scaled, grey, CMYK, cut short, too wide, declared
 * too large or carrying too many scans. Each test compares what ReadJpegInfo, ScaledJpegSize or
 * DecodeJpeg return, and most refusals also check that the output Canvas kept its earlier size.
 */
#include "platform/jpeg.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/files.h"
#include "platform/hostile_files.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::TempDir;

// A JPEG written with libjpeg itself; pixel(x, y, sample) fills one pixel's components.
std::string EncodeJpeg(int w, int h, int components, J_COLOR_SPACE space,
                       const std::function<void(int, int, JSAMPLE*)>& pixel,
                       bool progressive = false) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // libjpeg's standard error handler exits the process on a fatal error, so a bad encode here ends
  // the test run instead of returning.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates buffer itself and sets size once jpeg_finish_compress has run; the
  // bytes are copied out before std::free releases it.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = space;
  // jpeg_set_defaults reads in_color_space, so width, height, components and colour space have to
  // be set before it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  // A progressive file has several scans, and WithScans expects at least two to work on.
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // One reused row of w pixels, components samples each: 200 pixels of RGB make 600 samples.
  std::vector<JSAMPLE> row(static_cast<size_t>(w * components));
  while (c.next_scanline < c.image_height) {
    for (int x = 0; x < w; ++x) pixel(x, static_cast<int>(c.next_scanline), &row[x * components]);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// Where each scan (its SOS segment and the entropy-coded data after it) lies in a JPEG.
std::vector<std::pair<size_t, size_t>> ScanSpans(const std::string& j) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(j[i]); };
  std::vector<std::pair<size_t, size_t>> scans;
  // Starts after the two-byte SOI marker. Each segment is 0xFF, a marker byte and a big-endian
  // length that counts its own two bytes; the walk ends at EOI (0xD9), at a byte that is not 0xFF,
  // or with under four bytes left.
  size_t i = 2;
  while (i + 4 <= j.size() && at(i) == 0xFF && at(i + 1) != 0xD9) {
    // For a segment at offset 20 with length bytes 0x00 0x11, next is 20 + 2 + 17 = 39.
    size_t next = i + 2 + (size_t{at(i + 2)} << 8 | at(i + 3));
    // An SOS segment's length covers only its header; the entropy-coded data follows it, so next
    // is pushed on past that data.
    if (at(i + 1) == 0xDA) {
      // Data runs up to a marker other than a restart marker (0xFF 0x00 is a stuffed 0xFF).
      while (next + 1 < j.size() &&
             !(at(next) == 0xFF && at(next + 1) != 0 && (at(next + 1) & 0xF8) != 0xD0))
        ++next;
      // The pair is the SOS marker's offset and that of the marker ending its data, so copying the
      // span copies header and data together.
      scans.emplace_back(i, next);
    }
    i = next;
  }
  return scans;
}

// The progressive file with its last scan repeated until it has scans scans in all.
std::string WithScans(const std::string& jpeg, size_t scans) {
  const auto spans = ScanSpans(jpeg);
  EXPECT_GE(spans.size(), 2u);
  EXPECT_LE(spans.size(), scans);
  // Copies of the last scan go straight after it, before what follows it; asking for as many scans
  // as the file has adds none.
  const auto [begin, end] = spans.back();
  std::string out = jpeg.substr(0, end);
  for (size_t n = spans.size(); n < scans; ++n) out.append(jpeg, begin, end - begin);
  return out + jpeg.substr(end);
}

// The file with the size in its frame header replaced.
std::string WithDeclaredSize(std::string jpeg, int w, int h) {
  // Walks the segments as ScanSpans does; i + 9 < size keeps the bytes rewritten below inside the
  // string.
  for (size_t i = 2; i + 9 < jpeg.size();) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (marker == 0xC0 || marker == 0xC2) {
      // After the marker and length come one precision byte, then height and width in two
      // big-endian bytes each: 10000 is written as 0x27 0x10.
      jpeg[i + 5] = static_cast<char>(h >> 8), jpeg[i + 6] = static_cast<char>(h);
      jpeg[i + 7] = static_cast<char>(w >> 8), jpeg[i + 8] = static_cast<char>(w);
      return jpeg;
    }
    i += 2 + (size_t{static_cast<unsigned char>(jpeg[i + 2])} << 8 |
              static_cast<unsigned char>(jpeg[i + 3]));
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// Every pixel is (200, 40, 90), so any decoded pixel should lie within JPEG rounding of that
// colour.
std::string FlatJpeg(int w, int h, bool progressive = false) {
  return EncodeJpeg(
      w, h, 3, JCS_RGB, [](int, int, JSAMPLE* s) { s[0] = 200, s[1] = 40, s[2] = 90; },
      progressive);
}

// The colour channels sit at shifts 0, 8 and 16; the top byte is alpha, checked as 0xFF for opaque
// output.
int Channel(Colour c, int shift) {
  return static_cast<int>((c >> shift) & 0xFF);
}

void ExpectNear(Colour got, Colour want, int tolerance) {
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(Channel(got, shift), Channel(want, shift), tolerance)
        << std::hex << got << " vs " << want;
}

TEST(Jpeg, ScalesAsTheDecoderReports) {
  TempDir dir;
  // Written by Qt's own JPEG writer, in an odd size.
  QImage img(101, 37, QImage::Format_RGB32);
  img.fill(QColor(200, 40, 90));
  const std::string path = dir.File("a.jpg");
  ASSERT_TRUE(img.save(QString::fromStdString(path), "JPG", 95));
  JpegInfo info;
  ASSERT_TRUE(ReadJpegInfo(path, info));
  EXPECT_EQ(info.width, 101);
  EXPECT_EQ(info.height, 37);
  // Each scaled size is the full size divided and rounded up: 101 / 2 = 50.5 gives 51, 37 / 4 =
  // 9.25 gives 10, 37 / 8 = 4.6 gives 5.
  struct Case {
    int denom, w, h;
  } cases[] = {{1, 101, 37}, {2, 51, 19}, {4, 26, 10}, {8, 13, 5}};
  for (const auto& k : cases) {
    int w = 0, h = 0;
    // ScaledJpegSize must predict exactly what DecodeJpeg then produces at the same denominator.
    ScaledJpegSize(info, k.denom, w, h);
    EXPECT_EQ(w, k.w) << k.denom;
    EXPECT_EQ(h, k.h) << k.denom;
    Canvas out;
    ASSERT_TRUE(DecodeJpeg(path, k.denom, false, out)) << k.denom;
    EXPECT_EQ(out.Width(), k.w) << k.denom;
    EXPECT_EQ(out.Height(), k.h) << k.denom;
    ExpectNear(out.Pixel(k.w / 2, k.h / 2), RGB(200, 40, 90), 4);
    EXPECT_EQ(out.Bits()[0] >> 24, 0xFFu);  // opaque RGB32
  }
}

TEST(Jpeg, GreyOutput) {
  TempDir dir;
  const std::string colour = dir.File("c.jpg"), grey = dir.File("g.jpg");
  QImage img(16, 16, QImage::Format_RGB32);
  img.fill(QColor(200, 40, 90));
  ASSERT_TRUE(img.save(QString::fromStdString(colour), "JPG", 95));
  QImage g(16, 16, QImage::Format_Grayscale8);
  g.fill(QColor(100, 100, 100));
  ASSERT_TRUE(g.save(QString::fromStdString(grey), "JPG", 95));
  Canvas out;
  ASSERT_TRUE(DecodeJpeg(colour, 1, true, out));
  Colour p = out.Pixel(8, 8);
  EXPECT_EQ(Channel(p, 0), Channel(p, 8));
  EXPECT_EQ(Channel(p, 0), Channel(p, 16));
  // In integer arithmetic (59800 + 23480 + 10260) / 1000 = 93.
  EXPECT_NEAR(Channel(p, 0), (200 * 299 + 40 * 587 + 90 * 114) / 1000, 4);  // the luma
  // A grey file reads the same whether or not grey is asked for; scale 2 halves 16 to 8.
  for (bool asGrey : {false, true}) {
    ASSERT_TRUE(DecodeJpeg(grey, 2, asGrey, out));
    EXPECT_EQ(out.Width(), 8);
    ExpectNear(out.Pixel(3, 3), RGB(100, 100, 100), 3);
  }
}

TEST(Jpeg, CmykPictures) {
  TempDir dir;
  // Adobe's inverted CMYK, as libjpeg writes it with its Adobe marker: pure red.
  const std::string path =
      dir.Write("k.jpg", EncodeJpeg(8, 8, 4, JCS_CMYK, [](int, int, JSAMPLE* s) {
                  // In inverted CMYK 255 means no ink: no cyan and no black, full magenta and
                  // yellow, which makes red.
                  s[0] = 255, s[1] = 0, s[2] = 0, s[3] = 255;
                }));
  Canvas out;
  ASSERT_TRUE(DecodeJpeg(path, 1, false, out));
  ExpectNear(out.Pixel(4, 4), RGB(255, 0, 0), 6);
  ASSERT_TRUE(DecodeJpeg(path, 1, true, out));
  EXPECT_EQ(Channel(out.Pixel(4, 4), 0), Channel(out.Pixel(4, 4), 16));
}

TEST(Jpeg, BrokenFilesNeverEndTheProcess) {
  TempDir dir;
  // A detailed picture, so that a cut leaves scans missing.
  const std::string whole = EncodeJpeg(200, 150, 3, JCS_RGB, [](int x, int y, JSAMPLE* s) {
    // XORs and products change from pixel to pixel, so the data does not compress away and half
    // the file ends inside the scans.
    s[0] = static_cast<JSAMPLE>(x * 7 ^ y * 3), s[1] = static_cast<JSAMPLE>(x * y),
    s[2] = static_cast<JSAMPLE>(x + y);
  });
  const std::string truncated = dir.Write("cut.jpg", whole.substr(0, whole.size() / 2));
  // out starts at 3 x 3; the truncated decode must replace it with the full 200 x 150.
  Canvas out(3, 3);
  // A truncated file decodes with a filled-in rest.
  ASSERT_TRUE(DecodeJpeg(truncated, 1, false, out));
  EXPECT_EQ(out.Width(), 200);
  EXPECT_EQ(out.Height(), 150);
  struct Case {
    const char* name;
    std::string bytes;
  } broken[] = {
      {"empty.jpg", ""},
      {"garbage.jpg", std::string(5000, 'x')},
      {"header-only.jpg", whole.substr(0, 100)},
      {"soi-only.jpg", "\xFF\xD8"},
      {"png.jpg", "\x89PNG\r\n\x1a\n"},
  };
  for (const auto& k : broken) {
    const std::string p = dir.Write(k.name, k.bytes);
    Canvas c(3, 3);
    c.SetPixel(1, 1, 0x123456);
    JpegInfo info;
    // Only the three short cases face ReadJpegInfo; the 100-byte header cut and the 5000 bytes of
    // x are only decoded.
    if (k.bytes.size() < 100) {
      EXPECT_FALSE(ReadJpegInfo(p, info)) << k.name;
    }
    EXPECT_FALSE(DecodeJpeg(p, 1, false, c)) << k.name;
    EXPECT_EQ(c.Width(), 3) << k.name;  // left unchanged
    EXPECT_EQ(c.Pixel(1, 1), 0x123456u) << k.name;
  }
  JpegInfo info;
  EXPECT_FALSE(ReadJpegInfo(dir.File("missing.jpg"), info));
  EXPECT_FALSE(DecodeJpeg(dir.File("missing.jpg"), 1, false, out));
  EXPECT_FALSE(DecodeJpeg(dir.path(), 1, false, out));  // a folder
}

TEST(Jpeg, RefusesHugeOutput) {
  TempDir dir;
  const std::string path = dir.Write(
      "wide.jpg", EncodeJpeg(16400, 8, 1, JCS_GRAYSCALE, [](int, int, JSAMPLE* s) { *s = 128; }));
  JpegInfo info;
  // The header alone is still read; only the full-size decode is refused, leaving out zero wide.
  ASSERT_TRUE(ReadJpegInfo(path, info));
  EXPECT_EQ(info.width, 16400);
  Canvas out;
  EXPECT_FALSE(DecodeJpeg(path, 1, false, out));
  EXPECT_EQ(out.Width(), 0);
  // At scale 2 the output is 8200 x 4 and is accepted, so the refusal rests on the decoded size,
  // not the declared one.
  ASSERT_TRUE(DecodeJpeg(path, 2, false, out));  // 8200 wide is fine
  EXPECT_EQ(out.Width(), 8200);
  EXPECT_EQ(out.Height(), 4);
}

TEST(Jpeg, RefusesWhatIsNoPictureFileOrTooLarge) {
  const std::string jpeg = FlatJpeg(16, 16);
  // The decoding reader counts any change to out's width as a read, so a failure that still
  // touched the canvas fails the test too.
  const std::function<bool(const std::string&)> readers[] = {
      [](const std::string& p) {
        JpegInfo info;
        return ReadJpegInfo(p, info);
      },
      [](const std::string& p) {
        Canvas out(3, 3);
        return DecodeJpeg(p, 1, false, out) || out.Width() != 3;
      },
  };
  for (size_t r = 0; r < std::size(readers); ++r) {
    TempDir dir;
    // Every file HostileFiles lists must be refused by both readers; the message names the reader
    // and the file's kind.
    test::HostileFiles hostile(dir, jpeg, MaxPictureFileBytes);
    for (const auto& f : hostile.files) EXPECT_FALSE(readers[r](f.path)) << r << ": " << f.kind;
  }
  // A picture padded up to the bound is still one.
  TempDir dir;
  const std::string padded = test::WriteSparse(dir, "padded.jpg", jpeg, MaxPictureFileBytes);
  Canvas out;
  ASSERT_TRUE(DecodeJpeg(padded, 1, false, out));
  EXPECT_EQ(out.Width(), 16);
  ExpectNear(out.Pixel(8, 8), RGB(200, 40, 90), 4);
}

TEST(Jpeg, DeclaredSizeIsBounded) {
  TempDir dir;
  const std::string jpeg = FlatJpeg(16, 16);
  struct Case {
    int w, h;
    bool read;
  } cases[] = {{10000, 10000, true}, {10000, 10001, false}, {65000, 65000, false}};
  for (const auto& k : cases) {
    const std::string p = dir.Write("big.jpg", WithDeclaredSize(jpeg, k.w, k.h));
    JpegInfo info;
    EXPECT_EQ(ReadJpegInfo(p, info), k.read) << k.w << "x" << k.h;
    if (k.read) {
      EXPECT_EQ(info.width, k.w);
      EXPECT_EQ(info.height, k.h);
      continue;
    }
    Canvas out(3, 3);
    // At scale 8 the output of 10000 x 10001 would be only 1250 x 1251, so the refusal comes from
    // the declared size.
    EXPECT_FALSE(DecodeJpeg(p, 8, false, out)) << k.w << "x" << k.h;
    EXPECT_EQ(out.Width(), 3);
  }
}

TEST(Jpeg, ScanCountIsBounded) {
  TempDir dir;
  const std::string jpeg = FlatJpeg(24, 16, true);
  // In the last case 10000 x 5000 is 50,000,000 pixels, so MaxJpegScanPixels / 50,000,000 + 1
  // scans make scans times declared pixels exceed MaxJpegScanPixels.
  struct Case {
    int w, h;  // declared
    size_t scans;
    bool decoded;
  } cases[] = {
      {24, 16, MaxJpegScans, true},
      {24, 16, MaxJpegScans + 1, false},
      {24, 16, 3000, false},
      // Half the largest picture: a hundred passes are all it gets.
      {10000, 5000, MaxJpegScanPixels / 50'000'000 + 1, false},
  };
  for (const auto& k : cases) {
    // The frame header comes before the scans, so WithDeclaredSize rewrites it without moving the
    // repeated ones.
    const std::string bytes = WithDeclaredSize(WithScans(jpeg, k.scans), k.w, k.h);
    ASSERT_EQ(ScanSpans(bytes).size(), k.scans);
    const std::string p = dir.Write("scans.jpg", bytes);
    Canvas out(3, 3);
    // Scale 8 keeps the output small, so the outcome turns on the scan count and declared size.
    EXPECT_EQ(DecodeJpeg(p, 8, false, out), k.decoded) << k.w << "x" << k.h << ", " << k.scans;
    if (k.decoded) {
      ASSERT_TRUE(DecodeJpeg(p, 1, false, out));
      EXPECT_EQ(out.Width(), 24);
      ExpectNear(out.Pixel(12, 8), RGB(200, 40, 90), 4);
    } else {
      EXPECT_EQ(out.Width(), 3);
    }
  }
}

}  // namespace
}  // namespace quib
