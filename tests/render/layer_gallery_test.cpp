// Renders sample frames of the picture layers into PNGs for looking at:
//   QUIB_GALLERY_DIR=docs/gallery build/tests/test_render --gtest_filter='LayerGallery.*'
// Without QUIB_GALLERY_DIR the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "render/frame_loop.h"
#include "render/layer_fixtures.h"
#include "support/test_support.h"

namespace quib {
namespace {

constexpr int W = 960, H = 540;

struct Saver {
  test::SceneParts parts;
  FrameLoop loop;
  int frames = 0;

  Saver() {
    Canvas sprite;
    EXPECT_TRUE(sprite.LoadImageFile(QUIB_SOURCE_DIR "/resources/mascot.png"));
    parts.mascot.SetSize(W / 20, W / 20);
    parts.mascot.StretchFrom(0, 0, W / 20, W / 20, sprite, 0, 0, sprite.Width(), sprite.Height());
    EXPECT_TRUE(parts.banner.LoadImageFile(QUIB_SOURCE_DIR "/resources/banner.png"));
    parts.settings.iBackT = 0;
  }

  // A whole frame as the saver composes it; no lyrics, so the picture
  // layers are all there is to see.
  void Frame(int dt = 15) {
    const bool sizeChanged = loop.Resize(W, H);
    const FrameValues f = test::Frame(W, H, dt, sizeChanged, 1000 + frames * dt);
    ++frames;
    loop.Compose(f, parts.View());
  }
  void RunFor(int ms) {
    for (int t = 0; t < ms; t += 15) Frame();
  }
};

TEST(LayerGallery, Render) {
  const char* out = std::getenv("QUIB_GALLERY_DIR");
  if (!out) GTEST_SKIP() << "set QUIB_GALLERY_DIR to render the gallery";
  const std::string dir = out;
  test::TempDir pics;
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    files.push_back(pics.File("pic" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(test::WritePictureJpeg(files.back(), 640 - 80 * i, 420 - 40 * i, 70 * i + 10));
  }

  struct Shot {
    const char* name;
    std::function<void(Saver&)> setUp;
    int ms;
  };
  const auto pictures = [&](int style, int opacity) {
    return [&files, style, opacity](Saver& s) {
      s.parts.settings.UseGaz = true;
      s.parts.settings.GazStyle = style;
      s.parts.settings.bTransA = opacity;
      s.parts.ImageFiles = files;
    };
  };
  const Shot shots[] = {
      {"background_space", [](Saver& s) { s.parts.settings.iBackT = 2; }, 4000},
      {"background_laser", [](Saver& s) { s.parts.settings.iBackT = 3; }, 4000},
      {"background_ripple", [](Saver& s) { s.parts.settings.iBackT = 4; }, 4000},
      {"slideshow_centre", pictures(0, 100), 1200},
      {"slideshow_cross", pictures(1, 100), 3000},
      {"slideshow_scroll", pictures(2, 100), 9000},
      {"slideshow_tiles",
       [&](Saver& s) {
         pictures(3, 100)(s);
         s.parts.settings.iBackT = 4;
       },
       5000 + 4700},
      {"slideshow_slide", pictures(4, 100), 5000 + 4800},
      {"slideshow_fade_50",
       [&](Saver& s) {
         pictures(5, 50)(s);
         s.parts.settings.iBackT = 4;
       },
       3000 + 600},
      {"slideshow_additive_grey",
       [&](Saver& s) {
         pictures(0, 60)(s);
         s.parts.settings.bTransB = 1;
         s.parts.settings.MonoChro = true;
         s.parts.settings.iBackT = 3;
       },
       1500},
      {"noise_cinema",
       [&](Saver& s) {
         pictures(0, 100)(s);
         s.parts.settings.iNoiseT = 1;
       },
       1200},
      {"noise_digital",
       [&](Saver& s) {
         pictures(0, 100)(s);
         s.parts.settings.iNoiseT = 2;
       },
       1200},
      {"noise_interlace",
       [&](Saver& s) {
         pictures(0, 100)(s);
         s.parts.settings.iNoiseT = 3;
       },
       1200},
      {"mascots",
       [](Saver& s) {
         s.parts.settings.iBackT = 2;
         s.parts.ShowObject = true;
       },
       2500},
      {"christmas_eve",
       [](Saver& s) {
         s.parts.settings.iBackT = 2;
         s.parts.Season = 4;
       },
       7500},
      // The flakes start up to 20000 units above the screen and arrive one after another.
      {"christmas_snow", [](Saver& s) { s.parts.Season = 4; }, 100000},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    Saver s;
    shot.setUp(s);
    s.RunFor(shot.ms);
    EXPECT_TRUE(s.loop.BackBuffer.SavePng(dir + "/" + shot.name + ".png"));
  }
}

}  // namespace
}  // namespace quib
