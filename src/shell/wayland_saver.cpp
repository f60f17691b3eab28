#include "shell/wayland_saver.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "input/virtual_keys.h"
#include "shell/frame_report.h"

namespace quib {

namespace {

// Until the main output's surface is configured, the session starts at the
// size of its mode, or this when the compositor told none.
constexpr int FallbackWidth = 640, FallbackHeight = 480;

bool DebugClose() {
  const char* v = std::getenv("QUIB_DEBUG_CLOSE");
  return v && *v && *v != '0';
}

}  // namespace

WaylandSaver::WaylandSaver(std::unique_ptr<WaylandClient> client, Clock& clock, MediaPlayer& player,
                           Mixer& mixer, const SaverSetup& setup)
    : setup_(setup), client_(std::move(client)) {
  const OutputRoster& outputs = client_->outputs();
  const OutputInfo* main = outputs.Find(outputs.Main());
  const bool known = main && main->modeWidth > 0 && main->modeHeight > 0;
  setup_.width = known ? main->modeWidth : FallbackWidth;
  setup_.height = known ? main->modeHeight : FallbackHeight;
  // Pointer positions are given from where it first showed (PointerAt).
  setup_.cursor = Point{0, 0};

  core_ = std::make_unique<SaverSession>(clock, player, mixer, *this);
  core_->FormCreate(setup_);

  timer1_.setTimerType(Qt::PreciseTimer);
  timer1_.setInterval(15);
  connect(&timer1_, &QTimer::timeout, this, [this] { Frame(); });
  connect(&repeat_, &QTimer::timeout, this, [this] { RepeatKey(); });
}

WaylandSaver::~WaylandSaver() {
  timer1_.stop();
  repeat_.stop();
  core_->FormDestroy();
}

void WaylandSaver::Start() {
  client_->SetListener(this);
  notifier_ = std::make_unique<QSocketNotifier>(client_->Fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { client_->Dispatch(); });
  // Events already read (while waiting for a reply) would wait in the queue
  // with the socket quiet: handle them, and send what is queued, before the
  // loop sleeps.
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { client_->DispatchPending(); });
  client_->CoverOutputs();
  client_->Flush();
}

void WaylandSaver::OutputsChanged() {
  const OutputRoster& outputs = client_->outputs();
  const uint32_t main = outputs.Main();
  for (auto it = covers_.begin(); it != covers_.end();) {
    WaylandLayerSurface* s = client_->SurfaceOf(it->first);
    if (s && it->first != main) {
      ++it;
      continue;
    }
    // Gone, or now the main output: its frame loop goes, and the surface must
    // not keep pointing the loop's canvas into its memory.
    if (s) s->Unbind();
    it = covers_.erase(it);
  }
  for (uint32_t id : outputs.Ready())
    if (id != main && client_->SurfaceOf(id)) covers_.try_emplace(id);
  if (main != mainOutput_) {
    mainOutput_ = main;
    mainShowsFrames_ = false;
  }
  ShowBlackWhereNeeded();
}

void WaylandSaver::SurfaceConfigured(uint32_t output) {
  auto cover = covers_.find(output);
  if (cover != covers_.end()) cover->second.black = false;
  if (output == mainOutput_ && !shown_) {
    shown_ = true;
    // The song loads once the screen is covered; a MIDI start may block the thread.
    QTimer::singleShot(0, this, [this] {
      if (!ending_) core_->FormShow();
    });
  }
  ShowBlackWhereNeeded();
}

void WaylandSaver::ShowBlackWhereNeeded() {
  if (ending_) return;
  // A surface is mapped by its first buffer: black covers the desktop at
  // once, before the song has loaded.
  if (!mainShowsFrames_)
    if (WaylandLayerSurface* s = client_->SurfaceOf(mainOutput_); s && s->Configured())
      s->PresentBlack();
  for (auto& [id, c] : covers_) {
    WaylandLayerSurface* s = client_->SurfaceOf(id);
    if (!c.black && s && s->Configured()) c.black = s->PresentBlack();
  }
  client_->Flush();
}

void WaylandSaver::Frame() {
  if (ending_) return;
  WaylandLayerSurface* main = client_->SurfaceOf(mainOutput_);
  if (!main || !main->Configured()) return;
  Canvas& back = core_->BackBuffer();
  // Both buffers still on the screen: the compositor is behind, and drawing
  // now would draw into what it shows. The next tick tries again.
  if (!main->BindCanvas(back)) return;
  if (!core_->Timer1Timer(main->Width(), main->Height())) return;
  if (main->Present(back)) {
    mainShowsFrames_ = true;
    ReportFramePresented();
    if (!firstFrameReported_) {
      firstFrameReported_ = true;
      ReportFirstFrame();
    }
  }
  const bool allScreens = core_->settings().bAllScreens;
  for (auto& [id, c] : covers_) {
    WaylandLayerSurface* s = client_->SurfaceOf(id);
    if (!s || !s->Configured()) continue;
    if (allScreens) {
      if (s->BindCanvas(c.loop.BackBuffer) &&
          core_->ComposeCover(c.loop, s->Width(), s->Height()) && s->Present(c.loop.BackBuffer))
        c.black = false;
    } else if (!c.black) {
      c.black = s->PresentBlack();
    }
  }
  client_->Flush();
}

void WaylandSaver::Key(const WaylandKey& k) {
  if (ending_) return;
  if (k.pressed) {
    if (IsModifierKeysym(k.typed)) {
      modifiers_.ModifierDown(static_cast<int>(k.typed));
      return;
    }
    modifiers_.OtherKeyDown();
    int vk = VirtualKeyFromXkb(k.sym1, k.sym2, k.typed);
    if (vk == 0) vk = UnmappedVirtualKey;
    // The compositor leaves repeating a held key to its clients; the X
    // server repeats it for the X11 window, so this one does too.
    repeat_.stop();
    if (k.repeats && client_->RepeatRate() > 0) {
      repeatCode_ = k.code;
      repeatKey_ = vk;
      repeatCtrl_ = k.ctrl;
      repeat_.start(client_->RepeatDelay());
    }
    KeyDown(vk, k.ctrl);
    return;
  }
  if (k.code == repeatCode_) repeat_.stop();
  if (!IsModifierKeysym(k.typed) || !modifiers_.ModifierUp(static_cast<int>(k.typed))) return;
  int vk = VirtualKeyFromTypedKeysym(k.typed);
  if (vk == 0) vk = UnmappedVirtualKey;
  KeyDown(vk, vk == VkControl);
}

void WaylandSaver::RepeatKey() {
  if (ending_) return;
  repeat_.setInterval(1000 / std::max(client_->RepeatRate(), 1));
  KeyDown(repeatKey_, repeatCtrl_);
}

void WaylandSaver::KeyboardLeft() {
  repeat_.stop();
}

void WaylandSaver::KeyDown(int virtualKey, bool ctrl) {
  if (DebugClose())
    std::fprintf(stderr, "quibkaraoke: key 0x%02X%s\n", virtualKey, ctrl ? " with Ctrl" : "");
  core_->FormKeyDown(virtualKey, ctrl);
}

void WaylandSaver::PointerAt(int x, int y) {
  if (ending_) return;
  if (!pointerKnown_) {
    pointerKnown_ = true;
    pointerStart_ = Point{x, y};
  }
  core_->FormMouseMove(Point{x - pointerStart_.x, y - pointerStart_.y});
}

void WaylandSaver::PointerButtonUp() {
  if (!ending_) core_->FormMouseUp();
}

void WaylandSaver::ConnectionLost() {
  // A closed socket stays readable: no more reads of it.
  if (notifier_) notifier_->setEnabled(false);
  EndNow("the compositor closed the connection");
}

void WaylandSaver::EndNow(const char* why) {
  if (ending_) return;
  ending_ = true;
  if (DebugClose()) std::fprintf(stderr, "quibkaraoke: ending: %s\n", why);
  timer1_.stop();
  repeat_.stop();
  core_->FormDestroy();
  QCoreApplication::exit(0);
}

void WaylandSaver::StartFrameTimer() {
  timer1_.start();
}
void WaylandSaver::StopFrameTimer() {
  timer1_.stop();
}
bool WaylandSaver::FrameTimerRunning() const {
  return timer1_.isActive();
}

void WaylandSaver::DrawFrameNow() {
  Frame();
}

void WaylandSaver::SetCaption(const std::string&) {
  // A layer surface has no title to show it in.
}

void WaylandSaver::Beep() {
  QApplication::beep();
}

void WaylandSaver::RequestClose() {
  if (DebugClose()) std::fprintf(stderr, "quibkaraoke: close requested\n");
  if (ending_ || !core_->FormCloseQuery()) return;
  ending_ = true;
  timer1_.stop();
  repeat_.stop();
  QCoreApplication::exit(0);
}

}  // namespace quib
