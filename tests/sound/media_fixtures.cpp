/*
 * Builds test media at run time. Pipelines in gst-launch syntax are parsed, run until end of
 * stream or an error, and torn down, and the same runner encodes tones and measures how long a
 * file decodes to. MIDI songs are put together as byte strings from variable-length deltas, events
 * and length-prefixed chunks. GStreamer is initialised once, before any pipeline is parsed.
 */
#include "media_fixtures.h"

#include <gst/gst.h>

#include <cmath>

namespace quib::test {

namespace {

void EnsureGst() {
  // The function-local static makes gst_init_check run only on the first call, with no
  // command-line arguments.
  static const bool ok = gst_init_check(nullptr, nullptr, nullptr);
  (void)ok;
}

void CountBytes(GstElement*, GstBuffer* buffer, GstPad*, gpointer total) {
  *static_cast<guint64*>(total) += gst_buffer_get_size(buffer);
}

// Waits at most 60 s for end of stream or an error, and only end of stream counts as success. The
// pipeline is always returned to the NULL state before returning, so the caller can drop its last
// reference.
bool RunToEnd(GstElement* pipeline, std::string* error) {
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* msg = gst_bus_timed_pop_filtered(
      bus, 60 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
  // With no message the reason stays "timed out"; an error message replaces it with the GError's
  // text.
  if (!ok && error) {
    *error = "timed out";
    if (msg) {
      GError* err = nullptr;
      gst_message_parse_error(msg, &err, nullptr);
      *error = err ? err->message : "error";
      if (err) g_error_free(err);
    }
  }
  if (msg) gst_message_unref(msg);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  return ok;
}

}  // namespace

bool RunPipeline(const std::string& description, std::string* error) {
  EnsureGst();
  GError* err = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &err);
  // Any element returned together with an error is released as well.
  if (err) {
    if (error) *error = err->message;
    g_error_free(err);
    if (pipeline) gst_object_unref(pipeline);
    return false;
  }
  const bool ok = RunToEnd(pipeline, error);
  gst_object_unref(pipeline);
  return ok;
}

bool MakeTone(const std::string& path, const std::string& encoder, double seconds) {
  // Each buffer holds 441 samples at 44100 Hz, which is 10 ms, so the tone takes seconds × 100
  // buffers: 2.5 s gives 250.
  const int buffers = static_cast<int>(std::lround(seconds * 100));
  return RunPipeline(
      "audiotestsrc wave=sine freq=440 volume=0.5 samplesperbuffer=441 num-buffers=" +
      std::to_string(buffers) +
      " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! audioconvert ! " + encoder +
      " ! filesink location=\"" + path + "\"");
}

std::string TwoNoteMidi() {
  const unsigned char track[] = {
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,              // 500000 us per quarter note
      0x00, 0xC0, 0x00,                                      // piano
      0x00, 0x90, 0x3C, 0x64, 0x87, 0x40, 0x80, 0x3C, 0x40,  // C4 for 960 ticks
      0x00, 0x90, 0x40, 0x64, 0x87, 0x40, 0x80, 0x40, 0x40,  // E4 for 960 ticks
      0x00, 0xFF, 0x2F, 0x00};
  std::string midi("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);  // format 0, 1 track, 480 ticks
  midi += "MTrk";
  const auto n = static_cast<unsigned>(sizeof track);
  midi += std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
  midi.append(reinterpret_cast<const char*>(track), sizeof track);
  return midi;
}

std::string Varlen(uint32_t v) {
  // Bytes come most significant first, seven bits each, with the top bit set on every byte but the
  // last. For example, 480 is 3·128 + 96, which gives 0x83 then 0x60; zero gives a single zero
  // byte.
  std::string out(1, char(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), char(0x80 | (v & 0x7F)));
  return out;
}

std::string Ev(uint32_t delta, std::initializer_list<int> bytes) {
  std::string out = Varlen(delta);
  for (int b : bytes) out += char(b);
  return out;
}

std::string TempoEv(uint32_t delta, uint32_t us) {
  // Only the low 24 bits of us are kept, written as three big-endian bytes after the meta type and
  // its length.
  return Ev(delta, {0xFF, 0x51, 0x03, int(us >> 16) & 0xFF, int(us >> 8) & 0xFF, int(us) & 0xFF});
}

std::string EndEv(uint32_t delta) {
  return Ev(delta, {0xFF, 0x2F, 0x00});
}

std::string Chunk(const std::string& id, const std::string& body) {
  const auto n = static_cast<uint32_t>(body.size());
  return id + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + body;
}

std::string Smf(int format, int division, const std::vector<std::string>& tracks, int declared) {
  // A non-negative declared count lets a caller claim more tracks, or fewer, than it supplies.
  const int n = declared < 0 ? static_cast<int>(tracks.size()) : declared;
  std::string out = Chunk("MThd", {char(format >> 8), char(format), char(n >> 8), char(n),
                                   char(division >> 8), char(division)});
  for (const std::string& t : tracks) out += Chunk("MTrk", t);
  return out;
}

std::string TempoChangeMidi() {
  // 120 bpm for 4 beats (2 s), 60 bpm for 4 (4 s), 240 bpm for 12 (3 s).
  const std::string conductor =
      TempoEv(0, 500000) + TempoEv(1920, 1000000) + TempoEv(1920, 250000) + EndEv(0);
  std::string notes = Ev(0, {0xC0, 0});
  // Every note lasts one beat (480 ticks), so the track runs for 20 beats, and the conductor's
  // last tempo covers the final 12 of them.
  for (int i = 0; i < 20; ++i)
    notes += Ev(0, {0x90, 60 + i % 12, 100}) + Ev(480, {0x80, 60 + i % 12, 64});
  return Smf(1, 480, {conductor, notes + EndEv(0)});
}

double DecodedLengthMs(const std::string& path) {
  EnsureGst();
  GError* err = nullptr;
  GstElement* pipeline = gst_parse_launch(
      ("filesrc location=\"" + path +
       "\" ! decodebin ! audioconvert ! audioresample ! "
       "audio/x-raw,format=S16LE,rate=44100,channels=1 ! fakesink name=sink signal-handoffs=true")
          .c_str(),
      &err);
  if (err) {
    g_error_free(err);
    if (pipeline) gst_object_unref(pipeline);
    return -1;
  }
  guint64 bytes = 0;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  g_signal_connect(sink, "handoff", G_CALLBACK(CountBytes), &bytes);
  gst_object_unref(sink);
  const bool ok = RunToEnd(pipeline, nullptr);
  gst_object_unref(pipeline);
  // The decode is fixed to one channel of 16-bit samples at 44.1 kHz, so two bytes make one sample
  // and 44.1 samples make one ms. For example, 793800 bytes are 396900 samples, which is 9000 ms.
  return ok ? static_cast<double>(bytes) / 2.0 / 44.1 : -1;
}

}  // namespace quib::test
