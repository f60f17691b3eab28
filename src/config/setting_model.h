#pragma once
// The settings dialog without widgets: the value of every control, the load
// (FormCreate), the save (BitBtn1Click), the music, lyrics and picture folder
// choices and the password filter. The Qt dialog binds its widgets to this;
// the running saver's song switches follow its music choice (song_switch.h).
#include <functional>
#include <string>

#include "config/setting_controls.h"
#include "config/settings.h"
#include "config/settings_file.h"

namespace quib {

// The spin edits' bounds and steps, from the settings table.
extern const ValueRange CSpinEdit1Range;  // Volume
extern const ValueRange CSpinEdit2Range;  // iFSizePer
extern const ValueRange CSpinEdit3Range;  // iTextTiming

// A spin edit's number from its text: clamped into the range; text that is
// not a number (an emptied edit) gives the minimum.
int SpinEditValue(const std::string& text, const ValueRange& range);
int ClampToSpin(int value, const ValueRange& range);

// A list's item for a value, rounded down to the items' step; -1 (nothing
// selected, as a list given a bad index shows) when no item has that value.
int ItemIndex(const ItemList& items, int value);
int ItemValue(const ItemList& items, int index);

inline constexpr int PasswordMaxLength = 20;

// One typed password character: a-z become capitals; anything but Backspace
// (8), ".", space, A-Z and 0-9 is dropped (returns 0).
char Edit4KeyPress(char key);
// A whole edited text through the same filter (for pasted text), cut to
// PasswordMaxLength.
std::string FilterPasswordText(const std::string& text);

class SettingModel final {
 public:
  explicit SettingModel(std::string settingsPath);

  const std::string& SettingsPath() const { return settingsPath_; }

  SettingControls controls;
  std::string PresetBGM;
  std::string OpenDialog1InitialDir;  // folder of the music choice
  std::string OpenDialog2InitialDir;  // folder of the lyrics choice

  // The file and folder choosers, supplied by the Qt dialog. Each returns
  // true with the chosen path, false when cancelled. Unset choosers count as
  // cancelled, so the hidden model never waits for a user.
  std::function<bool(std::string& path)> ExecuteOpenDialog1;  // music file
  std::function<bool(std::string& path)> ExecuteOpenDialog2;  // lyrics file
  std::function<bool(std::string& path)> BrowseForFolder;     // picture folder

  // Loads every control from the settings file with the dialog defaults.
  void FormCreate();
  // The values OK writes, converted from the controls.
  Settings ToSettings() const;
  // OK: writes all 36 keys the dialog owns. False with the refusal text when a write failed.
  bool BitBtn1Click(std::string& error);
  // The music choice; with PresetBGM set no chooser is shown.
  void Button1Click();
  void Button2Click();  // lyrics file
  void Button3Click();  // picture folder

  void SetPresetBGM(const std::string& path) { PresetBGM = path; }
  bool BGMAccepted() const { return bgmAccepted_; }

 private:
  std::string settingsPath_;
  bool bgmAccepted_ = false;
};

}  // namespace quib
