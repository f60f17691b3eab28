/*
 * Defines one table that ties each key of the settings file to its section, its Settings field,
 * the saver's and the dialog's defaults, its allowed range, its list items and its dialog control.
 * Settings are read and written by walking that table. The constexpr builders fill a SettingKey
 * from one shared base, and a key counts as the dialog's only when it is given a control.
 * ReadSaverSettings reads every key against the saver defaults. The dialog reads and writes only
 * its own keys against its own defaults, so the hand-set keys are never written here.
 */
#include "config/settings_file.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "platform/ascii.h"
#include "platform/profile.h"
#include "platform/translate.h"

namespace quib {

namespace {

using C = SettingControls;

// A kind of None makes Key mark the setting as not the dialog's, so the dialog's reads and writes
// skip it.
constexpr DialogControl NoControl{nullptr, ControlKind::None, nullptr, nullptr, nullptr};
// Each builder fills only the member pointer its kind uses; ShowInControl and TakeFromControl read
// the pointer that matches that kind.
constexpr DialogControl Check(const char* name, bool C::*field) {
  return {name, ControlKind::Check, field, nullptr, nullptr};
}
constexpr DialogControl Spin(const char* name, int C::*field) {
  return {name, ControlKind::Spin, nullptr, field, nullptr};
}
constexpr DialogControl List(const char* name, int C::*field) {
  return {name, ControlKind::List, nullptr, field, nullptr};
}
constexpr DialogControl Edit(const char* name, std::string C::*field,
                             ControlKind kind = ControlKind::Text) {
  return {name, kind, nullptr, nullptr, field};
}

// No texts and a step of 0, which ItemIndex treats as having no item for any value.
constexpr ItemList NoItems{{}, 0, 0};

// The shared base leaves all field pointers null and both defaults zero until a typed builder sets
// them. dialogKey depends only on whether a control is given, and the range {0, 0, 1} stays for
// string keys.
constexpr SettingKey Key(const char* section, const char* key, SettingType type,
                         DialogControl control) {
  return {.section = section,
          .key = key,
          .type = type,
          .boolField = nullptr,
          .intField = nullptr,
          .textField = nullptr,
          .saverDefault = 0,
          .dialogDefault = 0,
          .saverText = nullptr,
          .dialogText = nullptr,
          .dialogKey = control.kind != ControlKind::None,
          .range = {0, 0, 1},
          .items = NoItems,
          .control = control};
}
constexpr SettingKey Bool(const char* section, const char* key, bool Settings::*field, bool saver,
                          bool dialog, DialogControl control) {
  SettingKey k = Key(section, key, SettingType::Bool, control);
  k.boolField = field;
  k.saverDefault = saver ? 1 : 0;
  k.dialogDefault = dialog ? 1 : 0;
  // A bool's range is always 0 to 1, whatever control shows it.
  k.range = {0, 1, 1};
  return k;
}
constexpr SettingKey Int(const char* section, const char* key, int Settings::*field, int saver,
                         int dialog, ValueRange range, DialogControl control) {
  SettingKey k = Key(section, key, SettingType::Int, control);
  k.intField = field;
  k.saverDefault = saver;
  k.dialogDefault = dialog;
  k.range = range;
  return k;
}
// An int chosen from a list; its range is the items' values, and
// valuesPastTheList more that only the look keys reach.
constexpr SettingKey Choice(const char* section, const char* key, int Settings::*field, int saver,
                            int dialog, ItemList items, DialogControl control,
                            int valuesPastTheList = 0) {
  // Worked for TextBack: three items from 0 with step 1 give last = 2, and one value past the list
  // makes the range {0, 3, 1}. For bTransA, ten items from 100 with step -10 give last = 10 and
  // the range {10, 100, 10}; min and max put the ends in order when the step is negative.
  const int last = items.firstValue + items.step * (static_cast<int>(items.texts.size()) - 1);
  const int step = items.step < 0 ? -items.step : items.step;
  SettingKey k = Int(section, key, field, saver, dialog,
                     {std::min(items.firstValue, last),
                      std::max(items.firstValue, last) + step * valuesPastTheList, step},
                     control);
  // The items are kept so ItemIndex and ItemValue can map between the list's indexes and the
  // stored values.
  k.items = items;
  return k;
}
constexpr SettingKey Text(const char* section, const char* key, std::string Settings::*field,
                          const char* saver, const char* dialog, DialogControl control) {
  SettingKey k = Key(section, key, SettingType::String, control);
  k.textField = field;
  k.saverText = saver;
  k.dialogText = dialog;
  return k;
}
// Set by hand in the file only: any int is taken.
constexpr SettingKey HandSet(const char* section, const char* key, int Settings::*field,
                             int saver) {
  // The range runs from -AnyInt to AnyInt, one short of int's lowest value. The saver's default
  // also serves as the dialog's, although the dialog never reads these keys.
  constexpr int AnyInt = 0x7fffffff;
  return Int(section, key, field, saver, saver, {-AnyInt, AnyInt, 1}, NoControl);
}

// The dialog shows the list texts in the user's language (SettingItemContext).
constexpr const char* GazStyleItems[] = {MarkForTranslation("SettingItems", "センター"),
                                         MarkForTranslation("SettingItems", "クロス"),
                                         MarkForTranslation("SettingItems", "縦スクロール"),
                                         MarkForTranslation("SettingItems", "センター（拡散）"),
                                         MarkForTranslation("SettingItems", "スライド"),
                                         MarkForTranslation("SettingItems", "センター（透過）")};
constexpr const char* WipeItems[] = {MarkForTranslation("SettingItems", "アップ"),
                                     MarkForTranslation("SettingItems", "サイド")};
constexpr const char* NoiseTypeItems[] = {MarkForTranslation("SettingItems", "なし"),
                                          MarkForTranslation("SettingItems", "シネマ"),
                                          MarkForTranslation("SettingItems", "デジタル"),
                                          MarkForTranslation("SettingItems", "擬似インターレス")};
constexpr const char* NoiseColourItems[] = {MarkForTranslation("SettingItems", "カラー"),
                                            MarkForTranslation("SettingItems", "ブラック"),
                                            MarkForTranslation("SettingItems", "ホワイト")};
constexpr const char* TextBackItems[] = {MarkForTranslation("SettingItems", "なし"),
                                         MarkForTranslation("SettingItems", "網掛け"),
                                         MarkForTranslation("SettingItems", "塗りつぶし")};
constexpr const char* BackItems[] = {
    MarkForTranslation("SettingItems", "なし"), MarkForTranslation("SettingItems", "（ランダム）"),
    MarkForTranslation("SettingItems", "宇宙飛行"), MarkForTranslation("SettingItems", "レーザー"),
    MarkForTranslation("SettingItems", "波紋")};
constexpr const char* NoOpacity = MarkForTranslation("SettingItems", " 0%（軽い）");
// Only the first opacity text goes through translation; the percent texts are shown as written.
// With bTransA's items running from 100 in steps of -10, the first text stands for 100 in the file
// and "90%" stands for 10.
constexpr const char* OpacityItems[] = {NoOpacity, "10%", "20%", "30%", "40%",
                                        "50%",     "60%", "70%", "80%", "90%"};

// The writer's order. Where the dialog's default is not mentioned it is the saver's.
constexpr std::array<SettingKey, 40> Table = {{
    HandSet("Setting", "Speed", &Settings::Speed, 0),
    HandSet("Setting", "Object", &Settings::Object, 200),
    Bool("Setting", "StopOnKey", &Settings::StopOnKey, true, true, Check("CheckKey", &C::CheckKey)),
    Bool("Setting", "StopOnMouseMove", &Settings::StopOnMouseMove, true, true,
         Check("MouseMove", &C::MouseMove)),
    Bool("Setting", "StopOnMouseClick", &Settings::StopOnMouseClick, true, true,
         Check("MouseClick", &C::MouseClick)),
    Bool("Option", "UseBGM", &Settings::UseBGM, false, false, Check("CheckBox1", &C::CheckBox1)),
    Text("Option", "BGM", &Settings::BGM, "", "", Edit("Edit1", &C::Edit1)),
    Bool("Option", "UseMessage", &Settings::UseMessage, false, true,
         Check("CheckBox2", &C::CheckBox2)),
    Text("Option", "MESSAGE", &Settings::MESSAGE, "", "", Edit("Edit2", &C::Edit2)),
    Bool("Option", "UseAutoPitch", &Settings::UseAutoPitch, true, true,
         Check("CheckBox3", &C::CheckBox3)),
    Bool("Option", "UseGaz", &Settings::UseGaz, false, false, Check("CheckBox4", &C::CheckBox4)),
    Text("Option", "Images", &Settings::Images, "", "", Edit("Edit3", &C::Edit3)),
    Bool("Option", "Debug", &Settings::Debug, false, false, Check("CheckBox6", &C::CheckBox6)),
    Bool("Option", "TimeTag", &Settings::TimeTag, false, false, Check("CheckBox5", &C::CheckBox5)),
    Choice("Option", "WipeStyle", &Settings::WipeStyle, 1, 0, {WipeItems, 0, 1},
           List("ComboBox2", &C::ComboBox2)),
    Choice("Option", "GazStyle", &Settings::GazStyle, 0, 0, {GazStyleItems, 0, 1},
           List("ComboBox1", &C::ComboBox1)),
    Bool("Option", "SetVolume", &Settings::SetVolume, false, false,
         Check("CheckBox7", &C::CheckBox7)),
    Int("Option", "Volume", &Settings::Volume, 20, 20, {1, 100, 1},
        Spin("CSpinEdit1", &C::CSpinEdit1)),
    // The T key also steps to 3, a gradient strip along the foot of the
    // screen, which the dialog never offered.
    Choice("Option", "TextBack", &Settings::TextBack, 0, 0, {TextBackItems, 0, 1},
           List("ComboBox5", &C::ComboBox5), 1),
    Bool("Option", "MonoChro", &Settings::MonoChro, false, false,
         Check("CheckBox13", &C::CheckBox13)),
    Choice("Effect", "iNoiseT", &Settings::iNoiseT, 0, 0, {NoiseTypeItems, 0, 1},
           List("ComboBox3", &C::ComboBox3)),
    Choice("Effect", "iNoiseC", &Settings::iNoiseC, 0, 0, {NoiseColourItems, 0, 1},
           List("ComboBox4", &C::ComboBox4)),
    Bool("Effect", "bFontSP", &Settings::bFontSP, false, false, Check("CheckBox8", &C::CheckBox8)),
    Text("Effect", "sFontNM", &Settings::sFontNM, "", "", Edit("FNComboBox1", &C::FNComboBox1)),
    Bool("Effect", "bFontBL", &Settings::bFontBL, true, true, Check("CheckBox9", &C::CheckBox9)),
    Bool("Effect", "bFontIT", &Settings::bFontIT, false, false,
         Check("CheckBox10", &C::CheckBox10)),
    Bool("Effect", "bFontUL", &Settings::bFontUL, false, false,
         Check("CheckBox11", &C::CheckBox11)),
    Int("Effect", "iFSizePer", &Settings::iFSizePer, 100, 100, {50, 200, 10},
        Spin("CSpinEdit2", &C::CSpinEdit2)),
    Int("Effect", "iTextTiming", &Settings::iTextTiming, 0, 0, {-2000, 2000, 100},
        Spin("CSpinEdit3", &C::CSpinEdit3)),
    Choice("Effect", "iBackT", &Settings::iBackT, 1, 1, {BackItems, 0, 1},
           List("ComboBox6", &C::ComboBox6)),
    Int("Transp", "bTransB", &Settings::bTransB, 0, 0, {0, 1, 1},
        Check("CheckBox14", &C::CheckBox14)),
    // The list names the opacity of the lyrics' backing; the file keeps its
    // complement in percent.
    Choice("Transp", "bTransA", &Settings::bTransA, 100, 100, {OpacityItems, 100, -10},
           List("ComboBox7", &C::ComboBox7)),
    Bool("Karaoke", "bTimeForce", &Settings::bTimeForce, true, true, Check("CBTime", &C::CBTime)),
    Bool("Karaoke", "bNoKaraoke", &Settings::bNoKaraoke, false, false,
         Check("CBNoKara", &C::CBNoKara)),
    Bool("Option", "UsePass", &Settings::UsePass, false, false,
         Check("CheckBox12", &C::CheckBox12)),
    Bool("Option", "bFRepeat", &Settings::bFRepeat, true, false,
         Check("CBoxRepeat", &C::CBoxRepeat)),
    Bool("Option", "bFRecurse", &Settings::bFRecurse, false, false,
         Check("CBoxRecurse", &C::CBoxRecurse)),
    Bool("Option", "bCdgKey", &Settings::bCdgKey, true, true, Check("CBoxCdgKey", &C::CBoxCdgKey)),
    Bool("Option", "bAllScreens", &Settings::bAllScreens, false, false,
         Check("CBoxAllScreens", &C::CBoxAllScreens)),
    Text("Option", "Password", &Settings::Password, "", "M.LYMO",
         Edit("Edit4", &C::Edit4, ControlKind::Password)),
}};

// Builds Settings from the table alone. Each key's field gets the dialog's or the saver's default,
// and fields with no key, such as iLyricOffset, keep the struct's own initialisers.
Settings DefaultsOf(bool dialog) {
  Settings s;
  for (const SettingKey& k : Table) {
    switch (k.type) {
      case SettingType::Bool:
        s.*k.boolField = (dialog ? k.dialogDefault : k.saverDefault) != 0;
        break;
      case SettingType::Int:
        s.*k.intField = dialog ? k.dialogDefault : k.saverDefault;
        break;
      case SettingType::String:
        s.*k.textField = dialog ? k.dialogText : k.saverText;
        break;
    }
  }
  return s;
}

// Uses HOME when it is set and non-empty, else the password database's home for the real user id,
// else the working folder.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return ".";
}

}  // namespace

std::string SettingsFilePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Relative values are to be ignored, so a saver started from another
  // working folder still finds the same file.
  std::string folder = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeFolder() + "/.config";
  // With XDG_CONFIG_HOME unset and HOME at /home/a, the result is /home/a/.config/ followed by
  // SettingsFileName.
  return folder + "/" + SettingsFileName;
}

// The span views the static table, so it stays valid for the whole program and keeps the writer's
// order.
std::span<const SettingKey> SettingsTable() {
  return Table;
}

// Key names match without regard to case. The first match is returned, and null when there is
// none.
const SettingKey* FindSettingKey(std::string_view key) {
  for (const SettingKey& k : Table)
    if (EqualsNoCase(k.key, key)) return &k;
  return nullptr;
}

// Only int keys have an intField, so a bool field, a null field or a field missing from the table
// gives {0, 0, 1}.
ValueRange SettingRange(int Settings::*field) {
  for (const SettingKey& k : Table)
    if (field && k.intField == field) return k.range;
  return {0, 0, 1};
}

Settings SaverDefaults() {
  return DefaultsOf(false);
}
Settings DialogDefaults() {
  return DefaultsOf(true);
}

void ReadSettingKey(const Profile& profile, const SettingKey& key, Settings& out,
                    const Settings& defaults) {
  switch (key.type) {
    case SettingType::Bool:
      // Read as a number, so "2" counts as on and "abc" as the default.
      out.*key.boolField =
          profile.ReadInteger(key.section, key.key, defaults.*key.boolField ? 1 : 0) != 0;
      break;
    case SettingType::Int:
      // The number is taken as read and is not clamped to the key's range. ClampToSpin and
      // ItemIndex deal with out-of-range values when the controls show them.
      out.*key.intField = profile.ReadInteger(key.section, key.key, defaults.*key.intField);
      break;
    case SettingType::String:
      out.*key.textField = profile.ReadString(key.section, key.key, defaults.*key.textField);
      break;
  }
}

// Each branch passes on the Profile's own result, so a failure from the store and a refused
// multi-line text look the same to WriteSettings.
bool WriteSettingKey(Profile& profile, const SettingKey& key, const Settings& values) {
  switch (key.type) {
    case SettingType::Bool:
      return profile.WriteBool(key.section, key.key, values.*key.boolField);
    case SettingType::Int:
      return profile.WriteInteger(key.section, key.key, values.*key.intField);
    case SettingType::String: {
      // A line break would end the value and start lines of its own, so a
      // file named "a\n[Option]\nUsePass=1.mp3" could set other keys. Such a
      // value cannot be stored; the write is refused instead.
      const std::string& text = values.*key.textField;
      if (text.find_first_of("\r\n") != std::string::npos) return false;
      return profile.WriteString(key.section, key.key, text);
    }
  }
  // Reached only for a type outside the three handled above, which counts as a failed write.
  return false;
}

Settings ReadSaverSettings(const std::string& path) {
  // The defaults serve both as the starting values and as each key's fallback, so a missing key
  // reads as the saver's default.
  const Settings defaults = SaverDefaults();
  Settings s = defaults;
  Profile profile(path);
  for (const SettingKey& k : Table) ReadSettingKey(profile, k, s, defaults);
  return s;
}

Settings ReadDialogSettings(const std::string& path) {
  const Settings defaults = DialogDefaults();
  // Starts from the saver's defaults so keys the dialog does not own hold saver values, while each
  // dialog key falls back to the dialog default. A file without UseMessage, for example, reads it
  // as on, and a file without bFRepeat reads it as off.
  Settings s = SaverDefaults();
  Profile profile(path);
  for (const SettingKey& k : Table)
    if (k.dialogKey) ReadSettingKey(profile, k, s, defaults);
  return s;
}

bool WriteSettings(const std::string& path, const Settings& values, std::string& error) {
  // A fresh account has no ~/.config yet; the folder holds a password file,
  // so it is made private.
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    // Permissions are set only when this call made the folder, so an existing folder keeps its
    // mode. Errors land in ec and are not reported here; any failure shows up in the writes below.
    if (std::filesystem::create_directories(folder, ec))
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  }
  // 0600 is passed for the file, which holds the password.
  Profile profile(path, 0600);
  for (const SettingKey& k : Table) {
    if (!k.dialogKey) continue;
    // Stops at the first key that cannot be written, and the keys after it are not tried. The
    // message names the file, not the key.
    if (!WriteSettingKey(profile, k, values)) {
      error = WriteRefusedText(path);
      return false;
    }
  }
  // Cleared so that a caller reusing the string after an earlier failure sees no stale text.
  error.clear();
  return true;
}

std::string WriteRefusedText(const std::string& path) {
  // The notice is translated first, then the path fills its %1 placeholder.
  return WithArgument(Translate("Notices", "%1 に書き込めません"), path);
}

}  // namespace quib
