/*
 * Translates the model's observer calls into notices about the children of watched parents.
 * parents_ decides which arrivals count, while parent_of_ remembers where each child was, so that
 * a move or deletion can still name the old parent. watch() fills both, and the observer calls
 * keep them current.
 */
#include "platform/graphics/childwatch.hpp"

#include <vector>

#include "platform/graphics/object.hpp"

namespace hg {

ChildWatch::ChildWatch() {
  add_observer(this);
}

ChildWatch::~ChildWatch() {
  remove_observer(this);
}

void ChildWatch::watch(Handle parent) {
  if (parents_.contains(parent)) return;
  // A reset of the model frees objects untold; their handles never come back.
  std::erase_if(parents_, [](Handle p) { return !world().find(p); });
  std::erase_if(parent_of_, [](const auto& e) { return !world().find(e.first); });
  const Object& o = world().at(parent);
  // The parent goes in before the loop, because arrive() drops children whose parent is not in
  // parents_.
  parents_.insert(parent);
  for (const Object* c : o.children_oldest_first()) arrive(c->handle(), parent);
}

void ChildWatch::arrive(Handle h, Handle p) {
  if (!parents_.contains(p)) return;
  parent_of_[h] = p;
  joined(p, h);
}

void ChildWatch::created(Handle h) {
  if (parents_.empty()) return;
  if (const Object* o = world().find(h); o && o->parent()) arrive(h, o->parent()->handle());
}

void ChildWatch::deleted(Handle h) {
  if (const auto it = parent_of_.find(h); it != parent_of_.end()) {
    const Handle p = it->second;
    // p is a copy, so it outlives the entry, which is gone by the time left() runs.
    parent_of_.erase(it);
    left(p, h);
  }
  // An object can be a watched child and a watched parent at once, so both roles are ended here.
  if (parents_.erase(h)) gone(h);
}

void ChildWatch::changed(Handle h, std::string_view property) {
  if (parents_.empty()) return;
  if (property == "Children" && parents_.contains(h)) reordered(h);
  const auto it = parent_of_.find(h);
  if (property == "Parent") {
    if (it != parent_of_.end()) {
      const Handle p = it->second;
      parent_of_.erase(it);
      left(p, h);
    }
    if (const Object* o = world().find(h); o && o->parent()) arrive(h, o->parent()->handle());
    return;
  }
  if (it != parent_of_.end()) childchanged(it->second, h, property);
}

void ChildWatch::appdata_changed(Handle h, std::string_view key) {
  if (parent_of_.empty()) return;
  if (const auto it = parent_of_.find(h); it != parent_of_.end()) childappdata(it->second, h, key);
}

}  // namespace hg
