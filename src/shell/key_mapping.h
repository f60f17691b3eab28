#pragma once
// Toolkit key events to the virtual-key codes the logic works in
// (input/virtual_keys.h): Qt's on X11, XKB symbols in our own Wayland client.
#include <Qt>
#include <cstdint>

namespace quib {

// Letters give their upper-case code whatever Shift says; the numpad's
// digits (Qt::KeypadModifier) their own codes, its Enter the same code as
// the main Enter. 0 for a key the logic has no name for: pass it on all the
// same, since any key press counts for the stop-on-key rule.
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods);

// The same from the physical key: keysym1 and keysym2 are the key's unshifted
// and shifted symbols in the first group of the keyboard map. Qt's key is the
// character typed, so Shift+6 arrives as "^" and the digit row of a French
// keyboard as "&", "é", "'"…; the codes must follow the key, as they do on
// the platform the key commands were designed for: a letter key gives its
// letter, a key that carries a digit (on either level) that digit, a key
// that carries the period the period code. Everything else, and the numpad
// (whose meaning follows Num Lock), goes by Qt's key.
int VirtualKeyFromKeysyms(uint32_t keysym1, uint32_t keysym2, int qtKey,
                          Qt::KeyboardModifiers mods);

// The same rules for any toolkit: typedKey is the virtual key of what the
// key typed (from Qt's key on X11, from the typed symbol on Wayland), keypad
// whether it typed a numpad symbol.
int VirtualKeyFromSymbols(uint32_t keysym1, uint32_t keysym2, int typedKey, bool keypad);

// Our own Wayland client has XKB symbols and no Qt key: the key's symbols as
// above, and typed, the symbol it gives with the modifiers held (the numpad
// follows Num Lock through it, as Qt's key does on X11).
int VirtualKeyFromXkb(uint32_t keysym1, uint32_t keysym2, uint32_t typed);

// The virtual key of a typed XKB symbol, the counterpart of VirtualKeyFromQt
// (0 for a symbol the logic has no name for).
int VirtualKeyFromTypedKeysym(uint32_t typed);

bool CtrlHeld(Qt::KeyboardModifiers mods);

// Shift, Ctrl, Alt and the like are held for a chord (Shift+6 is the next
// song, Shift+1 a password character), so their press must not end the saver
// at once. A modifier pressed and released with no other key between still
// counts as a key press, at its release: a tap on Shift wakes the screen as
// users expect.
bool IsModifierKey(int qtKey);
// The same keys by their XKB symbol (Shift, Ctrl, Alt, AltGr, Meta, Super, Hyper).
bool IsModifierKeysym(uint32_t keysym);

// The code a key press gets when the logic has none for it: it still counts
// as "a key" for the stop rule.
constexpr int UnmappedVirtualKey = 0xE8;

class LoneModifierKeys {
 public:
  // A modifier went down (not an auto-repeat).
  void ModifierDown(int qtKey) { pending_ = qtKey; }
  // Any other key went down: the modifier held is part of a chord.
  void OtherKeyDown() { pending_ = 0; }
  // A modifier went up: true when it was tapped alone and now counts as a key.
  bool ModifierUp(int qtKey) {
    const bool alone = pending_ == qtKey;
    pending_ = 0;
    return alone;
  }

 private:
  int pending_ = 0;
};

}  // namespace quib
