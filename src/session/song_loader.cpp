#include "session/song_loader.h"

#include <algorithm>

#include "config/per_song_settings.h"
#include "config/settings_file.h"
#include "config/song_switch.h"
#include "input/time_edit.h"
#include "lyrics/catalogue.h"
#include "lyrics/lyrics_format.h"
#include "lyrics/song_words.h"
#include "lyrics/zip_song.h"
#include "platform/files.h"
#include "platform/media_player.h"
#include "platform/profile.h"
#include "platform/zip_archive.h"
#include "render/frame_loop.h"
#include "session/shell_services.h"
#include "sound/music_playback.h"

namespace quib {

std::string AboutText(bool keysHere) {
  std::string text =
      "QUIB KARAOKE SCREENSAVER 1.0|"
      "Sing along with your idle desktop.|"
      "Made for the Linux desktop by the QUIB karaoke team.";
  // Under a screen-saver daemon or a locker the keys are theirs.
  if (keysHere) text += "||Push [Enter] for Quick reference.";
  return text;
}

std::string SongCaption(const std::string& bgm) {
  return "QUIB KARAOKE PLAYER - " + FileNamePart(bgm);
}

namespace {

// Music of a zipped song larger than this is refused: it is unpacked to a
// folder that usually lives in memory.
constexpr int64_t MaxZipMusicBytes = int64_t{256} << 20;

// A zipped song's music, unpacked into the private folder under a name of
// our own: no name from the archive ever reaches the file system.
// parts tells what the archive holds (nothing when it cannot be read).
bool UnpackZipMusic(const std::string& zip, ScratchFolder& scratch, std::string& musicPath,
                    ZipSongParts& parts, std::string& problem) {
  const std::string name = FileNamePart(zip);
  std::vector<ZipMember> members;
  std::string error;
  if (!ListZipMembers(zip, members, error)) {
    problem = name + ": " + error;
    return false;
  }
  parts = ChooseZipSongParts(members);
  const std::string& member = parts.audio;
  const std::string ext = ZipExtension(member);
  if (member.empty() || ext.empty()) {
    problem = name + ": no music in the archive";
    return false;
  }
  std::string path;
  if (scratch.Create(error)) {
    path = scratch.Path() + "/song" + ext;
    if (ExtractZipMember(zip, member, MaxZipMusicBytes, path, error)) {
      musicPath = path;
      return true;
    }
  }
  problem = name + ": " + error;
  return false;
}

// How long a song with nothing to play stays up, its problem on the message line.
constexpr int UnplayableSongMs = 10000;

// Adds a line to the message text unless it is there already (a damaged
// zip fails its music and its pictures alike).
void AddProblem(std::string& problems, const std::string& problem) {
  if (problem.empty() || problems.find(problem + "|") != std::string::npos) return;
  problems += problem;
  problems += '|';
}

}  // namespace

SongLoader::SongLoader(SessionState& state, FrameLoop* frames) : state_(state), frames_(frames) {}

std::string SongLoader::PickSong(int step) {
  const std::string& bgm = state_.settings.BGM;
  // Built on first use in a run; files added to the folder later are not seen.
  if (FindCatalogueEntry(state_.MusicFiles, bgm) < 0 &&
      !ListMusicFiles(FolderPart(bgm), state_.MusicFiles, state_.settings.bFRecurse))
    return {};
  const int count = static_cast<int>(state_.MusicFiles.size());
  // A current song that is not a catalogue entry and is alone in its folder
  // leaves nothing to pick.
  if (count == 0) return {};
  int i = FindCatalogueEntry(state_.MusicFiles, bgm) + step;
  if (i < 0) i = count - 1;
  if (i >= count) i = 0;
  return state_.MusicFiles[static_cast<size_t>(i)];
}

bool SongLoader::SelectSong(const std::string& path) {
  settingsWriteError_.clear();
  if (!IsMusicFile(path) || !PathExists(path) || !state_.songSwitchReady) return false;

  Settings& s = state_.settings;
  s.BGM = path;
  std::string error;
  if (state_.demoRun) {
    // The demo leaves no settings file behind; the choice lives in memory.
    ApplyMusicChoice(state_.switchValues, path);
    s.UseMessage = state_.switchValues.UseMessage && PathExists(state_.switchValues.MESSAGE);
    s.MESSAGE = state_.switchValues.MESSAGE;
  } else if (SaveMusicChoice(state_.settingsPath, state_.switchValues, path, error)) {
    ReloadLyricSettings();
  } else {
    // The file could not take the new song's settings; the song is switched
    // all the same, with the lyrics the choice found for it, and the refusal
    // is shown once the song runs.
    s.UseMessage = state_.switchValues.UseMessage && PathExists(state_.switchValues.MESSAGE);
    s.MESSAGE = state_.switchValues.MESSAGE;
    s.UseBGM = s.UseBGM && PathExists(s.BGM);
    s.UseGaz = s.UseGaz && PathExists(s.Images);
  }
  LoadSong();
  settingsWriteError_ = error;
  if (!error.empty()) state_.message.MessageText = error;
  return true;
}

void SongLoader::ReloadLyricSettings() {
  Settings& s = state_.settings;
  const std::string path = state_.settingsPath.empty() ? SettingsFilePath() : state_.settingsPath;
  Profile profile(path);
  const Settings defaults = SaverDefaults();
  ReadSettingKey(profile, *FindSettingKey("UseMessage"), s, defaults);
  ReadSettingKey(profile, *FindSettingKey("MESSAGE"), s, defaults);
  if (!PathExists(s.BGM)) s.UseBGM = false;
  if (!PathExists(s.MESSAGE)) s.UseMessage = false;
  if (!PathExists(s.Images)) s.UseGaz = false;
}

void SongLoader::LoadSong() {
  Settings& s = state_.settings;
  if (state_.shell) state_.shell->StopFrameTimer();

  state_.message.MessageText = AboutText(!state_.keysElsewhere);
  state_.message.MessageTime = 15000;

  // The new lyric state is built aside and put in place whole, so that no
  // frame (nor a key that draws one) ever sees lines without their times.
  LyricState next;
  SongWords words;
  std::string problems;  // what the song lacks, one line each
  if (state_.musicFailed) {
    s.UseBGM = PathExists(s.BGM);
    state_.musicFailed = false;
  }
  if (state_.timeEditHeld) {
    s.TimeTag = true;
    state_.timeEditHeld = false;
  }
  state_.cdg.reset();
  if (s.UseMessage && IsCdgWords(s.MESSAGE)) {
    std::string bytes, problem;
    if (LoadCdgWords(s.MESSAGE, bytes, problem))
      state_.cdg = std::make_unique<CdgDecoder>(std::move(bytes));
    AddProblem(problems, problem);
    // The pictures are the words: no lines to show, export or time.
    s.UseMessage = false;
    if (state_.cdg && s.TimeTag) {
      s.TimeTag = false;
      state_.timeEditHeld = true;
    }
  }
  if (s.UseMessage && !LoadSongWords(s.MESSAGE, words)) s.UseMessage = false;
  if (s.UseMessage) {
    next.LyricLines = std::move(words.lines);
    next.encoding = words.encoding;
  }
  state_.wordsImported = s.UseMessage && words.imported;
  // A song file's title and artist lines are not sung; they greet the song.
  state_.songNotice.clear();
  if (s.UseMessage) {
    for (std::string line : words.notices) {
      std::replace(line.begin(), line.end(), '|', '/');  // "|" would break the line
      state_.songNotice += line;
      state_.songNotice += '|';
    }
  }
  s.iLyricOffset = ReadLyricOffset(s.BGM);

  if (s.UseGaz && !s.Images.empty()) ScanImages(s.Images, state_.ImageFiles);

  MediaPlayer* player = state_.player;
  if (player && player->IsPlaying()) {
    player->Stop();
    player->Close();
  }
  state_.scratch.Remove();

  state_.CurrentLine = -1;
  state_.playback.PlayPosition = 0;
  if (frames_) frames_->SongLoaded();

  std::string music = s.BGM;
  const bool musicWanted = s.UseBGM && !s.BGM.empty();
  if (s.UseBGM && LowerExtension(music) == ".zip") {
    std::string problem;
    ZipSongParts parts;
    if (!UnpackZipMusic(s.BGM, state_.scratch, music, parts, problem)) s.UseBGM = false;
    AddProblem(problems, problem);
    // The archive was read but brought no pictures, and no other words were found.
    if (problem.empty() && parts.cdg.empty() && !state_.cdg && !s.UseMessage)
      AddProblem(problems, FileNamePart(s.BGM) + ": no CD+G pictures in the archive");
  }
  state_.playback.IsMidi = IsMidiFile(music);

  bool musicOpened = false;
  std::string musicError;
  if (s.UseBGM && !s.BGM.empty()) {
    if (state_.shell) state_.shell->SetCaption(SongCaption(s.BGM));
    if (!player) {
      s.UseBGM = false;
    } else if (!OpenMusic(*player, music, state_.playback, musicError)) {
      s.UseBGM = false;
      AddProblem(problems, FileNamePart(s.BGM) + ": " + musicError);
    }
    musicOpened = s.UseBGM;
  }

  next.TimeRatio = 1.0f;
  next.LyricTagType = 0;
  if (s.UseMessage) {
    // Imported words come with their type; our own file is judged by its lines.
    if (!words.imported) {
      next.TimeRatio = ReadTimeRatio(next.LyricLines);
      next.LyricTagType = ClassifyLyrics(next.LyricLines);
    } else {
      next.LyricTagType = words.tagType;
    }
    DropNonLyricLines(next.LyricLines, next.LyricTagType);
  }
  next.LineTimes = BuildLineTimes(next.LyricLines, musicOpened, state_.playback.SongLength);
  state_.lyrics = std::move(next);
  // A song whose music would not play still runs on the frames' clock: for
  // as long as its pictures or words last, or long enough to read why, and
  // folder play then goes on to the next song instead of stopping here.
  state_.musicFailed = musicWanted && !musicOpened;
  if (!musicOpened) state_.playback.SongLength = 0;  // not the last song's
  if (state_.cdg && !musicOpened)
    state_.playback.SongLength =
        static_cast<int>(state_.cdg->PacketCount() * 1000 / CdgPacketsPerSecond);
  if (state_.musicFailed && !state_.cdg && !s.UseMessage)
    state_.playback.SongLength = UnplayableSongMs;

  // What the song lacks goes under its title lines, which a song switch shows again.
  state_.songNotice += problems;
  state_.songProblems = problems;
  if (!musicError.empty())
    state_.message.MessageText = musicError;
  else if (!state_.songNotice.empty())
    state_.message.MessageText = state_.songNotice;

  if (s.TimeTag) PrepareTimeEdit(state_.lyrics, s);

  state_.CurrentLine = -1;
  if (s.UseBGM && player) StartMusic(*player, state_.playback, state_.clock);
  state_.frameClock.Restart();
  if (state_.shell) state_.shell->StartFrameTimer();
}

}  // namespace quib
