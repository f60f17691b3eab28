/*
 * Exercises the zip reader (ListZipMembers, ReadZipMember and ExtractZipMember) and ScratchFolder.
 * Archives are built in memory with ZipBytes. Poke damages them by overwriting one little-endian
 * header field of a chosen member, found by searching for the local or the central signature. Each
 * case checks the exact output and error string; on failure, the member list and the read output
 * are emptied and an extraction leaves no file. The ScratchFolder tests set XDG_RUNTIME_DIR and
 * TMPDIR through EnvSetting, which restores both, to check where the private folder goes and that
 * removing it takes its files along.
 */
#include "platform/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/files.h"
#include "platform/hostile_files.h"
#include "support/test_support.h"
#include "support/zip_files.h"

namespace quib {
namespace {

using test::ReadAll;
using test::TempDir;

using Entry = test::ZipEntry;
using test::ZipBytes;

// Bytes no two positions of which agree for long, so that a shifted or
// truncated copy never passes for the original.
std::string Pattern(size_t size) {
  // Each byte is the top eight bits of a 32-bit multiply-and-add sequence. Unsigned wraparound
  // keeps the arithmetic defined, and the fixed seed makes equal sizes give equal bytes, so an
  // expected copy can be made again by a second call.
  std::string s(size, '\0');
  uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Header fields of one member, found by their signatures: the offsets are
// those of its local header (PK 3 4) and its central directory entry (PK 1 2).
enum class Header { Local, Central };
// member picks the occurrence of the signature: 0 is the first. value goes in low byte first. The
// ASSERTs keep the write inside the string; in a void helper they end only the helper, not the
// test.
void Poke(std::string& zip, Header h, size_t localOffset, size_t centralOffset, int bytes,
          uint32_t value, int member = 0) {
  const std::string signature(h == Header::Local ? "PK\3\4" : "PK\1\2", 4);
  size_t at = zip.find(signature);
  for (int i = 0; i < member && at != std::string::npos; ++i) at = zip.find(signature, at + 4);
  ASSERT_NE(at, std::string::npos);
  at += h == Header::Local ? localOffset : centralOffset;
  ASSERT_LT(at + bytes, zip.size());
  for (int i = 0; i < bytes; ++i) zip[at + i] = static_cast<char>(value >> (8 * i));
}
// Both headers then tell the same lie, so the listing reports it too, as the bomb test shows with
// the claimed size.
void PokeBoth(std::string& zip, size_t localOffset, size_t centralOffset, int bytes,
              uint32_t value) {
  Poke(zip, Header::Local, localOffset, centralOffset, bytes, value);
  Poke(zip, Header::Central, localOffset, centralOffset, bytes, value);
}
// Offsets in (local, central) headers.
constexpr size_t FlagsAt[] = {6, 8};
constexpr size_t CrcAt[] = {14, 16};
constexpr size_t CompSizeAt[] = {18, 20};
constexpr size_t SizeAt[] = {22, 24};

// Only name and declared size are kept, so whole listings compare with a brace list.
std::vector<std::pair<std::string, int64_t>> Listed(const std::vector<ZipMember>& members) {
  std::vector<std::pair<std::string, int64_t>> out;
  for (const ZipMember& m : members) out.emplace_back(m.name, m.size);
  return out;
}

// The folder entry "Sub/" is left out of the listing and cannot be read. Sizes are the declared
// ones, and the Shift-JIS name is kept byte for byte.
TEST(ZipArchive, ListsFilesInArchiveOrderWithDeclaredSizes) {
  TempDir dir;
  const std::string sjisName = "\x83\x5c\x83\x93\x83\x4f.mp3";  // Shift-JIS, stored as is
  const std::string path = dir.Write("song.zip", ZipBytes({{"zeta.mp3", Pattern(1000), true},
                                                           {"Sub/", ""},
                                                           {"Sub/song.CDG", Pattern(300)},
                                                           {"empty.txt", ""},
                                                           {sjisName, "x"}}));
  // The stale entry and the stale error show that a successful listing replaces both.
  std::vector<ZipMember> members{{"stale", 1}};
  std::string error = "stale";
  ASSERT_TRUE(ListZipMembers(path, members, error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(Listed(members), (std::vector<std::pair<std::string, int64_t>>{
                                 {"zeta.mp3", 1000},
                                 {"Sub/song.CDG", 300},
                                 {"empty.txt", 0},
                                 {sjisName, 1},
                             }));
  std::string bytes;
  ASSERT_TRUE(ReadZipMember(path, sjisName, 10, bytes, error)) << error;
  EXPECT_EQ(bytes, "x");
  EXPECT_FALSE(ReadZipMember(path, "Sub/", 10, bytes, error));
  EXPECT_EQ(error, "no such member");
}

TEST(ZipArchive, ReadsAndExtractsMembersByteExact) {
  TempDir dir;
  // Larger than one read chunk, so that the pieces must join up in order.
  const std::string big = Pattern(200 * 1024);
  const std::string zeros(150 * 1024, '\0');
  const std::string path = dir.Write("song.zip", ZipBytes({{"stored.bin", big},
                                                           {"deflated.bin", big, true},
                                                           {"zeros.bin", zeros, true},
                                                           {"empty.bin", ""}}));
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {{"stored.bin", big}, {"deflated.bin", big}, {"zeros.bin", zeros}, {"empty.bin", ""}};
  int n = 0;
  for (const auto& c : cases) {
    std::string bytes, error;
    // A bound equal to the member's size is accepted; the bound test shows that one byte less is
    // refused.
    ASSERT_TRUE(ReadZipMember(path, c.name, static_cast<int64_t>(c.expected.size()), bytes, error))
        << c.name << ": " << error;
    EXPECT_TRUE(bytes == c.expected) << c.name;
    const std::string dest = dir.File("out" + std::to_string(n++));
    ASSERT_TRUE(ExtractZipMember(path, c.name, 1 << 20, dest, error)) << c.name << ": " << error;
    EXPECT_TRUE(ReadAll(dest) == c.expected) << c.name;
    struct stat st;
    ASSERT_EQ(::stat(dest.c_str(), &st), 0);
    // An extracted file is created with mode 0600 whether the member was stored, deflated or
    // empty.
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
  }
  // Names are matched byte for byte: no case folding, no folder guessing.
  for (const char* missing : {"STORED.BIN", "sub/stored.bin", "", "stored.bin/"}) {
    std::string bytes = "stale", error;
    EXPECT_FALSE(ReadZipMember(path, missing, 1 << 20, bytes, error)) << missing;
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(error, "no such member") << missing;
    EXPECT_FALSE(ExtractZipMember(path, missing, 1 << 20, dir.File("none"), error));
    EXPECT_FALSE(PathExists(dir.File("none")));
  }
}

// Every way a read can fail, through both readers: the reason is the same, the
// reader's output is empty and an extraction leaves no file behind.
void ExpectRefused(const std::string& path, const std::string& member, int64_t maxBytes,
                   const std::string& reason, const std::string& label) {
  // Starting with "stale" shows that a failed read clears the output.
  std::string bytes = "stale", error;
  EXPECT_FALSE(ReadZipMember(path, member, maxBytes, bytes, error)) << label;
  EXPECT_EQ(bytes, "") << label;
  EXPECT_EQ(error, reason) << label;
  // The destination sits next to the archive, so each label gets a path of its own.
  const std::string dest = path + ".out";
  EXPECT_FALSE(ExtractZipMember(path, member, maxBytes, dest, error)) << label;
  EXPECT_EQ(error, reason) << label;
  EXPECT_FALSE(PathExists(dest)) << label;
}

TEST(ZipArchive, DamagedArchivesFailWithAReason) {
  const std::string good =
      ZipBytes({{"song.cdg", Pattern(5000), true}, {"song.mp3", Pattern(3000)}});
  // The offset of the first central directory entry, used to cut the archive inside the directory.
  const size_t central = good.find(std::string("PK\1\2", 4));
  // The central directory's word on one field of the deflated (0) or the stored (1) member.
  auto lying = [&](const size_t* field, uint32_t value, int member) {
    std::string z = good;
    Poke(z, Header::Central, field[0], field[1], 4, value, member);
    return z;
  };
  // Offset 42 of a central entry holds its local header offset; the local value 0 is never used,
  // since lying pokes only the central entry. Setting it to 0x7fff0000 points far past the end of
  // this small file, which gives "damaged archive".
  constexpr size_t OffsetAt[] = {0, 42};
  const struct Case {
    std::string label;
    std::string bytes;
    std::string listError;  // empty: the listing works, the read of member fails
    std::string member = "";
    std::string readError = "";
  } cases[] = {
      {"empty file", "", "not a zip archive"},
      {"garbage", Pattern(4000), "not a zip archive"},
      {"text", "song.cdg song.mp3\n", "not a zip archive"},
      {"cut in the members", good.substr(0, 3000), "not a zip archive"},
      {"cut in the central directory", good.substr(0, central + 20), "not a zip archive"},
      {"last byte missing", good.substr(0, good.size() - 1), "not a zip archive"},
      {"end record points past the end", good.substr(0, central) + good.substr(central + 46 + 8),
       "damaged archive"},
      {"deflated: size too small", lying(SizeAt, 4000, 0), "", "song.cdg", "damaged member"},
      {"deflated: size too large", lying(SizeAt, 6000, 0), "", "song.cdg", "damaged member"},
      {"deflated: compressed size too small", lying(CompSizeAt, 100, 0), "", "song.cdg",
       "damaged member"},
      {"deflated: checksum wrong", lying(CrcAt, 0x12345678, 0), "", "song.cdg", "damaged member"},
      {"deflated: data past the end", lying(OffsetAt, 0x7fff0000, 0), "", "song.cdg",
       "damaged archive"},
      {"stored: size too small", lying(SizeAt, 2000, 1), "", "song.mp3", "damaged member"},
      {"stored: size too large", lying(SizeAt, 4000, 1), "", "song.mp3", "damaged member"},
      {"stored: compressed size too small", lying(CompSizeAt, 100, 1), "", "song.mp3",
       "damaged member"},
      {"stored: compressed size past the end", lying(CompSizeAt, 0x7fffffff, 1), "", "song.mp3",
       "damaged member"},
      {"stored: checksum wrong", lying(CrcAt, 0x12345678, 1), "", "song.mp3", "damaged member"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.label + ".zip", c.bytes);
    std::vector<ZipMember> members{{"stale", 1}};
    std::string error;
    const bool listed = ListZipMembers(path, members, error);
    EXPECT_EQ(listed, c.listError.empty()) << c.label;
    EXPECT_EQ(error, c.listError) << c.label;
    // After a failed listing the member list is empty, and reading "song.cdg" fails with the same
    // error as the listing.
    if (!listed) {
      EXPECT_TRUE(members.empty()) << c.label;
      ExpectRefused(path, "song.cdg", 1 << 20, c.listError, c.label);
    } else {
      ExpectRefused(path, c.member, 1 << 20, c.readError, c.label);
    }
  }
}

TEST(ZipArchive, RefusesMembersOverTheBoundAndBombs) {
  TempDir dir;
  const std::string path = dir.Write("song.zip", ZipBytes({{"song.cdg", Pattern(1000)}}));
  std::string bytes, error;
  ASSERT_TRUE(ReadZipMember(path, "song.cdg", 1000, bytes, error)) << error;
  // A bound of 1000 passed just above; 999 is one byte short of the declared size.
  ExpectRefused(path, "song.cdg", 999, "member too large", "declared one byte over");
  ExpectRefused(path, "song.cdg", -1, "member too large", "negative bound");

  // Four megabytes of zeros deflate to a few kilobytes; the headers then claim
  // less than a read chunk, or just over one (so that a chunk is written
  // before the lie shows), or keep the truth and meet a bound below it.
  const std::string bomb = ZipBytes({{"song.cdg", std::string(4 << 20, '\0'), true}});
  // The size check proves that deflate shrank the zeros, so the bomb's ratio is real.
  ASSERT_LT(bomb.size(), 10000u);
  for (uint32_t claimed : {100u, 70u * 1024}) {
    std::string lying = bomb;
    // The listing echoes the claimed size, so the lie shows only when the member is read and
    // inflates past its claim.
    PokeBoth(lying, SizeAt[0], SizeAt[1], 4, claimed);
    const std::string lie = dir.Write("bomb" + std::to_string(claimed) + ".zip", lying);
    std::vector<ZipMember> members;
    ASSERT_TRUE(ListZipMembers(lie, members, error)) << error;
    EXPECT_EQ(Listed(members),
              (std::vector<std::pair<std::string, int64_t>>{{"song.cdg", claimed}}));
    ExpectRefused(lie, "song.cdg", 1 << 20, "damaged member",
                  "bomb claiming " + std::to_string(claimed));
  }
  // Left honest, the 4 MiB member exceeds the 1 MiB bound and is refused as too large rather than
  // damaged.
  ExpectRefused(dir.Write("honest.zip", bomb), "song.cdg", 1 << 20, "member too large",
                "bomb that declares its size");
}

TEST(ZipArchive, RefusesEncryptedMembers) {
  // The traditional encryption bit, set where a reader looks for it.
  std::string zip = ZipBytes({{"song.cdg", Pattern(100)}, {"song.mp3", Pattern(100)}});
  // Only member 0 gets bit 0 of its flags, in both headers; the second member stays readable.
  PokeBoth(zip, FlagsAt[0], FlagsAt[1], 2, 1);
  TempDir dir;
  const std::string path = dir.Write("locked.zip", zip);
  std::vector<ZipMember> members;
  std::string error;
  ASSERT_TRUE(ListZipMembers(path, members, error)) << error;
  EXPECT_EQ(members.size(), 2u);
  ExpectRefused(path, "song.cdg", 1 << 20, "encrypted member", "encrypted");
  std::string bytes;
  ASSERT_TRUE(ReadZipMember(path, "song.mp3", 1 << 20, bytes, error)) << error;
  EXPECT_TRUE(bytes == Pattern(100));
}

// Extraction refuses any existing path, including a symlink to a file and a dangling symlink.
// Following the dangling symlink would have created "nowhere". The error text ends with the
// system's message for the failure.
TEST(ZipArchive, ExtractNeverReplacesAFile) {
  TempDir dir;
  const std::string path = dir.Write("song.zip", ZipBytes({{"song.mp3", "music"}}));
  const std::string existing = dir.Write("existing", "keep");
  const std::string target = dir.Write("target", "keep too");
  ASSERT_EQ(::symlink(target.c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("nowhere").c_str(), dir.File("dangling").c_str()), 0);
  std::string error;
  EXPECT_FALSE(ExtractZipMember(path, "song.mp3", 100, existing, error));
  EXPECT_EQ(error, "cannot create the unpacked file: File exists");
  EXPECT_EQ(ReadAll(existing), "keep");
  EXPECT_FALSE(ExtractZipMember(path, "song.mp3", 100, dir.File("link"), error));
  EXPECT_FALSE(ExtractZipMember(path, "song.mp3", 100, dir.File("dangling"), error));
  EXPECT_EQ(ReadAll(target), "keep too");
  EXPECT_FALSE(PathExists(dir.File("nowhere")));
  EXPECT_FALSE(ExtractZipMember(path, "song.mp3", 100, dir.File("no/folder"), error));
  EXPECT_EQ(error, "cannot create the unpacked file: No such file or directory");
}

TEST(ZipArchive, OpensOnlyRegularFilesWithinTheBound) {
  TempDir dir;
  const std::string zip = ZipBytes({{"song.mp3", "music"}});
  test::HostileFiles hostile(dir, zip, MaxZipFileBytes);
  const std::pair<std::string, std::string> expected[] = {
      {"fifo", "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"/dev/urandom", "not a regular file"},
      {"link to /dev/zero", "not a regular file"},
      {"folder", "not a regular file"},
      {"sparse 4 GB", "file too large"},
      {"one byte over the bound", "file too large"},
  };
  // The hostile files must come in this order; each kind is checked before its error.
  ASSERT_EQ(hostile.files.size(), std::size(expected));
  for (size_t i = 0; i < hostile.files.size(); ++i) {
    const auto& f = hostile.files[i];
    ASSERT_EQ(f.kind, expected[i].first);
    std::vector<ZipMember> members;
    std::string error;
    EXPECT_FALSE(ListZipMembers(f.path, members, error)) << f.kind;
    EXPECT_EQ(error, expected[i].second) << f.kind;
    ExpectRefused(f.path, "song.mp3", 100, expected[i].second, f.kind);
  }
  std::vector<ZipMember> members;
  std::string error;
  EXPECT_FALSE(ListZipMembers(dir.File("missing.zip"), members, error));
  EXPECT_EQ(error, "file not found");
}

// Exactly MaxZipMembers members are accepted, and one more is refused. Reusing members shows that
// a refused listing empties it.
TEST(ZipArchive, RefusesArchivesOfTooManyMembers) {
  TempDir dir;
  std::vector<Entry> entries;
  for (int i = 0; i < MaxZipMembers; ++i) entries.push_back({std::to_string(i), ""});
  const std::string atBound = dir.Write("at.zip", ZipBytes(entries));
  entries.push_back({"one more", ""});
  const std::string over = dir.Write("over.zip", ZipBytes(entries));
  std::vector<ZipMember> members;
  std::string error;
  ASSERT_TRUE(ListZipMembers(atBound, members, error)) << error;
  ASSERT_EQ(members.size(), static_cast<size_t>(MaxZipMembers));
  EXPECT_EQ(members.back().name, std::to_string(MaxZipMembers - 1));
  EXPECT_FALSE(ListZipMembers(over, members, error));
  EXPECT_EQ(error, "too many files in the archive");
  EXPECT_TRUE(members.empty());
}

// Little-endian fields, as the end records hold them.
std::string Le(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

TEST(ZipArchive, RefusesADirectoryTooLargeToReadBeforeReadingIt) {
  // A directory of 17 MiB would be some hundred thousand entries; the end
  // record's word is taken for it, in the plain and in the zip64 form. Just
  // under the bound the same file goes on to the reader, which finds no
  // directory where the record says.
  const uint64_t over = (uint64_t{17} << 20), under = (uint64_t{16} << 20);
  // Plain end record: signature, both disk numbers as zero, one entry on this disk and in all, the
  // directory size under test, directory offset 0 and no comment.
  auto endRecord = [](uint64_t directory) {
    return std::string("PK\5\6", 4) + Le(0, 4) + Le(1, 2) + Le(1, 2) + Le(directory, 4) + Le(0, 4) +
           Le(0, 2);
  };
  // A zip64 end record (44 bytes after its size field, version 45) and its locator at recordAt,
  // followed by a plain end record whose count, size and offset fields are all ones, which sends a
  // reader to the zip64 values.
  auto zip64Records = [](uint64_t directory, uint64_t recordAt) {
    return std::string("PK\6\6", 4) + Le(44, 8) + Le(45, 2) + Le(45, 2) + Le(0, 8) + Le(1, 8) +
           Le(1, 8) + Le(directory, 8) + Le(0, 8) + std::string("PK\6\7", 4) + Le(0, 4) +
           Le(recordAt, 8) + Le(1, 4) + std::string("PK\5\6", 4) + Le(0xffffffff, 4) +
           Le(0xffff, 2) + Le(0xffff, 2) + Le(0xffffffff, 4) + Le(0xffffffff, 4) + Le(0, 2);
  };
  const struct {
    std::string label;
    uint64_t directory;
    bool zip64;
    std::string error;
  } cases[] = {
      {"plain, over", over, false, "too many files in the archive"},
      {"zip64, over", over, true, "too many files in the archive"},
      {"plain, under", under, false, "not a zip archive"},
      {"zip64, under", under, true, "not a zip archive"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // recordAt is given as over + 100, the same figure passed to WriteSparse, so the locator
    // points where the appended records begin.
    const std::string path = test::WriteSparse(dir, c.label, "", over + 100);
    {
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out << (c.zip64 ? zip64Records(c.directory, over + 100) : endRecord(c.directory));
    }
    std::vector<ZipMember> members;
    std::string error;
    EXPECT_FALSE(ListZipMembers(path, members, error)) << c.label;
    EXPECT_EQ(error, c.error) << c.label;
  }
}

// Sets an environment variable for the life of the object.
class EnvSetting {
 public:
  // The old value is copied before setenv, which may invalidate the memory getenv returned. An
  // empty optional unsets the variable.
  EnvSetting(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~EnvSetting() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  // Empty when the variable was unset, so the destructor unsets it instead of leaving an empty
  // value.
  std::optional<std::string> old_;
};

// The base is XDG_RUNTIME_DIR when it names an existing absolute folder, otherwise TMPDIR. Path is
// empty before Create and again after Remove.
TEST(ScratchFolder, PrivateFolderUnderTheRuntimeFolderRemovedWithItsFiles) {
  TempDir runtime, tmp;
  const std::string outside = tmp.Write("outside.txt", "not ours");
  const struct {
    std::optional<std::string> runtimeDir;
    std::string base;
  } cases[] = {
      {runtime.path(), runtime.path()},
      {runtime.path() + "/missing", tmp.path()},  // not a folder: the next choice
      {"relative", tmp.path()},
      {std::nullopt, tmp.path()},
  };
  // TMPDIR holds for the whole test; each case's XDG_RUNTIME_DIR is restored at the end of its
  // iteration.
  EnvSetting tmpDir("TMPDIR", tmp.path());
  for (const auto& c : cases) {
    EnvSetting runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
    const std::string label = c.runtimeDir.value_or("unset");
    ScratchFolder scratch;
    EXPECT_EQ(scratch.Path(), "");
    std::string error;
    ASSERT_TRUE(scratch.Create(error)) << label << ": " << error;
    const std::string path = scratch.Path();
    // "/quibkaraoke-" is 13 characters, and the full length of base + 19 leaves 6 characters for
    // the unique part.
    EXPECT_EQ(path.substr(0, c.base.size() + 13), c.base + "/quibkaraoke-") << label;
    EXPECT_EQ(path.size(), c.base.size() + 19) << label;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << label;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u) << label;

    std::ofstream(path + "/song.mp3") << "music";
    // The link points outside the folder; removal must delete the link, not the file it points to.
    ASSERT_EQ(::symlink(outside.c_str(), (path + "/link").c_str()), 0);
    scratch.Remove();
    EXPECT_EQ(scratch.Path(), "");
    EXPECT_FALSE(PathExists(path)) << label;
    EXPECT_EQ(ReadAll(outside), "not ours") << label;
  }
}

// A second Create removes the first folder, file and all, before making a new one; leaving the
// scope removes the second.
TEST(ScratchFolder, ACreateOrTheEndRemovesTheFolderBefore) {
  TempDir runtime;
  EnvSetting runtimeDir("XDG_RUNTIME_DIR", runtime.path());
  std::string first, second, error;
  {
    ScratchFolder scratch;
    ASSERT_TRUE(scratch.Create(error)) << error;
    first = scratch.Path();
    std::ofstream(first + "/song.cdg") << "pictures";
    ASSERT_TRUE(scratch.Create(error)) << error;
    second = scratch.Path();
    EXPECT_NE(first, second);
    EXPECT_FALSE(PathExists(first));
    EXPECT_TRUE(IsDirectory(second));
  }
  EXPECT_FALSE(PathExists(second));
}

}  // namespace
}  // namespace quib
