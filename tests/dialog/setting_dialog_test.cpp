/*
 * Each test drives the settings dialog TSetting against an ini file in its own temporary folder,
 * then reads the file back through Profile or the settings readers. BitBtn1Click saves and closes,
 * BitBtn2Click cancels, and key events reach the same paths. Widgets are found by object name, and
 * several tests walk SettingsTable so that each dialog key is checked against its widget's range,
 * items, loading and saving. The helpers OtherValue, WidgetValue and SetWidgetValue all spell a
 * widget's state as the file spells it, so widget values and file values can be compared directly.
 */
#include "config/setting_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <sstream>

#include "config/settings_file.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::TempDir;

// Finds a child of type W by object name; a missing or differently typed child records a non-fatal
// failure naming it and yields nullptr.
template <typename W>
W* Control(TSetting& dialog, const char* name) {
  W* w = dialog.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Takes the text before the first '=' of each line, in file order; section headers and lines
// without '=' are skipped, so "[Option]\nUseBGM=1\n" gives {"UseBGM"}, and a key written twice
// appears twice.
std::vector<std::string> KeysInOrder(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (auto eq = line.find('='); eq != std::string::npos) out.push_back(line.substr(0, eq));
  return out;
}

TEST(SettingDialog, OkOnAnEmptyFileWritesEveryDialogKeyWithTheDialogDefaults) {
  TempDir dir;
  const std::string path = dir.Write("QUIBKARAOKE.ini", "");
  TSetting dialog(path);
  dialog.BitBtn1Click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // Dialog keys in table order, then std::rotate brings the entries from index 32 onward in front
  // of index 18, so the fourteen entries at indices 18 to 31 move to the end; this needs more than
  // 32 dialog keys.
  std::vector<std::string> expected;
  for (const SettingKey& k : SettingsTable())
    if (k.dialogKey) expected.push_back(k.key);
  // [Option]'s last three keys sit at the end of their section.
  std::rotate(expected.begin() + 18, expected.begin() + 32, expected.end());
  EXPECT_EQ(KeysInOrder(test::ReadAll(path)), expected);

  Profile file(path);
  EXPECT_EQ(file.ReadString("Option", "UseMessage", ""), "1");
  EXPECT_EQ(file.ReadString("Option", "WipeStyle", ""), "0");
  EXPECT_EQ(file.ReadString("Option", "bFRepeat", ""), "0");
  EXPECT_EQ(file.ReadString("Option", "Password", ""), "M.LYMO");
  // The fallback "x" tells a key written with an empty value apart from a key that was never
  // written.
  EXPECT_EQ(file.ReadString("Effect", "sFontNM", "x"), "");
  // The written file must read back to the dialog defaults, not merely contain the keys.
  const Settings back = ReadDialogSettings(path), defaults = DialogDefaults();
  EXPECT_EQ(back.bTransA, defaults.bTransA);
  EXPECT_EQ(back.Volume, defaults.Volume);
  EXPECT_EQ(back.iBackT, defaults.iBackT);
}

// Each file holds one value, and OK writes what the widget made of it rather than the original
// text: "Volume=0x32", for instance, is written back as "50".
TEST(SettingDialog, ValuesComeBackThroughTheWidgets) {
  const struct {
    const char* ini;
    const char* section;
    const char* key;
    std::string written;
  } cases[] = {
      {"[Transp]\nbTransA=5\n", "Transp", "bTransA", "110"},
      {"[Option]\nVolume=0x32\n", "Option", "Volume", "50"},
      {"[Option]\nTextBack=2\n", "Option", "TextBack", "2"},
      {"[Option]\nBGM=/m/\x83\x65\x83\x58\x83\x67.mp3\n", "Option", "BGM",
       "/m/\x83\x65\x83\x58\x83\x67.mp3"},  // an old code-page name, left untouched
      {"[Effect]\nsFontNM=No Such Face\n", "Effect", "sFontNM", "No Such Face"},
      {"[Option]\nPassword=SECRET\n", "Option", "Password", "SECRET"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.Write("QUIBKARAOKE.ini", c.ini);
    TSetting dialog(path);
    dialog.BitBtn1Click();
    // The fallback "?" makes a key that was not written fail instead of matching an empty value.
    EXPECT_EQ(Profile(path).ReadString(c.section, c.key, "?"), c.written) << c.ini;
  }
}

TEST(SettingDialog, CancelWritesNothing) {
  TempDir dir;
  const std::string text = "[Option]\nUseBGM=1\n";
  const std::string path = dir.Write("QUIBKARAOKE.ini", text);
  TSetting dialog(path);
  // A widget changed before Cancel proves that Cancel discards edits, not merely that nothing was
  // edited.
  Control<QCheckBox>(dialog, "CheckBox1")->setChecked(false);
  Control<QPushButton>(dialog, "BitBtn2")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(test::ReadAll(path), text);

  // Cancelling against a file that does not exist must not create it.
  TSetting fresh(dir.File("none.ini"));
  fresh.BitBtn2Click();
  EXPECT_FALSE(PathExists(dir.File("none.ini")));
}

TEST(SettingDialog, RefusedWriteShowsAMessageAndStaysOpen) {
  TempDir dir;
  // "blocker" is a regular file, so a path beneath it cannot be created and the save is refused.
  dir.Write("blocker", "");
  const std::string path = dir.File("blocker/QUIBKARAOKE.ini");
  TSetting dialog(path);
  dialog.show();
  QString shown;
  // The message box is modal; read it and close it once it is up.
  std::function<void()> closeBox = [&] {
    // Polls every 10 ms until the modal box is up; the timers fire from the box's own event loop
    // while BitBtn1Click waits on it, and closeBox re-arms itself through its by-reference
    // capture.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->accept();
    } else {
      QTimer::singleShot(10, closeBox);
    }
  };
  // Queued before BitBtn1Click so that the first poll runs once the modal loop starts.
  QTimer::singleShot(0, closeBox);
  dialog.BitBtn1Click();
  EXPECT_EQ(shown.toStdString(), path + " に書き込めません");
  // After the refusal the dialog stays shown and is not accepted, so the user can fix the path and
  // try again.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// Clearing a spin's text leaves no value to parse; each spin then saves its minimum: 1, 50 and
// -2000.
TEST(SettingDialog, EmptiedSpinEditSavesItsMinimum) {
  TempDir dir;
  const std::string path = dir.Write("QUIBKARAOKE.ini", "[Option]\nVolume=40\n");
  TSetting dialog(path);
  for (const char* name : {"CSpinEdit1", "CSpinEdit2", "CSpinEdit3"})
    Control<QSpinBox>(dialog, name)->findChild<QLineEdit*>()->setText("");
  dialog.BitBtn1Click();
  const Settings back = ReadSaverSettings(path);
  EXPECT_EQ(back.Volume, 1);
  EXPECT_EQ(back.iFSizePer, 50);
  EXPECT_EQ(back.iTextTiming, -2000);
}

// Sends press events with key code 0 and the character as text, so only the widget's text handling
// sees them; no release events are sent.
void Type(QWidget* w, const QString& text) {
  for (QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
  }
}

// Lower case is raised, '!', '-' and '@' are dropped, and of 25 'q' presses only the first 20
// remain.
TEST(SettingDialog, PasswordFieldTakesCapitalsDigitsStopAndSpaceUpToTwenty) {
  TempDir dir;
  TSetting dialog(dir.File("QUIBKARAOKE.ini"));
  QLineEdit* edit = Control<QLineEdit>(dialog, "Edit4");
  edit->clear();
  Type(edit, "ab!c-1. 9@");
  EXPECT_EQ(edit->text().toStdString(), "ABC1. 9");
  edit->clear();
  Type(edit, QString(25, QChar('q')));
  EXPECT_EQ(edit->text().toStdString(), std::string(20, 'Q'));
}

TEST(SettingDialog, MusicChoiceFillsTheWidgets) {
  TempDir dir;
  const std::string song = dir.Write("m/song.mp3", "");
  dir.Write("m/song_t.txt", "");
  dir.Write("m/qkaraimg/a.jpg", "");
  TSetting dialog(dir.File("QUIBKARAOKE.ini"));
  // Replaces the file picker so no window opens; the fake reports a choice of the song path.
  dialog.Model().ExecuteOpenDialog1 = [&](std::string& p) {
    p = song;
    return true;
  };
  Control<QPushButton>(dialog, "Button1")->click();
  EXPECT_TRUE(Control<QCheckBox>(dialog, "CheckBox1")->isChecked());
  EXPECT_EQ(Control<QLineEdit>(dialog, "Edit1")->text().toStdString(), song);
  // The lyrics and picture folder are found beside the chosen song, the folder with its trailing
  // slash.
  EXPECT_EQ(Control<QLineEdit>(dialog, "Edit2")->text().toStdString(), dir.File("m/song_t.txt"));
  EXPECT_EQ(Control<QLineEdit>(dialog, "Edit3")->text().toStdString(), dir.File("m/qkaraimg/"));
  EXPECT_TRUE(Control<QCheckBox>(dialog, "CheckBox2")->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(dialog, "CheckBox4")->isChecked());
}

TEST(SettingDialog, FormHasItsCaptionPagesAndButtons) {
  TempDir dir;
  TSetting dialog(dir.File("QUIBKARAOKE.ini"));
  EXPECT_EQ(dialog.windowTitle().toStdString(), "QUIBSCREENSAVER");
  EXPECT_EQ(dialog.size(), QSize(445, 440));
  const char* pages[] = {"動作オプション", "エフェクトオプション", "難しい設定", "パスワード"};
  ASSERT_EQ(dialog.Tabs()->count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog.Tabs()->tabText(i).toStdString(), pages[i]);
  EXPECT_EQ(dialog.Tabs()->currentIndex(), 0);
  EXPECT_TRUE(Control<QPushButton>(dialog, "BitBtn1")->isDefault());
  EXPECT_EQ(Control<QComboBox>(dialog, "ComboBox7")->count(), 10);
  // isVisibleTo checks the check box is hidden on its own, even though the dialog itself is never
  // shown.
  EXPECT_FALSE(Control<QCheckBox>(dialog, "CheckBox3")->isVisibleTo(&dialog));
}

TEST(SettingDialog, EnterSavesAndEscapeCancels) {
  const struct {
    int key;
    QDialog::DialogCode result;
    bool written;
  } cases[] = {{Qt::Key_Return, QDialog::Accepted, true},
               {Qt::Key_Escape, QDialog::Rejected, false}};
  for (const auto& c : cases) {
    TempDir dir;
    TSetting dialog(dir.File("QUIBKARAOKE.ini"));
    // Shown so the key press reaches the dialog's default-button and Escape handling.
    dialog.show();
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
    EXPECT_EQ(dialog.result(), c.result) << c.key;
    // Escape must leave the file uncreated, while Return creates it through the save.
    EXPECT_EQ(PathExists(dir.File("QUIBKARAOKE.ini")), c.written) << c.key;
  }
}

std::vector<std::string> ItemTexts(const QComboBox* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->itemText(i).toStdString());
  return out;
}

// The dialog's spin edits and lists must offer what the settings table says,
// or the dialog would save values the saver does not expect.
TEST(SettingDialog, WidgetsOfferTheTablesRangesAndItems) {
  TempDir dir;
  TSetting dialog(dir.File("QUIBKARAOKE.ini"));
  int spins = 0, lists = 0;
  for (const SettingKey& k : SettingsTable()) {
    if (!k.dialogKey) continue;
    // Every dialog key must name a control, or the lookup below would have nothing to find.
    ASSERT_NE(k.control.name, nullptr) << k.key;
    QWidget* widget = dialog.findChild<QWidget*>(QString::fromLatin1(k.control.name));
    ASSERT_NE(widget, nullptr) << k.key;
    if (k.control.kind == ControlKind::Spin) {
      auto* spin = qobject_cast<QSpinBox*>(widget);
      ASSERT_NE(spin, nullptr) << k.key;
      EXPECT_EQ(spin->minimum(), k.range.minValue) << k.key;
      EXPECT_EQ(spin->maximum(), k.range.maxValue) << k.key;
      EXPECT_EQ(spin->singleStep(), k.range.step) << k.key;
      ++spins;
    }
    if (k.control.kind == ControlKind::List) {
      auto* list = qobject_cast<QComboBox*>(widget);
      ASSERT_NE(list, nullptr) << k.key;
      EXPECT_EQ(ItemTexts(list),
                std::vector<std::string>(k.items.texts.begin(), k.items.texts.end()))
          << k.key;
      ++lists;
    }
  }
  // Pins the table at exactly three spin keys and seven list keys; adding one means changing these
  // counts.
  EXPECT_EQ(spins, 3);
  EXPECT_EQ(lists, 7);
  // Spot checks against the table being wrong as a whole.
  EXPECT_EQ(Control<QSpinBox>(dialog, "CSpinEdit3")->minimum(), -2000);
  EXPECT_EQ(Control<QComboBox>(dialog, "ComboBox6")->itemText(2).toStdString(), "宇宙飛行");
}

// A value of the key other than its dialog default, as the file spells it.
std::string OtherValue(const SettingKey& k) {
  // Check boxes flip; spins take their maximum unless the default already is the maximum, then the
  // minimum; lists take the last item unless the default is at the last, then the first, with
  // ItemIndex and ItemValue mapping between stored values and positions; text keys get "/x/" plus
  // the key name, so each differs; None yields an empty string.
  switch (k.control.kind) {
    case ControlKind::Check:
      return k.dialogDefault ? "0" : "1";
    case ControlKind::Spin:
      return std::to_string(k.dialogDefault == k.range.maxValue ? k.range.minValue
                                                                : k.range.maxValue);
    case ControlKind::List: {
      const int last = static_cast<int>(k.items.texts.size()) - 1;
      return std::to_string(
          ItemValue(k.items, ItemIndex(k.items, k.dialogDefault) == last ? 0 : last));
    }
    case ControlKind::Text:
      return "/x/" + std::string(k.key);
    case ControlKind::Password:
      return "PW7";
    case ControlKind::None:
      break;
  }
  return {};
}

QWidget* WidgetOf(TSetting& dialog, const SettingKey& k) {
  QWidget* widget = dialog.findChild<QWidget*>(QString::fromLatin1(k.control.name));
  EXPECT_NE(widget, nullptr) << k.key;
  return widget;
}

// The key's value as its widget shows it, spelt as in the file.
std::string WidgetValue(TSetting& dialog, const SettingKey& k) {
  // Returns "?" for a widget of none of the known kinds, which then mismatches any file value.
  QWidget* widget = WidgetOf(dialog, k);
  if (auto* box = qobject_cast<QCheckBox*>(widget)) return box->isChecked() ? "1" : "0";
  if (auto* spin = qobject_cast<QSpinBox*>(widget)) return std::to_string(spin->value());
  // QFontComboBox is tested before QComboBox because it is one; its face name is the value, while
  // other lists store ItemValue of the current position.
  if (auto* faces = qobject_cast<QFontComboBox*>(widget)) return faces->currentText().toStdString();
  if (auto* list = qobject_cast<QComboBox*>(widget))
    return std::to_string(ItemValue(k.items, list->currentIndex()));
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
  return "?";
}

// Inverse of WidgetValue; std::stoi throws on text that is not a number, so spin and list values
// must be numeric.
void SetWidgetValue(TSetting& dialog, const SettingKey& k, const std::string& value) {
  QWidget* widget = WidgetOf(dialog, k);
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    box->setChecked(value == "1");
  } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
    spin->setValue(std::stoi(value));
  } else if (auto* faces = qobject_cast<QFontComboBox*>(widget)) {
    faces->setEditText(QString::fromStdString(value));
  } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
    list->setCurrentIndex(ItemIndex(k.items, std::stoi(value)));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(QString::fromStdString(value));
  }
}

// A key alone in the file shows in its own widget and leaves every other at
// its default, so no two keys share or swap a widget.
TEST(SettingDialog, EachKeyLoadsIntoItsOwnWidget) {
  TempDir dir;
  std::string error;
  // The defaults are written through WriteSettings so they are compared in the file's own
  // spelling.
  ASSERT_TRUE(WriteSettings(dir.File("defaults.ini"), DialogDefaults(), error));
  const Profile defaults(dir.File("defaults.ini"));
  const std::string path = dir.File("QUIBKARAOKE.ini");
  TSetting dialog(path);
  for (const SettingKey& k : SettingsTable()) {
    if (!k.dialogKey) continue;
    const std::string value = OtherValue(k);
    // A value equal to the default would let a key loading into the wrong widget go unnoticed.
    ASSERT_NE(value, defaults.ReadString(k.section, k.key, "?")) << k.key;
    // The file is rewritten with this key alone and the same dialog reloads it through FormCreate,
    // so earlier keys must be reset to defaults.
    dir.Write("QUIBKARAOKE.ini", "[" + std::string(k.section) + "]\n" + k.key + "=" + value + "\n");
    dialog.FormCreate();
    for (const SettingKey& other : SettingsTable()) {
      if (!other.dialogKey) continue;
      // Only the key's own widget may show the new value; every other widget must show its
      // default.
      EXPECT_EQ(WidgetValue(dialog, other),
                &other == &k ? value : defaults.ReadString(other.section, other.key, "?"))
          << other.key << " with " << k.key << "=" << value;
    }
  }
}

TEST(SettingDialog, EveryWidgetSavesIntoItsOwnKey) {
  TempDir dir;
  const std::string path = dir.File("QUIBKARAOKE.ini");
  TSetting dialog(path);
  // Every widget moves off its default at once, so two widgets saving into the same key would
  // leave one of the two values wrong.
  for (const SettingKey& k : SettingsTable())
    if (k.dialogKey) SetWidgetValue(dialog, k, OtherValue(k));
  dialog.BitBtn1Click();
  const Profile back(path);
  for (const SettingKey& k : SettingsTable())
    if (k.dialogKey) {
      EXPECT_EQ(back.ReadString(k.section, k.key, "?"), OtherValue(k)) << k.key;
    }
}

// The kinds whose placement is checked; containers such as tab pages and group boxes are left out.
bool IsControl(const QWidget* w) {
  return qobject_cast<const QCheckBox*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QSpinBox*>(w) || qobject_cast<const QPushButton*>(w);
}

// Every page is photographed for a look by eye, and checked for controls
// that overlap, leave the dialog or are too narrow for their caption.
TEST(SettingDialog, EveryPageLaysOutWithoutOverlap) {
  TempDir dir;
  TSetting dialog(dir.File("QUIBKARAOKE.ini"));
  dialog.show();
  for (int page = 0; page < dialog.Tabs()->count(); ++page) {
    dialog.Tabs()->setCurrentIndex(page);
    // Lets the page switch lay out before the page is grabbed and measured.
    QApplication::processEvents();
    // Saves one picture per page, numbered from 1, in the folder above QUIB_TEST_TMP.
    dialog.grab().save(QString::fromUtf8(QUIB_TEST_TMP "/../setting_page_%1.png").arg(page + 1));

    std::vector<std::pair<QWidget*, QRect>> shown;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
      // Children of another control, such as a spin box's own line edit, are skipped so a control
      // is not compared with its own parts.
      if (!IsControl(w) || !w->isVisible() || IsControl(w->parentWidget())) continue;
      // Positions are mapped into dialog coordinates so controls on different containers can be
      // compared.
      shown.emplace_back(w, QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()));
    }
    // Guards against a page that shows nothing passing every check below.
    ASSERT_GT(shown.size(), 10u);
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto& [w, r] = shown[i];
      const std::string name = (w->objectName().isEmpty() ? w->metaObject()->className()
                                                          : w->objectName().toStdString()) +
                               " on page " + std::to_string(page + 1);
      EXPECT_TRUE(dialog.rect().contains(r)) << name;
      // Only controls whose text must fit in full are held to their size hint; line edits, buttons
      // and the font list are not.
      const bool fixedText = qobject_cast<QCheckBox*>(w) || qobject_cast<QLabel*>(w) ||
                             qobject_cast<QSpinBox*>(w) ||
                             (qobject_cast<QComboBox*>(w) && !qobject_cast<QFontComboBox*>(w));
      if (fixedText) {
        EXPECT_GE(r.width(), w->sizeHint().width()) << name;
      }
      // Starting at i + 1 compares each pair once.
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(r.intersects(shown[j].second))
            << name << " overlaps " << shown[j].first->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace quib
