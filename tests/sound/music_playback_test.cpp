/*
 * Tests the playback helpers using a FakeMediaPlayer, a ManualClock and plain PlaybackState and
 * LyricState values. It covers where the play position comes from (the player or a frame count),
 * how the lyric clock is derived, when a song counts as ended, and how restart, seeking, opening
 * and starting behave for music and MIDI. Each TEST_F gets fresh fields, but loops within one test
 * reuse them, so each case sets what it checks.
 */
#include "sound/music_playback.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "lyrics/lyric_state.h"
#include "platform/clock.h"
#include "platform/media_player.h"
#include "sound/playback_state.h"

namespace quib {
namespace {

class MusicPlaybackTest : public ::testing::Test {
 protected:
  // An open, playing song of the given length at the given position.
  void Playing(int length, int position) {
    player.open = true;
    player.playing = true;
    player.length = length;
    player.position = position;
    pb.SongLength = length;
  }
  ManualClock clock;
  FakeMediaPlayer player;
  PlaybackState pb;
  LyricState lyrics;
};

// The clock is position × ratio minus the timing, truncated toward zero. For example, 1000 × 1.5 −
// 200 = 1300, and 333 × 0.5 = 166.5 gives 166.
TEST(LyricClockTest, ScalesOffsetsAndTruncatesTowardZero) {
  struct Case {
    int position;
    float ratio;
    int timing;
    int clock;
  } cases[] = {
      {1000, 1.5f, 200, 1300},
      {100, 1.0f, 200, -100},  // the offset may put the clock before the song
      {333, 0.5f, 0, 166},
      {1, 1.5f, 3, -1},  // -1.5 truncates up, not down
      {0, 1.0f, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LyricClockAt(c.position, c.ratio, c.timing), c.clock)
        << c.position << " x " << c.ratio << " - " << c.timing;
}

TEST_F(MusicPlaybackTest, PositionComesFromThePlayerOrTheFrameClock) {
  struct Case {
    const char* what;
    bool useBGM, isMidi, useMessage;
    int expectPosition, expectLength;
  } cases[] = {
      {"music is read from the player", true, false, false, 5000, 9000},
      {"MIDI is counted by frames", true, true, false, 1015, 9000},
      {"lyrics alone count frames to their last line", false, false, true, 1015, 62340},
      {"neither: nothing moves", false, false, false, 1000, 9000},
  };
  // For MIDI, or for lyrics alone, the position advances from 1000 by the last argument, 15. With
  // lyrics alone, the length becomes the last line's time, 62340 ms, which fits minutes, seconds
  // and hundredths.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pb.IsMidi = c.isMidi;
    pb.PlayPosition = 1000;
    pb.SongLength = 9000;
    lyrics.LineTimes = {"[00:00:00]", "[01:02:34]"};
    lyrics.TimeRatio = 1.5f;
    player.position = 5000;
    UpdatePlayPosition(pb, &player, PlayClockSource{c.useBGM, c.useMessage, 200}, lyrics, 15);
    EXPECT_EQ(pb.PlayPosition, c.expectPosition);
    EXPECT_EQ(pb.SongLength, c.expectLength);
    EXPECT_EQ(pb.LyricClock, LyricClockAt(c.expectPosition, 1.5f, 200));
  }
}

TEST_F(MusicPlaybackTest, ASongsLyricOffsetMovesItsWordsLaterOnTopOfTheTextTiming) {
  constexpr int Max = std::numeric_limits<int>::max();
  constexpr int Min = std::numeric_limits<int>::min();
  struct Case {
    int position;
    float ratio;
    int textTiming, lyricOffset;
    int clock;
  } cases[] = {
      {5000, 1.0f, 0, 0, 5000},
      {5000, 1.0f, 0, 500, 4500},
      {5000, 1.0f, 200, -300, 5100},
      {5000, 1.5f, 200, 300, 7000},
      {100, 1.0f, 0, 60000, -59900},
      // Values straight from a hand-edited file: the sum is held, never wrapped.
      {0, 1.0f, Max, Max, -Max},
      {0, 1.0f, Min, Min, Max},
      {0, 1.0f, Max, Min, 1},
      {Max, 1.0f, 0, -60000, Max},
  };
  // The offset is subtracted after the text timing: 5000 × 1.5 − 200 − 300 = 7000. The extreme
  // cases fit a sum taken without overflow and a result held within −Max..Max. So 0 − (Min + Min)
  // reads Max, and 0 − (Max + Min) = 1. Playing(Max, ...) keeps the song length from capping the
  // position Max.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.position << " - " << c.textTiming << " - " << c.lyricOffset);
    Playing(Max, c.position);
    lyrics.TimeRatio = c.ratio;
    UpdatePlayPosition(pb, &player, PlayClockSource{true, true, c.textTiming, c.lyricOffset},
                       lyrics, 15);
    EXPECT_EQ(pb.PlayPosition, c.position);
    EXPECT_EQ(pb.LyricClock, c.clock);
  }
}

TEST_F(MusicPlaybackTest, MusicPositionNowIsTheFramesCountForMidi) {
  // MIDI positions are not read back from the player: the time-edit marks
  // of a MIDI song are taken on the frames' count.
  pb.PlayPosition = 1234;
  player.position = 9999;
  pb.IsMidi = true;
  // For a non-MIDI song, a null player falls back to the counted position.
  EXPECT_EQ(MusicPositionNow(&player, pb), 1234);
  pb.IsMidi = false;
  EXPECT_EQ(MusicPositionNow(&player, pb), 9999);
  EXPECT_EQ(MusicPositionNow(nullptr, pb), 1234);
}

TEST_F(MusicPlaybackTest, SongEndIsComparedInHundredths) {
  struct Case {
    int position, length;
    bool timeTag;
    bool ends;
  } cases[] = {
      {179989, 180000, false, false}, {179990, 180000, false, false},  // 17999 < 18000
      {180000, 180000, false, true},  {180000, 180009, false, true},   // the last 9 ms do not count
      {250000, 180000, true, false},  // the time-edit mode plays on to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    pb.PlayPosition = c.position;
    pb.SongLength = c.length;
    EXPECT_EQ(SongAtEnd(pb, c.timeTag), c.ends);
  }
}

TEST_F(MusicPlaybackTest, RestartPlaysTheSameSongFromItsStart) {
  Playing(180000, 180000);
  RestartMusic(player);
  EXPECT_EQ(player.position, 0);
  EXPECT_TRUE(player.playing);
  EXPECT_EQ(player.stopCount, 1);
}

// Rewind steps back 2 s, stopping at 0. Forward steps 2 s on, capped at 1 s before the end and
// never below 0. So 58500 + 2000 passes 59000 and stops there, and for a 600 ms song 600 − 1000 is
// below 0, so forward goes to 0.
TEST_F(MusicPlaybackTest, SeekKeysStepTwoSecondsWithinTheSong) {
  struct Case {
    const char* what;
    bool forward, isMidi, playing;
    int length, position;
    int expectStart;  // -1: nothing happens
  } cases[] = {
      {"rewind at 1500 starts at 0", false, false, true, 60000, 1500, 0},
      {"rewind in the middle", false, false, true, 60000, 30000, 28000},
      {"forward stops 1 s before the end", true, false, true, 60000, 58500, 59000},
      {"forward in the middle", true, false, true, 60000, 10000, 12000},
      {"forward in a song shorter than 1 s", true, false, true, 600, 100, 0},
      {"forward with MIDI", true, true, true, 60000, 10000, 12000},
      {"rewind with MIDI does nothing", false, true, true, 60000, 10000, -1},
      {"not playing: nothing", true, false, false, 60000, 10000, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playing(c.length, c.position);
    player.playing = c.playing;
    // Resetting lastStart each case lets -1 show that no seek was made.
    player.lastStart = -1;
    pb.IsMidi = c.isMidi;
    const bool seeked = c.forward ? FastForward(player, pb, &clock) : Rewind(player, pb, &clock);
    EXPECT_EQ(player.lastStart, c.expectStart);
    EXPECT_EQ(seeked, c.expectStart >= 0);
  }
}

TEST_F(MusicPlaybackTest, OpenFailureGivesThePlayersText) {
  player.failOpen = true;
  player.failMessage = "Resource not found.";
  std::string error;
  EXPECT_FALSE(OpenMusic(player, "/music/one.mp3", pb, error));
  EXPECT_EQ(error, "Resource not found.");
  // The file name is handed to the player even when opening fails.
  EXPECT_EQ(player.fileName, "/music/one.mp3");
}

TEST_F(MusicPlaybackTest, OpenReadsTheLength) {
  player.length = 123456;
  std::string error;
  EXPECT_TRUE(OpenMusic(player, "/music/one.mp3", pb, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(pb.SongLength, 123456);
}

TEST_F(MusicPlaybackTest, MidiStartWaitsForPlayingAtMostTenSeconds) {
  pb.IsMidi = true;
  pb.PlayPosition = 500;
  player.open = false;  // a device that never starts
  // The player never starts, so StartMusic advances the manual clock through its whole 10 s wait
  // and leaves the position at 0.
  StartMusic(player, pb, &clock);
  EXPECT_EQ(clock.tick, 10000u);
  EXPECT_EQ(pb.PlayPosition, 0);

  clock.tick = 0;
  player.open = true;  // starts at once
  // Here the player is already open, so the call returns without advancing the clock.
  StartMusic(player, pb, &clock);
  EXPECT_EQ(clock.tick, 0u);
}

TEST_F(MusicPlaybackTest, MidiPlayFromTakesTheDevicePositionOnce) {
  pb.IsMidi = true;
  Playing(60000, 0);
  PlayFrom(player, pb, &clock, 4000);
  EXPECT_EQ(pb.PlayPosition, 4000);
  // PlayFrom takes 4000 from the device once; after that the player's 9999 is ignored and the
  // frame count adds 15.
  player.position = 9999;  // from here on the frames count
  UpdatePlayPosition(pb, &player, PlayClockSource{true, false, 0}, lyrics, 15);
  EXPECT_EQ(pb.PlayPosition, 4015);
}

}  // namespace
}  // namespace quib
