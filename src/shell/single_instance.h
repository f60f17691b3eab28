#pragma once
// Named locks between copies of the program (one preview, one full-screen
// saver, one music player among the daemon's copies): the system frees them
// when the process ends, however it ends.
#include <functional>
#include <string>

namespace quib {

class NamedLock {
 public:
  explicit NamedLock(const std::string& name);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  // False when another process holds it.
  bool TryAcquire();
  // Tries again until it succeeds or waitMs have passed, with pause() between
  // tries (50 ms by default): a copy that is still ending holds it for a moment.
  bool AcquireWithin(int waitMs, const std::function<void()>& pause = {});

  // A short note the holder leaves for the copies that find the lock taken.
  void WriteNote(const std::string& note);
  std::string ReadNote() const;

 private:
  std::string path_;
  int fd_ = -1;
};

// One copy among the screen-saver daemon's plays the music: true when this
// copy, drawing into window, takes it. The holder notes its window: a copy
// that finds its own window noted is the successor of a copy still ending on
// the same monitor (the daemon restarts its modes every few minutes) and
// waits up to waitMs for it; a copy on another monitor stays silent at once
// instead of delaying its picture.
bool TakeMusicLock(NamedLock& lock, unsigned long window, int waitMs,
                   const std::function<void()>& pause = {});

}  // namespace quib
