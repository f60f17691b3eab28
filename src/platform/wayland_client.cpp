/*
 * Holds one Wayland connection for the saver and routes every protocol event into it. The registry
 * listener binds the needed globals into Globals and one OutputBinding per wl_output. The output
 * listeners fill the OutputRoster, and once covering is on, each output's first "done" gives it a
 * WaylandLayerSurface. Seat capabilities open and close the keyboard and pointer, whose events go
 * to the listener, with pointer positions turned into compositor-space device pixels. Connect must
 * come first. After it, the caller's Dispatch, DispatchPending and Flush drive all event handling,
 * and Check reports a broken connection once.
 */
#include "platform/wayland_client.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace quib {

namespace {

// A keymap is a few tens of kilobytes; anything near this is not one.
constexpr uint32_t MaxKeymapBytes = 16u << 20;

// Listener data for one wl_output. Geometry and mode arrive as separate events, so the transform
// and the current mode wait here until "done" combines them. It lives behind a unique_ptr in
// Globals::outputs, so the address handed to wl_output_add_listener stays put.
struct OutputBinding {
  WaylandClient* client = nullptr;
  OutputRoster* roster = nullptr;
  uint32_t id = 0;
  wl_output* output = nullptr;
  int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
  int modeWidth = 0, modeHeight = 0;
};

}  // namespace

// The bound protocol objects, all null until Connect. Outputs are keyed by registry name, the same
// id that roster_ and surfaces_ use. A failed Connect replaces the whole struct.
struct WaylandClient::Globals {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  uint32_t compositorVersion = 0;
  wl_shm* shm = nullptr;
  zwlr_layer_shell_v1* layerShell = nullptr;
  wl_seat* seat = nullptr;
  uint32_t seatName = 0;
  uint32_t seatVersion = 0;
  wl_keyboard* keyboard = nullptr;
  wl_pointer* pointer = nullptr;
  std::map<uint32_t, std::unique_ptr<OutputBinding>> outputs;
};

namespace {

// --- wl_registry
void Global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  static_cast<WaylandClient*>(data)->OnGlobal(name, interface, version);
}
void GlobalRemove(void* data, wl_registry*, uint32_t name) {
  static_cast<WaylandClient*>(data)->OnGlobalRemove(name);
}
// Members follow the protocol's event order; libwayland calls each slot.
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

// --- wl_output
OutputInfo* InfoOf(void* data) {
  // Null once the roster has dropped the id, for example after its surface was closed. The binding
  // outlives that, so every handler must check.
  auto* b = static_cast<OutputBinding*>(data);
  return b->roster->Find(b->id);
}
void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
  auto* b = static_cast<OutputBinding*>(data);
  // Kept on the binding even when the roster has no entry, so the next "done" still rotates
  // correctly.
  b->transform = transform;
  if (OutputInfo* o = InfoOf(data)) {
    o->x = x;
    o->y = y;
  }
}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* b = static_cast<OutputBinding*>(data);
  // Outputs list every mode they support; only the one in use matters.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  b->modeWidth = width;
  b->modeHeight = height;
}
void OutputDone(void* data, wl_output*) {
  auto* b = static_cast<OutputBinding*>(data);
  if (OutputInfo* o = InfoOf(data)) {
    // A turned monitor is as tall as its mode is wide.
    const bool turned = b->transform % 2 == 1;
    o->modeWidth = turned ? b->modeHeight : b->modeWidth;
    o->modeHeight = turned ? b->modeWidth : b->modeHeight;
  }
  // Called even without roster info; OnOutputDone returns early then.
  b->client->OnOutputDone(b->id);
}
void OutputScale(void* data, wl_output*, int32_t factor) {
  // The scale multiplies pointer coordinates and sizes surfaces, so a zero or negative factor
  // becomes 1.
  if (OutputInfo* o = InfoOf(data)) o->scale = std::clamp(factor, 1, 8);
}
void OutputName(void* data, wl_output*, const char* name) {
  if (OutputInfo* o = InfoOf(data)) o->name = name ? name : "";
}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener OutputListener = {OutputGeometry, OutputMode, OutputDone,
                                           OutputScale,    OutputName, OutputDescription};

// --- wl_seat
void SeatCapabilities(void* data, wl_seat*, uint32_t caps) {
  static_cast<WaylandClient*>(data)->OnSeatCapabilities(caps);
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener SeatListener = {SeatCapabilities, SeatName};

// --- wl_keyboard
void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
  static_cast<WaylandClient*>(data)->OnKeymap(format, fd, size);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
  static_cast<WaylandClient*>(data)->OnKeyboardLeave();
}
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  static_cast<WaylandClient*>(data)->OnKey(key, state);
}
void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
  static_cast<WaylandClient*>(data)->OnModifiers(depressed, latched, locked, group);
}
void KeyboardRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
  static_cast<WaylandClient*>(data)->OnRepeatInfo(rate, delay);
}
const wl_keyboard_listener KeyboardListener = {KeyboardKeymap,    KeyboardEnter,
                                               KeyboardLeave,     KeyboardKey,
                                               KeyboardModifiers, KeyboardRepeatInfo};

// --- wl_pointer
void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
  static_cast<WaylandClient*>(data)->OnPointerEnter(serial, surface, wl_fixed_to_double(x),
                                                    wl_fixed_to_double(y));
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
  static_cast<WaylandClient*>(data)->OnPointerLeave();
}
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  static_cast<WaylandClient*>(data)->OnPointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
  static_cast<WaylandClient*>(data)->OnPointerButton(state);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener PointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisValue120};

}  // namespace

// g_ is never null, so every member may dereference it even before Connect.
WaylandClient::WaylandClient() : g_(std::make_unique<Globals>()) {}

WaylandClient::~WaylandClient() {
  // The surfaces first: they hand the canvases drawing in their memory a copy.
  surfaces_.clear();
  Globals& g = *g_;
  // Input devices before their seat, outputs and globals before the registry, and the display
  // last, since every proxy belongs to it.
  if (g.keyboard) wl_keyboard_destroy(g.keyboard);
  if (g.pointer) wl_pointer_destroy(g.pointer);
  if (g.seat) wl_seat_destroy(g.seat);
  for (auto& [id, b] : g.outputs) wl_output_destroy(b->output);
  g.outputs.clear();
  if (g.layerShell) zwlr_layer_shell_v1_destroy(g.layerShell);
  if (g.shm) wl_shm_destroy(g.shm);
  if (g.compositor) wl_compositor_destroy(g.compositor);
  if (g.registry) wl_registry_destroy(g.registry);
  if (g.display) wl_display_disconnect(g.display);
}

bool WaylandClient::Connect() {
  Globals& g = *g_;
  // Connecting twice keeps the first connection.
  if (g.display) return true;
  g.display = wl_display_connect(nullptr);
  if (!g.display) return false;
  g.registry = wl_display_get_registry(g.display);
  wl_registry_add_listener(g.registry, &RegistryListener, this);
  // The globals, then what each bound one says about itself (outputs'
  // modes and scales, the seat's devices, the keymap).
  if (wl_display_roundtrip(g.display) < 0 || wl_display_roundtrip(g.display) < 0) {
    wl_display_disconnect(g.display);
    g_ = std::make_unique<Globals>();
    return false;
  }
  return true;
}

bool WaylandClient::HasLayerShell() const {
  return g_->layerShell && g_->compositor && g_->shm;
}

void WaylandClient::OnGlobal(uint32_t name, const char* interface, uint32_t version) {
  Globals& g = *g_;
  const std::string i = interface ? interface : "";
  // Each global is bound once, at no higher version than the code uses, whatever the compositor
  // offers.
  if (i == wl_compositor_interface.name && !g.compositor) {
    g.compositorVersion = std::min(version, 4u);
    g.compositor = static_cast<wl_compositor*>(
        wl_registry_bind(g.registry, name, &wl_compositor_interface, g.compositorVersion));
  } else if (i == wl_shm_interface.name && !g.shm) {
    g.shm = static_cast<wl_shm*>(wl_registry_bind(g.registry, name, &wl_shm_interface, 1));
  } else if (i == zwlr_layer_shell_v1_interface.name && !g.layerShell) {
    // Version 1 has all the saver uses (the overlay layer, exclusive keyboard).
    g.layerShell = static_cast<zwlr_layer_shell_v1*>(
        wl_registry_bind(g.registry, name, &zwlr_layer_shell_v1_interface, 1));
  } else if (i == wl_seat_interface.name && !g.seat) {
    // One seat: the one the user sits at. Version 4 brings the repeat rate.
    g.seatVersion = std::min(version, 5u);
    // Remembered so OnGlobalRemove can tell the seat's removal from others.
    g.seatName = name;
    g.seat = static_cast<wl_seat*>(
        wl_registry_bind(g.registry, name, &wl_seat_interface, g.seatVersion));
    wl_seat_add_listener(g.seat, &SeatListener, this);
  } else if (i == wl_output_interface.name && !g.outputs.count(name)) {
    auto b = std::make_unique<OutputBinding>();
    b->client = this;
    b->roster = &roster_;
    b->id = name;
    const uint32_t v = std::min(version, 4u);
    b->output =
        static_cast<wl_output*>(wl_registry_bind(g.registry, name, &wl_output_interface, v));
    // Added to the roster before the listener is set, so the first geometry, scale and name events
    // find their entry.
    roster_.Add(name);
    wl_output_add_listener(b->output, &OutputListener, b.get());
    g.outputs[name] = std::move(b);
    // Before version 2 no "done" comes: what the first events said is all there is.
    if (v < 2) OnOutputDone(name);
  }
}

void WaylandClient::OnGlobalRemove(uint32_t name) {
  Globals& g = *g_;
  auto out = g.outputs.find(name);
  if (out != g.outputs.end()) {
    // The surface goes before the wl_output it was made on. pointerOutput_ is cleared so later
    // motion is not mapped through a vanished entry.
    surfaces_.erase(name);
    if (pointerOutput_ == name) pointerOutput_ = 0;
    wl_output_destroy(out->second->output);
    g.outputs.erase(out);
    roster_.Remove(name);
    if (listener_) listener_->OutputsChanged();
    return;
  }
  if (g.seat && name == g.seatName) {
    // Capabilities of 0 release keyboard and pointer (and tell the listener the keyboard left)
    // before the seat itself goes.
    OnSeatCapabilities(0);
    wl_seat_destroy(g.seat);
    g.seat = nullptr;
  }
}

void WaylandClient::OnOutputDone(uint32_t id) {
  // Only the first "done" for an output creates a surface, and only once CoverOutputs has run;
  // outputs ready earlier are covered by CoverOutputs itself.
  const bool first = roster_.MarkReady(id);
  const OutputInfo* o = roster_.Find(id);
  if (!o) return;
  if (first) {
    if (covering_) {
      CreateSurface(id);
      if (listener_) listener_->OutputsChanged();
    }
    return;
  }
  // A later "done": the scale may have changed, and with it the frame size.
  if (WaylandLayerSurface* s = SurfaceOf(id); s && s->Scale() != o->scale) {
    s->SetScale(o->scale);
    if (listener_) listener_->SurfaceConfigured(id);
  }
}

void WaylandClient::CoverOutputs() {
  // Runs at most once, and not at all without the layer shell, compositor and shm a surface needs.
  if (covering_ || !HasLayerShell()) return;
  covering_ = true;
  for (uint32_t id : roster_.Ready()) CreateSurface(id);
  if (listener_) listener_->OutputsChanged();
}

void WaylandClient::CreateSurface(uint32_t output) {
  Globals& g = *g_;
  auto b = g.outputs.find(output);
  const OutputInfo* o = roster_.Find(output);
  // Does nothing for an unknown output, one missing from the roster, or one already covered, so
  // repeated calls are harmless.
  if (b == g.outputs.end() || !o || surfaces_.count(output)) return;
  surfaces_[output] = std::make_unique<WaylandLayerSurface>(
      g.compositor, g.compositorVersion, g.shm, g.layerShell, b->second->output, o->scale);
}

WaylandLayerSurface* WaylandClient::SurfaceOf(uint32_t output) {
  auto it = surfaces_.find(output);
  return it == surfaces_.end() ? nullptr : it->second.get();
}

void WaylandClient::DropClosedSurfaces() {
  bool changed = false;
  for (auto it = surfaces_.begin(); it != surfaces_.end();) {
    // Runs after every dispatch, so closed surfaces and new configures are reported from inside
    // Dispatch/DispatchPending as the header promises.
    if (it->second->Closed()) {
      // The compositor let the output go from under us; if the output comes
      // back it is announced anew and covered then.
      roster_.Remove(it->first);
      if (pointerOutput_ == it->first) pointerOutput_ = 0;
      it = surfaces_.erase(it);
      changed = true;
    } else {
      // Surfaces whose TakeConfigured answers true are reported as configured.
      if (it->second->TakeConfigured() && listener_) listener_->SurfaceConfigured(it->first);
      ++it;
    }
  }
  if (changed && listener_) listener_->OutputsChanged();
}

void WaylandClient::OnSeatCapabilities(uint32_t caps) {
  Globals& g = *g_;
  const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
  const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
  // Devices are created only while a seat is bound; after the seat's removal g.seat is null and
  // nothing is opened.
  if (keyboard && !g.keyboard && g.seat) {
    g.keyboard = wl_seat_get_keyboard(g.seat);
    wl_keyboard_add_listener(g.keyboard, &KeyboardListener, this);
  } else if (!keyboard && g.keyboard) {
    // The release request exists from seat version 3; older seats can only drop the proxy locally.
    if (g.seatVersion >= 3)
      wl_keyboard_release(g.keyboard);
    else
      wl_keyboard_destroy(g.keyboard);
    g.keyboard = nullptr;
    if (listener_) listener_->KeyboardLeft();
  }
  if (pointer && !g.pointer && g.seat) {
    g.pointer = wl_seat_get_pointer(g.seat);
    wl_pointer_add_listener(g.pointer, &PointerListener, this);
  } else if (!pointer && g.pointer) {
    if (g.seatVersion >= 3)
      wl_pointer_release(g.pointer);
    else
      wl_pointer_destroy(g.pointer);
    g.pointer = nullptr;
    pointerOutput_ = 0;
  }
}

void WaylandClient::OnKeymap(uint32_t format, int fd, uint32_t size) {
  // The fd is closed in every case, whether the keymap is used, refused for its format or size, or
  // fails to map.
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= MaxKeymapBytes) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      keyboard_.SetKeymap(static_cast<const char*>(map), size);
      // The mapping exists only for the duration of the SetKeymap call.
      munmap(map, size);
    }
  }
  close(fd);
}

void WaylandClient::OnKey(uint32_t key, uint32_t state) {
  if (!listener_) return;
  // keyboard_ turns the raw key code, with the modifiers it was given, into the key passed on.
  // Without a listener the key is dropped.
  listener_->Key(keyboard_.Key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED));
}

void WaylandClient::OnModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                                uint32_t group) {
  keyboard_.SetModifiers(depressed, latched, locked, group);
}

void WaylandClient::OnRepeatInfo(int32_t rate, int32_t delay) {
  // Rate 0 means no repeat; both values are kept in sane ranges whatever the compositor sends.
  repeatRate_ = std::clamp(rate, 0, 1000);
  repeatDelay_ = std::clamp(delay, 0, 10000);
}

void WaylandClient::OnKeyboardLeave() {
  if (listener_) listener_->KeyboardLeft();
}

void WaylandClient::OnPointerEnter(uint32_t serial, void* surface, double x, double y) {
  // Entering a surface that is not one of ours leaves pointerOutput_ at 0, and motion is then
  // ignored.
  pointerOutput_ = 0;
  for (auto& [id, s] : surfaces_)
    if (s->surface() == surface) pointerOutput_ = id;
  if (!pointerOutput_) return;
  // No pointer over a screen saver.
  if (g_->pointer) wl_pointer_set_cursor(g_->pointer, serial, nullptr, 0, 0);
  OnPointerMotion(x, y);
}

void WaylandClient::OnPointerLeave() {
  pointerOutput_ = 0;
}

void WaylandClient::OnPointerMotion(double x, double y) {
  const OutputInfo* o = roster_.Find(pointerOutput_);
  if (!o || !listener_) return;
  // Surface-local plus the output's position, times its scale. An output at x=1920 with scale 2
  // and a pointer at x=10.4 gives (1920+10.4)*2 = 3860.8, rounded to 3861.
  listener_->PointerAt(static_cast<int>(std::lround((o->x + x) * o->scale)),
                       static_cast<int>(std::lround((o->y + y) * o->scale)));
}

void WaylandClient::OnPointerButton(uint32_t state) {
  // Only releases over one of our surfaces count; presses are ignored.
  if (state == WL_POINTER_BUTTON_STATE_RELEASED && pointerOutput_ && listener_)
    listener_->PointerButtonUp();
}

int WaylandClient::Fd() const {
  return g_->display ? wl_display_get_fd(g_->display) : -1;
}

bool WaylandClient::Check() {
  if (!g_->display) return false;
  if (wl_display_get_error(g_->display) == 0) return true;
  // ConnectionLost fires once; afterwards lost_ makes Dispatch, DispatchPending and Flush return
  // false without touching the display.
  if (!lost_) {
    lost_ = true;
    if (listener_) listener_->ConnectionLost();
  }
  return false;
}

bool WaylandClient::Dispatch() {
  wl_display* d = g_->display;
  if (!d || lost_) return false;
  // libwayland lets a read start only when the queue is empty, so queued events are dispatched
  // until prepare_read succeeds.
  while (wl_display_prepare_read(d) != 0)
    if (wl_display_dispatch_pending(d) < 0) return Check();
  // The socket said it has data: this read does not block.
  if (wl_display_read_events(d) < 0) return Check();
  // The events just read still need handling, closed surfaces dropping, and the requests made by
  // handlers sending.
  return DispatchPending();
}

bool WaylandClient::DispatchPending() {
  wl_display* d = g_->display;
  if (!d || lost_) return false;
  if (wl_display_dispatch_pending(d) < 0) return Check();
  DropClosedSurfaces();
  return Flush();
}

bool WaylandClient::Flush() {
  wl_display* d = g_->display;
  if (!d || lost_) return false;
  // A full socket keeps the rest queued for the next flush; any other
  // failure marks the display broken, which Check sees.
  wl_display_flush(d);
  return Check();
}

}  // namespace quib
