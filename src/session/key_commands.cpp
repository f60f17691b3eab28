#include "session/key_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "config/per_song_settings.h"
#include "config/settings_file.h"
#include "input/password_input.h"
#include "input/time_edit.h"
#include "input/virtual_keys.h"
#include "lyrics/catalogue.h"
#include "lyrics/exports.h"
#include "platform/files.h"
#include "platform/media_player.h"
#include "platform/profile.h"
#include "session/shell_services.h"
#include "sound/master_volume.h"
#include "sound/music_playback.h"

namespace quib {

namespace {

// The play list keeps the current song on screen: from the top while it is
// among the first entries, otherwise as the last of this many lines.
constexpr int PlayListLines = 21;

std::string OnOff(bool b) {
  return b ? "1" : "0";
}

// The look keys step through every value the settings table gives the key.
// Values that the settings and per-song files may hold out of range step
// on too: in 64 bits the largest int steps on like any other value instead
// of overflowing, and every other value keeps the remainder it always had
// (negative ones included, which no effect draws).
int StepLook(Settings& s, int Settings::*field) {
  const ValueRange range = SettingRange(field);
  const int64_t count = int64_t{range.maxValue} - range.minValue + 1;
  s.*field = static_cast<int>(range.minValue + (int64_t{s.*field} - range.minValue + 1) % count);
  return s.*field;
}

// One press moves the words this much; the offset stays within a minute
// either way (MaxLyricOffsetMs), more than any song's timing is off.
constexpr int LyricOffsetStepMs = 50;

int StepLyricOffset(int offset, int direction) {
  const int64_t next = int64_t{offset} + direction * LyricOffsetStepMs;
  return static_cast<int>(std::clamp<int64_t>(next, -MaxLyricOffsetMs, MaxLyricOffsetMs));
}

}  // namespace

std::string QuickReferenceText() {
  return std::string("D : DebugMode|N : NextMessage Disp|T : TextBack|") +
         "S : SceneStyle|Z : NoiseType| I : ImageDspType||" + "UP/DOWN : Volume|ESC : Escape||" +
         "Left/Right : Select|L : PlayList||" +
         "CTRL + F9 : Save this music setting|CTRL + P : Make plain text|" +
         "CTRL + S : Make Safe text||" + "CTRL + Cursor : Fastforward & Rewind";
}

std::string PlayListText(const std::vector<std::string>& musicFiles, const std::string& bgm) {
  const int count = static_cast<int>(musicFiles.size());
  const int current = FindCatalogueEntry(musicFiles, bgm);
  const int first = current > PlayListLines - 1 ? current - (PlayListLines - 1) : 0;
  // Appended piece by piece: GCC 12 at -O3 takes "[" + a temporary for an overlapping copy.
  std::string text = "[";
  text += std::to_string(current + 1);
  text += '/';
  text += std::to_string(count);
  text += "]|";
  for (int i = first; i < count && i < first + PlayListLines; ++i) {
    text += i == current ? "> " : "    ";
    text += FileNamePart(musicFiles[i]);
    text += "|";
  }
  return text;
}

KeyCommands::KeyCommands(SessionState& state, SongSwitcher& songs) : ctx_(state), songs_(songs) {}

void KeyCommands::FormKeyDown(int key, bool ctrl) {
  if (ctx_.password.PasswordMode) {
    if (PasswordKeyDown(ctx_.password, ctx_.settings.Password, key, ctx_.message.MessageText) &&
        ctx_.shell)
      ctx_.shell->RequestClose();
    return;
  }
  // The press of Ctrl itself is a Ctrl chord, whatever the modifier state
  // said at that moment: it must not end the saver.
  if (key == VkControl) ctrl = true;

  Settings& s = ctx_.settings;
  std::string& message = ctx_.message.MessageText;
  switch (key) {
    case VkReturn:
      message = QuickReferenceText();
      ctx_.message.MessageTime = 10000;
      return;
    case VkD:
      s.Debug = !s.Debug;
      message = "DebugMode : " + OnOff(s.Debug);
      return;
    case VkN:
      ctx_.ShowNextLine = !ctx_.ShowNextLine;
      message = "NextMessage : " + OnOff(ctx_.ShowNextLine);
      return;
    case VkT:
      message = "TextBack : " + std::to_string(StepLook(s, &Settings::TextBack));
      return;
    case VkZ:
      message = "NoiseType : " + std::to_string(StepLook(s, &Settings::iNoiseT));
      return;
    case VkI:
      message = "ImageDspType : " + std::to_string(StepLook(s, &Settings::GazStyle));
      return;
    case VkL:
      ShowPlayList();
      return;
    case Vk4:
    case VkNumpad4:
      StepSong(-1);
      return;
    case Vk6:
    case VkNumpad6:
      StepSong(+1);
      return;
    case VkUp:
    case VkDown:
      if (ctx_.volume) {
        const int percent = ctx_.volume->StepMasterVolume(key == VkUp);
        if (percent >= 0) message = "Master Volume : " + std::to_string(percent);
      }
      return;
    default:
      break;
  }
  if (!ctrl) {
    switch (key) {
      case VkP:
        ctx_.ShowObject = !ctx_.ShowObject;
        message = "QuibObject : " + OnOff(ctx_.ShowObject);
        return;
      case VkS:
        message = "SceneStyle : " + std::to_string(StepLook(s, &Settings::iBackT));
        return;
      case VkLeft:
        StepSong(-1);
        return;
      case VkRight:
        StepSong(+1);
        return;
      default:
        break;
    }
  } else {
    switch (key) {
      case VkLeft:
      case VkRight:
        Seek(key);
        return;
      case VkF9:
        if (s.UseBGM) message = SavePerSongSettings(s);
        return;
      case VkOem4:
      case VkOem6:
        s.iLyricOffset = StepLyricOffset(s.iLyricOffset, key == VkOem6 ? +1 : -1);
        message = "LyricOffset : " + std::to_string(s.iLyricOffset);
        return;
      case VkP:
        if (s.UseMessage) message = ExportPlainText(s.BGM, ctx_.lyrics).message;
        return;
      case VkS:
        if (s.UseMessage) message = ExportSafeText(s.BGM, ctx_.lyrics).message;
        return;
      default:
        break;
    }
  }
  CloseOrTimeEdit(key, ctrl);
}

void KeyCommands::Seek(int key) {
  // With the music stopped (or MIDI music, which cannot go back) nothing happens.
  if (!ctx_.player) return;
  MediaPlayer& player = *ctx_.player;
  if (key == VkLeft) {
    if (!Rewind(player, ctx_.playback, ctx_.clock)) return;
    ctx_.message.MessageText = "Rewind!";
  } else {
    if (!FastForward(player, ctx_.playback, ctx_.clock)) return;
    ctx_.message.MessageText = "Fastforward!";
  }
  if (ctx_.shell) ctx_.shell->DrawFrameNow();
}

void KeyCommands::StepSong(int step) {
  // A song whose music would not open can still be stepped away from.
  if (!ctx_.settings.UseBGM && !ctx_.musicFailed) return;
  std::string refusal;
  std::string picked = songs_.PickSong(step);
  // An unreadable folder picks nothing; the song that plays stays the
  // current one rather than leaving the saver without a music file.
  if (!picked.empty()) {
    if (ctx_.shell) ctx_.shell->StopFrameTimer();
    if (ctx_.player) ctx_.player->Stop();
    ctx_.settings.BGM = picked;
    songs_.SelectSong(picked);
    // What the new song lacks, then a refused settings write.
    refusal = ctx_.songProblems + songs_.SettingsWriteError();
  }
  ShowPlayList(refusal);
}

void KeyCommands::ShowPlayList(const std::string& notice) {
  songs_.PickSong(0);  // builds the catalogue when the song is not in it
  // The list replaces whatever the switch put up; a notice of the switch
  // goes on the line after the list, or the user would never see it.
  ctx_.message.MessageText = PlayListText(ctx_.MusicFiles, ctx_.settings.BGM) + notice;
  if (ctx_.shell) ctx_.shell->DrawFrameNow();
}

void KeyCommands::CloseOrTimeEdit(int key, bool ctrl) {
  const Settings& s = ctx_.settings;
  if (key == VkEscape) {
    if (ctx_.shell) ctx_.shell->RequestClose();
    return;
  }
  if (!s.TimeTag) {
    if (s.StopOnKey && !ctrl && ctx_.shell) ctx_.shell->RequestClose();
    return;
  }
  if (!s.UseBGM || !s.UseMessage) return;
  switch (key) {
    case VkSpace:
      MarkNextLine(ctx_.lyrics, ctx_.CurrentLine, MusicPositionNow(ctx_.player, ctx_.playback));
      return;
    case VkBack:
      TakeMarkBack();
      return;
    case VkF6:
      SaveTiming();
      return;
    default:
      return;
  }
}

void KeyCommands::SaveTiming() {
  const std::string path = TimedLyricsPath();
  if (!SaveTimedLyrics(path, ctx_.lyrics.LyricLines, ctx_.message.MessageText)) return;
  if (ctx_.shell) ctx_.shell->Beep();
  if (!ctx_.wordsImported) return;
  // From now on the song's words are the file just saved: this run's next
  // save, the next start and the song switch all take it.
  ctx_.settings.MESSAGE = path;
  ctx_.switchValues.MESSAGE = path;
  ctx_.wordsImported = false;
  if (!ctx_.settingsPath.empty()) {
    Profile profile(ctx_.settingsPath);
    WriteSettingKey(profile, *FindSettingKey("MESSAGE"), ctx_.settings);
  }
}

std::string KeyCommands::TimedLyricsPath() const {
  // Words from another format are saved as our own file, found first on the
  // next load; the file the user gave us is never rewritten.
  if (ctx_.wordsImported) return ChangeExtension(ctx_.settings.BGM, "_t.txt");
  return ctx_.settings.MESSAGE;
}

void KeyCommands::TakeMarkBack() {
  // Once per drawn highlight, so a held key steps back line by line as the
  // user sees them; MIDI music cannot be played from a position.
  if (!ctx_.RewindArmed || ctx_.playback.IsMidi) return;
  ctx_.RewindArmed = false;
  const std::optional<int> from = UnmarkLine(ctx_.lyrics, ctx_.CurrentLine);
  if (from && ctx_.player) PlayFrom(*ctx_.player, ctx_.playback, ctx_.clock, *from);
}

}  // namespace quib
