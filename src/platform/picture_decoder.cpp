#include "platform/picture_decoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/files.h"

namespace quib {

int FitJpegScale(const JpegInfo& info, int maxW, int maxH, double factor) {
  if (!(factor > 0)) return 1;
  const double limitW = maxW / factor;
  const double limitH = maxH / factor;
  for (int denom : {1, 2, 4, 8}) {
    int w = 0, h = 0;
    ScaledJpegSize(info, denom, w, h);
    if (w <= limitW && h <= limitH) return denom;
  }
  return 8;
}

bool DecodePicture(const PictureRequest& r, Canvas& out) {
  JpegInfo info;
  if (!ReadJpegInfo(r.path, info)) return false;
  const int denom = FitJpegScale(info, r.screenW, r.screenH, r.factor);
  Canvas picture;
  if (!DecodeJpeg(r.path, denom, r.grey, picture)) return false;
  const int jw = picture.Width(), jh = picture.Height();
  if (!r.cropToScreen || (jw <= r.screenW && jh <= r.screenH)) {
    out = std::move(picture);
    return true;
  }
  const int bw = std::min(jw, r.screenW), bh = std::min(jh, r.screenH);
  // Both sides lose the same: the middle of the picture stays.
  const int ox = jw > r.screenW ? r.screenW / 2 - jw / 2 : 0;
  const int oy = jh > r.screenH ? r.screenH / 2 - jh / 2 : 0;
  Canvas cropped(bw, bh);
  cropped.CopyFrom(0, 0, picture, -ox, -oy, bw, bh);
  out = std::move(cropped);
  return true;
}

namespace {

// What a file looked like when it was decoded. Its change time is set by the
// kernel to the current time on every write, rename or attribute change,
// and cannot be set back by a user; file times come from a clock that may
// lag the real one by a tick, so a change time more than a second in the
// past when the file was looked at will differ after any later change.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{}, ctime{};
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

bool StampOf(const std::string& path, FileStamp& s) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime = st.st_mtim;
  s.ctime = st.st_ctim;
  return true;
}

// A file changed within the last second could change again within the same
// tick of the file clock and keep its stamp: its bytes are compared instead.
bool ChangedLately(const FileStamp& s) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return s.ctime.tv_sec >= now.tv_sec - 1;
}

// What was found of a file when it was decoded.
struct FileSeen {
  bool present = false;  // it could be looked at
  FileStamp stamp;
  bool young = false;     // changed lately: its bytes were kept
  bool readable = false;  // (young) they could be read
  std::string bytes;
};

// Looked at before the decoder reads it, so that any change from there on
// shows against what is found when the picture is taken.
FileSeen Look(const std::string& path) {
  FileSeen s;
  s.present = StampOf(path, s.stamp);
  s.young = s.present && ChangedLately(s.stamp);
  if (s.young) s.readable = ReadFileBytes(path, s.bytes, MaxPictureFileBytes);
  return s;
}

// The file is still what it was when seen (missing then and now counts).
bool Unchanged(const std::string& path, const FileSeen& seen) {
  FileStamp now;
  const bool present = StampOf(path, now);
  if (present != seen.present) return false;
  if (!present) return true;
  if (!(now == seen.stamp)) return false;
  if (!seen.young) return true;
  std::string bytes;
  const bool readable = ReadFileBytes(path, bytes, MaxPictureFileBytes);
  return readable == seen.readable && bytes == seen.bytes;
}

struct Entry {
  uint64_t id = 0;
  PictureRequest request;
  enum class State { Queued, Decoding, Done } state = State::Queued;
  // Set when Done:
  bool ok = false;
  Canvas picture;
  FileSeen seen;
};

// The decode of one request, off the lock; moved into its entry when done.
struct Result {
  bool ok = false;
  Canvas picture;
  FileSeen seen;
};

Result Decode(const PictureRequest& r) {
  Result res;
  res.seen = Look(r.path);
  res.ok = DecodePicture(r, res.picture);
  return res;
}

}  // namespace

struct PictureDecoder::Impl {
  std::mutex mutex;
  std::condition_variable changed;  // a request came, a decode ended, or the end
  std::deque<Entry> held;           // oldest first
  uint64_t nextId = 1;
  bool stop = false;
  bool threadFailed = false;
  std::thread worker;

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stop = true;
      held.clear();
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
  }

  std::deque<Entry>::iterator Find(uint64_t id) {
    return std::find_if(held.begin(), held.end(), [id](const Entry& e) { return e.id == id; });
  }

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      Entry* next = nullptr;
      changed.wait(lock, [&] {
        for (Entry& e : held)
          if (!next && e.state == Entry::State::Queued) next = &e;
        return stop || next;
      });
      if (stop) return;
      next->state = Entry::State::Decoding;
      const uint64_t id = next->id;
      const PictureRequest request = next->request;
      lock.unlock();
      Result res = Decode(request);
      lock.lock();
      const auto e = Find(id);
      if (e != held.end()) {
        e->ok = res.ok;
        e->picture = std::move(res.picture);
        e->seen = std::move(res.seen);
        e->state = Entry::State::Done;
      }
      changed.notify_all();
      if (e == held.end()) {
        // Dropped meanwhile: the picture is freed off the lock.
        lock.unlock();
        res = Result{};
        lock.lock();
      }
    }
  }
};

PictureDecoder::PictureDecoder() : impl_(std::make_unique<Impl>()) {}
PictureDecoder::~PictureDecoder() = default;
PictureDecoder::PictureDecoder(PictureDecoder&&) noexcept = default;
PictureDecoder& PictureDecoder::operator=(PictureDecoder&&) noexcept = default;

void PictureDecoder::Request(const PictureRequest& r) {
  if (!impl_) return;  // moved from
  Impl& d = *impl_;
  std::lock_guard lock(d.mutex);
  if (!d.worker.joinable() && !d.threadFailed) {
    try {
      d.worker = std::thread([&d] { d.Run(); });
    } catch (const std::system_error&) {
      // No thread to be had: every picture is decoded on the spot, as before.
      d.threadFailed = true;
    }
  }
  if (d.threadFailed) return;
  while (static_cast<int>(d.held.size()) >= MaxHeld) d.held.pop_front();
  Entry e;
  e.id = d.nextId++;
  e.request = r;
  d.held.push_back(std::move(e));
  d.changed.notify_all();
}

PictureDecoder::Outcome PictureDecoder::Take(const PictureRequest& r, Canvas& out) {
  if (!impl_) return Outcome::NotHeld;
  Impl& d = *impl_;
  Entry taken;
  {
    std::unique_lock lock(d.mutex);
    auto it =
        std::find_if(d.held.begin(), d.held.end(), [&](const Entry& e) { return e.request == r; });
    if (it == d.held.end()) {
      d.held.clear();
      d.changed.notify_all();
      return Outcome::NotHeld;
    }
    d.held.erase(d.held.begin(), it);
    const uint64_t id = d.held.front().id;
    d.changed.wait(lock, [&] {
      const auto e = d.Find(id);
      return e == d.held.end() || e->state == Entry::State::Done;
    });
    // Only this thread takes entries out, but a Clear may have come meanwhile.
    const auto e = d.Find(id);
    if (e == d.held.end()) return Outcome::NotHeld;
    taken = std::move(*e);
    d.held.erase(e);
  }
  // Off the lock: the worker may go on with the next request meanwhile.
  if (!Unchanged(taken.request.path, taken.seen)) return Outcome::NotHeld;
  if (!taken.ok) return Outcome::Failed;
  out = std::move(taken.picture);
  return Outcome::Decoded;
}

void PictureDecoder::Clear() {
  if (!impl_) return;
  Impl& d = *impl_;
  std::lock_guard lock(d.mutex);
  d.held.clear();
  d.changed.notify_all();
}

int PictureDecoder::Held() const {
  if (!impl_) return 0;
  Impl& d = *impl_;
  std::lock_guard lock(d.mutex);
  return static_cast<int>(d.held.size());
}

void PictureDecoder::WaitUntilIdle() {
  if (!impl_) return;
  Impl& d = *impl_;
  std::unique_lock lock(d.mutex);
  d.changed.wait(lock, [&] {
    return std::none_of(d.held.begin(), d.held.end(),
                        [](const Entry& e) { return e.state != Entry::State::Done; });
  });
}

}  // namespace quib
