#pragma once
// Standard MIDI Files, read the way GStreamer's MIDI parser reads them, so
// that the events we time, show and rewrite are the events it plays: the one
// reader of MIDI chunks and events in the program. The song lengths
// (media_length), the words of karaoke files (lyrics/import_midi) and the
// one-tempo copy the player hands to GStreamer all go through it. Free of Qt
// and GStreamer; bounded by the file's size, nothing throws.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quib {

// Larger files are refused: GStreamer reads a MIDI file into memory whole.
constexpr uint64_t MaxMidiFileBytes = 16u << 20;

// One event of a track. The status is the one in force, the running status
// applied; channel messages carry their data bytes, meta events (0xFF) their
// type and payload, system-exclusive events (0xF0, 0xF7) their payload.
struct MidiEvent {
  size_t track = 0;  // among the tracks read, from 0
  uint64_t tick = 0;
  unsigned status = 0;
  unsigned type = 0;  // meta events only
  std::string_view data;
};

struct MidiHeader {
  unsigned format = 0;
  unsigned division = 0;  // ticks a quarter note; bit 15 set: SMPTE frames
  // Where each track read ends: its last event or what stands after it.
  std::vector<uint64_t> trackEnds;
};

enum class MidiRead {
  Ok,
  Refused,  // not MIDI, format 2, cut short, too large: GStreamer refuses it too
  Unsafe,   // a track GStreamer's parser would spin on or read past the end of
};

// Calls onEvent for every event, track by track in file order. Events of a
// file that is not Ok may have been passed already; the caller drops them.
MidiRead ReadMidi(std::string_view bytes, MidiHeader& header,
                  const std::function<void(const MidiEvent&)>& onEvent);

// When each tick of a song happens: the tempo changes of every track merged
// (at one tick the later track's change wins, 120 bpm before the first), or
// the SMPTE frame rate. Times are exact sums in microseconds times the
// division, so no rounding adds up over many changes.
class MidiTempoMap {
 public:
  // Takes the tempo changes among a file's events; ignores the rest.
  void Add(const MidiEvent& e);
  // False when the song cannot be timed: an SMPTE rate that does not exist,
  // or more tempo changes than any song holds.
  bool Finish(unsigned division);
  // Truncated, saturated at INT64_MAX for absurd files.
  int64_t Us(uint64_t tick) const;
  int64_t Ms(uint64_t tick) const;
  // Whether the tempo changes somewhere in the song (the 120 bpm in force
  // before a first change counts as a tempo).
  bool ChangesTempo() const;

 private:
  struct Change {
    uint64_t tick;
    uint32_t usPerQuarter;
    uint64_t sum;  // microseconds times the division, up to tick
  };
  uint64_t Scaled(uint64_t tick) const;
  std::vector<Change> changes_;
  bool overflow_ = false;
  unsigned division_ = 0;
  uint64_t smpteDivisor_ = 0;  // microseconds times this, for SMPTE files
  uint64_t smpteFactor_ = 0;
};

// GStreamer's MIDI decoding (1.22) takes one tempo for the whole song, so a
// song whose tempo changes plays mistimed against its words. This gives a
// copy with one tempo in which every event keeps its time (to the nearest
// millisecond): a tick a millisecond, the tempo events replaced by one. False
// when the file's tempo never changes (it plays right as it is), when it is
// timed by SMPTE frames, when ReadMidi does not read it Ok, and when an event
// lies beyond what one delta time can say.
bool RewriteToOneTempo(std::string_view bytes, std::string& out);

}  // namespace quib
