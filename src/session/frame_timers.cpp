#include "session/frame_timers.h"

#include "render/overlays.h"

namespace quib {

bool FrameClock::Tick(uint32_t tick, int32_t& now, int& dt) {
  // Ticks are signed 32-bit: passing 2^31 makes "now" negative, which costs
  // one frame to re-arm; the wrap at 2^32 costs none because the subtraction
  // wraps too.
  const int32_t t = static_cast<int32_t>(tick);
  if (LastTick > t) LastTick = 0;
  if (LastTick == 0) {
    LastTick = t;
    return false;
  }
  const int32_t d =
      static_cast<int32_t>(static_cast<uint32_t>(t) - static_cast<uint32_t>(LastTick));
  LastTick = t;
  if (d < 1) return false;
  now = t;
  dt = d;
  return true;
}

bool MessageTimer::Step(MessageLine& m, int dt) {
  if (expiring_) {
    shown_.clear();
    expiring_ = false;
  }
  if (m.MessageText.empty()) return false;
  if (m.MessageText != shown_) {
    m.MessageTime = 5000;
    shown_ = m.MessageText;
  }
  opacity_ = MessageOpacity(m.MessageTime);
  m.MessageTime -= dt;
  if (m.MessageTime <= 0) {
    m.MessageText.clear();
    expiring_ = true;
  }
  return true;
}

bool PasswordTimer::Step(PasswordEntry& p, int dt) {
  if (!p.PasswordMode) {
    // Esc can take the prompt down with the text unchanged; the next prompt
    // must still get its full ten seconds.
    up_ = false;
    return false;
  }
  if (!up_ || p.PasswordInput != shown_) {
    time_ = 10000;
    shown_ = p.PasswordInput;
    up_ = true;
  }
  level_ = PasswordLevel(time_);
  time_ -= dt;
  if (time_ <= 0) {
    p.PasswordMode = false;
    up_ = false;
  }
  return true;
}

}  // namespace quib
