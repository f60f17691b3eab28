#pragma once
// The one stand-in for the saver window in tests and benchmarks: it does
// nothing a display would, and counts what the session asked of it.
#include <string>

#include "session/shell_services.h"

namespace quib::test {

class FakeShell final : public ShellServices {
 public:
  void StartFrameTimer() override {
    running = true;
    ++timerStarts;
  }
  void StopFrameTimer() override {
    running = false;
    ++timerStops;
  }
  bool FrameTimerRunning() const override { return running; }
  void DrawFrameNow() override { ++framesNow; }
  void SetCaption(const std::string& text) override { caption = text; }
  void Beep() override { ++beeps; }
  void RequestClose() override { ++closeRequests; }

  bool running = false;
  int timerStarts = 0, timerStops = 0;
  int framesNow = 0, beeps = 0, closeRequests = 0;
  std::string caption;
};

}  // namespace quib::test
