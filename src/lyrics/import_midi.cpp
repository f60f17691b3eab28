#include "lyrics/import_midi.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/midi_file.h"
#include "platform/text_encoding.h"

namespace quib {

namespace {

// Far more syllables than any song has; a hostile file of tiny text events
// costs no more than this.
constexpr size_t MaxTextEvents = 100000;
// A note that starts this close to a line's last syllable is the one it is
// sung on; players and editors move notes by a few milliseconds.
constexpr int64_t NoteWindowMs = 50;
constexpr unsigned DrumChannel = 9;
// Karaoke files name the song and its singer in two or three header lines.
constexpr size_t MaxTitles = 8;

enum class Kind { Text, Lyric };  // meta events 0x01 and 0x05

struct TextEvent {
  size_t track;
  uint64_t tick;
  Kind kind;
  std::string_view bytes;
};

// A piece of words as the file gives it, before decoding.
struct Piece {
  uint64_t tick;
  bool newLine;  // the piece starts a line
  std::string_view bytes;
};

bool HasWords(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return !IsAsciiBlank(c); });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Editors leave cue marks among the lyric events ("%-", "%+", "Track-2")
// that are nothing to sing.
bool IsCueMark(std::string_view s) {
  while (!s.empty() && (IsAsciiBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  if (StartsWithNoCase(s, "track-")) return true;
  if (s.empty() || s.front() != '%') return false;
  return std::none_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           static_cast<unsigned char>(c) >= 0x80;
  });
}

// Splits one event into pieces: line ends (CR, LF, CR LF, or in a karaoke
// text event a leading "\" or "/") set the next piece on a new line.
void SplitEvent(const TextEvent& e, bool& breakPending, std::vector<Piece>& out) {
  std::string_view s = e.bytes;
  if (e.kind == Kind::Text && !s.empty() && (s.front() == '\\' || s.front() == '/')) {
    breakPending = true;
    s.remove_prefix(1);
  }
  size_t from = 0;
  for (size_t k = 0; k <= s.size(); ++k) {
    if (k < s.size() && s[k] != '\r' && s[k] != '\n') continue;
    if (k > from) {
      out.push_back({e.tick, breakPending, s.substr(from, k - from)});
      breakPending = false;
    }
    if (k < s.size()) breakPending = true;
    from = k + 1;
  }
}

bool IsHeader(const TextEvent& e) {
  return e.kind == Kind::Text && !e.bytes.empty() && e.bytes.front() == '@';
}

size_t Syllables(const std::vector<Piece>& pieces) {
  return static_cast<size_t>(std::count_if(pieces.begin(), pieces.end(),
                                           [](const Piece& p) { return HasWords(p.bytes); }));
}

bool IsWordsTrack(std::string_view name) {
  name = TrimBlanks(name);
  return name.size() == 5 && StartsWithNoCase(name, "words");
}

// The pieces of one kind of event in the track that has the most syllables
// of that kind (the first of equals); a karaoke file's "Words" track comes
// first.
std::vector<Piece> RichestTrack(const std::vector<TextEvent>& events, Kind kind,
                                const std::vector<std::string_view>& names, size_t& chosen) {
  std::vector<std::vector<Piece>> pieces(names.size());
  std::vector<char> breakPending(names.size(), 0);
  for (const TextEvent& e : events) {
    if (e.kind != kind || IsHeader(e)) continue;
    if (kind == Kind::Lyric && IsCueMark(e.bytes)) continue;
    bool pending = breakPending[e.track];
    SplitEvent(e, pending, pieces[e.track]);
    breakPending[e.track] = pending;
  }
  size_t bestCount = 0;
  chosen = 0;
  for (size_t t = 0; t < pieces.size(); ++t) {
    const size_t count = Syllables(pieces[t]);
    if (kind == Kind::Text && count > 0 && IsWordsTrack(names[t])) {
      chosen = t;
      return std::move(pieces[t]);
    }
    if (count > bestCount) {
      bestCount = count;
      chosen = t;
    }
  }
  return std::move(pieces[chosen]);
}

// Decodes all the texts together, so that the encoding is guessed once from
// everything the file says; a line feed holds them apart, since no code page
// a karaoke file is written in uses that byte inside a character.
std::vector<std::string> DecodeAll(const std::vector<std::string_view>& texts) {
  std::string joined;
  for (size_t k = 0; k < texts.size(); ++k) {
    if (k) joined += '\n';
    joined += texts[k];
  }
  const std::string utf8 = TextToUtf8(joined);
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    const size_t lf = utf8.find('\n', from);
    out.push_back(utf8.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
    if (lf == std::string::npos) break;
    from = lf + 1;
  }
  if (out.size() == texts.size()) return out;
  // A guess that did not keep the line feeds (a wide encoding): each on its own.
  out.clear();
  for (std::string_view t : texts) out.push_back(TextToUtf8(t));
  return out;
}

// The note sung at one time, as the notes are read.
struct NoteAt {
  int64_t start;  // of a line's last syllable
  int64_t distance = NoteWindowMs + 1;
  int64_t end = -1;
};

// A line's last syllable is sung until its note ends: the note that starts
// with it, in the track of the words when that track has notes (a melody
// with its lyrics), otherwise in any track but the drums'. Of notes starting
// together the longest counts (the melody's, held over a short chord).
// Lines ending at one time share one entry, so each note looks at a bounded
// number of them, however many lines a file stacks up.
void FindNotes(std::string_view bytes, const MidiTempoMap& tempos, size_t wordsTrack,
               bool wordsTrackHasNotes, std::vector<NoteAt>& times) {
  std::array<uint64_t, 16 * 128> on{};  // note-on tick + 1; 0 while silent
  size_t track = SIZE_MAX;
  MidiHeader header;
  ReadMidi(bytes, header, [&](const MidiEvent& e) {
    if (e.track != track) {
      on.fill(0);
      track = e.track;
    }
    if (e.status >= 0xA0 || (wordsTrackHasNotes && e.track != wordsTrack)) return;
    const unsigned channel = e.status & 0x0F;
    if (channel == DrumChannel || e.data.size() < 2) return;
    uint64_t& started = on[channel * 128 + (static_cast<unsigned char>(e.data[0]) & 0x7F)];
    const bool noteOn = (e.status & 0xF0) == 0x90 && e.data[1] != 0;
    if (noteOn) {
      started = e.tick + 1;
      return;
    }
    if (started == 0) return;
    const int64_t startMs = tempos.Ms(started - 1), endMs = tempos.Ms(e.tick);
    started = 0;
    auto it = std::lower_bound(times.begin(), times.end(), startMs - NoteWindowMs,
                               [](const NoteAt& n, int64_t t) { return n.start < t; });
    for (; it != times.end() && it->start <= startMs + NoteWindowMs; ++it) {
      const int64_t distance = std::abs(startMs - it->start);
      if (distance < it->distance) {
        it->distance = distance;
        it->end = endMs;
      } else if (distance == it->distance) {
        it->end = std::max(it->end, endMs);
      }
    }
  });
}

}  // namespace

bool ImportMidiLyrics(std::string_view fileBytes, ImportedLyrics& out) {
  out = ImportedLyrics{};
  MidiHeader header;
  MidiTempoMap tempos;
  std::vector<TextEvent> events;
  std::vector<std::string_view> names;
  std::vector<size_t> notes;
  const MidiRead read = ReadMidi(fileBytes, header, [&](const MidiEvent& e) {
    if (e.track >= names.size()) {
      names.resize(e.track + 1);
      notes.resize(e.track + 1);
    }
    tempos.Add(e);
    if ((e.status & 0xF0) == 0x90 && (e.status & 0x0F) != DrumChannel) ++notes[e.track];
    if (e.status != 0xFF) return;
    if (e.type == 0x03 && names[e.track].empty()) names[e.track] = e.data;
    if ((e.type == 0x01 || e.type == 0x05) && events.size() < MaxTextEvents)
      events.push_back({e.track, e.tick, e.type == 0x01 ? Kind::Text : Kind::Lyric, e.data});
  });
  if (read != MidiRead::Ok || !tempos.Finish(header.division) || events.empty()) return false;
  const size_t tracks = header.trackEnds.size();
  names.resize(tracks);
  notes.resize(tracks);

  size_t textTrack = 0, lyricTrack = 0;
  std::vector<Piece> text = RichestTrack(events, Kind::Text, names, textTrack);
  std::vector<Piece> lyric = RichestTrack(events, Kind::Lyric, names, lyricTrack);
  const bool useLyric = Syllables(lyric) > Syllables(text);
  const std::vector<Piece>& pieces = useLyric ? lyric : text;
  const size_t wordsTrack = useLyric ? lyricTrack : textTrack;
  if (Syllables(pieces) == 0) return false;

  // Title and artist lines, once each, wherever the file puts them.
  std::vector<std::string_view> texts;
  size_t titles = 0;
  for (const TextEvent& e : events) {
    if (!IsHeader(e) || e.bytes.size() < 2 || e.bytes[1] != 'T') continue;
    const std::string_view title = TrimBlanks(e.bytes.substr(2));
    if (!title.empty() && titles < MaxTitles &&
        std::find(texts.begin(), texts.end(), title) == texts.end()) {
      texts.push_back(title);
      ++titles;
    }
  }
  for (const Piece& p : pieces) texts.push_back(p.bytes);
  const std::vector<std::string> utf8 = DecodeAll(texts);
  out.notices.assign(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(titles));

  std::vector<TimedLine> lines;
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (pieces[k].newLine || lines.empty()) {
      if (!lines.empty() && lines.back().syllables.empty()) lines.pop_back();
      lines.emplace_back();
    }
    std::vector<Syllable>& syl = lines.back().syllables;
    std::string piece = utf8[titles + k];
    // A line neither starts nor ends with the space between two words.
    if (syl.empty()) piece.erase(0, piece.find_first_not_of(" \t"));
    if (!piece.empty()) syl.push_back({tempos.Ms(pieces[k].tick), -1, std::move(piece)});
  }
  if (!lines.empty() && lines.back().syllables.empty()) lines.pop_back();
  if (lines.empty()) {
    out = ImportedLyrics{};
    return false;
  }

  std::vector<NoteAt> times;
  for (TimedLine& line : lines) {
    // Every line starts with a syllable that is not all space.
    std::vector<Syllable>& syl = line.syllables;
    while (IsAsciiBlank(syl.back().text.back())) {
      syl.back().text.erase(syl.back().text.find_last_not_of(" \t") + 1);
      if (syl.back().text.empty()) syl.pop_back();
    }
    if (times.empty() || times.back().start != syl.back().start)
      times.push_back({syl.back().start});
  }
  FindNotes(fileBytes, tempos, wordsTrack, notes[wordsTrack] > 0, times);
  for (size_t k = 0; k < lines.size(); ++k) {
    Syllable& last = lines[k].syllables.back();
    int64_t end =
        std::lower_bound(times.begin(), times.end(), last.start, [](const NoteAt& n, int64_t t) {
          return n.start < t;
        })->end;
    // The next line starts when this one is over at the latest.
    if (k + 1 < lines.size()) end = std::min(end, lines[k + 1].syllables.front().start);
    if (end > last.start) last.end = end;
  }
  BuildImportedLines(std::move(lines), out);
  return !out.lines.empty();
}

}  // namespace quib
