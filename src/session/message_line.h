#pragma once
#include <string>

namespace quib {

// The notice line in the top-left corner. "|" separates lines. Anyone in the
// session may set the text; a new text is shown for 5000 ms and fades out.
struct MessageLine {
  std::string MessageText;
  int MessageTime = 0;  // ms left
};

}  // namespace quib
