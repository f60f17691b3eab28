#pragma once
// Which members of a zipped karaoke song are the song: the picture subcode
// (.cdg) and the music beside it. Archives made by hand carry extras (a
// readme, a cover picture, the resource forks a Mac zips along), keep the pair
// in a folder, and spell extensions in either case; the choice here is the
// same for the same list whatever order the archive stored it in. Pure: the
// members come from ListZipMembers, and nothing here touches a file.
#include <string>
#include <vector>

#include "platform/zip_archive.h"

namespace quib {

struct ZipSongParts {
  std::string audio;  // member names, empty when the archive has none
  std::string cdg;
};

// cdg: the first ".cdg" member in byte order of name. audio: a member with a
// music extension (.mp3 .ogg .wav .wma .mp2 .mid .kar, any case) whose stem,
// folder included, equals the cdg's but for ASCII case; else the first music
// member in byte order. Folder entries, "__MACOSX" folders and "._" files are
// never chosen.
ZipSongParts ChooseZipSongParts(const std::vector<ZipMember>& members);

// The member's extension lower-cased with its dot (".mp3") when it is 2 to 4
// ASCII letters or digits, else empty. An unpacked member is named "song"
// plus this, never by its own name, so no path from an archive reaches the
// file system.
std::string ZipExtension(const std::string& member);

}  // namespace quib
