#include "lyrics/zip_song.h"

#include <string_view>

#include "platform/ascii.h"

namespace quib {

namespace {

// Where the file part of a member name starts.
size_t FilePartStart(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the extension's dot in the file part, npos when there is none.
size_t ExtensionDot(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot < FilePartStart(name) ? std::string_view::npos : dot;
}

std::string_view Stem(std::string_view name) {
  return name.substr(0, ExtensionDot(name));
}

std::string FoldedExtension(std::string_view name) {
  const size_t dot = ExtensionDot(name);
  return dot == std::string_view::npos ? std::string() : AsciiFold(name.substr(dot));
}

// Archives zipped on a Mac carry a "._name" resource fork beside every file,
// also under "__MACOSX/", named like the song but holding no music.
bool IsJunk(std::string_view name) {
  if (name.empty() || name.back() == '/') return true;
  if (name.substr(FilePartStart(name)).starts_with("._")) return true;
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "__MACOSX") return true;
    start = end + 1;
  }
  return false;
}

bool IsZipMusic(std::string_view name) {
  const std::string ext = FoldedExtension(name);
  for (const char* music : {".mp3", ".ogg", ".wav", ".wma", ".mp2", ".mid", ".kar"})
    if (ext == music) return true;
  return false;
}

// Byte order, so that the pick never depends on the order the archive stored its members in.
bool ComesFirst(const std::string& candidate, const std::string& chosen) {
  return chosen.empty() || candidate < chosen;
}

}  // namespace

ZipSongParts ChooseZipSongParts(const std::vector<ZipMember>& members) {
  ZipSongParts parts;
  for (const ZipMember& m : members)
    if (!IsJunk(m.name) && FoldedExtension(m.name) == ".cdg" && ComesFirst(m.name, parts.cdg))
      parts.cdg = m.name;
  std::string firstMusic;
  std::string sameStem;
  for (const ZipMember& m : members) {
    if (IsJunk(m.name) || !IsZipMusic(m.name)) continue;
    if (ComesFirst(m.name, firstMusic)) firstMusic = m.name;
    if (!parts.cdg.empty() && EqualsNoCase(Stem(m.name), Stem(parts.cdg)) &&
        ComesFirst(m.name, sameStem))
      sameStem = m.name;
  }
  parts.audio = sameStem.empty() ? firstMusic : sameStem;
  return parts;
}

std::string ZipExtension(const std::string& member) {
  const size_t dot = ExtensionDot(member);
  if (dot == std::string::npos) return "";
  const size_t length = member.size() - dot - 1;
  if (length < 2 || length > 4) return "";
  for (size_t i = dot + 1; i < member.size(); ++i) {
    const char c = AsciiLower(member[i]);
    if (!(IsAsciiDigit(c) || (c >= 'a' && c <= 'z'))) return "";
  }
  return AsciiFold(std::string_view(member).substr(dot));
}

}  // namespace quib
