#pragma once
// The words inside MIDI files: karaoke files (.kar) with their text events
// ("\" a new paragraph, "/" a new line, "@" header lines that are not sung),
// and MIDI files with lyric events (CR a new line, LF a new paragraph). Each
// event is a syllable that starts when the event happens on the song's tempo
// map, so a MIDI song brings its own timed karaoke lines and needs no
// lyrics file beside it.
#include <string_view>

#include "lyrics/import_common.h"

namespace quib {

// Fills out with karaoke lines of our own format, and the "@T" title and
// artist lines as notices. Of the two kinds of events the one with more
// syllables is taken. False when the bytes are not a MIDI file GStreamer
// would play, are damaged, or hold no words; out is then empty.
bool ImportMidiLyrics(std::string_view fileBytes, ImportedLyrics& out);

}  // namespace quib
