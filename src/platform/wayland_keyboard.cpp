/*
 * Wraps xkbcommon so that keys sent by wl_keyboard become key symbols. SetKeymap compiles the
 * compositor's keymap text and puts in a new keymap and state only when both are built.
 * SetModifiers passes the compositor's modifier masks into that state. Key reads a key's symbols
 * at levels 0 and 1 of layout 0 from the keymap, and its current symbol and Ctrl from the state.
 * Until a keymap is set, Key fills in only code and pressed.
 */
#include "platform/wayland_keyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <cstring>

namespace quib {

namespace {

// wl_keyboard numbers keys as evdev does; XKB keymaps from the compositor
// number them as the X server did, 8 higher.
constexpr uint32_t EvdevToXkb = 8;

uint32_t SymAtLevel(xkb_keymap* keymap, xkb_keycode_t key, xkb_level_index_t level) {
  const xkb_keysym_t* syms = nullptr;
  // Layout 0 is fixed here, so sym1 and sym2 ignore the group now active; a key with no symbol at
  // that level yields 0.
  const int n = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
  return n >= 1 && syms ? syms[0] : 0;
}

}  // namespace

struct XkbKeyboard::Impl {
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;

  // Any pointer may still be null: the context may fail to be made, and keymap and state stay null
  // until SetKeymap succeeds.
  ~Impl() {
    if (state) xkb_state_unref(state);
    if (keymap) xkb_keymap_unref(keymap);
    if (context) xkb_context_unref(context);
  }
};

XkbKeyboard::XkbKeyboard() : impl_(std::make_unique<Impl>()) {
  // The keymap comes whole from the compositor: no include paths are needed,
  // and none of the user's environment may change how it is read.
  impl_->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
}

XkbKeyboard::~XkbKeyboard() = default;

bool XkbKeyboard::SetKeymap(const char* text, size_t length) {
  if (!impl_->context || !text || length == 0) return false;
  // A NUL before length ends the text, so 1001 bytes ending in a NUL compile as 1000.
  const size_t used = strnlen(text, length);
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(
      impl_->context, text, used, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return false;
  xkb_state* state = xkb_state_new(keymap);
  if (!state) {
    xkb_keymap_unref(keymap);
    return false;
  }
  // The old objects are released only after both new ones exist, so a failed compile leaves the
  // previous keymap in use.
  if (impl_->state) xkb_state_unref(impl_->state);
  if (impl_->keymap) xkb_keymap_unref(impl_->keymap);
  impl_->keymap = keymap;
  impl_->state = state;
  return true;
}

bool XkbKeyboard::HasKeymap() const {
  return impl_->state != nullptr;
}

void XkbKeyboard::SetModifiers(uint32_t depressed, uint32_t latched, uint32_t locked,
                               uint32_t group) {
  // Without a keymap the masks are dropped, not kept for later.
  if (impl_->state) xkb_state_update_mask(impl_->state, depressed, latched, locked, 0, 0, group);
}

WaylandKey XkbKeyboard::Key(uint32_t evdevCode, bool pressed) const {
  WaylandKey k;
  k.code = evdevCode;
  k.pressed = pressed;
  // Keeps evdevCode + 8 from wrapping round to a small keycode.
  if (!impl_->state || evdevCode > UINT32_MAX - EvdevToXkb) return k;
  const xkb_keycode_t key = evdevCode + EvdevToXkb;
  k.sym1 = SymAtLevel(impl_->keymap, key, 0);
  k.sym2 = SymAtLevel(impl_->keymap, key, 1);
  k.typed = xkb_state_key_get_one_sym(impl_->state, key);
  k.ctrl =
      xkb_state_mod_name_is_active(impl_->state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
  k.repeats = xkb_keymap_key_repeats(impl_->keymap, key) != 0;
  return k;
}

}  // namespace quib
