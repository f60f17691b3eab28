#pragma once
// What one frame shows, as the saver session worked it out before drawing.
// Layers read it and nothing else of the session; anything they must keep
// from frame to frame is their own.
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "lyrics/cdg_decoder.h"
#include "lyrics/line_ops.h"
#include "lyrics/lyric_state.h"
#include "platform/canvas.h"
#include "render/random.h"

namespace quib {

struct Scene {
  Scene(const Settings& settings, const LyricState& lyrics,
        const std::vector<std::string>& imageFiles, const Canvas& mascot, const Canvas& banner)
      : settings(settings),
        lyrics(lyrics),
        ImageFiles(imageFiles),
        mascot(mascot),
        banner(banner) {}

  const Settings& settings;
  const LyricState& lyrics;
  const std::vector<std::string>& ImageFiles;  // the slideshow's pictures, in order
  const Canvas& mascot;                        // the mascot picture as prepared at start
  const Canvas& banner;                        // the 200 x 50 title banner

  int PlayPosition = 0;  // ms into the song
  int SongLength = 0;    // ms
  // The lyric clock of this frame, as it stood before the song-end check:
  // the frame that restarts a song still shows the end of the old one.
  int LyricClock = 0;
  int CurrentLine = -1;
  LineWindow window;  // of CurrentLine, from before it moved this frame

  // A CD+G song's picture as it stands at LyricClock, drawn in place of the
  // lyric lines; null for every other song.
  const CdgScreen* cdg = nullptr;

  bool ShowNextLine = true;
  bool ShowObject = false;
  int Season = 0;  // 0 none, 1 New Year's Day, 4 Christmas

  std::string_view MessageText;  // empty when no message is up
  int MessageOpacity = 100;      // percent

  bool PasswordShown = false;  // the prompt is up this frame
  std::string_view PasswordInput;
  int PasswordLevel = 0;  // 0..255

  // The one generator of the layers: they draw from it in the order they
  // run, so a frame's randomness depends only on the frames before it. The
  // frame loop points it at its own.
  Random* random = nullptr;
};

}  // namespace quib
