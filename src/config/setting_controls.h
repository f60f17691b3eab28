#pragma once
// The values of the settings dialog's controls, without widgets. The
// settings table says which key each control edits and how; the key is
// noted beside each field for the reader.
#include <string>

namespace quib {

// Named after the controls. Drop-down lists hold the item index, -1 for none.
struct SettingControls {
  // frame "設定"
  bool CheckBox7 = false;  // SetVolume
  int CSpinEdit1 = 1;      // Volume
  bool CheckBox6 = false;  // Debug
  bool CheckBox5 = false;  // TimeTag
  // frame "停止条件"
  bool CheckKey = false;    // StopOnKey
  bool MouseMove = false;   // StopOnMouseMove
  bool MouseClick = false;  // StopOnMouseClick
  // page "動作オプション"
  bool CheckBox1 = false;       // UseBGM
  bool CBoxRepeat = false;      // bFRepeat
  bool CBoxRecurse = false;     // bFRecurse
  bool CBoxCdgKey = false;      // bCdgKey
  bool CBoxAllScreens = false;  // bAllScreens
  bool CheckBox3 = false;       // UseAutoPitch (kept hidden, written back)
  std::string Edit1;            // BGM
  bool CheckBox2 = false;       // UseMessage
  int ComboBox2 = -1;           // WipeStyle
  std::string Edit2;            // MESSAGE
  bool CheckBox4 = false;       // UseGaz
  bool CheckBox13 = false;      // MonoChro
  int ComboBox1 = -1;           // GazStyle
  std::string Edit3;            // Images
  int ComboBox7 = -1;           // bTransA = 100 - 10 * index
  bool CheckBox14 = false;      // bTransB
  // page "エフェクトオプション"
  int ComboBox3 = -1;       // iNoiseT
  int ComboBox4 = -1;       // iNoiseC
  int CSpinEdit3 = -2000;   // iTextTiming
  bool CheckBox9 = false;   // bFontBL
  bool CheckBox10 = false;  // bFontIT
  bool CheckBox11 = false;  // bFontUL
  int CSpinEdit2 = 50;      // iFSizePer
  bool CheckBox8 = false;   // bFontSP
  std::string FNComboBox1;  // sFontNM
  int ComboBox5 = -1;       // TextBack
  int ComboBox6 = -1;       // iBackT
  // page "難しい設定"
  bool CBTime = false;    // bTimeForce
  bool CBNoKara = false;  // bNoKaraoke
  // page "パスワード"
  bool CheckBox12 = false;  // UsePass
  std::string Edit4;        // Password
};

}  // namespace quib
