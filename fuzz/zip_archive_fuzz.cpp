// Any bytes as a zipped song: the listing, a read of every member and the
// choice of the song's parts never crash or leak, and each keeps its word:
// members are files with a size, a read stays within its bound and gives the
// declared bytes, the chosen parts are members of the list.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lyrics/zip_song.h"
#include "platform/zip_archive.h"

namespace {

bool Listed(const std::vector<quib::ZipMember>& members, const std::string& name) {
  for (const quib::ZipMember& m : members)
    if (m.name == name) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unsigned long long runs = 0;
  const std::string path =
      "/tmp/quib-fuzz-zip-" + std::to_string(getpid()) + "-" + std::to_string(runs++) + ".zip";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (written) {
    std::vector<quib::ZipMember> members;
    std::string error;
    if (!quib::ListZipMembers(path, members, error)) {
      if (error.empty() || !members.empty()) __builtin_trap();
    } else {
      if (!error.empty() || members.size() > static_cast<size_t>(quib::MaxZipMembers))
        __builtin_trap();
      constexpr int64_t Bound = 1 << 20;
      // Each name is read once: a read finds the first member of its name.
      std::set<std::string> read;
      for (const quib::ZipMember& m : members) {
        if (m.name.empty() || m.name.back() == '/' || m.size < 0) __builtin_trap();
        if (!read.insert(m.name).second) continue;
        std::string bytes;
        if (quib::ReadZipMember(path, m.name, Bound, bytes, error)) {
          if (!error.empty() || static_cast<int64_t>(bytes.size()) != m.size) __builtin_trap();
        } else if (error.empty() || !bytes.empty()) {
          __builtin_trap();
        }
      }
      const quib::ZipSongParts parts = quib::ChooseZipSongParts(members);
      if (!parts.audio.empty() && !Listed(members, parts.audio)) __builtin_trap();
      if (!parts.cdg.empty() && !Listed(members, parts.cdg)) __builtin_trap();
      for (const quib::ZipMember& m : members) {
        const std::string ext = quib::ZipExtension(m.name);
        if (!ext.empty() && (ext.size() < 3 || ext.size() > 5 || ext[0] != '.')) __builtin_trap();
      }
    }
  }
  ::unlink(path.c_str());
  return 0;
}
