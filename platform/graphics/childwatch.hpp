// What is kept about the children of some objects (the names in a plan view, the bounds of
// a 3D view's content) follows every change from here, the one place that sees them all:
// a child made under a watched parent or moved there, moved away or deleted, a property or
// a key of the application data of it changed, the children put in another order.
#pragma once

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/graphics/observer.hpp"

namespace hg {

bool ishandle(Handle h);

class ChildWatch : public Observer {
 public:
  ChildWatch();
  ~ChildWatch() override;
  ChildWatch(const ChildWatch&) = delete;
  ChildWatch& operator=(const ChildWatch&) = delete;

  // Starts watching the children of `parent` (hidden ones included): each one there now
  // joins at once. Watching a parent watched already changes nothing.
  void watch(Handle parent);
  bool watching(Handle parent) const { return parents_.contains(parent); }

  // What `kept` holds for `parent`: on first asking, what was kept for parents deleted since
  // is let go, make() is kept for it and the parent is watched (its children join then).
  template <class Map, class Make>
  typename Map::mapped_type& keptfor(Map& kept, Handle parent, Make make) {
    auto it = kept.find(parent);
    if (it != kept.end()) return it->second;
    std::erase_if(kept, [](const auto& e) { return !ishandle(e.first); });
    typename Map::mapped_type& k = kept.emplace(parent, make()).first->second;
    watch(parent);
    return k;
  }
  template <class Map>
  typename Map::mapped_type& keptfor(Map& kept, Handle parent) {
    return keptfor(kept, parent, [] { return typename Map::mapped_type{}; });
  }

 protected:
  // `child` is now a child of `parent`, or left it (deleted: told before it is freed).
  virtual void joined(Handle parent, Handle child) = 0;
  virtual void left(Handle parent, Handle child) = 0;
  // A property of a child of `parent` changed, as the property table spells it.
  virtual void childchanged(Handle parent, Handle child, std::string_view property) = 0;
  // A key of the application data of a child of `parent` was set or removed.
  virtual void childappdata(Handle parent, Handle child, std::string_view key) {}
  // The children of `parent` were put in another order (none came or went).
  virtual void reordered(Handle parent) {}
  // `parent` is being deleted; its children left first. It is watched no more.
  virtual void gone(Handle parent) = 0;

 private:
  void created(Handle h) override;
  void deleted(Handle h) override;
  void changed(Handle h, std::string_view property) override;
  void appdata_changed(Handle h, std::string_view key) override;
  // Joins h under parent p when p is watched.
  void arrive(Handle h, Handle p);

  std::unordered_set<Handle> parents_;
  std::unordered_map<Handle, Handle> parent_of_;  // child -> its watched parent
};

}  // namespace hg
