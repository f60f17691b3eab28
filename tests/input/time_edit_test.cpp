#include "input/time_edit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lyrics/lyrics_format.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::ReadAll;
using test::TempDir;

using Lines = std::vector<std::string>;

// A running time-edit session on the lines given, right after the first
// frame: line 0 current.
struct Session {
  LyricState lyrics;
  Settings settings;
  int CurrentLine = -1;  // as loading leaves it
  std::string message;

  explicit Session(Lines lines) {
    settings.iFSizePer = 150;
    settings.iTextTiming = 300;
    lyrics.LyricLines = std::move(lines);
    lyrics.LyricLines.push_back("");  // what loading appends
    PrepareTimeEdit(lyrics, settings);
    FrameDrawn();
  }
  // What the lyric step of a frame does in this mode: move on to the line
  // whose time has been recorded.
  void FrameDrawn() {
    while (CurrentLine + 1 < static_cast<int>(lyrics.LineTimes.size())) ++CurrentLine;
  }
  void SpaceAt(int ms) { MarkNextLine(lyrics, CurrentLine, ms); }
  std::optional<int> Back() { return UnmarkLine(lyrics, CurrentLine); }
  bool Save(const std::string& path) { return SaveTimedLyrics(path, lyrics.LyricLines, message); }
  const Lines& LyricLines() const { return lyrics.LyricLines; }
  const Lines& LineTimes() const { return lyrics.LineTimes; }
};

TEST(TimeEdit, PreparingStartsTheFirstLineAtZero) {
  struct Case {
    std::string first, expected;
  };
  for (const Case& c :
       {Case{"a", "[00:00:00]a"}, Case{"[00:03:00]a", "[00:00:00]a"}, Case{"x]y", "[00:00:00]x]y"},
        Case{"", "[00:00:00]"}, Case{"[#00FF00]a", "[00:00:00][#00FF00]a"},
        Case{"[00:03:00][#00FF00]a", "[00:00:00][#00FF00]a"}}) {
    Session s({c.first, "b"});
    EXPECT_EQ(s.LyricLines()[0], c.expected) << c.first;
    EXPECT_EQ(s.LineTimes(), Lines{"[00:00:00]"});
  }
  Session s({"a"});
  EXPECT_EQ(s.settings.iFSizePer, 100);
  EXPECT_EQ(s.settings.iTextTiming, 0);

  LyricState empty;
  Settings settings;
  PrepareTimeEdit(empty, settings);
  EXPECT_TRUE(empty.LyricLines.empty());
  EXPECT_EQ(empty.LineTimes, Lines{"[00:00:00]"});
}

TEST(TimeEdit, SpaceStampsTheNextLine) {
  Session s({"a", "[00:07:00]b", "c"});
  s.SpaceAt(5230);
  EXPECT_EQ(s.LyricLines()[1], "[00:05:23]b");  // the older tag is replaced
  EXPECT_EQ(s.LineTimes(), (Lines{"[00:00:00]", "[00:05:23]"}));
  s.FrameDrawn();
  EXPECT_EQ(s.CurrentLine, 1);

  s.SpaceAt(65432);
  s.FrameDrawn();
  EXPECT_EQ(s.LyricLines()[2], "[01:05:43]c");
  s.SpaceAt(70000);  // the third line is the last lyric: nothing follows it
  EXPECT_EQ(s.LineTimes().size(), 3u);
  EXPECT_EQ(s.LyricLines().back(), "");
}

TEST(TimeEdit, MarksTakenBackAndSetAgainKeepOtherLeadingTags) {
  // A colour tag, another bracket group, and groups shaped almost like a time tag.
  Session s({"a", "[#FF0000]red", "[Chorus]la", "[1:2:3:45]x", "[00:01;00]y", "z"});
  const char* const plain[] = {"[#FF0000]red", "[Chorus]la", "[1:2:3:45]x", "[00:01;00]y"};
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) {
      s.SpaceAt(1000 * (i + 1) + 100 * round);
      s.FrameDrawn();
      EXPECT_EQ(s.LyricLines()[i + 1], FormatTimeTag(1000 * (i + 1) + 100 * round) + plain[i])
          << "round " << round;
    }
    for (int i = 3; i >= 0; --i) {
      s.Back();
      s.FrameDrawn();
      EXPECT_EQ(s.LyricLines()[i + 1], plain[i]) << "round " << round;
    }
    ASSERT_EQ(s.CurrentLine, 0);
  }
  s.SpaceAt(1500);
  EXPECT_EQ(s.LyricLines()[1], "[00:01:50][#FF0000]red");
  EXPECT_EQ(s.LineTimes(), (Lines{"[00:00:00]", "[00:01:50]"}));
}

TEST(TimeEdit, SpaceBeforeTheFirstFrameRecordsNothing) {
  Session s({"a", "b"});
  s.CurrentLine = -1;  // as loading leaves it
  s.SpaceAt(500);
  EXPECT_EQ(s.LyricLines()[0], "[00:00:00]a");
  EXPECT_EQ(s.LyricLines()[1], "b");
  EXPECT_EQ(s.LineTimes().size(), 1u);
  EXPECT_EQ(s.Back(), std::nullopt);  // nor is there a mark to take back
  EXPECT_EQ(s.CurrentLine, -1);
}

TEST(TimeEdit, BackspaceTakesTheMarkBackAndSaysWhereToPlayFrom) {
  Session s({"a", "b", "c"});
  s.SpaceAt(5230);
  s.FrameDrawn();
  s.SpaceAt(8000);
  s.FrameDrawn();
  ASSERT_EQ(s.CurrentLine, 2);

  EXPECT_EQ(s.Back(), 5230);
  EXPECT_EQ(s.CurrentLine, 1);
  EXPECT_EQ(s.LyricLines()[2], "c");
  EXPECT_EQ(s.LineTimes(), (Lines{"[00:00:00]", "[00:05:23]"}));

  s.FrameDrawn();
  EXPECT_EQ(s.Back(), 0);
  EXPECT_EQ(s.CurrentLine, 0);
  EXPECT_EQ(s.LyricLines()[1], "b");
  EXPECT_EQ(s.LineTimes(), Lines{"[00:00:00]"});

  s.FrameDrawn();
  EXPECT_EQ(s.Back(), 0);  // on the first line: only back to the start
  EXPECT_EQ(s.CurrentLine, 0);
  EXPECT_EQ(s.LyricLines()[0], "[00:00:00]a");
  EXPECT_EQ(s.LineTimes(), Lines{"[00:00:00]"});
}

TEST(TimeEdit, F6KeepsTheFirstBackupAndRewritesTheLyrics) {
  TempDir dir;
  const std::string path = dir.Write("song.txt", "a\r\nb\r\n");
  Session s({"a", "b"});
  s.SpaceAt(5230);
  EXPECT_TRUE(s.Save(path));
  EXPECT_EQ(ReadAll(dir.File("song_org.txt")), "a\r\nb\r\n");
  EXPECT_EQ(ReadAll(path), "[00:00:00]a\r\n[00:05:23]b\r\n");
  EXPECT_EQ(s.LyricLines().size(), 3u);  // the end marker is kept
  EXPECT_EQ(s.message, "");

  s.FrameDrawn();
  s.Back();
  EXPECT_TRUE(s.Save(path));
  EXPECT_EQ(ReadAll(dir.File("song_org.txt")), "a\r\nb\r\n");
  EXPECT_EQ(ReadAll(path), "[00:00:00]a\r\nb\r\n");
}

TEST(TimeEdit, BackupName) {
  EXPECT_EQ(TimeEditBackupName("/l/song_t.txt"), "/l/song_t_org.txt");
  EXPECT_EQ(TimeEditBackupName("/l.d/lyrics"), "/l.d/lyrics_org");
  EXPECT_EQ(TimeEditBackupName("/l/a.b.txt"), "/l/a.b_org.txt");
}

// Marks a folder immutable (even root cannot add to it) while it lives.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
    flags |= FS_IMMUTABLE_FL;
    ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ~ImmutableFolder() {
    if (ok_) {
      int flags = 0;
      ::ioctl(fd_, FS_IOC_GETFLAGS, &flags);
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

TEST(TimeEditFailures, NoBackupNoOverwrite) {
  // The lyrics file is reached through a link from a folder that takes no
  // new file, so the backup cannot be made there while the file itself
  // could still be rewritten.
  TempDir dir;
  const std::string real = dir.Write("store/real.txt", "a\r\nb\r\n");
  std::filesystem::create_directories(dir.File("shown"));
  const std::string path = dir.File("shown/song.txt");
  std::filesystem::create_symlink(real, path);
  Session s({"a", "b"});
  s.SpaceAt(5230);

  ImmutableFolder guard(dir.File("shown"));
  if (!guard.ok()) GTEST_SKIP() << "this file system cannot make a folder immutable";
  EXPECT_FALSE(s.Save(path));
  EXPECT_EQ(ReadAll(real), "a\r\nb\r\n");
  EXPECT_FALSE(PathExists(dir.File("shown/song_org.txt")));
  EXPECT_NE(s.message.find("song_org.txt"), std::string::npos);
  EXPECT_EQ(s.LyricLines().size(), 3u);
}

TEST(TimeEditFailures, RefusedWriteAfterTheBackupIsReported) {
  TempDir dir;
  const std::string path = dir.Write("song.txt", "a\r\nb\r\n");
  ::chmod(path.c_str(), 0444);  // read-only: refused even to root
  Session s({"a", "b"});
  s.SpaceAt(5230);
  EXPECT_FALSE(s.Save(path));
  EXPECT_EQ(ReadAll(path), "a\r\nb\r\n");
  EXPECT_EQ(ReadAll(dir.File("song_org.txt")), "a\r\nb\r\n");
  EXPECT_NE(s.message.find(path), std::string::npos);
}

}  // namespace
}  // namespace quib
