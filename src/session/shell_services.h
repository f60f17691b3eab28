#pragma once
// What the window does for the session. The Qt window implements it; tests
// use a fake. Every call comes from the session on the UI thread.
#include <string>

namespace quib {

class ShellServices {
 public:
  virtual ~ShellServices() = default;
  virtual void StartFrameTimer() = 0;
  virtual void StopFrameTimer() = 0;
  virtual bool FrameTimerRunning() const = 0;
  virtual void DrawFrameNow() = 0;  // one frame step, at once
  virtual void SetCaption(const std::string& text) = 0;
  virtual void Beep() = 0;          // the desktop's information bell
  virtual void RequestClose() = 0;  // asks to close; the close query decides
};

}  // namespace quib
