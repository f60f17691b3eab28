#pragma once
// A session state wired to fakes, for driving the key handler.
#include <string>
#include <vector>

#include "lyrics/catalogue.h"
#include "platform/clock.h"
#include "platform/media_player.h"
#include "platform/mixer.h"
#include "session/key_commands.h"
#include "session/session_state.h"
#include "session/song_loader.h"
#include "sound/master_volume.h"
#include "support/fake_shell.h"

namespace quib::test {

// A catalogue that steps like the real one, built into state.MusicFiles on
// first use; selections are recorded and accepted unless told otherwise.
class FakeSongs final : public SongSwitcher {
 public:
  FakeSongs(SessionState& state, FakeShell& shell, FakeMediaPlayer& player)
      : state_(state), shell_(shell), player_(player) {}
  std::vector<std::string> folder;
  bool accept = true;
  std::vector<std::string> selected;
  bool stoppedBeforeSelect = true;  // timer and music were stopped at every selection

  std::string PickSong(int step) override {
    if (Index() < 0) state_.MusicFiles = folder;
    const int n = static_cast<int>(state_.MusicFiles.size());
    if (n == 0) return "";
    int i = Index() + step;
    if (i < 0) i = n - 1;
    if (i >= n) i = 0;
    return state_.MusicFiles[i];
  }
  bool SelectSong(const std::string& path) override {
    stoppedBeforeSelect = stoppedBeforeSelect && !shell_.running && !player_.playing;
    selected.push_back(path);
    if (accept) shell_.StartFrameTimer();
    return accept;
  }

 private:
  int Index() const { return FindCatalogueEntry(state_.MusicFiles, state_.settings.BGM); }
  SessionState& state_;
  FakeShell& shell_;
  FakeMediaPlayer& player_;
};

struct Rig {
  SessionState state;
  FakeShell shell;
  FakeMediaPlayer player;
  FakeMixer mixer;
  MasterVolume volume{mixer};
  ManualClock clock;
  FakeSongs songs{state, shell, player};
  KeyCommands keys{state, songs};

  Rig() {
    state.shell = &shell;
    state.player = &player;
    state.volume = &volume;
    state.clock = &clock;
    shell.running = true;  // a song is loaded and its frames run
    mixer.minRaw = 0;
    mixer.maxRaw = 100;  // raw value = percentage
    player.open = true;
    player.length = 180000;
  }
  void Press(int key, bool ctrl = false) { keys.FormKeyDown(key, ctrl); }
  const std::string& Message() const { return state.message.MessageText; }
};

}  // namespace quib::test
