// The per-thread descriptor cache behind ThreadIconv: one small list of
// open descriptors for each thread, emptied when it fills.
#include "platform/text_convert.h"

#include <string>
#include <utility>
#include <vector>

namespace quib {

namespace {

// Open descriptors by charset pair. The song text detector names a few
// dozen charsets at most, but the cache is bounded all the same.
class Descriptors {
 public:
  Descriptors() = default;
  Descriptors(const Descriptors&) = delete;
  Descriptors& operator=(const Descriptors&) = delete;
  ~Descriptors() { CloseAll(); }

  iconv_t For(std::string_view to, std::string_view from) {
    for (const Open& o : open_)
      if (o.to == to && o.from == from) return o.cd;
    if (open_.size() >= MaxOpen) CloseAll();
    Open o{std::string(to), std::string(from), NoIconv};
    o.cd = iconv_open(o.to.c_str(), o.from.c_str());
    open_.push_back(std::move(o));
    return open_.back().cd;
  }

 private:
  struct Open {
    std::string to;
    std::string from;
    iconv_t cd;
  };
  static constexpr size_t MaxOpen = 16;

  void CloseAll() {
    for (const Open& o : open_)
      if (o.cd != NoIconv) iconv_close(o.cd);
    open_.clear();
  }

  std::vector<Open> open_;
};

}  // namespace

iconv_t ThreadIconv(std::string_view to, std::string_view from) {
  thread_local Descriptors descriptors;
  const iconv_t cd = descriptors.For(to, from);
  if (cd != NoIconv) ResetIconv(cd);
  return cd;
}

}  // namespace quib
