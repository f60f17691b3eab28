#pragma once
// The timers of the frame step: the time between frames, the message line's
// five seconds and the password prompt's ten. Plain values on an injected
// tick, so a test can run them without a clock.
#include <cstdint>
#include <string>

#include "input/password_entry.h"
#include "session/message_line.h"

namespace quib {

// The milliseconds between frames on a 32-bit tick count.
class FrameClock {
 public:
  // True with the frame's tick and dt (>= 1) when a frame is due; false on
  // the first tick after a start or restart (it only takes the time) and
  // when no millisecond has passed.
  bool Tick(uint32_t tick, int32_t& now, int& dt);
  // The next tick only takes the time again: a song load may have blocked
  // for longer than any frame should step.
  void Restart() { LastTick = 0; }

  int32_t LastTick = 0;  // tick of the previous frame, 0 = not started
};

// The message line: a new text restarts its time, a shown text fades and
// then goes away.
class MessageTimer {
 public:
  // One frame. True when a message is up this frame; Text() and Opacity()
  // then say what to draw. Takes the frame's dt off the time left and clears
  // the message once its time is up (it is still drawn on that last frame).
  bool Step(MessageLine& m, int dt);
  const std::string& Text() const { return shown_; }
  int Opacity() const { return opacity_; }

 private:
  std::string shown_;
  bool expiring_ = false;
  int opacity_ = 100;
};

// The password prompt: up for ten seconds after it appears or its text
// changes, then taken down.
class PasswordTimer {
 public:
  // One frame. True when the prompt is up this frame; Level() gives its
  // brightness (0..255). Turns the entry off when the time is up.
  bool Step(PasswordEntry& p, int dt);
  int Level() const { return level_; }
  int TimeLeft() const { return time_; }

 private:
  // Set only while a prompt is up, so the first frame of a prompt always
  // restarts its time, whatever has been typed.
  bool up_ = false;
  std::string shown_;
  int time_ = 0;
  int level_ = 0;
};

}  // namespace quib
