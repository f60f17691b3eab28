/*
 * Checks two functions on lists of archive member names. ChooseZipSongParts picks one .cdg member
 * and one music member, and ZipExtension gives the lower-cased extension that names an unpacked
 * file. The first test runs each member list forward and then reversed, so a choice that depends
 * on the archive's order fails.
 */
#include "lyrics/zip_song.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quib {
namespace {

TEST(ZipSong, ChoosesThePictureSubcodeAndItsMusic) {
  // Expected audio and cdg names for each case; an empty string means no member of that kind is
  // chosen.
  const struct Case {
    std::string label;
    std::vector<std::string> names;
    std::string audio;
    std::string cdg;
  } cases[] = {
      {"pair at the top", {"Song.mp3", "Song.cdg"}, "Song.mp3", "Song.cdg"},
      {"pair in a folder with extras",
       {"Artist - Song/", "Artist - Song/cover.jpg", "Artist - Song/Artist - Song.cdg",
        "Artist - Song/Artist - Song.ogg", "readme.txt"},
       "Artist - Song/Artist - Song.ogg",
       "Artist - Song/Artist - Song.cdg"},
      {"upper-case extensions", {"SONG.CDG", "SONG.MP3"}, "SONG.MP3", "SONG.CDG"},
      {"stem equal but for case wins",
       {"a.mp3", "Track.CDG", "tRACK.wav"},
       "tRACK.wav",
       "Track.CDG"},
      {"stem includes the folder",
       {"a/song.mp3", "b/song.mp3", "b/song.cdg"},
       "b/song.mp3",
       "b/song.cdg"},
      {"no stem match: first in byte order",
       {"z.ogg", "B.wma", "a.mid", "song.cdg"},
       "B.wma",
       "song.cdg"},
      {"several cdg: first in byte order", {"b.cdg", "b.mp3", "a.cdg", "a.kar"}, "a.kar", "a.cdg"},
      {"every music extension", {"x.MP2"}, "x.MP2", ""},
      {"no cdg", {"song.mp3", "song.txt"}, "song.mp3", ""},
      {"no audio", {"song.cdg", "song.zip", "song.mp4", "song.mp3.txt", "mp3"}, "", "song.cdg"},
      {"Mac resource forks ignored",
       {"__MACOSX/", "__MACOSX/._song.cdg", "__MACOSX/._song.mp3", "._early.cdg", "sub/._a.mp3",
        "song.mp3", "song.cdg"},
       "song.mp3",
       "song.cdg"},
      {"resource forks only", {"__MACOSX/song.cdg", "x/__MACOSX/song.mp3", "._song.mp3"}, "", ""},
      {"folders named like songs ignored",
       {"a.cdg/", "a.mp3/", "b.mp3", "b.cdg"},
       "b.mp3",
       "b.cdg"},
      {"names in another encoding",
       {"\x83\x5c\x83\x93.cdg", "\x83\x5c\x83\x93.MP3", "a.ogg"},
       "\x83\x5c\x83\x93.MP3",
       "\x83\x5c\x83\x93.cdg"},
      {"empty", {}, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<ZipMember> members;
    // The second field is 1 for every member; only the names vary between cases.
    for (const std::string& n : c.names) members.push_back({n, 1});
    // The archive's own order never changes the choice.
    for (int pass = 0; pass < 2; ++pass) {
      const ZipSongParts parts = ChooseZipSongParts(members);
      EXPECT_EQ(parts.audio, c.audio) << c.label << " pass " << pass;
      EXPECT_EQ(parts.cdg, c.cdg) << c.label << " pass " << pass;
      // Reversing after the first pass makes the second pass see the list backward. For example,
      // {"b.cdg", "b.mp3", "a.cdg", "a.kar"} becomes {"a.kar", "a.cdg", "b.mp3", "b.cdg"}, and it
      // must still give "a.kar" and "a.cdg".
      std::reverse(members.begin(), members.end());
    }
  }
}

TEST(ZipSong, ExtensionForTheUnpackedFile) {
  // In these cases only two to four plain characters after the last dot of the final path part
  // count, lower-cased. Folders before that part are ignored, as "../../etc/x.sh" shows.
  // "x.mpeg3", "x.m", "x.mp 3", a trailing slash and a byte above ASCII all give an empty string.
  const std::pair<std::string, std::string> cases[] = {
      {"song.mp3", ".mp3"},
      {"Folder/Song.MP3", ".mp3"},
      {"song.cdg", ".cdg"},
      {"a.b.Ogg", ".ogg"},
      {"x.mp", ".mp"},
      {"x.flac", ".flac"},
      {"x.mpeg3", ""},  // five characters
      {"x.m", ""},
      {"x.", ""},
      {"noextension", ""},
      {"dir.mp3/song", ""},
      {"../../etc/x.sh", ".sh"},
      {"x.m/3", ""},
      {"x.mp 3", ""},
      {"x.m\xe9", ""},
      {"x.mp3/", ""},
      {"", ""},
  };
  for (const auto& [member, ext] : cases) EXPECT_EQ(ZipExtension(member), ext) << member;
}

}  // namespace
}  // namespace quib
