/*
 * Tests the interface language and its texts. It checks how locale names and the LC_ALL,
 * LC_MESSAGES and LANG variables select Japanese or English, that the English .qm resource loads
 * and translates, and that notices, usage text, the settings dialog and the music chooser show the
 * right language. The untranslated source texts are Japanese; English comes only from an installed
 * translator. EnglishTranslation scopes that translator to one test, so later tests see the
 * application untranslated again. EnvValue likewise restores one environment variable.
 */
#include "shell/translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <cstdlib>
#include <functional>
#include <optional>

#include "config/setting_dialog.h"
#include "config/settings_file.h"
#include "lyrics/exports.h"
#include "lyrics/lyric_state.h"
#include "platform/translate.h"
#include "shell/run_mode.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::TempDir;

// Only a language part of exactly "ja", or the alias "japanese", selects Japanese. Territory,
// codeset and @modifier are ignored. Names such as "jv" and "jam" merely begin with j, and an
// empty name means English.
TEST(Translations, LanguageOfALocaleName) {
  const struct {
    const char* locale;
    UiLanguage language;
  } cases[] = {
      {"ja_JP.UTF-8", UiLanguage::Japanese},
      {"ja_JP.eucJP", UiLanguage::Japanese},
      {"ja_JP", UiLanguage::Japanese},
      {"ja", UiLanguage::Japanese},
      {"ja.UTF-8", UiLanguage::Japanese},
      {"ja_JP@cjknarrow", UiLanguage::Japanese},
      {"japanese", UiLanguage::Japanese},  // the C library's old alias
      {"C", UiLanguage::English},
      {"C.UTF-8", UiLanguage::English},
      {"POSIX", UiLanguage::English},
      {"en_US.UTF-8", UiLanguage::English},
      {"de_DE", UiLanguage::English},
      {"zh_CN.UTF-8", UiLanguage::English},
      {"jv_ID", UiLanguage::English},  // Javanese: only the whole language counts
      {"jam", UiLanguage::English},
      {"", UiLanguage::English},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageForLocale(c.locale), c.language) << c.locale;
}

// The first non-null, non-empty value among LC_ALL, LC_MESSAGES and LANG wins, so an empty LC_ALL
// falls through to LC_MESSAGES. If all three are empty or null, the result is "C".
TEST(Translations, MessagesFollowLcAllThenLcMessagesThenLang) {
  const struct {
    const char *all, *messages, *lang;
    const char* name;
  } cases[] = {
      {"ja_JP.UTF-8", "en_US.UTF-8", "de_DE", "ja_JP.UTF-8"},
      {"", "en_US.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8"},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "ja_JP.UTF-8"},
      {nullptr, "", "ja_JP.UTF-8", "ja_JP.UTF-8"},
      {nullptr, nullptr, "de_DE", "de_DE"},
      {nullptr, nullptr, nullptr, "C"},
      {"", "", "", "C"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessagesLocaleName(c.all, c.messages, c.lang), c.name) << c.name;
}

// The English translation on the application for as long as the object lives.
class EnglishTranslation {
 public:
  // The && means installTranslator is attempted only after a successful load. loaded_ is true only
  // when both steps succeed.
  EnglishTranslation() {
    loaded_ = translator_.load(QString::fromLatin1(EnglishTranslationResource)) &&
              QCoreApplication::installTranslator(&translator_);
  }
  ~EnglishTranslation() { QCoreApplication::removeTranslator(&translator_); }
  bool loaded() const { return loaded_; }

 private:
  QTranslator translator_;
  bool loaded_ = false;
};

TEST(Translations, TheEnglishTranslationIsCompiledIntoTheResources) {
  QFile qm(QString::fromLatin1(EnglishTranslationResource));
  ASSERT_TRUE(qm.open(QIODevice::ReadOnly));
  QTranslator translator;
  ASSERT_TRUE(translator.load(QString::fromLatin1(EnglishTranslationResource)));
  EXPECT_EQ(translator.language().toStdString(), "en");
  EXPECT_EQ(translator.translate("Notices", "%1 に書き込めません").toStdString(),
            "Cannot write to %1");
  EXPECT_EQ(translator.translate("SettingItems", "宇宙飛行").toStdString(), "Space flight");
}

// Japanese readers keep the Japanese texts of the code and get the usage,
// the one English text, in Japanese; everyone else gets English.
TEST(Translations, EachLanguageGetsItsOwnTexts) {
  // The helper finds translators as children of qApp. It therefore relies on InstallUserLanguage
  // parenting them there, and deletes them after removing them.
  const auto removeAll = [] {
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  };
  // Japanese installs a translation only for the usage text: notices keep their source text while
  // the usage becomes Japanese.
  ASSERT_TRUE(InstallUserLanguage(*qApp, UiLanguage::Japanese));
  EXPECT_EQ(Translate("Notices", "%1 に書き込めません"), "%1 に書き込めません");
  const std::string japanese = "使い方: quibkaraoke [スイッチ]\n";
  EXPECT_EQ(UsageText("quibkaraoke").substr(0, japanese.size()), japanese);
  removeAll();

  ASSERT_TRUE(InstallUserLanguage(*qApp, UiLanguage::English));
  EXPECT_EQ(Translate("Notices", "%1 に書き込めません"), "Cannot write to %1");
  // 28 is the length of "Usage: quibkaraoke [switch]\n".
  EXPECT_EQ(UsageText("quibkaraoke").substr(0, 28), "Usage: quibkaraoke [switch]\n");
  // Leave the application as the other tests expect it: no translation.
  removeAll();
  EXPECT_EQ(Translate("Notices", "%1 に書き込めません"), "%1 に書き込めません");
}

TEST(Translations, RefusedWriteNoticesInBothLanguages) {
  TempDir dir;
  // A file name in an old code page, and one that holds the placeholder itself.
  const std::string oddName = dir.File("\x83\x65%1.ini");
  const std::string lyricsTarget = dir.File("missing/song_plain.txt");
  LyricState lyrics;
  lyrics.LyricLines = {"a"};

  // The export target is derived from song.mp3 as song_plain.txt. Its folder does not exist, so
  // the export fails, and the notice names that derived path.
  EXPECT_EQ(WriteRefusedText(oddName), oddName + " に書き込めません");
  EXPECT_EQ(ExportPlainText(dir.File("missing/song.mp3"), lyrics).message,
            lyricsTarget + " に書き込めません");

  EnglishTranslation english;
  ASSERT_TRUE(english.loaded());
  EXPECT_EQ(WriteRefusedText(oddName), "Cannot write to " + oddName);
  EXPECT_EQ(ExportPlainText(dir.File("missing/song.mp3"), lyrics).message,
            "Cannot write to " + lyricsTarget);
  // A folder in the path that is a plain file.
  const std::string blocked = dir.File("blocker/QUIBKARAOKE.ini");
  // A plain file named "blocker" stands where a folder is needed. WriteSettings therefore returns
  // false and fills error with the translated notice.
  dir.Write("blocker", "");
  std::string error;
  EXPECT_FALSE(WriteSettings(blocked, DialogDefaults(), error));
  EXPECT_EQ(error, "Cannot write to " + blocked);
}

// A text the user sees in the dialog: a control's caption, a tab's title or
// a list's item, in Japanese (no translation, as on a Japanese desktop) and
// in English.
struct ShownText {
  const char* control;  // object name, or "tab" for the page control
  int index;            // tab or list item
  const char* japanese;
  const char* english;
};

// Each row names one control and one index. Tab rows use the index as the page number; combo-box
// rows use it as the item number.
constexpr ShownText DialogTexts[] = {
    {"CheckBox1", 0, "BGMを鳴らす", "Play music"},
    {"CBoxRepeat", 0, "フォルダ内連続再生", "Play the whole folder"},
    {"CBoxRecurse", 0, "サブフォルダも", "Subfolders too"},
    {"CheckKey", 0, "キー入力", "Key press"},
    {"CheckBox7", 0, "再生時にボリュームを指定する", "Set the volume on playing"},
    {"CBNoKara", 0, "追っかけしない。", "Do not colour word by word."},
    {"BitBtn2", 0, "キャンセル", "Cancel"},
    {"tab", 0, "動作オプション", "Options"},
    {"tab", 2, "難しい設定", "Advanced"},
    {"tab", 3, "パスワード", "Password"},
    {"ComboBox6", 1, "（ランダム）", "(Random)"},
    {"ComboBox6", 2, "宇宙飛行", "Space flight"},
    {"ComboBox1", 3, "センター（拡散）", "Centre (scatter)"},
    {"ComboBox7", 0, " 0%（軽い）", " 0% (fast)"},
    {"ComboBox7", 1, "10%", "10%"},
};

// The function reads a tab title, a combo-box item or a button caption. For a missing control it
// returns a marker naming that control, so the comparison fails visibly instead of crashing.
QString TextOf(TSetting& dialog, const ShownText& t) {
  if (std::string_view(t.control) == "tab") return dialog.Tabs()->tabText(t.index);
  QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(t.control));
  if (auto* list = qobject_cast<QComboBox*>(w)) return list->itemText(t.index);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  return QStringLiteral("<no control %1>").arg(QString::fromLatin1(t.control));
}

// The ranges are CJK symbols with kana, CJK unified ideographs, and halfwidth/fullwidth forms. Any
// character from them counts as Japanese left in the text.
bool HasJapanese(const QString& text) {
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
        (u >= 0xFF00 && u <= 0xFFEF))
      return true;
  }
  return false;
}

// Every text the dialog shows, but the font list (the names of the installed faces).
std::vector<QString> EveryShownText(TSetting& dialog) {
  std::vector<QString> texts{dialog.windowTitle()};
  for (int i = 0; i < dialog.Tabs()->count(); ++i) texts.push_back(dialog.Tabs()->tabText(i));
  for (auto* w : dialog.findChildren<QLabel*>()) texts.push_back(w->text());
  for (auto* w : dialog.findChildren<QAbstractButton*>()) texts.push_back(w->text());
  for (auto* w : dialog.findChildren<QGroupBox*>()) texts.push_back(w->title());
  for (auto* w : dialog.findChildren<QComboBox*>()) {
    // The font list is skipped because it shows the installed faces' own names, which may be
    // Japanese.
    if (w->objectName() == QLatin1String("FNComboBox1")) continue;
    for (int i = 0; i < w->count(); ++i) texts.push_back(w->itemText(i));
  }
  return texts;
}

// Captions narrower than their text are cut off; each page is laid out when
// shown. The "..." buttons are narrower than a button's usual width on purpose.
void ExpectNothingCutOff(TSetting& dialog, const char* language) {
  // Each page is made current and events are processed, so its widgets are visible and laid out
  // before their widths are compared with their size hints.
  for (int page = 0; page < dialog.Tabs()->count(); ++page) {
    dialog.Tabs()->setCurrentIndex(page);
    QApplication::processEvents();
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
      // Widgets with a fixed width, such as the "..." buttons, are sized on purpose and so are
      // exempt.
      const bool fixedWidth = w->minimumWidth() == w->maximumWidth();
      if (!w->isVisible() || fixedWidth ||
          !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
            qobject_cast<QComboBox*>(w)))
        continue;
      EXPECT_GE(w->width(), w->sizeHint().width())
          << language << ", page " << page << ": " << w->objectName().toStdString() << " "
          << (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text().toStdString() : "");
    }
  }
  dialog.Tabs()->setCurrentIndex(0);
}

TEST(Translations, SettingsDialogWithoutATranslationIsJapaneseAsAlways) {
  TempDir dir;
  TSetting dialog(dir.File("QUIBKARAOKE.ini"));
  dialog.show();
  for (const ShownText& t : DialogTexts)
    EXPECT_EQ(TextOf(dialog, t).toStdString(), t.japanese) << t.control << " " << t.index;
  // Untranslated, the dialog keeps exactly 445x440. In English it may only grow.
  EXPECT_EQ(dialog.size(), QSize(445, 440));
  ExpectNothingCutOff(dialog, "Japanese");
}

TEST(Translations, SettingsDialogInEnglishHasNoJapaneseLeftAndNothingCutOff) {
  EnglishTranslation english;
  ASSERT_TRUE(english.loaded());
  TempDir dir;
  TSetting dialog(dir.File("QUIBKARAOKE.ini"));
  dialog.show();
  for (const ShownText& t : DialogTexts)
    EXPECT_EQ(TextOf(dialog, t).toStdString(), t.english) << t.control << " " << t.index;
  for (const QString& text : EveryShownText(dialog))
    EXPECT_FALSE(HasJapanese(text)) << text.toStdString();
  EXPECT_GE(dialog.width(), 445);
  EXPECT_GE(dialog.height(), 440);
  ExpectNothingCutOff(dialog, "English");
}

class EnvValue {
 public:
  // The variable's earlier value, if any, is saved. The destructor restores it, or unsets the
  // variable if it had none.
  EnvValue(const char* name, const std::string& value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    setenv(name, value.c_str(), 1);
  }
  ~EnvValue() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Opens the music chooser from "..." and reads where it starts and what it offers.
struct ChooserView {
  std::string folder;
  QStringList filters;
};
// The click runs the chooser modally and does not return until the chooser closes. The zero-delay
// timer queued before the click therefore fires inside the chooser's event loop. It retries every
// 10 ms until the active modal widget is a QFileDialog, then reads the folder and filters and
// rejects the chooser, which ends the click.
ChooserView OpenMusicChooser(TSetting& dialog) {
  ChooserView seen;
  std::function<void()> readAndClose = [&] {
    if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      seen.folder = chooser->directory().absolutePath().toStdString();
      seen.filters = chooser->nameFilters();
      chooser->reject();
    } else {
      QTimer::singleShot(10, readAndClose);
    }
  };
  QTimer::singleShot(0, readAndClose);
  dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
  return seen;
}

// user-dirs.dirs under XDG_CONFIG_HOME names the Music folder. The chooser starts in the BGM
// file's folder only when that folder exists; an empty BGM or a missing folder starts it in Music.
TEST(Translations, MusicChooserStartsInTheMusicFolderUnlessTheChosenFolderExists) {
  TempDir dir;
  dir.Write("songs/a.mp3", "");
  dir.Write("config/user-dirs.dirs", "XDG_MUSIC_DIR=\"" + dir.File("Music") + "\"\n");
  dir.Write("Music/b.mp3", "");
  EnvValue config("XDG_CONFIG_HOME", dir.File("config"));
  const struct {
    std::string bgm;
    std::string folder;
  } cases[] = {
      {"", dir.File("Music")},
      {dir.File("songs/a.mp3"), dir.File("songs")},
      {dir.File("gone/a.mp3"), dir.File("Music")},
  };
  for (const auto& c : cases) {
    // The settings file is rewritten for each row, and a new dialog reads it.
    const std::string ini = dir.Write("QUIBKARAOKE.ini", "[Option]\nBGM=" + c.bgm + "\n");
    TSetting dialog(ini);
    dialog.show();
    const ChooserView seen = OpenMusicChooser(dialog);
    EXPECT_EQ(seen.folder, c.folder) << c.bgm;
    ASSERT_FALSE(seen.filters.isEmpty());
    EXPECT_EQ(seen.filters.first().toStdString(),
              "オーディオファイル (*.mid *.kar *.wav *.mp3 *.mp2 *.wma *.ogg *.zip)");
  }

  // With the English translator installed, only the filter's label changes. The file patterns stay
  // the same.
  EnglishTranslation english;
  ASSERT_TRUE(english.loaded());
  TSetting dialog(dir.File("none.ini"));
  dialog.show();
  const ChooserView seen = OpenMusicChooser(dialog);
  ASSERT_FALSE(seen.filters.isEmpty());
  EXPECT_EQ(seen.filters.first().toStdString(),
            "Audio files (*.mid *.kar *.wav *.mp3 *.mp2 *.wma *.ogg *.zip)");
}

}  // namespace
}  // namespace quib
