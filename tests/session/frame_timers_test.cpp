#include "session/frame_timers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/overlays.h"
#include "support/session_rig.h"

namespace quib {
namespace {

TEST(FrameClock, TicksGiveTheTimeBetweenFrames) {
  struct Tick {
    uint32_t tick;
    bool due;  // a frame is drawn, dt after the previous one
    int dt;
  };
  struct Case {
    const char* name;
    std::vector<Tick> ticks;
  };
  const Case cases[] = {
      {"the first tick only takes the time", {{1000, false, 0}, {1015, true, 15}}},
      // Negative as a signed tick: costs one frame.
      {"passing 2^31", {{0x7FFFFFF0u, false, 0}, {0x80000005u, false, 0}, {0x80000014u, true, 15}}},
      // Signed view: -20, -5, then the wrap to 10: still a plain subtraction.
      {"the wrap at 2^32", {{0xFFFFFFECu, false, 0}, {0xFFFFFFFBu, true, 15}, {10, true, 15}}},
      {"the same millisecond", {{500, false, 0}, {515, true, 15}, {515, false, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameClock clock;
    int32_t now = 0;
    int dt = 0;
    for (const Tick& t : c.ticks) {
      SCOPED_TRACE(t.tick);
      const int32_t before = now;
      ASSERT_EQ(clock.Tick(t.tick, now, dt), t.due);
      if (t.due) {
        EXPECT_EQ(dt, t.dt);
        EXPECT_EQ(now, static_cast<int32_t>(t.tick));
      } else {
        EXPECT_EQ(now, before);
      }
      EXPECT_EQ(clock.LastTick, static_cast<int32_t>(t.tick));
    }
  }
}

// The frame step of a session on a manual clock, with nothing configured.
struct FrameStep : ::testing::Test, test::SessionRig {
  FrameStep() {
    SaverSetup setup;
    setup.width = 64;
    setup.height = 48;
    Create(setup);  // no settings file: the defaults
  }
};

TEST_F(FrameStep, ReportsASizeChangeForExactlyOneFrame) {
  // The tick that only takes the time already gives the back buffer its size.
  clock.tick = 100;
  EXPECT_FALSE(session->Timer1Timer(64, 48));
  EXPECT_EQ(session->BackBuffer().Width(), 64);
  clock.tick += 15;
  ASSERT_TRUE(session->Timer1Timer(64, 48));
  EXPECT_FALSE(session->LastFrame().sizeChanged);
  clock.tick += 15;
  ASSERT_TRUE(session->Timer1Timer(96, 48));
  EXPECT_TRUE(session->LastFrame().sizeChanged);
  EXPECT_EQ(session->BackBuffer().Width(), 96);
  EXPECT_EQ(session->LastFrame().u, 2);
  EXPECT_EQ(session->LastFrame().v, 0);
  clock.tick += 15;
  ASSERT_TRUE(session->Timer1Timer(96, 48));
  EXPECT_FALSE(session->LastFrame().sizeChanged);
}

TEST_F(FrameStep, NoClientAreaDrawsNothingAndKeepsTime) {
  clock.tick = 100;
  session->Timer1Timer(64, 48);
  clock.tick += 15;
  EXPECT_FALSE(session->Timer1Timer(0, 48));
  clock.tick += 15;
  ASSERT_TRUE(session->Timer1Timer(64, 48));
  EXPECT_EQ(session->LastFrame().dt, 30);
  EXPECT_EQ(session->LastFrame().now, 130);
}

TEST(MessageTimer, ShowsFiveSecondsAndIsNotRestartedByTheSameText) {
  MessageLine m;
  MessageTimer timer;
  m.MessageText = "Master Volume : 40";
  std::vector<int> opacity;
  for (int t = 0; t < 5000; t += 100) {
    ASSERT_FALSE(m.MessageText.empty()) << t;
    if (t > 0) m.MessageText = "Master Volume : 40";  // set again: no restart
    ASSERT_TRUE(timer.Step(m, 100)) << t;             // drawn, the last frame too
    EXPECT_EQ(timer.Text(), "Master Volume : 40");
    opacity.push_back(timer.Opacity());
  }
  EXPECT_TRUE(m.MessageText.empty());
  EXPECT_EQ(opacity[30], 100);  // at 3000 ms
  EXPECT_EQ(opacity[31], 95);
  EXPECT_FALSE(timer.Step(m, 100));

  // Writing the time of the text on display sets what is left of it.
  m.MessageText = "Push";
  timer.Step(m, 100);
  m.MessageTime = 10000;
  timer.Step(m, 100);
  EXPECT_EQ(m.MessageTime, 9900);
  // A new text starts again from 5000.
  m.MessageText = "曲を変更しました";
  ASSERT_TRUE(timer.Step(m, 100));
  EXPECT_EQ(m.MessageTime, 4900);
  EXPECT_EQ(timer.Text(), "曲を変更しました");
}

TEST(PasswordTimer, PromptLastsTenSecondsFromTheLastChange) {
  PasswordEntry p;
  PasswordTimer timer;
  p.PasswordMode = true;
  timer.Step(p, 1000);
  EXPECT_EQ(timer.TimeLeft(), 9000);
  p.PasswordInput = "a";
  for (int i = 0; i < 9; ++i) timer.Step(p, 1000);
  EXPECT_TRUE(p.PasswordMode);
  EXPECT_TRUE(timer.Step(p, 1000));  // still drawn on the frame that ends it
  EXPECT_FALSE(p.PasswordMode);
  // A prompt opened again starts its ten seconds, whatever was typed before.
  p.PasswordMode = true;
  timer.Step(p, 15);
  EXPECT_EQ(timer.TimeLeft(), 9985);
  // Esc takes the prompt down with the text unchanged: the next one still gets ten seconds.
  timer.Step(p, 5000);
  p.PasswordMode = false;
  EXPECT_FALSE(timer.Step(p, 15));
  p.PasswordMode = true;
  timer.Step(p, 15);
  EXPECT_EQ(timer.TimeLeft(), 9985);
}

TEST(PasswordTimer, LevelFadesOverTheLastSeconds) {
  PasswordEntry p;
  PasswordTimer timer;
  p.PasswordMode = true;
  p.PasswordInput = "x";
  timer.Step(p, 8400);
  ASSERT_TRUE(timer.Step(p, 15));  // 1600 ms left
  EXPECT_EQ(timer.Level(), 0xC8);
  EXPECT_EQ(timer.Level(), PasswordLevel(1600));
}

}  // namespace
}  // namespace quib
