/*
 * Keeps one sorted listener list per main window and passes announced changes to its followers.
 * Callers reach the list through of(), then call the member for the change. A Held3d raises a
 * count in that list; while it is above zero, added3d only stores the axes, and the last holder to
 * end announces them.
 */
#include "scene/sceneevents.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <utility>

#include "platform/graphics/graphics.hpp"

namespace gn {
namespace {

// Handles are never reused within a run, so a list keyed by a dead window is never reached
// again; such lists are dropped when a new one is made.
std::map<double, std::unique_ptr<SceneEvents>>& lists() {
  static std::map<double, std::unique_ptr<SceneEvents>> m;
  return m;
}

}  // namespace

SceneEvents& SceneEvents::of(hg::Handle hfig) {
  auto& m = lists();
  if (const auto it = m.find(hfig); it != m.end()) return *it->second;
  std::erase_if(m, [](const auto& entry) { return !hg::ishandle(entry.first); });
  return *m.emplace(hfig, std::unique_ptr<SceneEvents>(new SceneEvents(hfig))).first->second;
}

void SceneEvents::listen(SceneFollower who, SceneListener listener) {
  // The first entry not below who is either the one to replace or the place to insert, which keeps
  // the list sorted.
  const auto at = std::find_if(listeners_.begin(), listeners_.end(),
                               [who](const auto& l) { return l.first >= who; });
  if (at != listeners_.end() && at->first == who)
    at->second = std::move(listener);
  else
    listeners_.emplace(at, who, std::move(listener));
}

void SceneEvents::added3d(hg::Handle ax3) {
  if (holds_ > 0) heldax3_ = ax3;
  else announce(&SceneListener::added3d, ax3);
}

// Remembers the exceptions already in flight, so that the destructor reacts only to a newer one.
Held3d::Held3d(hg::Handle hfig) : hfig_(hfig), errors_(std::uncaught_exceptions()) {
  ++SceneEvents::of(hfig).holds_;
}

Held3d::~Held3d() {
  // The window may have been deleted meanwhile; of() would then make a list for a dead handle.
  if (!hg::ishandle(hfig_)) return;
  SceneEvents& events = SceneEvents::of(hfig_);
  if (--events.holds_ > 0) return;
  // The hold count is zero by now, so added3d announces instead of storing again.
  const hg::Handle ax3 = std::exchange(events.heldax3_, 0);
  if (ax3 != 0 && hg::ishandle(ax3) && std::uncaught_exceptions() <= errors_) events.added3d(ax3);
}

void SceneEvents::lit3d(hg::Handle h3) const {
  announce(&SceneListener::lit3d, h3);
}

void SceneEvents::drawnjoined() const {
  announce(&SceneListener::drawnjoined);
}

void SceneEvents::sitechanged() const {
  announce(&SceneListener::sitechanged);
}

void SceneEvents::settingschanged() const {
  announce(&SceneListener::settingschanged);
}

}  // namespace gn
