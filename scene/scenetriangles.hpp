// The scene triangle set of a main window: the triangles of all active real objects together,
// held in its keys X, Y, Z (nv x 1), Faces, Fnormals (nf x 3), Frontier (ns x 2) and Indices
// (one row per object: first and last vertex, face and edge numbers, colour, plan patch).
#pragma once

#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The kinds whose active objects the set holds: horizontal and vertical panels, prisms, STL
// models and solar panels.
bool isrealkind(std::string_view kind);

// Appends the object of plan patch h (its own mesh: vertices Xt, Yt, Zt, faces tri, frontier
// edges tabc, face normals vnor, numbered from 1 in its own vertices) at the end of the set,
// with the colour its record holds now. A mesh whose tables do not fit its vertices raises
// rt::RuntimeError and changes nothing.
void updatetriangles(hg::Handle hfig, hg::Handle h, const rt::Value& Xt, const rt::Value& Yt,
                     const rt::Value& Zt, const rt::Value& tri, const rt::Value& tabc,
                     const rt::Value& vnor);
// Removes the object of plan patch h and renumbers the objects after it; nothing changes when
// h has no row.
void updatetriangles(hg::Handle hfig, hg::Handle h);
// Removes the objects of the plan patches hs together, in one pass over the set whatever
// their number, and renumbers the objects kept; patches without a row are passed over.
void removetriangles(hg::Handle hfig, const std::vector<hg::Handle>& hs);

// The set grows in buffers of its own, so adding an object never copies the whole set into
// new arrays. While the window's NoUpdates is 1 (bulk work, or the user's updates off) the
// changes are held apart from the keys and stored on them once, by whatever comes first: the
// first use of the keys or of the window's whole store (any reader, through the platform's
// application data), `setnoupdates` turning the updates on, or the first change made with
// NoUpdates back to 0. A reader sees the set as it stands without asking for it.

// Whether the window's automatic updates are off (its NoUpdates is 1).
bool updatesoff(hg::Handle hfig);

// Sets the window's NoUpdates to `flag` (1 off, 0 on). Every change of the flag goes through
// here, so that the updates never come back on over a set whose keys miss the changes made
// while they were off: turning them on stores those changes first, before any refresh reads
// the set.
void setnoupdates(hg::Handle hfig, const rt::Value& flag);

// As setnoupdates, for a guard that puts the flag back while an error is on its way: the
// flag goes back whatever happens, and a set that cannot be stored now (the error on its way
// is the one to report) raises at its next change instead.
void putbacknoupdates(hg::Handle hfig, const rt::Value& flag) noexcept;

// Bulk work on the scene: the window's updates are off while the scope lasts; at its end the
// flag goes back to what it was, by return or by error, through `setnoupdates`.
class UpdatesHeld {
 public:
  explicit UpdatesHeld(hg::Handle hfig);
  // Raises when the set cannot be stored, unless an error is already on its way.
  ~UpdatesHeld() noexcept(false);
  UpdatesHeld(const UpdatesHeld&) = delete;
  UpdatesHeld& operator=(const UpdatesHeld&) = delete;

 private:
  hg::Handle hfig_;
  rt::Value saved_;
  int errors_;
};

// Empties the set (new model, model reading), changes not stored yet included.
void emptytriangles(hg::Handle hfig);

}  // namespace gn
