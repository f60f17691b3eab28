#pragma once
// A window that does nothing for the logic but remember whether its frame
// timer runs: for tests that drive the saver's logic without a display.
#include <string>

#include "shell/saver_context.h"

namespace quib::test {

class NullShell : public ShellServices {
 public:
  void StartFrameTimer() override { running = true; }
  void StopFrameTimer() override { running = false; }
  bool FrameTimerRunning() const override { return running; }
  void DrawFrameNow() override {}
  void SetCaption(const std::string&) override {}
  void Beep() override {}
  void RequestClose() override {}
  bool running = false;
};

}  // namespace quib::test
