#pragma once
// One output's overlay: a wlr-layer-shell surface on the overlay layer,
// anchored to all four edges over every panel, taking the keyboard for
// itself, shown through two wl_shm buffers in XRGB8888 (the canvas's own
// pixel layout, so a frame can be drawn straight into the shared memory).
// A buffer the compositor still holds is never drawn into: a frame goes to
// the other one, or waits for a release.
#include <cstddef>
#include <cstdint>

#include "platform/canvas.h"

struct wl_buffer;
struct wl_compositor;
struct wl_output;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace quib {

class WaylandLayerSurface {
 public:
  // compositorVersion: the bound wl_compositor's version (buffer scale and
  // buffer damage depend on it).
  WaylandLayerSurface(wl_compositor* compositor, uint32_t compositorVersion, wl_shm* shm,
                      zwlr_layer_shell_v1* shell, wl_output* output, int scale);
  ~WaylandLayerSurface();
  WaylandLayerSurface(const WaylandLayerSurface&) = delete;
  WaylandLayerSurface& operator=(const WaylandLayerSurface&) = delete;

  wl_surface* surface() const { return surface_; }
  // The compositor gave a size and it was acknowledged: frames may be shown.
  bool Configured() const { return width_ > 0 && height_ > 0; }
  // The compositor took the surface away (its output went): it shows nothing more.
  bool Closed() const { return closed_; }
  // The frame size in device pixels: the configured size times the output's scale.
  int Width() const { return width_ * scale_; }
  int Height() const { return height_ * scale_; }
  int Scale() const { return scale_; }
  void SetScale(int scale);
  // Configure events since the last call (a new size to draw at).
  bool TakeConfigured();

  // Points canvas at a free buffer of the frame size, so that the next frame
  // is drawn in shared memory: the one it drew into last when the compositor
  // has let go of it, else the other, which holds what the canvas drew into
  // it the time before (or black), as the canvas's damage clear expects of
  // a presenter that swaps two buffers. False when the compositor still
  // holds both: then nothing may be drawn into the canvas now.
  bool BindCanvas(Canvas& canvas);
  // Shows canvas: attached at once when it draws in one of our buffers,
  // otherwise copied into a free one. False when no buffer is free or the
  // surface cannot show frames yet.
  bool Present(const Canvas& canvas);
  // A black frame, for an output that shows nothing else.
  bool PresentBlack();
  // The canvas drawing in our memory gets a copy of its own (before the
  // memory goes, or before another surface takes the canvas).
  void Unbind();

  // Callbacks of the protocol objects (internal).
  void OnConfigure(uint32_t serial, uint32_t width, uint32_t height);
  void OnClosed();
  void OnRelease(wl_buffer* buffer);

 private:
  struct Buffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr;
    bool busy = false;
    bool foreign = false;  // holds a frame copied in, not drawn here
  };
  bool EnsureBuffers();
  void DropBuffers();
  int FreeBuffer() const;
  int BufferHolding(const uint32_t* bits) const;
  void Commit(int index);

  wl_compositor* compositor_ = nullptr;
  uint32_t compositorVersion_ = 1;
  wl_shm* shm_ = nullptr;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  int width_ = 0, height_ = 0;  // surface-local, as configured
  int scale_ = 1;
  int appliedScale_ = 0;  // last scale told to the compositor
  bool closed_ = false;
  bool configuredSinceTake_ = false;
  // Both buffers share one mapping: [0] at its start, [1] after it.
  Buffer buffers_[2];
  void* memory_ = nullptr;
  size_t memoryBytes_ = 0;
  int bufferWidth_ = 0, bufferHeight_ = 0;
  Canvas* bound_ = nullptr;
};

}  // namespace quib
