// Which faces of the scene triangle set the map of one object leaves out (the faces of the
// surface it lies on), and the outer normal of that surface.
#pragma once

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

struct ExcludedFaces {
  // Scene face numbers (a row); [0 0] for an object map with nothing to leave out; empty
  // for a mesh without carrier (computed as free points); NaN: do not compute now.
  rt::Value indifa;
  rt::Value norma;  // unit outer normal [nx ny nz], empty without carrier or with NaN
};

// For the map object hm (a measuring mesh or a solar panel) of the main window hfig.
ExcludedFaces facestoremovefromrealobjects(hg::Handle hfig, hg::Handle hm);

}  // namespace gn
