#pragma once
// The music of the current song and the lyric clock derived from it. All on
// the UI thread. The clock, where one is taken, paces the waits for a MIDI
// start; without one (tests) the waits do not sleep.
#include <string>

#include "lyrics/lyric_state.h"
#include "sound/playback_state.h"

namespace quib {

class Clock;
class MediaPlayer;

// Opens path and reads SongLength; false with the player's error text when
// the music cannot be played.
bool OpenMusic(MediaPlayer& player, const std::string& path, PlaybackState& pb, std::string& error);
// Starts the opened music (MIDI: waits for it to play, then counts from 0).
void StartMusic(MediaPlayer& player, PlaybackState& pb, Clock* clock);
// Blocks until the player reports playing, at most 100 waits of 100 ms.
void WaitForPlayback(MediaPlayer& player, Clock* clock);
// Restarts playing at ms.
void PlayFrom(MediaPlayer& player, PlaybackState& pb, Clock* clock, int ms);

// What the play position of a frame follows.
struct PlayClockSource {
  bool music = false;   // UseBGM: the player (MIDI: the frames' own count)
  bool lyrics = false;  // UseMessage without music: the frames, up to the last line's tag
  int textTiming = 0;   // iTextTiming: ms the words are moved later, for every song
  int lyricOffset = 0;  // iLyricOffset: ms this song's words are moved later
};

// One frame's step of PlayPosition and LyricClock; elapsed is the frame's
// elapsed time in ms. player may be null (no music to ask).
void UpdatePlayPosition(PlaybackState& pb, MediaPlayer* player, const PlayClockSource& src,
                        const LyricState& lyrics, int elapsed);
// Where the music is now: the player's position, or the frames' count for
// MIDI music (whose position is not read back) and when there is no player.
int MusicPositionNow(MediaPlayer* player, const PlaybackState& pb);
// Whether the song has reached its end; never while the time-edit mode
// records (timeTag), whatever the position.
bool SongAtEnd(const PlaybackState& pb, bool timeTag);
// Plays the same song again from its start.
void RestartMusic(MediaPlayer& player);

// Seek keys: 2 s forward or back while playing (never back in MIDI music,
// whose position is counted, not read). False when nothing was done.
bool FastForward(MediaPlayer& player, PlaybackState& pb, Clock* clock);
bool Rewind(MediaPlayer& player, PlaybackState& pb, Clock* clock);

// The lyric clock for a position: trunc(position * ratio - offset).
int LyricClockAt(int playPosition, float timeRatio, int textTiming);

}  // namespace quib
