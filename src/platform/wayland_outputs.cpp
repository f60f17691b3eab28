/*
 * Keeps the outputs in a vector in announcement order, found by linear search on the registry id.
 * Only outputs passed to MarkReady count for Main and Ready. Remove erases an output, so Main
 * moves to the next ready one. Pointers from Find point into the vector, and Add or Remove can
 * invalidate them.
 */
#include "platform/wayland_outputs.h"

#include <algorithm>

namespace quib {

void OutputRoster::Add(uint32_t id) {
  if (Find(id)) return;
  OutputInfo o;
  o.id = id;
  outputs_.push_back(o);
}

OutputInfo* OutputRoster::Find(uint32_t id) {
  for (OutputInfo& o : outputs_)
    if (o.id == id) return &o;
  return nullptr;
}

const OutputInfo* OutputRoster::Find(uint32_t id) const {
  for (const OutputInfo& o : outputs_)
    if (o.id == id) return &o;
  return nullptr;
}

bool OutputRoster::MarkReady(uint32_t id) {
  OutputInfo* o = Find(id);
  // A repeated done returns false, so readiness is reported once.
  if (!o || o->ready) return false;
  o->ready = true;
  return true;
}

bool OutputRoster::Remove(uint32_t id) {
  const auto it = std::find_if(outputs_.begin(), outputs_.end(),
                               [id](const OutputInfo& o) { return o.id == id; });
  if (it == outputs_.end()) return false;
  outputs_.erase(it);
  return true;
}

uint32_t OutputRoster::Main() const {
  for (const OutputInfo& o : outputs_)
    if (o.ready) return o.id;
  return 0;
}

std::vector<uint32_t> OutputRoster::Ready() const {
  std::vector<uint32_t> ids;
  for (const OutputInfo& o : outputs_)
    if (o.ready) ids.push_back(o.id);
  return ids;
}

}  // namespace quib
