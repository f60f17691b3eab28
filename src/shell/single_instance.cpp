#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quib {

namespace {

std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  return "/tmp";
}

constexpr size_t MaxNoteBytes = 64;

}  // namespace

NamedLock::NamedLock(const std::string& name)
    : path_(LockFolder() + "/" + name + "-" + std::to_string(getuid()) + ".lock") {}

NamedLock::~NamedLock() {
  if (fd_ >= 0) close(fd_);
}

bool NamedLock::TryAcquire() {
  if (fd_ >= 0) return true;
  // flock is released by the kernel when the process dies, so a crashed
  // copy never blocks the next one. O_NOFOLLOW: in /tmp another user could
  // have put a link where our lock goes.
  int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return true;  // no place for a lock: do not refuse the run for it
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool NamedLock::AcquireWithin(int waitMs, const std::function<void()>& pause) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!TryAcquire()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (pause)
      pause();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void NamedLock::WriteNote(const std::string& note) {
  if (fd_ < 0) return;
  const std::string text = note.substr(0, MaxNoteBytes);
  if (ftruncate(fd_, 0) != 0) return;
  ssize_t ignored = pwrite(fd_, text.data(), text.size(), 0);
  (void)ignored;
}

std::string NamedLock::ReadNote() const {
  int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return "";
  char buf[MaxNoteBytes];
  struct stat st;
  ssize_t n = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? pread(fd, buf, sizeof buf, 0) : -1;
  close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

bool TakeMusicLock(NamedLock& lock, unsigned long window, int waitMs,
                   const std::function<void()>& pause) {
  const std::string note = std::to_string(window);
  bool taken = lock.TryAcquire();
  if (!taken) {
    const std::string holder = lock.ReadNote();
    if (holder.empty() || holder == note) taken = lock.AcquireWithin(waitMs, pause);
  }
  if (taken) lock.WriteNote(note);
  return taken;
}

}  // namespace quib
