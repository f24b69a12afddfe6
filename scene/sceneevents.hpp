// What the scene of a main window announces to the windows that follow it. The scene calls
// nothing above itself: after it changed (a 3D patch made, an object just drawn joined the
// triangle set) it announces the change here, and the windows that must follow register a
// listener on their main window when they are made. The window features announce through the
// same list the changes the main window's controls show (the site, the settings of its
// buttons).
//
// The listeners of a window run in the order of SceneFollower, whatever the order they
// registered in: the 3D view first, then the view-point mesh, the shadows, the masks, and
// the main window's controls last.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// Who follows the scene, in the order their listeners run.
enum class SceneFollower { View3D, ViewPointMesh, Shadows, Masks, MainControls };

// One follower's answers; an empty member lets that change pass.
struct SceneListener {
  // A 3D patch joined the 3D axes ax3 of window hfig.
  std::function<void(hg::Handle hfig, hg::Handle ax3)> added3d;
  // A 3D patch h3 that takes the window's light was made.
  std::function<void(hg::Handle hfig, hg::Handle h3)> lit3d;
  // The triangles of an object just drawn joined the scene's triangle set.
  std::function<void(hg::Handle hfig)> drawnjoined;
  // The site changed: latitude, town, altitude or north.
  std::function<void(hg::Handle hfig)> sitechanged;
  // A setting the main window's buttons show changed (the projection among them).
  std::function<void(hg::Handle hfig)> settingschanged;
};

// The listeners of one main window.
class SceneEvents {
 public:
  // The list of window hfig, empty until a follower registers. Making a window's list drops
  // the lists of the windows that no longer exist (handles are never reused).
  static SceneEvents& of(hg::Handle hfig);

  // Registers the listener of `who`; a second registration of a follower replaces its first.
  void listen(SceneFollower who, SceneListener listener);

  // Each runs the matching member of every listener, in the order of SceneFollower. While a
  // Held3d of the window lives, added3d waits (see there).
  void added3d(hg::Handle ax3);
  void lit3d(hg::Handle h3) const;
  void drawnjoined() const;
  void sitechanged() const;
  void settingschanged() const;

 private:
  friend class Held3d;
  explicit SceneEvents(hg::Handle hfig) : hfig_(hfig) {}
  template <class Member, class... Args>
  void announce(Member member, Args... args) const {
    for (const auto& [who, listener] : listeners_)
      if (listener.*member) (listener.*member)(hfig_, args...);
  }
  hg::Handle hfig_;
  std::vector<std::pair<SceneFollower, SceneListener>> listeners_;  // in follower order
  int holds_ = 0;          // Held3d alive on the window
  hg::Handle heldax3_ = 0;  // the 3D axes that got a patch meanwhile; 0 while none did
};

// While one lives, the 3D patches made in main window hfig are not announced one by one: a
// follower fits the 3D view to each new patch and a fit walks every patch of the view, so one
// per patch made the making of n objects cost n^2. When the last ends (not by an error), the
// patches made are announced once.
class Held3d {
 public:
  explicit Held3d(hg::Handle hfig);
  ~Held3d();
  Held3d(const Held3d&) = delete;
  Held3d& operator=(const Held3d&) = delete;

 private:
  hg::Handle hfig_;
  int errors_;
};

}  // namespace gn
