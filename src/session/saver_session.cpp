#include "session/saver_session.h"

#include <cstdlib>

#include "config/per_song_settings.h"
#include "config/settings_file.h"
#include "config/song_switch.h"
#include "input/password_input.h"
#include "lyrics/catalogue.h"
#include "lyrics/line_ops.h"
#include "lyrics/song_words.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/media_player.h"
#include "sound/music_playback.h"

namespace quib {

namespace {

constexpr int MouseMoveThreshold = 64;

// The demo's look over its songs, from the first in catalogue order; false
// (s unchanged) when the folder holds no music.
bool UseDemoSongs(Settings& s, const std::string& folder) {
  std::vector<std::string> songs;
  if (folder.empty() || !ListMusicFiles(folder + "/", songs) || songs.empty()) return false;
  s.UseBGM = true;
  s.BGM = songs.front();
  s.MESSAGE = FindLyricsFor(s.BGM);
  s.UseMessage = !s.MESSAGE.empty();
  s.Images = folder + "/qkaraimg/";
  s.UseGaz = IsDirectory(s.Images);
  s.GazStyle = 5;  // pictures cross-fading over the background
  s.bFRepeat = true;
  return true;
}

// The file name without its folder and without its last 4 bytes (the extension).
std::string SongTitle(const std::string& path) {
  std::string name = FileNamePart(path);
  name.resize(name.size() >= 4 ? name.size() - 4 : 0);
  return name;
}

}  // namespace

SaverSession::SaverSession(Clock& clock, MediaPlayer& player, Mixer& mixer, ShellServices& shell)
    : volume_(mixer), songs_(state_, &frames_), keys_(state_, songs_) {
  state_.clock = &clock;
  state_.player = &player;
  state_.volume = &volume_;
  state_.shell = &shell;
}

SaverSession::~SaverSession() {
  FormDestroy();
}

int SaverSession::SeasonOf(int month, int day) {
  int mmdd = month * 100 + day;
  if (mmdd >= 1223 && mmdd <= 1225) return 4;
  if (mmdd == 101) return 1;
  return 0;
}

void SaverSession::FormCreate(const SaverSetup& setup) {
  setup_ = setup;
  state_.runMode = setup.mode;
  state_.settingsPath = setup.settingsPath;

  Settings& s = state_.settings;
  s = ReadSaverSettings(setup.settingsPath);
  if (!PathExists(setup.settingsPath) || !PathExists(s.BGM))
    state_.demoRun = UseDemoSongs(s, setup.demoFolder);

  if (!PathExists(s.BGM)) s.UseBGM = false;
  if (!PathExists(s.MESSAGE)) s.UseMessage = false;
  if (!PathExists(s.Images)) s.UseGaz = false;

  if (s.UseBGM) ApplyPerSongSettings(s);

  state_.StartCursorPos = setup.cursor;

  if (setup.mode == RunMode::Preview) {
    s.StopOnKey = false;
    s.StopOnMouseMove = false;
    s.StopOnMouseClick = false;
    s.UseBGM = false;
    s.UseGaz = false;
    s.TimeTag = false;
  }
  if (setup.daemonWindow) {
    state_.keysElsewhere = true;
    // The daemon ends us and owns the keyboard; one copy plays the music.
    s.StopOnKey = false;
    s.StopOnMouseMove = false;
    s.StopOnMouseClick = false;
    s.TimeTag = false;
    s.UsePass = false;
    if (setup.musicTakenElsewhere) s.UseBGM = false;
  }

  PrepareMascot(setup.width);
  state_.banner.LoadImageFile(":/banner.png");

  if (s.SetVolume) {
    int saved = 0;
    if (volume_.GetMasterVolume(saved)) {
      state_.SavedVolume = saved;
      savedVolumeKnown_ = true;
    }
    volume_.SetMasterVolume(s.Volume);
  }

  LocalDate today = state_.clock->Today();
  int mmdd = today.month * 100 + today.day;
  caption_ = std::to_string(mmdd);
  state_.shell->SetCaption(caption_);
  state_.Season = setup.mode == RunMode::Preview ? 0 : SeasonOf(today.month, today.day);

  // A song switch saves the settings exactly as the dialog's OK would, from
  // what the dialog holds for the file when the saver starts.
  if (setup.mode == RunMode::Saver) {
    state_.switchValues = state_.demoRun ? s : DialogValues(setup.settingsPath);
    state_.songSwitchReady = true;
  }
}

void SaverSession::PrepareMascot(int width) {
  std::string custom = FolderPart(state_.settings.Images) + "quib.bmp";
  if (state_.settings.Images.empty()) custom = "quib.bmp";
  Canvas picture;
  if (PathExists(custom) && picture.LoadImageFile(custom) && picture.Width() > 0) {
    state_.mascot = std::move(picture);
    return;
  }
  // An unreadable "quib.bmp" keeps the built-in sprite.
  Canvas sprite;
  int side = width / 20;
  if (!sprite.LoadImageFile(":/mascot.png") || side <= 0) {
    state_.mascot = Canvas(side > 0 ? side : 1, side > 0 ? side : 1);
    return;
  }
  Canvas scaled(side, side);
  scaled.StretchFrom(0, 0, side, side, sprite, 0, 0, sprite.Width(), sprite.Height());
  state_.mascot = std::move(scaled);
}

void SaverSession::FormShow() {
  songs_.LoadSong();
}

bool SaverSession::Timer1Timer(int W, int H) {
  if (W <= 0 || H <= 0) return false;

  FrameValues f;
  f.W = W;
  f.H = H;
  // The size is taken even on a tick that draws nothing, so the first drawn
  // frame after a change says so.
  f.sizeChanged = frames_.Resize(W, H);
  f.u = W / 48;
  f.v = H / 64;
  if (!state_.clock || !state_.frameClock.Tick(state_.clock->TickCount(), f.now, f.dt))
    return false;
  frame_ = f;

  Settings& s = state_.settings;
  // Timing by ear stamps the music's own position: a song's offset would hold
  // a marked line back, and the next Space would mark that line again. The
  // offset itself stays, for the song's plays outside this mode.
  const int lyricOffset = s.TimeTag ? 0 : s.iLyricOffset;
  UpdatePlayPosition(
      state_.playback, state_.player,
      {s.UseBGM, s.UseMessage || state_.cdg || state_.musicFailed, s.iTextTiming, lyricOffset},
      state_.lyrics, f.dt);
  // The rest of the frame uses the clock from before the song-end check,
  // even when that check has just restarted the song.
  const int clock = state_.playback.LyricClock;
  StepSongEnd();
  LineWindow window;
  if (s.UseMessage) window = SelectCurrentLine(state_.CurrentLine, state_.lyrics.LineTimes, clock);
  const bool messageUp = state_.messageTimer.Step(state_.message, f.dt);
  const bool passwordUp = state_.passwordTimer.Step(state_.password, f.dt);

  Scene scene(s, state_.lyrics, state_.ImageFiles, state_.mascot, state_.banner);
  scene.PlayPosition = state_.playback.PlayPosition;
  scene.SongLength = state_.playback.SongLength;
  scene.LyricClock = clock;
  scene.CurrentLine = state_.CurrentLine;
  scene.window = window;
  // The pictures follow the lyric clock, never a count of frames, so they
  // cannot drift from the music; a seek back replays from a snapshot.
  if (state_.cdg) scene.cdg = &state_.cdg->SeekTo(CdgPacketAt(clock));
  scene.ShowNextLine = state_.ShowNextLine;
  scene.ShowObject = state_.ShowObject;
  scene.Season = state_.Season;
  if (messageUp) {
    scene.MessageText = state_.messageTimer.Text();
    scene.MessageOpacity = state_.messageTimer.Opacity();
  }
  if (passwordUp) {
    scene.PasswordShown = true;
    scene.PasswordInput = state_.password.PasswordInput;
    scene.PasswordLevel = state_.passwordTimer.Level();
  }

  const FrameReport report = frames_.Compose(f, scene);
  // The time-edit mode takes a mark back only once the user has seen its line.
  if (s.TimeTag && report.lyricLineDrawn) state_.RewindArmed = true;
  return true;
}

bool SaverSession::ComposeCover(FrameLoop& loop, int W, int H) {
  if (W <= 0 || H <= 0 || frame_.W <= 0) return false;
  FrameValues f = frame_;
  f.W = W;
  f.H = H;
  f.u = W / 48;
  f.v = H / 64;
  f.sizeChanged = loop.Resize(W, H);
  static const LyricState NoWords;
  // The words, their backing and the panels belong to the main monitor.
  coverSettings_ = state_.settings;
  coverSettings_.UseMessage = false;
  coverSettings_.Debug = false;
  coverSettings_.TimeTag = false;
  Scene scene(coverSettings_, NoWords, state_.ImageFiles, state_.mascot, state_.banner);
  scene.PlayPosition = state_.playback.PlayPosition;
  scene.SongLength = state_.playback.SongLength;
  scene.ShowNextLine = false;
  scene.ShowObject = state_.ShowObject;
  scene.Season = state_.Season;
  loop.Compose(f, scene);
  return true;
}

void SaverSession::StepSongEnd() {
  PlaybackState& pb = state_.playback;
  Settings& s = state_.settings;
  if (!SongAtEnd(pb, s.TimeTag)) return;
  pb.PlayPosition = 0;
  state_.CurrentLine = 0;
  if (!s.UseBGM && !state_.musicFailed) return;
  if (!s.bFRepeat) {
    if (state_.player && s.UseBGM) RestartMusic(*state_.player);
    return;
  }
  if (state_.shell) state_.shell->StopFrameTimer();
  if (state_.player) state_.player->Stop();
  const std::string next = songs_.PickSong(+1);
  // A folder that cannot be searched gives no next song; keeping the current
  // BGM leaves the song keys something to step from.
  if (!next.empty()) s.BGM = next;
  songs_.SelectSong(s.BGM);
  // The title replaces what the switch put up, with the song's own title
  // lines under it; a refused settings write goes on the line after, or the
  // user would never see it.
  state_.message.MessageText = SongTitle(s.BGM);
  if (!state_.songNotice.empty()) state_.message.MessageText += "|" + state_.songNotice;
  const std::string refusal = songs_.SettingsWriteError();
  if (!refusal.empty()) state_.message.MessageText += "|" + refusal;
}

void SaverSession::ShowMessage(const std::string& text) {
  state_.message.MessageText = text;
}

void SaverSession::FormMouseUp() {
  if (state_.settings.StopOnMouseClick) state_.shell->RequestClose();
}

void SaverSession::FormMouseMove(Point p) {
  int dx = std::abs(p.x - state_.StartCursorPos.x);
  int dy = std::abs(p.y - state_.StartCursorPos.y);
  if ((dx > MouseMoveThreshold || dy > MouseMoveThreshold) && state_.settings.StopOnMouseMove &&
      !state_.settings.TimeTag)
    state_.shell->RequestClose();
}

void SaverSession::FormKeyDown(int virtualKey, bool ctrl) {
  if (setup_.daemonWindow) return;
  keys_.FormKeyDown(virtualKey, ctrl);
}

bool SaverSession::FormCloseQuery() {
  const bool guarded = state_.settings.UsePass && state_.runMode == RunMode::Saver;
  return PasswordCloseQuery(state_.password, guarded, state_.message.MessageText);
}

void SaverSession::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (state_.player && state_.player->IsOpen()) {
    state_.player->Stop();
    state_.player->Close();
  }
  state_.scratch.Remove();
  if (state_.settings.SetVolume) {
    // Without a reading at start there is nothing to put back: writing the
    // initial 0 would mute the desktop.
    if (savedVolumeKnown_) volume_.SetMasterVolume(state_.SavedVolume);
    volume_.CloseMixer();
  }
}

}  // namespace quib
