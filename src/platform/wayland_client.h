#pragma once
// Our own Wayland client for the saver on compositors that offer
// wlr-layer-shell (sway, Hyprland, river, labwc, Wayfire, ...): the
// connection to WAYLAND_DISPLAY, the globals it needs, every output with an
// overlay surface of its own (outputs that come and go while it runs get and
// lose theirs), and the seat's keyboard and pointer. It owns no timer and
// no event loop: the caller watches Fd(), calls Dispatch() when it is
// readable, DispatchPending() before it sleeps and Flush() after each frame.
// Everything happens on the caller's thread.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/wayland_keyboard.h"
#include "platform/wayland_layer_surface.h"
#include "platform/wayland_outputs.h"

struct wl_display;

namespace quib {

// What the client reports, from inside Dispatch()/DispatchPending().
class WaylandClientEvents {
 public:
  virtual ~WaylandClientEvents() = default;
  // An output got or lost its surface, or the main output changed.
  virtual void OutputsChanged() = 0;
  // A surface was given its size (first or new).
  virtual void SurfaceConfigured(uint32_t output) = 0;
  virtual void Key(const WaylandKey& key) = 0;
  // The keyboard left our surfaces: a held key no longer repeats.
  virtual void KeyboardLeft() = 0;
  // The pointer over an output's surface, in device pixels of the
  // compositor's space (the output's place where the compositor says it).
  virtual void PointerAt(int x, int y) = 0;
  virtual void PointerButtonUp() = 0;
  // The connection broke (the compositor ended or refused a request).
  virtual void ConnectionLost() = 0;
};

class WaylandClient {
 public:
  WaylandClient();
  ~WaylandClient();
  WaylandClient(const WaylandClient&) = delete;
  WaylandClient& operator=(const WaylandClient&) = delete;

  // Connects to WAYLAND_DISPLAY and learns the globals and outputs. False,
  // and nothing kept, when no compositor answers.
  bool Connect();
  // The compositor offers zwlr_layer_shell_v1 (and wl_compositor, wl_shm).
  bool HasLayerShell() const;
  // The key repeat the compositor asks for: rate per second (0: no
  // repeat) and delay in ms.
  int RepeatRate() const { return repeatRate_; }
  int RepeatDelay() const { return repeatDelay_; }

  void SetListener(WaylandClientEvents* listener) { listener_ = listener; }
  // From now on every ready output gets an overlay surface.
  void CoverOutputs();

  int Fd() const;
  // Reads what the compositor sent and handles it; false when the connection broke.
  bool Dispatch();
  // Handles what was read already and sends what is queued.
  bool DispatchPending();
  bool Flush();

  const OutputRoster& outputs() const { return roster_; }
  // The surface of an output; null when it has none (yet).
  WaylandLayerSurface* SurfaceOf(uint32_t output);

  // Callbacks of the protocol objects (internal).
  void OnGlobal(uint32_t name, const char* interface, uint32_t version);
  void OnGlobalRemove(uint32_t name);
  void OnOutputDone(uint32_t id);
  void OnSeatCapabilities(uint32_t caps);
  void OnKeymap(uint32_t format, int fd, uint32_t size);
  void OnKey(uint32_t key, uint32_t state);
  void OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  void OnRepeatInfo(int32_t rate, int32_t delay);
  void OnKeyboardLeave();
  void OnPointerEnter(uint32_t serial, void* surface, double x, double y);
  void OnPointerLeave();
  void OnPointerMotion(double x, double y);
  void OnPointerButton(uint32_t state);

 private:
  struct Globals;  // the bound protocol objects
  void CreateSurface(uint32_t output);
  void DropClosedSurfaces();
  bool Check();

  std::unique_ptr<Globals> g_;
  WaylandClientEvents* listener_ = nullptr;
  OutputRoster roster_;
  std::map<uint32_t, std::unique_ptr<WaylandLayerSurface>> surfaces_;
  XkbKeyboard keyboard_;
  int repeatRate_ = 25;
  int repeatDelay_ = 600;
  bool covering_ = false;
  uint32_t pointerOutput_ = 0;
  bool lost_ = false;
};

}  // namespace quib
