#include "platform/gst_media_player.h"

#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/files.h"
#include "platform/midi_file.h"

namespace quib {

namespace {

// Opening a file must not hold the saver for long: a file that has not
// prerolled by then counts as failed.
constexpr gint64 OpenTimeoutNs = 10 * GST_SECOND;
// fluidsynth's own default gain leaves General MIDI songs far quieter than
// other music; this brings a typical song to a comparable level.
constexpr double MidiSynthGain = 1.0;
// playbin's flags: audio only, so a file with a picture or video track never
// needs a video output.
constexpr guint PlayFlagAudio = 0x2;

// Error codes of our own for failures that carry no GStreamer error.
enum : int {
  ErrorNone = 0,
  ErrorNoGStreamer = 1,
  ErrorTimeout = 2,
  ErrorNoAudio = 3,
  ErrorNoFile = 4,
  ErrorNoPlaybin = 5,
  ErrorNotRegular = 6,
  ErrorTags = 7,
  ErrorMidi = 8,
};

bool InitGStreamer(std::string& message) {
  static std::once_flag once;
  static bool ok = false;
  static std::string failure;
  std::call_once(once, [] {
    GError* err = nullptr;
    ok = gst_init_check(nullptr, nullptr, &err);
    if (!ok) failure = err ? err->message : "GStreamer could not be initialised.";
    if (err) g_error_free(err);
  });
  message = failure;
  return ok;
}

int CodeOf(const GError* err) {
  // Distinct per domain so that the code alone tells resource, stream and
  // core failures apart; never 0.
  int base = 900;
  if (err->domain == GST_RESOURCE_ERROR)
    base = 100;
  else if (err->domain == GST_STREAM_ERROR)
    base = 200;
  else if (err->domain == GST_CORE_ERROR)
    base = 300;
  else if (err->domain == GST_LIBRARY_ERROR)
    base = 400;
  return base + std::max(err->code, 0);
}

int NsToMs(gint64 ns) {
  return static_cast<int>(std::clamp<gint64>(ns / GST_MSECOND, 0, INT32_MAX));
}

bool IsMidiName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".mid" || ext == ".kar";
}

// Where the one-tempo copy of a MIDI song goes: the user's runtime folder
// (private, in memory, emptied at logout), else the system's temporary one.
std::string CopyFolder() {
  for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(var);
    if (v && v[0] == '/' && IsDirectory(v)) return v;
  }
  return "/tmp";
}

// Writes bytes to a new file of its own; its path, or empty on any failure.
std::string WriteTemporaryCopy(const std::string& bytes) {
  std::string path = CopyFolder() + "/quib-midi-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = ::close(fd) == 0 && done == bytes.size();
  if (!ok) ::unlink(path.c_str());
  return ok ? path : std::string();
}

void OnElementSetup(GstElement*, GstElement* element, gpointer) {
  GstElementFactory* factory = gst_element_get_factory(element);
  if (!factory) return;
  if (std::strcmp(GST_OBJECT_NAME(factory), "fluiddec") == 0)
    g_object_set(element, "synth-gain", MidiSynthGain, nullptr);
}

}  // namespace

AudioOutput AudioOutputFromEnvironment() {
  const char* v = std::getenv("QUIB_AUDIO_OUTPUT");
  if (v && std::strcmp(v, "null") == 0) return AudioOutput::Null;
  return AudioOutput::Auto;
}

struct GstMediaPlayer::Impl {
  AudioOutput output;
  std::string fileName;
  GstElement* pipeline = nullptr;
  GstBus* bus = nullptr;
  bool open = false;
  bool wantPlaying = false;
  bool atEnd = false;
  int length = 0;
  int error = ErrorNone;
  std::string errorMessage;
  // While a flushing seek is on its way the position query fails or lags;
  // the target stands in for it until the seek has completed.
  bool seekPending = false;
  int lastPosition = 0;
  // The one-tempo copy GStreamer plays in place of a MIDI song whose tempo
  // changes; it goes as soon as GStreamer holds the file open.
  std::string midiCopy;

  void SetError(int code, std::string text) {
    error = code;
    errorMessage = std::move(text);
  }

  void RemoveMidiCopy() {
    if (!midiCopy.empty()) ::unlink(midiCopy.c_str());
    midiCopy.clear();
  }

  // What GStreamer is given to play: the file, or for a MIDI song whose tempo
  // changes a copy with one tempo, since GStreamer would play the whole song
  // at one tempo and out of time with its words.
  std::string PlayPath() {
    RemoveMidiCopy();
    std::string bytes, oneTempo;
    if (IsMidiName(fileName) && ReadFileBytes(fileName, bytes, MaxMidiFileBytes) &&
        RewriteToOneTempo(bytes, oneTempo))
      midiCopy = WriteTemporaryCopy(oneTempo);
    return midiCopy.empty() ? fileName : midiCopy;
  }

  void Teardown() {
    RemoveMidiCopy();
    if (pipeline) {
      gst_element_set_state(pipeline, GST_STATE_NULL);
      gst_object_unref(pipeline);
      pipeline = nullptr;
    }
    if (bus) {
      gst_object_unref(bus);
      bus = nullptr;
    }
    open = wantPlaying = atEnd = seekPending = false;
    length = lastPosition = 0;
  }

  bool Build() {
    pipeline = gst_element_factory_make("playbin", nullptr);
    if (!pipeline) return false;
    GstElement* sink = nullptr;
    if (output == AudioOutput::Null) {
      sink = gst_element_factory_make("fakesink", nullptr);
      if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    } else {
      sink = gst_element_factory_make("autoaudiosink", nullptr);
    }
    if (!sink) return false;
    g_object_set(pipeline, "audio-sink", sink, "flags", PlayFlagAudio, nullptr);
    g_signal_connect(pipeline, "element-setup", G_CALLBACK(OnElementSetup), nullptr);
    bus = gst_element_get_bus(pipeline);
    return true;
  }

  // Takes the news off the bus without waiting. The end of the stream and a
  // failure during play both leave the player stopped at the end, so that
  // the song-end check sees the song finish instead of a clock that stalls.
  void Pump() {
    if (!bus) return;
    while (GstMessage* msg = gst_bus_pop(bus)) {
      switch (GST_MESSAGE_TYPE(msg)) {
        case GST_MESSAGE_EOS:
          ReachEnd();
          break;
        case GST_MESSAGE_ERROR: {
          GError* err = nullptr;
          gst_message_parse_error(msg, &err, nullptr);
          if (err) {
            SetError(CodeOf(err), err->message);
            g_error_free(err);
          }
          ReachEnd();
          break;
        }
        case GST_MESSAGE_ASYNC_DONE:
          seekPending = false;
          break;
        default:
          break;
      }
      gst_message_unref(msg);
    }
  }

  void ReachEnd() {
    atEnd = true;
    wantPlaying = false;
    seekPending = false;
    lastPosition = length;
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
  }

  int QueryPosition() {
    Pump();
    if (!open) return 0;
    if (atEnd) return length;
    if (seekPending) return lastPosition;
    gint64 pos = 0;
    if (!gst_element_query_position(pipeline, GST_FORMAT_TIME, &pos)) return lastPosition;
    int ms = std::min(NsToMs(pos), length);
    // The clock may report a hair behind the last value (a sink's latency
    // settling); the lyrics must never step back, so keep the larger.
    if (ms < lastPosition && wantPlaying) ms = lastPosition;
    lastPosition = ms;
    return ms;
  }

  // The length as soon as the file is open. MPEG audio files without a
  // length header give none (or a bitrate guess) until they have played a
  // while, so they are measured by counting their frames. For a MIDI file
  // GStreamer takes the last tempo for the whole song, so those are timed by
  // their tempo map.
  int MeasureLength() {
    const std::string ext = LowerExtension(fileName);
    int64_t ms = 0;
    if (((ext == ".mp3" || ext == ".mp2") && MpegAudioLengthMs(fileName, ms)) ||
        (IsMidiName(fileName) && MidiFileLengthMs(fileName, ms)))
      return static_cast<int>(std::min<int64_t>(ms, INT32_MAX));
    gint64 dur = 0;
    if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &dur) && dur > 0) return NsToMs(dur);
    return 0;
  }

  void DoSeek(int ms) {
    ms = std::clamp(ms, 0, length);
    atEnd = false;
    lastPosition = ms;
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    seekPending = gst_element_seek_simple(pipeline, GST_FORMAT_TIME, flags, ms * GST_MSECOND);
  }
};

GstMediaPlayer::GstMediaPlayer(AudioOutput output) : d_(std::make_unique<Impl>()) {
  d_->output = output;
}

GstMediaPlayer::~GstMediaPlayer() {
  d_->Teardown();
}

void GstMediaPlayer::SetFileName(const std::string& path) {
  d_->fileName = path;
}
const std::string& GstMediaPlayer::FileName() const {
  return d_->fileName;
}

void GstMediaPlayer::Open() {
  Impl& d = *d_;
  d.Teardown();
  d.SetError(ErrorNone, {});
  std::string initFailure;
  if (!InitGStreamer(initFailure)) {
    d.SetError(ErrorNoGStreamer, initFailure);
    return;
  }
  if (d.fileName.empty()) {
    d.SetError(ErrorNoFile, "No file name given.");
    return;
  }
  // Files GStreamer would hang or crawl on never reach it.
  switch (CheckMusicFile(d.fileName)) {
    case MusicFileCheck::Usable:
      break;
    case MusicFileCheck::NotRegular:
      d.SetError(ErrorNotRegular, "Not a regular file.");
      return;
    case MusicFileCheck::TooManyTags:
      d.SetError(ErrorTags, "Too many ID3 tags.");
      return;
    case MusicFileCheck::TagsTooLarge:
      d.SetError(ErrorTags, "ID3 tags too large.");
      return;
    case MusicFileCheck::MidiDamaged:
      d.SetError(ErrorMidi, "Damaged MIDI file.");
      return;
    case MusicFileCheck::MidiTooLarge:
      d.SetError(ErrorMidi, "MIDI file too large.");
      return;
  }
  if (!d.Build()) {
    d.Teardown();
    d.SetError(ErrorNoPlaybin, "The GStreamer playback elements are not installed.");
    return;
  }
  GError* uriErr = nullptr;
  gchar* uri = gst_filename_to_uri(d.PlayPath().c_str(), &uriErr);
  if (!uri) {
    d.SetError(ErrorNoFile, uriErr ? uriErr->message : "Invalid file name.");
    if (uriErr) g_error_free(uriErr);
    d.Teardown();
    return;
  }
  g_object_set(d.pipeline, "uri", uri, nullptr);
  g_free(uri);

  gst_element_set_state(d.pipeline, GST_STATE_PAUSED);
  // Preroll: the file is ready when the pipeline has completed its change to
  // paused; anything else within the time limit is the failure to report.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(OpenTimeoutNs);
  bool ready = false;
  while (!ready && d.error == ErrorNone) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      d.SetError(ErrorTimeout, "The file did not become ready to play in time.");
      break;
    }
    GstMessage* msg = gst_bus_timed_pop_filtered(
        d.bus, static_cast<GstClockTime>(left),
        static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    if (!msg) continue;
    if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
      GError* err = nullptr;
      gst_message_parse_error(msg, &err, nullptr);
      d.SetError(err ? CodeOf(err) : ErrorNoAudio,
                 err ? err->message : "The file could not be played.");
      if (err) g_error_free(err);
    } else {
      // An EOS before preroll is a file without any sound in it; treat it
      // like a preroll so that its length (0) decides.
      ready = true;
    }
    gst_message_unref(msg);
  }
  // The source element holds the copy open from here on; a file name left
  // behind would outlive a saver that is killed.
  d.RemoveMidiCopy();
  if (ready) {
    gint audioStreams = 0;
    g_object_get(d.pipeline, "n-audio", &audioStreams, nullptr);
    if (audioStreams <= 0) d.SetError(ErrorNoAudio, "The file holds no sound.");
  }
  if (d.error != ErrorNone) {
    const int code = d.error;
    const std::string text = d.errorMessage;
    d.Teardown();
    d.SetError(code, text);
    return;
  }
  d.open = true;
  d.length = d.MeasureLength();
  d.Pump();
}

void GstMediaPlayer::Close() {
  d_->Teardown();
}

void GstMediaPlayer::Play() {
  Impl& d = *d_;
  if (!d.open) return;
  d.Pump();
  // Playing from the end starts the song over, as the desktop's players do.
  if (d.atEnd) d.DoSeek(0);
  d.wantPlaying = true;
  gst_element_set_state(d.pipeline, GST_STATE_PLAYING);
}

void GstMediaPlayer::PlayFrom(int startMs) {
  if (!d_->open) return;
  d_->Pump();
  d_->DoSeek(startMs);
  Play();
}

void GstMediaPlayer::Stop() {
  Impl& d = *d_;
  if (!d.open) return;
  d.Pump();
  d.wantPlaying = false;
  gst_element_set_state(d.pipeline, GST_STATE_PAUSED);
}

int GstMediaPlayer::Length() {
  return d_->length;
}

int GstMediaPlayer::Position() {
  return d_->QueryPosition();
}

void GstMediaPlayer::Seek(int ms) {
  if (!d_->open) return;
  d_->Pump();
  d_->DoSeek(ms);
}

bool GstMediaPlayer::IsPlaying() {
  Impl& d = *d_;
  d.Pump();
  if (!d.open || !d.wantPlaying || d.atEnd) return false;
  // A play request counts from the moment it is made, as it does with the
  // desktop's players: right after a seek the pipeline is still on its way
  // to playing, and the seek keys must not fall dead meanwhile.
  GstState current = GST_STATE_NULL, pending = GST_STATE_VOID_PENDING;
  if (gst_element_get_state(d.pipeline, &current, &pending, 0) == GST_STATE_CHANGE_FAILURE)
    return false;
  return current == GST_STATE_PLAYING || pending == GST_STATE_PLAYING;
}

bool GstMediaPlayer::IsOpen() const {
  return d_->open;
}
int GstMediaPlayer::Error() const {
  return d_->error;
}
std::string GstMediaPlayer::ErrorMessage() const {
  return d_->errorMessage;
}

std::unique_ptr<MediaPlayer> CreateMediaPlayer() {
  return std::make_unique<GstMediaPlayer>(AudioOutputFromEnvironment());
}

}  // namespace quib
