#pragma once
// A private headless sway for the saver's Wayland tests: its own runtime
// folder and config (no bar, no Xwayland, a magenta background that no
// frame of the saver is made of), outputs added on demand, keys typed with
// wtype and screenshots taken with grim. sway refuses to run as root, so as
// root it runs in a user namespace of its own.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "integration/x_session.h"

namespace quib::test {

// A screenshot: width x height RGB pixels.
struct Shot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  // The share of pixels of exactly this colour, 0..1.
  double ShareOf(uint8_t r, uint8_t g, uint8_t b) const;
  // The share of pixels that differ from other's (1 when the sizes differ).
  double ShareChanged(const Shot& other) const;
};

class Sway {
 public:
  // folder holds the runtime folder, the config and the logs.
  explicit Sway(const std::string& folder);
  ~Sway();
  bool ok() const { return why_.empty(); }
  // Why sway could not be started, for the skip message.
  const std::string& why() const { return why_; }

  // The environment of a client of this compositor (and of no X server).
  std::map<std::string, std::string> Env() const;
  // Adds a headless output; its name comes last in Outputs().
  bool AddOutput();
  // The outputs' names, in sway's order.
  std::vector<std::string> Outputs() const;
  // wtype arguments: {"-k", "Escape"}, {"abc"}, {"-M", "shift", "b", "-m", "shift"}.
  bool Type(const std::vector<std::string>& args) const;
  std::optional<Shot> Screenshot(const std::string& output) const;
  // Whether the whole output shows the bare desktop.
  bool ShowsDesktop(const std::string& output) const;
  // Whether at most share of the output shows the desktop's background.
  bool Covered(const std::string& output, double share = 0.01) const;

 private:
  std::string why_;
  std::string folder_;
  std::string runtime_;
  std::string display_;
  std::string ipc_;
  Process sway_;
  Process keyboard_;
};

}  // namespace quib::test
