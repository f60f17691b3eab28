/*
 * Picks the interface language from the locale that messages use and installs the matching
 * translation built into the program's resources. MessagesLocaleName picks the locale variable,
 * LanguageForLocale reduces it to its language, and InstallUserLanguage loads the chosen resource
 * into a translator.
 */
#include "shell/translations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstdlib>

namespace quib {

UiLanguage LanguageForLocale(std::string_view localeName) {
  // language[_territory][.codeset][@modifier]: only the language counts.
  const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
  // "japanese" is the C library's old alias of ja_JP.eucJP.
  return language == "ja" || language == "japanese" ? UiLanguage::Japanese : UiLanguage::English;
}

std::string MessagesLocaleName(const char* lcAll, const char* lcMessages, const char* lang) {
  // The first variable that is set and non-empty wins: LC_ALL="" with LANG="ja_JP.UTF-8" gives
  // "ja_JP.UTF-8".
  for (const char* name : {lcAll, lcMessages, lang})
    if (name && *name) return name;
  return "C";
}

UiLanguage LanguageFromEnvironment() {
  return LanguageForLocale(
      MessagesLocaleName(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")));
}

bool InstallUserLanguage(QCoreApplication& app, UiLanguage language) {
  // Parented to app so app deletes it; on failure it is deleted here at once.
  auto* translator = new QTranslator(&app);
  const char* resource =
      language == UiLanguage::English ? EnglishTranslationResource : JapaneseTranslationResource;
  if (!translator->load(QString::fromLatin1(resource)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace quib
