// A CD+G song played by the built program under a private Xvfb with the null
// audio output: the picture on the screen is the one the packets give for
// the music's position, before and after a change, and again after a seek back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "integration/x_session.h"
#include "support/test_support.h"

namespace quib::test {
namespace {

using namespace std::chrono_literals;

std::string Packet(int instruction, std::initializer_list<int> data) {
  std::string p(24, '\0');
  p[0] = 9;
  p[1] = static_cast<char>(instruction);
  int i = 4;
  for (int d : data) p[i++] = static_cast<char>(d);
  return p;
}

// Red for the first ten seconds, green from then on, twenty seconds in all.
std::string RedThenGreen() {
  std::string s = Packet(30, {0x00, 0x08, 0x3C, 0x00, 0x03, 0x30});
  s += Packet(1, {1});
  s.resize(size_t{300} * 10 * 24, '\0');
  s += Packet(1, {2});
  s.resize(size_t{300} * 20 * 24, '\0');
  return s;
}

// "#RRGGBB" of the screen's pixel, empty when it cannot be read.
std::string ScreenPixel(const std::string& display, int x, int y) {
  const std::string out =
      RunCapture({"import", "-window", "root", "-crop",
                  "1x1+" + std::to_string(x) + "+" + std::to_string(y), "-depth", "8", "txt:-"},
                 {{"DISPLAY", display}});
  const size_t hash = out.find('#', out.find('\n'));
  return hash == std::string::npos ? "" : out.substr(hash, 7);
}

TEST(SaverCdg, ThePictureFollowsTheMusicAndItsSeeks) {
  Xvfb x(1024, 768);
  ASSERT_TRUE(x.ok());
  TempDir songs, config;
  const std::string wav = songs.File("song.wav");
  WriteWav(wav, 20000);
  songs.Write("Song.CDG", RedThenGreen());
  config.Write("QUIBKARAOKE.ini", "[Option]\nUseBGM=1\nBGM=" + wav + "\nUseMessage=1\nMESSAGE=" +
                                      songs.File("Song.CDG") + "\nbFRepeat=0\n");
  Process saver({QUIB_EXE, "/s"}, {{"DISPLAY", x.display()},
                                   {"QT_QPA_PLATFORM", "xcb"},
                                   {"XDG_CONFIG_HOME", config.path()},
                                   {"QUIB_AUDIO_OUTPUT", "null"},
                                   {"WAYLAND_DISPLAY", "<unset>"}});
  // The picture fills 888 x 640 at (68, 128); this point is inside its
  // border, clear of the message line.
  std::string pixel;
  const auto becomes = [&](const std::string& colour) {
    return WaitFor(
        [&] {
          pixel = ScreenPixel(x.display(), 168, 200);
          return pixel == colour;
        },
        60s);
  };
  EXPECT_TRUE(becomes("#FF0000")) << pixel;
  EXPECT_TRUE(becomes("#00FF00")) << pixel;
  // Three seeks back of two seconds each land in the red part again.
  RunCapture({"xdotool", "key", "--delay", "50", "ctrl+Left", "ctrl+Left", "ctrl+Left"},
             {{"DISPLAY", x.display()}});
  EXPECT_TRUE(becomes("#FF0000")) << pixel;
  RunCapture({"xdotool", "key", "Escape"}, {{"DISPLAY", x.display()}});
  EXPECT_TRUE(saver.Wait(30s).has_value());
}

}  // namespace
}  // namespace quib::test
