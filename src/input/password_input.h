#pragma once
// The escape password: the close request turns the entry on, typed keys
// build PasswordInput, Enter checks it.
#include <string>
#include <string_view>

#include "input/password_entry.h"

namespace quib {

// The close query (every close request: keys, mouse, the window manager).
// guarded: whether closing needs the password (the full-screen saver with
// UsePass on). Returns whether the window may close now; when it may not,
// the entry is turned on and message holds the prompt.
bool PasswordCloseQuery(PasswordEntry& entry, bool guarded, std::string& message);

// One key press while entry.PasswordMode is on. Returns true when the right
// password was entered (PasswordOK is then set): the caller asks to close
// again. A wrong one puts its count in message.
bool PasswordKeyDown(PasswordEntry& entry, std::string_view password, int key,
                     std::string& message);

}  // namespace quib
