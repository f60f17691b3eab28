// The words of MIDI files, on songs written byte by byte here; python3-mido
// is the independent reader of the lyric events' times.
#include "lyrics/import_midi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "lyrics/lyrics_format.h"
#include "support/midi_writer.h"
#include "support/test_support.h"

namespace quib {
namespace {

using Lines = std::vector<std::string>;

using namespace test::midi;

// A three-track song. The conductor has "@K" and "@V" headers. A Chords track has more text events
// than the words but is not chosen. The Words track has "@" headers, of which only the "@T" ones
// become notices. In its sung text "\" starts a paragraph and "/" a line. The expected times show
// 240 ticks as 0.25 s, so "\Good" at tick 480 is [00:00:50].
std::string Karaoke() {
  return Smf({Name("Conductor") + Text(0, "@KMIDI KARAOKE FILE") + Text(0, "@V0100") + End(),
              // More text events than the words, but no words.
              Name("Chords") + Text(0, "C") + Text(240, "G") + Text(240, "Am") + Text(240, "F") +
                  Text(240, "C") + Text(240, "G") + Text(240, "Am") + Text(240, "F") +
                  Text(240, "C") + End(),
              Name("Words") + Text(0, "@LENGL") + Text(0, "@TMorning Tea") + Text(0, "@TNo One") +
                  Text(0, "@IMade here") + Text(480, "\\Good") + Text(240, " mor") +
                  Text(240, "ning") + Text(480, "/tea") + Text(240, " is") + Text(240, " hot") +
                  Text(960, "\\Sip") + Text(240, "ping") + End()});
}

// Tempo case: before the change 960 ticks are 1 s. From tick 960 at 1000000 µs per quarter, the
// next 960 ticks take 2 s, giving 3.00. From 1920 at 250000 they take 0.5 s, giving 3.50. Note-end
// case: note 62 goes off at tick 900, or 0.9375 s, shown as [00:00:94]. A note-on of velocity 0
// ends "Again" at tick 2400, or 2.50. Longest-note case: note 48 (0–600) outlasts note 60 (0–360)
// but is cut at the next line, 0.50. "you" ends with note 62 at 1.25, and the channel-10 drum is
// ignored.
TEST(ImportMidi, GivesOurLines) {
  const struct {
    const char* what;
    std::string bytes;
    Lines lines;
    Lines notices;
  } cases[] = {
      {"text events of the Words track: paragraphs, lines, headers not sung",
       Karaoke(),
       {"[00:00:50]Good[00:00:75] mor[00:01:00]ning", "[00:01:50]tea[00:01:75] is[00:02:00] hot",
        "[00:03:00]Sip[00:03:25]ping"},
       {"Morning Tea", "No One"}},
      {"lyric events: CR a line, LF a paragraph, CR LF once, cue marks dropped",
       Smf({Lyric(0, "Row,") + Lyric(240, " row\r\n") + Lyric(240, "%-") + Lyric(0, "Gent") +
            Lyric(240, "ly\r") + Lyric(240, "Track-2") + Lyric(0, "\nDown") + End()},
           480, 0),
       {"[00:00:00]Row,[00:00:25] row", "[00:00:50]Gent[00:00:75]ly", "[00:01:00]Down"},
       {}},
      {"lyric events richer than text events",
       Smf({Text(0, "One") + Lyric(0, "uno ") + Lyric(240, "dos ") + Text(240, "/Two") +
            Lyric(0, "tres") + End()}),
       {"[00:00:00]uno [00:00:25]dos [00:00:50]tres"},
       {}},
      {"text events richer than lyric events",
       Smf({Text(0, "Sing") + Lyric(0, "x") + Text(240, " high") + Lyric(0, "y") +
            Text(240, "/low") + End()}),
       {"[00:00:00]Sing[00:00:25] high", "[00:00:50]low"},
       {}},
      {"without a Words track the track with the most syllables",
       Smf({Name("Info") + Text(0, "Made by hand") + End(),
            Name("Vocals") + Text(0, "La") + Text(240, "la") + Text(240, "/Lu") + End()}),
       {"[00:00:00]La[00:00:25]la", "[00:00:50]Lu"},
       {}},
      {"tempo changes in another track",
       Smf({Lyric(0, "one\r") + Lyric(960, "two\r") + Lyric(960, "three\r") + Lyric(960, "four") +
                End(),
            Tempo(960, 1000000) + Tempo(960, 250000) + End()}),
       {"[00:00:00]one", "[00:01:00]two", "[00:03:00]three", "[00:03:50]four"},
       {}},
      {"a line's last syllable ends with its note in the words' own track",
       Smf({Ev(0, {0x90, 60, 100}) + Lyric(0, "La") + Ev(240, {0x80, 60, 0}) +
            Ev(240, {0x90, 62, 100}) + Lyric(0, "la\r") + Ev(420, {0x80, 62, 0}) +
            Ev(1260, {0x90, 64, 100}) + Lyric(0, "Again") + Ev(240, {0x90, 64, 0}) + End()},
           480, 0),
       {"[00:00:00]La[00:00:50]la[00:00:94]", "[00:02:25]Again[00:02:50]"},
       {}},
      {"or with the longest note starting with it, not the drums, at most to the next line",
       Smf({Name("Words") + Text(0, "Hey") + Text(480, "/you") + End(),
            Ev(0, {0x90, 60, 100}) + Ev(360, {0x80, 60, 0}) + Ev(120, {0x90, 62, 100}) +
                Ev(720, {0x80, 62, 0}) + End(),
            Ev(0, {0x91, 48, 100}) + Ev(600, {0x81, 48, 0}) + Ev(0, {0x91, 50, 100}) +
                Ev(120, {0x81, 50, 0}) + End(),
            Ev(480, {0x99, 49, 100}) + Ev(4320, {0x89, 49, 0}) + End()}),
       {"[00:00:00]Hey[00:00:50]", "[00:00:50]you[00:01:25]"},
       {}},
      {"syllables run together as given, lines lose their outer spaces",
       Smf({Lyric(0, " Hap") + Lyric(240, "py") + Lyric(240, " birth") + Lyric(240, "day ") +
            Lyric(240, "\r") + Lyric(240, "  ") + Lyric(0, "to") + Lyric(240, " you") + End()}),
       {"[00:00:00]Hap[00:00:25]py[00:00:50] birth[00:00:75]day", "[00:01:25]to[00:01:50] you"},
       {}},
      {"Shift-JIS text events, with our tag characters shown",
       Smf({Name("Words") + Text(0, "@T\x82\xb3\x82\xad\x82\xe7") + Text(0, "\\\x82\xb3") +
            Text(240, "\x82\xad") + Text(240, "\x82\xe7") + Text(240, "/\x89\xd4") +
            Text(240, "\x82\xaa[") + End()}),
       {"[00:00:00]さ[00:00:25]く[00:00:50]ら", "[00:00:75]花[00:01:00]が\xEF\xBC\xBB"},
       {"さくら"}},
  };
  // Every case expects kTagKaraoke, since each syllable event carries its own time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImportedLyrics out;
    ASSERT_TRUE(ImportMidiLyrics(c.bytes, out));
    EXPECT_EQ(out.lines, c.lines);
    EXPECT_EQ(out.notices, c.notices);
    // Shift-JIS text comes out as UTF-8, and "[" after the last syllable becomes its fullwidth
    // form.
    EXPECT_EQ(out.tagType, kTagKaraoke);
  }
}

// Refused: truncated data, a text event running past its track, format 2, the SMPTE division the
// case names, and files whose events give no sung text.
TEST(ImportMidi, FilesWithoutWordsGiveNothing) {
  const std::string song = Karaoke();
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not MIDI", "[00:01:00]words"},
      {"cut short", song.substr(0, song.size() - 20)},
      {"a text event longer than its track", Smf({Lyric(0, "la") + Ev(0, {0xFF, 0x05, 0x7F})})},
      {"format 2", Smf({Lyric(0, "la") + End()}, 480, 2)},
      {"SMPTE at 23 frames", Smf({Lyric(0, "la") + End()}, 0xE928)},
      {"notes only", Smf({Ev(0, {0x90, 60, 100}) + Ev(480, {0x80, 60, 0}) + End()})},
      {"headers only", Smf({Name("Words") + Text(0, "@TTitle") + Text(0, "@LENGL") + End()})},
      {"cue marks and line ends only", Smf({Lyric(0, "%-") + Lyric(10, "\r\n") + End()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImportedLyrics out;
    // Pre-filled so the checks prove that a refusal empties lines and notices and resets tagType.
    out.lines = {"stale"};
    EXPECT_FALSE(ImportMidiLyrics(c.bytes, out));
    EXPECT_TRUE(out.lines.empty());
    EXPECT_TRUE(out.notices.empty());
    EXPECT_EQ(out.tagType, 0);
  }
}

// The lyric events' times in ms by mido (tracks merged), or why not.
bool MidoLyricTimes(const std::string& path, std::vector<double>& ms, std::string& why) {
  // Iterating a mido MidiFile merges the tracks and gives each message's delta in seconds with
  // tempo applied. Summing them and scaling by 1000 gives each lyric event's time in milliseconds.
  // 2>&1 sends Python's errors into the captured text, so they can explain a skip.
  const std::string cmd =
      "/usr/bin/python3 -c '\n"
      "import sys, mido\n"
      "t = 0.0\n"
      "for m in mido.MidiFile(sys.argv[1]):\n"
      "    t += m.time\n"
      "    if m.type == \"lyrics\": print(t * 1000)\n' '" +
      path + "' 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  // popen failing leaves why empty; the caller skips either way.
  if (!pipe) return false;
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  // A nonzero exit, such as mido missing, returns the output as the reason.
  if (pclose(pipe) != 0) {
    why = out;
    return false;
  }
  std::istringstream in(out);
  // Reads numbers until the first non-number, one per lyric event in merged order.
  for (double t; in >> t;) ms.push_back(t);
  return true;
}

// Division 96 with a tempo change at each tick 96·i+7, and one more inside the words track. The
// words' deltas run 0, 46 … 84, then 13 and 200, about 2750 ticks in all. Each "\r" makes every
// word its own line.
TEST(ImportMidi, TimesAgreeWithAnIndependentReader) {
  // Uneven tempos in two tracks and a fine division; a line for each event.
  std::string conductor = Tempo(0, 612345);
  for (int i = 1; i <= 12; ++i) conductor += Tempo(96 * i + 7, 300000 + 37123 * i);
  conductor += End(50);
  std::string words;
  for (int i = 0; i < 40; ++i) words += Lyric(i ? 45 + i : 0, "w" + std::to_string(i) + "\r");
  words += Tempo(13, 1234567) + Lyric(200, "last") + End();
  test::TempDir dir;
  const std::string path = dir.Write("song.mid", Smf({conductor, words}, 96));

  ImportedLyrics out;
  // The import is checked before mido is looked for, so its own failures show even where mido is
  // absent.
  ASSERT_TRUE(ImportMidiLyrics(test::ReadAll(path), out));
  std::vector<double> mido;
  std::string why;
  if (!MidoLyricTimes(path, mido, why))
    GTEST_SKIP() << "/usr/bin/python3 with mido (python3-mido) is needed: " << why;
  // 40 "w" lines plus "last", each from one lyric event, so lines and mido times pair by index.
  ASSERT_EQ(out.lines.size(), 41u);
  ASSERT_EQ(mido.size(), 41u);
  for (size_t k = 0; k < mido.size(); ++k) {
    SCOPED_TRACE(out.lines[k]);
    // After the ten-character start tag only the word remains, since "\r" ends each line.
    EXPECT_EQ(out.lines[k].substr(10), k < 40 ? "w" + std::to_string(k) : "last");
    // Within 10 ms, one centisecond, the finest step a tag holds.
    EXPECT_NEAR(ParseTimeTag(out.lines[k].substr(0, 10)), mido[k], 10.0);
  }
  // Past 10 s, far more than the ticks would give at one even tempo, so every tempo change had to
  // count.
  EXPECT_GT(mido.back(), 10000.0);
}

}  // namespace
}  // namespace quib
