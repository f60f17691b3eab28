// Whole frames composed by the saver's own frame step at fixed clocks,
// compared with golden pictures in tests/golden/. Any change to what a frame
// draws shows here as a picture difference; on a mismatch the actual frame and
// a difference picture are written under the build tree and their paths printed.
//
// After an intended change of the drawing, rewrite the golden pictures and
// look at every one of them before committing:
//   QUIB_UPDATE_GOLDEN=1 test_session --gtest_filter='GoldenFrames*'
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "render/layer_fixtures.h"
#include "support/session_rig.h"

namespace quib {
namespace {

constexpr int W = 640, H = 360;
constexpr int FrameMs = 15;

// Two constant-alpha blends can stack on one pixel (the cross-fade draws both
// pictures), and the AVX2 blend kernel may round each a level away from the
// plain one, so a channel may move by 2 without anything having changed;
// 3 leaves one level spare. Text is rasterised by the same code on every
// build, but a handful of pixels are allowed beyond that for glyph edges of a
// slightly different font library. The limit is kept low on purpose: moving
// the karaoke wipe's edge by 2 pixels changes 28 pixels, and that must fail.
constexpr int ChannelTolerance = 3;
constexpr int OutlierLimit = W * H / 20000;

QImage ToImage(const Canvas& c) {
  QImage img(reinterpret_cast<const uchar*>(c.Bits()), c.Width(), c.Height(), c.BytesPerLine(),
             QImage::Format_RGB32);
  return img.copy();
}

struct Comparison {
  int outliers = 0;  // pixels with a channel beyond the tolerance
  int worst = 0;     // largest channel difference
  QImage diff;       // the actual frame dimmed, outliers in red, small differences in yellow
};

Comparison Compare(const QImage& actual, const QImage& golden) {
  Comparison r;
  r.diff = QImage(actual.size(), QImage::Format_RGB32);
  for (int y = 0; y < actual.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const QRgb* g = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(r.diff.scanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      const int delta =
          std::max({std::abs(qRed(a[x]) - qRed(g[x])), std::abs(qGreen(a[x]) - qGreen(g[x])),
                    std::abs(qBlue(a[x]) - qBlue(g[x]))});
      r.worst = std::max(r.worst, delta);
      if (delta > ChannelTolerance) {
        ++r.outliers;
        d[x] = qRgb(255, 0, 0);
      } else if (delta > 0) {
        d[x] = qRgb(255, 255, 0);
      } else {
        d[x] = qRgb(qRed(a[x]) / 4, qGreen(a[x]) / 4, qBlue(a[x]) / 4);
      }
    }
  }
  return r;
}

std::string GoldenPath(const std::string& name) {
  return std::string(QUIB_SOURCE_DIR) + "/tests/golden/" + name + ".png";
}

// Compares the frame with its golden picture, or rewrites the golden picture
// when QUIB_UPDATE_GOLDEN is set.
void ExpectMatchesGolden(const Canvas& frame, const std::string& name) {
  const QImage actual = ToImage(frame);
  const std::string goldenPath = GoldenPath(name);
  const char* update = std::getenv("QUIB_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(actual.save(QString::fromStdString(goldenPath), "PNG")) << goldenPath;
    return;
  }
  // Outside the temporary folders, which are removed when the test ends.
  const std::filesystem::path outDir = std::filesystem::path(QUIB_TEST_TMP) / "golden_frames";
  std::filesystem::create_directories(outDir);
  const std::string actualPath = (outDir / (name + "_actual.png")).string();
  const std::string diffPath = (outDir / (name + "_diff.png")).string();

  QImage golden;
  if (!golden.load(QString::fromStdString(goldenPath))) {
    actual.save(QString::fromStdString(actualPath), "PNG");
    ADD_FAILURE() << "no golden picture " << goldenPath << " (QUIB_UPDATE_GOLDEN=1 writes it); "
                  << "this frame: " << actualPath;
    return;
  }
  golden = golden.convertToFormat(QImage::Format_RGB32);
  if (golden.size() != actual.size()) {
    actual.save(QString::fromStdString(actualPath), "PNG");
    ADD_FAILURE() << name << ": golden is " << golden.width() << "x" << golden.height()
                  << ", frame is " << actual.width() << "x" << actual.height()
                  << "; this frame: " << actualPath;
    return;
  }
  const Comparison c = Compare(actual, golden);
  if (c.outliers > OutlierLimit) {
    actual.save(QString::fromStdString(actualPath), "PNG");
    c.diff.save(QString::fromStdString(diffPath), "PNG");
    ADD_FAILURE() << name << ": " << c.outliers << " pixels differ by more than "
                  << ChannelTolerance << " levels (at most " << OutlierLimit << " may), worst by "
                  << c.worst << "\n  golden: " << goldenPath << "\n  actual: " << actualPath
                  << "\n  difference: " << diffPath;
  }
}

// The saver as the window runs it, on a manual clock and a scripted player
// whose position moves with the clock.
struct GoldenFrames : ::testing::Test, test::SessionRig {
  // The manual clock's own date is New Year's Day, which has a greeting of its own.
  void Start(const std::string& ini, LocalDate today = LocalDate{2026, 6, 15}) {
    clock.date = today;
    SaverSetup setup;
    setup.mode = RunMode::Saver;
    setup.width = W;
    setup.height = H;
    setup.cursor = Point{W / 2, H / 2};
    // Tick 0 means "not started" to the frame step.
    SessionRig::Start(setup, ini, 1000000);
  }

  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
      if (player.playing) player.position += FrameMs;
      ASSERT_TRUE(Step(FrameMs));
    }
  }

  const Canvas& Frame() { return session->BackBuffer(); }
};

TEST_F(GoldenFrames, KaraokeWipeInTheMiddleOfALine) {
  // Pieces end at their tags; at 2.61 s "Walking un" is sung and "der" is a
  // fifth through, so the colour stops inside its first letter.
  const std::string lyrics = dir.Write("song_t.txt",
                                       "@TimeRatio=1.0\r\n"
                                       "[00:01:00]Walk[00:01:50]ing[00:02:00] un[00:02:50]der"
                                       "[00:03:00] star[00:03:75]light[00:04:50]\r\n"
                                       "[00:05:00]Ev[00:05:25]ery[00:05:50] lit[00:05:75]tle"
                                       "[00:06:00] light[00:06:50] says[00:07:00] hel"
                                       "[00:07:50]lo[00:08:50]\r\n");
  const std::string song = dir.Write("song.wav", "RIFF");
  player.length = 30000;
  ASSERT_NO_FATAL_FAILURE(Start("[Option]\nUseBGM=1\nBGM=" + song + "\nUseMessage=1\nMESSAGE=" +
                                lyrics + "\n[Effect]\niBackT=0\niFSizePer=200\n"));
  ASSERT_NO_FATAL_FAILURE(RunFrames(2610 / FrameMs));
  ASSERT_EQ(session->playback().LyricClock, 2610);
  ASSERT_EQ(session->CurrentLine(), 0);
  ExpectMatchesGolden(Frame(), "karaoke_wipe");
}

TEST_F(GoldenFrames, SlideshowCrossFadeHalfway) {
  // Two pictures of different size and colour, so that both show in the blend.
  const std::string pics = dir.path() + "/pics";
  std::filesystem::create_directories(pics);
  ASSERT_TRUE(test::WritePictureJpeg(pics + "/a.jpg", 320, 200, 20));
  ASSERT_TRUE(test::WritePictureJpeg(pics + "/b.jpg", 240, 240, 200));
  ASSERT_NO_FATAL_FAILURE(
      Start("[Option]\nUseGaz=1\nImages=" + pics + "\nGazStyle=5\n[Effect]\niBackT=0\n"));
  // The first picture fades in and stays; past 3 s the cycle restarts with the
  // second, which fades in over the first for 1 s. 34 frames into that: 51 %.
  ASSERT_NO_FATAL_FAILURE(RunFrames(201 + 34));
  ASSERT_EQ(session->frames().slideshow.ImageTime, 510);
  ExpectMatchesGolden(Frame(), "slideshow_crossfade");
}

TEST_F(GoldenFrames, ChristmasGreetingOverSpaceFlight) {
  ASSERT_NO_FATAL_FAILURE(Start("[Effect]\niBackT=2\n", LocalDate{2026, 12, 24}));
  // The greeting stays at full level until its last 2 s of 10.
  ASSERT_NO_FATAL_FAILURE(RunFrames(7800 / FrameMs));
  ASSERT_EQ(session->Season(), 4);
  ExpectMatchesGolden(Frame(), "christmas_greeting");
}

}  // namespace
}  // namespace quib
