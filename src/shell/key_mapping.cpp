/*
 * Turns toolkit key events into the logic's virtual-key codes along two matching paths.
 * VirtualKeyFromQt names a key by Qt's typed key, and VirtualKeyFromTypedKeysym names it by a
 * typed XKB symbol. VirtualKeyFromSymbols then lets the physical key's own symbols win for
 * letters, digits, the period and the brackets, and falls back to the typed code for everything
 * else. VirtualKeyFromKeysyms feeds it from Qt and VirtualKeyFromXkb feeds it from XKB, so the X11
 * and Wayland windows give one key one code. The modifier tests list the keys that are held for
 * chords.
 */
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
constexpr uint32_t SymSpace = 0x20;
// The named keys' symbols (X11's keysymdef.h, which XKB shares).
constexpr uint32_t SymBackSpace = 0xFF08, SymReturn = 0xFF0D, SymEscape = 0xFF1B;
constexpr uint32_t SymLeft = 0xFF51, SymUp = 0xFF52, SymRight = 0xFF53, SymDown = 0xFF54;
// VirtualKeyFromXkb uses this inclusive range to decide whether a typed symbol came from the
// numpad; SymKpSpace is its first value.
constexpr uint32_t SymKpFirst = 0xFF80, SymKpLast = 0xFFBD;  // the numpad's range
constexpr uint32_t SymKpSpace = 0xFF80, SymKpEnter = 0xFF8D;
constexpr uint32_t SymKpLeft = 0xFF96, SymKpUp = 0xFF97, SymKpRight = 0xFF98, SymKpDown = 0xFF99;
constexpr uint32_t SymKpDecimal = 0xFFAE, SymKp0 = 0xFFB0, SymKp9 = 0xFFB9;
constexpr uint32_t SymF1 = 0xFFBE, SymF12 = 0xFFC9;
constexpr uint32_t SymShiftL = 0xFFE1, SymShiftR = 0xFFE2, SymControlL = 0xFFE3,
                   SymControlR = 0xFFE4, SymMetaL = 0xFFE7, SymMetaR = 0xFFE8, SymAltL = 0xFFE9,
                   SymAltR = 0xFFEA, SymSuperL = 0xFFEB, SymSuperR = 0xFFEC, SymHyperL = 0xFFED,
                   SymHyperR = 0xFFEE, SymAltGr = 0xFE03;  // ISO_Level3_Shift

// An inclusive range over the Latin-1 digit codes, so only '0' through '9' match.
bool IsDigitSym(uint32_t s) {
  return s >= SymDigit0 && s <= SymDigit9;
}

}  // namespace

// With the keypad flag set, digits map to the numpad codes and the period maps to VkDecimal. Keys
// not listed here return 0, so Qt::Key_Meta or Key_AltGr get 0 even though IsModifierKey counts
// them as modifiers.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods) {
  const bool keypad = mods.testFlag(Qt::KeypadModifier);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
    return keypad ? VkNumpad0 + (qtKey - Qt::Key_0) : Vk0 + (qtKey - Qt::Key_0);
  // Qt names letter keys by their capital whatever the Shift state.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return VkA + (qtKey - Qt::Key_A);
  // Qt's F1 to F12 values are contiguous, so an offset works; F13 and above fall through to the
  // default and return 0.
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
  return VirtualKeyFromSymbols(keysym1, keysym2, VirtualKeyFromQt(qtKey, mods),
                               mods.testFlag(Qt::KeypadModifier));
}

int VirtualKeyFromSymbols(uint32_t keysym1, uint32_t keysym2, int typedKey, bool keypad) {
  // The numpad keeps what it typed because Num Lock decides its meaning: numpad 4 with Num Lock
  // off types Left and stays VkLeft instead of becoming a digit.
  if (keypad) return typedKey;
  // A bracket typed with AltGr sits on a digit key in many layouts; what it types decides.
  if (typedKey == VkOem4 || typedKey == VkOem6) return typedKey;
  // keysym1 is the unshifted symbol, usually the lower-case letter; the upper-case test covers
  // maps whose first level is a capital.
  if (keysym1 >= SymLowerA && keysym1 <= SymLowerZ)
    return VkA + static_cast<int>(keysym1 - SymLowerA);
  if (keysym1 >= SymUpperA && keysym1 <= SymUpperZ)
    return VkA + static_cast<int>(keysym1 - SymUpperA);
  // The unshifted level is checked first, so a key whose first level is '&' and whose second level
  // is '1' reaches the next line and gives Vk0 + 1.
  if (IsDigitSym(keysym1)) return Vk0 + static_cast<int>(keysym1 - SymDigit0);
  if (IsDigitSym(keysym2)) return Vk0 + static_cast<int>(keysym2 - SymDigit0);
  // This runs after the digit tests, so a key that carries both a digit and a period gives the
  // digit.
  if (keysym1 == SymPeriod || keysym2 == SymPeriod) return VkOemPeriod;
  // The brackets by what the key types, wherever the layout puts them.
  if (keysym1 == SymBracketLeft || keysym2 == SymBracketLeft) return VkOem4;
  if (keysym1 == SymBracketRight || keysym2 == SymBracketRight) return VkOem6;
  // The key carries no letter, digit, period or bracket, so what it typed decides.
  return typedKey;
}

int VirtualKeyFromXkb(uint32_t keysym1, uint32_t keysym2, uint32_t typed) {
  // Keypad status comes from the typed symbol, so a numpad key typing KP_Left with Num Lock off
  // still counts as keypad.
  const bool keypad = typed >= SymKpFirst && typed <= SymKpLast;
  return VirtualKeyFromSymbols(keysym1, keysym2, VirtualKeyFromTypedKeysym(typed), keypad);
}

// The numpad's Enter, Space and arrow symbols share the main keys' codes, but KP_Decimal gets
// VkDecimal while the period gets VkOemPeriod. This mirrors how the Qt path treats the keypad
// flag.
int VirtualKeyFromTypedKeysym(uint32_t typed) {
  // Symbols as Qt names them on X11, so that both windows give one key one code.
  if (IsDigitSym(typed)) return Vk0 + static_cast<int>(typed - SymDigit0);
  // KP_0 to KP_9 are contiguous symbols, so an offset from SymKp0 gives the numpad digit.
  if (typed >= SymKp0 && typed <= SymKp9) return VkNumpad0 + static_cast<int>(typed - SymKp0);
  if (typed >= SymLowerA && typed <= SymLowerZ) return VkA + static_cast<int>(typed - SymLowerA);
  if (typed >= SymUpperA && typed <= SymUpperZ) return VkA + static_cast<int>(typed - SymUpperA);
  if (typed >= SymF1 && typed <= SymF12) return VkF1 + static_cast<int>(typed - SymF1);
  switch (typed) {
    case SymReturn:
    case SymKpEnter:
      return VkReturn;
    case SymSpace:
    case SymKpSpace:
      return VkSpace;
    case SymBackSpace:
      return VkBack;
    case SymEscape:
      return VkEscape;
    case SymLeft:
    case SymKpLeft:
      return VkLeft;
    case SymUp:
    case SymKpUp:
      return VkUp;
    case SymRight:
    case SymKpRight:
      return VkRight;
    case SymDown:
    case SymKpDown:
      return VkDown;
    case SymPeriod:
      return VkOemPeriod;
    case SymKpDecimal:
      return VkDecimal;
    case SymBracketLeft:
      return VkOem4;
    case SymBracketRight:
      return VkOem6;
    // Only Shift, Control and Alt get codes here; Meta, Super, Hyper and AltGr return 0 even
    // though IsModifierKeysym lists them.
    case SymShiftL:
    case SymShiftR:
      return VkShift;
    case SymControlL:
    case SymControlR:
      return VkControl;
    case SymAltL:
    case SymAltR:
      return VkMenu;
    default:
      return 0;
  }
}

bool CtrlHeld(Qt::KeyboardModifiers mods) {
  return mods.testFlag(Qt::ControlModifier);
}

// This is a wider set than VirtualKeyFromQt names; it decides which presses are deferred as
// possible chords, not which codes the keys get.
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

bool IsModifierKeysym(uint32_t keysym) {
  switch (keysym) {
    case SymShiftL:
    case SymShiftR:
    case SymControlL:
    case SymControlR:
    case SymAltL:
    case SymAltR:
    // AltGr's symbol lies outside the block of symbols from 0xFFE1 to 0xFFEE, so it is listed on
    // its own.
    case SymAltGr:
    case SymMetaL:
    case SymMetaR:
    case SymSuperL:
    case SymSuperR:
    case SymHyperL:
    case SymHyperR:
      return true;
    default:
      return false;
  }
}

}  // namespace quib
