#pragma once
// Files that are not what their reader expects: a FIFO, endless devices, a
// sparse file of gigabytes, files on either side of a size bound. Shared by
// the tests of every reader of user files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace quib::test {

// A FIFO with a writer that waits for a reader, hands it payload and closes.
// A reader that opened it the blocking way would otherwise wait for a writer
// for ever: with this one it gets the payload and ends, so that such a reader
// fails the test's expectations instead of hanging the test.
class Fifo {
 public:
  Fifo(std::string path, std::string payload) : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    writer_ = std::thread([p = path_, bytes = std::move(payload)] {
      // A reader that leaves early turns the write into EPIPE, not a signal for the process.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      if (::write(fd, bytes.data(), bytes.size()) < 0) {
        // The reader went away; nothing to hand over.
      }
      ::close(fd);
    });
  }
  ~Fifo() {
    // Be the reader the writer still waits for when the code under test never
    // opened the FIFO, and stay open until the writer is done with it.
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_.join();
    if (fd >= 0) ::close(fd);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::thread writer_;
};

// A file of size bytes that starts with head and holds zeros after it,
// without using the disk for them.
inline std::string WriteSparse(const TempDir& dir, const std::string& name, const std::string& head,
                               uint64_t size) {
  const std::string path = dir.Write(name, head);
  EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
  return path;
}

// Every kind of file a reader bounded at maxBytes must refuse, each starting
// with (or, for the FIFO, handing out) content the reader would accept.
struct HostileFiles {
  struct File {
    std::string kind;
    std::string path;
  };
  std::vector<File> files;
  std::unique_ptr<Fifo> fifo;

  HostileFiles(const TempDir& dir, const std::string& content, uint64_t maxBytes) {
    fifo = std::make_unique<Fifo>(dir.File("fifo"), content);
    files = {
        {"fifo", fifo->path()},
        {"/dev/zero", "/dev/zero"},
        {"/dev/urandom", "/dev/urandom"},
        {"link to /dev/zero", dir.File("zero-link")},
        {"folder", dir.File("folder")},
        {"sparse 4 GB", WriteSparse(dir, "sparse", content, uint64_t{4} << 30)},
        {"one byte over the bound", WriteSparse(dir, "over", content, maxBytes + 1)},
    };
    EXPECT_EQ(::symlink("/dev/zero", dir.File("zero-link").c_str()), 0);
    EXPECT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
  }
};

}  // namespace quib::test
