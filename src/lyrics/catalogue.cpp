#include "lyrics/catalogue.h"

#include <algorithm>

#include "platform/files.h"

namespace quib {

void SortCatalogue(std::vector<std::string>& entries) {
  std::sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    const int r = CompareNoCase(a, b);
    return r != 0 ? r < 0 : a < b;
  });
}

int FindCatalogueEntry(const std::vector<std::string>& entries, const std::string& path) {
  // With the case-insensitive match alone, "a.wav" would be found as its
  // twin "A.wav" sorted before it, and a step from there would come back
  // to "a.wav" for ever.
  int folded = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i] == path) return static_cast<int>(i);
    if (folded < 0 && CompareNoCase(entries[i], path) == 0) folded = static_cast<int>(i);
  }
  return folded;
}

namespace {

constexpr const char* MusicExtensions[] = {".wma", ".mp2", ".mp3", ".wav", ".mid", ".kar", ".ogg",
                                           // a zipped song: its music and its CD+G pictures
                                           ".zip"};

}  // namespace

bool IsMusicFile(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return std::find(std::begin(MusicExtensions), std::end(MusicExtensions), ext) !=
         std::end(MusicExtensions);
}

bool IsMidiFile(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".mid" || ext == ".kar";
}

void ScanImages(const std::string& folder, std::vector<std::string>& out) {
  out.clear();
  std::vector<std::string> names;
  if (!ListFolder(folder, "*.jpg", names)) return;
  // The folder is used as stored; one that already ends in "/" gives a
  // doubled separator, which file access takes as one.
  for (const std::string& name : names) out.push_back(folder + "/" + name);
  SortCatalogue(out);
}

bool ListMusicFiles(const std::string& folder, std::vector<std::string>& out, bool below) {
  out.clear();
  std::vector<std::string> names;
  if (!(below ? ListFolderTree(folder, "*.*", names) : ListFolder(folder, "*.*", names)))
    return false;
  for (const std::string& name : names)
    if (IsMusicFile(name)) out.push_back(folder + name);
  SortCatalogue(out);
  return true;
}

}  // namespace quib
