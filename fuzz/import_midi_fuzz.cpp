// Any bytes as a MIDI file: through the importer of its words and through
// the one-tempo copy the player hands to GStreamer. Neither may crash, read
// past the data or take long; the words come out as our own lines, and the
// copy reads back with the same events, one tempo and the same length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import_checks.h"
#include "lyrics/import_midi.h"
#include "lyrics/lyrics_format.h"
#include "platform/media_length.h"
#include "platform/midi_file.h"

namespace {

// Events other than tempo changes and end marks, which the copy sets anew.
size_t CarriedEvents(std::string_view bytes, quib::MidiRead& read, bool& changesTempo) {
  size_t n = 0;
  quib::MidiHeader header;
  quib::MidiTempoMap tempos;
  read = quib::ReadMidi(bytes, header, [&](const quib::MidiEvent& e) {
    tempos.Add(e);
    if (e.status != 0xFF || (e.type != 0x51 && e.type != 0x2F)) ++n;
  });
  changesTempo =
      read == quib::MidiRead::Ok && tempos.Finish(header.division) && tempos.ChangesTempo();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  quib::ImportedLyrics out;
  const bool ok = quib::ImportMidiLyrics(bytes, out);
  quib::fuzz::CheckImported(ok, out);
  if (ok && out.tagType != quib::kTagKaraoke) __builtin_trap();

  std::string copy;
  if (!quib::RewriteToOneTempo(bytes, copy) || copy.size() > quib::MaxMidiFileBytes) return 0;
  quib::MidiRead read, readCopy;
  bool changes = false, copyChanges = true;
  const size_t events = CarriedEvents(bytes, read, changes);
  if (CarriedEvents(copy, readCopy, copyChanges) != events) __builtin_trap();
  if (read != quib::MidiRead::Ok || readCopy != quib::MidiRead::Ok) __builtin_trap();
  if (!changes || copyChanges) __builtin_trap();
  int64_t before = -1, after = -1;
  if (quib::MidiLengthMs(bytes, before) &&
      (!quib::MidiLengthMs(copy, after) || after < before - 1 || after > before + 1))
    __builtin_trap();
  return 0;
}
