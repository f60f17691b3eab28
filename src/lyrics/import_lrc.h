#pragma once
// Songs in the common line-timed lyrics format: "[mm:ss.xx]text" lines, with
// header tags, a global offset, lines repeated at several times, and the
// enhanced form's word times ("<mm:ss.xx>" or inline "[mm:ss.xx]" before
// each word). Lines with word times become karaoke lines of our own format,
// the others timed lines, so a downloaded lyrics file plays without being
// converted first.
#include <string_view>

#include "lyrics/import_common.h"

namespace quib {

// Fills out with our own lines (and "Title - Artist" as a notice when the
// header names them). False when no line carries a time tag or no timed
// line holds words; out is then empty.
bool ImportLrc(std::string_view utf8Text, ImportedLyrics& out);

}  // namespace quib
