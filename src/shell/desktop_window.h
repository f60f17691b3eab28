#pragma once
// TDesktopWindow: the thin Qt shell of a saver run. It owns the logic
// (SaverSession), feeds it the timer, the keys and the pointer, and shows
// BackBuffer with one copy per frame.
#include <QAbstractNativeEventFilter>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "session/saver_session.h"
#include "shell/key_mapping.h"
#include "shell/screen_covers.h"
#include "shell/shm_presenter.h"

namespace quib {

class TDesktopWindow final : public QWidget,
                             public ShellServices,
                             public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  TDesktopWindow(Clock& clock, MediaPlayer& player, Mixer& mixer, const SaverSetup& setup,
                 unsigned long hostWindow);
  ~TDesktopWindow() override;

  SaverSession& Core() { return *core_; }
  // Puts the window up (full screen, or inside its host) and loads the song.
  void Start();
  // Ends the run from outside (a signal): the volume goes back as at any end.
  void EndNow(const char* why);

  // ShellServices
  void StartFrameTimer() override;
  void StopFrameTimer() override;
  bool FrameTimerRunning() const override;
  void DrawFrameNow() override;
  void SetCaption(const std::string& text) override;
  void Beep() override;
  void RequestClose() override;

  // X events of our window and, in the saver mode, of the root window.
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void Timer1Timer();
  void CheckHostWindow();
  // Keyboard and pointer grabs succeed only once the window is viewable and
  // no other client holds them: retried until both are ours.
  void TryGrabInput();
  void WatchStacking();
  void RaiseAboveAll();
  void KeyDown(int virtualKey, bool ctrl);
  // The pointer in device pixels, the unit of the stop rule and the frame.
  Point DevicePoint(QPointF logical) const;
  // Shows the frame just composed: through shared memory when the server
  // allows it, otherwise through a Qt paint (now, or at the next event round).
  void ShowFrame(bool now);

  SaverSetup setup_;
  unsigned long hostWindow_ = 0;
  // The frame's size in device pixels: on a scaled desktop Qt's window size
  // is in scaled units, but the frame covers every physical pixel.
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  double scale_ = 1.0;
  std::unique_ptr<SaverSession> core_;
  QTimer timer1_;
  QTimer hostWatch_;
  QTimer grabRetry_;
  int grabTries_ = 0;
  bool keyboardGrabbed_ = false;
  bool pointerGrabbed_ = false;
  bool raisePending_ = false;
  bool ending_ = false;
  bool closingByUs_ = false;
  bool shown_ = false;
  bool firstFrameReported_ = false;
  LoneModifierKeys modifiers_;
  std::string lastInput_ = "none";
  ShmPresenter presenter_;
  bool presenterTried_ = false;
  // The other monitors, in the saver mode only.
  std::unique_ptr<ScreenCovers> covers_;
};

// The size of an X11 window as the server knows it; false when it does not exist.
bool X11WindowSize(unsigned long window, int& width, int& height);

}  // namespace quib
