/*
 * Tests the key mapping helpers. VirtualKeyFromQt maps a Qt key plus modifiers to a virtual key
 * code. VirtualKeyFromKeysyms maps the two keysyms of a physical key, together with the Qt key it
 * typed, for bracket keys typed directly or through AltGr. CtrlHeld decides whether Ctrl is among
 * the modifiers. A result of 0 means the key has no virtual code.
 */
#include "shell/key_mapping.h"

#include <gtest/gtest.h>

#include "input/virtual_keys.h"

namespace quib {
namespace {

// One table row: the Qt key, the modifiers reported with it, and the virtual key expected (0 for
// none).
struct MappingCase {
  int qtKey;
  Qt::KeyboardModifiers mods;
  int vk;
};

TEST(KeyMapping, QtKeysToVirtualKeys) {
  const Qt::KeyboardModifiers none;
  const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
  // The keypad modifier turns digits into numpad codes and the period into VkDecimal. It leaves
  // the arrows and Enter on their usual codes. Shift and Ctrl do not change letters, digits or
  // function keys. Comma, Exclam and F13 have no code.
  for (const MappingCase& c : {
           MappingCase{Qt::Key_A, none, VkA},
           MappingCase{Qt::Key_Z, Qt::ShiftModifier, VkZ},
           MappingCase{Qt::Key_P, Qt::ControlModifier, VkP},
           MappingCase{Qt::Key_0, none, Vk0},
           MappingCase{Qt::Key_9, none, Vk9},
           MappingCase{Qt::Key_4, pad, VkNumpad4},
           MappingCase{Qt::Key_0, pad, VkNumpad0},
           MappingCase{Qt::Key_F1, none, VkF1},
           MappingCase{Qt::Key_F6, none, VkF6},
           MappingCase{Qt::Key_F9, Qt::ControlModifier, VkF9},
           MappingCase{Qt::Key_F12, none, VkF12},
           MappingCase{Qt::Key_Left, none, VkLeft},
           MappingCase{Qt::Key_Up, none, VkUp},
           MappingCase{Qt::Key_Right, pad, VkRight},
           MappingCase{Qt::Key_Down, none, VkDown},
           MappingCase{Qt::Key_Return, none, VkReturn},
           MappingCase{Qt::Key_Enter, pad, VkReturn},
           MappingCase{Qt::Key_Space, none, VkSpace},
           MappingCase{Qt::Key_Backspace, none, VkBack},
           MappingCase{Qt::Key_Escape, none, VkEscape},
           MappingCase{Qt::Key_Period, none, VkOemPeriod},
           MappingCase{Qt::Key_Period, pad, VkDecimal},
           MappingCase{Qt::Key_BracketLeft, Qt::ControlModifier, VkOem4},
           MappingCase{Qt::Key_BracketRight, Qt::ControlModifier, VkOem6},
           MappingCase{Qt::Key_BracketRight, none, VkOem6},
           MappingCase{Qt::Key_Control, Qt::ControlModifier, VkControl},
           MappingCase{Qt::Key_Comma, none, 0},
           MappingCase{Qt::Key_Exclam, Qt::ShiftModifier, 0},
           MappingCase{Qt::Key_F13, none, 0},
       }) {
    // The key is streamed in hex because Qt key values are easier to recognise that way in a
    // failure message.
    EXPECT_EQ(VirtualKeyFromQt(c.qtKey, c.mods), c.vk) << std::hex << c.qtKey;
  }
}

// The lyric offset keys go by the bracket they type: on a US keyboard the
// keys beside P, on many others AltGr with a digit key, which must not step
// the song as that digit would.
TEST(KeyMapping, BracketsByWhatTheKeyTypes) {
  // These are the ASCII codes, which X uses as the keysyms for these characters.
  constexpr uint32_t XkParenLeft = 0x28, XkParenRight = 0x29, XkBracketLeft = 0x5b,
                     XkBracketRight = 0x5d, XkBraceLeft = 0x7b, XkBraceRight = 0x7d;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const struct {
    const char* what;
    uint32_t sym1, sym2;
    int qtKey;
    Qt::KeyboardModifiers mods;
    int vk;
  } cases[] = {
      {"US [ with Ctrl", XkBracketLeft, XkBraceLeft, Qt::Key_BracketLeft, ctrl, VkOem4},
      {"US ] with Ctrl", XkBracketRight, XkBraceRight, Qt::Key_BracketRight, ctrl, VkOem6},
      {"US [ with Ctrl and Shift", XkBracketLeft, XkBraceLeft, Qt::Key_BraceLeft,
       ctrl | Qt::ShiftModifier, VkOem4},
      {"AltGr+8 typing [", '8', XkParenLeft, Qt::Key_BracketLeft, ctrl | Qt::AltModifier, VkOem4},
      {"AltGr+9 typing ]", '9', XkParenRight, Qt::Key_BracketRight, ctrl | Qt::AltModifier, VkOem6},
      {"the 8 key typing 8 is still 8", '8', XkParenLeft, Qt::Key_8, ctrl, Vk0 + 8},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VirtualKeyFromKeysyms(c.sym1, c.sym2, c.qtKey, c.mods), c.vk) << c.what;
}

// Shift alongside Ctrl still counts as Ctrl. Alt, Meta and Shift without Ctrl do not.
TEST(KeyMapping, OnlyCtrlCountsAsCtrl) {
  EXPECT_TRUE(CtrlHeld(Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_FALSE(CtrlHeld(Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier));
}

}  // namespace
}  // namespace quib
