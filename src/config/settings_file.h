#pragma once
// "QUIBKARAOKE.ini": where it lives, every key with its section, type,
// defaults, range, list items and dialog control in one table, and the
// readers and the writer built on that table. The saver, the settings
// dialog, the look keys, the song switch and the per-song file all go
// through here so that no key, range or list is written down twice.
#include <span>
#include <string>
#include <string_view>

#include "config/setting_controls.h"
#include "config/settings.h"

namespace quib {

class Profile;

inline constexpr const char* SettingsFileName = "QUIBKARAOKE.ini";
inline constexpr const char* SettingItemContext = "SettingItems";

// $XDG_CONFIG_HOME/QUIBKARAOKE.ini, or $HOME/.config/QUIBKARAOKE.ini when
// XDG_CONFIG_HOME is unset, empty or not absolute.
std::string SettingsFilePath();

enum class SettingType { Bool, Int, String };

// The values an int key may take in the dialog and on the look keys, and a
// spin edit's step. The reader does not hold the file to it: a value put
// into the file by hand is used as it stands.
struct ValueRange {
  int minValue;
  int maxValue;
  int step;
};

// A drop-down list: the texts in item order, UTF-8, and the value each item
// stands for (firstValue, then one step further for each item). The texts
// are the Japanese source texts; Translate(SettingItemContext, text) gives
// them in the user's language.
struct ItemList {
  std::span<const char* const> texts;
  int firstValue;
  int step;
};

enum class ControlKind {
  None,      // set by hand in the file only
  Check,     // a bool, or an int that is 0 or 1
  Spin,      // an int within range
  List,      // an int chosen from items
  Text,      // a path or a face name, kept byte for byte while untouched
  Password,  // typed through the password filter, trimmed when saved
};

// The dialog control that edits a key: its object name, and its value in
// SettingControls (the field that matches the kind: check for Check, number
// for Spin and List, text for the rest).
struct DialogControl {
  const char* name;
  ControlKind kind;
  bool SettingControls::*check;
  int SettingControls::*number;
  std::string SettingControls::*text;
};

// One key of the file. Exactly one of the three field pointers is set, the
// one that matches type. Bools and ints keep their defaults in the int
// columns, strings in the text columns.
struct SettingKey {
  const char* section;
  const char* key;
  SettingType type;
  bool Settings::*boolField;
  int Settings::*intField;
  std::string Settings::*textField;
  int saverDefault;
  int dialogDefault;
  const char* saverText;
  const char* dialogText;
  bool dialogKey;  // read and written by the dialog (all but Speed and Object)
  ValueRange range;
  ItemList items;  // empty but for lists
  DialogControl control;
};

// All 40 keys. The order is the writer's order; the two keys only ever set by
// hand come first and are never written.
std::span<const SettingKey> SettingsTable();
const SettingKey* FindSettingKey(std::string_view key);  // case-insensitive; null when unknown
// The range of the int key kept in field; {0, 0, 1} for a field of no key.
ValueRange SettingRange(int Settings::*field);

Settings SaverDefaults();
Settings DialogDefaults();

// One key, with the value of the same field in defaults standing in for a
// missing or unreadable entry.
void ReadSettingKey(const Profile& profile, const SettingKey& key, Settings& out,
                    const Settings& defaults);
// One key from the field of values. False when the platform refused the
// write, or when a text holds a line break, which the file cannot store.
bool WriteSettingKey(Profile& profile, const SettingKey& key, const Settings& values);

// The saver's start: all 40 keys with the saver defaults.
Settings ReadSaverSettings(const std::string& path);
// The dialog's start: the 36 dialog keys with the dialog defaults (Speed and
// Object keep their saver defaults).
Settings ReadDialogSettings(const std::string& path);

// The 36 dialog keys in the writer's order, every one every time. Stops at
// the first refused key, leaving the keys after it unwritten, and gives the
// refusal text in error. Each key lands through a temporary file and a
// rename, so the file is never left half-written. New files get mode 0600
// (the file holds the escape password).
bool WriteSettings(const std::string& path, const Settings& values, std::string& error);

// "<path> に書き込めません", in the user's language.
std::string WriteRefusedText(const std::string& path);

}  // namespace quib
