#pragma once
// The per-song file beside the music file (song.mp3 -> song.qka): the text
// background, noise and background effect that suit a song, and optionally
// its own escape password.
#include <string>

#include "config/settings.h"

namespace quib {

// BGM with its extension replaced by ".qka" (appended when it has none).
std::string PerSongSettingsPath(const std::string& bgm);

// At saver start, after the file checks: when UseBGM is on and the per-song
// file exists, TextBack, iNoiseT, iNoiseC, iBackT, UsePass and Password take
// its values; each missing key keeps the value in force.
void ApplyPerSongSettings(Settings& s);

// The song's lyric offset (iLyricOffset): ms its words are moved later, held
// within +-MaxLyricOffsetMs; 0 when the per-song file or the key is missing.
// Read at every song load.
inline constexpr int MaxLyricOffsetMs = 60000;
int ReadLyricOffset(const std::string& bgm);

// Ctrl+F9: writes the current TextBack, iNoiseT, iNoiseC, iBackT and iLyricOffset into the
// current song's per-song file, keeping every other key of it, and returns
// the notice for the message line. Does nothing without music (returns "").
// A refused write stops at the failing key and returns "<file> に書き込めません".
std::string SavePerSongSettings(const Settings& s);

}  // namespace quib
