#include "shell/desktop_window.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shell/frame_report.h"

namespace quib {

namespace {

// A key the logic has no code for still counts as "a key" for the stop rule.
constexpr int UnmappedKey = 0xE8;

// Grabs are retried this often; after GrabQuickTries the saver says on the
// message line that input may escape it, and goes on trying once a second.
constexpr int GrabRetryMs = 100;
constexpr int GrabQuickTries = 50;
constexpr int GrabSlowRetryMs = 1000;

xcb_connection_t* XcbConnection() {
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
    return x11->connection();
  return nullptr;
}

// QUIB_DEBUG_CLOSE=1 says on stderr why each close was asked for, to find
// out what ends a long unattended run.
bool DebugClose() {
  static const bool on = [] {
    const char* v = std::getenv("QUIB_DEBUG_CLOSE");
    return v && *v && *v != '0';
  }();
  return on;
}

// The unshifted and shifted symbols of an X key code in the keyboard's first
// group; false when the server does not say (not X11, or no such key).
bool KeysymsOf(quint32 keycode, uint32_t& sym1, uint32_t& sym2) {
  xcb_connection_t* c = XcbConnection();
  if (!c || keycode < 8 || keycode > 255) return false;
  xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, static_cast<xcb_keycode_t>(keycode), 1), nullptr);
  if (!r) return false;
  const int per = r->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
  const int n = xcb_get_keyboard_mapping_keysyms_length(r);
  sym1 = n >= 1 && per >= 1 ? syms[0] : 0;
  sym2 = n >= 2 && per >= 2 ? syms[1] : 0;
  free(r);
  return sym1 != 0 || sym2 != 0;
}

int VirtualKeyOf(const QKeyEvent* e) {
  uint32_t sym1 = 0, sym2 = 0;
  if (KeysymsOf(e->nativeScanCode(), sym1, sym2))
    return VirtualKeyFromKeysyms(sym1, sym2, e->key(), e->modifiers());
  return VirtualKeyFromQt(e->key(), e->modifiers());
}

// Qt's own pointer grab reports success without looking at the server's
// answer, so a grab refused as not viewable would never be tried again.
bool GrabPointer(xcb_window_t window) {
  xcb_connection_t* c = XcbConnection();
  if (!c) return true;  // not X11: nothing to grab here
  const uint16_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                          XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                          XCB_EVENT_MASK_LEAVE_WINDOW;
  xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
      c,
      xcb_grab_pointer(c, 0, window, events, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                       XCB_NONE, XCB_CURRENT_TIME),
      nullptr);
  const bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
  free(r);
  return ok;
}

int CeilDiv(int device, double scale) {
  return static_cast<int>(std::ceil(device / scale - 1e-9));
}

}  // namespace

bool X11WindowSize(unsigned long window, int& width, int& height) {
  xcb_connection_t* c = XcbConnection();
  if (!c) return false;
  xcb_generic_error_t* err = nullptr;
  xcb_get_geometry_reply_t* g =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, static_cast<xcb_drawable_t>(window)), &err);
  if (err) free(err);
  if (!g) return false;
  width = g->width;
  height = g->height;
  free(g);
  return true;
}

TDesktopWindow::TDesktopWindow(Clock& clock, MediaPlayer& player, Mixer& mixer,
                               const SaverSetup& setup, unsigned long hostWindow)
    : setup_(setup), hostWindow_(hostWindow) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);

  QScreen* screen = QGuiApplication::primaryScreen();
  scale_ = screen ? screen->devicePixelRatio() : 1.0;
  if (scale_ <= 0) scale_ = 1.0;
  if (hostWindow_ == 0) {
    // A screen saver covers everything and takes input itself: no window
    // manager frames, moves or closes it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::X11BypassWindowManagerHint);
    QRect g = screen ? screen->geometry() : QRect(0, 0, 640, 480);
    frameWidth_ = static_cast<int>(std::lround(g.width() * scale_));
    frameHeight_ = static_cast<int>(std::lround(g.height() * scale_));
    setGeometry(g);
    setCursor(Qt::BlankCursor);
  } else {
    // The server gives the host's size in device pixels.
    X11WindowSize(hostWindow_, frameWidth_, frameHeight_);
  }
  setup_.width = frameWidth_;
  setup_.height = frameHeight_;
  setup_.cursor = DevicePoint(QCursor::pos());

  core_ = std::make_unique<SaverSession>(clock, player, mixer, *this);
  core_->FormCreate(setup_);

  timer1_.setTimerType(Qt::PreciseTimer);
  timer1_.setInterval(15);
  connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(&grabRetry_, &QTimer::timeout, this, [this] { TryGrabInput(); });
}

TDesktopWindow::~TDesktopWindow() {
  qApp->removeNativeEventFilter(this);
  timer1_.stop();
  core_->FormDestroy();
}

Point TDesktopWindow::DevicePoint(QPointF logical) const {
  return Point{static_cast<int>(std::lround(logical.x() * scale_)),
               static_cast<int>(std::lround(logical.y() * scale_))};
}

void TDesktopWindow::Start() {
  qApp->installNativeEventFilter(this);
  if (hostWindow_ != 0) {
    // Live inside the host's window, at its size; end when it goes.
    create();
    QWindow* host = QWindow::fromWinId(static_cast<WId>(hostWindow_));
    windowHandle()->setParent(host);
    setGeometry(0, 0, CeilDiv(frameWidth_, scale_), CeilDiv(frameHeight_, scale_));
    hostWatch_.setInterval(500);
    connect(&hostWatch_, &QTimer::timeout, this, [this] { CheckHostWindow(); });
    hostWatch_.start();
    show();
  } else {
    // A Wayland window cannot place itself; full screen is how it covers its output.
    if (XcbConnection())
      show();
    else
      showFullScreen();
    raise();
    activateWindow();
    covers_ = std::make_unique<ScreenCovers>(QGuiApplication::primaryScreen());
    covers_->Start();
  }
}

void TDesktopWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shown_) return;
  shown_ = true;
  if (hostWindow_ == 0) {
    // Qt routes keys and the pointer to the grabbing widget whatever has the
    // focus; the X grabs themselves are taken by TryGrabInput.
    setFocus(Qt::OtherFocusReason);
    grabKeyboard();
    grabMouse(Qt::BlankCursor);
    WatchStacking();
    // Without X (Qt's Wayland windows) there is no server grab to take: the
    // compositor gives the keys to the focused full-screen window.
    if (XcbConnection()) {
      grabRetry_.start(GrabRetryMs);
      TryGrabInput();
    }
  }
  // Let the window appear before a MIDI start may block the thread.
  QTimer::singleShot(0, this, [this] { core_->FormShow(); });
}

void TDesktopWindow::TryGrabInput() {
  QWindow* w = windowHandle();
  if (!w || ending_) return;
  if (!keyboardGrabbed_) keyboardGrabbed_ = w->setKeyboardGrabEnabled(true);
  if (!pointerGrabbed_) pointerGrabbed_ = GrabPointer(static_cast<xcb_window_t>(winId()));
  if (keyboardGrabbed_ && pointerGrabbed_) {
    grabRetry_.stop();
    return;
  }
  if (++grabTries_ == GrabQuickTries) {
    core_->ShowMessage(!keyboardGrabbed_
                           ? "Another program holds the keyboard: keys may not reach the saver."
                           : "Another program holds the pointer.");
    grabRetry_.setInterval(GrabSlowRetryMs);
  }
}

void TDesktopWindow::WatchStacking() {
  xcb_connection_t* c = XcbConnection();
  if (!c) return;
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(c, xcb_query_tree(c, static_cast<xcb_window_t>(winId())), nullptr);
  if (!tree) return;
  const xcb_window_t root = tree->root;
  free(tree);
  // Add to what Qt selected on the root window, not replace it.
  xcb_get_window_attributes_reply_t* a =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
  if (!a) return;
  const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  free(a);
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
}

void TDesktopWindow::RaiseAboveAll() {
  raisePending_ = false;
  xcb_connection_t* c = XcbConnection();
  if (!c || ending_) return;
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c, static_cast<xcb_window_t>(winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(c);
  if (covers_) covers_->RaiseAboveAll();
}

bool TDesktopWindow::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (hostWindow_ != 0 || ending_ || !shown_ || type != "xcb_generic_event_t") return false;
  auto* ev = static_cast<xcb_generic_event_t*>(message);
  const xcb_window_t self = static_cast<xcb_window_t>(winId());
  xcb_window_t changed = 0, reporter = 0;
  switch (ev->response_type & 0x7F) {
    case XCB_UNMAP_NOTIFY: {
      auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(ev);
      if (u->window == self && u->event == self) {
        // Someone else took the saver off the screen: living on unseen would
        // leave the desktop uncovered and the music playing.
        QTimer::singleShot(0, this,
                           [this] { EndNow("the window was unmapped by another client"); });
        return false;
      }
      return false;
    }
    case XCB_DESTROY_NOTIFY: {
      auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
      if (d->window == self)
        QTimer::singleShot(0, this,
                           [this] { EndNow("the window was destroyed by another client"); });
      return false;
    }
    case XCB_MAP_NOTIFY: {
      auto* m = reinterpret_cast<xcb_map_notify_event_t*>(ev);
      changed = m->window;
      reporter = m->event;
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      auto* cn = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
      changed = cn->window;
      reporter = cn->event;
      break;
    }
    case XCB_CIRCULATE_NOTIFY: {
      auto* cn = reinterpret_cast<xcb_circulate_notify_event_t*>(ev);
      changed = cn->window;
      reporter = cn->event;
      break;
    }
    default:
      return false;
  }
  // Our own other-monitor windows moving in the stack are no reason to raise.
  if (covers_)
    for (const auto& cover : covers_->Windows())
      if (changed == static_cast<xcb_window_t>(cover->winId())) return false;
  // Another top-level window appeared or moved in the stack: it may now be
  // above the saver, which must cover the whole desktop.
  if (changed != self && reporter != self && reporter != changed && !raisePending_) {
    raisePending_ = true;
    QTimer::singleShot(0, this, [this] { RaiseAboveAll(); });
  }
  return false;
}

void TDesktopWindow::CheckHostWindow() {
  int w = 0, h = 0;
  if (!X11WindowSize(hostWindow_, w, h)) {
    // The host took its window away: the preview is over.
    QCoreApplication::exit(0);
    return;
  }
  if (w != frameWidth_ || h != frameHeight_) {
    frameWidth_ = w;
    frameHeight_ = h;
    resize(CeilDiv(w, scale_), CeilDiv(h, scale_));
  }
}

void TDesktopWindow::Timer1Timer() {
  if (!core_->Timer1Timer(frameWidth_, frameHeight_)) return;
  ShowFrame(false);
  if (covers_) covers_->Frame(*core_, core_->settings().bAllScreens);
}

void TDesktopWindow::ShowFrame(bool now) {
  Canvas& back = core_->BackBuffer();
  if (!presenterTried_ && isVisible()) {
    presenterTried_ = true;
    presenter_.Init(winId());
  }
  if (presenter_.Ready() && presenter_.Adopt(back) && presenter_.Present(back)) {
    ReportFramePresented();
    if (!firstFrameReported_) {
      firstFrameReported_ = true;
      ReportFirstFrame();
    }
    return;
  }
  if (now)
    repaint();
  else
    update();
}

void TDesktopWindow::paintEvent(QPaintEvent*) {
  const Canvas& back = core_->BackBuffer();
  if (!firstFrameReported_ && back.Width() > 0) {
    firstFrameReported_ = true;
    ReportFirstFrame();
  }
  QPainter painter(this);
  if (back.Width() <= 0 || back.Height() <= 0) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // Wrap the frame's pixels without a copy; it is in device pixels.
  QImage frame(reinterpret_cast<const uchar*>(back.Bits()), back.Width(), back.Height(),
               back.BytesPerLine(), QImage::Format_RGB32);
  frame.setDevicePixelRatio(scale_);
  painter.drawImage(QPointF(0, 0), frame);
  ReportFramePresented();
}

void TDesktopWindow::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  if (IsModifierKey(key)) {
    if (!e->isAutoRepeat()) modifiers_.ModifierDown(key);
    return;
  }
  modifiers_.OtherKeyDown();
  int vk = VirtualKeyOf(e);
  if (vk == 0) vk = UnmappedKey;
  KeyDown(vk, CtrlHeld(e->modifiers()));
}

void TDesktopWindow::keyReleaseEvent(QKeyEvent* e) {
  const int key = e->key();
  if (e->isAutoRepeat() || !IsModifierKey(key) || !modifiers_.ModifierUp(key)) return;
  int vk = VirtualKeyFromQt(key, e->modifiers());
  if (vk == 0) vk = UnmappedKey;
  KeyDown(vk, key == Qt::Key_Control);
}

void TDesktopWindow::KeyDown(int virtualKey, bool ctrl) {
  char text[48];
  std::snprintf(text, sizeof text, "key 0x%02X%s", virtualKey, ctrl ? " with Ctrl" : "");
  lastInput_ = text;
  core_->FormKeyDown(virtualKey, ctrl);
}

void TDesktopWindow::mouseMoveEvent(QMouseEvent* e) {
  const Point p = DevicePoint(e->globalPosition());
  char text[64];
  std::snprintf(text, sizeof text, "pointer at %d,%d", p.x, p.y);
  lastInput_ = text;
  core_->FormMouseMove(p);
}

void TDesktopWindow::mouseReleaseEvent(QMouseEvent*) {
  lastInput_ = "pointer click";
  core_->FormMouseUp();
}

void TDesktopWindow::closeEvent(QCloseEvent* e) {
  // Only our own close requests count: the window manager's is dropped.
  if (!closingByUs_ || !core_->FormCloseQuery()) {
    e->ignore();
    return;
  }
  ending_ = true;
  timer1_.stop();
  e->accept();
  QCoreApplication::exit(0);
}

void TDesktopWindow::EndNow(const char* why) {
  if (ending_) return;
  ending_ = true;
  if (DebugClose()) std::fprintf(stderr, "quibkaraoke: ending: %s\n", why);
  timer1_.stop();
  grabRetry_.stop();
  core_->FormDestroy();
  QCoreApplication::exit(0);
}

void TDesktopWindow::StartFrameTimer() {
  timer1_.start();
}
void TDesktopWindow::StopFrameTimer() {
  timer1_.stop();
}
bool TDesktopWindow::FrameTimerRunning() const {
  return timer1_.isActive();
}

void TDesktopWindow::DrawFrameNow() {
  if (!core_->Timer1Timer(frameWidth_, frameHeight_)) return;
  ShowFrame(true);
  if (covers_) covers_->Frame(*core_, core_->settings().bAllScreens);
}

void TDesktopWindow::SetCaption(const std::string& text) {
  setWindowTitle(QString::fromUtf8(text.c_str()));
}

void TDesktopWindow::Beep() {
  QApplication::beep();
}

void TDesktopWindow::RequestClose() {
  if (DebugClose())
    std::fprintf(stderr, "quibkaraoke: close requested after %s\n", lastInput_.c_str());
  closingByUs_ = true;
  close();
  closingByUs_ = false;
}

}  // namespace quib
