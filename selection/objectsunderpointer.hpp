// Picking, by pointing in the plan view, any object whose plan shape holds the pointed place,
// hidden objects included; the user chooses one of them from a list.
#pragma once

#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The objects of the plan axes ax2 whose plan shape holds the point (x, y): vertical panels
// and meshes within tol of their segment, then the polygon kinds (border included), then
// STL models by the box of their vertices; within a kind as the axes list their children.
std::vector<hg::Handle> objectsatpoint(hg::Handle ax2, double x, double y, double tol);

// Called on a right press on the empty plan of a main window: lists the objects under the
// pointer (tolerance one hundredth of the visible plan extent), lets the user choose one,
// shows its plan patch and selects it for editing. Nothing happens in a separate plan window
// or while a drawing tool runs; any argument makes it do nothing.
void objectsunderpointer();
void objectsunderpointer(const rt::Value& ignored);

}  // namespace gn
