#pragma once
// Songs in the UltraStar text format: "#KEY:VALUE" header lines (tempo,
// gap, music file, title), then one line per sung note with its beat,
// length, pitch and syllable, phrases split by "-" lines and the song closed
// by "E". Each phrase becomes one karaoke line of our own format; pitches
// are not read, since we only show the words. Such a song shares the ".txt"
// extension with our own lyrics, so the loader asks LooksLikeUltraStar
// before it picks a reader.
#include <string>
#include <string_view>

#include "lyrics/import_common.h"

namespace quib {

// The song's phrases as karaoke lines, with "Title - Artist" as a notice.
// False (out empty) when the tempo is missing, zero or unreadable, or when
// no note carries a word.
bool ImportUltraStar(std::string_view utf8Text, ImportedLyrics& out);

// True when the text has a "#TITLE:" or "#BPM:" header and at least one
// note line: our own lyrics files have neither.
bool LooksLikeUltraStar(std::string_view utf8Text);

// The music file the song names: the "#AUDIO:" value when it has one,
// otherwise the "#MP3:" value, trimmed; empty when it names none.
std::string UltraStarMusicFile(std::string_view utf8Text);

}  // namespace quib
