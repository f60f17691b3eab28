// The MIDI reader, the merged tempo map and the one-tempo copy, on songs
// written byte by byte here; python3-mido is the independent reader.
#include "platform/midi_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/media_length.h"
#include "support/test_support.h"

namespace quib {
namespace {

// Encodes v as a MIDI variable-length number: seven bits a byte, highest group first, every byte
// but the last with its top bit set; 960 = 7 * 128 + 64 becomes 0x87 0x40.
std::string Var(uint32_t v) {
  std::string out(1, char(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), char(0x80 | (v & 0x7F)));
  return out;
}
// A delta time and raw bytes; leaving out the status byte writes a running-status event.
std::string Ev(uint32_t delta, std::initializer_list<int> bytes) {
  std::string out = Var(delta);
  for (int b : bytes) out += char(b);
  return out;
}
// A meta event: 0xFF, its type, the payload's length as a variable-length number, then the
// payload.
std::string Meta(uint32_t delta, int type, const std::string& payload) {
  return Ev(delta, {0xFF, type}) + Var(uint32_t(payload.size())) + payload;
}
// us is microseconds per beat as three big-endian bytes; 500000 is 120 bpm.
std::string Tempo(uint32_t delta, uint32_t us) {
  return Meta(delta, 0x51, {char(us >> 16), char(us >> 8), char(us)});
}
std::string End(uint32_t delta) {
  return Meta(delta, 0x2F, "");
}
// The low bytes bytes of v, most significant first.
std::string Be(uint32_t v, int bytes) {
  std::string out;
  for (int k = bytes - 1; k >= 0; --k) out += char(v >> (8 * k));
  return out;
}
// A six-byte MThd of format, track count and division, then each track as MTrk and its length; no
// end-of-track is added, so a track can stop mid-event.
std::string Smf(int format, int division, const std::vector<std::string>& tracks) {
  std::string out =
      "MThd" + Be(6, 4) + Be(format, 2) + Be(uint32_t(tracks.size()), 2) + Be(division, 2);
  for (const std::string& t : tracks) out += "MTrk" + Be(uint32_t(t.size()), 4) + t;
  return out;
}

// One reported event, copied so whole lists compare with ==; meta events carry status 0xFF and
// their meta type, other events type 0.
struct Seen {
  size_t track;
  uint64_t tick;
  unsigned status, type;
  std::string data;
  bool operator==(const Seen&) const = default;
};

// Collects the events in the order ReadMidi reports them and stores its result in read.
std::vector<Seen> ReadAll(const std::string& bytes, MidiHeader& header, MidiRead& read) {
  std::vector<Seen> seen;
  read = ReadMidi(bytes, header, [&](const MidiEvent& e) {
    seen.push_back({e.track, e.tick, e.status, e.type, std::string(e.data)});
  });
  return seen;
}

TEST(MidiFileTest, EventsAreReadAsGStreamerPlaysThem) {
  const std::string first = Ev(0, {0xC0, 5}) + Ev(10, {6}) + Ev(0, {0x90, 60, 100}) +
                            Meta(20, 0x05, "la") + Ev(0, {61, 90}) +
                            Ev(5, {0xF0, 3, 0x7E, 0x01, 0xF7}) + End(0) + Ev(7, {0x80, 60, 0});
  // The final 0x81 40 lacks its velocity byte, so the track's bytes run out inside it.
  const std::string second = Meta(0, 0x03, "Words") + Ev(100, {0x91, 40, 1}) + Ev(3, {0x81, 40});
  MidiHeader header;
  MidiRead read;
  const std::vector<Seen> seen = ReadAll(Smf(1, 96, {first, second}), header, read);
  ASSERT_EQ(read, MidiRead::Ok);
  EXPECT_EQ(header.format, 1u);
  EXPECT_EQ(header.division, 96u);
  // A system exclusive event's data leaves out its length byte but keeps the closing 0xF7.
  const std::vector<Seen> expected = {
      {0, 0, 0xC0, 0, "\x05"},
      {0, 10, 0xC0, 0, "\x06"},  // running status
      {0, 10, 0x90, 0, "\x3C\x64"},
      {0, 30, 0xFF, 0x05, "la"},
      {0, 30, 0x90, 0, "\x3D\x5A"},  // a meta event keeps the running status
      {0, 35, 0xF0, 0, std::string("\x7E\x01\xF7", 3)},
      {0, 35, 0xFF, 0x2F, ""},
      {0, 42, 0x80, 0, std::string("\x3C\x00", 2)},  // after the end mark, still played
      {1, 0, 0xFF, 0x03, "Words"},
      {1, 100, 0x91, 0, "\x28\x01"},
      // the cut-off note-off ends the track, and its tick counts
  };
  EXPECT_EQ(seen, expected);
  // 42 is the tick of the note played after the end mark; 103 = 100 + 3 takes the cut-off event's
  // delta.
  EXPECT_EQ(header.trackEnds, (std::vector<uint64_t>{42, 103}));

  // Refused covers bytes not taken as a song: no header, format 2, no tracks. MidiRead::Unsafe
  // covers a meta event claiming 0x7F bytes where one is left, and a tempo event of two bytes
  // instead of three.
  const struct {
    const char* what;
    std::string bytes;
    MidiRead read;
  } refused[] = {
      {"text", "MThd but not MIDI", MidiRead::Refused},
      {"format 2", Smf(2, 96, {End(0)}), MidiRead::Refused},
      {"no tracks", Smf(1, 96, {}), MidiRead::Refused},
      {"meta event past the track's end", Smf(0, 96, {Ev(0, {0xFF, 0x01, 0x7F, 'x'})}),
       MidiRead::Unsafe},
      {"tempo event of two bytes", Smf(0, 96, {Meta(0, 0x51, "ab") + End(0)}), MidiRead::Unsafe},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    ReadAll(c.bytes, header, read);
    EXPECT_EQ(read, c.read);
  }
}

TEST(MidiFileTest, TempoMapMergesTheChangesOfEveryTrack) {
  // 480 ticks a beat: 120 bpm for two beats, 60 bpm (set in the second track)
  // for two, then 240 bpm; at tick 1920 the later track's change wins.
  const std::string song = Smf(
      1, 480, {Tempo(960, 1000000) + Tempo(960, 500000) + End(0), Tempo(1920, 250000) + End(480)});
  MidiHeader header;
  MidiTempoMap tempos;
  ASSERT_EQ(ReadMidi(song, header, [&](const MidiEvent& e) { tempos.Add(e); }), MidiRead::Ok);
  ASSERT_TRUE(tempos.Finish(header.division));
  // Up to 960 the default 500,000 us a beat makes 480 ticks 500 ms; 960 to 1920 at 1,000,000 adds
  // 1000 ms, so 1920 is 3000; 480 more ticks at 250,000 add 250, giving 3250.
  const struct {
    uint64_t tick;
    int64_t ms;
  } times[] = {{0, 0},       {480, 500},   {960, 1000}, {1440, 2000},
               {1920, 3000}, {2400, 3250}, {1, 1} /* 1.04 ms, truncated */};
  for (const auto& t : times) EXPECT_EQ(tempos.Ms(t.tick), t.ms) << t.tick;
  // 500000 / 480 = 1041.67 us, truncated.
  EXPECT_EQ(tempos.Us(1), 1041);
  EXPECT_TRUE(tempos.ChangesTempo());

  // A change counts only when a later tempo differs from the one in force at tick 0; 500,000 named
  // at 480 matches the default, and of two tempos at tick 0 the last is the starting one.
  const struct {
    const char* what;
    std::string conductor;
    bool changes;
  } cases[] = {
      {"no tempo", End(0), false},
      {"one tempo from the start", Tempo(0, 600000) + End(960), false},
      {"the same tempo again", Tempo(0, 600000) + Tempo(480, 600000) + End(0), false},
      {"120 bpm named later", Tempo(480, 500000) + End(0), false},
      {"another tempo after the start", Tempo(480, 600000) + End(0), true},
      {"two at the start, the last wins", Tempo(0, 600000) + Tempo(0, 500000) + End(0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MidiTempoMap map;
    ReadMidi(Smf(0, 480, {c.conductor}), header, [&](const MidiEvent& e) { map.Add(e); });
    ASSERT_TRUE(map.Finish(header.division));
    EXPECT_EQ(map.ChangesTempo(), c.changes);
  }
  MidiTempoMap smpte;
  // 0xE7 is -25 as a signed byte, frames a second, and 0x28 is 40 ticks a frame: 1000 ticks a
  // second, so tick 3000 is 3000 ms.
  ASSERT_TRUE(smpte.Finish(0xE728));  // 25 frames of 40 ticks
  EXPECT_EQ(smpte.Ms(3000), 3000);
  EXPECT_FALSE(smpte.ChangesTempo());
  // 0xE9 is -23, not one of the SMPTE rates 24, 25, 29 and 30, and Finish refuses it.
  EXPECT_FALSE(MidiTempoMap().Finish(0xE928));  // 23 frames a second
}

// Uneven tempos in two tracks, a fine division, running status, a system
// exclusive message and lyrics: every kind of event the copy must carry.
std::string TangledSong() {
  // A tempo at tick 0 and twelve more at deltas 96 * i + 7, each slower than the last, with 96
  // ticks a beat.
  std::string conductor = Tempo(0, 612345);
  for (int i = 1; i <= 12; ++i) conductor += Tempo(96 * i + 7, 300000 + 37123 * i);
  conductor += End(50);
  std::string melody =
      Ev(0, {0xF0, 3, 0x7E, 0x01, 0xF7}) + Ev(0, {0xC0, 5}) + Ev(0, {0x90, 60, 100});
  for (int i = 0; i < 40; ++i) {
    // Each lyric is followed by a running-status note-on, the status 0x90 carried across the meta
    // event.
    melody += Meta(45 + i, 0x05, "la" + std::to_string(i));
    melody += Ev(0, {60 + i % 5, 100 - i});
  }
  // A tempo change in the melody track too, so tempos have to be merged across tracks.
  melody += Tempo(13, 1234567) + Ev(200, {0x80, 60, 0}) + End(0);
  // The bass note spans 3000 ticks and its track ends at tick 3777.
  const std::string bass = Ev(0, {0x91, 40, 90}) + Ev(3000, {0x81, 40, 0}) + End(777);
  return Smf(1, 96, {conductor, melody, bass});
}

TEST(MidiFileTest, OneTempoCopyKeepsEveryEventsTime) {
  const std::string song = TangledSong();
  std::string copy;
  ASSERT_TRUE(RewriteToOneTempo(song, copy));

  MidiHeader before, after;
  MidiTempoMap oldTimes, newTimes;
  MidiRead read;
  std::vector<Seen> was = ReadAll(song, before, read);
  ASSERT_EQ(read, MidiRead::Ok);
  std::vector<Seen> is = ReadAll(copy, after, read);
  ASSERT_EQ(read, MidiRead::Ok);
  EXPECT_EQ(after.format, 1u);
  EXPECT_EQ(after.division, 500u);
  ASSERT_EQ(after.trackEnds.size(), 3u);
  // ReadAll kept the events, so each file's tempo map is rebuilt from them with that file's own
  // division.
  for (const Seen& s : was) oldTimes.Add({s.track, s.tick, s.status, s.type, s.data});
  for (const Seen& s : is) newTimes.Add({s.track, s.tick, s.status, s.type, s.data});
  ASSERT_TRUE(oldTimes.Finish(before.division));
  ASSERT_TRUE(newTimes.Finish(after.division));
  EXPECT_FALSE(newTimes.ChangesTempo());

  // The copy must hold one tempo event; with tempo and end marks removed, the other events must
  // pair up one for one in the same order.
  auto tempo = [](const Seen& s) { return s.status == 0xFF && s.type == 0x51; };
  auto marks = [](const Seen& s) { return s.status == 0xFF && (s.type == 0x51 || s.type == 0x2F); };
  EXPECT_EQ(std::count_if(is.begin(), is.end(), tempo), 1);
  was.erase(std::remove_if(was.begin(), was.end(), marks), was.end());
  is.erase(std::remove_if(is.begin(), is.end(), marks), is.end());
  ASSERT_EQ(was.size(), is.size());
  for (size_t k = 0; k < was.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(is[k].track, was[k].track);
    EXPECT_EQ(is[k].status, was[k].status);
    EXPECT_EQ(is[k].data, was[k].data);
    // Each event's time in microseconds, under its own file's tempo map, must agree within 500 us.
    EXPECT_NEAR(newTimes.Us(is[k].tick), oldTimes.Us(was[k].tick), 500);
  }
  int64_t oldLength = -1, newLength = -1;
  ASSERT_TRUE(MidiLengthMs(song, oldLength));
  ASSERT_TRUE(MidiLengthMs(copy, newLength));
  EXPECT_NEAR(newLength, oldLength, 1);
}

TEST(MidiFileTest, SongsThatPlayRightAreNotCopied) {
  const std::string notes = Ev(0, {0x90, 60, 100}) + Ev(960, {0x80, 60, 0}) + End(0);
  // RewriteToOneTempo must return false for each case; in the last, 0x0FFFFFFF is the largest
  // delta a four-byte variable-length number holds, set at division 1 under the slowest three-byte
  // tempo.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no tempo", Smf(0, 480, {notes})},
      {"one tempo", Smf(1, 480, {Tempo(0, 700000) + End(0), notes})},
      {"SMPTE frames", Smf(0, 0xE728, {Tempo(0, 700000) + Tempo(10, 400000) + notes})},
      {"not MIDI", "RIFF....WAVE"},
      {"damaged", Smf(0, 480, {Tempo(0, 700000) + Tempo(10, 400000) + Ev(0, {0xFF, 1, 9})})},
      {"an event beyond one delta time", Smf(0, 1,
                                             {Tempo(0, 0xFFFFFF) + Tempo(0x0FFFFFFF, 1) +
                                              End(0x0FFFFFFF) + Ev(0x0FFFFFFF, {0x90, 1, 1})})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string copy = "untouched";
    EXPECT_FALSE(RewriteToOneTempo(c.bytes, copy));
  }
}

// What mido says of each file: the time in seconds (tracks merged) of every
// note and lyric event, as "kind time" lines, and how many tempo events it met.
struct MidoView {
  // Each entry is the line's text before its last space, such as note_on 0 60, and the time in
  // seconds after it.
  std::vector<std::pair<std::string, double>> events;
  int tempos = 0;
};

bool MidoRead(const std::vector<std::string>& paths, std::vector<MidoView>& views,
              std::string& why) {
  // For each file the script prints a line per note and lyric, then a tempos line with the count
  // of tempo events.
  std::string cmd =
      "/usr/bin/python3 -c '\n"
      "import sys, mido\n"
      "for path in sys.argv[1:]:\n"
      "    t, tempos = 0.0, 0\n"
      "    for m in mido.MidiFile(path):\n"
      "        t += m.time\n"
      "        if m.type == \"set_tempo\": tempos += 1\n"
      "        elif m.type in (\"note_on\", \"note_off\"): print(m.type, m.channel, m.note, t)\n"
      "        elif m.type == \"lyrics\": print(m.type, m.text, t)\n"
      "    print(\"tempos\", tempos)\n'";
  for (const std::string& p : paths) cmd += " '" + p + "'";
  // 2>&1 brings Python's error text into out, so why can say what went wrong.
  FILE* pipe = popen((cmd + " 2>&1").c_str(), "r");
  if (!pipe) return false;
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) out += buf;
  // A nonzero exit, such as mido not being installed, makes the caller skip the test.
  if (pclose(pipe) != 0) {
    why = out;
    return false;
  }
  std::istringstream in(out);
  MidoView view;
  for (std::string line; std::getline(in, line);) {
    const size_t lastSpace = line.rfind(' ');
    // rfind at position 0 is a starts-with test; the tempos line closes the current file's view
    // and a fresh one begins.
    if (line.rfind("tempos ", 0) == 0) {
      view.tempos = std::stoi(line.substr(7));
      views.push_back(std::move(view));
      view = {};
    } else {
      view.events.emplace_back(line.substr(0, lastSpace), std::stod(line.substr(lastSpace + 1)));
    }
  }
  return true;
}

TEST(MidiFileTest, OneTempoCopyAgreesWithAnIndependentReader) {
  test::TempDir dir;
  std::string copy;
  ASSERT_TRUE(RewriteToOneTempo(TangledSong(), copy));
  std::vector<MidoView> views;
  std::string why;
  if (!MidoRead({dir.Write("song.mid", TangledSong()), dir.Write("copy.mid", copy)}, views, why))
    GTEST_SKIP() << "/usr/bin/python3 with mido (python3-mido) is needed: " << why;
  ASSERT_EQ(views.size(), 2u);
  // 14 = one tempo at tick 0, twelve changes in the conductor track and one in the melody track.
  EXPECT_EQ(views[0].tempos, 14);
  EXPECT_EQ(views[1].tempos, 1);
  // Events of the same instant may change places across tracks: compare
  // each kind of event in time order.
  for (MidoView& v : views) std::stable_sort(v.events.begin(), v.events.end());
  ASSERT_EQ(views[0].events.size(), views[1].events.size());
  // The melody has a note-on, 40 lyrics, 40 note-ons and a note-off, the bass two notes: 84
  // events.
  ASSERT_GT(views[0].events.size(), 80u);
  for (size_t k = 0; k < views[0].events.size(); ++k) {
    SCOPED_TRACE(views[0].events[k].first);
    EXPECT_EQ(views[1].events[k].first, views[0].events[k].first);
    EXPECT_NEAR(views[1].events[k].second, views[0].events[k].second, 0.001);
  }
}

}  // namespace
}  // namespace quib
