#pragma once
// A saver session as the window runs it, but on a manual clock, a scripted
// player, a fake mixer and the counting shell, with its settings file in a
// folder of its own. Tests that drive the whole session start from here.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/media_player.h"
#include "platform/mixer.h"
#include "session/saver_session.h"
#include "support/fake_shell.h"
#include "support/test_support.h"

namespace quib::test {

struct SessionRig {
  // A new session after FormCreate on setup and the rig's settings file,
  // which holds ini; without ini the file is not there and the defaults hold.
  SaverSession& Create(SaverSetup setup, const std::optional<std::string>& ini = std::nullopt) {
    if (ini) dir.Write(SettingsName, *ini);
    setup.settingsPath = settingsPath;
    width = setup.width;
    height = setup.height;
    session = std::make_unique<SaverSession>(clock, player, mixer, shell);
    session->FormCreate(setup);
    return *session;
  }
  // Create with the clock at tick, then FormShow, which loads the song and
  // runs the frame timer; the first frame step only takes the time.
  void Start(const SaverSetup& setup, const std::string& ini, uint32_t tick) {
    clock.tick = tick;
    Create(setup, ini);
    session->FormShow();
    ASSERT_TRUE(shell.running);
    ASSERT_FALSE(session->Timer1Timer(width, height));
  }
  // The frame step dt ms after the last, at the size of the setup; true
  // when a frame was composed.
  bool Step(int dt) {
    clock.Advance(dt);
    return session->Timer1Timer(width, height);
  }

  static constexpr const char* SettingsName = "QUIBKARAOKE.ini";
  TempDir dir;
  const std::string settingsPath = dir.File(SettingsName);
  ManualClock clock;
  FakeMediaPlayer player;
  FakeMixer mixer;
  FakeShell shell;
  int width = 0, height = 0;
  // Last, so the session ends before the fakes it uses.
  std::unique_ptr<SaverSession> session;
};

}  // namespace quib::test
