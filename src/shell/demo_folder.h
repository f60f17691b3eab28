#pragma once
// Where the demo songs that came with the program lie, so that a first run
// (no settings file yet) sings instead of showing an empty screen.
#include <string>

namespace quib {

// share/quibkaraoke/demo beside the program's bin folder (an install in /usr
// or ~/.local alike), then the install prefix the program was built for,
// then the checkout's resources/demo for a program run from its build
// folder. Empty when none of them holds the demo.
std::string DemoFolder(const std::string& programFolder);

}  // namespace quib
