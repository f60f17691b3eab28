/*
 * Starts and supervises the child processes of the integration tests. Spawn forks and execs a
 * command with the test's own environment plus overrides, with standard input and error redirected
 * so that no child holds the test's pipes. Process owns one child's pid, reaps it without blocking
 * when asked, and kills it with SIGKILL on destruction unless it has already been seen to exit.
 * WaitFor polls a predicate, RunCapture runs a command to the end through a pipe, and StartXServer
 * reads the display number a server picks through -displayfd, which Xvfb and DummyXorg keep and
 * end with SIGTERM.
 */
#include "integration/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <thread>

// The test's own environment, which MergedEnvironment takes as its base.
extern char** environ;

namespace quib::test {

namespace {

// Builds the child's "KEY=value" strings from the current environment, then each override; the
// value "<unset>" removes the key instead. The map keeps one entry per key in sorted order, and an
// entry without '=' is dropped.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (auto& [k, v] : env) {
    if (v == "<unset>")
      all.erase(k);
    else
      all[k] = v;
  }
  std::vector<std::string> out;
  for (auto& [k, v] : all) out.push_back(k + "=" + v);
  return out;
}

// Returns the child's pid to the parent, or -1 when fork fails and nothing runs. The strings are
// built before fork so the child only redirects and execs. With stdoutFd below 0 the child keeps
// the test's standard output.
int Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          int stdoutFd, int extraFd = -1) {
  std::vector<std::string> envStrings = MergedEnvironment(env);
  pid_t pid = fork();
  if (pid != 0) return pid;
  int devnull = open("/dev/null", O_RDWR);
  if (stdoutFd >= 0) dup2(stdoutFd, 1);
  // Not the test's own error output, which is ctest's pipe: a process the
  // child leaves behind (a locker's helpers) would hold it open, and ctest
  // would wait for it for ever.
  dup2(stdoutFd >= 0 ? stdoutFd : devnull, 2);
  dup2(devnull, 0);
  (void)extraFd;
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The child only returns here when exec fails; 127 is then the status that Process::Wait and
  // RunCapture report.
  execvpe(args[0], args.data(), envp.data());
  _exit(127);
}

}  // namespace

Process::Process(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, const std::string& stdoutPath) {
  // dup2 does not copy O_CLOEXEC, so the child's standard output stays open across exec while this
  // descriptor does not leak. If open fails, fd is -1 and the child keeps the test's standard
  // output.
  int fd = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = Spawn(argv, env, fd);
  if (fd >= 0) close(fd);
}

Process::~Process() {
  // Only a child not yet reaped is killed: once Running has stored a status, the pid may belong to
  // another process.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    int st;
    waitpid(pid_, &st, 0);
  }
}

// The moved-from object gets pid -1, so its destructor kills nothing.
Process::Process(Process&& o) noexcept : pid_(o.pid_), status_(o.status_) {
  o.pid_ = -1;
}
// Swapping hands this object's old child to o, whose destructor then kills and reaps it.
Process& Process::operator=(Process&& o) noexcept {
  std::swap(pid_, o.pid_);
  std::swap(status_, o.status_);
  return *this;
}

// The status is stored once, so later calls return false without a second waitpid. A child killed
// by a signal reports 128 plus its number, e.g. 137 for SIGKILL.
bool Process::Running() {
  if (pid_ <= 0 || status_) return false;
  int st = 0;
  pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return true;
}

// A child still running at the deadline is left running and nullopt is returned.
std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  WaitFor([this] { return !Running(); }, timeout);
  return status_;
}

void Process::Signal(int sig) {
  if (pid_ > 0 && !status_) kill(pid_, sig);
}

// pred is checked before the deadline is, so it gets at least one call even with a zero timeout,
// and the last call can come up to 50 ms after the deadline.
bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string RunCapture(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, int* status) {
  int fds[2];
  // When no pipe can be made the result is empty and status is left untouched.
  if (pipe(fds) != 0) return {};
  pid_t pid = Spawn(argv, env, fds[1]);
  // Closing the parent's write end lets read see end of file once the child, and whatever
  // inherited the pipe from it, has closed it.
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  // Reading to end of file before waitpid keeps a child with more output than the pipe holds from
  // blocking for ever.
  waitpid(pid, &st, 0);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return out;
}

// Mono 16-bit PCM at 8000 Hz: 500 ms gives 4000 samples, 8000 data bytes and a RIFF size of 8036.
// The integers are written in host byte order.
void WriteWav(const std::string& path, int ms) {
  const int rate = 8000;
  const uint32_t samples = static_cast<uint32_t>(rate) * ms / 1000;
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + samples * 2);
  out << "WAVEfmt ";
  // Format chunk: size 16, PCM (1), one channel, the rate, bytes per second (rate * 2), bytes per
  // frame (2), bits per sample (16).
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out << "data";
  u32(samples * 2);
  // Amplitude 3000 of 32767; 0.2 radians a sample is a period of about 31.4 samples, roughly 255
  // Hz at 8000 Hz.
  for (uint32_t i = 0; i < samples; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(3000 * std::sin(i * 0.2))));
}

namespace {

// Starts an X server (argv without its -displayfd) and waits until it says
// which display it took; the display is empty when it did not start.
int StartXServer(std::vector<std::string> argv, std::string& display) {
  // -1 when no pipe can be made; the display is then left unchanged.
  int fds[2];
  if (pipe(fds) != 0) return -1;
  // -displayfd picks a free display and tells us which.
  argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1])});
  pid_t pid = fork();
  if (pid == 0) {
    // The write end was made without O_CLOEXEC, so it stays open across exec for the server to
    // write its number into.
    close(fds[0]);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // Without this close, read would never see end of file if the server died before writing.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // One byte at a time until a newline, end of file or 30 s; the 200 ms poll lets the deadline be
  // checked while nothing arrives.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    if (poll(&p, 1, 200) > 0) {
      char c;
      ssize_t n = read(fds[0], &c, 1);
      if (n <= 0) break;
      if (c == '\n') break;
      number += c;
    }
  }
  close(fds[0]);
  // "1\n" gives ":1". The pid is returned even when no number came, so the destructor still stops
  // a server that started.
  if (!number.empty()) display = ":" + number;
  return pid;
}

}  // namespace

Xvfb::Xvfb(int width, int height) {
  // E.g. "1024x768x24": the size and a depth of 24 bits.
  std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
  serverPid_ =
      StartXServer({"Xvfb", "-screen", "0", geometry, "-nolisten", "tcp", "-noreset"}, display_);
}

// The dummy video driver of the X.Org server: unlike Xvfb it has RandR
// outputs that can be switched on and off, as monitors are.
DummyXorg::DummyXorg(const std::string& folder) {
  const std::string config = folder + "/dummy-xorg.conf";
  std::ofstream(config) << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
                           "  VideoRam 256000\nEndSection\n"
                           "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
                           "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n"
                           "    Virtual 3840 2160\n  EndSubSection\nEndSection\n"
                           "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n"
                           "  Option \"AutoAddGPU\" \"false\"\nEndSection\n";
  serverPid_ = StartXServer({"Xorg", "-config", config, "-logfile", folder + "/xorg.log",
                             // the grey weave, so that a covered monitor shows as black
                             "-retro", "-nolisten", "tcp", "-noreset"},
                            display_);
}

// SIGTERM, then a blocking wait until the server has exited, so that no server outlives the test.
DummyXorg::~DummyXorg() {
  if (serverPid_ > 0) {
    kill(serverPid_, SIGTERM);
    int st;
    waitpid(serverPid_, &st, 0);
  }
}

Xvfb::~Xvfb() {
  if (serverPid_ > 0) {
    kill(serverPid_, SIGTERM);
    int st;
    waitpid(serverPid_, &st, 0);
  }
}

}  // namespace quib::test
