// Keys by the physical key, and modifiers that only count when tapped alone.
#include <gtest/gtest.h>

#include "input/virtual_keys.h"
#include "shell/key_mapping.h"

namespace quib {
namespace {

// X key symbols of the keys below, as the keyboard map lists them.
constexpr uint32_t XkExclam = 0x21, XkAmpersand = 0x26, XkApostrophe = 0x27, XkMinus = 0x2d,
                   XkPeriod = 0x2e, XkSemicolon = 0x3b, XkGreater = 0x3e, XkAsciicircum = 0x5e,
                   XkEacute = 0xe9, XkKpLeft = 0xff96, XkKp4 = 0xffb4, XkEscape = 0xff1b;

struct SymCase {
  const char* what;
  uint32_t sym1, sym2;
  int qtKey;
  Qt::KeyboardModifiers mods;
  int vk;
};

TEST(KeyInput, ThePhysicalKeyDecidesNotTheCharacter) {
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
  const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
  const Qt::KeyboardModifiers none;
  for (const SymCase& c : {
           SymCase{"Shift+6 on a US keyboard", '6', XkAsciicircum, Qt::Key_AsciiCircum, shift, Vk6},
           SymCase{"Shift+1", '1', XkExclam, Qt::Key_Exclam, shift, Vk0 + 1},
           SymCase{"Shift+period", XkPeriod, XkGreater, Qt::Key_Greater, shift, VkOemPeriod},
           SymCase{"French 6 key unshifted", XkMinus, '6', Qt::Key_Minus, none, Vk6},
           SymCase{"French 4 key unshifted", XkApostrophe, '4', Qt::Key_Apostrophe, none, Vk4},
           SymCase{"French 1 key", XkAmpersand, '1', Qt::Key_Ampersand, none, Vk0 + 1},
           SymCase{"French 2 key", XkEacute, '2', Qt::Key_Eacute, none, Vk0 + 2},
           SymCase{"French period key (Shift+;)", XkSemicolon, XkPeriod, Qt::Key_Period, shift,
                   VkOemPeriod},
           SymCase{"French A key", 'a', 'A', Qt::Key_A, none, VkA},
           SymCase{"Shift+letter", 'q', 'Q', Qt::Key_Q, shift, VkQ},
           SymCase{"numpad follows Num Lock (on)", XkKpLeft, XkKp4, Qt::Key_4, pad, VkNumpad4},
           SymCase{"numpad follows Num Lock (off)", XkKpLeft, XkKp4, Qt::Key_Left, pad, VkLeft},
           SymCase{"other keys go by Qt", XkEscape, 0, Qt::Key_Escape, shift, VkEscape},
           SymCase{"a key with no name", XkSemicolon, ':', Qt::Key_Semicolon, none, 0},
       }) {
    EXPECT_EQ(VirtualKeyFromKeysyms(c.sym1, c.sym2, c.qtKey, c.mods), c.vk) << c.what;
  }
}

TEST(KeyInput, AModifierCountsOnlyWhenTappedAlone) {
  LoneModifierKeys keys;
  // Shift held for a chord: its release is no key press.
  keys.ModifierDown(Qt::Key_Shift);
  keys.OtherKeyDown();
  EXPECT_FALSE(keys.ModifierUp(Qt::Key_Shift));
  // Shift tapped alone: one key press, at the release.
  keys.ModifierDown(Qt::Key_Shift);
  EXPECT_TRUE(keys.ModifierUp(Qt::Key_Shift));
  EXPECT_FALSE(keys.ModifierUp(Qt::Key_Shift));
  // Ctrl then Shift, Shift released first: only Shift was the lone one, and
  // Ctrl's release after it is part of the chord.
  keys.ModifierDown(Qt::Key_Control);
  keys.ModifierDown(Qt::Key_Shift);
  EXPECT_TRUE(keys.ModifierUp(Qt::Key_Shift));
  EXPECT_FALSE(keys.ModifierUp(Qt::Key_Control));

  for (int k :
       {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_AltGr, Qt::Key_Meta, Qt::Key_Super_L})
    EXPECT_TRUE(IsModifierKey(k)) << k;
  for (int k : {Qt::Key_6, Qt::Key_Escape, Qt::Key_CapsLock, Qt::Key_Exclam})
    EXPECT_FALSE(IsModifierKey(k)) << k;
}

}  // namespace
}  // namespace quib
