#pragma once
// Where a song's words come from and reading them, whatever their format:
// our own lyrics file, LRC, ASS/SSA, UltraStar, or the lyric events of a
// MIDI file. Imported words arrive as lines of our own format, so the song
// load treats every source alike from here on.
#include <string>
#include <vector>

#include "platform/code_page.h"

namespace quib {

struct SongWords {
  std::vector<std::string> lines;  // as read, without the final empty line
  Encoding encoding = Encoding::Cp932;
  // False for our own format, whose type, time ratio and dropped lines the
  // load works out from the lines; true for imported words, which come
  // with their type and only timed lines.
  bool imported = false;
  int tagType = 0;
  // Header text of the song that is not sung (a MIDI file's title and
  // artist), for the message line.
  std::vector<std::string> notices;
};

// Reads the words of path, in the format its name and content say. False
// when the file cannot be read or holds no words of its format.
bool LoadSongWords(const std::string& path, SongWords& out);

// The file the words of the music file come from: for a zipped song, the zip
// itself when it holds CD+G pictures; otherwise the first of "<name>.cdg",
// "<name>_t.txt", "<name>.txt" (our own format or UltraStar), "<name>.lrc",
// "<name>.ass", "<name>.ssa", an UltraStar ".txt" of the folder whose
// #MP3/#AUDIO header names the music file, and the music file itself when it
// is MIDI with words, that exists and loads. Names match ignoring ASCII
// case. Empty when none does.
std::string FindLyricsFor(const std::string& music);

// Whether path holds its words as CD+G pictures (a ".cdg" file, or a zipped
// song), which LoadCdgWords reads instead of LoadSongWords.
bool IsCdgWords(const std::string& path);

// The CD+G stream of path: the ".cdg" file itself, or the ".cdg" member of a
// zipped song. False with problem set to what a person should be told.
bool LoadCdgWords(const std::string& path, std::string& bytes, std::string& problem);

// Whether the words of path are of another format than our own: the
// time-edit mode then writes our own file beside the music instead.
bool IsImportedWordsFile(const std::string& path);

}  // namespace quib
