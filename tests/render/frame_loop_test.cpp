#include "render/frame_loop.h"

#include <gtest/gtest.h>

#include "render/layer_fixtures.h"

namespace quib {
namespace {

TEST(FrameLoop, ResizeReportsEachSizeChangeOnce) {
  FrameLoop loop;
  EXPECT_TRUE(loop.Resize(64, 48));
  EXPECT_EQ(loop.BackBuffer.Width(), 64);
  EXPECT_EQ(loop.BackBuffer.Height(), 48);
  EXPECT_FALSE(loop.Resize(64, 48));
  EXPECT_TRUE(loop.Resize(96, 48));
  EXPECT_EQ(loop.BackBuffer.Width(), 96);
  EXPECT_FALSE(loop.Resize(96, 48));
}

TEST(FrameLoop, BackgroundBlockClearsToBlack) {
  FrameLoop loop;
  test::SceneParts parts;
  parts.settings.iBackT = 0;
  loop.Resize(64, 48);
  loop.BackBuffer.SetBrushColour(0xFFFFFF);
  loop.BackBuffer.FillRect(0, 0, 64, 48);
  loop.Compose(test::Frame(64, 48, 15, true), parts.View());
  EXPECT_EQ(loop.BackBuffer.Pixel(10, 10) & 0xFFFFFF, 0u);
}

TEST(FrameSkip, OpaqueVerticalScrollCoversTheScreen) {
  struct Case {
    bool useGaz;
    bool havePictures;
    int style, transA, transB;
    bool covers;
  };
  const Case cases[] = {
      {true, true, 2, 100, 0, true},   {true, true, 2, 90, 0, false},
      {true, true, 2, 100, 1, false},  {true, true, 5, 100, 0, false},
      {true, false, 2, 100, 0, false}, {false, true, 2, 100, 0, false},
  };
  for (const Case& c : cases) {
    test::SceneParts parts;
    parts.settings.UseGaz = c.useGaz;
    if (c.havePictures) parts.ImageFiles = {"/x/a.jpg"};
    parts.settings.GazStyle = c.style;
    parts.settings.bTransA = c.transA;
    parts.settings.bTransB = c.transB;
    EXPECT_EQ(SlideshowLayer::CoversScreen(parts.View()), c.covers) << c.style << " " << c.transA;
  }
}

TEST(FrameLoop, ComposesTheLayersInTheirOrderOnItsOwnGenerator) {
  // A scene where every layer draws and most of them draw from the generator,
  // so that a layer moved in the order changes the pixels.
  constexpr int W = 320, H = 240;
  test::SceneParts parts;
  parts.settings.iBackT = 2;
  parts.settings.iNoiseT = 2;
  parts.settings.Debug = true;
  parts.ShowObject = true;
  parts.Season = 4;
  parts.MessageText = "Master Volume : 40";
  parts.banner.SetSize(200, 50);
  parts.banner.SetBrushColour(RGB(40, 30, 120));
  parts.banner.FillRect(0, 0, 200, 50);
  parts.mascot.SetSize(32, 32);
  parts.mascot.SetBrushColour(RGB(255, 0, 255));  // the key colour
  parts.mascot.FillRect(0, 0, 32, 32);
  parts.mascot.SetBrushColour(RGB(200, 210, 230));
  parts.mascot.FillRect(2, 2, 30, 30);

  FrameLoop loop;
  loop.Resize(W, H);
  // Qt smooths a glyph a little differently the first time it draws it: an
  // identical loop one step ahead puts every glyph of the frame in the cache.
  FrameLoop warmUp;
  warmUp.Resize(W, H);
  // The reference: fresh layers called by hand in the order of the frame.
  BackgroundLayer background;
  MascotLayer mascots;
  NoiseLayer noise;
  GreetingLayer greeting;
  LyricsDisplay lyrics;
  Overlays overlays;
  Canvas back(W, H);
  Random random;
  const Random unused = parts.random;
  for (int frame = 0; frame < 3; ++frame) {
    const FrameValues f = test::Frame(W, H, 15, frame == 0, 1000 + 15 * frame);
    warmUp.Compose(f, parts.View());
    loop.Compose(f, parts.View());

    Scene scene = parts.View();
    scene.random = &random;
    back.SetBrushStyle(BrushStyle::Solid);
    back.SetBrushColour(0);
    back.FillRect(0, 0, W, H);
    mascots.DrawBanner(back, f, scene);
    background.Draw(back, f, scene);
    back.SetBrushStyle(BrushStyle::Clear);
    mascots.DrawMascots(back, f, scene);
    noise.Draw(back, f, scene);
    back.SetBrushStyle(BrushStyle::Clear);
    greeting.Draw(back, f, scene);
    lyrics.DrawLyricLines(back, f, scene);
    overlays.DrawOverlays(back, f, scene, lyrics);

    int differing = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) differing += loop.BackBuffer.Pixel(x, y) != back.Pixel(x, y);
    EXPECT_EQ(differing, 0) << "frame " << frame;
  }
  EXPECT_EQ(loop.random.State(), random.State());
  EXPECT_NE(random.State(), Random().State());
  EXPECT_EQ(parts.random.State(), unused.State());
}

TEST(Random, FirstValuesOfTheSharedGenerator) {
  Random r;
  // state 1 -> 22695478 -> ...: the sequence every run draws.
  uint32_t s = 1;
  for (int i = 0; i < 5; ++i) {
    s = s * 22695477u + 1u;
    EXPECT_EQ(r.Next(), static_cast<int>((s >> 16) & 0x7FFF));
  }
  Random fresh;
  EXPECT_EQ(fresh.Next(), 346);
}

}  // namespace
}  // namespace quib
