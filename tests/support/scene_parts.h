#pragma once
// A frame to hand a layer: the frame values, and the parts a Scene points
// at, owned here and named as in the saver's own state, so a layer test sets
// what it needs and draws.
#include <string>
#include <vector>

#include "config/settings.h"
#include "lyrics/line_ops.h"
#include "lyrics/lyric_state.h"
#include "platform/canvas.h"
#include "render/frame_values.h"
#include "render/random.h"
#include "render/scene.h"

namespace quib::test {

inline FrameValues Frame(int w, int h, int dt = 15, bool sizeChanged = false, int32_t now = 1000) {
  FrameValues f;
  f.W = w;
  f.H = h;
  f.u = w / 48;
  f.v = h / 64;
  f.dt = dt;
  f.now = now;
  f.sizeChanged = sizeChanged;
  return f;
}

struct SceneParts {
  Settings settings;
  LyricState lyrics;
  std::vector<std::string> ImageFiles;
  Canvas mascot;
  Canvas banner;
  Random random;

  int PlayPosition = 0;
  int SongLength = 0;
  int LyricClock = 0;
  int CurrentLine = -1;
  LineWindow window;
  const CdgScreen* cdg = nullptr;
  bool ShowNextLine = true;
  bool ShowObject = false;
  int Season = 0;
  std::string MessageText;
  int MessageOpacity = 100;
  bool PasswordShown = false;
  std::string PasswordInput;
  int PasswordLevel = 0;

  // The scene of these parts; it points into them, so it lives no longer.
  Scene View() {
    Scene s(settings, lyrics, ImageFiles, mascot, banner);
    s.PlayPosition = PlayPosition;
    s.SongLength = SongLength;
    s.LyricClock = LyricClock;
    s.CurrentLine = CurrentLine;
    s.window = window;
    s.cdg = cdg;
    s.ShowNextLine = ShowNextLine;
    s.ShowObject = ShowObject;
    s.Season = Season;
    s.MessageText = MessageText;
    s.MessageOpacity = MessageOpacity;
    s.PasswordShown = PasswordShown;
    s.PasswordInput = PasswordInput;
    s.PasswordLevel = PasswordLevel;
    s.random = &random;
    return s;
  }
  // The session's choice of line for the clock, made before a frame is drawn.
  void SelectLine() { window = SelectCurrentLine(CurrentLine, lyrics.LineTimes, LyricClock); }
};

}  // namespace quib::test
