#pragma once
// Switching the music file, as the settings dialog's music choice does it:
// the one rule both the dialog and the running saver's song keys follow.
#include <string>

#include "config/settings.h"

namespace quib {

// The keys the music choice may change (UseBGM, BGM, UseMessage, MESSAGE,
// UseGaz, Images).
bool IsMusicChoiceKey(const std::string& key);

// Makes chosen the music file of s. Lyrics that lay beside the old music
// file and pictures under its folder are let go; the new file's own words
// (FindLyricsFor: our own lyrics file, or LRC, ASS, UltraStar or MIDI words)
// and picture folder ("qkaraimg/" beside it) are taken when they exist.
void ApplyMusicChoice(Settings& s, const std::string& chosen);

// The values the settings dialog loads from the file and its OK would write
// back: every value through its control, so out-of-range values come back
// as the dialog shows them.
Settings DialogValues(const std::string& settingsPath);

// A song switch: the music choice applied to values (the dialog's), then the
// whole file written as the dialog's OK writes it. False with the refusal
// text when the file could not be written; values hold the choice either way.
bool SaveMusicChoice(const std::string& settingsPath, Settings& values, const std::string& chosen,
                     std::string& error);

}  // namespace quib
