#pragma once
// Slideshow pictures decoded ahead, on a worker thread, while the one before
// them shows: the frame that changes pictures then only takes a ready one,
// instead of spending tens of milliseconds in the JPEG decoder.
//
// One std::thread per decoder, started by the first request, idle (blocked
// on a condition variable) while there is nothing to decode, and joined by
// the destructor after the decode in flight, if any. Only pictures asked for
// and not yet taken are held, at most MaxHeld of them.
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "platform/jpeg.h"

namespace quib {

// The decode scale (1, 2, 4 or 8) at which the picture is no larger than
// maxW / factor by maxH / factor; 8 when even that is too large, 1 when
// factor is not positive.
int FitJpegScale(const JpegInfo& info, int maxW, int maxH, double factor);

// A picture as a slideshow shows it: everything its pixels depend on.
struct PictureRequest {
  std::string path;
  int screenW = 0;
  int screenH = 0;
  double factor = 0;  // decoded no larger than the screen over this (FitJpegScale)
  bool grey = false;
  // What is still larger than the screen after the scaling is cut down to it,
  // the middle kept.
  bool cropToScreen = false;
  bool operator==(const PictureRequest&) const = default;
};

// Decodes r's picture on the calling thread. False, with out unchanged, when
// the file is not a usable JPEG (see ReadJpegInfo and DecodeJpeg).
bool DecodePicture(const PictureRequest& r, Canvas& out);

class PictureDecoder {
 public:
  static constexpr int MaxHeld = 2;

  PictureDecoder();
  ~PictureDecoder();
  PictureDecoder(PictureDecoder&&) noexcept;
  PictureDecoder& operator=(PictureDecoder&&) noexcept;
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Queues r behind the requests held; with MaxHeld held already, the
  // oldest is dropped first. The same picture may be asked for twice: each
  // request is taken once.
  void Request(const PictureRequest& r);

  enum class Outcome {
    NotHeld,  // nothing usable for r: decode it on the spot
    Decoded,  // out holds the picture
    Failed,   // the file is not a usable JPEG; out unchanged
  };
  // The oldest request equal to r, waited for if it is still being decoded,
  // and handed over; requests older than it are dropped, since their turn has
  // passed. Without one, everything held is dropped (another song's
  // pictures, another size, style or colour setting), and NotHeld. A picture
  // whose file changed after it was decoded is dropped too, so what shows is
  // the file as it is now.
  Outcome Take(const PictureRequest& r, Canvas& out);

  // Drops every request; a decode in flight finishes on its own and is thrown away.
  void Clear();
  // Requests queued, in flight or decoded and not taken.
  int Held() const;
  // Returns once nothing held is queued or being decoded.
  void WaitUntilIdle();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quib
