#include "render/frame_loop.h"

#include <gtest/gtest.h>

#include "lyrics/lyrics_format.h"
#include "render/layer_fixtures.h"
#include "support/test_support.h"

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

// The frame clears only what the last frame in the same pixels drew. Any
// drawing that went unnoted would stay on screen as a trail: every layer in
// every style, composed for seconds, must give exactly the frames of a loop
// that clears the whole screen each time, also when the pixels alternate
// between two buffers as a double-buffered presenter has them.
TEST(FrameLoop, ClearingOnlyTheDamageGivesTheFramesOfAFullClear) {
  constexpr int W = 320, H = 240;
  test::TempDir dir;
  const std::string a = dir.File("a.jpg"), b = dir.File("b.jpg");
  ASSERT_TRUE(test::WritePictureJpeg(a, 200, 150, 20));
  ASSERT_TRUE(test::WritePictureJpeg(b, 120, 160, 200));
  struct Case {
    const char* name;
    int backT, noiseT, gazStyle, transA;  // gazStyle 0: no pictures
    bool mascots, debug, lyrics;
    int season;
    bool alternate;  // two pixel buffers taking turns
    int textBack = 0;
  };
  const Case cases[] = {
      {"stars, scroll", 2, 0, 2, 100, false, false, false, 0, false},
      {"laser, tiles, cinema", 3, 1, 3, 100, false, false, false, 0, false},
      {"ripple, cross-fade, digital, mascots", 4, 2, 5, 50, true, false, false, 0, false},
      {"cycling, crossing, text", 1, 0, 1, 70, true, true, true, 4, false},
      {"centred slides, debug, two buffers", 1, 2, 4, 100, true, true, true, 1, true},
      {"opaque scroll under text, two buffers", 0, 0, 2, 100, false, false, true, 0, true},
      // Opaque pictures and fills stand in for the clear under them.
      {"stars under an opaque cross-fade, a black band", 2, 0, 5, 100, true, false, true, 0, false,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SceneParts parts;
    parts.settings.iBackT = c.backT;
    parts.settings.iNoiseT = c.noiseT;
    parts.settings.UseGaz = c.gazStyle > 0;
    parts.settings.GazStyle = c.gazStyle;
    parts.settings.bTransA = c.transA;
    if (c.gazStyle > 0) parts.ImageFiles = {a, b};
    parts.settings.Debug = c.debug;
    parts.settings.TextBack = c.textBack;
    parts.ShowObject = c.mascots;
    parts.Season = c.season;
    parts.mascot.SetSize(32, 32);
    parts.mascot.SetBrushColour(RGB(200, 210, 230));
    parts.mascot.FillRect(2, 2, 30, 30);
    if (c.lyrics) {
      parts.settings.UseMessage = true;
      parts.lyrics.LyricLines = {"[00:01:00]Walk[00:01:50]ing[00:02:00] un[00:02:50]der",
                                 "[00:03:00]star[00:03:75]light", ""};
      parts.lyrics.LineTimes = {"[00:01:00]", "[00:03:00]", "[00:05:00]"};
      parts.lyrics.LyricTagType = kTagKaraoke;
      parts.SongLength = 6000;
      parts.MessageText = "Master Volume : 40|NextMessage : 1";
    }
    FrameLoop warmUp, damage, full;
    full.DamageClear = false;
    for (FrameLoop* l : {&warmUp, &damage, &full}) l->Resize(W, H);
    // The second buffer of a presenter that swaps two.
    Canvas other(W, H);
    for (int frame = 0; frame < 420; ++frame) {
      const FrameValues f = test::Frame(W, H, 15, frame == 0, 1000 + 15 * frame);
      parts.LyricClock = parts.PlayPosition = 15 * frame;
      if (c.lyrics) parts.SelectLine();
      if (c.alternate && frame > 0) std::swap(damage.BackBuffer, other);
      // Glyphs drawn for the first time are smoothed a little differently:
      // a loop one step ahead draws each of them first.
      warmUp.Compose(f, parts.View());
      damage.Compose(f, parts.View());
      full.Compose(f, parts.View());
      int differing = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          differing += damage.BackBuffer.Pixel(x, y) != full.BackBuffer.Pixel(x, y);
      ASSERT_EQ(differing, 0) << "frame " << frame;
    }
    EXPECT_TRUE(damage.BackBuffer.TracksDamage());
  }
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
