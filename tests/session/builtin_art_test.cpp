// The title banner and the mascot sprite are compiled into the program; a
// "quib.bmp" beside the pictures replaces the sprite when it is a picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>

#include "platform/files.h"
#include "platform/hostile_files.h"
#include "support/session_rig.h"

// The resources live in the shell's static library: registered by hand, as the program does.
static void InitResources() {
  Q_INIT_RESOURCE(resources);
}

namespace quib {
namespace {

// The PNG of the source tree, decoded by Qt alone.
QImage SourcePicture(const char* name) {
  QImage img(QStringLiteral(QUIB_SOURCE_DIR "/resources/") + QString::fromLatin1(name));
  EXPECT_FALSE(img.isNull()) << name;
  return img.convertToFormat(QImage::Format_RGB32);
}

uint32_t At(const Canvas& c, int x, int y) {
  return c.Bits()[static_cast<size_t>(y) * static_cast<size_t>(c.BytesPerLine() / 4) +
                  static_cast<size_t>(x)] &
         0xFFFFFFu;
}

// Pixels where the canvas differs from the picture; -1 when the sizes differ.
int DifferentPixels(const Canvas& c, const QImage& img) {
  if (c.Width() != img.width() || c.Height() != img.height()) return -1;
  int different = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) different += At(c, x, y) != (img.pixel(x, y) & 0xFFFFFFu);
  return different;
}

struct ArtFixture : ::testing::Test, test::SessionRig {
  void SetUp() override { InitResources(); }

  // The saver started on a screen width wide, with its pictures in dir.
  const SaverSession& Start(int width) {
    SaverSetup setup;
    setup.width = width;
    setup.height = width * 3 / 4;
    return Create(setup, "[Option]\nUseGaz=0\nImages=" + dir.path() + "/\n");
  }
};

TEST_F(ArtFixture, BuiltInPicturesLoadWithTheirPixels) {
  for (const char* name : {"banner.png", "mascot.png"}) {
    Canvas c;
    ASSERT_TRUE(c.LoadImageFile(std::string(":/") + name)) << name;
    EXPECT_EQ(DifferentPixels(c, SourcePicture(name)), 0) << name;
  }
  Canvas c(3, 3);
  EXPECT_FALSE(c.LoadImageFile(":/missing.png"));
  EXPECT_EQ(c.Width(), 3);
}

TEST_F(ArtFixture, TheSaverShowsTheBuiltInBannerAndMascot) {
  const QImage mascot = SourcePicture("mascot.png");
  // At a twentieth of the screen the sprite keeps its own size.
  const SaverSession& saver = Start(20 * mascot.width());
  EXPECT_EQ(DifferentPixels(saver.banner(), SourcePicture("banner.png")), 0);
  EXPECT_EQ(DifferentPixels(saver.mascot(), mascot), 0);
}

TEST_F(ArtFixture, TheScaledMascotIsMadeOfTheSpritesPixels) {
  const QImage mascot = SourcePicture("mascot.png");
  const Canvas& m = Start(1024).mascot();
  ASSERT_EQ(m.Width(), 1024 / 20);
  ASSERT_EQ(m.Height(), 1024 / 20);
  // Whatever the rounding of the stretch, each pixel comes from the sprite
  // pixel under it or from a neighbour of that one.
  int strays = 0;
  for (int y = 0; y < m.Height(); ++y) {
    for (int x = 0; x < m.Width(); ++x) {
      const int sx = x * mascot.width() / m.Width(), sy = y * mascot.height() / m.Height();
      bool found = false;
      for (int ny = std::max(sy - 1, 0); ny <= std::min(sy + 1, mascot.height() - 1); ++ny)
        for (int nx = std::max(sx - 1, 0); nx <= std::min(sx + 1, mascot.width() - 1); ++nx)
          found = found || At(m, x, y) == (mascot.pixel(nx, ny) & 0xFFFFFFu);
      strays += !found;
    }
  }
  EXPECT_EQ(strays, 0);
}

TEST_F(ArtFixture, OnlyAPictureFileNamedQuibBmpReplacesTheMascot) {
  const QImage mascot = SourcePicture("mascot.png");
  QImage own(5, 4, QImage::Format_RGB32);
  own.fill(QColor(1, 2, 3));
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(own.save(&buffer, "BMP"));
  const std::string bytes(bmp.constData(), static_cast<size_t>(bmp.size()));

  const std::string quib = dir.File("quib.bmp");
  {
    test::TempDir others;
    test::HostileFiles hostile(others, bytes, MaxPictureFileBytes);
    for (const auto& f : hostile.files) {
      ::unlink(quib.c_str());
      ASSERT_EQ(::symlink(f.path.c_str(), quib.c_str()), 0) << f.kind;
      EXPECT_EQ(DifferentPixels(Start(20 * mascot.width()).mascot(), mascot), 0) << f.kind;
    }
  }
  ::unlink(quib.c_str());
  dir.Write("quib.bmp", bytes);
  EXPECT_EQ(DifferentPixels(Start(20 * mascot.width()).mascot(), own), 0);
}

}  // namespace
}  // namespace quib
