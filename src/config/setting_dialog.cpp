/*
 * Builds the settings dialog's Qt widgets and moves values between them and the widget-free model
 * held in model_, which reads and writes the file. Each bound widget takes its object name from
 * its key's control in the settings table. ModelToWidgets and WidgetsToModel walk that table and
 * find each widget again by that name, so a widget takes part only if Build gave it exactly that
 * name. Every button handler first copies the widgets into the model and then lets the model act.
 * The browse buttons then copy the model back, and OK closes only when the model accepts. Texts
 * read from the file are kept in loadedText, so an unedited text goes back as the same bytes.
 */
#include "config/setting_dialog.h"

#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>

#include "config/settings_file.h"
#include "platform/code_page.h"

namespace quib {

namespace {

// Used as the window title and as the title of the warning shown when OK is refused.
constexpr const char* Caption = "QUIBSCREENSAVER";
// Shown in the credits panel both as the link's text and as its target.
constexpr const char* WebAddress = "https://quib-karaoke.example.org/";

// The password is typed afresh or extended, so focusing it keeps the text unselected.
class PasswordEdit final : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  // The base handler runs first so focus is taken as usual; deselect afterwards undoes the
  // select-all that a line edit does when focus arrives by keyboard.
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    deselect();
  }
};

// Stored bytes go through DecodeToUtf8 first, since QString::fromStdString reads its argument as
// UTF-8.
QString Shown(const std::string& bytes) {
  return QString::fromStdString(DecodeToUtf8(bytes));
}

// A value read from the file may be in the old code page; as long as the
// user leaves it alone it goes back byte for byte.
std::string Stored(const QString& shown, const std::string& original) {
  // If the shown text still equals the decoding of the original, the original bytes are returned,
  // not a UTF-8 re-encoding of them. This also holds when an edit was undone by hand. Any other
  // text is stored as UTF-8.
  return shown == Shown(original) ? original : shown.toStdString();
}

// The widgets of the settings take their object name, items and range from
// the key's row in the settings table, which is what binds them.
const SettingKey& KeyNamed(const char* key) {
  // Every key name passed here must be in the settings table, because FindSettingKey's result is
  // dereferenced unchecked.
  return *FindSettingKey(key);
}

QCheckBox* NewCheck(const char* key, const QString& caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  // The object name is what Bound later looks up, so it must come from the table row.
  box->setObjectName(KeyNamed(key).control.name);
  return box;
}

QComboBox* NewList(const char* key, QWidget* parent) {
  const SettingKey& k = KeyNamed(key);
  auto* list = new QComboBox(parent);
  list->setObjectName(k.control.name);
  // Items are added in table order, so the combo box's current index is the stored number itself.
  for (const char* item : k.items.texts)
    list->addItem(QCoreApplication::translate(SettingItemContext, item));
  return list;
}

QSpinBox* NewSpin(const char* key, QWidget* parent) {
  const SettingKey& k = KeyNamed(key);
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(k.control.name);
  // The range and step also come from the table; WidgetsToModel passes the clean text through
  // SpinEditValue with this same range.
  spin->setRange(k.range.minValue, k.range.maxValue);
  spin->setSingleStep(k.range.step);
  return spin;
}

QLineEdit* NewPathEdit(const char* key, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(KeyNamed(key).control.name);
  // Read-only: the path changes only through its browse button, which lets the model choose and
  // then shows the result.
  edit->setReadOnly(true);
  return edit;
}

QPushButton* NewBrowse(const char* name, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("..."), parent);
  button->setObjectName(name);
  // With autoDefault off, a focused browse button does not take Enter, which keeps going to OK,
  // the dialog's default button.
  button->setAutoDefault(false);
  button->setFixedWidth(28);
  return button;
}

QLabel* NewLabel(const QString& text, QWidget* parent) {
  return new QLabel(text, parent);
}

// The trailing stretch keeps the widgets at their natural width on the left. Path rows pass false,
// so the edit can widen beside its button.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
  auto* row = new QHBoxLayout;
  for (QWidget* w : widgets) row->addWidget(w);
  if (stretch) row->addStretch(1);
  return row;
}

// The music chooser opens where the chosen music lies; with none chosen yet,
// or its folder gone, in the user's music folder rather than wherever the
// program happened to be started.
QString MusicChooserFolder(const std::string& initialDir) {
  // decodeName turns the stored local 8-bit path into a QString; an empty or missing folder falls
  // through to the music location.
  const QString folder = QFile::decodeName(initialDir.c_str());
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  // If the music location is not a folder either, the chooser opens in the home folder.
  return QFileInfo(music).isDir() ? music : QDir::homePath();
}

template <typename W>
W* Bound(const QWidget& dialog, const DialogControl& control) {
  // Returns null for a control with no name, or when no child has that name and type W; every case
  // in the table loops then skips the key.
  return control.name ? dialog.findChild<W*>(QString::fromLatin1(control.name)) : nullptr;
}

}  // namespace

// Widget pointers filled by Build; the widgets themselves are owned by their Qt parents, not by
// this struct.
struct TSetting::Widgets {
  QCheckBox *CheckBox7, *CheckBox6, *CheckBox5, *CheckKey, *MouseMove, *MouseClick;
  QSpinBox *CSpinEdit1, *CSpinEdit2, *CSpinEdit3;
  QCheckBox *CheckBox1, *CBoxRepeat, *CBoxRecurse, *CBoxCdgKey, *CBoxAllScreens, *CheckBox3,
      *CheckBox2, *CheckBox4, *CheckBox13, *CheckBox14;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
  QPushButton *Button1, *Button2, *Button3, *BitBtn1, *BitBtn2;
  QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox6, *ComboBox7;
  QCheckBox *CheckBox8, *CheckBox9, *CheckBox10, *CheckBox11, *CBTime, *CBNoKara, *CheckBox12;
  QFontComboBox* FNComboBox1;
  // What the file held, so untouched texts are written back unchanged.
  std::map<const SettingKey*, std::string> loadedText;
  // Edit4's text after the last accepted edit, restored when typing goes past the length limit.
  QString passwordBefore;
};

// model_ is built from the path before any widget exists, and w_ is allocated before Build fills
// it.
TSetting::TSetting(const std::string& settingsPath, QWidget* parent)
    : QDialog(parent), model_(settingsPath), w_(std::make_unique<Widgets>()) {
  setObjectName("Setting");
  setWindowTitle(QString::fromUtf8(Caption));
  QFont face;
  face.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
  face.setPixelSize(12);
  setFont(face);
  Build();
  // Translated texts may be longer than the Japanese ones, which fit this size.
  setFixedSize(QSize(445, 440).expandedTo(sizeHint()));

  // The model calls these hooks to let the user choose. Each writes the choice as local 8-bit
  // bytes with encodeName and returns false on cancel, leaving the path empty.
  model_.ExecuteOpenDialog1 = [this](std::string& path) {
    QString chosen = QFileDialog::getOpenFileName(
        this, tr("BGMファイルの選択"), MusicChooserFolder(model_.OpenDialog1InitialDir),
        tr("オーディオファイル") +
            QStringLiteral(" (*.mid *.kar *.wav *.mp3 *.mp2 *.wma *.ogg *.zip)"));
    path = QFile::encodeName(chosen).toStdString();
    return !chosen.isEmpty();
  };
  model_.ExecuteOpenDialog2 = [this](std::string& path) {
    QString chosen = QFileDialog::getOpenFileName(
        this, tr("メッセージファイルの選択"),
        QFile::decodeName(model_.OpenDialog2InitialDir.c_str()),
        tr("歌詞ファイル") + QStringLiteral(" (*.txt *.lrc *.ass *.ssa *.kar *.mid *.cdg *.zip)"));
    path = QFile::encodeName(chosen).toStdString();
    return !chosen.isEmpty();
  };
  model_.BrowseForFolder = [this](std::string& path) {
    // An empty start folder leaves the first folder shown to the file dialog.
    QString chosen = QFileDialog::getExistingDirectory(this, tr("画像フォルダの選択"), QString(),
                                                       QFileDialog::ShowDirsOnly);
    path = QFile::encodeName(chosen).toStdString();
    return !chosen.isEmpty();
  };

  // Runs last: Build has created and named every widget that ModelToWidgets looks up, and the
  // hooks exist before the model acts.
  FormCreate();
}

TSetting::~TSetting() = default;

void TSetting::Build() {
  Widgets& w = *w_;
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(6, 6, 6, 6);
  top->setSpacing(4);

  // The two frames above the pages.
  auto* frames = new QHBoxLayout;
  auto* general = new QGroupBox(tr("設定"), this);
  w.CheckBox7 = NewCheck("SetVolume", tr("再生時にボリュームを指定する"), general);
  w.CSpinEdit1 = NewSpin("Volume", general);
  w.CheckBox6 = NewCheck("Debug", tr("デバッグモード"), general);
  w.CheckBox5 = NewCheck("TimeTag", tr("タイムタグ入力"), general);
  auto* generalRows = new QVBoxLayout(general);
  generalRows->setContentsMargins(6, 2, 6, 4);
  generalRows->setSpacing(2);
  generalRows->addLayout(Row({w.CheckBox7, w.CSpinEdit1}));
  generalRows->addLayout(Row({w.CheckBox6, w.CheckBox5}));
  auto* stops = new QGroupBox(tr("停止条件"), this);
  w.CheckKey = NewCheck("StopOnKey", tr("キー入力"), stops);
  w.MouseMove = NewCheck("StopOnMouseMove", tr("マウス移動"), stops);
  w.MouseClick = NewCheck("StopOnMouseClick", tr("マウスクリック"), stops);
  auto* stopRows = new QVBoxLayout(stops);
  stopRows->setContentsMargins(6, 2, 6, 4);
  stopRows->setSpacing(2);
  stopRows->addLayout(Row({w.CheckKey, w.MouseMove}));
  stopRows->addLayout(Row({w.MouseClick}));
  frames->addWidget(general, 3);
  frames->addWidget(stops, 2);
  top->addLayout(frames);

  // Pages appear in the order of the addTab calls below; the first is made current at the end of
  // Build.
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  top->addWidget(tabs_, 1);

  // "動作オプション"
  auto* options = new QWidget;
  w.CheckBox1 = NewCheck("UseBGM", tr("BGMを鳴らす"), options);
  w.CBoxRepeat = NewCheck("bFRepeat", tr("フォルダ内連続再生"), options);
  w.CBoxRecurse = NewCheck("bFRecurse", tr("サブフォルダも"), options);
  w.CheckBox3 = NewCheck("UseAutoPitch", tr("BGMにメッセージをなんとなく合わせる"), options);
  w.CheckBox3->hide();  // no effect anywhere, but its value is kept
  w.Edit1 = NewPathEdit("BGM", options);
  w.Button1 = NewBrowse("Button1", options);
  w.CheckBox2 = NewCheck("UseMessage", tr("テキストを表示"), options);
  w.CBoxCdgKey = NewCheck("bCdgKey", tr("CD+Gの背景を透過"), options);
  w.ComboBox2 = NewList("WipeStyle", options);
  w.Edit2 = NewPathEdit("MESSAGE", options);
  w.Button2 = NewBrowse("Button2", options);
  w.CheckBox4 = NewCheck("UseGaz", tr("画像を表示"), options);
  w.CheckBox13 = NewCheck("MonoChro", tr("モノクロ化"), options);
  w.ComboBox1 = NewList("GazStyle", options);
  w.Edit3 = NewPathEdit("Images", options);
  w.Button3 = NewBrowse("Button3", options);
  // The combo box shows up to ten items before it scrolls; its index maps to bTransA as noted in
  // SettingControls.
  w.ComboBox7 = NewList("bTransA", options);
  w.ComboBox7->setMaxVisibleItems(10);
  w.CheckBox14 = NewCheck("bTransB", tr("暗透過（重い）"), options);
  w.CBoxAllScreens = NewCheck("bAllScreens", tr("ほかのモニターにも背景を表示"), options);
  auto* optionRows = new QVBoxLayout(options);
  optionRows->setContentsMargins(8, 6, 8, 6);
  optionRows->setSpacing(3);
  optionRows->addLayout(Row({w.CheckBox1, w.CBoxRepeat, w.CBoxRecurse}));
  optionRows->addLayout(Row({w.Edit1, w.Button1}, false));
  optionRows->addLayout(
      Row({w.CheckBox2, NewLabel(tr("ワイプ"), options), w.ComboBox2, w.CBoxCdgKey}));
  optionRows->addLayout(Row({w.Edit2, w.Button2}, false));
  optionRows->addLayout(
      Row({w.CheckBox4, w.CheckBox13, NewLabel(tr("スタイル"), options), w.ComboBox1}));
  optionRows->addLayout(Row({w.Edit3, w.Button3}, false));
  optionRows->addLayout(Row({NewLabel(tr("透過率："), options), w.ComboBox7, w.CheckBox14}));
  optionRows->addLayout(Row({w.CBoxAllScreens}));
  optionRows->addStretch(1);
  tabs_->addTab(options, tr("動作オプション"));

  // "エフェクトオプション"
  auto* effects = new QWidget;
  auto* noise = new QGroupBox(tr("ノイズ"), effects);
  w.ComboBox3 = NewList("iNoiseT", noise);
  w.ComboBox4 = NewList("iNoiseC", noise);
  auto* noiseRows = new QGridLayout(noise);
  noiseRows->setContentsMargins(6, 2, 6, 4);
  noiseRows->addWidget(NewLabel(tr("タイプ"), noise), 0, 0);
  noiseRows->addWidget(w.ComboBox3, 0, 1);
  noiseRows->addWidget(NewLabel(tr("カラー"), noise), 1, 0);
  noiseRows->addWidget(w.ComboBox4, 1, 1);
  auto* text = new QGroupBox(tr("テキスト"), effects);
  w.CSpinEdit3 = NewSpin("iTextTiming", text);
  w.CheckBox9 = NewCheck("bFontBL", tr("ボールド"), text);
  w.CheckBox10 = NewCheck("bFontIT", tr("イタリック"), text);
  w.CheckBox11 = NewCheck("bFontUL", tr("アンダーライン"), text);
  w.CSpinEdit2 = NewSpin("iFSizePer", text);
  w.CheckBox8 = NewCheck("bFontSP", tr("指定する"), text);
  w.FNComboBox1 = new QFontComboBox(text);
  // Built directly rather than through a helper, so the object name from the table is set by hand.
  w.FNComboBox1->setObjectName(KeyNamed("sFontNM").control.name);
  // Editable, so a face this machine lacks (or none at all) is kept as written.
  w.FNComboBox1->setEditable(true);
  w.FNComboBox1->setMaximumWidth(180);
  auto* textRows = new QVBoxLayout(text);
  textRows->setContentsMargins(6, 2, 6, 4);
  textRows->setSpacing(2);
  textRows->addLayout(
      Row({NewLabel(tr("タイミング遅延"), text), w.CSpinEdit3, NewLabel(tr("ミリ秒"), text)}));
  textRows->addLayout(Row({NewLabel(tr("文字サイズ"), text), w.CSpinEdit2, NewLabel("%", text)}));
  textRows->addLayout(Row({w.CheckBox9, w.CheckBox10}));
  textRows->addLayout(Row({w.CheckBox11}));
  textRows->addLayout(Row({w.CheckBox8}));
  textRows->addWidget(w.FNComboBox1);
  auto* textBack = new QGroupBox(tr("テキスト背景"), effects);
  w.ComboBox5 = NewList("TextBack", textBack);
  auto* textBackRow = new QHBoxLayout(textBack);
  textBackRow->setContentsMargins(6, 2, 6, 4);
  textBackRow->addWidget(NewLabel(tr("タイプ"), textBack));
  textBackRow->addWidget(w.ComboBox5, 1);
  auto* back = new QGroupBox(tr("背景"), effects);
  w.ComboBox6 = NewList("iBackT", back);
  auto* backRow = new QHBoxLayout(back);
  backRow->setContentsMargins(6, 2, 6, 4);
  backRow->addWidget(NewLabel(tr("タイプ"), back));
  backRow->addWidget(w.ComboBox6, 1);
  auto* effectColumns = new QHBoxLayout(effects);
  effectColumns->setContentsMargins(6, 4, 6, 4);
  auto* left = new QVBoxLayout;
  left->addWidget(noise);
  left->addWidget(textBack);
  left->addWidget(back);
  left->addStretch(1);
  effectColumns->addLayout(left, 1);
  effectColumns->addWidget(text, 1, Qt::AlignTop);
  tabs_->addTab(effects, tr("エフェクトオプション"));

  // "難しい設定"
  auto* advanced = new QWidget;
  auto* timeGroup = new QGroupBox(tr("タイムタグ"), advanced);
  w.CBTime = NewCheck("bTimeForce", tr("擬似追っかけする。"), timeGroup);
  (new QVBoxLayout(timeGroup))->addWidget(w.CBTime);
  auto* karaokeGroup = new QGroupBox(tr("カラオケタグ＆「伺か」タグ"), advanced);
  w.CBNoKara = NewCheck("bNoKaraoke", tr("追っかけしない。"), karaokeGroup);
  (new QVBoxLayout(karaokeGroup))->addWidget(w.CBNoKara);
  auto* advancedRows = new QVBoxLayout(advanced);
  advancedRows->addWidget(timeGroup);
  advancedRows->addWidget(karaokeGroup);
  advancedRows->addStretch(1);
  tabs_->addTab(advanced, tr("難しい設定"));

  // "パスワード"
  auto* passwordPage = new QWidget;
  auto* passwordGroup = new QGroupBox(tr("独自方式パスワード"), passwordPage);
  w.CheckBox12 = NewCheck("UsePass", tr("使用する"), passwordGroup);
  w.Edit4 = new PasswordEdit(passwordGroup);
  w.Edit4->setObjectName(KeyNamed("Password").control.name);
  QFont passwordFace(QStringLiteral("Arial"));
  passwordFace.setBold(true);
  passwordFace.setPixelSize(15);
  w.Edit4->setFont(passwordFace);
  // The password is typed on the saver's bare key codes, never composed.
  w.Edit4->setAttribute(Qt::WA_InputMethodEnabled, false);
  // Each character is passed through Edit4KeyPress, and results of 0 or '\b' are dropped, so kept
  // holds what may be typed. Example: suppose the stored text is at the limit and one allowed
  // character is typed. Then kept is one longer than both the limit and passwordBefore, so the old
  // text is restored and the cursor moves back by the one added character.
  connect(w.Edit4, &QLineEdit::textEdited, this, [this](const QString& edited) {
    QLineEdit* edit = w_->Edit4;
    const std::string typed = edited.toStdString();
    std::string kept;
    for (char c : typed)
      if (char k = Edit4KeyPress(c); k != 0 && k != '\b') kept += k;
    // Typing past the limit is refused rather than cutting off the end; a
    // longer password put into the file by hand stays as it is until edited.
    const bool tooLong = static_cast<int>(kept.size()) > PasswordMaxLength &&
                         kept.size() > w_->passwordBefore.toStdString().size();
    if (tooLong) {
      const int cursor = edit->cursorPosition();
      edit->setText(w_->passwordBefore);
      const int added = static_cast<int>(edited.size() - w_->passwordBefore.size());
      edit->setCursorPosition(std::max(0, cursor - added));
    } else if (kept != typed) {
      const std::string before = edited.left(edit->cursorPosition()).toStdString();
      int cursor = 0;
      for (char c : before)
        if (char k = Edit4KeyPress(c); k != 0 && k != '\b') ++cursor;
      edit->setText(QString::fromStdString(kept));
      edit->setCursorPosition(cursor);
    }
    // Updated after every edit, including a restore, so the next comparison starts from what is
    // shown.
    w_->passwordBefore = edit->text();
  });
  auto* passwordRows = new QVBoxLayout(passwordGroup);
  passwordRows->addWidget(w.CheckBox12);
  passwordRows->addWidget(w.Edit4);
  auto* passwordPageRows = new QVBoxLayout(passwordPage);
  passwordPageRows->addWidget(passwordGroup);
  passwordPageRows->addStretch(1);
  tabs_->addTab(passwordPage, tr("パスワード"));
  tabs_->setCurrentIndex(0);

  // Credits and the buttons.
  auto* bottom = new QHBoxLayout;
  auto* credits = new QFrame(this);
  credits->setObjectName("Panel1");
  credits->setAutoFillBackground(true);
  QPalette white = credits->palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  credits->setPalette(white);
  credits->setFrameShape(QFrame::StyledPanel);
  auto* mascot = new QLabel(credits);
  mascot->setObjectName("Image1");
  mascot->setFixedSize(64, 64);
  mascot->setScaledContents(true);
  // If the resource fails to load, the label is left without a picture.
  if (QImage sprite(QStringLiteral(":/mascot.png")); !sprite.isNull()) {
    // The sprite's top-left pixel is its see-through colour, as on the saver.
    QPixmap pixmap = QPixmap::fromImage(sprite);
    // Pixels of the top-left pixel's colour go into the mask and are not drawn.
    pixmap.setMask(
        QBitmap::fromImage(sprite.createMaskFromColor(sprite.pixel(0, 0), Qt::MaskInColor)));
    mascot->setPixmap(pixmap);
  }
  auto* product = new QLabel(tr("QUIBカラオケスクリーンセーバー"), credits);
  QFont bold = product->font();
  bold.setBold(true);
  product->setFont(bold);
  auto* version = new QLabel(QStringLiteral("Version 1.0"), credits);
  version->setObjectName("LabelVersion");
  auto* credit =
      new QLabel(QStringLiteral("Written for the Linux desktop by the QUIB team"), credits);
  auto* link = new QLabel(
      QStringLiteral("<a href=\"%1\">%1</a>").arg(QString::fromLatin1(WebAddress)), credits);
  link->setObjectName("URLLabel1");
  link->setOpenExternalLinks(true);
  auto* creditText = new QVBoxLayout;
  creditText->setSpacing(1);
  creditText->addWidget(product);
  creditText->addWidget(version);
  creditText->addWidget(credit);
  creditText->addWidget(link);
  auto* creditRow = new QHBoxLayout(credits);
  creditRow->setContentsMargins(4, 4, 4, 4);
  creditRow->addWidget(mascot, 0, Qt::AlignTop);
  creditRow->addLayout(creditText, 1);
  bottom->addWidget(credits, 1);

  w.BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", this);
  w.BitBtn1->setObjectName("BitBtn1");
  // Enter anywhere in the dialog presses OK.
  w.BitBtn1->setDefault(true);
  w.BitBtn2 =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("キャンセル"), this);
  w.BitBtn2->setObjectName("BitBtn2");
  w.BitBtn2->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(w.BitBtn1);
  buttons->addWidget(w.BitBtn2);
  bottom->addLayout(buttons);
  top->addLayout(bottom);

  // Every handler below runs the model's step of the same name between copies of the widget
  // values.
  connect(w.BitBtn1, &QPushButton::clicked, this, &TSetting::BitBtn1Click);
  connect(w.BitBtn2, &QPushButton::clicked, this, &TSetting::BitBtn2Click);
  connect(w.Button1, &QPushButton::clicked, this, &TSetting::Button1Click);
  connect(w.Button2, &QPushButton::clicked, this, &TSetting::Button2Click);
  connect(w.Button3, &QPushButton::clicked, this, &TSetting::Button3Click);
}

void TSetting::ModelToWidgets() {
  Widgets& w = *w_;
  const SettingControls& c = model_.controls;
  // One pass over the settings table; keys with ControlKind::None have no widget.
  for (const SettingKey& k : SettingsTable()) {
    const DialogControl& d = k.control;
    switch (d.kind) {
      case ControlKind::None:
        break;
      case ControlKind::Check:
        if (auto* box = Bound<QCheckBox>(*this, d)) box->setChecked(c.*d.check);
        break;
      case ControlKind::Spin:
        if (auto* spin = Bound<QSpinBox>(*this, d)) spin->setValue(c.*d.number);
        break;
      case ControlKind::List:
        if (auto* list = Bound<QComboBox>(*this, d)) list->setCurrentIndex(c.*d.number);
        break;
      case ControlKind::Text:
        // Recorded on every load, so after a browse the model's new value becomes the original
        // that WidgetsToModel compares against.
        w.loadedText[&k] = c.*d.text;
        // The font combo box is tried first because it is not a QLineEdit.
        if (auto* faces = Bound<QFontComboBox>(*this, d))
          faces->setEditText(Shown(c.*d.text));
        else if (auto* edit = Bound<QLineEdit>(*this, d))
          edit->setText(Shown(c.*d.text));
        break;
      case ControlKind::Password:
        if (auto* edit = Bound<QLineEdit>(*this, d)) {
          // The password is shown from its bytes as UTF-8 without DecodeToUtf8. passwordBefore is
          // reset to match, so the length check starts from the loaded text.
          edit->setText(QString::fromStdString(c.*d.text));
          w.passwordBefore = edit->text();
        }
        break;
    }
  }
}

void TSetting::WidgetsToModel() {
  const Widgets& w = *w_;
  SettingControls& c = model_.controls;
  for (const SettingKey& k : SettingsTable()) {
    const DialogControl& d = k.control;
    switch (d.kind) {
      case ControlKind::None:
        break;
      case ControlKind::Check:
        if (auto* box = Bound<QCheckBox>(*this, d)) c.*d.check = box->isChecked();
        break;
      case ControlKind::Spin:
        if (auto* spin = Bound<QSpinBox>(*this, d))
          c.*d.number = SpinEditValue(spin->cleanText().toStdString(), k.range);
        break;
      case ControlKind::List:
        if (auto* list = Bound<QComboBox>(*this, d)) c.*d.number = list->currentIndex();
        break;
      case ControlKind::Text: {
        const auto loaded = w.loadedText.find(&k);
        // A text never loaded falls back to the model's current value as its original.
        const std::string& original = loaded != w.loadedText.end() ? loaded->second : c.*d.text;
        if (auto* faces = Bound<QFontComboBox>(*this, d))
          c.*d.text = Stored(faces->currentText(), original);
        else if (auto* edit = Bound<QLineEdit>(*this, d))
          c.*d.text = Stored(edit->text(), original);
        break;
      }
      case ControlKind::Password:
        // Unlike other texts, the password is always stored as UTF-8 with no byte-for-byte
        // fallback.
        if (auto* edit = Bound<QLineEdit>(*this, d)) c.*d.text = edit->text().toStdString();
        break;
    }
  }
}

void TSetting::FormCreate() {
  // The model loads its values first, then the widgets show them.
  model_.FormCreate();
  ModelToWidgets();
}

void TSetting::BitBtn1Click() {
  WidgetsToModel();
  std::string error;
  // On refusal the model's error text is shown and the dialog stays open; the model already holds
  // the widget values.
  if (!model_.BitBtn1Click(error)) {
    QMessageBox::warning(this, QString::fromUtf8(Caption), QString::fromStdString(error));
    return;
  }
  accept();
}

void TSetting::BitBtn2Click() {
  reject();
}

void TSetting::Button1Click() {
  // Copying out first keeps edits in other widgets when the model changes a value. Copying back
  // afterwards shows the chosen path.
  WidgetsToModel();
  model_.Button1Click();
  ModelToWidgets();
}

void TSetting::Button2Click() {
  // Same round trip as Button1Click, for the model's second chooser.
  WidgetsToModel();
  model_.Button2Click();
  ModelToWidgets();
}

void TSetting::Button3Click() {
  // Same round trip, for the model's third button.
  WidgetsToModel();
  model_.Button3Click();
  ModelToWidgets();
}

}  // namespace quib
