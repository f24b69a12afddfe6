// The "Window size & position" dialog: exact distances of one opening of the panel windows
// editor to the face's edges, its width and height or its radius, the edges and start angle
// of a circle, and the centring of the opening on the face. It edits the record held by the
// opening's patch in the editor and redraws that patch at once.
#pragma once

#include <array>
#include <string>

#include "platform/runtime/value.hpp"

namespace gn {

// "init" (from the editor's right press on an opening: the editor is the current figure and
// the opening's patch the callback object), "set", "end" (nothing); other words do nothing.
void setwindowposition(const std::string& action);

// The record of a window centred on a face Lp by Hp across (x), up (y) or both, keeping its
// size and the side it is anchored to.
rt::Value centredwindow(const rt::Value& record, bool x, bool y, double Lp, double Hp);

}  // namespace gn
