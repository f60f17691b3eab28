/*
 * Tests FrameLoop::Timer1Timer, which a fixture drives through a SaverContext wired to a manual
 * clock, a fake media player and a null shell. The first step only records the tick. Each later
 * step returns true when it produces a frame, and LastFrame() then reports that frame's dt and
 * sizeChanged. The cases cover the tick count crossing 2^31 and wrapping at 2^32, repeated
 * milliseconds, a zero-width client area and the background clear. Two standalone tests check the
 * table behind SlideshowLayer::CoversScreen and the first values drawn from Random.
 */
#include "render/frame_loop.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/media_player.h"
#include "support/null_shell.h"

namespace quib {
namespace {

// UseMessage and UseBGM are switched off, so only the timing and the back buffer take part in
// these tests.
struct FrameFixture : ::testing::Test {
  FrameFixture() {
    ctx.clock = &clock;
    ctx.player = &player;
    ctx.shell = &shell;
    ctx.settings.iBackT = 0;
    ctx.settings.UseMessage = false;
    ctx.settings.UseBGM = false;
  }
  // Every step uses the same 64x48 client size unless a test passes another, and it returns
  // Timer1Timer's result unchanged.
  bool Step(int w = 64, int h = 48) { return loop.Timer1Timer(ctx, w, h, Point{}); }

  ManualClock clock;
  FakeMediaPlayer player;
  test::NullShell shell;
  SaverContext ctx;
  FrameLoop loop;
};

// The first step has no earlier tick to subtract, so it returns false after recording 1000. The
// next step, 15 later, yields dt 15.
TEST_F(FrameFixture, FirstTickOnlyTakesTheTime) {
  clock.tick = 1000;
  EXPECT_FALSE(Step());
  EXPECT_EQ(ctx.LastTick, 1000);
  clock.Advance(15);
  EXPECT_TRUE(Step());
  EXPECT_EQ(loop.LastFrame().dt, 15);
}

// 0x7FFFFFF0 is positive as a signed tick and 0x80000005 is negative, so the step that crosses
// 2^31 returns false. Timing resumes with the following step, which has dt 15.
TEST_F(FrameFixture, TickCountPassingTwoToThe31CostsOneFrame) {
  clock.tick = 0x7FFFFFF0u;
  Step();
  clock.tick = 0x80000005u;  // negative as a signed tick
  EXPECT_FALSE(Step());
  clock.Advance(15);
  EXPECT_TRUE(Step());
  EXPECT_EQ(loop.LastFrame().dt, 15);
}

TEST_F(FrameFixture, TickCountWrapAtTwoToThe32CostsNothing) {
  // Signed view: -20 then the wrap to 0..: still a plain subtraction.
  clock.tick = 0xFFFFFFECu;
  // As signed ticks, 0xFFFFFFEC is -20 and 0xFFFFFFFB is -5. After the wrap to 10, the subtraction
  // 10 - (-5) gives dt 15.
  Step();
  clock.tick = 0xFFFFFFFBu;
  EXPECT_TRUE(Step());
  clock.tick = 10;  // wrapped
  ASSERT_TRUE(Step());
  EXPECT_EQ(loop.LastFrame().dt, 15);
}

TEST_F(FrameFixture, SameMillisecondIsSkipped) {
  clock.tick = 500;
  Step();
  clock.Advance(15);
  Step();
  // A third step with no advance has dt 0, so it returns false and leaves LastTick at 515.
  EXPECT_FALSE(Step());  // dt == 0
  EXPECT_EQ(ctx.LastTick, 515);
}

TEST_F(FrameFixture, ResizeReportsSizeChangedForExactlyOneFrame) {
  // The tick that only takes the time already gives BackBuffer its size.
  clock.tick = 100;
  Step();
  EXPECT_EQ(loop.BackBuffer.Width(), 64);
  clock.Advance(15);
  ASSERT_TRUE(Step(64, 48));
  EXPECT_FALSE(loop.LastFrame().sizeChanged);
  clock.Advance(15);
  ASSERT_TRUE(Step(96, 48));
  // sizeChanged is true only for the step whose size differs from the back buffer's. The next step
  // at 96x48 reports false again.
  EXPECT_TRUE(loop.LastFrame().sizeChanged);
  EXPECT_EQ(loop.BackBuffer.Width(), 96);
  EXPECT_EQ(loop.LastFrame().u, 2);
  EXPECT_EQ(loop.LastFrame().v, 0);
  clock.Advance(15);
  ASSERT_TRUE(Step(96, 48));
  EXPECT_FALSE(loop.LastFrame().sizeChanged);
}

TEST_F(FrameFixture, NoClientAreaDrawsNothingAndKeepsTime) {
  clock.tick = 100;
  Step();
  clock.Advance(15);
  // A width of 0 returns false and leaves LastTick at 100. The next drawn frame therefore spans
  // both advances: dt 30.
  EXPECT_FALSE(Step(0, 48));
  EXPECT_EQ(ctx.LastTick, 100);
  clock.Advance(15);
  ASSERT_TRUE(Step());
  EXPECT_EQ(loop.LastFrame().dt, 30);
}

TEST_F(FrameFixture, BackgroundBlockClearsToBlack) {
  clock.tick = 100;
  Step();
  loop.BackBuffer.SetBrushColour(0xFFFFFF);
  // The buffer is painted white by hand, so the black read after the step can only come from the
  // loop clearing it.
  loop.BackBuffer.FillRect(0, 0, 64, 48);
  clock.Advance(15);
  ASSERT_TRUE(Step());
  EXPECT_EQ(loop.BackBuffer.Pixel(10, 10) & 0xFFFFFF, 0u);
}

TEST(FrameSkip, OpaqueVerticalScrollCoversTheScreen) {
  struct Case {
    bool useGaz;
    bool havePictures;
    int style, transA, transB;
    bool covers;
  };
  // Only the first case covers the screen. Each later case changes one of its inputs: transA,
  // transB, style, the image list or UseGaz.
  const Case cases[] = {
      {true, true, 2, 100, 0, true},   {true, true, 2, 90, 0, false},
      {true, true, 2, 100, 1, false},  {true, true, 5, 100, 0, false},
      {true, false, 2, 100, 0, false}, {false, true, 2, 100, 0, false},
  };
  for (const Case& c : cases) {
    SaverContext ctx;
    ctx.settings.UseGaz = c.useGaz;
    if (c.havePictures) ctx.ImageFiles = {"/x/a.jpg"};
    ctx.settings.GazStyle = c.style;
    ctx.settings.bTransA = c.transA;
    ctx.settings.bTransB = c.transB;
    EXPECT_EQ(SlideshowLayer::CoversScreen(ctx), c.covers) << c.style << " " << c.transA;
  }
}

// From state 1, the first step gives 1 * 22695477 + 1 = 22695478. Bits 16 to 30 of that are 346,
// which is why a fresh Random's first Next() is 346.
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
