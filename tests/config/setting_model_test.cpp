/*
 * Tests SettingModel, which holds the settings dialog as plain control fields, with its file and
 * folder choosers set as callbacks that return false when cancelled. Button1Click takes the
 * preset, or else the chooser's result, as the music. It then re-derives the lyrics file and the
 * picture folder from the files beside that music and the folder of the old music. Button2Click
 * and Button3Click fill the lyrics and picture fields. FormCreate loads the ini into the controls,
 * ToSettings converts the controls back into ranged values, and BitBtn1Click writes the file. The
 * password key filter and SpinEditValue's text parsing are tested here too.
 */
#include "config/setting_model.h"

#include <gtest/gtest.h>

#include "config/settings_file.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::TempDir;

// Replaces every "{d}" with the temporary folder, so the case tables can name paths before that
// folder exists.
std::string Expand(const std::string& text, const std::string& dir) {
  std::string out = text;
  for (size_t p; (p = out.find("{d}")) != std::string::npos;) out.replace(p, 3, dir);
  return out;
}

// One MusicChoiceTest row: files to create, controls before the choice, the music chosen, and the
// controls expected afterwards.
struct ChoiceCase {
  const char* name;
  std::vector<const char*> files;  // made under the temporary folder
  const char* oldMusic;
  const char* oldLyrics;
  const char* oldPictures;
  const char* chosen;
  const char* lyrics;    // Edit2 afterwards
  const char* pictures;  // Edit3 afterwards
  bool useMessage;       // CheckBox2 afterwards (both boxes start ticked)
  bool useGaz;           // CheckBox4 afterwards
};

class MusicChoiceTest : public testing::TestWithParam<ChoiceCase> {};

// Setting a preset means Button1Click accepts it without calling a chooser. Every case expects the
// music box ticked and Edit1 holding the chosen path.
TEST_P(MusicChoiceTest, DerivesLyricsAndPictures) {
  const ChoiceCase& c = GetParam();
  TempDir dir;
  const std::string& d = dir.path();
  for (const char* f : c.files) dir.Write(f, "");
  SettingModel model(dir.File("QUIBKARAOKE.ini"));
  model.controls.Edit1 = Expand(c.oldMusic, d);
  model.controls.Edit2 = Expand(c.oldLyrics, d);
  model.controls.Edit3 = Expand(c.oldPictures, d);
  model.controls.CheckBox2 = model.controls.CheckBox4 = true;

  model.SetPresetBGM(Expand(c.chosen, d));
  model.Button1Click();

  EXPECT_TRUE(model.BGMAccepted());
  EXPECT_TRUE(model.controls.CheckBox1);
  EXPECT_EQ(model.controls.Edit1, Expand(c.chosen, d));
  EXPECT_EQ(model.controls.Edit2, Expand(c.lyrics, d));
  EXPECT_EQ(model.controls.Edit3, Expand(c.pictures, d));
  EXPECT_EQ(model.controls.CheckBox2, c.useMessage);
  EXPECT_EQ(model.controls.CheckBox4, c.useGaz);
  // The lyrics chooser's starting folder follows the new music's folder whatever happens to the
  // lyrics, e.g. "{d}/m/" for "{d}/m/song.mp3".
  EXPECT_EQ(model.OpenDialog2InitialDir, FolderPart(Expand(c.chosen, d)));
}

// Taken together, these cases show the rules. song_t.txt wins over song.txt, and a qkaraimg folder
// beside the song replaces the pictures, written with a trailing slash. When nothing is found,
// lyrics or pictures lying in the old music's folder keep their text but lose their box, while
// those elsewhere stay ticked. Folder matching is case-sensitive. With no old music, the old
// folder is empty, so "old.txt" (no folder) and every picture folder count as lying in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MusicChoiceTest,
    testing::Values(ChoiceCase{"TimedLyricsWinAndPictureFolderFound",
                               {"m/song.mp3", "m/song.txt", "m/song_t.txt", "m/qkaraimg/a.jpg"},
                               "{d}/o/old.mp3",
                               "{d}/x/old.txt",
                               "{d}/y/",
                               "{d}/m/song.mp3",
                               "{d}/m/song_t.txt",
                               "{d}/m/qkaraimg/",
                               true,
                               true},
                    ChoiceCase{"PlainLyrics",
                               {"m/song.mp3", "m/song.txt"},
                               "{d}/o/old.mp3",
                               "{d}/x/old.txt",
                               "{d}/y/",
                               "{d}/m/song.mp3",
                               "{d}/m/song.txt",
                               "{d}/y/",
                               true,
                               true},
                    ChoiceCase{"OldSongsFilesAreDropped",
                               {"m/song.mp3"},
                               "{d}/o/old.mp3",
                               "{d}/o/old.txt",
                               "{d}/o/qkaraimg/",
                               "{d}/m/song.mp3",
                               "{d}/o/old.txt",
                               "{d}/o/qkaraimg/",
                               false,
                               false},
                    ChoiceCase{"FilesElsewhereStay",
                               {"m/song.mp3"},
                               "{d}/o/old.mp3",
                               "{d}/x/old.txt",
                               "{d}/y",
                               "{d}/m/song.mp3",
                               "{d}/x/old.txt",
                               "{d}/y",
                               true,
                               true},
                    ChoiceCase{"FolderComparisonIsCaseSensitive",
                               {"m/song.mp3"},
                               "{d}/O/old.mp3",
                               "{d}/o/old.txt",
                               "{d}/o/pics",
                               "{d}/m/song.mp3",
                               "{d}/o/old.txt",
                               "{d}/o/pics",
                               true,
                               true},
                    // No old music: no folder, so every picture folder counts as under it.
                    ChoiceCase{"EmptyOldMusicKeepsLyricsWithAFolder",
                               {"m/song.mp3"},
                               "",
                               "{d}/x/old.txt",
                               "{d}/y",
                               "{d}/m/song.mp3",
                               "{d}/x/old.txt",
                               "{d}/y",
                               true,
                               false},
                    ChoiceCase{"EmptyOldMusicDropsLyricsWithoutAFolder",
                               {"m/song.mp3"},
                               "",
                               "old.txt",
                               "",
                               "{d}/m/song.mp3",
                               "old.txt",
                               "",
                               false,
                               false},
                    ChoiceCase{"EmptyOldMusicStillFindsThePictures",
                               {"m/song.mp3", "m/qkaraimg/a.jpg"},
                               "",
                               "",
                               "",
                               "{d}/m/song.mp3",
                               "",
                               "{d}/m/qkaraimg/",
                               false,
                               true}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

// The first click has neither a preset nor ExecuteOpenDialog1, and the second has a chooser that
// returns false. Both leave Edit1 and CheckBox2 as they were and CheckBox1 unticked.
TEST(MusicChoice, CancelledChooserChangesNothing) {
  TempDir dir;
  SettingModel model(dir.File("QUIBKARAOKE.ini"));
  model.controls.Edit1 = "/o/old.mp3";
  model.controls.Edit2 = "/o/old.txt";
  model.controls.CheckBox2 = true;
  model.Button1Click();  // no chooser at all, as in the hidden dialog
  EXPECT_FALSE(model.BGMAccepted());
  model.ExecuteOpenDialog1 = [](std::string&) { return false; };
  model.Button1Click();
  EXPECT_FALSE(model.BGMAccepted());
  EXPECT_EQ(model.controls.Edit1, "/o/old.mp3");
  EXPECT_TRUE(model.controls.CheckBox2);
  EXPECT_FALSE(model.controls.CheckBox1);
}

// Without a preset, the chooser's path becomes the music, and the lyrics are derived from it even
// though it is a .wav.
TEST(MusicChoice, ChooserIsUsedWithoutAPreset) {
  TempDir dir;
  const std::string song = dir.Write("song.wav", "");
  dir.Write("song.txt", "");
  SettingModel model(dir.File("QUIBKARAOKE.ini"));
  model.ExecuteOpenDialog1 = [&](std::string& path) {
    path = song;
    return true;
  };
  model.Button1Click();
  EXPECT_TRUE(model.BGMAccepted());
  EXPECT_EQ(model.controls.Edit1, song);
  EXPECT_EQ(model.controls.Edit2, dir.File("song.txt"));
}

// Unset callbacks leave both boxes unticked. Callbacks that return true fill Edit2 and Edit3 and
// tick CheckBox2 and CheckBox4.
TEST(LyricsAndFolderChoice, TickTheirBoxOnlyWhenSomethingWasChosen) {
  SettingModel model("unused.ini");
  model.Button2Click();
  model.Button3Click();
  EXPECT_FALSE(model.controls.CheckBox2);
  EXPECT_FALSE(model.controls.CheckBox4);
  model.ExecuteOpenDialog2 = [](std::string& p) {
    p = "/l/words.txt";
    return true;
  };
  model.BrowseForFolder = [](std::string& p) {
    p = "/pics";
    return true;
  };
  model.Button2Click();
  model.Button3Click();
  EXPECT_TRUE(model.controls.CheckBox2);
  EXPECT_EQ(model.controls.Edit2, "/l/words.txt");
  EXPECT_TRUE(model.controls.CheckBox4);
  EXPECT_EQ(model.controls.Edit3, "/pics");
}

// One load-and-convert case: the ini text, the key to check, and the value ToSettings yields for
// it.
struct RoundTrip {
  const char* ini;
  const char* key;
  int written;
};

class LoadSaveTest : public testing::TestWithParam<RoundTrip> {};

// What the file holds, through the controls, to what OK writes.
TEST_P(LoadSaveTest, ControlsConvertTheValue) {
  const RoundTrip& c = GetParam();
  TempDir dir;
  SettingModel model(dir.Write("QUIBKARAOKE.ini", c.ini));
  model.FormCreate();
  const Settings s = model.ToSettings();
  const SettingKey* k = FindSettingKey(c.key);
  ASSERT_NE(k, nullptr);
  // Reads the field through the key's member pointer; a bool counts as 1 or 0.
  const int value = k->type == SettingType::Bool ? (s.*k->boolField ? 1 : 0) : s.*k->intField;
  EXPECT_EQ(value, c.written) << c.ini;
}

// bTransA ends up on a list item: 35 becomes 30 and 109 becomes 100, while anything below 10 or
// above 110, including the int extremes, becomes 110. Volume is clamped to 1 to 100 and accepts
// hex. iFSizePer is raised to 50 and iTextTiming to -2000. A list key whose value matches no item,
// such as GazStyle 9 or TextBack 3, gives -1. Empty files show the dialog's defaults.
INSTANTIATE_TEST_SUITE_P(
    Values, LoadSaveTest,
    testing::Values(RoundTrip{"[Transp]\nbTransA=5\n", "bTransA", 110},
                    RoundTrip{"[Transp]\nbTransA=30\n", "bTransA", 30},
                    RoundTrip{"[Transp]\nbTransA=35\n", "bTransA", 30},
                    RoundTrip{"[Transp]\nbTransA=200\n", "bTransA", 110},
                    RoundTrip{"[Transp]\nbTransB=2\n", "bTransB", 1},
                    RoundTrip{"[Option]\nVolume=0x32\n", "Volume", 50},
                    RoundTrip{"[Option]\nVolume=500\n", "Volume", 100},
                    RoundTrip{"[Option]\nVolume=0\n", "Volume", 1},
                    RoundTrip{"[Effect]\niFSizePer=10\n", "iFSizePer", 50},
                    RoundTrip{"[Effect]\niTextTiming=-9000\n", "iTextTiming", -2000},
                    RoundTrip{"[Option]\nGazStyle=9\n", "GazStyle", -1},
                    RoundTrip{"[Option]\nTextBack=3\n", "TextBack", -1},
                    RoundTrip{"[Transp]\nbTransA=10\n", "bTransA", 10},
                    RoundTrip{"[Transp]\nbTransA=109\n", "bTransA", 100},
                    RoundTrip{"[Transp]\nbTransA=-2147483648\n", "bTransA", 110},
                    RoundTrip{"[Transp]\nbTransA=2147483647\n", "bTransA", 110},
                    RoundTrip{"[Option]\nGazStyle=-2147483648\n", "GazStyle", -1},
                    RoundTrip{"[Effect]\niBackT=4\n", "iBackT", 4}, RoundTrip{"", "WipeStyle", 0},
                    RoundTrip{"", "UseMessage", 1},
                    RoundTrip{"[Option]\nUseAutoPitch=0\n", "UseAutoPitch", 0},
                    RoundTrip{"", "bFRecurse", 0}, RoundTrip{"", "bCdgKey", 1},
                    RoundTrip{"", "bAllScreens", 0},
                    RoundTrip{"[Option]\nbCdgKey=0\n", "bCdgKey", 0}));

// Folder play into the folders below: its own box, read into it and written from it.
TEST(LoadSave, RecurseBoxCarriesBFRecurse) {
  TempDir dir;
  SettingModel model(dir.Write("QUIBKARAOKE.ini", "[Option]\nbFRecurse=1\nbFRepeat=0\n"));
  model.FormCreate();
  EXPECT_TRUE(model.controls.CBoxRecurse);
  EXPECT_FALSE(model.controls.CBoxRepeat);
  model.controls.CBoxRecurse = false;
  std::string error;
  // BitBtn1Click returns false and fills error on failure. Each save is read back with the saver's
  // reader, so the box is seen to reach bFRecurse both ways.
  ASSERT_TRUE(model.BitBtn1Click(error)) << error;
  EXPECT_FALSE(ReadSaverSettings(dir.File("QUIBKARAOKE.ini")).bFRecurse);
  model.controls.CBoxRecurse = true;
  ASSERT_TRUE(model.BitBtn1Click(error)) << error;
  EXPECT_TRUE(ReadSaverSettings(dir.File("QUIBKARAOKE.ini")).bFRecurse);
}

// ToSettings trims spaces at both ends of Edit4 but keeps inner ones. A missing file leaves Edit4
// at the dialog's default password.
TEST(LoadSave, PasswordIsTrimmedAndDefaulted) {
  TempDir dir;
  SettingModel model(dir.Write("QUIBKARAOKE.ini", "[Option]\nPassword=  AB C \n"));
  model.FormCreate();
  model.controls.Edit4 = "  AB C  ";
  EXPECT_EQ(model.ToSettings().Password, "AB C");
  SettingModel empty(dir.File("none.ini"));
  empty.FormCreate();
  EXPECT_EQ(empty.controls.Edit4, "M.LYMO");
}

// Each chooser starts in the folder part of its path, with the trailing slash kept.
TEST(LoadSave, InitialFoldersFollowThePaths) {
  TempDir dir;
  SettingModel model(dir.Write("QUIBKARAOKE.ini", "[Option]\nBGM=/m/a.mp3\nMESSAGE=/l/a.txt\n"));
  model.FormCreate();
  EXPECT_EQ(model.OpenDialog1InitialDir, "/m/");
  EXPECT_EQ(model.OpenDialog2InitialDir, "/l/");
}

// Letters are uppercased, and digits, '.', space and backspace pass; every other key maps to 0.
// '@', '[', '`' and '{' sit just outside the letter ranges. FilterPasswordText applies the same
// rule to a whole string and keeps at most 20 characters, so 25 'x' become 20 'X'.
TEST(PasswordFilter, KeepsCapitalsDigitsStopAndSpace) {
  const struct {
    char in, out;
  } keys[] = {{'a', 'A'}, {'z', 'Z'},   {'Q', 'Q'}, {'0', '0'}, {'9', '9'}, {'.', '.'},
              {' ', ' '}, {'\b', '\b'}, {'!', 0},   {'-', 0},   {'@', 0},   {'[', 0},
              {'`', 0},   {'{', 0},     {'\t', 0},  {'\xe3', 0}};
  for (const auto& k : keys) EXPECT_EQ(Edit4KeyPress(k.in), k.out) << int(k.in);
  EXPECT_EQ(FilterPasswordText("ab-c!d 1."), "ABCD 1.");
  EXPECT_EQ(FilterPasswordText(std::string(25, 'x')), std::string(20, 'X'));
}

// Surrounding spaces are ignored. Numbers beyond the range are clamped, e.g. 150 becomes 100 and
// -5 becomes 1. Text that is not wholly a number, including one too long for an int, gives 1 here;
// an empty text gives 50 and -2000 for the other two ranges.
TEST(SpinEdit, TextBecomesANumberInRange) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"", 1},      {"abc", 1}, {"42", 42}, {" 42 ", 42},
               {"150", 100}, {"-5", 1},  {"12x", 1}, {"99999999999999999999", 1}};
  for (const auto& c : cases) EXPECT_EQ(SpinEditValue(c.text, CSpinEdit1Range), c.value) << c.text;
  EXPECT_EQ(SpinEditValue("", CSpinEdit2Range), 50);
  EXPECT_EQ(SpinEditValue("", CSpinEdit3Range), -2000);
}

}  // namespace
}  // namespace quib
