#pragma once
// The saver mode on Wayland compositors with wlr-layer-shell: the session
// shown through our own overlay surfaces (platform/wayland_client), one per
// output, with the keyboard taken exclusively. The counterpart of
// TDesktopWindow: it owns the session, feeds it the 15 ms timer, the keys
// and the pointer, and shows BackBuffer on the first output; the others are
// black or, with bAllScreens, show the session's cover frames. Qt runs on
// its offscreen platform here, for fonts, timers and the event loop only.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <memory>
#include <string>

#include "platform/wayland_client.h"
#include "session/saver_session.h"
#include "shell/key_mapping.h"

namespace quib {

class WaylandSaver final : public QObject, public ShellServices, private WaylandClientEvents {
 public:
  // client is connected and offers layer-shell.
  WaylandSaver(std::unique_ptr<WaylandClient> client, Clock& clock, MediaPlayer& player,
               Mixer& mixer, const SaverSetup& setup);
  ~WaylandSaver() override;

  SaverSession& Core() { return *core_; }
  // Covers every output; the song starts once the main one has its size.
  void Start();
  // Ends the run from outside (a signal, a lost compositor): the volume goes
  // back as at any end.
  void EndNow(const char* why);

  // ShellServices
  void StartFrameTimer() override;
  void StopFrameTimer() override;
  bool FrameTimerRunning() const override;
  void DrawFrameNow() override;
  void SetCaption(const std::string& text) override;
  void Beep() override;
  void RequestClose() override;

 private:
  // WaylandClientEvents
  void OutputsChanged() override;
  void SurfaceConfigured(uint32_t output) override;
  void Key(const WaylandKey& key) override;
  void KeyboardLeft() override;
  void PointerAt(int x, int y) override;
  void PointerButtonUp() override;
  void ConnectionLost() override;

  // One frame step of the session and of the other outputs, then shown.
  void Frame();
  void KeyDown(int virtualKey, bool ctrl);
  void RepeatKey();
  void ShowBlackWhereNeeded();

  struct Cover {
    FrameLoop loop;
    bool black = false;  // shows the black frame; drawn again only when reconfigured
  };

  SaverSetup setup_;
  std::unique_ptr<SaverSession> core_;
  // The other outputs' frame loops, by output. Their canvases, and the
  // session's, may draw in a surface's shared memory: client_ is declared
  // after them so that its surfaces let go of them first.
  std::map<uint32_t, Cover> covers_;
  uint32_t mainOutput_ = 0;
  bool mainShowsFrames_ = false;
  std::unique_ptr<WaylandClient> client_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer timer1_;
  QTimer repeat_;
  uint32_t repeatCode_ = 0;
  int repeatKey_ = 0;
  bool repeatCtrl_ = false;
  LoneModifierKeys modifiers_;
  // The stop rule measures the pointer from where it was at the start; a
  // Wayland client learns that only when the pointer first enters a surface.
  bool pointerKnown_ = false;
  Point pointerStart_;
  bool shown_ = false;
  bool ending_ = false;
  bool firstFrameReported_ = false;
};

}  // namespace quib
