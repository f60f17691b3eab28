#include "shell/key_mapping.h"

#include "input/virtual_keys.h"

namespace quib {

namespace {

// Latin-1 key symbols are their character codes.
constexpr uint32_t SymDigit0 = 0x30, SymDigit9 = 0x39;
constexpr uint32_t SymUpperA = 0x41, SymUpperZ = 0x5A;
constexpr uint32_t SymLowerA = 0x61, SymLowerZ = 0x7A;
constexpr uint32_t SymPeriod = 0x2E;
constexpr uint32_t SymBracketLeft = 0x5B, SymBracketRight = 0x5D;

bool IsDigitSym(uint32_t s) {
  return s >= SymDigit0 && s <= SymDigit9;
}

}  // namespace

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods) {
  const bool keypad = mods.testFlag(Qt::KeypadModifier);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return keypad ? VkNumpad0 + (qtKey - Qt::Key_0) : Vk0 + (qtKey - Qt::Key_0);
  // Qt names letter keys by their capital whatever the Shift state.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return VkA + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VkF1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VkReturn;
    case Qt::Key_Space:
      return VkSpace;
    case Qt::Key_Backspace:
      return VkBack;
    case Qt::Key_Escape:
      return VkEscape;
    case Qt::Key_Left:
      return VkLeft;
    case Qt::Key_Up:
      return VkUp;
    case Qt::Key_Right:
      return VkRight;
    case Qt::Key_Down:
      return VkDown;
    case Qt::Key_Period:
      return keypad ? VkDecimal : VkOemPeriod;
    case Qt::Key_BracketLeft:
      return VkOem4;
    case Qt::Key_BracketRight:
      return VkOem6;
    case Qt::Key_Shift:
      return VkShift;
    case Qt::Key_Control:
      return VkControl;
    case Qt::Key_Alt:
      return VkMenu;
    default:
      return 0;
  }
}

int VirtualKeyFromKeysyms(uint32_t keysym1, uint32_t keysym2, int qtKey,
                          Qt::KeyboardModifiers mods) {
  if (mods.testFlag(Qt::KeypadModifier)) return VirtualKeyFromQt(qtKey, mods);
  // A bracket typed with AltGr sits on a digit key in many layouts; what it types decides.
  if (qtKey == Qt::Key_BracketLeft || qtKey == Qt::Key_BracketRight)
    return VirtualKeyFromQt(qtKey, mods);
  if (keysym1 >= SymLowerA && keysym1 <= SymLowerZ)
    return VkA + static_cast<int>(keysym1 - SymLowerA);
  if (keysym1 >= SymUpperA && keysym1 <= SymUpperZ)
    return VkA + static_cast<int>(keysym1 - SymUpperA);
  if (IsDigitSym(keysym1)) return Vk0 + static_cast<int>(keysym1 - SymDigit0);
  if (IsDigitSym(keysym2)) return Vk0 + static_cast<int>(keysym2 - SymDigit0);
  if (keysym1 == SymPeriod || keysym2 == SymPeriod) return VkOemPeriod;
  // The brackets by what the key types, wherever the layout puts them.
  if (keysym1 == SymBracketLeft || keysym2 == SymBracketLeft) return VkOem4;
  if (keysym1 == SymBracketRight || keysym2 == SymBracketRight) return VkOem6;
  return VirtualKeyFromQt(qtKey, mods);
}

bool CtrlHeld(Qt::KeyboardModifiers mods) {
  return mods.testFlag(Qt::ControlModifier);
}

bool IsModifierKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
      return true;
    default:
      return false;
  }
}

}  // namespace quib
