#pragma once
// What a layer is. Each layer is one object that the frame loop keeps for the
// whole run, and that:
// - draws one frame when asked, from (Canvas&, const FrameValues&, const
//   Scene&), in the loop's fixed order, quickly, and never blocks;
// - owns every value it keeps between frames (animation positions, caches,
//   the slideshow's picture and cycle), so nothing outside it writes them;
// - writes nothing but its canvas and its own members: what the session must
//   know (for example that a lyric line reached the screen) it returns;
// - is told by SongLoaded() when a new song was loaded, where its state
//   follows the song, and by FrameValues::sizeChanged when the size changed.
// A new layer is one more such class in render/, one call in FrameLoop's
// order, and what it reads added to Scene by the session's frame step.
#include "platform/canvas.h"
#include "render/frame_values.h"
#include "render/scene.h"
