/*
 * Holds the settings dialog's control values and moves them between the settings file and the
 * controls, converting each value on the way. Each table key names a control kind and member
 * pointers into both SettingControls and Settings, and ShowInControl and TakeFromControl switch on
 * that kind, so loading and saving are each one loop over the table. FormCreate fills the controls
 * first; ToSettings, BitBtn1Click and Button1Click read them back. A chooser that is unset,
 * cancelled or returns an empty path leaves the controls unchanged.
 */
#include "config/setting_model.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "config/settings_file.h"
#include "config/song_switch.h"
#include "platform/files.h"

namespace quib {

namespace {

// Strips every byte up to and including space (control characters, tabs, line breaks) from both
// ends. The unsigned cast keeps bytes of 0x80 and above, as in UTF-8 text, from counting as
// blanks. An all-blank text gives an empty string.
std::string TrimSpaces(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

void ShowInControl(const SettingKey& k, const Settings& s, SettingControls& c) {
  const DialogControl& to = k.control;
  switch (to.kind) {
    case ControlKind::None:
      break;
    case ControlKind::Check:
      // An Int key shown as a check box is ticked for any nonzero value, so a hand-edited 5 shows
      // ticked and TakeFromControl saves it back as 1.
      c.*to.check = k.type == SettingType::Bool ? s.*k.boolField : s.*k.intField != 0;
      break;
    case ControlKind::Spin:
      c.*to.number = ClampToSpin(s.*k.intField, k.range);
      break;
    case ControlKind::List:
      // A value that no item has gives -1, so the list shows no selection.
      c.*to.number = ItemIndex(k.items, s.*k.intField);
      break;
    case ControlKind::Text:
    case ControlKind::Password:
      c.*to.text = s.*k.textField;
      break;
  }
}

void TakeFromControl(const SettingKey& k, const SettingControls& c, Settings& s) {
  const DialogControl& from = k.control;
  switch (from.kind) {
    case ControlKind::None:
      break;
    case ControlKind::Check:
      if (k.type == SettingType::Bool)
        s.*k.boolField = c.*from.check;
      else
        s.*k.intField = c.*from.check ? 1 : 0;
      break;
    case ControlKind::Spin:
      s.*k.intField = c.*from.number;
      break;
    case ControlKind::List:
      s.*k.intField = ItemValue(k.items, c.*from.number);
      break;
    case ControlKind::Text:
      s.*k.textField = c.*from.text;
      break;
    case ControlKind::Password:
      // Only the ends of the password are trimmed; spaces inside it stay.
      s.*k.textField = TrimSpaces(c.*from.text);
      break;
  }
}

}  // namespace

// Filled from the settings table at start-up; a field with no int key in the table would give {0,
// 0, 1}.
const ValueRange CSpinEdit1Range = SettingRange(&Settings::Volume);
const ValueRange CSpinEdit2Range = SettingRange(&Settings::iFSizePer);
const ValueRange CSpinEdit3Range = SettingRange(&Settings::iTextTiming);

int ItemIndex(const ItemList& items, int value) {
  const int64_t count = static_cast<int64_t>(items.texts.size());
  const int64_t step = std::abs(int64_t{items.step});
  const int64_t lowest =
      std::min<int64_t>(items.firstValue, items.firstValue + int64_t{items.step} * (count - 1));
  const int64_t offset = int64_t{value} - lowest;
  // Worked for bTransA (first 100, step -10, ten items): lowest is 10. Value 55 gives offset 45,
  // which is 4 whole steps, and the descending list turns that into index 10-1-4 = 5, which
  // ItemValue maps back to 50. A zero step, a value below the lowest, or one count or more steps
  // above it gives -1.
  if (step == 0 || offset < 0 || offset / step >= count) return -1;
  const int64_t fromLowest = offset / step;
  return static_cast<int>(items.step < 0 ? count - 1 - fromLowest : fromLowest);
}

int ItemValue(const ItemList& items, int index) {
  // A caller may hold any index; the value saturates rather than wraps.
  const int64_t value = items.firstValue + int64_t{items.step} * index;
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int ClampToSpin(int value, const ValueRange& range) {
  return std::clamp(value, range.minValue, range.maxValue);
}

int SpinEditValue(const std::string& text, const ValueRange& range) {
  const std::string trimmed = TrimSpaces(text);
  if (trimmed.empty()) return range.minValue;
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(trimmed.c_str(), &end, 10);
  // An empty parse, trailing characters such as "12a", or a number outside long all give the
  // minimum. With iFSizePer's range of 50 to 200, "250" gives 200 and "x" gives 50.
  if (end == trimmed.c_str() || *end != '\0' || errno == ERANGE) return range.minValue;
  return static_cast<int>(std::clamp<long>(value, range.minValue, range.maxValue));
}

char Edit4KeyPress(char key) {
  if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  const bool allowed = key == '\b' || key == '.' || key == ' ' || (key >= 'A' && key <= 'Z') ||
                       (key >= '0' && key <= '9');
  return allowed ? key : 0;
}

std::string FilterPasswordText(const std::string& text) {
  std::string out;
  for (char c : text) {
    char kept = Edit4KeyPress(c);
    // Backspace is a key, not text, so it is dropped here; "ab-c" gives "ABC".
    if (kept != 0 && kept != '\b') out += kept;
    // The length is checked after each kept character, so the result never grows past
    // PasswordMaxLength.
    if (static_cast<int>(out.size()) == PasswordMaxLength) break;
  }
  return out;
}

SettingModel::SettingModel(std::string settingsPath) : settingsPath_(std::move(settingsPath)) {}

void SettingModel::FormCreate() {
  const Settings s = ReadDialogSettings(settingsPath_);
  // The file's values, with the dialog defaults for missing keys, go into each key that has a
  // control; ShowInControl skips keys without one.
  for (const SettingKey& k : SettingsTable()) ShowInControl(k, s, controls);
  OpenDialog1InitialDir = FolderPart(controls.Edit1);
  OpenDialog2InitialDir = FolderPart(controls.Edit2);
}

Settings SettingModel::ToSettings() const {
  // Keys with no control keep the saver's defaults, because TakeFromControl leaves their fields
  // untouched.
  Settings s = SaverDefaults();
  for (const SettingKey& k : SettingsTable()) TakeFromControl(k, controls, s);
  return s;
}

bool SettingModel::BitBtn1Click(std::string& error) {
  return WriteSettings(settingsPath_, ToSettings(), error);
}

void SettingModel::Button1Click() {
  std::string chosen;
  if (PresetBGM.empty()) {
    // When the dialog is cancelled, the chooser is unset or the path is empty, bgmAccepted_ stays
    // false and the controls are unchanged.
    bgmAccepted_ = ExecuteOpenDialog1 && ExecuteOpenDialog1(chosen) && !chosen.empty();
  } else {
    chosen = PresetBGM;
    bgmAccepted_ = true;
  }
  if (!bgmAccepted_) return;

  // The choice's keys are check boxes and texts, which go through their
  // controls and back unchanged.
  Settings s = ToSettings();
  ApplyMusicChoice(s, chosen);
  for (const SettingKey& k : SettingsTable())
    if (IsMusicChoiceKey(k.key)) ShowInControl(k, s, controls);
  // The lyrics chooser then opens in the folder of the chosen music.
  OpenDialog2InitialDir = FolderPart(chosen);
}

void SettingModel::Button2Click() {
  std::string chosen;
  if (!ExecuteOpenDialog2 || !ExecuteOpenDialog2(chosen) || chosen.empty()) return;
  // Choosing a file also ticks the box that turns that option on.
  controls.CheckBox2 = true;
  controls.Edit2 = chosen;
}

void SettingModel::Button3Click() {
  std::string chosen;
  if (!BrowseForFolder || !BrowseForFolder(chosen) || chosen.empty()) return;
  controls.CheckBox4 = true;
  controls.Edit3 = chosen;
}

}  // namespace quib
