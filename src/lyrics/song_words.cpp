/*
 * Finds and reads a song's words. LoadSongWords picks a reader by extension and checks the content
 * of any other file for UltraStar. It then packs imported results into SongWords through Imported.
 * FindLyricsFor searches the music's folder in a fixed order of preference and tries each
 * candidate through LoadSongWords, so it returns only a file that loads. LoadCdgWords reads the
 * picture stream from a ".cdg" file, or from the member of a zip that ChooseZipSongParts picks.
 */
#include "lyrics/song_words.h"

#include <unistd.h>

#include <string_view>

#include "lyrics/cdg_decoder.h"
#include "lyrics/import_ass.h"
#include "lyrics/import_common.h"
#include "lyrics/import_lrc.h"
#include "lyrics/import_midi.h"
#include "lyrics/import_ultrastar.h"
#include "lyrics/lyrics_format.h"
#include "lyrics/zip_song.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/media_length.h"
#include "platform/text_encoding.h"
#include "platform/zip_archive.h"

namespace quib {

namespace {

// Looking through a folder for the UltraStar file that names a song reads
// each ".txt" in it; a folder of thousands of lyrics files stops here.
constexpr size_t MaxUltraStarCandidates = 200;
// The header that names the music is at the top of a song file.
constexpr size_t MaxUltraStarProbeBytes = 1 << 20;

enum class Format { Own, Lrc, Ass, UltraStar, Midi };

// Every other extension, ".txt" and unknown ones included, counts as Own. UltraStar is never
// chosen by name: LoadSongWords tells it apart by content.
Format FormatByName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".lrc") return Format::Lrc;
  if (ext == ".ass" || ext == ".ssa") return Format::Ass;
  if (ext == ".mid" || ext == ".kar") return Format::Midi;
  return Format::Own;
}

// An importer that succeeds but yields no lines counts as a failure, so FindLyricsFor moves on to
// its next candidate. Imported lines are UTF-8, replacing the Cp932 default left by the reset.
bool Imported(bool ok, ImportedLyrics& imported, SongWords& out) {
  if (!ok || imported.lines.empty()) return false;
  out.lines = std::move(imported.lines);
  out.encoding = Encoding::Utf8;
  out.imported = true;
  out.tagType = imported.tagType;
  out.notices = std::move(imported.notices);
  return true;
}

// The name in folder equal to name but for ASCII case: the byte-equal one
// when there is one. Empty when none.
std::string MatchName(const std::vector<std::string>& names, const std::string& name) {
  // A byte-equal name wins even after a case match. For names {"Song.LRC", "song.lrc"} and name
  // "song.lrc", folded first takes "Song.LRC", then the loop returns "song.lrc".
  std::string folded;
  for (const std::string& n : names) {
    if (n == name) return n;
    if (folded.empty() && EqualsNoCase(n, name)) folded = n;
  }
  return folded;
}

}  // namespace

bool LoadSongWords(const std::string& path, SongWords& out) {
  // The reset means a failed call leaves nothing from an earlier song in out.
  out = SongWords{};
  ImportedLyrics imported;
  const Format byName = FormatByName(path);
  if (byName == Format::Own) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes, MaxLyricsFileBytes)) return false;
    // UltraStar headers and notes are ASCII, so the bytes tell before any decoding.
    if (LooksLikeUltraStar(bytes))
      return Imported(ImportUltraStar(TextToUtf8(bytes), imported), imported, out);
    // Once our own format's bytes are read, the load succeeds; SplitLyricsText decides the
    // encoding.
    SplitLyricsText(bytes, out.lines, out.encoding);
    return true;
  }
  std::string bytes;
  // MIDI bytes get their own size limit and go to the importer undecoded.
  if (!ReadFileBytes(path, bytes, byName == Format::Midi ? MaxMidiFileBytes : MaxLyricsFileBytes))
    return false;
  switch (byName) {
    case Format::Lrc:
      return Imported(ImportLrc(TextToUtf8(bytes), imported), imported, out);
    case Format::Ass:
      return Imported(ImportAss(TextToUtf8(bytes), imported), imported, out);
    case Format::Midi:
      return Imported(ImportMidiLyrics(bytes, imported), imported, out);
    default:
      return false;
  }
}

std::string FindLyricsFor(const std::string& music) {
  if (music.empty()) return {};
  // A zip is its own words source only when it holds a ".cdg" member. Otherwise the search goes on
  // among the files beside it.
  if (LowerExtension(music) == ".zip") {
    std::vector<ZipMember> members;
    std::string error;
    if (ListZipMembers(music, members, error) && !ChooseZipSongParts(members).cdg.empty())
      return music;
  }
  const std::string folder = FolderPart(music);
  // For "/songs/Hit.mp3" the stem is "Hit", so the candidates are "Hit.cdg", "Hit_t.txt" and so
  // on.
  const std::string stem = FileNamePart(ChangeExtension(music, ""));
  std::vector<std::string> names;
  if (!ListFolder(folder, "*", names)) return {};

  // A song that comes with its words as pictures is shown as the disc would
  // show it, whatever text files lie beside it.
  if (const std::string cdg = MatchName(names, stem + ".cdg"); !cdg.empty()) {
    // A ".cdg" that OpenRegularFile cannot open within CdgMaxFileBytes is passed over. The
    // descriptor is closed at once because LoadCdgWords reads the contents later.
    const int fd = OpenRegularFile(folder + cdg, CdgMaxFileBytes);
    if (fd >= 0) {
      ::close(fd);
      return folder + cdg;
    }
  }

  SongWords words;
  // The earlier suffix wins. A candidate must also load, so an unreadable or wordless file falls
  // through to the next.
  for (const char* suffix : {"_t.txt", ".txt", ".lrc", ".ass", ".ssa"}) {
    const std::string name = MatchName(names, stem + suffix);
    if (!name.empty() && LoadSongWords(folder + name, words)) return folder + name;
  }

  const std::string musicName = FileNamePart(music);
  size_t probed = 0;
  for (const std::string& name : names) {
    if (LowerExtension(name) != ".txt") continue;
    // Only ".txt" names count towards the limit; other files of the folder do not use it up.
    if (++probed > MaxUltraStarCandidates) break;
    std::string bytes;
    if (!ReadFileBytes(folder + name, bytes, MaxUltraStarProbeBytes) || !LooksLikeUltraStar(bytes))
      continue;
    // The header's music name is compared, ignoring ASCII case, with the music's file name without
    // its folder.
    if (EqualsNoCase(UltraStarMusicFile(TextToUtf8(bytes)), musicName) &&
        LoadSongWords(folder + name, words))
      return folder + name;
  }

  // As a last resort, the lyric events of the MIDI or KAR file itself.
  if (FormatByName(music) == Format::Midi && LoadSongWords(music, words)) return music;
  return {};
}

bool IsCdgWords(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".cdg" || ext == ".zip";
}

// Each problem begins with the file's name, so the message stands on its own.
bool LoadCdgWords(const std::string& path, std::string& bytes, std::string& problem) {
  bytes.clear();
  problem.clear();
  const std::string name = FileNamePart(path);
  if (LowerExtension(path) != ".zip") {
    if (ReadFileBytes(path, bytes, CdgMaxFileBytes)) return true;
    problem = name + ": the CD+G pictures cannot be read";
    return false;
  }
  std::vector<ZipMember> members;
  std::string error;
  if (!ListZipMembers(path, members, error)) {
    problem = name + ": " + error;
    return false;
  }
  const std::string member = ChooseZipSongParts(members).cdg;
  if (member.empty()) {
    problem = name + ": no CD+G pictures in the archive";
    return false;
  }
  if (!ReadZipMember(path, member, CdgMaxFileBytes, bytes, error)) {
    problem = name + ": " + error;
    return false;
  }
  return true;
}

bool IsImportedWordsFile(const std::string& path) {
  // An LRC, ASS/SSA or MIDI name counts as imported without a read. Any other file counts only
  // when its bytes look like UltraStar; an unreadable one counts as our own.
  if (FormatByName(path) != Format::Own) return true;
  std::string bytes;
  return ReadFileBytes(path, bytes, MaxLyricsFileBytes) && LooksLikeUltraStar(bytes);
}

}  // namespace quib
