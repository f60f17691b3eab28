#include "shell/frame_report.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quib {

namespace {

const char* FileNamed(const char* variable) {
  const char* path = std::getenv(variable);
  return path && *path ? path : nullptr;
}

// Opened on the first frame; its buffer is static so that the writes of a
// long run neither allocate nor reach the kernel more than every few hundred
// frames. Closed (and so flushed) by exit's destructors.
class FrameTimesFile {
 public:
  FrameTimesFile() {
    const char* path = FileNamed("QUIB_FRAME_TIMES_FILE");
    if (!path) return;
    file_ = std::fopen(path, "w");
    if (file_) std::setvbuf(file_, buffer_, _IOFBF, sizeof buffer_);
  }
  ~FrameTimesFile() {
    if (file_) std::fclose(file_);
  }
  FrameTimesFile(const FrameTimesFile&) = delete;
  FrameTimesFile& operator=(const FrameTimesFile&) = delete;

  void Write(long long micros) {
    if (!file_) return;
    // Digits by hand: printf's locale and format parsing are not needed here.
    char text[24];
    int n = sizeof text;
    text[--n] = '\n';
    do {
      text[--n] = static_cast<char>('0' + micros % 10);
      micros /= 10;
    } while (micros > 0 && n > 0);
    std::fwrite(text + n, 1, sizeof text - n, file_);
  }

 private:
  std::FILE* file_ = nullptr;
  static char buffer_[1 << 16];
};

char FrameTimesFile::buffer_[1 << 16];

}  // namespace

void ReportFirstFrame() {
  const char* path = FileNamed("QUIB_FIRST_FRAME_FILE");
  if (!path) return;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  if (FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "%lld\n", static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    std::fclose(f);
  }
}

void ReportFramePresented() {
  static FrameTimesFile file;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  file.Write(static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
}

}  // namespace quib
