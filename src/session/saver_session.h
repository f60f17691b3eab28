#pragma once
// The saver session: the saver window's behaviour without its window. It owns
// the state and runs every change of it: creation, showing, the frame step,
// keys, the stop conditions, the close query and destruction. The Qt window
// forwards its events here; tests drive it with fakes.
#include <memory>
#include <string>

#include "platform/mixer.h"
#include "render/frame_loop.h"
#include "session/key_commands.h"
#include "session/saver_setup.h"
#include "session/session_state.h"
#include "session/shell_services.h"
#include "session/song_loader.h"
#include "sound/master_volume.h"

namespace quib {

class Clock;
class MediaPlayer;

class SaverSession {
 public:
  SaverSession(Clock& clock, MediaPlayer& player, Mixer& mixer, ShellServices& shell);
  ~SaverSession();

  // FormCreate: settings, file checks, per-song overrides, mascot, volume, season.
  void FormCreate(const SaverSetup& setup);
  // FormShow: loads the song, which starts the frame timer.
  void FormShow();
  // The frame step (the timer's tick, or a key that wants a frame now). W and
  // H are the client size. True when a frame was composed into BackBuffer().
  bool Timer1Timer(int W, int H);

  // Stop conditions: each only asks to close; FormCloseQuery decides.
  void FormMouseUp();
  void FormMouseMove(Point screenPos);
  void FormKeyDown(int virtualKey, bool ctrl);
  // True when the window may close now.
  bool FormCloseQuery();
  void FormDestroy();

  // Another monitor's frame, W x H, into loop's BackBuffer: its own
  // background, pictures, noise, mascots and greeting on the clock of the
  // frame just composed, without words, message or prompt. False before the
  // first frame.
  bool ComposeCover(FrameLoop& loop, int W, int H);

  // Puts a notice on the message line (the window's own news, such as a
  // grab another program holds).
  void ShowMessage(const std::string& text);

  Canvas& BackBuffer() { return frames_.BackBuffer; }
  bool DaemonWindow() const { return setup_.daemonWindow; }
  // The caption FormCreate set (the date number) or the song loader set later.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& c) { caption_ = c; }

  // Read by tests and benchmarks.
  const FrameValues& LastFrame() const { return frame_; }
  FrameLoop& frames() { return frames_; }
  const Settings& settings() const { return state_.settings; }
  const PlaybackState& playback() const { return state_.playback; }
  const std::string& MessageText() const { return state_.message.MessageText; }
  int CurrentLine() const { return state_.CurrentLine; }
  int Season() const { return state_.Season; }
  const Canvas& mascot() const { return state_.mascot; }
  const Canvas& banner() const { return state_.banner; }

  // Which of the season values a date gives (0, 1 or 4), and the caption number.
  static int SeasonOf(int month, int day);

 private:
  void PrepareMascot(int width);
  void StepSongEnd();

  SessionState state_;
  SaverSetup setup_;
  MasterVolume volume_;
  FrameLoop frames_;
  SongLoader songs_;
  KeyCommands keys_;
  FrameValues frame_;
  Settings coverSettings_;  // what the other monitors' frames are drawn with
  std::string caption_;
  bool destroyed_ = false;
  bool savedVolumeKnown_ = false;
};

}  // namespace quib
