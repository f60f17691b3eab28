// The catalogue's order and look-up, and the files it is made of.
#include "lyrics/catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quib {
namespace {

using test::TempDir;

// All 24 orders of the four names must sort alike: case-insensitive order, and among names equal
// but for case the upper case one first.
TEST(Catalogue, NamesEqualButForCaseHaveOneOrderWhateverTheListingOrder) {
  std::vector<std::string> listed = {"/m/A.wav", "/m/B.wav", "/m/a.wav", "/m/b.wav"};
  const std::vector<std::string> sorted = {"/m/A.wav", "/m/a.wav", "/m/B.wav", "/m/b.wav"};
  do {
    std::vector<std::string> entries = listed;
    SortCatalogue(entries);
    EXPECT_EQ(entries, sorted);
  } while (std::next_permutation(listed.begin(), listed.end()));
}

// An exact match wins ("/m/a.wav" is 1); otherwise a case-insensitive match counts, the first of
// equals ("/M/a.WAV" is 0). No match, an empty path or an empty list gives -1.
TEST(Catalogue, LookUpPrefersTheExactName) {
  const std::vector<std::string> entries = {"/m/A.wav", "/m/a.wav", "/m/b.wav"};
  const struct {
    const char* path;
    int index;
  } cases[] = {{"/m/A.wav", 0}, {"/m/a.wav", 1},  {"/m/b.wav", 2},  {"/m/B.WAV", 2},
               {"/M/a.WAV", 0}, {"/m/c.wav", -1}, {"/n/a.wav", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(FindCatalogueEntry(entries, c.path), c.index) << c.path;
  EXPECT_EQ(FindCatalogueEntry({}, "/m/a.wav"), -1);
}

TEST(ScanImages, ListsTheJpegsOfTheFolderInNameOrder) {
  TempDir dir;
  dir.Write("p/b.jpg", "");
  dir.Write("p/A.JPG", "");
  dir.Write("p/c.png", "");
  // The "stale" entry shows the list is replaced, not appended to; the .png is left out, and .JPG
  // counts whatever its case.
  std::vector<std::string> images = {"stale"};
  ScanImages(dir.File("p"), images);
  EXPECT_EQ(images, (std::vector<std::string>{dir.File("p/A.JPG"), dir.File("p/b.jpg")}));
  // A folder given with a trailing slash is joined as it stands, hence the double slash.
  ScanImages(dir.File("p/"), images);
  EXPECT_EQ(images.front(), dir.File("p//A.JPG"));
  // A folder that does not exist leaves the list empty.
  ScanImages(dir.File("none"), images);
  EXPECT_TRUE(images.empty());
}

// Only the last extension counts, in any case; a dot in a folder name does not make a music file.
TEST(MusicFiles, AreKnownByTheirExtension) {
  for (const char* yes :
       {"a.wma", "a.MP2", "a.mp3", "a.Wav", "a.mid", "a.KAR", "a.ogg", "a.ZIP", "/x.y/a.mp3"})
    EXPECT_TRUE(IsMusicFile(yes)) << yes;
  for (const char* no : {"a.txt", "a.cdg", "a.midi", "mp3", "a.mp3.bak", "/x.mp3/a", ""})
    EXPECT_FALSE(IsMusicFile(no)) << no;
  // MIDI music is counted, not read back from the player.
  for (const char* midi : {"a.mid", "a.MID", "/x/a.kar", "a.Kar"}) EXPECT_TRUE(IsMidiFile(midi));
  for (const char* other : {"a.mp3", "a.midi", "a.kar.mp3", "/x.kar/a", "kar", ""})
    EXPECT_FALSE(IsMidiFile(other)) << other;
}

TEST(MusicFiles, ASongLibraryIsListedWithItsFoldersBelowInPathOrder) {
  TempDir dir;
  for (const char* n : {"b.MP3", "a.txt", "Album/01.kar", "Album/cover.jpg", "album2/x.ogg",
                        "album2/deeper/y.wav", ".cache/z.mp3"})
    dir.Write(n, "");
  // The link loops back into the library, so a recursive listing must end and list no song twice.
  ASSERT_EQ(::symlink(".", dir.File("again").c_str()), 0);  // a library that links back into itself
  const std::string folder = dir.path() + "/";
  std::vector<std::string> songs = {"stale"};
  // Recursive: the hidden .cache is left out, and paths go in case-insensitive order, so "Album"
  // before "album2" before "b.MP3", "deeper/" before "x.ogg".
  ASSERT_TRUE(ListMusicFiles(folder, songs, true));
  EXPECT_EQ(songs,
            (std::vector<std::string>{folder + "Album/01.kar", folder + "album2/deeper/y.wav",
                                      folder + "album2/x.ogg", folder + "b.MP3"}));
  // Without the third argument only the files directly in the folder are listed.
  ASSERT_TRUE(ListMusicFiles(folder, songs));
  EXPECT_EQ(songs, std::vector<std::string>{folder + "b.MP3"});
  // A missing folder returns false and also empties the list.
  EXPECT_FALSE(ListMusicFiles(dir.File("missing/"), songs, true));
  EXPECT_TRUE(songs.empty());
}

}  // namespace
}  // namespace quib
