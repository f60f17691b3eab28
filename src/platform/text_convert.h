#pragma once
// What the platform's two text converters share, the code page of the
// lyrics files (code_page.cpp) and the decoding of any song text
// (text_encoding.cpp): the calling thread's iconv descriptors, and UTF-8
// written out one code point at a time. Internal to the platform library.
#include <iconv.h>

#include <string>
#include <string_view>

namespace quib {

inline const iconv_t NoIconv = reinterpret_cast<iconv_t>(-1);

// The calling thread's descriptor from charset `from` to charset `to`, in its
// initial shift state, or NoIconv when iconv lacks either (remembered, so it
// is not asked again). iconv_open is far too slow for the drawing path, and
// a descriptor must not be shared between threads. The descriptor stays good
// until the thread's next call: a full cache is emptied to make room.
iconv_t ThreadIconv(std::string_view to, std::string_view from);

// Back to the initial shift state, as a new conversion needs.
inline void ResetIconv(iconv_t cd) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
}

inline void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace quib
