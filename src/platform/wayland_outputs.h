#pragma once
// The compositor's outputs as the saver keeps track of them: listed in the
// order they were announced, each ready once the compositor has told its
// scale and mode, gone when its global is removed. The first ready output
// shows the words, the others are covers; when that one goes the next takes
// over. No Wayland types here: the bookkeeping is tested on its own.
#include <cstdint>
#include <string>
#include <vector>

namespace quib {

struct OutputInfo {
  uint32_t id = 0;  // the registry's global name
  bool ready = false;
  int scale = 1;
  int modeWidth = 0;  // current mode in device pixels, as the output is turned
  int modeHeight = 0;
  int x = 0, y = 0;  // place in the compositor's space, where the compositor says it
  std::string name;  // "HEADLESS-1", "DP-2", when the compositor names it
};

class OutputRoster {
 public:
  // A wl_output global appeared; a second announcement of the same id is ignored.
  void Add(uint32_t id);
  // Its properties so far; the caller fills in what the events said.
  OutputInfo* Find(uint32_t id);
  const OutputInfo* Find(uint32_t id) const;
  // The output's "done": true the first time (it may now be covered).
  bool MarkReady(uint32_t id);
  // The global went away; false when it was not known.
  bool Remove(uint32_t id);
  // The output that shows the words: the first announced of the ready ones;
  // 0 when none is ready.
  uint32_t Main() const;
  // The ready outputs, in order of announcement.
  std::vector<uint32_t> Ready() const;

 private:
  std::vector<OutputInfo> outputs_;
};

}  // namespace quib
