/*
 * Tests MascotLayer's banner and its mascot sprites on small canvases. Stage builds a banner that
 * is red on the left and blue on the right, plus a red square inside an 8 x 8 cell keyed in
 * magenta, so mirroring, position and key transparency can be read from pixel colours. Drawing
 * goes through DrawBanner and DrawMascots with the scene parts' view. The tests also read the
 * layer's public state (BannerOffset, BannerStep, MascotX and MascotY) after runs of 15 ms frames,
 * so results depend on frame counts and on the size-changed flag passed with a frame.
 */
#include "render/mascot_layer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/layer_fixtures.h"

namespace quib {
namespace {

using test::Frame;

// Pixels of the sprite in the Key colour are left out when it is drawn.
constexpr Colour Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), Key = RGB(255, 0, 255);

struct Stage {
  test::SceneParts parts;
  MascotLayer layer;
  Canvas back;
  Stage(int w, int h) : back(w, h) {
    // Banner: left half red, right half blue, so mirroring shows.
    parts.banner.SetSize(200, 50);
    parts.banner.SetBrushColour(Red);
    parts.banner.FillRect(0, 0, 100, 50);
    parts.banner.SetBrushColour(Blue);
    parts.banner.FillRect(100, 0, 200, 50);
    // Sprite: a red 4 x 4 square in the middle of a keyed 8 x 8 cell.
    parts.mascot.SetSize(8, 8);
    parts.mascot.SetBrushColour(Key);
    parts.mascot.FillRect(0, 0, 8, 8);
    parts.mascot.SetBrushColour(Red);
    parts.mascot.FillRect(2, 2, 6, 6);
  }
  void Banner(const FrameValues& f) { layer.DrawBanner(back, f, parts.View()); }
  void Mascots(const FrameValues& f) { layer.DrawMascots(back, f, parts.View()); }
  void Clear() {
    back.SetBrushColour(RGB(20, 20, 20));
    back.FillRect(0, 0, back.Width(), back.Height());
  }
};

TEST(Banner, SpinsToALineAndBackMirroredWith15MsFrames) {
  Stage s(400, 300);
  const auto red = [](Colour p) { return p == Red; };
  const auto blue = [](Colour p) { return p == Blue; };
  for (int frame = 1; frame <= 401; ++frame) {
    s.Clear();
    s.Banner(Frame(400, 300, 15));
    // The 200 x 50 banner on a 400-wide canvas spans columns 100 .. 299, from row 10 to row 59.
    if (frame == 1) {  // full width, centred, top at row 10
      EXPECT_EQ(test::BoundsOf(s.back, red).left, 100);
      EXPECT_EQ(test::BoundsOf(s.back, blue).right, 299);
      EXPECT_EQ(test::BoundsOf(s.back, red).top, 10);
      EXPECT_EQ(test::BoundsOf(s.back, red).bottom, 59);
    } else if (frame == 201) {  // edge on: nothing shows
      EXPECT_EQ(test::CountPixels(s.back, red) + test::CountPixels(s.back, blue), 0);
    } else if (frame == 401) {  // full width, mirrored
      EXPECT_EQ(test::BoundsOf(s.back, blue).left, 100);
      EXPECT_EQ(test::BoundsOf(s.back, red).right, 299);
      EXPECT_EQ(test::CountPixels(s.back, blue), 100 * 50);
    }
  }
}

TEST(Banner, StepIsTakenFromTheFrameTimeAtEachBounce) {
  Stage s(400, 300);
  for (int frame = 0; frame < 400; ++frame) s.Banner(Frame(400, 300, 15));
  // Each 15 ms frame moves the offset 0.5, so 400 frames reach 200. At frame 201 the offset is 100
  // (edge on), and at frame 401 it is 200 (mirrored).
  EXPECT_FLOAT_EQ(s.layer.BannerOffset, 200.0f);
  s.Banner(Frame(400, 300, 30));  // bounces with a 30 ms frame
  // The bounce sets the step from this frame's time: 30 ms gives a magnitude of 1, twice the 0.5
  // of a 15 ms frame, with the sign turned.
  EXPECT_FLOAT_EQ(s.layer.BannerStep, -1.0f);
  EXPECT_FLOAT_EQ(s.layer.BannerOffset, 199.5f);
  s.Banner(Frame(400, 300, 15));  // the speed holds until the next bounce
  // The next frame is 15 ms but still moves by the full step of 1.
  EXPECT_FLOAT_EQ(s.layer.BannerOffset, 198.5f);
}

TEST(Mascots, PairsStartInTheTopCornersAndStayMirroredAboutTheCentre) {
  Stage s(320, 200);
  s.parts.ShowObject = true;
  s.Clear();
  // The size-changed flag on the first frame places every mascot in its corner.
  s.Mascots(Frame(320, 200, 15, true));
  // The first frame draws every sprite in its corner, without the keyed pixels.
  EXPECT_EQ(s.back.Pixel(0, 0), RGB(20, 20, 20));
  // The sprite's corner pixel is keyed and leaves the background, while (3, 3) lies in the red
  // square. The right corner sprite starts at x = 320 - 8 = 312.
  EXPECT_EQ(s.back.Pixel(3, 3), Red);
  EXPECT_EQ(s.back.Pixel(312 + 3, 3), Red);
  EXPECT_EQ(s.back.Pixel(319, 0), RGB(20, 20, 20));
  EXPECT_EQ(test::CountPixels(s.back, [](Colour p) { return p == Key; }), 0);
  for (int frame = 0; frame < 3000; ++frame) {
    s.Mascots(Frame(320, 200, 15));
    for (int t = 0; t < 8; ++t) {
      // The eight pairs (indices 0 .. 15) mirror each other, so each pair's x values add up to
      // 312, within float drift over 3000 frames. The y bounds are 0 .. 200 - 8.
      ASSERT_NEAR(s.layer.MascotX[2 * t] + s.layer.MascotX[2 * t + 1], 320 - 8, 0.02)
          << "pair " << t << " frame " << frame;
      ASSERT_FLOAT_EQ(s.layer.MascotY[2 * t], s.layer.MascotY[2 * t + 1]);
      ASSERT_GE(s.layer.MascotX[2 * t], 0);
      ASSERT_LE(s.layer.MascotX[2 * t], 312);
      ASSERT_GE(s.layer.MascotY[2 * t], 0);
      ASSERT_LE(s.layer.MascotY[2 * t], 192);
    }
  }
}

TEST(Mascots, RestartFromTheCornersWhenShownAgainOrResized) {
  struct Case {
    const char* name;
    std::vector<bool> shown;  // ShowObject on the frames after the first ten
    bool resize;
    bool restarted;
  };
  const Case cases[] = {
      {"off then on", {false, true}, false, true},
      {"off and on between two frames", {true}, false, false},
      {"resized", {true}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stage s(320, 200);
    s.parts.ShowObject = true;
    for (int i = 0; i < 10; ++i) s.Mascots(Frame(320, 200, 15, i == 0));
    for (size_t i = 0; i < c.shown.size(); ++i) {
      s.parts.ShowObject = c.shown[i];
      const bool last = i + 1 == c.shown.size();
      // Only the last extra frame may carry the size-changed flag.
      s.Mascots(Frame(320, 200, 15, last && c.resize));
    }
    // Drawn at the corner, then moved one 15 ms step: factor 1 moves 320 * 15 / 20480.
    const float step = 320.0f * 15 / 20480;
    // A restarted mascot has moved one step since the corner. One that was not restarted has moved
    // for all 11 frames since the first, because the first frame placed it without moving it.
    if (c.restarted) {
      EXPECT_FLOAT_EQ(s.layer.MascotX[0], step);
      EXPECT_FLOAT_EQ(s.layer.MascotX[1], 312 - step);
    } else {
      EXPECT_FLOAT_EQ(s.layer.MascotX[0], 11 * step);
    }
  }
}

TEST(Mascots, HiddenMascotsDrawNothingAndKeepTheirPlaces) {
  Stage s(320, 200);
  s.parts.ShowObject = true;
  for (int i = 0; i < 5; ++i) s.Mascots(Frame(320, 200, 15, i == 0));
  const float x = s.layer.MascotX[5];
  s.parts.ShowObject = false;
  s.Clear();
  s.Mascots(Frame(320, 200, 15));
  EXPECT_EQ(test::CountPixels(s.back, [](Colour p) { return p == Red; }), 0);
  // A hidden frame leaves the positions untouched.
  EXPECT_EQ(s.layer.MascotX[5], x);
}

TEST(Mascots, SpriteLargerThanTheWindowStaysPartlyOutsideWithoutHarm) {
  Stage s(40, 30);
  s.parts.mascot.SetSize(64, 64);
  s.parts.ShowObject = true;
  // With a 64-pixel sprite, the window minus the sprite is negative, and the positions must stay
  // finite over 200 frames.
  for (int i = 0; i < 200; ++i) s.Mascots(Frame(40, 30, 15, i == 0));
  for (int i = 0; i < MascotLayer::MascotCount; ++i) {
    EXPECT_TRUE(std::isfinite(s.layer.MascotX[i]));
    EXPECT_TRUE(std::isfinite(s.layer.MascotY[i]));
  }
}

}  // namespace
}  // namespace quib
