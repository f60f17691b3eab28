#pragma once
// The current song: the catalogue of music files in its folder, switching
// to another file the way the settings dialog's music choice does, and
// loading a song (about text, lyrics, pictures, music, frame timer).
#include <string>

#include "session/session_state.h"

namespace quib {

class FrameLoop;

// The three credit lines, "|"-joined, then an empty line and the
// quick-reference hint when the keys reach the saver.
std::string AboutText(bool keysHere = true);

// Window caption while a song plays: "QUIB KARAOKE PLAYER - " + file name.
std::string SongCaption(const std::string& bgm);

// Song stepping, as the key commands and the song end use it.
class SongSwitcher {
 public:
  virtual ~SongSwitcher() = default;
  // The catalogue entry step (-1, 0, +1) from the current BGM, wrapping
  // around; empty when the folder cannot be listed or holds no music file.
  virtual std::string PickSong(int step) = 0;
  // Makes path the current song, saves the settings and loads it. False
  // (nothing changed) for a non-music or missing file.
  virtual bool SelectSong(const std::string& path) = 0;
  // Why the latest SelectSong could not save the settings; empty when it
  // could. The song is switched all the same, and whoever then puts the new
  // song's title or list on the message line keeps this beside it.
  virtual std::string SettingsWriteError() const { return {}; }
};

class SongLoader final : public SongSwitcher {
 public:
  // frames may be null (no layers to tell of a new song).
  SongLoader(SessionState& state, FrameLoop* frames);

  std::string PickSong(int step) override;
  bool SelectSong(const std::string& path) override;
  std::string SettingsWriteError() const override { return settingsWriteError_; }
  // UseMessage and MESSAGE again from the settings file, then the file checks.
  void ReloadLyricSettings();
  // Rebuilds the lyric state, opens and starts the music, restarts the frame timer.
  void LoadSong();

 private:
  SessionState& state_;
  FrameLoop* frames_;
  std::string settingsWriteError_;
};

}  // namespace quib
