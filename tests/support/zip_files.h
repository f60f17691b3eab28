#pragma once
// Zipped songs for the tests, written by libzip itself.
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace quib::test {

struct ZipEntry {
  std::string name;  // ending in "/": a folder entry
  std::string bytes;
  bool deflate = false;
};

// The bytes of an archive holding entries, in the given order.
inline std::string ZipBytes(const std::vector<ZipEntry>& entries) {
  TempDir dir;
  const std::string path = dir.File("made.zip");
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
  EXPECT_NE(za, nullptr) << err;
  if (!za) return "";
  for (const ZipEntry& e : entries) {
    if (!e.name.empty() && e.name.back() == '/') {
      EXPECT_GE(zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_GUESS), 0) << e.name;
      continue;
    }
    zip_source_t* src = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t i = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_GUESS);
    EXPECT_GE(i, 0) << e.name;
    EXPECT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(i),
                                       e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9),
              0);
  }
  EXPECT_EQ(zip_close(za), 0);
  return ReadAll(path);
}

}  // namespace quib::test
