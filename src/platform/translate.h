#pragma once
// The user's language for texts made below the Qt layers: the message-line
// notices of the session, the lyrics exports and the settings file, and the
// list items of the settings table. The Japanese text written in the code is
// the source; the shell installs a translation for other languages at start,
// and these calls look the text up in it. With none installed (a Japanese
// desktop, and every unit test) the source comes back byte for byte.
#include <string>
#include <string_view>

namespace quib {

// The text in the user's language; context and sourceUtf8 are literals that
// the translation tools find in the code (lupdate knows Translate as an
// alias of translate).
std::string Translate(const char* context, const char* sourceUtf8);

// text with its "%1" replaced by arg. The argument goes in byte for byte,
// after the lookup, so a file name in an old code page or one holding "%1"
// itself comes out as it was.
std::string WithArgument(std::string text, std::string_view arg);

// Marks a text kept in a table for the translation tools (an alias of
// QT_TRANSLATE_NOOP); the code that shows it calls Translate with the same
// context.
constexpr const char* MarkForTranslation(const char* /*context*/, const char* sourceUtf8) {
  return sourceUtf8;
}

}  // namespace quib
