// The other monitors' frames: the saver's backgrounds at their own size on
// the main frame's clock, and never its words, message or panels.
#include <gtest/gtest.h>

#include <string>

#include "support/session_rig.h"

namespace quib {
namespace {

TEST(CoverFrames, ShowTheLookWithoutTheWords) {
  test::SessionRig rig;
  rig.dir.Write("song.mp3", "");
  rig.dir.Write("song_t.txt", "[00:00:00]Hello\r\n");
  rig.player.length = 20000;
  SaverSetup setup;
  setup.width = 96;
  setup.height = 64;
  FrameLoop cover;
  ASSERT_NO_FATAL_FAILURE(rig.Start(setup,
                                    "[Option]\nUseBGM=1\nBGM=" + rig.dir.File("song.mp3") +
                                        "\nUseMessage=1\nMESSAGE=" + rig.dir.File("song_t.txt") +
                                        "\nDebug=1\n[Effect]\niBackT=2\n",
                                    1000));
  EXPECT_FALSE(rig.session->ComposeCover(cover, 80, 48));  // no frame yet
  rig.player.position = 500;
  ASSERT_TRUE(rig.Step(15));
  ASSERT_TRUE(rig.Step(15));
  ASSERT_EQ(rig.session->frames().lyrics.Cache().LineRaw, "[00:00:00]Hello");

  ASSERT_TRUE(rig.session->ComposeCover(cover, 80, 48));
  EXPECT_EQ(cover.BackBuffer.Width(), 80);
  EXPECT_EQ(cover.BackBuffer.Height(), 48);
  EXPECT_EQ(cover.lyrics.Cache().LineRaw, "");
  // The background is drawn there: not every pixel is black.
  bool drawn = false;
  for (int y = 0; y < 48 && !drawn; ++y)
    for (int x = 0; x < 80 && !drawn; ++x) drawn = cover.BackBuffer.Pixel(x, y) != 0;
  EXPECT_TRUE(drawn);
  // And the session's own settings keep their words and panel.
  EXPECT_TRUE(rig.session->settings().UseMessage);
  EXPECT_TRUE(rig.session->settings().Debug);
}

}  // namespace
}  // namespace quib
