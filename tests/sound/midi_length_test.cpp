// MIDI song lengths from the tempo map, on songs built byte by byte here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "media_fixtures.h"
#include "platform/media_length.h"
#include "support/test_support.h"

namespace quib {
namespace {

using test::Chunk;
using test::EndEv;
using test::Ev;
using test::Smf;
using test::TempoEv;

constexpr int On = 0x90, Off = 0x80;

// Two one-second notes at the default 120 bpm, 480 ticks a beat.
std::string TwoSeconds() {
  // The note lasts 960 ticks (two beats), and the end mark comes 960 ticks after it. The track
  // therefore spans four beats: 2 s at 120 bpm, or 3 s at 80 bpm.
  return Ev(0, {On, 60, 100}) + Ev(960, {Off, 60, 64}) + EndEv(960);
}

// Beats of one note each, as a track of its own.
std::string Beats(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += Ev(0, {On, 60 + i % 12, 100}) + Ev(480, {Off, 60 + i % 12, 64});
  return t + EndEv(0);
}

// Little-endian, as RIFF sizes are, unlike the big-endian SMF chunk lengths.
std::string Le32(uint32_t n) {
  return {char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
}

struct Timed {
  const char* what;
  std::string bytes;
  int64_t ms;
};

TEST(MidiLengthTest, SongsAreTimedByTheirTempoMap) {
  // The header body is eight bytes, two more than Smf writes, so the reader has to skip by the
  // declared size to reach the track.
  std::string longHeader = Chunk("MThd", std::string("\0\0\0\x01\x01\xE0\0\0", 8));
  longHeader += Chunk("MTrk", TwoSeconds());
  const std::string alienChunk =
      Smf(0, 480, {}, 1) + Chunk("XFIR", "abcde") + Chunk("MTrk", TwoSeconds());
  const std::string song = Smf(0, 480, {TwoSeconds()});
  const auto n = static_cast<uint32_t>(song.size());
  // The RIFF size counts "RMID", "data", the data size field and the song itself: n + 12.
  const std::string riff = "RIFF" + Le32(n + 12) + "RMID" + "data" + Le32(n) + song;
  // With one tick per quarter note, each tick lasts 0xFFFFFF µs, and 0x0FFFFFFF is the largest
  // four-byte delta. So 3 × 268435455 × 16777215 µs = 13510798026473475 µs, which truncates to the
  // expected ms.
  std::string slowest = TempoEv(0, 0xFFFFFF);
  for (int i = 0; i < 3; ++i) slowest += Ev(0x0FFFFFFF, {On, 60, 1});
  std::string beyond64Bits = TempoEv(0, 0xFFFFFF);
  // 5000 such deltas come to about 2.25e22 µs, which is past 2^64; the expected value is 2^64 − 1
  // µs in whole ms.
  for (int i = 0; i < 5000; ++i) beyond64Bits += Ev(0x0FFFFFFF, {On, 60, 1});

  // Worked examples. Format 0 change: 1 s for the first note, 0.5 s for the 480 ticks before the
  // change, then 1 s and 2 s at 60 bpm, giving 4.5 s. Running status: 240 + 240 + 480 + 480 ticks
  // is three beats, or 1.5 s. Last SMPTE case: 29.97 frames of 100 ticks are 2997 ticks a second,
  // so 30000 ticks are 10010 ms.
  const Timed cases[] = {
      {"no tempo given: 120 bpm", Smf(0, 480, {TwoSeconds()}), 2000},
      {"one tempo, 80 bpm", Smf(0, 480, {TempoEv(0, 750000) + TwoSeconds()}), 3000},
      {"tempo changes in the conductor track", test::TempoChangeMidi(), 9000},
      {"tempo change inside a format 0 track",
       Smf(0, 480,
           {TempoEv(0, 500000) + Ev(0, {On, 60, 100}) + Ev(960, {Off, 60, 64}) +
            TempoEv(480, 1000000) + Ev(0, {On, 62, 100}) + Ev(480, {Off, 62, 64}) + EndEv(960)}),
       4500},
      {"at one tick the later track's tempo wins",
       Smf(1, 480, {TempoEv(0, 1000000) + EndEv(0), TempoEv(0, 250000) + EndEv(480)}), 250},
      {"a track's end mark after its last note counts",
       Smf(1, 480, {TempoEv(0, 500000) + EndEv(4800), Beats(2)}), 5000},
      {"running status, also across meta events",
       Smf(0, 480,
           {Ev(0, {0xC0, 5}) + Ev(240, {6}) + Ev(0, {On, 60, 100}) + Ev(240, {60, 0}) +
            Ev(0, {0xFF, 0x01, 0x01, 'x'}) + Ev(480, {62, 100}) + Ev(480, {62, 0}) + EndEv(0)}),
       1500},
      {"events after the end mark still play",
       Smf(0, 480,
           {Ev(0, {On, 60, 100}) + Ev(480, {Off, 60, 0}) + EndEv(0) + Ev(4800, {On, 1, 1})}),
       5500},
      {"a delta past four bytes ends the track",
       Smf(0, 480, {TwoSeconds() + std::string("\x81\x80\x80\x80\x00", 5) + Ev(0, {On, 1, 1})}),
       2000},
      {"a message cut off by the end of the track ends it",
       Smf(0, 480, {Ev(0, {On, 60, 100}) + Ev(960, {Off, 60})}), 1000},
      {"a track without an end mark ends with its last event",
       Smf(0, 480, {Ev(0, {On, 60, 100}) + Ev(960, {Off, 60, 0})}), 1000},
      {"system-exclusive events are stepped over",
       Smf(0, 480, {Ev(0, {0xF0, 3, 0x7E, 0x01, 0xF7}) + TwoSeconds()}), 2000},
      {"chunks of other kinds are skipped", alienChunk, 2000},
      {"in a RIFF wrapper", riff, 2000},
      {"a longer header", longHeader, 2000},
      {"fewer tracks than the header says", Smf(1, 480, {TwoSeconds()}, 3), 2000},
      {"SMPTE 25 frames of 40 ticks", Smf(0, 0xE728, {Ev(3000, {On, 60, 1}) + EndEv(0)}), 3000},
      {"SMPTE 29.97 frames of 100 ticks", Smf(0, 0xE364, {EndEv(30000)}), 10010},
      {"the slowest tempo and longest deltas stay exact", Smf(0, 1, {slowest}), 13510798026473},
      {"a length past 64 bits saturates", Smf(0, 1, {beyond64Bits}), 18446744073709551},
  };
  for (const Timed& c : cases) {
    SCOPED_TRACE(c.what);
    // ms starts at -1 so that a call which succeeds without writing it fails the check.
    int64_t ms = -1;
    ASSERT_TRUE(MidiLengthMs(c.bytes, ms));
    EXPECT_EQ(ms, c.ms);
  }
}

TEST(MidiLengthTest, BrokenFilesGiveNoLength) {
  const std::string song = Smf(0, 480, {TwoSeconds()});
  // The header chunk is 14 bytes, so a cut at 12 stops inside it, and a cut at 22 keeps only the
  // track chunk's id and length.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "MThd but nothing else"},
      {"header cut short", song.substr(0, 12)},
      {"track cut short", song.substr(0, song.size() - 5)},
      {"track chunk cut off after its header", song.substr(0, 22)},
      {"no tracks", Smf(1, 480, {})},
      {"format 2", Smf(2, 480, {TwoSeconds()})},
      {"unknown format", Smf(3, 480, {TwoSeconds()})},
      {"division 0", Smf(0, 0, {TwoSeconds()})},
      {"SMPTE at 23 frames", Smf(0, 0xE928, {TwoSeconds()})},
      {"running status before any status", Smf(0, 480, {Ev(0, {60, 100}) + EndEv(0)})},
      {"leftover bytes after the last chunk", song + "abc"},
      {"delta cut off by the end of the track", Smf(0, 480, {TwoSeconds() + "\x81"})},
      {"system-common message", Smf(0, 480, {Ev(0, {0xF2, 1, 1}) + EndEv(0)})},
      {"real-time message in a file", Smf(0, 480, {Ev(0, {0xF8}) + EndEv(0)})},
      {"meta event longer than its track", Smf(0, 480, {Ev(0, {0xFF, 0x01, 0x7F, 'x'})})},
      {"RIFF without its data chunk", std::string("RIFF\x0C\0\0\0RMIDLIST\0\0\0\0", 20)},
      {"larger than the bound", song + std::string(MaxMidiFileBytes, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t ms = -1;
    EXPECT_FALSE(MidiLengthMs(c.bytes, ms));
    EXPECT_EQ(ms, -1);
  }
}

// A FIFO, a directory and a missing path must each fail. The FIFO has no writer, so opening it for
// reading would block.
TEST(MidiLengthTest, FilesAreReadOnlyWhenRegular) {
  test::TempDir dir;
  int64_t ms = -1;
  ASSERT_TRUE(MidiFileLengthMs(dir.Write("song.mid", test::TempoChangeMidi()), ms));
  EXPECT_EQ(ms, 9000);
  const std::string fifo = dir.File("fifo.mid");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(MidiFileLengthMs(fifo, ms));
  EXPECT_FALSE(MidiFileLengthMs(dir.path(), ms));
  EXPECT_FALSE(MidiFileLengthMs(dir.File("missing.mid"), ms));
}

// What an independent reader says of the same file, in ms; empty with the
// reason when no Python with mido is at hand.
std::string MidoLengthMs(const std::string& path, std::string& why) {
  // Debian's python3-mido lives beside the system interpreter, which a
  // Python version manager may shadow on the PATH.
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    // The command runs through the shell, so the path is wrapped in single quotes. stderr is
    // merged into the output, so a failed import's message becomes the reason recorded in why.
    const std::string cmd = std::string(python) +
                            " -c 'import sys, mido; print(mido.MidiFile(sys.argv[1]).length)' '" +
                            path + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) continue;
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // Only a zero exit status counts. Otherwise the output is kept as the reason and the next
    // interpreter is tried.
    if (pclose(p) == 0) return out;
    why += std::string(python) + ": " + out;
  }
  return {};
}

TEST(MidiLengthTest, AgreesWithAnIndependentReader) {
  // Uneven tempos, a fine division, tempo changes in two tracks, running
  // status and tracks of different lengths.
  std::string conductor = TempoEv(0, 612345);
  // Each tempo lands 96·i + 7 ticks after the previous one, so the changes fall off beat
  // boundaries, with tempos from 337123 to 745476 µs a quarter note.
  for (int i = 1; i <= 12; ++i) conductor += TempoEv(96 * i + 7, 300000 + 37123 * i);
  conductor += EndEv(50);
  std::string melody = Ev(0, {On, 60, 100});
  // After the first note-on, every event uses running status, with deltas growing from 45 ticks.
  for (int i = 0; i < 40; ++i) melody += Ev(45 + i, {60 + i % 5, 100 - i});
  melody += TempoEv(13, 1234567) + Ev(200, {Off, 60, 0}) + EndEv(0);
  std::string bass = Ev(0, {0x91, 40, 90}) + Ev(3000, {0x81, 40, 0}) + EndEv(777);
  test::TempDir dir;
  const std::string path = dir.Write("tempos.mid", Smf(1, 96, {conductor, melody, bass}));

  int64_t ours = -1;
  ASSERT_TRUE(MidiFileLengthMs(path, ours));
  std::string why;
  const std::string mido = MidoLengthMs(path, why);
  ASSERT_FALSE(mido.empty())
      << "python3 with the mido module is needed to check MIDI lengths (Debian package "
         "python3-mido); tried: "
      << why;
  // mido prints the length in seconds. strtod gives 0 for output that is not a number, and the
  // next check rejects that.
  const double seconds = std::strtod(mido.c_str(), nullptr);
  ASSERT_GT(seconds, 10.0) << mido;
  // One ms of slack covers mido's floating-point seconds against the whole ms given here.
  EXPECT_NEAR(static_cast<double>(ours), seconds * 1000.0, 1.0);
}

}  // namespace
}  // namespace quib
