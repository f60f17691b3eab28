// Real media through the silent output: these run in real time, so every
// wait is for a condition with a generous bound, and the files are short.
#include "platform/gst_media_player.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <thread>

#include "media_fixtures.h"
#include "support/test_support.h"

namespace quib {
namespace {

using Ms = std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

struct Format {
  const char* name;
  const char* file;
  const char* encoder;  // empty: the MIDI file
};

const Format Formats[] = {
    {"wav", "tone.wav", "wavenc"},
    {"mp3_cbr_no_header", "cbr.mp3", "lamemp3enc target=bitrate bitrate=128 cbr=true"},
    {"mp3_vbr_no_header", "vbr.mp3", "lamemp3enc target=quality quality=4"},
    {"mp3_with_header", "xing.mp3", "lamemp3enc target=quality quality=4 ! xingmux"},
    {"mp2", "tone.mp2", "avenc_mp2"},
    {"mp2_twolame", "two.MP2", "twolamemp2enc"},
    {"ogg", "tone.ogg", "vorbisenc ! oggmux"},
    {"wma", "tone.wma", "avenc_wmav2 ! asfmux"},
    {"mid", "notes.mid", ""},
};

void PrintTo(const Format& f, std::ostream* os) {
  *os << f.name;
}

constexpr double ToneSeconds = 2.0;

class MediaFiles {
 public:
  static MediaFiles& Get() {
    static MediaFiles files;
    return files;
  }
  std::string Path(const Format& f) const { return dir_.File(f.file); }
  std::string error;

 private:
  MediaFiles() {
    for (const Format& f : Formats) {
      if (*f.encoder == '\0') {
        dir_.Write(f.file, test::TwoNoteMidi());
      } else if (!test::MakeTone(dir_.File(f.file), f.encoder, ToneSeconds)) {
        error += std::string(f.file) + " ";
      }
    }
  }
  test::TempDir dir_;
};

// The frame-less first frame of an MPEG audio file that carries the length.
bool HasLengthHeader(const std::string& bytes) {
  const std::string head = bytes.substr(0, 256);
  return head.find("Xing") != std::string::npos || head.find("Info") != std::string::npos ||
         head.find("VBRI") != std::string::npos;
}

template <class Pred>
bool WaitFor(Pred pred, Ms bound) {
  const auto end = SteadyClock::now() + bound;
  while (!pred()) {
    if (SteadyClock::now() > end) return false;
    std::this_thread::sleep_for(Ms(5));
  }
  return true;
}

class PlayerFormatTest : public ::testing::TestWithParam<Format> {};

TEST_P(PlayerFormatTest, OpensWithTrueLengthAndPlaysInRealTime) {
  const Format& f = GetParam();
  MediaFiles& files = MediaFiles::Get();
  ASSERT_EQ(files.error, "") << "fixtures failed to encode";
  const std::string path = files.Path(f);
  if (std::strstr(f.name, "no_header")) {
    ASSERT_FALSE(HasLengthHeader(test::ReadAll(path)));
  }
  if (std::strstr(f.name, "with_header")) {
    ASSERT_TRUE(HasLengthHeader(test::ReadAll(path)));
  }

  GstMediaPlayer player(AudioOutput::Null);
  player.SetFileName(path);
  player.Open();
  ASSERT_EQ(player.Error(), 0) << player.ErrorMessage();
  ASSERT_TRUE(player.IsOpen());
  const int length = player.Length();
  // MIDI plays its notes for exactly two seconds; every other file is as
  // long as the sound its decoder gives.
  const double truth = *f.encoder ? test::DecodedLengthMs(path) : 2000.0;
  ASSERT_GT(truth, 0);
  EXPECT_NEAR(length, truth, 5.0);
  EXPECT_FALSE(player.IsPlaying());

  player.Play();
  ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }, Ms(5000)));
  const auto t0 = SteadyClock::now();
  const int p0 = player.Position();
  int last = p0;
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(Ms(15));
    const int p = player.Position();
    ASSERT_GE(p, last) << "position ran backwards";
    last = p;
  }
  const auto wall = std::chrono::duration_cast<Ms>(SteadyClock::now() - t0).count();
  EXPECT_NEAR(player.Position() - p0, wall, 40);

  // Near the end: the stream ends on its own and the player stops there.
  player.PlayFrom(length - 300);
  EXPECT_GE(player.Position(), length - 300);
  ASSERT_TRUE(WaitFor([&] { return !player.IsPlaying(); }, Ms(5000)));
  EXPECT_EQ(player.Position(), length);

  // Playing from the end starts over; stopping keeps the position.
  player.Play();
  ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }, Ms(5000)));
  EXPECT_LT(player.Position(), 500);
  player.Stop();
  const int stoppedAt = player.Position();
  std::this_thread::sleep_for(Ms(150));
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_NEAR(player.Position(), stoppedAt, 1);
  player.Close();
  EXPECT_FALSE(player.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Formats, PlayerFormatTest, ::testing::ValuesIn(Formats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerTest, SeekKeepsTheTargetAndNeverRunsBackwards) {
  GstMediaPlayer player(AudioOutput::Null);
  player.SetFileName(MediaFiles::Get().Path(Formats[6]));  // ogg: a seek that has to decode
  player.Open();
  ASSERT_EQ(player.Error(), 0) << player.ErrorMessage();
  player.PlayFrom(1200);
  // Straight after the request, before the seek has completed.
  EXPECT_EQ(player.Position(), 1200);
  ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }, Ms(5000)));
  int last = 1200;
  for (int i = 0; i < 20; ++i) {
    const int p = player.Position();
    ASSERT_GE(p, last);
    last = p;
    std::this_thread::sleep_for(Ms(10));
  }
  player.PlayFrom(200);  // a step back is a seek, not a clock running backwards
  EXPECT_EQ(player.Position(), 200);
  ASSERT_TRUE(WaitFor([&] { return player.IsPlaying(); }, Ms(5000)));
  EXPECT_LT(player.Position(), 600);
}

TEST(PlayerTest, FilesThatCannotPlayFailToOpenWithAText) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"garbage", dir.Write("noise.mp3", std::string(4096, '\x5A'))},
      {"empty", dir.Write("empty.wav", "")},
      {"text named as MIDI", dir.Write("words.mid", "MThd but nothing else")},
      {"missing", dir.File("gone.ogg")},
      {"no name", ""},
  };
  GstMediaPlayer player(AudioOutput::Null);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t0 = SteadyClock::now();
    player.SetFileName(c.path);
    player.Open();
    EXPECT_LT(SteadyClock::now() - t0, std::chrono::seconds(11));
    EXPECT_NE(player.Error(), 0);
    EXPECT_NE(player.ErrorMessage(), "");
    EXPECT_FALSE(player.IsOpen());
    player.Play();  // harmless on a failed file
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Position(), 0);
  }
  // The player is still good for the next file.
  player.SetFileName(MediaFiles::Get().Path(Formats[0]));
  player.Open();
  EXPECT_EQ(player.Error(), 0) << player.ErrorMessage();
}

TEST(PlayerTest, MidiLengthFollowsTheTempoMap) {
  // GStreamer times the whole song by its last tempo and would say 5 s.
  test::TempDir dir;
  GstMediaPlayer player(AudioOutput::Null);
  player.SetFileName(dir.Write("tempos.mid", test::TempoChangeMidi()));
  player.Open();
  ASSERT_EQ(player.Error(), 0) << player.ErrorMessage();
  EXPECT_EQ(player.Length(), 9000);
}

TEST(PlayerTest, OnlyRegularFilesAreOpened) {
  // GStreamer blocks for good on a FIFO without a writer.
  test::TempDir dir;
  std::vector<std::string> paths;
  for (const char* name : {"pipe.mp3", "pipe.ogg", "pipe.mid"}) {
    paths.push_back(dir.File(name));
    ASSERT_EQ(mkfifo(paths.back().c_str(), 0600), 0);
  }
  paths.push_back(dir.File("folder.wav"));
  ASSERT_EQ(mkdir(paths.back().c_str(), 0700), 0);
  paths.push_back("/dev/zero");
  GstMediaPlayer player(AudioOutput::Null);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    player.SetFileName(path);
    player.Open();
    EXPECT_NE(player.Error(), 0);
    EXPECT_EQ(player.ErrorMessage(), "Not a regular file.");
    EXPECT_FALSE(player.IsOpen());
    int64_t ms = -1;
    EXPECT_FALSE(MpegAudioLengthMs(path, ms));
  }
  player.SetFileName(MediaFiles::Get().Path(Formats[0]));
  player.Open();
  EXPECT_EQ(player.Error(), 0) << player.ErrorMessage();
}

// An ID3v2.4 tag with a title frame, padded to bodyBytes.
std::string Id3Tag(size_t bodyBytes) {
  std::string body = std::string("TIT2\0\0\0\x02\0\0\x03x", 12);
  body.resize(std::max(bodyBytes, body.size()), '\0');
  const size_t n = body.size();
  return std::string("ID3\x04\0\0", 6) +
         std::string{char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F),
                     char(n & 0x7F)} +
         body;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A file of `bytes` of which only the head and the tail hold data; the
// rest is a hole that takes no disk.
std::string WriteSparse(const std::string& path, const std::string& head, uint64_t bytes,
                        const std::string& tail) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return {};
  const bool ok =
      pwrite(fd, head.data(), head.size(), 0) == ssize_t(head.size()) &&
      ftruncate(fd, off_t(bytes - tail.size())) == 0 &&
      pwrite(fd, tail.data(), tail.size(), off_t(bytes - tail.size())) == ssize_t(tail.size());
  close(fd);
  return ok ? path : std::string();
}

TEST(PlayerTest, ChainsOfTagsInFrontAreRefused) {
  // GStreamer takes a demuxer per chained tag and crawls: a thousand tags
  // held it 9 s and 400 MB, whatever the file's name.
  const std::string mp3 = test::ReadAll(MediaFiles::Get().Path(Formats[1]));
  const std::string ogg = test::ReadAll(MediaFiles::Get().Path(Formats[6]));
  const std::string tag = Id3Tag(32);
  test::TempDir dir;
  const struct {
    const char* what;
    std::string path;
    const char* error;
  } cases[] = {
      {"10,000 tags", dir.Write("chain.mp3", Repeat(tag, 10000) + mp3), "Too many ID3 tags."},
      {"1,000 tags on Ogg", dir.Write("chain.ogg", Repeat(tag, 1000) + ogg), "Too many ID3 tags."},
      {"a tag of 256 MB",
       WriteSparse(dir.File("big.mp3"), Id3Tag((1 << 28) - 1), (1 << 28) + 9 + mp3.size(), mp3),
       "ID3 tags too large."},
      {"three tags", dir.Write("three.mp3", Repeat(tag, 3) + mp3), ""},
  };
  int64_t plain = 0;
  ASSERT_TRUE(MpegAudioLengthMs(MediaFiles::Get().Path(Formats[1]), plain));
  GstMediaPlayer player(AudioOutput::Null);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.path.empty());
    player.SetFileName(c.path);
    player.Open();
    EXPECT_EQ(player.ErrorMessage(), c.error);
    EXPECT_EQ(player.IsOpen(), !*c.error);
    if (player.IsOpen()) {
      EXPECT_EQ(player.Length(), plain);
    }
  }
  int64_t ms = -1;
  EXPECT_FALSE(MpegAudioLengthMs(cases[0].path, ms));
}

TEST(PlayerTest, MidiFilesGStreamerChokesOnAreRefused) {
  // GStreamer's MIDI parser spins for good on a message it cannot size, and
  // reads past its data after a meta event that runs over; it reads the
  // whole file into memory. It knows MIDI by content, whatever the name.
  const std::string note = test::Ev(0, {0x90, 60, 100}) + test::Ev(480, {0x80, 60, 0});
  const std::string good = test::Smf(0, 480, {note + test::EndEv(0)});
  test::TempDir dir;
  const struct {
    const char* what;
    std::string path;
    const char* error;
  } cases[] = {
      {"timing clock in a track",
       dir.Write("clock.mid", test::Smf(0, 480, {note + test::Ev(0, {0xF8}) + test::EndEv(0)})),
       "Damaged MIDI file."},
      {"song position, named as MP3",
       dir.Write("position.mp3",
                 test::Smf(0, 480, {note + test::Ev(0, {0xF2, 0, 0}) + test::EndEv(0)})),
       "Damaged MIDI file."},
      {"meta event over the end",
       dir.Write("meta.mid", test::Smf(0, 480, {note + test::Ev(0, {0xFF, 0x01, 0x7F, 'x'})})),
       "Damaged MIDI file."},
      {"above 16 MB", WriteSparse(dir.File("huge.mid"), good, 17 << 20, ""),
       "MIDI file too large."},
      {"sound", dir.Write("good.mid", good), ""},
  };
  GstMediaPlayer player(AudioOutput::Null);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.path.empty());
    player.SetFileName(c.path);
    player.Open();
    EXPECT_EQ(player.ErrorMessage(), c.error);
    EXPECT_EQ(player.IsOpen(), !*c.error);
  }
  EXPECT_EQ(player.Length(), 500);
}

TEST(MpegAudioLengthTest, TagsAndGarbageAroundTheFramesDoNotCount) {
  const std::string plain = test::ReadAll(MediaFiles::Get().Path(Formats[1]));
  int64_t expected = 0;
  test::TempDir dir;
  ASSERT_TRUE(MpegAudioLengthMs(dir.Write("plain.mp3", plain), expected));
  const std::string id3v2 = std::string("ID3\x04\0\0\0\0\x01\x00", 10) + std::string(128, '\0');
  const std::string id3v1 = "TAG" + std::string(125, ' ');
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"tag in front", id3v2 + plain},
      {"three tags in front", id3v2 + id3v2 + id3v2 + plain},
      {"tag at the end", plain + id3v1},
      {"junk between frames", plain.substr(0, 4180) + std::string(37, '\xFF') + plain.substr(4180)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t ms = 0;
    ASSERT_TRUE(MpegAudioLengthMs(dir.Write("case.mp3", c.bytes), ms));
    EXPECT_EQ(ms, expected);
  }
  int64_t ms = 0;
  // A frame cut short at the end is not played.
  ASSERT_TRUE(MpegAudioLengthMs(dir.Write("cut.mp3", plain.substr(0, plain.size() - 100)), ms));
  EXPECT_NEAR(ms, expected - 1152 * 1000 / 44100, 1);
  EXPECT_FALSE(MpegAudioLengthMs(dir.Write("text.mp3", std::string(2000, 'a')), ms));
  std::string strays;
  for (int i = 0; i < 500; ++i) strays += std::string("some text \xFF\xFB\x90\x64 ");
  EXPECT_FALSE(MpegAudioLengthMs(dir.Write("strays.mp3", strays), ms));
  EXPECT_FALSE(MpegAudioLengthMs(dir.File("missing.mp3"), ms));
}

TEST(MpegAudioLengthTest, CountingStopsWhereTheSoundGivesOut) {
  const std::string plain = test::ReadAll(MediaFiles::Get().Path(Formats[1]));
  test::TempDir dir;
  int64_t once = 0, twice = 0, ms = -1;
  ASSERT_TRUE(MpegAudioLengthMs(dir.Write("once.mp3", plain), once));
  ASSERT_TRUE(MpegAudioLengthMs(dir.Write("twice.mp3", plain + plain), twice));
  ASSERT_GT(twice, once * 19 / 10);
  // Frames behind 4 GB of nothing are not searched for (that took 25 s);
  // the file costs no disk.
  const std::string holed = WriteSparse(dir.File("hole.mp3"), plain, 4ull << 30, plain);
  ASSERT_FALSE(holed.empty());
  ASSERT_TRUE(MpegAudioLengthMs(holed, ms));
  EXPECT_EQ(ms, once);
  // Files joined with a cover picture between them are counted whole.
  ASSERT_TRUE(MpegAudioLengthMs(dir.Write("joined.mp3", plain + Id3Tag(1 << 20) + plain), ms));
  EXPECT_EQ(ms, twice);
}

}  // namespace
}  // namespace quib
