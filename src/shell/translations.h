#pragma once
// The language of the saver's own texts. They are written in Japanese, and a
// Japanese desktop sees them as written; every other locale, the plain C and
// POSIX ones included, gets the English translation compiled into the
// program's resources. The choice is made once at start, from the locale the
// user's messages are in.
#include <string>
#include <string_view>

class QCoreApplication;

namespace quib {

enum class UiLanguage { Japanese, English };

// Where the English translation lives among the program's resources.
inline constexpr const char* EnglishTranslationResource = ":/translations/quibkaraoke_en.qm";
// And the Japanese one, which holds the usage text, written in English.
inline constexpr const char* JapaneseTranslationResource = ":/translations/quibkaraoke_ja.qm";

// Japanese for a locale name of the language "ja" ("ja", "ja_JP.UTF-8",
// "ja_JP@cjknarrow", and the old alias "japanese"), English for every other
// name, empty ones included.
UiLanguage LanguageForLocale(std::string_view localeName);

// The locale messages are shown in, as the C library picks it from these
// variables (null or empty when unset): LC_ALL, else LC_MESSAGES, else LANG,
// else "C".
std::string MessagesLocaleName(const char* lcAll, const char* lcMessages, const char* lang);

// The language for this process's environment.
UiLanguage LanguageFromEnvironment();

// Installs the English translation on app when language is English; the
// translator lives as long as app. False when it could not be loaded, and
// then the texts stay Japanese.
bool InstallUserLanguage(QCoreApplication& app, UiLanguage language);

}  // namespace quib
