// CD+G songs through the session: an MP3+G pair and zipped songs found by
// folder play, the picture following the music's position (back as well as
// forward), and archives that lack a part: each says what it lacks, plays
// what it has, and folder play goes on past it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input/virtual_keys.h"
#include "lyrics/cdg_decoder.h"
#include "platform/files.h"
#include "support/session_rig.h"
#include "support/zip_files.h"

namespace quib {
namespace {

std::string Packet(int instruction, std::vector<int> data) {
  std::string p(CdgPacketBytes, '\0');
  p[0] = 9;
  p[1] = static_cast<char>(instruction);
  for (size_t i = 0; i < data.size(); ++i) p[4 + i] = static_cast<char>(data[i]);
  return p;
}

// Two seconds of pictures: red from the start, green from 1 s. Colour 0, the
// one keyed out, is navy.
std::string RedThenGreen() {
  std::string s = Packet(30, {0x00, 0x08, 0x3C, 0x00, 0x03, 0x30});
  s += Packet(1, {1});
  s.resize(static_cast<size_t>(CdgPacketsPerSecond) * CdgPacketBytes, '\0');
  s += Packet(1, {2});
  s.resize(static_cast<size_t>(2 * CdgPacketsPerSecond) * CdgPacketBytes, '\0');
  return s;
}

constexpr Colour Red = 0x0000FF, Green = 0x00FF00;

// The unpacked music goes to a runtime folder of the test's own.
class RuntimeFolder {
 public:
  explicit RuntimeFolder(const std::string& path) {
    if (const char* old = getenv("XDG_RUNTIME_DIR")) old_ = old, hadOld_ = true;
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (hadOld_)
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

struct CdgRig : test::SessionRig {
  // Starts on music and words of the folder, the songs two seconds long.
  void Play(const std::string& music, const std::string& words, const std::string& more) {
    player.length = 2000;
    SaverSetup setup;
    setup.width = 96;
    setup.height = 64;
    Start(setup,
          "[Option]\nUseBGM=1\nBGM=" + dir.File(music) +
              "\nUseMessage=1\nMESSAGE=" + dir.File(words) + "\n" + more,
          1000);
  }
  // The colour in the middle of the picture (at 96 x 64 it fills 73 x 53 at (11, 11)).
  Colour Middle() const { return session->frames().BackBuffer.Pixel(47, 37); }
  // A frame at ms of the music; songs without music count the frames.
  void At(int ms) {
    const bool music = session->settings().UseBGM;
    const int dt = music ? 15 : ms - session->playback().PlayPosition;
    player.position = ms;
    ASSERT_TRUE(Step(dt));
  }
  // Frames until the next song is up; the frames a second apart, as a
  // message would not last through one longer step.
  void ToSongEnd() {
    const std::string song = session->settings().BGM;
    player.position = player.length;
    for (int i = 0; i < 100 && session->settings().BGM == song; ++i) ASSERT_TRUE(Step(1000));
    ASSERT_NE(session->settings().BGM, song);
    // The next song restarts the frame timer: its first step only takes the time.
    player.position = 0;
    ASSERT_FALSE(Step(15));
  }
};

TEST(CdgSongs, FolderPlayTakesPairsAndZipsAndGoesPastWhatIsMissing) {
  CdgRig rig;
  test::TempDir& lib = rig.dir;
  RuntimeFolder runtime(lib.File("run"));
  ASSERT_TRUE(::mkdir(lib.File("run").c_str(), 0700) == 0);
  const std::string song = RedThenGreen();
  lib.Write("a.mp3", "");
  lib.Write("a.txt", "[00:01:00]words that the pictures outrank");
  lib.Write("A.CDG", song);
  lib.Write("b.zip",
            test::ZipBytes(
                {{"readme.txt", "hello"}, {"b/Song.cdg", song, true}, {"b/Song.MP3", "MUSIC"}}));
  lib.Write("c.zip", "PK\3\4 cut short");
  lib.Write("d.zip", test::ZipBytes({{"d.ogg", "OGG"}}));
  lib.Write("e.zip", test::ZipBytes({{"e.cdg", song}}));
  ASSERT_NO_FATAL_FAILURE(rig.Play("a.mp3", "A.CDG", "bFRepeat=1\n"));
  const Settings& s = rig.session->settings();

  // The pair: the picture follows the music there and back.
  EXPECT_EQ(rig.player.fileName, lib.File("a.mp3"));
  for (auto [ms, colour] : {std::pair{900, Red}, {1100, Green}, {500, Red}, {1999, Green}}) {
    ASSERT_NO_FATAL_FAILURE(rig.At(ms));
    EXPECT_EQ(rig.Middle(), colour) << "at " << ms;
  }

  // The song's lyric offset moves its pictures as it moves words: 200 ms earlier here.
  for (int i = 0; i < 4; ++i) rig.session->FormKeyDown(VkOem4, true);
  ASSERT_NO_FATAL_FAILURE(rig.At(900));
  EXPECT_EQ(rig.Middle(), Green);

  // A zip: its music unpacked to a private folder, its pictures read from it.
  ASSERT_NO_FATAL_FAILURE(rig.ToSongEnd());
  EXPECT_EQ(s.BGM, lib.File("b.zip"));
  EXPECT_EQ(s.MESSAGE, lib.File("b.zip"));
  const std::string unpacked = rig.player.fileName;
  EXPECT_EQ(unpacked.rfind(lib.File("run") + "/quibkaraoke-", 0), 0u) << unpacked;
  EXPECT_EQ(FileNamePart(unpacked), "song.mp3");
  EXPECT_EQ(test::ReadAll(unpacked), "MUSIC");
  ASSERT_NO_FATAL_FAILURE(rig.At(1100));
  EXPECT_EQ(rig.Middle(), Green);

  // A damaged zip: nothing to play; it says why, and the song key still
  // steps on from it.
  ASSERT_NO_FATAL_FAILURE(rig.ToSongEnd());
  EXPECT_EQ(s.BGM, lib.File("c.zip"));
  EXPECT_FALSE(PathExists(unpacked));
  EXPECT_EQ(rig.session->MessageText(), "c|c.zip: not a zip archive|");
  rig.session->FormKeyDown(Vk6, false);

  // Music without pictures plays, and the message says what is missing.
  EXPECT_EQ(s.BGM, lib.File("d.zip"));
  EXPECT_EQ(test::ReadAll(rig.player.fileName), "OGG");
  EXPECT_TRUE(rig.player.playing);
  const std::string& shown = rig.session->MessageText();
  EXPECT_EQ(shown.substr(0, 6), "[4/5]|") << shown;
  EXPECT_EQ(shown.substr(shown.find("> d.zip|")),
            "> d.zip|    e.zip|d.zip: no CD+G pictures in the archive|");
  ASSERT_FALSE(rig.Step(15));  // the new song's frame timer starts
  ASSERT_NO_FATAL_FAILURE(rig.ToSongEnd());

  // Pictures without music run on the frames for as long as they last.
  EXPECT_EQ(s.BGM, lib.File("e.zip"));
  EXPECT_EQ(rig.session->MessageText(), "e|e.zip: no music in the archive|");
  EXPECT_EQ(rig.session->playback().SongLength, 2000);
  ASSERT_NO_FATAL_FAILURE(rig.At(1100));
  EXPECT_EQ(rig.Middle(), Green);

  // Round to the pair, whose music plays again.
  ASSERT_NO_FATAL_FAILURE(rig.ToSongEnd());
  EXPECT_EQ(s.BGM, lib.File("a.mp3"));
  EXPECT_TRUE(s.UseBGM);
  EXPECT_EQ(rig.player.fileName, lib.File("a.mp3"));
  EXPECT_TRUE(rig.player.playing);

  rig.session.reset();
  std::vector<std::string> left;
  ASSERT_TRUE(ListFolder(lib.File("run"), "*", left));
  EXPECT_TRUE(left.empty()) << left.front();
}

// The time-edit mode has no lines to time in pictures: it stands aside for a
// CD+G song and is back for the next song with words.
TEST(CdgSongs, TimeEditStandsAsideForPictures) {
  CdgRig rig;
  test::TempDir& lib = rig.dir;
  lib.Write("a.mp3", "");
  lib.Write("a.cdg", RedThenGreen());
  lib.Write("b.mp3", "");
  lib.Write("b.txt", "[00:01:00]words\r\n");
  ASSERT_NO_FATAL_FAILURE(rig.Play("a.mp3", "a.cdg", "TimeTag=1\n"));
  EXPECT_FALSE(rig.session->settings().TimeTag);
  ASSERT_NO_FATAL_FAILURE(rig.At(1100));
  EXPECT_EQ(rig.Middle(), Green);
  rig.session->FormKeyDown(Vk6, false);
  EXPECT_EQ(rig.session->settings().BGM, lib.File("b.mp3"));
  EXPECT_TRUE(rig.session->settings().TimeTag);
  EXPECT_TRUE(rig.session->settings().UseMessage);
}

}  // namespace
}  // namespace quib
