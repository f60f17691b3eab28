/*
 * Runs a private headless sway for the Wayland tests and lets them act on it and look at it. The
 * constructor checks that every needed tool is installed, starts sway with a solid background
 * colour, finds its sockets in a private runtime folder, and waits for an output showing that
 * background; any failure leaves a reason in why_ and stops there. Env() holds the variables that
 * point a client at this sway, and Outputs, AddOutput, Type and Screenshot run swaymsg, wtype and
 * grim with it. Screenshots come back as PPM data parsed into a Shot, whose ShareOf and
 * ShareChanged give fractions of pixels from 0 to 1.
 */
#include "integration/sway_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quib::test {

using namespace std::chrono_literals;

namespace {

// The desktop's background: no frame of the saver is made of it.
constexpr uint8_t BgR = 0xFF, BgG = 0x00, BgB = 0xFF;

// Only a zero exit status from the shell's command -v counts as found.
bool OnPath(const std::string& program) {
  int status = -1;
  RunCapture({"sh", "-c", "command -v " + program}, {}, &status);
  return status == 0;
}

// The first file in folder whose name starts with prefix and does not end in suffix.
std::string FindEntry(const std::string& folder, const std::string& prefix,
                      const std::string& notSuffix) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) != 0) continue;
    // An empty notSuffix excludes nothing; with prefix "wayland-" and suffix ".lock", "wayland-1"
    // is returned and "wayland-1.lock" is skipped.
    if (!notSuffix.empty() && name.size() >= notSuffix.size() &&
        name.compare(name.size() - notSuffix.size(), notSuffix.size(), notSuffix) == 0)
      continue;
    return name;
  }
  return {};
}

std::optional<Shot> ParsePpm(const std::string& data) {
  // "P6\n<w> <h>\n255\n" then the pixels.
  std::istringstream in(data);
  std::string magic;
  int w = 0, h = 0, max = 0;
  if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255 || w <= 0 || h <= 0)
    return std::nullopt;
  // Skips the one whitespace byte after the maximum value, so tellg points at the first pixel.
  in.get();
  const size_t start = static_cast<size_t>(in.tellg());
  const size_t bytes = static_cast<size_t>(w) * h * 3;
  // A 4x2 image needs 24 pixel bytes after the header; shorter data is rejected, and extra bytes
  // at the end are ignored.
  if (start + bytes > data.size()) return std::nullopt;
  Shot s;
  s.width = w;
  s.height = h;
  s.rgb.assign(data.begin() + static_cast<ptrdiff_t>(start),
               data.begin() + static_cast<ptrdiff_t>(start + bytes));
  return s;
}

}  // namespace

double Shot::ShareOf(uint8_t r, uint8_t g, uint8_t b) const {
  const size_t n = rgb.size() / 3;
  // An empty shot gives 0 rather than dividing by zero.
  if (n == 0) return 0;
  size_t same = 0;
  for (size_t i = 0; i < n; ++i)
    if (rgb[3 * i] == r && rgb[3 * i + 1] == g && rgb[3 * i + 2] == b) ++same;
  return static_cast<double>(same) / static_cast<double>(n);
}

double Shot::ShareChanged(const Shot& other) const {
  // Shots of different sizes count as wholly changed, so an output whose mode changed always
  // passes a change test.
  if (width != other.width || height != other.height || rgb.size() != other.rgb.size()) return 1;
  const size_t n = rgb.size() / 3;
  if (n == 0) return 0;
  size_t changed = 0;
  for (size_t i = 0; i < n; ++i)
    if (rgb[3 * i] != other.rgb[3 * i] || rgb[3 * i + 1] != other.rgb[3 * i + 1] ||
        rgb[3 * i + 2] != other.rgb[3 * i + 2])
      ++changed;
  return static_cast<double>(changed) / static_cast<double>(n);
}

Sway::Sway(const std::string& folder) : folder_(folder) {
  for (const char* tool : {"sway", "swaymsg", "swaybg", "grim", "wtype"})
    if (!OnPath(tool)) {
      why_ = std::string(tool) + " is not installed";
      return;
    }
  runtime_ = folder + "/run";
  std::filesystem::create_directories(runtime_);
  // Owner-only access, as XDG_RUNTIME_DIR requires.
  chmod(runtime_.c_str(), 0700);
  const std::string config = folder + "/sway.config";
  std::ofstream(config) << "xwayland disable\n"
                        << "output * bg #ff00ff solid_color\n";
  std::vector<std::string> argv{"sway", "-c", config};
  // sway will not run as root; a user namespace makes it someone else.
  if (geteuid() == 0)
    argv.insert(argv.begin(), {"unshare", "--user", "--map-user=1000", "--map-group=1000"});
  sway_ = Process(argv,
                  {{"XDG_RUNTIME_DIR", runtime_},
                   {"WLR_BACKENDS", "headless"},
                   {"WLR_RENDERER", "pixman"},
                   {"WLR_LIBINPUT_NO_DEVICES", "1"},
                   {"WAYLAND_DISPLAY", "<unset>"},
                   {"DISPLAY", "<unset>"},
                   {"SWAYSOCK", "<unset>"},
                   {"I3SOCK", "<unset>"}},
                  folder + "/sway.log");
  // The socket names are sway's choice: read them from the runtime folder.
  const bool up = WaitFor(
      [&] {
        display_ = FindEntry(runtime_, "wayland-", ".lock");
        ipc_ = FindEntry(runtime_, "sway-ipc.", "");
        // Also ends the wait when sway exits, so a crash does not cost the full 30 seconds.
        return (!display_.empty() && !ipc_.empty()) || !sway_.Running();
      },
      30s);
  // The wait also succeeds when sway has died, so the names are checked again here.
  if (!up || display_.empty() || ipc_.empty()) {
    why_ = "sway did not start here (see " + folder + "/sway.log)";
    return;
  }
  // SWAYSOCK needs the full path, while WAYLAND_DISPLAY stays a bare name that Wayland clients
  // look up in XDG_RUNTIME_DIR.
  ipc_ = runtime_ + "/" + ipc_;
  if (Outputs().empty()) {
    why_ = "sway started without an output";
    return;
  }
  // Without input devices each wtype run would add and remove the seat's
  // keyboard, and a client could miss the key; this one stays as the keyboard.
  keyboard_ = Process({"wtype", "-k", "F24", "-s", "3600000"}, Env());
  if (!WaitFor([&] { return ShowsDesktop(Outputs().front()); }, 30s))
    why_ = "sway's background never showed";
}

Sway::~Sway() {
  // The long-running keyboard client is stopped before the compositor it is connected to.
  keyboard_.Signal(SIGTERM);
  keyboard_.Wait(10s);
  sway_.Signal(SIGTERM);
  sway_.Wait(10s);
}

std::map<std::string, std::string> Sway::Env() const {
  return {{"XDG_RUNTIME_DIR", runtime_},
          {"WAYLAND_DISPLAY", display_},
          {"SWAYSOCK", ipc_},
          {"DISPLAY", "<unset>"},
          {"QT_QPA_PLATFORM", "<unset>"}};
}

bool Sway::AddOutput() {
  const size_t before = Outputs().size();
  int status = -1;
  RunCapture({"swaymsg", "create_output"}, Env(), &status);
  // A zero exit status is not enough on its own: the call waits until the list has grown, for
  // example from 1 output to 2.
  return status == 0 && WaitFor([&] { return Outputs().size() > before; }, 30s);
}

std::vector<std::string> Sway::Outputs() const {
  // One name per line, without a JSON reader.
  const std::string out = RunCapture({"swaymsg", "-t", "get_outputs", "-p"}, Env());
  std::vector<std::string> names;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Only header lines count; the name is the first word after "Output ", so indented detail
    // lines are skipped.
    if (line.rfind("Output ", 0) != 0) continue;
    std::istringstream words(line.substr(7));
    std::string name;
    if (words >> name) names.push_back(name);
  }
  return names;
}

bool Sway::Type(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"wtype"};
  argv.insert(argv.end(), args.begin(), args.end());
  int status = -1;
  RunCapture(argv, Env(), &status);
  return status == 0;
}

std::optional<Shot> Sway::Screenshot(const std::string& output) const {
  // Through a file: grim's warnings share the pipe's other end with its output.
  const std::string file = folder_ + "/shot.ppm";
  // An earlier shot is removed first, so it can never be parsed as this output's.
  std::filesystem::remove(file);
  int status = -1;
  RunCapture({"grim", "-o", output, "-t", "ppm", file}, Env(), &status);
  if (status != 0) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return ParsePpm(data.str());
}

bool Sway::ShowsDesktop(const std::string& output) const {
  const std::optional<Shot> s = Screenshot(output);
  // Every pixel must be the background colour; a single pixel drawn by any client makes this
  // false.
  return s && s->ShareOf(BgR, BgG, BgB) == 1.0;
}

// share is an upper bound: 0.01 accepts an output on which at most 1% of the pixels still show the
// background.
bool Sway::Covered(const std::string& output, double share) const {
  const std::optional<Shot> s = Screenshot(output);
  return s && s->ShareOf(BgR, BgG, BgB) <= share;
}

}  // namespace quib::test
