/*
 * Tries each candidate demo folder in turn and returns the first that is a directory, or an empty
 * path when none is.
 */
#include "shell/demo_folder.h"

#include "platform/files.h"

namespace quib {

std::string DemoFolder(const std::string& programFolder) {
  for (const std::string& folder : {programFolder + "/../share/quibkaraoke/demo",
                                    std::string(QUIB_DATADIR) + "/quibkaraoke/demo",
                                    std::string(QUIB_SOURCE_DIR) + "/resources/demo"}) {
    // The folder's contents are not checked here, so an existing but empty demo folder still wins
    // over later candidates.
    if (IsDirectory(folder)) return folder;
  }
  return {};
}

}  // namespace quib
