// The slideshow's worker: each request comes back as decoding it on the spot
// would have made it, under its own key; what is no longer wanted is dropped;
// an unusable or changed file is never handed out as a picture; and the
// worker ends cleanly whatever it is doing.
#include "platform/picture_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"
#include "support/test_support.h"

namespace quib {
namespace {

// Left half one colour, right half another: a crop or a scale that is off
// moves the edge.
std::string WriteHalves(const test::TempDir& dir, const std::string& name, int w, int h,
                        QColor left, QColor right) {
  // Saved at quality 95, so colours come back close, not exact, and only well inside each half.
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(left);
  // The right half starts at column w / 2: 280 for a 560-wide picture.
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) img.setPixelColor(x, y, right);
  const std::string path = dir.File(name);
  EXPECT_TRUE(img.save(QString::fromStdString(path), "JPG", 95));
  return path;
}

// Sizes first, then every pixel exactly.
bool SamePixels(const Canvas& a, const Canvas& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// Red sits in the low byte, green at 8 and blue at 16.
int Red(Colour c) {
  return c & 0xFF;
}
int Green(Colour c) {
  return (c >> 8) & 0xFF;
}
int Blue(Colour c) {
  return (c >> 16) & 0xFF;
}

// By default a 200 x 150 screen, factor 0.7, colour, cut to the screen.
PictureRequest Ask(const std::string& path, int w = 200, int h = 150, double factor = 0.7,
                   bool grey = false, bool crop = true) {
  PictureRequest r;
  r.path = path;
  r.screenW = w;
  r.screenH = h;
  r.factor = factor;
  r.grey = grey;
  r.cropToScreen = crop;
  return r;
}

class PictureDecoderTest : public testing::Test {
 protected:
  // Made afresh for each test: 560 x 300 red left and blue right, and 120 x 90 all green.
  void SetUp() override {
    redBlue_ = WriteHalves(dir_, "red-blue.jpg", 560, 300, QColor(255, 0, 0), QColor(0, 0, 255));
    green_ = WriteHalves(dir_, "green.jpg", 120, 90, QColor(0, 255, 0), QColor(0, 255, 0));
  }
  test::TempDir dir_;
  std::string redBlue_, green_;
};

TEST_F(PictureDecoderTest, EachRequestComesBackAsDecodingOnTheSpotMakesIt) {
  struct Case {
    const char* name;
    PictureRequest request;
    // Zero means the size is not checked.
    int w, h;  // of the picture handed back
  };
  const std::string demo = std::string(QUIB_SOURCE_DIR) + "/resources/demo/qkaraimg/";
  // For an eighth, 200 / 1.7 x 150 / 1.7 is about 117 x 88: a quarter, 140 x 75, is too wide, and
  // an eighth is 70 x 38, 300 / 8 rounded up. The green 120 x 90 fits about 285 x 214 whole.
  const Case cases[] = {
      // 560 x 300 over 200 / 0.7 x 150 / 0.7: half scale, 280 wide, cut to the screen's 200.
      {"scaled and cut", Ask(redBlue_), 200, 150},
      {"scaled, not cut", Ask(redBlue_, 200, 150, 0.7, false, false), 280, 150},
      {"an eighth", Ask(redBlue_, 200, 150, 1.7), 70, 38},
      {"grey", Ask(green_, 200, 150, 0.7, true), 120, 90},
      {"smaller than the screen", Ask(green_), 120, 90},
      // Long unchanged, so only its stamp is compared when it is taken.
      {"an old file", Ask(demo + "01-night-sky.jpg", 320, 240, 1.5, false, false), 0, 0},
  };
  PictureDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    decoder.Request(c.request);
    Canvas got;
    ASSERT_EQ(decoder.Take(c.request, got), PictureDecoder::Outcome::Decoded);
    Canvas want;
    // DecodePicture is the on-the-spot decode whose pixels the worker's result must equal.
    ASSERT_TRUE(DecodePicture(c.request, want));
    EXPECT_TRUE(SamePixels(got, want));
    if (c.w > 0) {
      EXPECT_EQ(got.Width(), c.w);
      EXPECT_EQ(got.Height(), c.h);
    }
    // Taking a picture removes it from what the decoder holds.
    EXPECT_EQ(decoder.Held(), 0);
  }
}

TEST_F(PictureDecoderTest, CutPictureKeepsItsMiddleAndGreyHasNoColour) {
  PictureDecoder decoder;
  Canvas cut, grey;
  decoder.Request(Ask(redBlue_));
  decoder.Request(Ask(green_, 200, 150, 0.7, true));
  // At half scale the picture is 280 wide with its edge at 140; cutting 40 from each side to reach
  // 200 puts the edge at 100, between columns 95 and 105.
  ASSERT_EQ(decoder.Take(Ask(redBlue_), cut), PictureDecoder::Outcome::Decoded);
  ASSERT_EQ(decoder.Take(Ask(green_, 200, 150, 0.7, true), grey), PictureDecoder::Outcome::Decoded);
  // The halves meet in the middle of the cut picture, as in the middle of the whole.
  EXPECT_GT(Red(cut.Pixel(95, 75)), 200);
  EXPECT_LT(Blue(cut.Pixel(95, 75)), 60);
  EXPECT_GT(Blue(cut.Pixel(105, 75)), 200);
  EXPECT_LT(Red(cut.Pixel(105, 75)), 60);
  const Colour g = grey.Pixel(60, 45);
  EXPECT_EQ(Red(g), Green(g));
  EXPECT_EQ(Green(g), Blue(g));
  // Equal channels above 60: grey, and not black.
  EXPECT_GT(Green(g), 60);
}

TEST_F(PictureDecoderTest, TakingAnythingElseDropsWhatWasAskedFor) {
  const PictureRequest asked = Ask(redBlue_);
  struct Case {
    const char* name;
    std::function<void(PictureRequest&)> change;
  };
  const Case cases[] = {
      {"another file", [&](PictureRequest& r) { r.path = green_; }},
      {"another width", [](PictureRequest& r) { r.screenW = 201; }},
      {"another height", [](PictureRequest& r) { r.screenH = 149; }},
      {"another style's factor", [](PictureRequest& r) { r.factor = 1.5; }},
      {"grey", [](PictureRequest& r) { r.grey = true; }},
      {"uncut", [](PictureRequest& r) { r.cropToScreen = false; }},
  };
  // Changing any one field misses, and the miss drops the held picture too, so the original
  // request misses afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureDecoder decoder;
    decoder.Request(asked);
    PictureRequest other = asked;
    c.change(other);
    Canvas out(3, 3);
    EXPECT_EQ(decoder.Take(other, out), PictureDecoder::Outcome::NotHeld);
    EXPECT_EQ(out.Width(), 3);
    EXPECT_EQ(decoder.Held(), 0);
    EXPECT_EQ(decoder.Take(asked, out), PictureDecoder::Outcome::NotHeld);
  }
}

TEST_F(PictureDecoderTest, RequestsAreTakenInTurnAndAtMostTwoAreHeld) {
  const PictureRequest a = Ask(redBlue_), b = Ask(green_), c = Ask(green_, 100, 75, 1.5);
  Canvas out;
  {
    SCOPED_TRACE("the same picture twice is taken twice");
    PictureDecoder decoder;
    // Two requests for b are held as two, each taken once.
    decoder.Request(b);
    decoder.Request(b);
    EXPECT_EQ(decoder.Take(b, out), PictureDecoder::Outcome::Decoded);
    EXPECT_EQ(decoder.Take(b, out), PictureDecoder::Outcome::Decoded);
    EXPECT_GT(Green(out.Pixel(60, 45)), 200);
  }
  {
    SCOPED_TRACE("a later one taken first passes the earlier over");
    PictureDecoder decoder;
    decoder.Request(a);
    decoder.Request(b);
    EXPECT_EQ(decoder.Take(b, out), PictureDecoder::Outcome::Decoded);
    EXPECT_EQ(decoder.Held(), 0);
    // Taking b dropped a, which was queued before it.
    EXPECT_EQ(decoder.Take(a, out), PictureDecoder::Outcome::NotHeld);
  }
  {
    SCOPED_TRACE("a third request lets the first go");
    PictureDecoder decoder;
    decoder.Request(a);
    decoder.Request(b);
    decoder.Request(c);
    // Three requests leave MaxHeld held, and the two later ones are both taken.
    EXPECT_EQ(decoder.Held(), PictureDecoder::MaxHeld);
    EXPECT_EQ(decoder.Take(b, out), PictureDecoder::Outcome::Decoded);
    EXPECT_EQ(decoder.Take(c, out), PictureDecoder::Outcome::Decoded);
    // c's screen over its factor is about 67 x 50: green at half, 60 x 45, fits; whole, 120 wide,
    // does not.
    EXPECT_EQ(out.Width(), 120 / 2);  // c's own scale: a half fits 100 / 1.5
  }
}

TEST_F(PictureDecoderTest, UnusableFileFailsAndLeavesThePictureAlone) {
  const std::string good = test::ReadAll(green_);
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"empty", dir_.Write("empty.jpg", "")},
      {"not a JPEG", dir_.Write("text.jpg", "a text file, not a picture")},
      {"cut in the header", dir_.Write("cut.jpg", good.substr(0, 40))},
      {"missing", dir_.File("missing.jpg")},
      {"a folder", dir_.path()},
  };
  PictureDecoder decoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas out(5, 4);
    out.SetPixel(2, 2, RGB(1, 2, 3));
    decoder.Request(Ask(c.path));
    // Failed, not NotHeld: the request was held but gave no picture, and out keeps its 5 x 4 size
    // and marked pixel.
    EXPECT_EQ(decoder.Take(Ask(c.path), out), PictureDecoder::Outcome::Failed);
    EXPECT_EQ(out.Width(), 5);
    EXPECT_EQ(out.Pixel(2, 2), RGB(1, 2, 3));
  }
}

TEST_F(PictureDecoderTest, FileChangedAfterItsDecodeIsNotHandedOut) {
  // Two pictures of the same length, so that only their bytes tell them apart.
  std::string red = test::ReadAll(WriteHalves(dir_, "r.jpg", 64, 48, Qt::red, Qt::red));
  std::string green = test::ReadAll(WriteHalves(dir_, "g.jpg", 64, 48, Qt::green, Qt::green));
  // Bytes after the end of the picture are passed over by the decoder.
  red.resize(std::max(red.size(), green.size()), '\0');
  green.resize(red.size(), '\0');
  const std::string path = dir_.File("picture.jpg");
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"rewritten in place, same length", [&] { dir_.Write("picture.jpg", green); }},
      {"replaced by a rename", [&] { ASSERT_TRUE(WriteFileAtomically(path, green)); }},
      {"removed", [&] { ASSERT_EQ(::unlink(path.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("picture.jpg", red);
    PictureDecoder decoder;
    decoder.Request(Ask(path));
    decoder.WaitUntilIdle();  // decoded red
    // The file changes only after its decode is done, so Take itself must notice that it no longer
    // matches.
    c.change();
    Canvas out;
    EXPECT_EQ(decoder.Take(Ask(path), out), PictureDecoder::Outcome::NotHeld);
    EXPECT_EQ(out.Width(), 0);
  }
}

TEST_F(PictureDecoderTest, EndsCleanlyWhateverItIsDoing) {
  const std::string big = WriteHalves(dir_, "big.jpg", 3000, 2000, Qt::red, Qt::blue);
  // Factor 1 and a screen as large as the picture keep the whole 3000 x 2000, 6,000,000 pixels, in
  // the decode.
  const PictureRequest slow = Ask(big, 3000, 2000, 1.0);
  struct Case {
    const char* name;
    std::function<void(PictureDecoder&)> act;
  };
  const Case cases[] = {
      {"never asked", [](PictureDecoder&) {}},
      {"decoding", [&](PictureDecoder& d) { d.Request(slow); }},
      {"decoding with one queued",
       [&](PictureDecoder& d) {
         d.Request(slow);
         d.Request(Ask(green_));
       }},
      {"dropped while decoding",
       [&](PictureDecoder& d) {
         d.Request(slow);
         // Clear drops the request mid-decode: afterwards nothing is held and Take misses.
         d.Clear();
         Canvas out;
         EXPECT_EQ(d.Take(slow, out), PictureDecoder::Outcome::NotHeld);
         EXPECT_EQ(d.Held(), 0);
       }},
      {"idle after its work",
       [&](PictureDecoder& d) {
         d.Request(Ask(green_));
         d.WaitUntilIdle();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh decoder for each case, destroyed right after its action.
    auto decoder = std::make_unique<PictureDecoder>();
    c.act(*decoder);
    decoder.reset();  // joins the worker: a hang here is the fault
  }
}

}  // namespace
}  // namespace quib
