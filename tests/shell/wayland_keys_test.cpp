// Keys in our own Wayland client: real XKB keymaps (as a compositor sends
// them) through XkbKeyboard and the shared mapping, which must give each
// physical key the code the X11 window gives it.
#include <gtest/gtest.h>

#ifdef QUIB_HAVE_WAYLAND
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <string>
#include <vector>

#include "input/virtual_keys.h"
#include "platform/wayland_keyboard.h"
#include "shell/key_mapping.h"

namespace quib {
namespace {

// A compositor's side of the keyboard: its keymap as text, and the modifier
// masks it sends after each key.
class Compositor {
 public:
  explicit Compositor(const char* layout) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    keymap_ = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_) state_ = xkb_state_new(keymap_);
  }
  ~Compositor() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
  }
  bool ok() const { return state_ != nullptr; }
  std::string KeymapText() const {
    char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
    std::string s = text ? text : "";
    free(text);
    return s;
  }
  // A key goes down or up on the compositor's keyboard; the client hears the
  // key, then the modifiers, as wl_keyboard sends them.
  WaylandKey Press(XkbKeyboard& client, uint32_t code, bool down) {
    const WaylandKey k = client.Key(code, down);
    xkb_state_update_key(state_, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    client.SetModifiers(xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                        xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    return k;
  }

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

struct KeyCase {
  const char* what;
  const char* layout;
  std::vector<uint32_t> held;  // pressed before the key, released after
  uint32_t key;
  int vk;
  bool ctrl;
};

TEST(WaylandKeys, EachPhysicalKeyGetsTheCodeTheX11WindowGivesIt) {
  const KeyCase cases[] = {
      {"Esc", "us", {}, KEY_ESC, VkEscape, false},
      {"Shift+6 is 6, not ^", "us", {KEY_LEFTSHIFT}, KEY_6, Vk6, false},
      {"Shift+1 is 1", "us", {KEY_RIGHTSHIFT}, KEY_1, Vk0 + 1, false},
      {"Shift+period is the period", "us", {KEY_LEFTSHIFT}, KEY_DOT, VkOemPeriod, false},
      {"French 1 key types & and is 1", "fr", {}, KEY_1, Vk0 + 1, false},
      {"French 6 key types - and is 6", "fr", {}, KEY_6, Vk6, false},
      {"French A key sits where Q is", "fr", {}, KEY_Q, VkA, false},
      {"French period is Shift+;", "fr", {KEY_LEFTSHIFT}, KEY_COMMA, VkOemPeriod, false},
      {"French AltGr+5 types [", "fr", {KEY_RIGHTALT}, KEY_5, VkOem4, false},
      {"French AltGr+- types ]", "fr", {KEY_RIGHTALT}, KEY_MINUS, VkOem6, false},
      {"German Z key sits where Y is", "de", {}, KEY_Y, VkZ, false},
      {"US [ with Ctrl", "us", {KEY_LEFTCTRL}, KEY_LEFTBRACE, VkOem4, true},
      {"Ctrl+Left", "us", {KEY_LEFTCTRL}, KEY_LEFT, VkLeft, true},
      {"Ctrl+P", "us", {KEY_RIGHTCTRL}, KEY_P, VkP, true},
      {"Shift is no Ctrl", "us", {KEY_LEFTSHIFT}, KEY_RIGHT, VkRight, false},
      {"F6", "us", {}, KEY_F6, VkF6, false},
      {"F12", "us", {}, KEY_F12, VkF12, false},
      {"Return", "us", {}, KEY_ENTER, VkReturn, false},
      {"numpad Enter", "us", {}, KEY_KPENTER, VkReturn, false},
      {"Space", "us", {}, KEY_SPACE, VkSpace, false},
      {"BackSpace", "us", {}, KEY_BACKSPACE, VkBack, false},
      {"numpad 4 without Num Lock is Left", "us", {}, KEY_KP4, VkLeft, false},
      {"a key with no name", "us", {}, KEY_SEMICOLON, 0, false},
  };
  for (const KeyCase& c : cases) {
    Compositor compositor(c.layout);
    ASSERT_TRUE(compositor.ok()) << "no XKB data for " << c.layout;
    XkbKeyboard keyboard;
    const std::string text = compositor.KeymapText();
    ASSERT_TRUE(keyboard.SetKeymap(text.c_str(), text.size() + 1)) << c.what;
    for (uint32_t h : c.held) compositor.Press(keyboard, h, true);
    const WaylandKey k = compositor.Press(keyboard, c.key, true);
    EXPECT_TRUE(k.pressed);
    EXPECT_EQ(VirtualKeyFromXkb(k.sym1, k.sym2, k.typed), c.vk) << c.what;
    EXPECT_EQ(k.ctrl, c.ctrl) << c.what;
  }
}

// Num Lock is a locked modifier the compositor keeps; the numpad follows it.
TEST(WaylandKeys, TheNumpadFollowsNumLock) {
  Compositor compositor("us");
  ASSERT_TRUE(compositor.ok());
  XkbKeyboard keyboard;
  const std::string text = compositor.KeymapText();
  ASSERT_TRUE(keyboard.SetKeymap(text.data(), text.size()));
  auto vk = [&](uint32_t key) {
    const WaylandKey k = compositor.Press(keyboard, key, true);
    compositor.Press(keyboard, key, false);
    return VirtualKeyFromXkb(k.sym1, k.sym2, k.typed);
  };
  EXPECT_EQ(vk(KEY_KP6), VkRight);
  EXPECT_EQ(vk(KEY_KPDOT), 0);  // Delete
  vk(KEY_NUMLOCK);
  EXPECT_EQ(vk(KEY_KP6), VkNumpad6);
  EXPECT_EQ(vk(KEY_KP0), VkNumpad0);
  EXPECT_EQ(vk(KEY_KPDOT), VkDecimal);
  EXPECT_EQ(vk(KEY_6), Vk6);
}

// Modifiers count as a key only when tapped alone; AltGr is one of them and
// has no code of its own.
TEST(WaylandKeys, ModifierKeysAreKnownByTheirSymbols) {
  const struct {
    const char* layout;
    uint32_t key;
    bool modifier;
    int vk;
  } cases[] = {
      {"us", KEY_LEFTSHIFT, true, VkShift},
      {"us", KEY_RIGHTCTRL, true, VkControl},
      {"us", KEY_LEFTALT, true, VkMenu},
      {"fr", KEY_RIGHTALT, true, 0},
      {"us", KEY_LEFTMETA, true, 0},
      {"us", KEY_CAPSLOCK, false, 0},
      {"us", KEY_A, false, VkA},
  };
  for (const auto& c : cases) {
    Compositor compositor(c.layout);
    ASSERT_TRUE(compositor.ok());
    XkbKeyboard keyboard;
    const std::string text = compositor.KeymapText();
    ASSERT_TRUE(keyboard.SetKeymap(text.data(), text.size()));
    const WaylandKey k = compositor.Press(keyboard, c.key, true);
    EXPECT_EQ(IsModifierKeysym(k.typed), c.modifier) << c.layout << " " << c.key;
    EXPECT_EQ(VirtualKeyFromTypedKeysym(k.typed), c.vk) << c.layout << " " << c.key;
  }
}

// A keymap is the compositor's word, but a broken one must not take the
// keyboard away: the last good one stays.
TEST(WaylandKeys, ABrokenKeymapKeepsTheLastGoodOne) {
  XkbKeyboard keyboard;
  EXPECT_FALSE(keyboard.HasKeymap());
  EXPECT_EQ(keyboard.Key(KEY_ESC, true).typed, 0u);
  Compositor compositor("us");
  ASSERT_TRUE(compositor.ok());
  const std::string text = compositor.KeymapText();
  ASSERT_TRUE(keyboard.SetKeymap(text.data(), text.size()));
  const std::string garbage = "xkb_keymap { xkb_symbols { key <ESC> { [ \x01\xff";
  EXPECT_FALSE(keyboard.SetKeymap(garbage.data(), garbage.size()));
  EXPECT_FALSE(keyboard.SetKeymap(text.data(), 0));
  EXPECT_EQ(
      VirtualKeyFromXkb(keyboard.Key(KEY_ESC, true).sym1, 0, keyboard.Key(KEY_ESC, true).typed),
      VkEscape);
  EXPECT_EQ(keyboard.Key(0xFFFFFFFFu, true).typed, 0u);
}

}  // namespace
}  // namespace quib

#else
TEST(WaylandKeys, BuiltWithoutWayland) {
  GTEST_SKIP() << "built without libwayland-client and xkbcommon";
}
#endif
