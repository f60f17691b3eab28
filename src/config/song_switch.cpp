/*
 * Switches the music file in the settings and saves the result. ApplyMusicChoice first drops
 * lyrics and pictures tied to the old song's folder, then adopts the new song's own lyrics file
 * and "qkaraimg/" folder when they exist. SaveMusicChoice applies that to the dialog's values,
 * then writes the whole file.
 */
#include "config/song_switch.h"

#include "config/setting_model.h"
#include "config/settings_file.h"
#include "lyrics/song_words.h"
#include "platform/files.h"

namespace quib {

bool IsMusicChoiceKey(const std::string& key) {
  return key == "UseBGM" || key == "BGM" || key == "UseMessage" || key == "MESSAGE" ||
         key == "UseGaz" || key == "Images";
}

void ApplyMusicChoice(Settings& s, const std::string& chosen) {
  // Noted before anything changes: whether the lyrics and pictures belonged
  // to the old song's folder decides whether they follow the new song.
  const std::string oldFolder = FolderPart(s.BGM);
  const bool lyricsBesideOld = FolderPart(s.MESSAGE) == oldFolder;
  // A prefix match: with BGM "/m/a.mp3" the old folder is "/m/", so Images "/m/qkaraimg/" counts
  // as under it.
  const bool picturesUnderOld = s.Images.substr(0, oldFolder.size()) == oldFolder;
  if (lyricsBesideOld) s.UseMessage = false;
  if (picturesUnderOld) s.UseGaz = false;

  s.UseBGM = true;
  s.BGM = chosen;

  const std::string lyrics = FindLyricsFor(chosen);
  if (!lyrics.empty()) {
    s.UseMessage = true;
    s.MESSAGE = lyrics;
  }

  // FolderPart of chosen ends the folder, so "/n/b.mp3" gives "/n/qkaraimg/".
  const std::string pictures = FolderPart(chosen) + "qkaraimg/";
  if (PathExists(pictures)) {
    s.UseGaz = true;
    s.Images = pictures;
  }
}

Settings DialogValues(const std::string& settingsPath) {
  SettingModel dialog(settingsPath);
  dialog.FormCreate();
  return dialog.ToSettings();
}

bool SaveMusicChoice(const std::string& settingsPath, Settings& values, const std::string& chosen,
                     std::string& error) {
  ApplyMusicChoice(values, chosen);
  return WriteSettings(settingsPath, values, error);
}

}  // namespace quib
