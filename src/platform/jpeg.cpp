#include "platform/jpeg.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/canvas_impl.h"
#include "platform/files.h"

namespace quib {

namespace {

constexpr int MaxSide = 16384;

// libjpeg's own error_exit ends the process; ours jumps back to the decoder's caller.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

[[noreturn]] void Fail(j_common_ptr cinfo, int code) {
  cinfo->err->msg_code = code;
  ErrorExit(cinfo);
}

// Warnings (a truncated file, extra bytes) are no failure, and nothing is printed.
void OutputMessage(j_common_ptr) {}

// The file is read as the decoder asks for it: the header costs one buffer's
// worth, and the file is never held whole in memory beside its pixels.
struct FileSource {
  jpeg_source_mgr pub;
  int fd = -1;
  size_t total = 0;  // bytes read so far; a file that grows is cut off at the bound
  bool started = false;
  JOCTET buffer[65536];
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<FileSource*>(cinfo->src);
  ssize_t n;
  do {
    n = ::read(src->fd, src->buffer, sizeof src->buffer);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_FILE_READ);
  src->total += static_cast<size_t>(n);
  if (src->total > MaxPictureFileBytes) Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_FILE_READ);
  if (n == 0) {
    if (!src->started) Fail(reinterpret_cast<j_common_ptr>(cinfo), JERR_INPUT_EMPTY);
    // A truncated file: an end-of-image marker lets the decoder fill in the rest.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->started = true;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = static_cast<size_t>(n);
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  while (count > static_cast<long>(src->bytes_in_buffer)) {
    count -= static_cast<long>(src->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Called between the decoder's steps while it takes in the scans.
void CountScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  const int64_t scans = d->input_scan_number;
  const int64_t pixels = int64_t{d->image_width} * int64_t{d->image_height};
  if (scans > MaxJpegScans || scans * pixels > MaxJpegScanPixels) Fail(cinfo, JERR_BAD_SCAN_SCRIPT);
}

// Everything the decoder touches after setjmp lives on the heap, so that
// nothing of it is an automatic variable left indeterminate by a longjmp.
struct Decoder {
  ErrorManager err{};
  jpeg_progress_mgr progress{};
  jpeg_decompress_struct cinfo{};
  bool created = false;
  FileSource source{};
  QImage image;
  std::vector<JSAMPLE> row;

  ~Decoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
    if (source.fd >= 0) ::close(source.fd);
  }

  bool Open(const std::string& path) {
    source.fd = OpenRegularFile(path, MaxPictureFileBytes);
    return source.fd >= 0;
  }

  // Up to the header; the caller has called setjmp(err.jump). False for a
  // picture larger than the decoder should ever be asked to hold.
  bool Start() {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = OutputMessage;
    jpeg_create_decompress(&cinfo);
    created = true;
    progress.progress_monitor = CountScans;
    cinfo.progress = &progress;
    source.pub.init_source = InitSource;
    source.pub.fill_input_buffer = FillInputBuffer;
    source.pub.skip_input_data = SkipInputData;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = TermSource;
    cinfo.src = &source.pub;
    jpeg_read_header(&cinfo, TRUE);
    const int64_t pixels = int64_t{cinfo.image_width} * int64_t{cinfo.image_height};
    return pixels > 0 && pixels <= MaxPicturePixels;
  }
};

int NormalDenom(int denom) {
  if (denom >= 8) return 8;
  if (denom >= 4) return 4;
  if (denom >= 2) return 2;
  return 1;
}

bool IsCmyk(const jpeg_decompress_struct& c) {
  return c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
}

}  // namespace

bool ReadJpegInfo(const std::string& path, JpegInfo& info) {
  auto d = std::make_unique<Decoder>();
  if (!d->Open(path)) return false;
  if (setjmp(d->err.jump)) return false;
  if (!d->Start()) return false;
  info.width = static_cast<int>(d->cinfo.image_width);
  info.height = static_cast<int>(d->cinfo.image_height);
  return true;
}

void ScaledJpegSize(const JpegInfo& info, int denom, int& w, int& h) {
  // jpeg_calc_output_dimensions rounds up: ceil(size / denom).
  const int n = NormalDenom(denom);
  w = (info.width + n - 1) / n;
  h = (info.height + n - 1) / n;
}

bool DecodeJpeg(const std::string& path, int denom, bool grey, Canvas& out) {
  auto d = std::make_unique<Decoder>();
  if (!d->Open(path)) return false;
  if (setjmp(d->err.jump)) return false;
  if (!d->Start()) return false;
  jpeg_decompress_struct& c = d->cinfo;
  c.scale_num = 1;
  c.scale_denom = static_cast<unsigned>(NormalDenom(denom));
  // CMYK pictures come out as CMYK (libjpeg converts them to nothing else) and are converted here.
  const bool cmyk = IsCmyk(c);
  c.out_color_space = cmyk ? JCS_CMYK : (grey ? JCS_GRAYSCALE : JCS_EXT_BGRA);
  jpeg_calc_output_dimensions(&c);
  const int w = static_cast<int>(c.output_width), h = static_cast<int>(c.output_height);
  if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide) return false;
  d->image = QImage(w, h, QImage::Format_RGB32);
  if (d->image.isNull()) return false;  // out of memory
  jpeg_start_decompress(&c);
  const bool direct = c.out_color_space == JCS_EXT_BGRA;
  if (!direct) d->row.resize(static_cast<size_t>(w) * static_cast<size_t>(c.output_components));
  while (c.output_scanline < c.output_height) {
    const int y = static_cast<int>(c.output_scanline);
    auto* dst = reinterpret_cast<uint32_t*>(d->image.scanLine(y));
    if (direct) {
      // Straight into the picture: BGRA bytes are RGB32's 0xFFRRGGBB words.
      JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(dst)};
      if (jpeg_read_scanlines(&c, rows, 1) != 1) return false;  // never with a memory source
      continue;
    }
    JSAMPROW rows[1] = {d->row.data()};
    if (jpeg_read_scanlines(&c, rows, 1) != 1) return false;
    const JSAMPLE* s = d->row.data();
    if (!cmyk) {
      for (int x = 0; x < w; ++x) dst[x] = 0xFF000000u | (uint32_t(s[x]) * 0x010101u);
      continue;
    }
    // Adobe writes CMYK inverted; that is what nearly every CMYK JPEG holds.
    const bool inverted = c.saw_Adobe_marker;
    for (int x = 0; x < w; ++x, s += 4) {
      uint32_t cc = s[0], m = s[1], yy = s[2], k = s[3];
      if (!inverted) cc = 255 - cc, m = 255 - m, yy = 255 - yy, k = 255 - k;
      uint32_t r = cc * k / 255, g = m * k / 255, b = yy * k / 255;
      if (grey) r = g = b = (r * 77 + g * 150 + b * 29) >> 8;
      dst[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  jpeg_finish_decompress(&c);
  out.impl()->SetImage(std::move(d->image));
  return true;
}

}  // namespace quib
