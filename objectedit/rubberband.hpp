// Rubber-band selection in the plan view: two clicks span a rectangle; drawn left to right
// it takes the objects wholly inside it, drawn right to left every object with a point in it.
// Driven by the main window's key and button callbacks: it returns at once.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

using PlanCorner = std::array<double, 2>;

// The plan patches among `candidates` that the rectangle of corners P0 (first click) and P1
// takes, in candidate order. Only points are tested (the outline's corners; an STL model's
// vertices), inside or on the border; value-at-point labels are never taken.
std::vector<hg::Handle> objectsinrectangle(const std::vector<hg::Handle>& candidates,
                                           const PlanCorner& P0, const PlanCorner& P1);

// Ends the selection of the current figure (a main window) and starts the band; `open`
// receives the taken objects when there is at least one. Esc ends the band with nothing.
void interactivemultiselection(std::function<void(const std::vector<hg::Handle>&)> open);

}  // namespace gn
