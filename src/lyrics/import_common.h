#pragma once
// What the importers of other song formats produce, and the pieces they
// share to produce it. An importer turns another format's words and times
// into lines of our own lyrics format (a leading time tag, karaoke tags
// after each timed piece), so that everything after the load (line times,
// the karaoke split, the wipe, the exports, the time-edit mode) works on
// imported songs unchanged. Importers are pure: text (or bytes) in, lines out.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quib {

struct ImportedLyrics {
  // Lines of our own format, UTF-8, in time order, without the final empty
  // line that the load adds.
  std::vector<std::string> lines;
  int tagType = 0;  // kTagTime or kTagKaraoke; 0 when the file held no words
  // Header text that is not sung (a MIDI file's title and artist lines),
  // shown on the message line when the song loads.
  std::vector<std::string> notices;
};

// One sung piece: a word or a syllable, with its times in ms. end is -1 when
// the format does not say when the piece ends.
struct Syllable {
  int64_t start = 0;
  int64_t end = -1;
  std::string text;  // UTF-8, as the format gives it (tag characters included)
};

// One line of a song: its syllables, or (a format without word times) its
// whole text, starting at start.
struct TimedLine {
  int64_t start = 0;
  int64_t end = -1;  // when the last piece ends; -1 when unknown
  std::string text;  // used when syllables is empty
  std::vector<Syllable> syllables;
};

// Times of our tags run up to 99:59:99; later times are held there.
inline constexpr int64_t MaxTagMs = 99 * 60000 + 59 * 1000 + 990;

// "[mm:ss:cc]" for ms, rounded once to the nearest hundredth and held
// within 0 .. MaxTagMs.
std::string TimeTagFor(int64_t ms);

// The text as it may stand in one of our lines: "[", "]" and "\" become
// their fullwidth forms (so "[Chorus]" is shown, not taken for a tag),
// control characters (line breaks, tabs) become spaces.
std::string EscapeLyricText(std::string_view utf8);

// Lines of our own format for the song's lines: sorted by start (stable),
// each a karaoke line when it has syllables. A pause between two words that
// the format times (the first word's end well before the next one's start)
// is spent on the space between them, so the wipe stands still. Where a
// line ends long before the next one starts, an empty timed line clears the
// screen in between. tagType becomes kTagKaraoke when any line has
// syllables, otherwise kTagTime (kept 0 when there are no lines).
void BuildImportedLines(std::vector<TimedLine> lines, ImportedLyrics& out);

}  // namespace quib
