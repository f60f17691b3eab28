/*
 * Tests the platform file helpers: existence checks, wildcard listing of one folder and of a
 * folder tree, line reading and CRLF line writing, atomic writes, non-replacing rename, bounded
 * reads, and path-string helpers. Each test builds its files in a TempDir, calls one helper, and
 * checks both the return value and what is left on disk. The bounded-read and FIFO tests take
 * their inputs from HostileFiles and Fifo, whose writer thread lets a blocking reader finish
 * instead of hanging the test.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/hostile_files.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::ReadAll;
using test::TempDir;

TEST(Files, Existence) {
  TempDir dir;
  std::string f = dir.Write("a.txt", "x");
  EXPECT_TRUE(PathExists(f));
  EXPECT_TRUE(PathExists(dir.path()));
  EXPECT_TRUE(IsDirectory(dir.path()));
  EXPECT_FALSE(IsDirectory(f));
  EXPECT_FALSE(PathExists(dir.File("missing")));
  // The empty path counts as missing rather than as the current folder.
  EXPECT_FALSE(PathExists(""));
}

TEST(Files, ListFolderIgnoresCase) {
  TempDir dir;
  for (const char* n : {"b.JPG", "a.jpg", "c.jpeg", "noext", "d.Mp3", "\x83\x41.jpg"})
    dir.Write(n, "");
  // The expected list includes this folder, so ListFolder matches folders by name as well as
  // files.
  std::filesystem::create_directory(dir.File("sub.jpg"));
  std::vector<std::string> names;
  ASSERT_TRUE(ListFolder(dir.path(), "*.jpg", names));
  // The result comes back sorted, and the name whose first byte is above 0x7F sorts last.
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.JPG", "sub.jpg", "\x83\x41.jpg"}));
  ASSERT_TRUE(ListFolder(dir.path(), "*.*", names));
  // There are six files plus the folder sub.jpg, and all seven match, including "noext".
  EXPECT_EQ(names.size(), 7u);  // "*.*" also matches names without a dot
  ASSERT_TRUE(ListFolder(dir.path(), "?.mp3", names));
  EXPECT_EQ(names, std::vector<std::string>{"d.Mp3"});
  // names still holds the previous result here, so this checks that a failed listing clears it.
  EXPECT_FALSE(ListFolder(dir.File("missing"), "*.*", names));
  EXPECT_TRUE(names.empty());
}

TEST(Files, ListFolderTreeWalksTheFoldersBelowInPathOrder) {
  TempDir dir;
  for (const char* n : {"zeta.mp3", "Beta/one.mp3", "beta-two.mp3", "alpha/Deep/er/song.mp3",
                        "alpha/notes.txt", ".hidden/secret.mp3"})
    dir.Write(n, "");
  // Links to folders, one of them back up to the top, are not entered; a
  // link to a file is that file.
  ASSERT_EQ(::symlink(".", dir.File("loop").c_str()), 0);
  ASSERT_EQ(::symlink("..", dir.File("alpha/up").c_str()), 0);
  ASSERT_EQ(::symlink("alpha", dir.File("linked").c_str()), 0);
  ASSERT_EQ(::symlink("../zeta.mp3", dir.File("alpha/link.mp3").c_str()), 0);
  ASSERT_EQ(::symlink("Beta", dir.File("folder.mp3").c_str()), 0);  // named like a song
  // Depth 0 covers only the top folder, and depth 1 adds alpha/ and Beta/. The deep song needs at
  // least depth 3, and .hidden/secret.mp3 never appears. Names are relative to the root.
  // "beta-two.mp3" comes before "Beta/one.mp3" because case is ignored and '-' (0x2D) sorts before
  // '/' (0x2F).
  const struct {
    int maxDepth;
    std::vector<std::string> names;
  } cases[] = {
      {16,
       {"alpha/Deep/er/song.mp3", "alpha/link.mp3", "beta-two.mp3", "Beta/one.mp3", "zeta.mp3"}},
      {1, {"alpha/link.mp3", "beta-two.mp3", "Beta/one.mp3", "zeta.mp3"}},
      {0, {"beta-two.mp3", "zeta.mp3"}},
  };
  std::vector<std::string> names;
  for (const auto& c : cases) {
    // The pattern "*.MP3" matches lowercase names, so matching ignores case here too.
    ASSERT_TRUE(ListFolderTree(dir.path(), "*.MP3", names, c.maxDepth));
    EXPECT_EQ(names, c.names) << "depth " << c.maxDepth;
  }
  // A trailing slash on the root must not change the relative names.
  ASSERT_TRUE(ListFolderTree(dir.path() + "/", "*.mp3", names));
  EXPECT_EQ(names, cases[0].names);
  // The fifth argument caps the count, and listing stops after two names.
  ASSERT_TRUE(ListFolderTree(dir.path(), "*.mp3", names, 16, 2));
  EXPECT_EQ(names.size(), 2u);
  EXPECT_FALSE(ListFolderTree(dir.File("missing"), "*.mp3", names));
  EXPECT_TRUE(names.empty());
  // A root that is a regular file fails like a missing one.
  EXPECT_FALSE(ListFolderTree(dir.File("zeta.mp3"), "*.mp3", names));
}

TEST(Files, ReadLineEnds) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
      {"\x82\xA0\t \r\n", {"\x82\xA0\t "}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    std::string p = dir.Write("t.txt", c.bytes);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(p, lines));
    EXPECT_EQ(lines, c.lines) << c.bytes;
  }
  std::vector<std::string> lines;
  EXPECT_FALSE(ReadTextLines(dir.File("missing"), lines));
  // A folder cannot be read as text.
  EXPECT_FALSE(ReadTextLines(dir.path(), lines));
}

TEST(Files, WriteLinesWithCrLf) {
  TempDir dir;
  std::string p = dir.File("out.txt");
  ASSERT_TRUE(WriteTextLines(p, {"one", "", "\x82\xA0"}));
  // Every line, the last included, ends in CRLF.
  EXPECT_EQ(ReadAll(p), "one\r\n\r\n\x82\xA0\r\n");
  ASSERT_TRUE(WriteTextLines(p, {"new"}));
  EXPECT_EQ(ReadAll(p), "new\r\n");
  // No temporary file is left behind.
  std::vector<std::string> names;
  // The pattern "*" lists every name, so any leftover temporary would show up here.
  ASSERT_TRUE(ListFolder(dir.path(), "*", names));
  EXPECT_EQ(names, std::vector<std::string>{"out.txt"});
}

TEST(Files, AtomicWriteModes) {
  TempDir dir;
  std::string p = dir.File("secret.ini");
  ASSERT_TRUE(WriteFileAtomically(p, "x", 0600));
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  chmod(p.c_str(), 0640);
  // Without a mode argument, a rewrite keeps the target's existing permission bits rather than
  // applying a default.
  ASSERT_TRUE(WriteFileAtomically(p, "y"));  // an existing file keeps its bits
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadAll(p), "y");
}

TEST(Files, RefusedWriteLeavesTheOldFile) {
  TempDir dir;
  // A parent that is a regular file refuses even root.
  std::string notDir = dir.Write("plain", "keep");
  EXPECT_FALSE(WriteTextLines(notDir + "/x.txt", {"a"}));
  EXPECT_EQ(ReadAll(notDir), "keep");
  // A read-only file is refused, for root too.
  std::string ro = dir.Write("ro.txt", "old\r\n");
  chmod(ro.c_str(), 0444);
  // The test expects refusal even as root, who passes permission checks, so the write checks the
  // target's mode bits itself.
  EXPECT_FALSE(WriteTextLines(ro, {"new"}));
  EXPECT_EQ(ReadAll(ro), "old\r\n");
  std::vector<std::string> names;
  ASSERT_TRUE(ListFolder(dir.path(), "*", names));
  // Neither refused write leaves a temporary file behind.
  EXPECT_EQ(names, (std::vector<std::string>{"plain", "ro.txt"}));
}

TEST(Files, ReadOnlyFolder) {
  // Root passes permission checks, so a read-only folder would not stop the write.
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop writes";
  TempDir dir;
  std::string sub = dir.path() + "/ro";
  std::filesystem::create_directory(sub);
  std::string p = sub + "/a.txt";
  ASSERT_TRUE(WriteTextLines(p, {"old"}));
  chmod(sub.c_str(), 0555);
  EXPECT_FALSE(WriteTextLines(p, {"new"}));
  EXPECT_EQ(ReadAll(p), "old\r\n");
}

TEST(Files, RenameNeverReplaces) {
  TempDir dir;
  std::string a = dir.Write("a", "A"), b = dir.Write("b", "B");
  // The existing destination is neither replaced nor changed.
  EXPECT_FALSE(RenamePath(a, b));
  EXPECT_EQ(ReadAll(b), "B");
  std::string c = dir.File("c");
  EXPECT_TRUE(RenamePath(a, c));
  EXPECT_FALSE(PathExists(a));
  EXPECT_EQ(ReadAll(c), "A");
  EXPECT_TRUE(CopyFileBytes(c, dir.File("d")));
  EXPECT_EQ(ReadAll(dir.File("d")), "A");
}

TEST(Files, ReadsOnlyRegularFilesWithinTheBound) {
  const struct {
    const char* kind;
    size_t maxBytes;
  } bounds[] = {{"settings", MaxSettingsFileBytes},
                {"lyrics", MaxLyricsFileBytes},
                {"picture", MaxPictureFileBytes}};
  const std::string head = "[00:01:00]first line\r\n";
  for (const auto& b : bounds) {
    TempDir dir;
    test::HostileFiles hostile(dir, head, b.maxBytes);
    for (const auto& f : hostile.files) {
      std::string bytes = "stale";
      // The output starts as "stale" so the test can see that every refusal clears it.
      EXPECT_FALSE(ReadFileBytes(f.path, bytes, b.maxBytes)) << b.kind << ": " << f.kind;
      EXPECT_EQ(bytes, "") << b.kind << ": " << f.kind;
    }
    // Exactly at the bound is still read, whole.
    std::string bytes;
    // The file is sparse, so reading it whole at the bound uses little disk.
    ASSERT_TRUE(ReadFileBytes(test::WriteSparse(dir, "at", head, b.maxBytes), bytes, b.maxBytes))
        << b.kind;
    ASSERT_EQ(bytes.size(), b.maxBytes) << b.kind;
    EXPECT_EQ(bytes.substr(0, head.size()), head) << b.kind;
    EXPECT_EQ(bytes.find_first_not_of('\0', head.size()), std::string::npos) << b.kind;
  }
}

TEST(Files, ABoundHoldsWhenTheFileIsLongerThanItsSize) {
  // Files of /proc report a size of 0 and hold more: the reads themselves must stop.
  std::string bytes;
  // The status text is longer than 64 bytes, so the bound is hit while reading even though the
  // reported size is 0.
  EXPECT_FALSE(ReadFileBytes("/proc/self/status", bytes, 64));
  EXPECT_EQ(bytes, "");
  ASSERT_TRUE(ReadFileBytes("/proc/self/status", bytes, MaxSettingsFileBytes));
  EXPECT_EQ(bytes.substr(0, 5), "Name:");
}

TEST(Files, LineAndCopyReadersRefuseAFifo) {
  TempDir dir;
  test::Fifo lines(dir.File("lines"), "a\r\nb\r\n");
  std::vector<std::string> read = {"stale"};
  EXPECT_FALSE(ReadTextLines(lines.path(), read));
  // The reader refuses the FIFO without reading it, and the stale entry is cleared.
  EXPECT_TRUE(read.empty());
  test::Fifo copied(dir.File("copied"), "bytes");
  EXPECT_FALSE(CopyFileBytes(copied.path(), dir.File("copy")));
  // A refused copy creates no destination file.
  EXPECT_FALSE(PathExists(dir.File("copy")));
}

// A process that has ended: its pid names no process until the system hands it out again.
pid_t DeadPid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  // Reaping the child frees its pid, so no running process has it until the system hands it out
  // again.
  waitpid(child, &status, 0);
  return child;
}

TEST(Files, AWriteRemovesTemporaryFilesItsKilledPredecessorsLeft) {
  TempDir dir;
  const std::string target = dir.Write("song.txt", "old");
  const pid_t dead = DeadPid();
  char live[64], stale[64], staleOfOther[64];
  // A temporary name is a dot, the target's name, ".tmp-", a pid, a counter and eight lowercase
  // hex digits. Only this one names both the target and a dead pid, so only this one is removed.
  std::snprintf(stale, sizeof stale, ".song.txt.tmp-%d-7-0badf00d", static_cast<int>(dead));
  std::snprintf(staleOfOther, sizeof staleOfOther, ".other.txt.tmp-%d-7-0badf00d",
                static_cast<int>(dead));
  // The pid here is this test's own, so the file counts as a live write and stays.
  std::snprintf(live, sizeof live, ".song.txt.tmp-%d-3-12345678", static_cast<int>(getpid()));
  const std::string d = std::to_string(dead);
  const std::vector<std::string> kept = {
      live,  // a write in progress, as far as anyone can tell
      staleOfOther,
      // Close to the pattern, but not made by us.
      ".song.txt.tmp-" + d + "-7-0badf00",
      ".song.txt.tmp-" + d + "-7-0badf00dd",
      ".song.txt.tmp-" + d + "-7-0BADF00D",
      ".song.txt.tmp-" + d + "-x-0badf00d",
      ".song.txt.tmp-" + d + "-07-0badf00d",
      ".song.txt.tmp-0" + d + "-7-0badf00d",
      ".song.txt.tmp-" + d + "-0badf00d",
      ".song.txt.tmp--" + d + "-7-0badf00d",
      ".song.txt.tmp-0-7-0badf00d",
      "song.txt.tmp-" + d + "-7-0badf00d",
      ".song.txt.bak-" + d + "-7-0badf00d",
      ".Song.txt.tmp-" + d + "-7-0badf00d",
      "song.txt~",
  };
  for (const auto& name : kept) dir.Write(name, "keep " + name);
  dir.Write(stale, "left by a killed write");
  ASSERT_TRUE(WriteFileAtomically(target, "new"));
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_FALSE(PathExists(dir.File(stale)));
  for (const auto& name : kept) EXPECT_EQ(ReadAll(dir.File(name)), "keep " + name) << name;
  std::vector<std::string> names;
  ASSERT_TRUE(ListFolder(dir.path(), "*", names));
  // Only the kept names and the target remain.
  EXPECT_EQ(names.size(), kept.size() + 1);
}

TEST(Files, PathHelpers) {
  struct Case {
    std::string path, folder, name, ext, changed;
  } cases[] = {
      {"/m/Song.MP3", "/m/", "Song.MP3", ".mp3", "/m/Song.qka"},
      {"/m.d/song", "/m.d/", "song", "", "/m.d/song.qka"},
      {"song.tar.gz", "", "song.tar.gz", ".gz", "song.tar.qka"},
      {"/m/", "/m/", "", "", "/m/.qka"},
      {"/m/x.", "/m/", "x.", ".", "/m/x.qka"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
    EXPECT_EQ(LowerExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeExtension(c.path, ".qka"), c.changed) << c.path;
  }
  // CompareNoCase returns a sign the same way strcmp does, after folding ASCII case.
  EXPECT_EQ(CompareNoCase("ABC", "abc"), 0);
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  // Shift-JIS trail bytes are not letters: "ア" (83 41) and "ャ" (83 61) differ.
  EXPECT_NE(CompareNoCase("\x83\x41", "\x83\x61"), 0);
}

}  // namespace
}  // namespace quib
