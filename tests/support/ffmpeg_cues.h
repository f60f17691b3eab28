#pragma once
// An independent reader of subtitle and lyrics files for the importer tests:
// the cues ffmpeg finds in a file, so that our times can be held against
// another program's reading of the same file.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quib::test {

struct Cue {
  int start;  // ms
  int end;
};

// The cues of the file at path, read from ffmpeg's SubRip output; false when
// ffmpeg is not installed or cannot read the file.
inline bool FfmpegCues(const std::string& path, std::vector<Cue>& cues) {
  if (access("/usr/bin/ffmpeg", X_OK) != 0) return false;
  const std::string cmd = "/usr/bin/ffmpeg -nostdin -v error -i '" + path + "' -f srt - 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) {
    int h1, m1, s1, ms1, h2, m2, s2, ms2;
    if (std::sscanf(buf, "%d:%d:%d,%d --> %d:%d:%d,%d", &h1, &m1, &s1, &ms1, &h2, &m2, &s2, &ms2) ==
        8) {
      cues.push_back(
          {((h1 * 60 + m1) * 60 + s1) * 1000 + ms1, ((h2 * 60 + m2) * 60 + s2) * 1000 + ms2});
    }
  }
  return pclose(p) == 0;
}

}  // namespace quib::test
