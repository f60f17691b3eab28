// MIDI songs whose tempo changes reach GStreamer as a copy with one tempo:
// the copy decodes to the song's true length, and no copy outlives the open.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "media_fixtures.h"
#include "platform/files.h"
#include "platform/gst_media_player.h"
#include "platform/midi_file.h"
#include "support/test_support.h"

namespace quib {
namespace {

// The one-tempo copy is written to disk and decoded by GStreamer, and it must come within 50 ms of
// the 9 s that the tempo map gives.
TEST(MidiTempoTest, TheOneTempoCopyDecodesToTheSongsLength) {
  test::TempDir dir;
  std::string copy;
  ASSERT_TRUE(RewriteToOneTempo(test::TempoChangeMidi(), copy));
  EXPECT_NEAR(test::DecodedLengthMs(dir.Write("copy.mid", copy)), 9000.0, 50.0);
}

class RuntimeDir {
 public:
  // The previous value is saved before it is overwritten; the destructor restores it, or unsets
  // the variable if there was none.
  explicit RuntimeDir(const std::string& path) {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) old_ = v;
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~RuntimeDir() {
    if (old_)
      setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> old_;
};

// Files made and removed in a folder since the last call.
class FolderWatch {
 public:
  // The descriptor is non-blocking, so Take's read loop ends with -1 once the queue is drained
  // instead of waiting for the next event.
  explicit FolderWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_CREATE | IN_DELETE), 0);
  }
  ~FolderWatch() { ::close(fd_); }
  void Take(int& created, int& removed) {
    created = removed = 0;
    // Aligned for inotify_event, since events are read in place by casting into this buffer.
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        created += (e->mask & IN_CREATE) != 0;
        removed += (e->mask & IN_DELETE) != 0;
        // Each event is a fixed header followed by len bytes of name, so the next event starts
        // that far on.
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

 private:
  int fd_;
};

// XDG_RUNTIME_DIR points at a watched, empty folder for the whole test. Opening the song with
// tempo changes must create and remove exactly one file there and report its true 9 s; the steady
// song creates none. The folder must be empty after every open.
TEST(MidiTempoTest, PlayerPlaysACopyOnlyWhenTheTempoChanges) {
  test::TempDir songs, runtime;
  RuntimeDir env(runtime.path());
  FolderWatch watch(runtime.path());
  const struct {
    const char* name;
    std::string bytes;
    int copies;
    int length;
  } cases[] = {
      {"tempos.kar", test::TempoChangeMidi(), 1, 9000},
      {"steady.mid", test::TwoNoteMidi(), 0, 2000},
  };
  GstMediaPlayer player(AudioOutput::Null);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player.SetFileName(songs.Write(c.name, c.bytes));
    player.Open();
    ASSERT_EQ(player.Error(), 0) << player.ErrorMessage();
    EXPECT_EQ(player.Length(), c.length);
    int created = -1, removed = -1;
    watch.Take(created, removed);
    EXPECT_EQ(created, c.copies);
    EXPECT_EQ(removed, c.copies);
    std::vector<std::string> left;
    ASSERT_TRUE(ListFolder(runtime.path(), "*", left));
    EXPECT_TRUE(left.empty());
    // The removed copy still plays and seeks: GStreamer holds it open.
    player.PlayFrom(c.length / 2);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.Error(), 0) << player.ErrorMessage();
    player.Close();
  }
}

}  // namespace
}  // namespace quib
