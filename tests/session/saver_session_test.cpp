/*
 * Tests SaverSession by creating a session from settings text, a run mode and a screen size, and
 * then firing its form events: mouse move, mouse up, key down, close query and destroy. Checks
 * cover the fake shell's close requests, the loaded settings, the mixer value, the mascot size and
 * the caption. SeasonOf is also tested on its own.
 */
#include "session/saver_session.h"

#include <gtest/gtest.h>

#include <string>

#include "input/virtual_keys.h"
#include "support/session_rig.h"

namespace quib {
namespace {

struct SessionFixture : ::testing::Test, test::SessionRig {
  // The cursor starts at (500, 400), the point the mouse-move cases measure from. Calling Create
  // again in a test replaces the session.
  void Create(const std::string& ini, RunMode mode = RunMode::Saver, int width = 1024) {
    SaverSetup setup;
    setup.mode = mode;
    setup.width = width;
    setup.height = 768;
    setup.cursor = Point{500, 400};
    SessionRig::Create(setup, ini);
  }
};

TEST_F(SessionFixture, MouseMoveBeyond64PixelsOnEitherAxisAsksToClose) {
  Create("");
  struct Case {
    Point p;
    int closes;
  };
  // A move of 64 on both axes stays open. A move of 65 on either axis, such as x to 565 or y to
  // 335, asks to close.
  const Case cases[] = {{{564, 464}, 0}, {{436, 336}, 0}, {{565, 400}, 1}, {{500, 335}, 1}};
  for (const Case& c : cases) {
    shell.closeRequests = 0;
    session->FormMouseMove(c.p);
    EXPECT_EQ(shell.closeRequests, c.closes) << c.p.x << "," << c.p.y;
  }
}

TEST_F(SessionFixture, TimeTagModeIgnoresTheMouseMoveButNotTheClick) {
  Create("[Option]\nTimeTag=1\n");
  session->FormMouseMove(Point{900, 700});
  EXPECT_EQ(shell.closeRequests, 0);
  session->FormMouseUp();
  EXPECT_EQ(shell.closeRequests, 1);
}

TEST_F(SessionFixture, StopFlagsOff) {
  Create("[Setting]\nStopOnMouseMove=0\nStopOnMouseClick=0\n");
  session->FormMouseMove(Point{900, 700});
  session->FormMouseUp();
  EXPECT_EQ(shell.closeRequests, 0);
}

TEST_F(SessionFixture, PasswordTurnsEveryCloseIntoThePrompt) {
  Create("[Option]\nUsePass=1\nPassword=ABC\n");
  // A refused close brings up the prompt, and from then on keys are typed into it.
  EXPECT_FALSE(session->FormCloseQuery());
  // The prompt is up: keys are typed into it instead of running commands.
  session->FormKeyDown(VkD, false);
  EXPECT_FALSE(session->settings().Debug);
  session->FormKeyDown(VkBack, false);
  EXPECT_FALSE(session->FormCloseQuery());
  for (int key : {'A', 'B', 'C'})
    session->FormKeyDown(key, false);  // letter keys: their ASCII codes
  EXPECT_EQ(shell.closeRequests, 0);
  // The right password asks to close again, and now the close goes through.
  session->FormKeyDown(VkReturn, false);
  EXPECT_EQ(shell.closeRequests, 1);
  EXPECT_TRUE(session->FormCloseQuery());
}

// Preview turns off every stop condition, the music and time editing, and ignores UsePass.
TEST_F(SessionFixture, PreviewHasNoStopConditionsAndNoPassword) {
  Create("[Option]\nUsePass=1\nUseBGM=1\nTimeTag=1\n", RunMode::Preview);
  const Settings& s = session->settings();
  EXPECT_FALSE(s.StopOnKey);
  EXPECT_FALSE(s.StopOnMouseMove);
  EXPECT_FALSE(s.StopOnMouseClick);
  EXPECT_FALSE(s.UseBGM);
  EXPECT_FALSE(s.TimeTag);
  EXPECT_TRUE(session->FormCloseQuery());
}

TEST_F(SessionFixture, OnlyTheSaverModeGuardsClosingWithThePassword) {
  struct Case {
    RunMode mode;
    bool mayClose;
  };
  for (const Case& c : {Case{RunMode::Saver, false}, Case{RunMode::Preview, true},
                        Case{RunMode::Configure, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Create("[Option]\nUsePass=1\nPassword=ABC\n", c.mode);
    EXPECT_EQ(session->FormCloseQuery(), c.mayClose);
    EXPECT_EQ(session->MessageText(), c.mayClose ? "" : "Please, enter password to escape.");
  }
}

TEST_F(SessionFixture, MissingFilesSwitchTheirFeaturesOff) {
  std::string song = dir.Write("song.wav", "x");
  // The song exists, so UseBGM stays on. The lyrics file and the image folder do not, so those
  // features are switched off.
  Create("[Option]\nUseBGM=1\nBGM=" + song + "\nUseMessage=1\nMESSAGE=" + dir.File("none.txt") +
         "\nUseGaz=1\nImages=" + dir.File("nowhere") + "\n");
  EXPECT_TRUE(session->settings().UseBGM);
  EXPECT_FALSE(session->settings().UseMessage);
  EXPECT_FALSE(session->settings().UseGaz);
}

TEST_F(SessionFixture, BuiltInMascotIsScaledToAWentiethOfTheWidth) {
  Create("", RunMode::Saver, 1024);
  // 1024 / 20 is 51.2, which gives 51 on each side.
  EXPECT_EQ(session->mascot().Width(), 51);
  EXPECT_EQ(session->mascot().Height(), 51);
}

TEST_F(SessionFixture, VolumeIsSetAtStartAndPutBackAtTheEnd) {
  mixer.raw = 30000;  // 46 %
  Create("[Option]\nSetVolume=1\nVolume=20\n");
  // Setting 20 % writes 65535 * 20 / 100 = 13107.
  EXPECT_EQ(mixer.raw, 65535u * 20 / 100);
  session->FormDestroy();
  // The start value is put back as its percentage, 65535 * 46 / 100 = 30146, not as the raw 30000.
  EXPECT_EQ(mixer.raw, 65535u * 46 / 100);
}

TEST_F(SessionFixture, AVolumeThatCouldNotBeReadIsNotWrittenBackAsZero) {
  // The control reads as nothing at start (empty range) but takes writes.
  mixer.minRaw = mixer.maxRaw = 0;
  Create("[Option]\nSetVolume=1\nVolume=20\n");
  // The range is widened only after start, so the read at start failed. Destroy must then write
  // nothing, and 40000 stays.
  mixer.maxRaw = 65535;
  mixer.raw = 40000;
  session->FormDestroy();
  EXPECT_EQ(mixer.raw, 40000u);
}

TEST(Season, Dates) {
  struct Case {
    int month, day, season;
  };
  // 23 to 25 December give 4 and 1 January gives 1. Every other date shown gives 0.
  const Case cases[] = {{12, 22, 0}, {12, 23, 4}, {12, 24, 4}, {12, 25, 4},
                        {12, 26, 0}, {1, 1, 1},   {1, 2, 0},   {12, 31, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(SaverSession::SeasonOf(c.month, c.day), c.season) << c.month << "/" << c.day;
}

TEST_F(SessionFixture, CaptionIsTheDateNumberAndPreviewHasNoSeason) {
  clock.date = LocalDate{2026, 12, 24};
  Create("");
  // The caption is the month followed by the day, without padding: 12/24 gives "1224" and 1/1
  // gives "101".
  EXPECT_EQ(shell.caption, "1224");
  EXPECT_EQ(session->Season(), 4);
  clock.date = LocalDate{2027, 1, 1};
  Create("", RunMode::Preview);
  EXPECT_EQ(shell.caption, "101");
  EXPECT_EQ(session->Season(), 0);
}

}  // namespace
}  // namespace quib
