#include "platform/zip_archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace quib {

namespace {

constexpr size_t ChunkBytes = 64 * 1024;

// libzip's own texts name its internals ("Zip archive inconsistent"); a person
// choosing songs needs to know only what is wrong with the file.
std::string ZipReason(int code) {
  switch (code) {
    case ZIP_ER_NOZIP:
      return "not a zip archive";
    case ZIP_ER_MULTIDISK:
      return "archive split into several files";
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "damaged member";
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
      return "encrypted member";
    case ZIP_ER_COMPNOTSUPP:
      return "unsupported compression";
    case ZIP_ER_MEMORY:
      return "out of memory";
    case ZIP_ER_NOENT:
      return "no such member";
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
      return "cannot read the file";
    default:
      return "damaged archive";
  }
}

// Why OpenRegularFile said no, told apart without opening anything.
std::string RefusedFileReason(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT ? "file not found" : "cannot read the file";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > MaxZipFileBytes)
    return "file too large";
  return "cannot read the file";
}

bool ReadAt(int fd, unsigned char* buf, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t r = ::pread(fd, buf, size, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    buf += r;
    size -= static_cast<size_t>(r);
    offset += static_cast<uint64_t>(r);
  }
  return true;
}

uint64_t LittleEndian(const unsigned char* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// libzip reads the central directory of every end record it finds in the last
// 64 KiB before the entries can be counted, and keeps some 300 bytes of memory
// for each 50-byte entry: a 2 GiB archive of nothing but entries would take
// gigabytes. The end records declare the directory's size beforehand.
// MaxZipMembers entries with long names fit in far less.
constexpr uint64_t MaxZipDirectoryBytes = uint64_t{16} << 20;
constexpr size_t EndRecordBytes = 22;

bool DirectoryTooLarge(int fd, uint64_t fileSize) {
  const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize, EndRecordBytes + 65535));
  std::vector<unsigned char> tail(tailSize);
  // What cannot be read here, libzip will fail to read as well.
  if (!ReadAt(fd, tail.data(), tailSize, fileSize - tailSize)) return false;
  const unsigned char* t = tail.data();
  for (size_t at = 0; at + EndRecordBytes <= tailSize; ++at) {
    if (std::memcmp(t + at, "PK\5\6", 4) != 0) continue;
    uint64_t directory = LittleEndian(t + at + 12, 4);
    // A zip64 locator just before it points at the record with the 64-bit size.
    unsigned char record[56];
    if (at >= 20 && std::memcmp(t + at - 20, "PK\6\7", 4) == 0) {
      const uint64_t recordAt = LittleEndian(t + at - 20 + 8, 8);
      if (recordAt <= fileSize && fileSize - recordAt >= sizeof record &&
          ReadAt(fd, record, sizeof record, recordAt) && std::memcmp(record, "PK\6\6", 4) == 0)
        directory = LittleEndian(record + 40, 8);
    }
    // A size past the end of the file is libzip's to call damaged.
    if (directory > MaxZipDirectoryBytes && directory <= fileSize) return true;
  }
  return false;
}

class Archive {
 public:
  Archive() = default;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  ~Archive() {
    if (za_) zip_discard(za_);
  }

  bool Open(const std::string& path, std::string& error) {
    const int fd = OpenRegularFile(path, MaxZipFileBytes);
    if (fd < 0) {
      error = RefusedFileReason(path);
      return false;
    }
    // libzip takes an empty file for an empty archive; a song's zip that is
    // empty is a failed download.
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size == 0) {
      ::close(fd);
      error = "not a zip archive";
      return false;
    }
    if (DirectoryTooLarge(fd, static_cast<uint64_t>(st.st_size))) {
      ::close(fd);
      error = "too many files in the archive";
      return false;
    }
    // A stream over the descriptor already checked, rather than libzip's own
    // open by name, which would follow whatever the name meanwhile points to.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
      ::close(fd);
      error = "cannot read the file";
      return false;
    }
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &ze);
    if (!source) {
      std::fclose(file);
      error = ZipReason(zip_error_code_zip(&ze));
      zip_error_fini(&ze);
      return false;
    }
    za_ = zip_open_from_source(source, ZIP_RDONLY, &ze);
    if (!za_) {
      zip_source_free(source);  // closes the stream
      error = ZipReason(zip_error_code_zip(&ze));
      zip_error_fini(&ze);
      return false;
    }
    zip_error_fini(&ze);
    const zip_int64_t entries = zip_get_num_entries(za_, 0);
    if (entries < 0 || entries > MaxZipMembers) {
      error = entries < 0 ? "damaged archive" : "too many files in the archive";
      return false;
    }
    entries_ = entries;
    return true;
  }

  zip_t* Get() const { return za_; }
  zip_int64_t Entries() const { return entries_; }
  std::string LastReason() const { return ZipReason(zip_error_code_zip(zip_get_error(za_))); }

 private:
  zip_t* za_ = nullptr;
  zip_int64_t entries_ = 0;
};

// One member read in chunks, held to the bound and to the size it declares:
// the declared size is the bomb's lie, so the bytes are counted as they come.
class MemberReader {
 public:
  MemberReader() = default;
  MemberReader(const MemberReader&) = delete;
  MemberReader& operator=(const MemberReader&) = delete;
  ~MemberReader() {
    if (file_) zip_fclose(file_);
  }

  bool Open(const std::string& path, const std::string& name, int64_t maxBytes,
            std::string& error) {
    if (!archive_.Open(path, error)) return false;
    zip_t* za = archive_.Get();
    // Compared by hand: libzip's look-up by raw name goes through its table
    // of names converted to UTF-8, where a Shift-JIS name is never found.
    // Folder entries are not members to read, as they are not listed.
    zip_int64_t index = -1;
    const bool folder = !name.empty() && name.back() == '/';
    for (zip_int64_t i = 0; !folder && i < archive_.Entries() && index < 0; ++i) {
      const char* stored = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (stored && name == stored) index = i;
    }
    if (index < 0) {
      error = "no such member";
      return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0) {
      error = archive_.LastReason();
      return false;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      error = "encrypted member";
      return false;
    }
    if (!(st.valid & ZIP_STAT_SIZE)) {
      error = "damaged archive";
      return false;
    }
    if (maxBytes < 0 || st.size > static_cast<uint64_t>(maxBytes)) {
      error = "member too large";
      return false;
    }
    declared_ = st.size;
    file_ = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (!file_) {
      error = archive_.LastReason();
      return false;
    }
    return true;
  }

  uint64_t Declared() const { return declared_; }

  // Bytes read into buf (at most ChunkBytes), 0 at a clean end, -1 on a failure.
  int64_t Read(char* buf, std::string& error) {
    // One byte more than declared is asked for, so that a member longer than
    // it says is seen without reading the rest of it.
    const uint64_t left = declared_ - read_ + 1;
    const zip_int64_t n = zip_fread(file_, buf, left < ChunkBytes ? left : ChunkBytes);
    if (n < 0) {
      // Found while reading, where the data end before the directory said.
      const int code = zip_error_code_zip(zip_file_get_error(file_));
      error = code == ZIP_ER_INCONS || code == ZIP_ER_EOF ? "damaged member" : ZipReason(code);
      return -1;
    }
    read_ += static_cast<uint64_t>(n);
    if (read_ > declared_ || (n == 0 && read_ != declared_)) {
      error = "damaged member";
      return -1;
    }
    return n;
  }

 private:
  Archive archive_;
  zip_file_t* file_ = nullptr;
  uint64_t declared_ = 0;
  uint64_t read_ = 0;
};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t w = ::write(fd, data, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

bool ListZipMembers(const std::string& path, std::vector<ZipMember>& out, std::string& error) {
  out.clear();
  error.clear();
  Archive archive;
  if (!archive.Open(path, error)) return false;
  for (zip_int64_t i = 0; i < archive.Entries(); ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.Get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) || !st.name) {
      out.clear();
      error = "damaged archive";
      return false;
    }
    std::string name = st.name;
    if (name.empty() || name.back() == '/') continue;  // folders
    // A declared size past int64 is a lie no caller could bound against.
    if (st.size > static_cast<uint64_t>(INT64_MAX)) {
      out.clear();
      error = "damaged archive";
      return false;
    }
    out.push_back({std::move(name), static_cast<int64_t>(st.size)});
  }
  return true;
}

bool ReadZipMember(const std::string& path, const std::string& name, int64_t maxBytes,
                   std::string& out, std::string& error) {
  out.clear();
  error.clear();
  MemberReader member;
  if (!member.Open(path, name, maxBytes, error)) return false;
  out.reserve(member.Declared());
  char buf[ChunkBytes];
  for (;;) {
    const int64_t n = member.Read(buf, error);
    if (n < 0) {
      out.clear();
      out.shrink_to_fit();
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

bool ExtractZipMember(const std::string& path, const std::string& name, int64_t maxBytes,
                      const std::string& destFile, std::string& error) {
  error.clear();
  MemberReader member;
  if (!member.Open(path, name, maxBytes, error)) return false;
  const int fd =
      ::open(destFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::string("cannot create the unpacked file: ") + std::strerror(errno);
    return false;
  }
  char buf[ChunkBytes];
  bool ok = true;
  for (;;) {
    const int64_t n = member.Read(buf, error);
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(fd, buf, static_cast<size_t>(n))) {
      error = std::string("cannot write the unpacked file: ") + std::strerror(errno);
      ok = false;
      break;
    }
  }
  if (::close(fd) != 0 && ok) {
    error = std::string("cannot write the unpacked file: ") + std::strerror(errno);
    ok = false;
  }
  // Half a song would play as a whole one that stops.
  if (!ok) ::unlink(destFile.c_str());
  return ok;
}

ScratchFolder::~ScratchFolder() {
  Remove();
}

bool ScratchFolder::Create(std::string& error) {
  Remove();
  error.clear();
  auto usable = [](const char* dir) { return dir && dir[0] == '/' && IsDirectory(dir); };
  std::string base = "/tmp";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); usable(runtime))
    base = runtime;
  else if (const char* tmp = std::getenv("TMPDIR"); usable(tmp))
    base = tmp;
  if (base.back() != '/') base += '/';
  std::string templ = base + "quibkaraoke-XXXXXX";
  if (!::mkdtemp(templ.data())) {
    error = "cannot make a scratch folder in " + base + ": " + std::strerror(errno);
    return false;
  }
  path_ = templ;
  return true;
}

void ScratchFolder::Remove() {
  if (path_.empty()) return;
  const int dirFd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd >= 0) {
    if (DIR* dir = ::fdopendir(dirFd)) {
      // Names first, removals after: unlinking while reading the folder may skip entries.
      std::vector<std::string> names;
      while (const dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      for (const std::string& n : names) {
        struct stat st;
        // A link is removed itself; what it points to is not ours.
        if (::fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
          ::unlinkat(dirFd, n.c_str(), 0);
      }
      ::closedir(dir);
    } else {
      ::close(dirFd);
    }
  }
  ::rmdir(path_.c_str());
  path_.clear();
}

}  // namespace quib
