#include "platform/midi_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quib {

namespace {

constexpr uint64_t SatMul(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}
constexpr uint64_t SatAdd(uint64_t a, uint64_t b) {
  uint64_t r = 0;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint32_t Be(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) v = (v << 8) | p[k];
  return v;
}

std::string_view View(const unsigned char* p, size_t n) {
  return {reinterpret_cast<const char*>(p), n};
}

// Each tempo change takes at least seven bytes of the file; this many is
// far beyond any song and bounds the memory a hostile file can ask for.
constexpr size_t MaxTempoChanges = 1u << 20;
constexpr uint32_t DefaultUsPerQuarter = 500000;

enum class Walk { Played, Unsafe };

// Walks a track by the rules of GStreamer's MIDI parser: events after the
// end-of-track mark still play, a delta longer than four bytes or a message
// cut off by the end of the track ends it, data bytes are taken as they
// come, meta events keep the running status and system-exclusive ones take
// it over. That parser (1.22) never gets past a message it cannot size and
// spins on it for good, and after a meta or system-exclusive event that runs
// over the end it goes on reading outside the track: such a track is Unsafe.
Walk WalkTrack(const unsigned char* p, size_t n, size_t track, uint64_t& endTick,
               const std::function<void(const MidiEvent&)>& onEvent) {
  size_t i = 0;
  // At most 16 MB of events of at least two bytes, each at most 2^28 ticks
  // after the one before: no overflow.
  uint64_t tick = 0;
  unsigned running = 0xFF;  // what that parser starts a track with
  bool unsafe = false;
  // False where the track ends: after four bytes that all ask for more, or
  // (unsafe) at the end of the data.
  auto varlen = [&](uint32_t& v) {
    v = 0;
    for (int k = 0; k < 4; ++k) {
      if (i >= n) {
        unsafe = true;
        return false;
      }
      const unsigned b = p[i++];
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  };
  MidiEvent e;
  e.track = track;
  for (;;) {
    uint32_t delta = 0;
    if (i >= n || !varlen(delta)) break;
    tick += delta;
    if (i >= n) return Walk::Unsafe;  // that parser reads an event here all the same
    const unsigned status = p[i++];
    e.tick = tick;
    e.status = (status & 0x80) ? status : running;
    e.type = 0;
    if (e.status == 0xFF || e.status == 0xF0 || e.status == 0xF7) {
      if (e.status == 0xFF) {
        if (i >= n) return Walk::Unsafe;
        e.type = p[i++];
      }
      uint32_t len = 0;
      if (!varlen(len) || len > n - i) return Walk::Unsafe;
      if (e.status == 0xFF && e.type == 0x51 && len < 3) return Walk::Unsafe;
      e.data = View(p + i, len);
      i += len;
      if (e.status != 0xFF) running = e.status;
    } else if (e.status >= 0xF0) {
      return Walk::Unsafe;
    } else {
      // With the running status the byte just read was the first data byte.
      const bool given = status & 0x80;
      const size_t dataBytes = (e.status & 0xE0) == 0xC0 ? 1 : 2;
      running = e.status;
      const size_t first = given ? i : i - 1;
      if (dataBytes > n - first) break;
      e.data = View(p + first, dataBytes);
      i = first + dataBytes;
    }
    onEvent(e);
  }
  if (unsafe) return Walk::Unsafe;
  endTick = tick;
  return Walk::Played;
}

}  // namespace

// Goes through the chunks in the order GStreamer's parser takes them: the
// header, the first tracks it announces, anything else skipped. A file it
// would reject (format 2, a chunk cut short, bytes left over) is Refused.
MidiRead ReadMidi(std::string_view bytes, MidiHeader& header,
                  const std::function<void(const MidiEvent&)>& onEvent) {
  header = MidiHeader{};
  if (bytes.size() > MaxMidiFileBytes) return MidiRead::Refused;
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  // A RIFF wrapper carries the file in its "data" chunk.
  if (n >= 12 && std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "RMID", 4) == 0) {
    size_t i = 12;
    for (;;) {
      if (n - i < 8) return MidiRead::Refused;
      const uint32_t len = uint32_t(p[i + 4]) | uint32_t(p[i + 5]) << 8 | uint32_t(p[i + 6]) << 16 |
                           uint32_t(p[i + 7]) << 24;
      if (len > n - i - 8) return MidiRead::Refused;
      if (std::memcmp(p + i, "data", 4) == 0) {
        p += i + 8;
        n = len;
        break;
      }
      i += 8 + size_t(len);
    }
  }
  uint32_t declared = 0;
  bool haveHeader = false;
  for (size_t i = 0; i < n;) {
    if (n - i < 8) return MidiRead::Refused;
    const uint32_t len = Be(p + i + 4, 4);
    if (len > n - i - 8) return MidiRead::Refused;
    const unsigned char* body = p + i + 8;
    if (std::memcmp(p + i, "MThd", 4) == 0) {
      // That parser reads six bytes of it whatever its length says.
      if (len < 6) return MidiRead::Unsafe;
      header.format = Be(body, 2);
      declared = Be(body + 2, 2);
      header.division = Be(body + 4, 2);
      haveHeader = true;
      // Format 2 holds independent patterns with no common timeline.
      if (header.format > 1 || header.division == 0) return MidiRead::Refused;
    } else if (std::memcmp(p + i, "MTrk", 4) == 0 && header.trackEnds.size() < declared) {
      uint64_t end = 0;
      if (WalkTrack(body, len, header.trackEnds.size(), end, onEvent) == Walk::Unsafe)
        return MidiRead::Unsafe;
      header.trackEnds.push_back(end);
    }
    i += 8 + size_t(len);
  }
  return haveHeader && !header.trackEnds.empty() ? MidiRead::Ok : MidiRead::Refused;
}

void MidiTempoMap::Add(const MidiEvent& e) {
  if (e.status != 0xFF || e.type != 0x51 || e.data.size() < 3) return;
  if (changes_.size() >= MaxTempoChanges) {
    overflow_ = true;
    return;
  }
  changes_.push_back({e.tick, Be(reinterpret_cast<const unsigned char*>(e.data.data()), 3), 0});
}

bool MidiTempoMap::Finish(unsigned division) {
  division_ = division;
  if (overflow_ || division == 0) return false;
  if (division & 0x8000) {
    // Frames a second (29 stands for 29.97) and ticks a frame; tempo changes
    // do not apply.
    changes_.clear();
    const int fps = 256 - int(division >> 8);
    const uint64_t perFrame = division & 0xFF;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || perFrame == 0) return false;
    smpteFactor_ = fps == 29 ? 1001000 : 1000000;
    smpteDivisor_ = fps == 29 ? 30 * perFrame : uint64_t(fps) * perFrame;
    return true;
  }
  std::stable_sort(changes_.begin(), changes_.end(),
                   [](const Change& a, const Change& b) { return a.tick < b.tick; });
  uint64_t sum = 0, at = 0;
  uint32_t usPerQuarter = DefaultUsPerQuarter;
  for (Change& c : changes_) {
    sum = SatAdd(sum, SatMul(c.tick - at, usPerQuarter));
    c.sum = sum;
    at = c.tick;
    usPerQuarter = c.usPerQuarter;
  }
  return true;
}

uint64_t MidiTempoMap::Scaled(uint64_t tick) const {
  auto next = std::upper_bound(changes_.begin(), changes_.end(), tick,
                               [](uint64_t t, const Change& c) { return t < c.tick; });
  if (next == changes_.begin()) return SatMul(tick, DefaultUsPerQuarter);
  const Change& c = *(next - 1);
  return SatAdd(c.sum, SatMul(tick - c.tick, c.usPerQuarter));
}

int64_t MidiTempoMap::Us(uint64_t tick) const {
  if (division_ == 0) return 0;
  const uint64_t us =
      smpteDivisor_ ? SatMul(tick, smpteFactor_) / smpteDivisor_ : Scaled(tick) / division_;
  return static_cast<int64_t>(std::min<uint64_t>(us, INT64_MAX));
}

int64_t MidiTempoMap::Ms(uint64_t tick) const {
  if (division_ == 0) return 0;
  // Straight from the exact sum: the microseconds are truncated already.
  const uint64_t ms = smpteDivisor_ ? SatMul(tick, smpteFactor_ / 1000) / smpteDivisor_
                                    : Scaled(tick) / (uint64_t(division_) * 1000);
  return static_cast<int64_t>(std::min<uint64_t>(ms, INT64_MAX));
}

bool MidiTempoMap::ChangesTempo() const {
  uint32_t current = DefaultUsPerQuarter;
  for (const Change& c : changes_) {
    if (c.tick > 0 && c.usPerQuarter != current) return true;
    current = c.usPerQuarter;
  }
  return false;
}

namespace {

void PutVarlen(std::string& out, uint32_t v) {
  char buf[4];
  int n = 0;
  do {
    buf[n++] = static_cast<char>(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  while (n > 1) out += static_cast<char>(buf[--n] | 0x80);
  out += buf[0];
}

void PutBe(std::string& out, uint32_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

// A tick a millisecond: 500 ticks a quarter note at 120 bpm, the tempo
// players assume when a file names none.
constexpr unsigned OneTempoDivision = 500;
constexpr uint32_t MaxDelta = 0x0FFFFFFF;

}  // namespace

bool RewriteToOneTempo(std::string_view bytes, std::string& out) {
  MidiHeader header;
  MidiTempoMap tempos;
  if (ReadMidi(bytes, header, [&](const MidiEvent& e) { tempos.Add(e); }) != MidiRead::Ok)
    return false;
  if ((header.division & 0x8000) || !tempos.Finish(header.division) || !tempos.ChangesTempo())
    return false;

  auto msOf = [&](uint64_t tick) {
    const int64_t us = tempos.Us(tick);
    return us > INT64_MAX - 500 ? INT64_MAX / 1000 : (us + 500) / 1000;
  };
  std::vector<std::string> tracks(header.trackEnds.size());
  std::vector<int64_t> last(header.trackEnds.size(), 0);
  bool fits = true;
  auto put = [&](size_t track, int64_t ms) {
    const int64_t delta = ms - last[track];
    if (delta < 0 || delta > MaxDelta) fits = false;
    PutVarlen(tracks[track], static_cast<uint32_t>(std::clamp<int64_t>(delta, 0, MaxDelta)));
    last[track] = ms;
  };
  put(0, 0);
  tracks[0] += std::string("\xFF\x51\x03", 3);
  PutBe(tracks[0], DefaultUsPerQuarter, 3);
  MidiHeader again;
  ReadMidi(bytes, again, [&](const MidiEvent& e) {
    // The end marks are set anew where each track ends; an end mark in the
    // middle of a track would not stop GStreamer anyway.
    if (e.status == 0xFF && (e.type == 0x51 || e.type == 0x2F)) return;
    put(e.track, msOf(e.tick));
    std::string& t = tracks[e.track];
    t += static_cast<char>(e.status);
    if (e.status == 0xFF) t += static_cast<char>(e.type);
    if (e.status >= 0xF0) PutVarlen(t, static_cast<uint32_t>(e.data.size()));
    t += e.data;
  });
  for (size_t k = 0; k < tracks.size(); ++k) {
    put(k, std::max(last[k], msOf(header.trackEnds[k])));
    tracks[k] += std::string("\xFF\x2F\x00", 3);
  }
  if (!fits) return false;

  out.clear();
  out += "MThd";
  PutBe(out, 6, 4);
  PutBe(out, header.format, 2);
  PutBe(out, static_cast<uint32_t>(tracks.size()), 2);
  PutBe(out, OneTempoDivision, 2);
  for (const std::string& t : tracks) {
    out += "MTrk";
    PutBe(out, static_cast<uint32_t>(t.size()), 4);
    out += t;
  }
  return true;
}

}  // namespace quib
