/*
 * Drives the song's player and advances PlaybackState's PlayPosition and LyricClock each frame.
 * MIDI positions are counted from elapsed frame time after waiting for the player to start; other
 * music is read from the player. Seeks stop the player and restart it at a clamped position.
 */
#include "sound/music_playback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "lyrics/lyrics_format.h"
#include "platform/clock.h"
#include "platform/media_player.h"

namespace quib {

namespace {

constexpr int SeekStepMs = 2000;
constexpr int SeekEndMarginMs = 1000;

void SeekBy(MediaPlayer& player, PlaybackState& pb, Clock* clock, int step) {
  int p = player.Position() + step;
  p = std::max(p, 0);
  // Keeps the seek a margin before the end: length 1500 and target 2800 give 500; length 500 gives
  // -500, raised to 0 below.
  p = std::min(p, player.Length() - SeekEndMarginMs);
  // A song shorter than the margin would otherwise be asked to start before 0.
  p = std::max(p, 0);
  PlayFrom(player, pb, clock, p);
}

}  // namespace

int LyricClockAt(int playPosition, float timeRatio, int textTiming) {
  // Example: position 1000, ratio 1.5, offset 200 give 1300.
  const double v = std::trunc(static_cast<double>(playPosition) * timeRatio - textTiming);
  // The negated test also sends NaN to the lowest int.
  if (!(v > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

bool OpenMusic(MediaPlayer& player, const std::string& path, PlaybackState& pb,
               std::string& error) {
  player.SetFileName(path);
  player.Open();
  if (player.Error() != 0) {
    error = player.ErrorMessage();
    return false;
  }
  pb.SongLength = player.Length();
  return true;
}

void WaitForPlayback(MediaPlayer& player, Clock* clock) {
  // Without a clock the loop only polls, up to 100 times, without sleeping.
  for (int waits = 0; !player.IsPlaying() && waits < 100; ++waits) {
    if (clock) clock->Sleep(100);
  }
}

void StartMusic(MediaPlayer& player, PlaybackState& pb, Clock* clock) {
  player.Play();
  if (pb.IsMidi) {
    WaitForPlayback(player, clock);
    // MIDI position then counts up from 0 by each frame's elapsed time.
    pb.PlayPosition = 0;
  }
}

void PlayFrom(MediaPlayer& player, PlaybackState& pb, Clock* clock, int ms) {
  player.Stop();
  player.PlayFrom(ms);
  if (pb.IsMidi) {
    WaitForPlayback(player, clock);
    // After a MIDI seek, counting resumes from the player's reported position.
    pb.PlayPosition = player.Position();
  }
}

void UpdatePlayPosition(PlaybackState& pb, MediaPlayer* player, const PlayClockSource& src,
                        const LyricState& lyrics, int elapsed) {
  if (src.music) {
    if (pb.IsMidi || !player)
      pb.PlayPosition += elapsed;
    else
      pb.PlayPosition = player->Position();
  } else if (src.lyrics) {
    if (!lyrics.LineTimes.empty()) ReadTimeTag(lyrics.LineTimes.back(), pb.SongLength);
    pb.PlayPosition += elapsed;
  }
  // Summed in 64 bits so two large int offsets cannot overflow before the clamp.
  const int64_t delay = int64_t{src.textTiming} + src.lyricOffset;
  pb.LyricClock = LyricClockAt(pb.PlayPosition, lyrics.TimeRatio,
                               static_cast<int>(std::clamp<int64_t>(delay, INT32_MIN, INT32_MAX)));
}

int MusicPositionNow(MediaPlayer* player, const PlaybackState& pb) {
  if (pb.IsMidi || !player) return pb.PlayPosition;
  return player->Position();
}

bool SongAtEnd(const PlaybackState& pb, bool timeTag) {
  // Compared in 10 ms steps: position 12345 and length 12340 are both 1234, so the song counts as
  // ended.
  return !timeTag && pb.PlayPosition / 10 >= pb.SongLength / 10;
}

void RestartMusic(MediaPlayer& player) {
  player.Stop();
  player.Seek(0);
  player.Play();
}

bool FastForward(MediaPlayer& player, PlaybackState& pb, Clock* clock) {
  if (!player.IsPlaying()) return false;
  SeekBy(player, pb, clock, SeekStepMs);
  return true;
}

bool Rewind(MediaPlayer& player, PlaybackState& pb, Clock* clock) {
  // MIDI refuses rewinding because its position is counted, not read back.
  if (!player.IsPlaying() || pb.IsMidi) return false;
  SeekBy(player, pb, clock, -SeekStepMs);
  return true;
}

}  // namespace quib
