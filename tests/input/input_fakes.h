/*
 * Stands in for the shell and the song catalogue and records what the key handler asks of them.
 * Rig owns a SaverContext, the fakes, a mixer-backed MasterVolume, a manual clock and the
 * KeyCommands under test, and its constructor points the context at each fake. Members are
 * declared in dependency order, so volume is built after mixer, songs after ctx, shell and player,
 * and keys after ctx.
 */
#pragma once
// A saver context wired to fakes, for driving the key handler.
#include <string>
#include <vector>

#include "input/key_commands.h"
#include "lyrics/catalogue.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/media_player.h"
#include "platform/mixer.h"
#include "shell/saver_context.h"
#include "sound/master_volume.h"

namespace quib::test {

// Counts frame draws, beeps and close requests; the frame timer starts as running.
class FakeShell final : public ShellServices {
 public:
  bool timerRunning = true;
  int drawNow = 0, beeps = 0, closeRequests = 0;
  void StartFrameTimer() override { timerRunning = true; }
  void StopFrameTimer() override { timerRunning = false; }
  bool FrameTimerRunning() const override { return timerRunning; }
  void DrawFrameNow() override { ++drawNow; }
  void SetCaption(const std::string&) override {}
  void Beep() override { ++beeps; }
  void RequestClose() override { ++closeRequests; }
};

// A catalogue that steps like the real one, built into ctx.MusicFiles on
// first use; selections are recorded and accepted unless told otherwise.
class FakeSongs final : public SongSwitcher {
 public:
  FakeSongs(SaverContext& ctx, FakeShell& shell, FakeMediaPlayer& player)
      : ctx_(ctx), shell_(shell), player_(player) {}
  std::vector<std::string> folder;
  bool accept = true;
  std::vector<std::string> selected;
  bool stoppedBeforeSelect = true;  // timer and music were stopped at every selection

  // When the current BGM is not in ctx.MusicFiles, the list is reloaded from folder; the index
  // then wraps, so with three songs and BGM at index 2 a step of +1 gives index 0, and from no
  // match a step of -1 gives the last.
  std::string PickSong(int step) override {
    if (Index() < 0) ctx_.MusicFiles = folder;
    const int n = static_cast<int>(ctx_.MusicFiles.size());
    if (n == 0) return "";
    int i = Index() + step;
    if (i < 0) i = n - 1;
    if (i >= n) i = 0;
    return ctx_.MusicFiles[i];
  }
  bool SelectSong(const std::string& path) override {
    // Latches false once any selection arrives while the timer runs or the player plays.
    stoppedBeforeSelect = stoppedBeforeSelect && !shell_.timerRunning && !player_.playing;
    selected.push_back(path);
    // Only an accepted selection restarts the frame timer.
    if (accept) shell_.StartFrameTimer();
    return accept;
  }

 private:
  int Index() const { return FindCatalogueEntry(ctx_.MusicFiles, ctx_.settings.BGM); }
  SaverContext& ctx_;
  FakeShell& shell_;
  FakeMediaPlayer& player_;
};

struct Rig {
  SaverContext ctx;
  FakeShell shell;
  FakeMediaPlayer player;
  FakeMixer mixer;
  MasterVolume volume{mixer};
  ManualClock clock;
  FakeSongs songs{ctx, shell, player};
  KeyCommands keys{ctx};

  Rig() {
    ctx.shell = &shell;
    ctx.player = &player;
    ctx.volume = &volume;
    ctx.clock = &clock;
    ctx.songs = &songs;
    // A raw range of 0 to 100 makes raw mixer values equal percentages.
    mixer.minRaw = 0;
    mixer.maxRaw = 100;  // raw value = percentage
    player.open = true;
    player.length = 180000;
  }
  void Press(int key, bool ctrl = false) { keys.FormKeyDown(key, ctrl); }
  const std::string& Message() const { return ctx.message.MessageText; }
};

}  // namespace quib::test
