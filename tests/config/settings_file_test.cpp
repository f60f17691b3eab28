/*
 * Tests the main settings file, driven by SettingsTable. Each SettingKey there names a section and
 * key, a type, a member pointer into Settings, saver and dialog defaults, a range, and list items
 * for list controls. ReadSaverSettings and ReadDialogSettings read the same file but differ in
 * defaults and in some keys. WriteSettings merges the dialog's keys into the file and can refuse;
 * it reports a refusal through WriteRefusedText. Files the reader rejects give the defaults and
 * are not rewritten, and SettingsFilePath picks the folder from XDG_CONFIG_HOME or HOME.
 */
#include "config/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/files.h"
#include "platform/hostile_files.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::TempDir;

// Renders any field as text through its key's member pointer, so every key can be compared the
// same way; a bool becomes "1" or "0".
std::string FieldText(const Settings& s, const SettingKey& k) {
  switch (k.type) {
    case SettingType::Bool:
      return s.*k.boolField ? "1" : "0";
    case SettingType::Int:
      return std::to_string(s.*k.intField);
    case SettingType::String:
      return s.*k.textField;
  }
  // Reached only if type holds a value outside the three cases.
  return {};
}

// An unknown key name fails the test and returns an empty string, so the caller's check fails too
// instead of dereferencing null.
std::string Field(const Settings& s, const char* key) {
  const SettingKey* k = FindSettingKey(key);
  EXPECT_NE(k, nullptr) << key;
  return k ? FieldText(s, *k) : std::string();
}

// One file text read by both readers, with the field's expected text from each.
struct ReadCase {
  const char* ini;
  const char* key;
  const char* saver;   // what the saver reads
  const char* dialog;  // what the dialog reads
};

class SettingsReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReadTest, ReadsValueOrDefault) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.Write("QUIBKARAOKE.ini", c.ini);
  EXPECT_EQ(Field(ReadSaverSettings(path), c.key), c.saver) << c.ini;
  EXPECT_EQ(Field(ReadDialogSettings(path), c.key), c.dialog) << c.ini;
}

// Hex is accepted with a 0x, 0X or $ prefix, and "0x" alone or a word gives Volume's default 20. A
// nonzero bool reads as 1. When a bool is unreadable or a key is missing, each reader falls back
// to its own default: "yes" gives 0 and 1, a misplaced WipeStyle gives 1 and 0. The dialog reader
// ignores Object and keeps 200.
INSTANTIATE_TEST_SUITE_P(
    Values, SettingsReadTest,
    testing::Values(ReadCase{"[Option]\nVolume=0x32\n", "Volume", "50", "50"},
                    ReadCase{"[Option]\nVolume=0X1e\n", "Volume", "30", "30"},
                    ReadCase{"[Option]\nVolume=$1F\n", "Volume", "31", "31"},
                    ReadCase{"[Option]\nVolume=abc\n", "Volume", "20", "20"},
                    ReadCase{"[Option]\nVolume=0x\n", "Volume", "20", "20"},
                    ReadCase{"[Option]\nVolume=\n", "Volume", "20", "20"},
                    ReadCase{"[Effect]\niTextTiming=-300\n", "iTextTiming", "-300", "-300"},
                    ReadCase{"[Option]\nUseBGM=2\n", "UseBGM", "1", "1"},
                    ReadCase{"[Option]\nUseMessage=0\n", "UseMessage", "0", "0"},
                    ReadCase{"[Option]\nUseMessage=yes\n", "UseMessage", "0", "1"},
                    ReadCase{"[Setting]\nStopOnKey=0\n", "StopOnKey", "0", "0"},
                    // A key in the wrong section is not the key.
                    ReadCase{"[Setting]\nWipeStyle=0\n", "WipeStyle", "1", "0"},
                    ReadCase{"[Option]\nbFRepeat=1\n", "bFRepeat", "1", "1"},
                    ReadCase{"[Option]\nPassword=ABC 12\n", "Password", "ABC 12", "ABC 12"},
                    ReadCase{"", "Password", "", "M.LYMO"},
                    // The two hand-set keys belong to the saver only.
                    ReadCase{"[Setting]\nObject=5\n", "Object", "5", "200"},
                    ReadCase{"[Transp]\nbTransA=5\n", "bTransA", "5", "5"}));

// The ranges bound the dialog and the look keys, never the file: a value
// put there by hand is what the saver starts with.
TEST(SettingsFile, ValuesOutsideTheRangesAreReadAsTheyStand) {
  // For each dialog integer key, writes one below the minimum, one above the maximum and 99 above
  // it, and expects both readers to return the value unchanged.
  for (const SettingKey& k : SettingsTable()) {
    if (k.type != SettingType::Int || !k.dialogKey) continue;
    for (int value : {k.range.minValue - 1, k.range.maxValue + 1, k.range.maxValue + 99}) {
      TempDir dir;
      const std::string path =
          dir.Write("QUIBKARAOKE.ini", "[" + std::string(k.section) + "]\n" + k.key + "=" +
                                           std::to_string(value) + "\n");
      EXPECT_EQ(ReadSaverSettings(path).*k.intField, value) << k.key;
      EXPECT_EQ(ReadDialogSettings(path).*k.intField, value) << k.key;
    }
  }
}

// What the dialog shows and the look keys step through comes from the
// ranges and items, so they must hold the defaults and agree with each other.
TEST(SettingsTable, RangesHoldTheDefaultsAndTheItems) {
  // Item i stands for firstValue + step * i, and each such value, like both defaults, must lie
  // inside the key's range. The table holds seven list keys.
  int lists = 0;
  for (const SettingKey& k : SettingsTable()) {
    if (k.type != SettingType::Int || !k.dialogKey) continue;
    EXPECT_GT(k.range.step, 0) << k.key;
    for (int value : {k.saverDefault, k.dialogDefault}) {
      EXPECT_GE(value, k.range.minValue) << k.key;
      EXPECT_LE(value, k.range.maxValue) << k.key;
    }
    if (k.items.texts.empty()) continue;
    ++lists;
    EXPECT_EQ(k.control.kind, ControlKind::List) << k.key;
    for (size_t i = 0; i < k.items.texts.size(); ++i) {
      const int value = k.items.firstValue + k.items.step * static_cast<int>(i);
      EXPECT_GE(value, k.range.minValue) << k.key << " item " << i;
      EXPECT_LE(value, k.range.maxValue) << k.key << " item " << i;
    }
  }
  EXPECT_EQ(lists, 7);
  const ValueRange textBack = SettingRange(&Settings::TextBack);
  EXPECT_EQ(textBack.maxValue, 3);  // one past the dialog's list: the T key's gradient strip
  EXPECT_EQ(SettingRange(&Settings::bTransA).minValue, 10);
  EXPECT_EQ(SettingRange(&Settings::iBackT).maxValue, 4);
}

// A 3000-character value is cut to 2047 characters.
TEST(SettingsFile, LongStringsAreCut) {
  TempDir dir;
  const std::string path =
      dir.Write("QUIBKARAOKE.ini", "[Option]\nBGM=" + std::string(3000, 'a') + "\n");
  EXPECT_EQ(ReadSaverSettings(path).BGM, std::string(2047, 'a'));
}

// Checks every key for both an empty and a missing file. A plain Settings{} must equal
// SaverDefaults. Dialog readings are compared only for keys the dialog carries.
TEST(SettingsFile, EmptyOrMissingFileGivesEachSetOfDefaults) {
  TempDir dir;
  const std::string empty = dir.Write("empty.ini", "");
  const std::string missing = dir.File("missing.ini");
  const Settings saver = SaverDefaults(), dialog = DialogDefaults(), plain{};
  for (const std::string& path : {empty, missing}) {
    const Settings readSaver = ReadSaverSettings(path), readDialog = ReadDialogSettings(path);
    for (const SettingKey& k : SettingsTable()) {
      // The struct's own initial values are the saver's defaults too.
      EXPECT_EQ(FieldText(plain, k), FieldText(saver, k)) << k.key;
      EXPECT_EQ(FieldText(readSaver, k), FieldText(saver, k)) << k.key;
      if (k.dialogKey) {
        EXPECT_EQ(FieldText(readDialog, k), FieldText(dialog, k)) << k.key;
      }
    }
  }
  EXPECT_FALSE(saver.UseMessage);
  EXPECT_TRUE(dialog.UseMessage);
  EXPECT_EQ(dialog.WipeStyle, 0);
  EXPECT_FALSE(dialog.bFRepeat);
  EXPECT_EQ(dialog.Password, "M.LYMO");
  EXPECT_FALSE(PathExists(missing));  // reading creates nothing
}

// The text would set Volume, Password and StopOnKey, yet every hostile file reads as the saver
// defaults for every key. Writing to the last file, one byte over MaxSettingsFileBytes, is refused
// and leaves all its bytes untouched.
TEST(SettingsFile, UnreadableFileGivesTheDefaultsAndIsNeverRewritten) {
  TempDir dir;
  const std::string ini = "[Option]\nVolume=77\nPassword=MINE\n[Setting]\nStopOnKey=0\n";
  test::HostileFiles hostile(dir, ini, MaxSettingsFileBytes);
  const Settings defaults = SaverDefaults();
  for (const auto& f : hostile.files) {
    const Settings read = ReadSaverSettings(f.path);
    for (const SettingKey& k : SettingsTable())
      EXPECT_EQ(FieldText(read, k), FieldText(defaults, k)) << f.kind << ": " << k.key;
  }
  const std::string over = hostile.files.back().path;
  std::string error;
  EXPECT_FALSE(WriteSettings(over, DialogDefaults(), error));
  EXPECT_EQ(error, WriteRefusedText(over));
  const std::string left = test::ReadAll(over);
  EXPECT_EQ(left.size(), MaxSettingsFileBytes + 1);
  EXPECT_EQ(left.substr(0, ini.size()), ini);
}

// Sections and keys of an INI text, in file order.
std::vector<std::string> KeysInOrder(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[') {
      section = line.substr(1, line.size() - 2);
    } else if (auto eq = line.find('='); eq != std::string::npos) {
      out.push_back(section + "." + line.substr(0, eq));
    }
  }
  return out;
}

// The missing "conf" folder is created, and on success error is cleared, even though it started as
// "stale". The file must have mode 0600, and reading it back must give the dialog defaults for
// every dialog key.
TEST(SettingsFile, WriterWritesTheDialogKeysInItsOrderIntoAPrivateFile) {
  TempDir dir;
  const std::string path = dir.File("conf/QUIBKARAOKE.ini");  // folder made on demand
  std::string error = "stale";
  ASSERT_TRUE(WriteSettings(path, DialogDefaults(), error));
  EXPECT_EQ(error, "");
  const std::vector<std::string> expected = {"Setting.StopOnKey",
                                             "Setting.StopOnMouseMove",
                                             "Setting.StopOnMouseClick",
                                             "Option.UseBGM",
                                             "Option.BGM",
                                             "Option.UseMessage",
                                             "Option.MESSAGE",
                                             "Option.UseAutoPitch",
                                             "Option.UseGaz",
                                             "Option.Images",
                                             "Option.Debug",
                                             "Option.TimeTag",
                                             "Option.WipeStyle",
                                             "Option.GazStyle",
                                             "Option.SetVolume",
                                             "Option.Volume",
                                             "Option.TextBack",
                                             "Option.MonoChro",
                                             "Option.UsePass",
                                             "Option.bFRepeat",
                                             "Option.bFRecurse",
                                             "Option.bCdgKey",
                                             "Option.bAllScreens",
                                             "Option.Password",
                                             "Effect.iNoiseT",
                                             "Effect.iNoiseC",
                                             "Effect.bFontSP",
                                             "Effect.sFontNM",
                                             "Effect.bFontBL",
                                             "Effect.bFontIT",
                                             "Effect.bFontUL",
                                             "Effect.iFSizePer",
                                             "Effect.iTextTiming",
                                             "Effect.iBackT",
                                             "Transp.bTransB",
                                             "Transp.bTransA",
                                             "Karaoke.bTimeForce",
                                             "Karaoke.bNoKaraoke"};
  // The last three [Option] keys join their section, which comes second.
  EXPECT_EQ(KeysInOrder(test::ReadAll(path)), expected);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const Settings back = ReadDialogSettings(path);
  for (const SettingKey& k : SettingsTable())
    if (k.dialogKey) {
      EXPECT_EQ(FieldText(back, k), FieldText(DialogDefaults(), k)) << k.key;
    }
}

// Keys the dialog does not write, such as Speed, and unknown sections survive a write, and the
// saver still reads Speed as 7.
TEST(SettingsFile, WriterKeepsHandSetKeysAndOtherSections) {
  TempDir dir;
  const std::string path = dir.Write("QUIBKARAOKE.ini", "[Setting]\nSpeed=7\n[Mine]\nx=y\n");
  std::string error;
  ASSERT_TRUE(WriteSettings(path, DialogDefaults(), error));
  const std::string text = test::ReadAll(path);
  EXPECT_NE(text.find("Speed=7"), std::string::npos);
  EXPECT_NE(text.find("[Mine]"), std::string::npos);
  EXPECT_EQ(ReadSaverSettings(path).Speed, 7);
}

// Writing fails, error holds the path and the notice, and the plain file in the way keeps its
// text.
TEST(SettingsFile, RefusedWriteReportsTheFileAndWritesNothing) {
  TempDir dir;
  // A folder in the path that is a plain file: refused even for root.
  dir.Write("blocker", "not a folder");
  const std::string path = dir.File("blocker/QUIBKARAOKE.ini");
  std::string error;
  EXPECT_FALSE(WriteSettings(path, DialogDefaults(), error));
  EXPECT_EQ(error, path + " に書き込めません");
  EXPECT_EQ(test::ReadAll(dir.File("blocker")), "not a folder");
}

// The notice appends to the name as given. Non-UTF-8 bytes are not converted, "%1" in the name is
// not filled in, and an empty path gives only the notice.
TEST(SettingsFile, RefusedWriteNoticeKeepsTheFileNameByteForByte) {
  // Old code-page bytes, and the notice's own placeholder inside the name.
  for (const std::string path : {"/m/\x83\x65\x83\x58.ini", "/m/100%1.ini", "/m/%1%1", ""})
    EXPECT_EQ(WriteRefusedText(path), path + " に書き込めません") << path;
}

// Written as is, this BGM would add an [Option] line and UsePass=1. Instead the whole write is
// refused, and nothing that reads as UsePass ends up in the file.
TEST(SettingsFile, ValueWithALineBreakIsRefusedRatherThanSplitIntoKeys) {
  TempDir dir;
  const std::string path = dir.File("QUIBKARAOKE.ini");
  Settings values = DialogDefaults();
  values.BGM = "/m/a\n[Option]\nUsePass=1\r.mp3";
  std::string error;
  EXPECT_FALSE(WriteSettings(path, values, error));
  EXPECT_EQ(error, path + " に書き込めません");
  EXPECT_FALSE(ReadSaverSettings(path).UsePass);
  EXPECT_EQ(test::ReadAll(path).find("UsePass"), std::string::npos);
}

// Saves an environment variable when constructed and restores it, or unsets it if it had no value,
// when destroyed, so a test's changes do not leak into later tests. name_ is held as a bare
// pointer, so the name must outlive the guard.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  void Set(const char* value) {
    if (value)
      setenv(name_, value, 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// XDG_CONFIG_HOME is used only when it is set, non-empty and absolute; otherwise the path is
// HOME's .config folder.
TEST(SettingsFile, PathFollowsTheUsersConfigFolder) {
  EnvGuard xdg("XDG_CONFIG_HOME"), home("HOME");
  home.Set("/home/someone");
  struct Case {
    const char* xdg;
    const char* expected;
  } cases[] = {
      {"/xdg/conf", "/xdg/conf/QUIBKARAOKE.ini"},
      {nullptr, "/home/someone/.config/QUIBKARAOKE.ini"},
      {"", "/home/someone/.config/QUIBKARAOKE.ini"},
      {"relative/conf", "/home/someone/.config/QUIBKARAOKE.ini"},
  };
  for (const Case& c : cases) {
    xdg.Set(c.xdg);
    EXPECT_EQ(SettingsFilePath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

}  // namespace
}  // namespace quib
