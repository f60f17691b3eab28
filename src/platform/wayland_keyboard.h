#pragma once
// The keyboard as a Wayland compositor describes it: an XKB keymap sent as
// text, modifier states, and evdev key codes. Turns each key into the key
// symbols the shell maps to virtual keys, the way the X11 window reads them
// from the X server's keyboard map: by the physical key (its symbols on the
// first two levels of the first layout), plus what it types now.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quib {

struct WaylandKey {
  uint32_t code = 0;   // evdev key code, as wl_keyboard names the key
  uint32_t sym1 = 0;   // the key's unshifted symbol in the first layout
  uint32_t sym2 = 0;   // its shifted symbol there
  uint32_t typed = 0;  // the symbol it gives with the modifiers and layout now active
  bool pressed = false;
  bool ctrl = false;     // Ctrl held when the key went down or up
  bool repeats = false;  // the keymap says the key repeats while held
};

class XkbKeyboard {
 public:
  XkbKeyboard();
  ~XkbKeyboard();
  XkbKeyboard(const XkbKeyboard&) = delete;
  XkbKeyboard& operator=(const XkbKeyboard&) = delete;

  // A keymap in XKB's text format (length bytes, a NUL inside ends it).
  // False, and the old keymap kept, when it does not compile.
  bool SetKeymap(const char* text, size_t length);
  bool HasKeymap() const;
  // wl_keyboard.modifiers, as the compositor sends it.
  void SetModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
  // A key went down or up; all symbols 0 without a keymap.
  WaylandKey Key(uint32_t evdevCode, bool pressed) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quib
