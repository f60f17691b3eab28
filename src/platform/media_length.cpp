#include "platform/media_length.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/files.h"
#include "platform/midi_file.h"

namespace quib {

namespace {

// A regular file opened for reading (never blocking on a FIFO, the type
// taken from the open descriptor), of any size: songs are read through a window.
class RegularFile {
 public:
  explicit RegularFile(const std::string& path) {
    fd_ = OpenRegularFile(path, std::numeric_limits<size_t>::max());
    struct stat st {};
    if (fd_ < 0) {
      notRegular_ = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
      return;
    }
    if (::fstat(fd_, &st) != 0) {
      Close();
      return;
    }
    size_ = static_cast<uint64_t>(st.st_size);
  }
  ~RegularFile() { Close(); }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool notRegular() const { return notRegular_; }
  uint64_t size() const { return size_; }

  // Up to len bytes from pos; fewer only at the end of the file or on an error.
  size_t ReadAt(uint64_t pos, unsigned char* buf, size_t len) {
    size_t got = 0;
    while (got < len && pos + got < size_) {
      const ssize_t n = ::pread(fd_, buf + got, len - got, static_cast<off_t>(pos + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  bool notRegular_ = false;
  uint64_t size_ = 0;
};

// Reads a file front to back through a window, so that a long song is never
// held in memory whole. Pointers stay valid until the next call.
class ByteWindow {
 public:
  explicit ByteWindow(RegularFile& file) : file_(file) {}
  // Bytes [pos, pos + len), or null when the file ends before.
  const unsigned char* At(uint64_t pos, size_t len) {
    const uint64_t size = file_.size();
    if (pos > size || len > size - pos) return nullptr;
    if (pos >= base_ && pos - base_ + len <= buf_.size()) return buf_.data() + (pos - base_);
    const auto want =
        static_cast<size_t>(std::min<uint64_t>(std::max(len, WindowBytes), size - pos));
    buf_.resize(want);
    buf_.resize(file_.ReadAt(pos, buf_.data(), want));
    base_ = pos;
    return buf_.size() >= len ? buf_.data() : nullptr;
  }

 private:
  static constexpr size_t WindowBytes = 1 << 20;
  RegularFile& file_;
  std::vector<unsigned char> buf_;
  uint64_t base_ = 0;
};

// GStreamer puts a demuxer in front of the stream for each tag of a chain
// and gets slower with every one (a thousand cost it 9 s and 400 MB); a real
// song carries one or two. A tag is also read into memory whole.
constexpr int MaxLeadingTags = 16;
constexpr uint64_t MaxLeadingTagBytes = 64u << 20;

// The size of the ID3v2 tag at h (10 header bytes), or 0 when there is none.
uint64_t Id3TagBytes(const unsigned char* h) {
  if (std::memcmp(h, "ID3", 3) != 0) return 0;
  // The size is syncsafe: seven bits a byte.
  const uint64_t body = (uint64_t(h[6] & 0x7F) << 21) | (uint64_t(h[7] & 0x7F) << 14) |
                        (uint64_t(h[8] & 0x7F) << 7) | uint64_t(h[9] & 0x7F);
  return 10 + body + ((h[5] & 0x10) ? 10 : 0);
}

struct LeadingTags {
  int count = 0;
  uint64_t end = 0;  // where the data behind them starts
};

// Follows the chain of ID3v2 tags at the start of the file, but not further
// than one tag past the limit.
LeadingTags FindLeadingTags(RegularFile& file) {
  LeadingTags tags;
  unsigned char h[10];
  while (tags.count <= MaxLeadingTags && file.ReadAt(tags.end, h, sizeof h) == sizeof h) {
    const uint64_t bytes = Id3TagBytes(h);
    if (bytes == 0) break;
    ++tags.count;
    tags.end += bytes;
  }
  return tags;
}

struct MpegFrame {
  int version = 0;  // 1, 2 or 25 (2.5)
  int layer = 0;    // 1..3
  int sampleRate = 0;
  int samples = 0;  // per frame
  int bytes = 0;    // whole frame with its header
  bool mono = false;
};

bool ParseMpegHeader(const unsigned char* h, MpegFrame& f) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return false;
  const int v = (h[1] >> 3) & 3, l = (h[1] >> 1) & 3;
  const int br = (h[2] >> 4) & 15, sr = (h[2] >> 2) & 3, pad = (h[2] >> 1) & 1;
  // Free-format (bitrate 0) frames have no computable size; such a file is
  // left to the decoder's own estimate.
  if (v == 1 || l == 0 || br == 0 || br == 15 || sr == 3) return false;
  static const int Kbps[2][3][15] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const int Rates[3] = {44100, 48000, 32000};
  f.version = v == 3 ? 1 : (v == 2 ? 2 : 25);
  f.layer = 4 - l;
  f.sampleRate = Rates[sr] / (f.version == 1 ? 1 : (f.version == 2 ? 2 : 4));
  const int bitrate = Kbps[f.version == 1 ? 0 : 1][f.layer - 1][br] * 1000;
  f.mono = ((h[3] >> 6) & 3) == 3;
  if (f.layer == 1) {
    f.samples = 384;
    f.bytes = (12 * bitrate / f.sampleRate + pad) * 4;
  } else if (f.layer == 2 || f.version == 1) {
    f.samples = 1152;
    f.bytes = 144 * bitrate / f.sampleRate + pad;
  } else {
    f.samples = 576;
    f.bytes = 72 * bitrate / f.sampleRate + pad;
  }
  return f.bytes > 4;
}

// A Xing/Info or VBRI frame describes the stream and holds no sound.
bool IsInfoFrame(const unsigned char* frame, const MpegFrame& f) {
  const int sideInfo = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
  auto tagAt = [&](int off, const char* tag) {
    return off + 4 <= f.bytes && std::memcmp(frame + off, tag, 4) == 0;
  };
  return f.layer == 3 &&
         (tagAt(4 + sideInfo, "Xing") || tagAt(4 + sideInfo, "Info") || tagAt(36, "VBRI"));
}

// How far into the file, after its tags, the first frame may start; a file
// whose sound does not begin there is not MPEG audio under another name.
constexpr uint64_t FirstFrameWithin = 64 * 1024;
// Between frames the search for the next one goes a byte at a time. A
// stretch this long without one is not a glitch in the stream but the end
// of the sound (a cover picture, a hole in a sparse file, junk), and a file
// that keeps coming back to frames after shorter stretches gets this much
// searching in all.
constexpr uint64_t MaxUnsyncedRun = 256 * 1024;
constexpr uint64_t MaxUnsyncedTotal = 4u << 20;
// Past this much of its sound a file is timed by the rate of what was
// counted so far: a song of hours costs no more than one of an hour.
constexpr uint64_t MaxCountedBytes = 64u << 20;

}  // namespace

bool MpegAudioLengthMs(const std::string& path, int64_t& ms) {
  RegularFile in(path);
  if (!in.ok()) return false;
  const LeadingTags tags = FindLeadingTags(in);
  if (tags.count > MaxLeadingTags) return false;
  ByteWindow file(in);
  const uint64_t start = tags.end;
  const uint64_t firstLimit = start + FirstFrameWithin;
  uint64_t pos = start;
  MpegFrame first;
  bool haveFirst = false;
  int64_t samples = 0;
  uint64_t unsyncedRun = 0, unsyncedTotal = 0;
  for (const unsigned char* h; (h = file.At(pos, 4)) != nullptr;) {
    MpegFrame f;
    bool ok = ParseMpegHeader(h, f);
    if (ok && haveFirst)
      ok = f.version == first.version && f.layer == first.layer && f.sampleRate == first.sampleRate;
    // The whole frame and, unless it is the last, the next header.
    const unsigned char* frame = ok ? file.At(pos, size_t(f.bytes) + 4) : nullptr;
    const bool last = ok && !frame;
    if (last) frame = file.At(pos, size_t(f.bytes));
    ok = ok && frame;
    if (ok && !haveFirst && !last) {
      // A stream's first frame is followed by another, so a stray sync
      // pattern in other data does not pass for MPEG audio.
      MpegFrame second;
      ok = ParseMpegHeader(frame + f.bytes, second);
    }
    if (!ok) {
      // A file whose sound does not start near its beginning is not MPEG
      // audio at all.
      if (!haveFirst && pos >= firstLimit) return false;
      if (haveFirst) {
        if (++unsyncedRun > MaxUnsyncedRun || ++unsyncedTotal > MaxUnsyncedTotal) break;
        // Files joined together bring their own tags, pictures and all;
        // those are stepped over whole.
        const unsigned char* t = file.At(pos, 10);
        if (const uint64_t tag = t ? Id3TagBytes(t) : 0) {
          pos += tag;
          if (pos - start > MaxCountedBytes) break;
          continue;
        }
      }
      ++pos;
      continue;
    }
    unsyncedRun = 0;
    if (!haveFirst) {
      first = f;
      haveFirst = true;
      if (IsInfoFrame(frame, f)) {
        pos += uint64_t(f.bytes);
        continue;
      }
    }
    samples += f.samples;
    pos += uint64_t(f.bytes);
    if (pos - start > MaxCountedBytes && !last) {
      const uint64_t rest = in.size() - pos;
      samples += static_cast<int64_t>(static_cast<double>(samples) * static_cast<double>(rest) /
                                      static_cast<double>(pos - start));
      break;
    }
  }
  if (!haveFirst || samples == 0) return false;
  ms = samples * 1000 / first.sampleRate;
  return true;
}

namespace {

struct MidiScan {
  bool unsafe = false;  // a track GStreamer's parser would hang on
  bool timed = false;
  int64_t ms = 0;
};

// The length is when the last event of any track happens, end-of-track
// marks included, by the merged tempo map.
MidiScan ScanMidi(std::string_view bytes) {
  MidiScan scan;
  MidiHeader header;
  MidiTempoMap tempos;
  const MidiRead read = ReadMidi(bytes, header, [&](const MidiEvent& e) { tempos.Add(e); });
  scan.unsafe = read == MidiRead::Unsafe;
  if (read != MidiRead::Ok || !tempos.Finish(header.division)) return scan;
  scan.timed = true;
  scan.ms = tempos.Ms(*std::max_element(header.trackEnds.begin(), header.trackEnds.end()));
  return scan;
}

bool LooksLikeMidi(const unsigned char* head, size_t n) {
  return (n >= 4 && std::memcmp(head, "MThd", 4) == 0) ||
         (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0);
}

// The whole file, when it is regular and not above the bound.
bool ReadSmallFile(RegularFile& in, std::string& bytes) {
  if (!in.ok() || in.size() > MaxMidiFileBytes) return false;
  bytes.assign(static_cast<size_t>(in.size()), '\0');
  return in.ReadAt(0, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()) == bytes.size();
}

}  // namespace

bool MidiLengthMs(std::string_view bytes, int64_t& ms) {
  const MidiScan scan = ScanMidi(bytes);
  if (!scan.timed || scan.unsafe) return false;
  ms = scan.ms;
  return true;
}

bool MidiFileLengthMs(const std::string& path, int64_t& ms) {
  RegularFile in(path);
  std::string bytes;
  return ReadSmallFile(in, bytes) && MidiLengthMs(bytes, ms);
}

MusicFileCheck CheckMusicFile(const std::string& path) {
  // stat first: opening a device can have effects of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return MusicFileCheck::Usable;
  if (!S_ISREG(st.st_mode)) return MusicFileCheck::NotRegular;
  RegularFile in(path);
  if (!in.ok()) return in.notRegular() ? MusicFileCheck::NotRegular : MusicFileCheck::Usable;
  // GStreamer knows MIDI by its content, whatever the file is called.
  unsigned char head[12];
  if (LooksLikeMidi(head, in.ReadAt(0, head, sizeof head))) {
    if (in.size() > MaxMidiFileBytes) return MusicFileCheck::MidiTooLarge;
    std::string bytes;
    if (ReadSmallFile(in, bytes) && ScanMidi(bytes).unsafe) return MusicFileCheck::MidiDamaged;
    return MusicFileCheck::Usable;
  }
  const LeadingTags tags = FindLeadingTags(in);
  if (tags.count > MaxLeadingTags) return MusicFileCheck::TooManyTags;
  if (std::min(tags.end, in.size()) > MaxLeadingTagBytes) return MusicFileCheck::TagsTooLarge;
  return MusicFileCheck::Usable;
}

}  // namespace quib
