// A first run sings: with no settings file, or none naming an existing
// music file, the saver plays the demo songs that came with it in the
// demo's look, steps through them, and leaves no settings file behind.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "input/virtual_keys.h"
#include "platform/files.h"
#include "support/session_rig.h"

namespace quib {
namespace {

// Builds a demo folder holding two songs, a lyric file for the first one only and a picture
// folder, then points the setup's demo folder at it.
struct FirstRun {
  FirstRun() {
    demo.Write("01-a.ogg", "");
    demo.Write("01-a_t.txt", "[00:01:00]la\r\n");
    demo.Write("02-b.mp3", "");
    demo.Write("qkaraimg/x.jpg", "");
    rig.player.length = 5000;
    setup.width = 96;
    setup.height = 64;
    setup.demoFolder = demo.path();
  }
  test::TempDir demo;
  test::SessionRig rig;
  SaverSetup setup;
};

TEST(FirstRun, WithoutSettingsTheDemoSongsPlayAndNoFileIsWritten) {
  struct Case {
    const char* what;
    std::optional<std::string> ini;
    bool demo;
  };
  // Only the third case names music that exists, so only it keeps its own song rather than falling
  // back to the demo songs.
  const Case cases[] = {
      {"no settings file", std::nullopt, true},
      {"a settings file whose music is gone", "[Option]\nUseBGM=1\nBGM=/nowhere/song.mp3\n", true},
      {"a settings file with its own music", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FirstRun run;
    std::optional<std::string> ini = c.ini;
    // An empty text in the table becomes a settings file naming a music file created in this run's
    // own folder, because that path is known only once the rig exists.
    if (ini && ini->empty())
      ini = "[Option]\nUseBGM=1\nBGM=" + run.rig.dir.Write("mine.mp3", "") + "\n";
    run.rig.Create(run.setup, ini);
    run.rig.session->FormShow();
    const Settings& s = run.rig.session->settings();
    if (!c.demo) {
      EXPECT_EQ(s.BGM, run.rig.dir.File("mine.mp3"));
      continue;
    }
    EXPECT_EQ(s.BGM, run.demo.File("01-a.ogg"));
    EXPECT_TRUE(s.UseBGM);
    EXPECT_TRUE(s.UseMessage);
    EXPECT_EQ(s.MESSAGE, run.demo.File("01-a_t.txt"));
    EXPECT_TRUE(s.UseGaz);
    EXPECT_EQ(s.Images, run.demo.path() + "/qkaraimg/");
    EXPECT_EQ(s.GazStyle, 5);
    EXPECT_EQ(run.rig.player.fileName, run.demo.File("01-a.ogg"));

    // Vk6 steps to the next demo song; "02-b.mp3" has no "_t.txt" beside it, so the words are
    // turned off.
    run.rig.session->FormKeyDown(Vk6, false);
    EXPECT_EQ(s.BGM, run.demo.File("02-b.mp3"));
    EXPECT_EQ(run.rig.player.fileName, run.demo.File("02-b.mp3"));
    EXPECT_FALSE(s.UseMessage);
    // A given settings file must read back byte for byte unchanged; without one, none may appear.
    if (c.ini) {
      EXPECT_EQ(test::ReadAll(run.rig.settingsPath), *c.ini);
    } else {
      EXPECT_FALSE(PathExists(run.rig.settingsPath));
    }
  }
}

}  // namespace
}  // namespace quib
