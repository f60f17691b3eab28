/*
 * Covers every monitor other than the saver's own with a window that shows black or its own
 * composed frame. ScreenCovers::Start creates a CoverWindow for each other screen that does not
 * mirror the main one, then follows screens being added and removed. After each main frame, Frame
 * asks the session to compose into each window's own FrameLoop at that window's device-pixel size.
 * CoverWindow::ShowFrame then presents the frame through shared memory or falls back to a Qt
 * paint. Removing a window from the vector destroys it.
 */
#include "shell/screen_covers.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "session/saver_session.h"

namespace quib {

CoverWindow::CoverWindow(QScreen* screen) : screen_(screen) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(false);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint);
  // A non-positive ratio is treated as 1. For example, a 1920x1080 screen at a ratio of 1.5 gives
  // a 2880x1620 frame, while setGeometry below stays in logical units.
  scale_ = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
  const QRect g = screen->geometry();
  frameWidth = static_cast<int>(std::lround(g.width() * scale_));
  frameHeight = static_cast<int>(std::lround(g.height() * scale_));
  setGeometry(g);
  setCursor(Qt::BlankCursor);
}

void CoverWindow::ShowFrame(bool composed) {
  if (!composed) {
    // Black needs drawing once, and again only when the window was exposed.
    if (composed_) update();
    composed_ = false;
    return;
  }
  composed_ = true;
  Canvas& back = loop.BackBuffer;
  // The presenter is set up once, and only after the window is visible; a failed attempt is not
  // repeated.
  if (!presenterTried_ && isVisible()) {
    presenterTried_ = true;
    presenter_.Init(winId());
  }
  // If any of the three steps fails, the same BackBuffer is shown through a Qt paint instead.
  if (presenter_.Ready() && presenter_.Adopt(back) && presenter_.Present(back)) return;
  update();
}

void CoverWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const Canvas& back = loop.BackBuffer;
  if (!composed_ || back.Width() <= 0 || back.Height() <= 0) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // The QImage wraps the back buffer's pixels in place. Setting the device pixel ratio makes the
  // physical-size frame fill the window's logical area.
  QImage frame(reinterpret_cast<const uchar*>(back.Bits()), back.Width(), back.Height(),
               back.BytesPerLine(), QImage::Format_RGB32);
  frame.setDevicePixelRatio(scale_);
  painter.drawImage(QPointF(0, 0), frame);
}

void CoverWindow::RaiseAboveAll() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  // Without an X11 connection, as on Wayland, or while the window is hidden, Qt's raise is used;
  // on X11 a stack-above request goes straight to the server and is flushed at once.
  if (!x11 || !isVisible()) {
    raise();
    return;
  }
  xcb_connection_t* c = x11->connection();
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c, static_cast<xcb_window_t>(winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(c);
}

ScreenCovers::ScreenCovers(QScreen* mainScreen) : main_(mainScreen) {}

ScreenCovers::~ScreenCovers() = default;

void ScreenCovers::Start() {
  if (started_) return;
  started_ = true;
  // The signals are connected after the first pass; Cover's duplicate check stops a screen from
  // getting two windows.
  for (QScreen* s : QGuiApplication::screens()) Cover(s);
  connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) { Cover(s); });
  connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* s) { Release(s); });
}

void ScreenCovers::Cover(QScreen* screen) {
  if (!screen || screen == main_) return;
  for (const auto& c : covers_)
    if (c->monitor() == screen) return;
  // A monitor that mirrors the main one, or another's area, needs no window.
  if (main_ && screen->geometry() == main_->geometry()) return;
  auto cover = std::make_unique<CoverWindow>(screen);
  if (qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    cover->show();
  } else {
    // A Wayland window goes full screen on the output of its screen.
    cover->setScreen(screen);
    cover->showFullScreen();
  }
  cover->RaiseAboveAll();
  covers_.push_back(std::move(cover));
}

void ScreenCovers::Release(QScreen* screen) {
  // Erasing the unique_ptr destroys that screen's window.
  covers_.erase(std::remove_if(covers_.begin(), covers_.end(),
                               [screen](const auto& c) { return c->monitor() == screen; }),
                covers_.end());
}

void ScreenCovers::Frame(SaverSession& session, bool allScreens) {
  for (const auto& c : covers_)
    c->ShowFrame(allScreens && session.ComposeCover(c->loop, c->frameWidth, c->frameHeight));
}

void ScreenCovers::RaiseAboveAll() {
  for (const auto& c : covers_) c->RaiseAboveAll();
}

}  // namespace quib
