#pragma once
// Music files for the real-media tests, made at run time with GStreamer so
// that no binary fixtures live in the tree.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quib::test {

// Runs a gst-launch style pipeline to its end. False (with the reason) on an
// error or after 60 s.
bool RunPipeline(const std::string& description, std::string* error = nullptr);

// Encodes `seconds` of a 440 Hz tone (44.1 kHz stereo) through `encoder`
// ("wavenc", "lamemp3enc", ...) into path.
bool MakeTone(const std::string& path, const std::string& encoder, double seconds);

// A General MIDI file of two one-second piano notes at 120 bpm.
std::string TwoNoteMidi();

// Standard MIDI File pieces, to build songs byte by byte. Ev: a delta time
// and the event's bytes; Chunk: an id and its big-endian length.
std::string Varlen(uint32_t v);
std::string Ev(uint32_t delta, std::initializer_list<int> bytes);
std::string TempoEv(uint32_t delta, uint32_t usPerQuarter);
std::string EndEv(uint32_t delta);
std::string Chunk(const std::string& id, const std::string& body);
// MThd (declaring `declared` tracks, or as many as given) and an MTrk per track.
std::string Smf(int format, int division, const std::vector<std::string>& tracks,
                int declared = -1);

// A General MIDI song whose tempo changes twice (a conductor track and a
// track of 20 one-beat notes): 9 s, though neither its first nor its last
// tempo alone gives that.
std::string TempoChangeMidi();

// Decodes the file completely and returns the length of the sound it gives
// in ms (-1 when it does not decode).
double DecodedLengthMs(const std::string& path);

}  // namespace quib::test
