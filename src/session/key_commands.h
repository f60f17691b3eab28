#pragma once
// The saver window's key-down handler: the password entry while it is up,
// the live commands, the time-edit keys and the stop-on-key rule.
// Keys only change the session state and call down; the next frame shows it.
#include <string>
#include <vector>

#include "session/session_state.h"
#include "session/song_loader.h"

namespace quib {

class KeyCommands {
 public:
  KeyCommands(SessionState& state, SongSwitcher& songs);

  // One key press: key is a virtual-key code (input/virtual_keys.h), ctrl
  // whether Ctrl is held. Other modifiers do not matter.
  void FormKeyDown(int key, bool ctrl);

 private:
  void StepSong(int step);
  void ShowPlayList(const std::string& notice = "");
  void CloseOrTimeEdit(int key, bool ctrl);
  void Seek(int key);
  void TakeMarkBack();
  std::string TimedLyricsPath() const;
  void SaveTiming();

  SessionState& ctx_;
  SongSwitcher& songs_;
};

// The Enter key's quick reference, "|" between its lines.
std::string QuickReferenceText();

// The play list message for the catalogue as it stands (at most 21 entries,
// the current song always among them), ending in "|". Does not build the catalogue.
std::string PlayListText(const std::vector<std::string>& musicFiles, const std::string& bgm);

}  // namespace quib
