#pragma once
// The monitors beside the saver's own. A saver that leaves a second monitor
// showing the desktop is no saver: each other monitor gets a window of its
// own for the whole run, black, or with bAllScreens the saver's backgrounds,
// pictures, noise, mascots and greeting at that monitor's size (never the
// words), composed on the main frame's clock. Monitors plugged in or
// removed while the saver runs are covered or let go at once. Input stays
// with the main window, whose grabs hold across every monitor.
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <memory>
#include <vector>

#include "render/frame_loop.h"
#include "shell/shm_presenter.h"

namespace quib {

class SaverSession;

// One other monitor's window.
class CoverWindow final : public QWidget {
 public:
  explicit CoverWindow(QScreen* screen);
  QScreen* monitor() const { return screen_; }
  // Shows the frame just composed into loop.BackBuffer, or black.
  void ShowFrame(bool composed);
  void RaiseAboveAll();

  FrameLoop loop;
  int frameWidth = 0, frameHeight = 0;  // device pixels

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPointer<QScreen> screen_;
  double scale_ = 1.0;
  bool composed_ = false;
  ShmPresenter presenter_;
  bool presenterTried_ = false;
};

class ScreenCovers final : public QObject {
 public:
  // mainScreen is the monitor the saver window itself covers.
  explicit ScreenCovers(QScreen* mainScreen);
  ~ScreenCovers() override;
  // Covers every other monitor now, and each one that comes later.
  void Start();
  // After each main frame: the other monitors' own frames when allScreens,
  // otherwise they stay black.
  void Frame(SaverSession& session, bool allScreens);
  void RaiseAboveAll();
  // The windows, for tests and the stacking watch.
  const std::vector<std::unique_ptr<CoverWindow>>& Windows() const { return covers_; }

 private:
  void Cover(QScreen* screen);
  void Release(QScreen* screen);

  QPointer<QScreen> main_;
  std::vector<std::unique_ptr<CoverWindow>> covers_;
  bool started_ = false;
};

}  // namespace quib
