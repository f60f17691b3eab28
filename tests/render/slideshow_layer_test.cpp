/*
 * Tests the slideshow layer, which decodes JPEG files and draws them behind the scene in six
 * styles. Show holds one scene, layer and canvas. Its Run clears the canvas to black unless told
 * not to, then draws one frame, so each test drives a show frame by frame and then reads the
 * layer's fields (ImageIndex, ImageTime, GazBitmap, FadeSlot, PicturesTakenReady) and the canvas
 * pixels. A cycle ends when ImageTime comes back to 0, and the frame after it takes the file at
 * ImageIndex. DecodedAhead runs two shows in step, one decoding on the frame and one decoding
 * ahead, and requires identical output. The last tests cover the scale choice, screen covering and
 * blending helpers.
 */
#include "render/slideshow_layer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "render/layer_fixtures.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::Frame;

struct Show {
  test::SceneParts parts;
  SlideshowLayer layer;
  Canvas back;
  // Turns the slideshow on with the given style; the canvas size is the screen size that every
  // frame passed to Run must match.
  Show(int w, int h, int style) : back(w, h) {
    parts.settings.UseGaz = true;
    parts.settings.GazStyle = style;
  }
  void Run(const FrameValues& f, bool clear = true) {
    // Clearing to black first lets tests count non-black pixels as the layer's own drawing;
    // passing false keeps the previous frame underneath.
    if (clear) {
      back.SetBrushStyle(BrushStyle::Solid);
      back.SetBrushColour(0);
      back.FillRect(0, 0, back.Width(), back.Height());
    }
    layer.Draw(back, f, parts.View());
  }
};

// The limits are the 1024 by 768 screen divided by the factor, and the cases give denominators 1,
// 2, 4 and 8. A factor of 0 sets no limit, and when even 1/8 is too large (5000 > 682.7) 8 is
// kept.
TEST(FitJpegScale, PicksTheLargestDctScaleThatFitsTheScreenOverTheFactor) {
  struct Case {
    int w, h;
    double factor;
    int denom, outW, outH;
  };
  const Case cases[] = {
      {3000, 2000, 0.7, 4, 750, 500},  // limits about 1462.9 x 1097.1
      {3000, 2000, 1.5, 8, 375, 250},  // limits about 682.7 x 512
      {3000, 2000, 1.7, 8, 375, 250},  // limits about 602.4 x 451.8
      {3000, 2000, 0.0, 1, 3000, 2000},   {800, 600, 0.7, 1, 800, 600},
      {1024, 768, 1.0, 1, 1024, 768},  // exactly the limit still fits
      {1025, 768, 1.0, 2, 513, 384},   // the decoder rounds up
      {40000, 30000, 1.5, 8, 5000, 3750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.factor);
    // Only the picture's width and height feed the scale choice.
    const JpegInfo info{c.w, c.h};
    const int denom = FitJpegScale(info, 1024, 768, c.factor);
    EXPECT_EQ(denom, c.denom);
    int w = 0, h = 0;
    ScaledJpegSize(info, denom, w, h);
    EXPECT_EQ(w, c.outW);
    EXPECT_EQ(h, c.outH);
  }
}

// Style 0 decodes at the size of the 0.7 row above and styles 1 and 2 at the size of the 1.5 row,
// for the same 3000 by 2000 picture.
TEST(Slideshow, LargePictureIsDecodedAtTheScaleOfItsStyle) {
  test::TempDir dir;
  const std::string big = dir.File("big.jpg");
  ASSERT_TRUE(test::WriteSolidJpeg(big, 3000, 2000, QColor(200, 40, 40)));
  struct Case {
    int style, w, h;
  };
  for (const Case& c : {Case{0, 750, 500}, Case{1, 375, 250}, Case{2, 375, 250}}) {
    SCOPED_TRACE(c.style);
    Show s(1024, 768, c.style);
    s.parts.ImageFiles = {big};
    s.Run(Frame(1024, 768, 15, true));
    EXPECT_EQ(s.layer.GazBitmap[0].Width(), c.w);
    EXPECT_EQ(s.layer.GazBitmap[0].Height(), c.h);
  }
}

TEST(Slideshow, CentredCopyCropsAPictureLargerThanTheScreenEqually) {
  test::TempDir dir;
  // Left half red, right half blue: the crop must keep the middle.
  // 280 wide still fits the limit 200 / 0.7 at full scale.
  QImage img(280, 100, QImage::Format_RGB32);
  img.fill(QColor(255, 0, 0));
  for (int y = 0; y < 100; ++y)
    for (int x = 140; x < 280; ++x) img.setPixelColor(x, y, QColor(0, 0, 255));
  const std::string path = dir.File("wide.jpg");
  ASSERT_TRUE(img.save(QString::fromStdString(path), "JPG", 95));
  // The 280 by 100 picture loses 40 columns on each side to fit the 200-wide screen, so screen
  // columns 0..99 stay red and 100..199 blue. It is centred in rows 25..124 of the 150-row screen.
  Show s(200, 150, 0);
  s.parts.ImageFiles = {path};
  s.Run(Frame(200, 150, 600, true));  // past the fade-in: drawn whole
  EXPECT_EQ(s.layer.GazBitmap[0].Width(), 200);
  EXPECT_EQ(s.layer.GazBitmap[0].Height(), 100);
  EXPECT_TRUE(test::IsRed(s.back.Pixel(90, 75)));
  EXPECT_GT(test::B(s.back.Pixel(110, 75)), 180);
  EXPECT_EQ(s.back.Pixel(100, 10), 0u);  // rows above the centred picture
}

TEST(Slideshow, MonoChroDecodesInGrey) {
  test::TempDir dir;
  const std::string red = dir.File("red.jpg");
  ASSERT_TRUE(test::WriteSolidJpeg(red, 40, 30, QColor(255, 0, 0)));
  // Both runs decode the same red file and only the grey setting differs; a grey result must be
  // above 40, so plain black fails.
  for (bool grey : {false, true}) {
    SCOPED_TRACE(grey);
    Show s(100, 80, 0);
    s.parts.settings.MonoChro = grey;
    s.parts.ImageFiles = {red};
    s.Run(Frame(100, 80, 15, true));
    const Colour c = s.back.Pixel(50, 40);
    if (grey) {
      EXPECT_EQ(test::R(c), test::G(c));
      EXPECT_EQ(test::G(c), test::B(c));
      EXPECT_GT(test::R(c), 40);
    } else {
      EXPECT_TRUE(test::IsRed(c));
    }
  }
}

TEST(Slideshow, UnreadableFilesAreSkippedAndTheNextCycleTakesTheNextFile) {
  test::TempDir dir;
  const std::string good = dir.File("good.jpg");
  ASSERT_TRUE(test::WriteSolidJpeg(good, 40, 30, QColor(255, 0, 0)));
  const std::string goodBytes = test::ReadAll(good);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each bad file is put at index 0, before the good file at index 1.
  const Case cases[] = {
      {"zero bytes", ""},
      {"not a JPEG", "these are not the pictures you are looking for"},
      {"cut in the header", goodBytes.substr(0, 40)},
      {"only the start marker", "\xFF\xD8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show s(100, 80, 0);
    s.parts.ImageFiles = {dir.Write("bad.jpg", c.bytes), good};
    // The first cycle takes the bad file, so nothing is drawn and the index already points at the
    // good file.
    s.Run(Frame(100, 80, 100, true));
    EXPECT_EQ(s.layer.ImageIndex, 1);
    EXPECT_EQ(test::CountNonBlack(s.back), 0);
    while (s.layer.ImageTime != 0) s.Run(Frame(100, 80, 100));
    // The frame after ImageTime returns to 0 takes the next file, and the index wraps from 1 to 0.
    s.Run(Frame(100, 80, 100));
    EXPECT_EQ(s.layer.ImageIndex, 0);
    EXPECT_TRUE(test::IsRed(s.back.Pixel(50, 40)));
  }
}

TEST(Slideshow, PictureCutInItsDataNeverStopsTheShow) {
  test::TempDir dir;
  const std::string full = dir.File("full.jpg");
  ASSERT_TRUE(test::WritePictureJpeg(full, 160, 120, 30));
  const std::string bytes = test::ReadAll(full);
  Show s(100, 80, 0);
  // Only the first half of a valid file, so decoding fails inside the picture data rather than in
  // the header.
  s.parts.ImageFiles = {dir.Write("cut.jpg", bytes.substr(0, bytes.size() / 2))};
  // Sixty 100 ms frames, 6 s in all, and only the first is cleared; with a single file the index
  // must be 0 again.
  for (int i = 0; i < 60; ++i) s.Run(Frame(100, 80, 100, i == 0));
  EXPECT_EQ(s.layer.ImageIndex, 0);
}

TEST(Slideshow, OnePictureIsLoadedAgainEveryCycle) {
  test::TempDir dir;
  const std::string path = dir.File("one.jpg");
  ASSERT_TRUE(test::WriteSolidJpeg(path, 40, 30, QColor(255, 0, 0)));
  Show s(100, 80, 0);
  s.parts.ImageFiles = {path};
  s.Run(Frame(100, 80, 100, true));
  EXPECT_TRUE(test::IsRed(s.back.Pixel(50, 40)));
  // A changed file shows from the next cycle on: it was read again.
  ASSERT_TRUE(test::WriteSolidJpeg(path, 40, 30, QColor(0, 255, 0)));
  while (s.layer.ImageTime != 0) s.Run(Frame(100, 80, 100));
  s.Run(Frame(100, 80, 100));
  EXPECT_EQ(s.layer.ImageIndex, 0);
  // Green above 180 shows the rewritten file, so the picture was decoded again for the new cycle.
  EXPECT_GT(test::G(s.back.Pixel(50, 40)), 180);
}

class LoadedShow : public testing::Test {
 protected:
  // A 60 by 40 picture on a 200 by 150 screen sits centred at columns 70..129 and rows 55..94.
  static constexpr int W = 200, H = 150, PicW = 60, PicH = 40;
  void SetUp() override {
    red_ = dir_.File("red.jpg");
    green_ = dir_.File("green.jpg");
    ASSERT_TRUE(test::WriteSolidJpeg(red_, PicW, PicH, QColor(255, 0, 0)));
    ASSERT_TRUE(test::WriteSolidJpeg(green_, PicW, PicH, QColor(0, 255, 0)));
  }
  test::TempDir dir_;
  std::string red_, green_;
};

TEST_F(LoadedShow, TilesStandStillOnThePlateauAndVanishForTheLast50Ms) {
  struct Case {
    int timeAfterFrame;
    int draws;          // random numbers used by the frame
    bool wholeAtPlace;  // the picture at its centred place, nothing else
    bool blank;
  };
  const Case cases[] = {
      {100, 50, false, false}, {500, 0, true, false},    {2500, 0, true, false},
      {4500, 0, true, false},  {4949, 50, false, false}, {4950, 0, false, true},
      {4999, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeAfterFrame);
    Show s(W, H, 3);
    s.parts.ImageFiles = {red_};
    s.Run(Frame(W, H, 1, true));
    // The first 1 ms frame loads the picture; setting ImageTime here makes the second 1 ms frame
    // land exactly on timeAfterFrame.
    s.layer.ImageTime = c.timeAfterFrame - 1;
    // Random is copied so that DrawsBetween can count the numbers this one frame used: 50 while
    // the tiles move, none on the 500..4500 plateau, and none once the picture is gone from 4950
    // ms.
    const Random before = s.parts.random;
    s.Run(Frame(W, H, 1));
    EXPECT_EQ(test::DrawsBetween(before, s.parts.random), c.draws);
    const test::Bounds b = test::BoundsOf(s.back, test::IsRed);
    if (c.wholeAtPlace) {
      EXPECT_EQ(b.left, W / 2 - PicW / 2);
      EXPECT_EQ(b.top, H / 2 - PicH / 2);
      EXPECT_EQ(b.right, W / 2 + PicW / 2 - 1);
      EXPECT_EQ(b.bottom, H / 2 + PicH / 2 - 1);
    }
    if (c.blank) {
      EXPECT_EQ(test::CountNonBlack(s.back), 0);
    }
  }
}

TEST_F(LoadedShow, SlideEntersJustLeftOfTheRightEdgeAndReachesItsPlaceAt500Ms) {
  const int x = W / 2 - PicW / 2;
  for (int dt : {15, 100, 250, 499}) {
    SCOPED_TRACE(dt);
    Show s(W, H, 4);
    s.parts.ImageFiles = {red_};
    s.Run(Frame(W, H, dt, true));
    // The left edge is x + (500 - dt) * (W - x) / 500. With x = 70 and dt = 100 that is 70 + 400 *
    // 130 / 500 = 174; at dt = 15 it is 196, just inside the right edge.
    EXPECT_EQ(test::BoundsOf(s.back, test::IsRed).left, x + ((500 - dt) * (W - x)) / 500);
    // ImageTime set to 500 - dt makes the next frame of dt end at 500 ms, where the picture must
    // stand at x.
    s.layer.ImageTime = 500 - dt;
    s.Run(Frame(W, H, dt));
    EXPECT_EQ(test::BoundsOf(s.back, test::IsRed).left, x);
  }
}

TEST_F(LoadedShow, CrossFadeStartsOverNothingThenOverThePreviousPicture) {
  Show s(W, H, 5);
  s.parts.ImageFiles = {red_, green_};
  // Frame 1 starts cycle 1 with no previous picture, so black is all there is beneath the red.
  s.Run(Frame(W, H, 500, true));  // cycle 1 at 500 ms: red at half strength over black
  Colour c = s.back.Pixel(W / 2, H / 2);
  EXPECT_NEAR(test::R(c), 127, 6);
  EXPECT_LT(test::G(c), 20);
  while (s.layer.ImageTime != 0) s.Run(Frame(W, H, 500));
  // Cycle 2 at 500 ms: green at half strength, the previous red over it at half.
  s.Run(Frame(W, H, 500));
  // Green at half over black gives G 127; the previous red at half over that gives R 127 and G
  // about 64.
  c = s.back.Pixel(W / 2, H / 2);
  EXPECT_NEAR(test::R(c), 127, 8);
  EXPECT_NEAR(test::G(c), 64, 8);
  s.Run(Frame(W, H, 600));  // past the fade: green alone
  c = s.back.Pixel(W / 2, H / 2);
  EXPECT_LT(test::R(c), 20);
  EXPECT_GT(test::G(c), 230);
}

TEST_F(LoadedShow, SwitchingToCrossFadeInMidCycleShowsThePictureAlreadyLoaded) {
  Show s(W, H, 0);
  s.parts.ImageFiles = {red_};
  s.Run(Frame(W, H, 1200, true));
  s.parts.settings.GazStyle = 5;
  s.Run(Frame(W, H, 15));
  EXPECT_TRUE(test::IsRed(s.back.Pixel(W / 2, H / 2)));
  // After the switch the loaded red shows at once, with no fade slot in use.
  EXPECT_EQ(s.layer.FadeSlot, -1);
}

TEST_F(LoadedShow, InvisiblePicturesAreStillLoadedAndTimed) {
  for (int style : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(style);
    Show s(W, H, style);
    // bTransA is the opacity, as in CoversScreen below. At 0 nothing may appear, yet 170 frames of
    // 15 ms must still move the index off 0.
    s.parts.settings.bTransA = 0;
    s.parts.ImageFiles = {red_, green_, red_, green_, red_};
    for (int i = 0; i < 170; ++i) s.Run(Frame(W, H, 15, i == 0));
    EXPECT_EQ(test::CountNonBlack(s.back), 0);
    EXPECT_NE(s.layer.ImageIndex, 0);
  }
}

TEST_F(LoadedShow, CrossingLoadsTheNextPairOnceBothHaveLeft) {
  // Two 60-wide pictures on a 200-wide screen have left when the offset passes 260.
  Show s(W, H, 1);
  s.parts.ImageFiles = {red_, green_, red_};
  s.Run(Frame(W, H, 10, true));
  EXPECT_EQ(s.layer.ImageIndex, 2);
  int frames = 1;
  // frames counts the first frame as 1; the cap of 1000 ends the loop if the pair never loads.
  while (s.layer.ImageIndex == 2 && frames < 1000) {
    s.Run(Frame(W, H, 10));
    ++frames;
  }
  // 1.25 pixels a frame: the offset passes 260 on frame 209, the pair loads on 210.
  EXPECT_EQ(frames, 210);
  // The pair takes files 2 and 0, so the index wraps to (2 + 2) % 3 = 1.
  EXPECT_EQ(s.layer.ImageIndex, 1);
}

// Two shows of the same pictures side by side: one decodes each picture on
// the frame that takes it, the other asks the worker for it a cycle ahead.
// Every frame of the two must be the same.
class DecodedAhead : public testing::Test {
 protected:
  // The screen is smaller than every picture made below.
  static constexpr int W = 200, H = 150;
  void SetUp() override {
    // Larger than the screen both ways and of other shapes, so that each
    // style's scale and the centred cut matter; one file is no picture.
    for (int i = 0; i < 3; ++i) {
      const std::string path = dir_.File("p" + std::to_string(i) + ".jpg");
      // The pictures are 640 by 300, 520 by 360 and 400 by 420; the broken file then goes in at
      // index 2, giving four files.
      ASSERT_TRUE(test::WritePictureJpeg(path, 640 - 120 * i, 300 + 60 * i, 70 * i));
      files_.push_back(path);
    }
    files_.insert(files_.begin() + 2, dir_.Write("broken.jpg", "not a picture"));
    for (int i = 0; i < 3; ++i) {
      const std::string path = dir_.File("other" + std::to_string(i) + ".jpg");
      // Three solid 300 by 200 pictures at hues 0, 100 and 200, used as a replacement list.
      ASSERT_TRUE(test::WriteSolidJpeg(path, 300, 200, QColor::fromHsv(100 * i, 255, 255)));
      others_.push_back(path);
    }
  }

  struct Pair {
    Show onTheFrame, ahead;
    Pair(int style, const std::vector<std::string>& files)
        : onTheFrame(W, H, style), ahead(W, H, style) {
      // Only onTheFrame turns decoding ahead off; ahead keeps the layer's own setting.
      onTheFrame.layer.DecodeAhead = false;
      Both([&](Show& s) { s.parts.ImageFiles = files; });
    }
    void Both(const std::function<void(Show&)>& fn) {
      fn(onTheFrame);
      fn(ahead);
    }
    // One frame of both; the pictures each frame took (by the index's steps).
    testing::AssertionResult Run(const FrameValues& f, int& taken) {
      const int before = onTheFrame.layer.ImageIndex;
      onTheFrame.Run(f);
      ahead.Run(f);
      const int count = static_cast<int>(onTheFrame.parts.ImageFiles.size());
      // These are steps of the index modulo the list size. With 4 files, an index going from 3 to
      // 1 gives (1 - 3 + 4) % 4 = 2 pictures taken; an empty list gives 0.
      taken = count == 0 ? 0 : (onTheFrame.layer.ImageIndex - before + count) % count;
      const SlideshowLayer &a = onTheFrame.layer, &b = ahead.layer;
      // The first difference is reported, checked in this order: index, frame, then each bitmap
      // slot.
      if (a.ImageIndex != b.ImageIndex) return testing::AssertionFailure() << "index";
      if (!SamePixels(onTheFrame.back, ahead.back)) return testing::AssertionFailure() << "frame";
      for (int slot : {0, 1})
        if (!SamePixels(a.GazBitmap[slot], b.GazBitmap[slot]))
          return testing::AssertionFailure() << "bitmap " << slot;
      return testing::AssertionSuccess();
    }
  };

  // Canvases of different sizes count as different before any pixel is read.
  static bool SamePixels(const Canvas& a, const Canvas& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
  }

  test::TempDir dir_;
  std::vector<std::string> files_, others_;
};

TEST_F(DecodedAhead, EveryStyleShowsWhatDecodingOnTheFrameShows) {
  for (int style : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(style);
    Pair p(style, files_);
    int taken = 0, takenLater = 0, switches = 0;
    // 25 s: several cycles of every style, once around the pictures and more.
    for (int i = 0; i < 500; ++i) {
      // Each frame lasts 50 ms, and the last argument climbs by 50 from 1000 with each frame.
      ASSERT_TRUE(p.Run(test::Frame(W, H, 50, i == 0, 1000 + 50 * i), taken)) << "frame " << i;
      if (taken > 0) ++switches;
      // Frame 0 is left out because its picture is decoded on that frame.
      if (i > 0) takenLater += taken;
    }
    EXPECT_GE(switches, 5);
    // Everything after the first frame came from the worker, the broken file too.
    EXPECT_EQ(p.ahead.layer.PicturesTakenReady, takenLater);
  }
}

TEST_F(DecodedAhead, PictureAskedForUnderOtherCircumstancesIsDroppedAndDecodedOnTheFrame) {
  struct Case {
    const char* name;
    std::function<void(Show&)> change;
    int w = W, h = H;
  };
  const Case cases[] = {
      {"another song's pictures",
       [&](Show& s) {
         s.parts.ImageFiles = others_;
         s.layer.SongLoaded();
       }},
      {"the list changed under it", [&](Show& s) { s.parts.ImageFiles = others_; }},
      {"grey", [](Show& s) { s.parts.settings.MonoChro = true; }},
      {"a style of another scale", [](Show& s) { s.parts.settings.GazStyle = 2; }},
      {"resized", [](Show& s) { s.back.SetSize(160, 120); }, 160, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair p(5, files_);
    int taken = 0, i = 0;
    // Into the second picture's cycle: the third is asked for.
    for (int switches = 0; switches < 2; ++i) {
      ASSERT_TRUE(p.Run(test::Frame(W, H, 50, i == 0, 1000 + 50 * i), taken)) << "frame " << i;
      if (taken > 0) ++switches;
    }
    const int readyBefore = p.ahead.layer.PicturesTakenReady;
    // By the second switch exactly one picture has come ready from the worker.
    EXPECT_EQ(readyBefore, 1);
    // The same change is made to both shows, so their output must still match.
    p.Both(c.change);
    // The first picture after the change is decoded on its frame, the next ahead again.
    std::vector<int> readyAtSwitch;
    for (int start = i; readyAtSwitch.size() < 2 && i < start + 400; ++i) {
      // Only the first frame after the change is flagged, and only in the resize case.
      const bool resized = i == start && (c.w != W || c.h != H);
      ASSERT_TRUE(p.Run(test::Frame(c.w, c.h, 50, resized, 1000 + 50 * i), taken)) << "frame " << i;
      if (taken > 0) readyAtSwitch.push_back(p.ahead.layer.PicturesTakenReady);
    }
    ASSERT_EQ(readyAtSwitch.size(), 2u);
    // The first picture after the change is not counted as ready but the second is, so the request
    // made before the change was dropped.
    EXPECT_EQ(readyAtSwitch[0], readyBefore);
    EXPECT_EQ(readyAtSwitch[1], readyBefore + 1);
  }
}

TEST(Slideshow, VerticalScrollMovesTheStripOneScreenHeightIn11Seconds) {
  // H 44: a 24-row picture is taller than H div 2 - 1, so it lands on row 1
  // of the 66-row strip, whose rows 22..65 are shown.
  test::TempDir dir;
  const std::string tall = dir.File("tall.jpg");
  ASSERT_TRUE(test::WriteSolidJpeg(tall, 8, 24, QColor(255, 0, 0)));
  const std::string bad = dir.Write("bad.jpg", "");
  constexpr int W = 64, H = 44;
  // Frame times whose scroll steps are exact binary fractions, steady and mixed.
  for (int dt : {250, 125, 0}) {
    SCOPED_TRACE(dt);
    // With dt 0 the frame length alternates by elapsed time: 250 ms frames while t is in 0..249,
    // 125 ms in 250..499, and so on.
    auto frameTime = [dt](int t) { return dt != 0 ? dt : ((t / 250) % 2 ? 125 : 250); };
    Show s(W, H, 2);
    s.parts.ImageFiles = {tall, bad, bad, bad, bad, bad};
    s.Run(Frame(W, H, frameTime(0), true));
    // The strip is screen wide and 1.5 screens high: 66 rows for H 44.
    EXPECT_EQ(s.layer.GazBitmap[1].Width(), W);
    EXPECT_EQ(s.layer.GazBitmap[1].Height(), 66);
    // dt 250 scrolls 250 * 44 / 11000 = 1 row in the first frame; dt 125 gives 0.5, which this
    // integer division makes 0.
    const int firstShift = frameTime(0) * H / 11000;
    // The picture's last row, 1 + 23, moved by the shift, minus the 22 hidden rows: screen row 3
    // for dt 250.
    EXPECT_EQ(test::BoundsOf(s.back, test::IsRed).bottom, 1 + 23 + firstShift - 22);
    // Frames run until 11000 ms have passed in all.
    for (int t = frameTime(0); t < 11000; t += frameTime(t)) s.Run(Frame(W, H, frameTime(t)));
    const test::Bounds b = test::BoundsOf(s.back, test::IsRed);
    // After 11000 ms the strip has moved 44 rows, so the top is at 1 + 44 - 22 = 23 and the
    // picture runs past the last row, 43.
    EXPECT_EQ(b.top, 1 + 44 - 22);
    EXPECT_EQ(b.bottom, H - 1);
  }
}

TEST(Slideshow, VerticalScrollBlanksTheStripOnResizeAndStyleChange) {
  test::TempDir dir;
  const std::string tall = dir.File("tall.jpg");
  ASSERT_TRUE(test::WriteSolidJpeg(tall, 8, 24, QColor(255, 0, 0)));
  const std::string bad = dir.Write("bad.jpg", "");
  struct Case {
    const char* name;
    bool resize, restyle;
  };
  for (const Case& c : {Case{"resize", true, false}, Case{"style change", false, true}}) {
    SCOPED_TRACE(c.name);
    Show s(64, 44, 2);
    s.parts.ImageFiles = {tall, bad, bad, bad};
    // Five 250 ms frames first bring the red picture into view.
    for (int i = 0; i < 5; ++i) s.Run(Frame(64, 44, 250, i == 0));
    ASSERT_FALSE(test::BoundsOf(s.back, test::IsRed).Empty());
    if (c.restyle) {
      s.parts.settings.GazStyle = 0;
      // One frame in style 0 and then back to style 2 makes the style change.
      s.Run(Frame(64, 44, 250));
      s.parts.settings.GazStyle = 2;
    }
    s.back.SetSize(64, c.resize ? 48 : 44);
    s.Run(Frame(64, c.resize ? 48 : 44, 250, c.resize));
    // A 48-row screen gives a 72-row strip; in both cases the red picture must have left the view.
    EXPECT_EQ(s.layer.GazBitmap[1].Height(), c.resize ? 72 : 66);
    EXPECT_TRUE(test::BoundsOf(s.back, test::IsRed).Empty());
  }
}

TEST(Slideshow, CoversTheScreenOnlyWhenScrollingOpaquely) {
  struct Case {
    bool useGaz;
    int files, style, opacity, format;
    bool covers;
  };
  // The first row covers the screen: slideshow on, one file, style 2, opacity 100 and format 0.
  // Each other row changes one of these and does not cover.
  const Case cases[] = {
      {true, 1, 2, 100, 0, true},  {true, 0, 2, 100, 0, false}, {false, 1, 2, 100, 0, false},
      {true, 1, 0, 100, 0, false}, {true, 1, 2, 90, 0, false},  {true, 1, 2, 100, 1, false},
  };
  for (const Case& c : cases) {
    test::SceneParts parts;
    parts.settings.UseGaz = c.useGaz;
    parts.settings.GazStyle = c.style;
    parts.settings.bTransA = c.opacity;
    parts.settings.bTransB = c.format;
    parts.ImageFiles.assign(c.files, "a.jpg");
    EXPECT_EQ(SlideshowLayer::CoversScreen(parts.View()), c.covers)
        << c.useGaz << c.files << c.style << c.opacity << c.format;
  }
}

TEST(BlendDraw, OpacityAndSourceAlphaFormat) {
  // A red source over grey 100: constant alpha mixes; the source-alpha format
  // takes the source's alpha as 0 and adds the scaled picture.
  struct Case {
    int opacity, format;
    Colour expected;
  };
  // Format 0 at 50 gives R 100 + (255 - 100) * 50 / 100 = 177 and G 100 * 50 / 100 = 50. Format 1
  // adds, so R 100 + 255 is held at 255; at 50, R is 100 + 127 = 227 and G stays 100. Opacity 150
  // acts as 100 and -20 as 0.
  const Case cases[] = {
      {100, 0, RGB(255, 0, 0)},     {50, 0, RGB(177, 50, 50)},   {0, 0, RGB(100, 100, 100)},
      {100, 1, RGB(255, 100, 100)}, {50, 1, RGB(227, 100, 100)}, {150, 0, RGB(255, 0, 0)},
      {-20, 0, RGB(100, 100, 100)},
  };
  Canvas src(4, 4);
  src.SetBrushColour(RGB(255, 0, 0));
  src.FillRect(0, 0, 4, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.opacity << "/" << c.format);
    // The whole-picture form and the rectangle form must give the same pixels.
    for (bool rect : {false, true}) {
      Canvas dest(8, 8);
      dest.SetBrushColour(RGB(100, 100, 100));
      dest.FillRect(0, 0, 8, 8);
      if (rect) {
        BlendDrawRect(dest, 2, 2, 6, 6, src, 0, 0, 4, 4, c.opacity, c.format);
      } else {
        BlendDraw(dest, 2, 2, src, c.opacity, c.format);
      }
      const Colour got = dest.Pixel(3, 3);
      EXPECT_NEAR(test::R(got), test::R(c.expected), 1);
      EXPECT_NEAR(test::G(got), test::G(c.expected), 1);
      EXPECT_NEAR(test::B(got), test::B(c.expected), 1);
      // Pixel (1, 1) lies outside the 2..5 area drawn to, so it must keep the grey.
      EXPECT_EQ(dest.Pixel(1, 1), RGB(100, 100, 100));
    }
  }
}

}  // namespace
}  // namespace quib
