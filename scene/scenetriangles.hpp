// The scene triangle set of a main window: the triangles of all active real objects together,
// held in its keys X, Y, Z (nv x 1), Faces, Fnormals (nf x 3), Frontier (ns x 2) and Indices
// (one row per object: first and last vertex, face and edge numbers, colour, plan patch).
#pragma once

#include <string_view>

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

// The set grows in buffers of its own, so adding an object never copies the whole set into
// new arrays. While the window's NoUpdates is 1 (bulk work) the keys are left as they were
// and are stored once, by the first change made with NoUpdates back to 0 or by this call;
// bulk callers call it before they read the set.
void flushtriangles(hg::Handle hfig);

// Empties the set (new model, model reading), changes not stored yet included.
void emptytriangles(hg::Handle hfig);

}  // namespace gn
