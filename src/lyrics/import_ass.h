#pragma once
// Songs in the styled subtitle script formats (the v4 and v4+ dialects):
// the dialogue lines of the events section, their start and end times and,
// where the text carries karaoke durations, one syllable per duration. All
// styling is dropped, since our lines carry only words and times.
#include <string_view>

#include "lyrics/import_common.h"

namespace quib {

// Fills out with our own lines. False when there is no events section with
// at least one line that has readable times and words; out is then empty.
bool ImportAss(std::string_view utf8Text, ImportedLyrics& out);

}  // namespace quib
