// Drawing into a window a screen-saver daemon or a locker gave us: they own
// the keys, the pointer and the end, so none of ours apply, and the greeting
// does not point at keys that never arrive.
#include <gtest/gtest.h>

#include <string>

#include "input/virtual_keys.h"
#include "support/session_rig.h"

namespace quib {
namespace {

TEST(DaemonWindow, LeavesKeysAndEndingToTheDaemon) {
  test::SessionRig rig;
  SaverSetup setup;
  setup.width = 96;
  setup.height = 64;
  setup.daemonWindow = true;
  rig.player.length = 20000;
  ASSERT_NO_FATAL_FAILURE(rig.Start(setup,
                                    "[Setting]\nStopOnKey=1\nStopOnMouseMove=1\n"
                                    "[Option]\nUseBGM=1\nBGM=" +
                                        rig.dir.Write("song.mp3", "") +
                                        "\nTimeTag=1\nUsePass=1\nPassword=X\n",
                                    1000));
  const Settings& s = rig.session->settings();
  EXPECT_FALSE(s.StopOnKey);
  EXPECT_FALSE(s.StopOnMouseMove);
  EXPECT_FALSE(s.TimeTag);
  EXPECT_FALSE(s.UsePass);
  EXPECT_EQ(rig.session->MessageText(), AboutText(false));
  rig.session->FormKeyDown(Vk6, false);
  rig.session->FormKeyDown(VkEscape, false);
  EXPECT_EQ(s.BGM, rig.dir.File("song.mp3"));
  EXPECT_EQ(rig.shell.closeRequests, 0);
}

}  // namespace
}  // namespace quib
