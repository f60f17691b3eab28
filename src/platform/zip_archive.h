#pragma once
// Zipped songs: the saver looks into a user's .zip to find the music and the
// picture subcode of one song, and unpacks those two members into a private
// scratch folder, because the media player and the decoder want plain files.
// Every archive is a stranger's file: a damaged or hostile one (a truncated
// download, a zip bomb, a member that lies about its size) fails with a short
// reason a person can read, and never writes more than the caller allows.
// Names of members are bytes as stored (any encoding); nothing here turns one
// into a path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quib {

// The largest archive opened at all, and the most members one may hold: a
// song's zip holds a few files of some megabytes each.
inline constexpr size_t MaxZipFileBytes = size_t{2} << 30;
inline constexpr int64_t MaxZipMembers = 10000;

struct ZipMember {
  std::string name;  // as stored in the archive, folders included ("sub/song.mp3")
  int64_t size = 0;  // uncompressed size as the archive declares it
};

// The files of the archive (folder entries left out), in archive order.
// False, with out empty and a reason in error, when path is not a regular file
// of at most MaxZipFileBytes, is not a zip archive, is damaged, or holds more
// than MaxZipMembers entries.
bool ListZipMembers(const std::string& path, std::vector<ZipMember>& out, std::string& error);

// The whole of member name. Refused (out empty, a reason in error): a member
// that is missing, encrypted, declares or delivers more than maxBytes, or
// whose bytes do not match its declared size and checksum.
bool ReadZipMember(const std::string& path, const std::string& name, int64_t maxBytes,
                   std::string& out, std::string& error);

// Streams member name into destFile, a new file (mode 0600) that must not
// exist yet; the same refusals as ReadZipMember. On any failure a destFile
// made here is removed again; one that was there before is left alone.
bool ExtractZipMember(const std::string& path, const std::string& name, int64_t maxBytes,
                      const std::string& destFile, std::string& error);

// A private folder (mode 0700) for the unpacked members of the current song,
// named quibkaraoke-XXXXXX under $XDG_RUNTIME_DIR when that is an existing
// folder (per user, in memory, cleared at logout), else under $TMPDIR or /tmp.
// Removed with the files in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() = default;
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Removes the folder of an earlier Create first. False, with Path() empty
  // and a reason in error, when no folder could be made.
  bool Create(std::string& error);
  // Empty when there is no folder.
  const std::string& Path() const { return path_; }
  // Deletes what lies directly in the folder (never following a link, never
  // entering a folder in it), then the folder itself.
  void Remove();

 private:
  std::string path_;
};

}  // namespace quib
