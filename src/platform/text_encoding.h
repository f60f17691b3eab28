#pragma once
// Lyrics the user brings from elsewhere come in whatever encoding their
// editor or country used: UTF-8 with or without a byte order mark, UTF-16,
// or a legacy code page (Shift-JIS, GBK, Big5, EUC-KR, Windows-1252...).
// The importers work on UTF-8 only; this unit turns any such bytes into
// UTF-8 once, at the door. A byte order mark decides; valid UTF-8 stays as it
// is; otherwise a charset detector guesses, with a lean toward Shift-JIS for
// text that reads as Japanese, since that is what most karaoke files of
// this kind were written in. Nothing fails: bytes that make no sense become
// U+FFFD, and a guess that iconv cannot use falls back to Windows-1252.
#include <string>
#include <string_view>

namespace quib {

// Always valid UTF-8, at most three bytes for each byte of input.
std::string TextToUtf8(std::string_view bytes);

}  // namespace quib
