#include "platform/wayland_layer_surface.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/canvas_impl.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace quib {

namespace {

// No output is this large; a configure beyond it is refused rather than
// trusted with gigabytes of shared memory.
constexpr int MaxSide = 16384;

void Configure(void* data, zwlr_layer_surface_v1*, uint32_t serial, uint32_t width,
               uint32_t height) {
  static_cast<WaylandLayerSurface*>(data)->OnConfigure(serial, width, height);
}

void Closed(void* data, zwlr_layer_surface_v1*) {
  static_cast<WaylandLayerSurface*>(data)->OnClosed();
}

const zwlr_layer_surface_v1_listener LayerListener = {Configure, Closed};

void Release(void* data, wl_buffer* buffer) {
  static_cast<WaylandLayerSurface*>(data)->OnRelease(buffer);
}

const wl_buffer_listener BufferListener = {Release};

}  // namespace

WaylandLayerSurface::WaylandLayerSurface(wl_compositor* compositor, uint32_t compositorVersion,
                                         wl_shm* shm, zwlr_layer_shell_v1* shell, wl_output* output,
                                         int scale)
    : compositor_(compositor), compositorVersion_(compositorVersion), shm_(shm) {
  SetScale(scale);
  surface_ = wl_compositor_create_surface(compositor_);
  layer_ = zwlr_layer_shell_v1_get_layer_surface(shell, surface_, output,
                                                 ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quibkaraoke");
  zwlr_layer_surface_v1_add_listener(layer_, &LayerListener, this);
  zwlr_layer_surface_v1_set_anchor(
      layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                  ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // Over panels and bars too, whatever room they keep for themselves.
  zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
  // What is typed at the saver reaches only the saver.
  zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, 1);
  zwlr_layer_surface_v1_set_size(layer_, 0, 0);
  wl_region* opaque = wl_compositor_create_region(compositor_);
  wl_region_add(opaque, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_set_opaque_region(surface_, opaque);
  wl_region_destroy(opaque);
  // The first commit carries no buffer: it asks for a configure.
  wl_surface_commit(surface_);
}

WaylandLayerSurface::~WaylandLayerSurface() {
  Unbind();
  DropBuffers();
  if (layer_) zwlr_layer_surface_v1_destroy(layer_);
  if (surface_) wl_surface_destroy(surface_);
}

void WaylandLayerSurface::SetScale(int scale) {
  // Buffer scales came with wl_compositor 3; before that a buffer pixel is a
  // surface pixel.
  scale_ = compositorVersion_ >= 3 ? std::clamp(scale, 1, 8) : 1;
}

bool WaylandLayerSurface::TakeConfigured() {
  const bool was = configuredSinceTake_;
  configuredSinceTake_ = false;
  return was;
}

void WaylandLayerSurface::OnConfigure(uint32_t serial, uint32_t width, uint32_t height) {
  zwlr_layer_surface_v1_ack_configure(layer_, serial);
  // Anchored to all four edges the compositor must give a size; a zero or an
  // absurd one keeps what was there.
  if (width == 0 || height == 0 || width > MaxSide || height > MaxSide) return;
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
  configuredSinceTake_ = true;
}

void WaylandLayerSurface::OnClosed() {
  closed_ = true;
}

void WaylandLayerSurface::OnRelease(wl_buffer* buffer) {
  for (Buffer& b : buffers_)
    if (b.buffer == buffer) b.busy = false;
}

bool WaylandLayerSurface::EnsureBuffers() {
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide) return false;
  if (memory_ && w == bufferWidth_ && h == bufferHeight_) return true;
  Unbind();
  DropBuffers();
  const size_t one = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  const size_t total = one * 2;
  if (total > static_cast<size_t>(INT32_MAX)) return false;
  const int fd = memfd_create("quibkaraoke-frames", MFD_CLOEXEC);
  if (fd < 0) return false;
  if (ftruncate(fd, static_cast<off_t>(total)) != 0) {
    close(fd);
    return false;
  }
  void* memory = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(total));
  for (int i = 0; i < 2; ++i) {
    Buffer& b = buffers_[i];
    b.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(one * i), w, h, w * 4,
                                         WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(b.buffer, &BufferListener, this);
    b.pixels = reinterpret_cast<uint32_t*>(static_cast<char*>(memory) + one * i);
    b.busy = false;
  }
  // The buffers keep the pool's memory; the pool object and our fd are done.
  wl_shm_pool_destroy(pool);
  close(fd);
  memory_ = memory;
  memoryBytes_ = total;
  bufferWidth_ = w;
  bufferHeight_ = h;
  return true;
}

void WaylandLayerSurface::DropBuffers() {
  for (Buffer& b : buffers_) {
    // A buffer the compositor still shows may go: it keeps its own mapping.
    if (b.buffer) wl_buffer_destroy(b.buffer);
    b = Buffer{};
  }
  if (memory_) munmap(memory_, memoryBytes_);
  memory_ = nullptr;
  memoryBytes_ = 0;
  bufferWidth_ = bufferHeight_ = 0;
}

int WaylandLayerSurface::FreeBuffer() const {
  for (int i = 0; i < 2; ++i)
    if (buffers_[i].buffer && !buffers_[i].busy) return i;
  return -1;
}

int WaylandLayerSurface::BufferHolding(const uint32_t* bits) const {
  for (int i = 0; i < 2; ++i)
    if (bits && buffers_[i].pixels == bits) return i;
  return -1;
}

namespace {

// The canvas's pixels into a buffer of width x height; what the canvas does
// not reach stays black.
void CopyFrame(const Canvas& canvas, uint32_t* dst, int width, int height) {
  const int w = std::min(width, canvas.Width()), h = std::min(height, canvas.Height());
  const uint32_t* src = canvas.Bits();
  if (!src || w <= 0 || h <= 0) {
    std::memset(dst, 0, static_cast<size_t>(width) * height * 4);
    return;
  }
  const int srcStride = canvas.BytesPerLine() / 4;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = dst + static_cast<size_t>(y) * width;
    if (y < h) {
      std::memcpy(row, src + static_cast<size_t>(y) * srcStride, static_cast<size_t>(w) * 4);
      std::fill(row + w, row + width, 0u);
    } else {
      std::fill(row, row + width, 0u);
    }
  }
}

}  // namespace

bool WaylandLayerSurface::BindCanvas(Canvas& canvas) {
  if (!Configured() || closed_ || !EnsureBuffers()) return false;
  const int held = BufferHolding(canvas.Bits());
  if (held >= 0 && !buffers_[held].busy) {
    bound_ = &canvas;
    return true;
  }
  const int next = FreeBuffer();
  if (next < 0) return false;
  Buffer& b = buffers_[next];
  // The canvas clears only what it drew the last time it drew into these
  // pixels, so they must hold nothing else: a frame copied in from outside
  // goes back to black (a fresh buffer is black already).
  if (b.foreign) {
    std::memset(b.pixels, 0, static_cast<size_t>(bufferWidth_) * bufferHeight_ * 4);
    b.foreign = false;
  }
  if (bound_ && bound_ != &canvas) Unbind();
  canvas.impl()->SetImage(QImage(reinterpret_cast<uchar*>(b.pixels), bufferWidth_, bufferHeight_,
                                 bufferWidth_ * 4, QImage::Format_RGB32));
  bound_ = &canvas;
  return canvas.Bits() == b.pixels;
}

void WaylandLayerSurface::Unbind() {
  if (!bound_) return;
  if (BufferHolding(bound_->Bits()) >= 0) {
    Canvas::Impl* impl = bound_->impl();
    impl->SetImage(impl->Image().copy());
  }
  bound_ = nullptr;
}

bool WaylandLayerSurface::Present(const Canvas& canvas) {
  if (!Configured() || closed_ || !EnsureBuffers()) return false;
  int index = BufferHolding(canvas.Bits());
  if (index < 0 || buffers_[index].busy) {
    index = FreeBuffer();
    if (index < 0) return false;
    CopyFrame(canvas, buffers_[index].pixels, bufferWidth_, bufferHeight_);
    buffers_[index].foreign = true;
  }
  Commit(index);
  return true;
}

bool WaylandLayerSurface::PresentBlack() {
  if (!Configured() || closed_ || !EnsureBuffers()) return false;
  const int index = FreeBuffer();
  if (index < 0) return false;
  // A canvas drawing in this buffer must not lose its frame to the black.
  if (bound_ && BufferHolding(bound_->Bits()) == index) Unbind();
  std::memset(buffers_[index].pixels, 0, static_cast<size_t>(bufferWidth_) * bufferHeight_ * 4);
  buffers_[index].foreign = false;
  Commit(index);
  return true;
}

void WaylandLayerSurface::Commit(int index) {
  if (appliedScale_ != scale_ && compositorVersion_ >= 3) {
    wl_surface_set_buffer_scale(surface_, scale_);
    appliedScale_ = scale_;
  }
  wl_surface_attach(surface_, buffers_[index].buffer, 0, 0);
  if (compositorVersion_ >= 4)
    wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
  else
    wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
  wl_surface_commit(surface_);
  buffers_[index].busy = true;
}

}  // namespace quib
