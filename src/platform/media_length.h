#pragma once
// What the music files themselves say, read before and beside the decoder:
// song lengths for the formats whose decoder reports them late or wrong, and
// the checks that keep a hostile file away from a decoder that would stall
// on it. Free of Qt and GStreamer so that tests and fuzz targets call it
// directly. Every reader takes regular files only, reads a bounded amount in
// bounded pieces and gives up on what it cannot measure; nothing throws.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/midi_file.h"

namespace quib {

// The playing time of an MPEG audio file (.mp3, .mp2) from its frames, for
// files whose headers give no length. False when no frames are found.
// Counting stops where the frames give way to a long stretch of other data,
// so a file padded out with gigabytes of nothing costs no more than a song.
bool MpegAudioLengthMs(const std::string& path, int64_t& ms);

// The playing time of a Standard MIDI File of format 0 or 1 (bare or in a
// RIFF wrapper) from its tempo map: when the last event of any track happens,
// end-of-track marks included. The tracks are read as GStreamer's parser
// reads them, so that the same events count. False for format 2, a file that
// parser rejects or chokes on, and a file above MaxMidiFileBytes; the
// decoder's own figure is then all there is.
bool MidiLengthMs(std::string_view bytes, int64_t& ms);
bool MidiFileLengthMs(const std::string& path, int64_t& ms);

enum class MusicFileCheck {
  Usable,        // or not there at all: the decoder names that failure itself
  NotRegular,    // a FIFO, device or folder: the decoder would block on it
  TooManyTags,   // a chain of ID3 tags in front that the decoder walks for many seconds
  TagsTooLarge,  // tags in front that the decoder would read into memory whole
  MidiDamaged,   // a MIDI track the decoder's parser would spin on or read past
  MidiTooLarge,  // a MIDI file the decoder would read into memory whole
};
// Looks at the file before it goes to the decoder; opens nothing that is not
// a regular file, and never blocks.
MusicFileCheck CheckMusicFile(const std::string& path);

}  // namespace quib
