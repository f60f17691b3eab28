#include "platform/translate.h"

#include <QCoreApplication>

namespace quib {

std::string Translate(const char* context, const char* sourceUtf8) {
  // Without a translation the lookup hands back the source, which is valid
  // UTF-8, so a Japanese desktop gets exactly the bytes written in the code.
  return QCoreApplication::translate(context, sourceUtf8).toStdString();
}

std::string WithArgument(std::string text, std::string_view arg) {
  if (const size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

}  // namespace quib
