#include "config/per_song_settings.h"

#include <algorithm>

#include "config/settings_file.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace quib {

namespace {

// Read at start, in this order; the first four are also what Ctrl+F9 keeps.
constexpr const char* ReadKeys[] = {"TextBack", "iNoiseT", "iNoiseC",
                                    "iBackT",   "UsePass", "Password"};
constexpr int SavedKeyCount = 4;
// Not a key of the settings file: the offset belongs to one song's timing.
constexpr const char* OffsetSection = "Karaoke";
constexpr const char* OffsetKey = "iLyricOffset";

}  // namespace

std::string PerSongSettingsPath(const std::string& bgm) {
  return ChangeExtension(bgm, ".qka");
}

void ApplyPerSongSettings(Settings& s) {
  if (!s.UseBGM || s.BGM.empty()) return;
  const std::string path = PerSongSettingsPath(s.BGM);
  if (!PathExists(path)) return;
  Profile profile(path);
  // The values in force are the defaults, so a key the file lacks changes nothing.
  const Settings current = s;
  for (const char* name : ReadKeys) ReadSettingKey(profile, *FindSettingKey(name), s, current);
}

int ReadLyricOffset(const std::string& bgm) {
  if (bgm.empty()) return 0;
  const std::string path = PerSongSettingsPath(bgm);
  if (!PathExists(path)) return 0;
  // Held where the keys hold it: a hand-edited huge value would hide the words for good.
  return std::clamp(Profile(path).ReadInteger(OffsetSection, OffsetKey, 0), -MaxLyricOffsetMs,
                    MaxLyricOffsetMs);
}

std::string SavePerSongSettings(const Settings& s) {
  if (!s.UseBGM) return "";
  const std::string path = PerSongSettingsPath(s.BGM);
  // The per-song file holds no secret unless someone adds one by hand.
  Profile profile(path, 0644);
  for (int i = 0; i < SavedKeyCount; ++i) {
    if (!WriteSettingKey(profile, *FindSettingKey(ReadKeys[i]), s)) return WriteRefusedText(path);
  }
  if (!profile.WriteInteger(OffsetSection, OffsetKey, s.iLyricOffset))
    return WriteRefusedText(path);
  std::string done = "\"";
  done += FileNamePart(path);
  done += "\" save completed.";
  return done;
}

}  // namespace quib
