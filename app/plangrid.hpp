// The two drawing aids of the plan view: the grid of points at whole multiples of the grid
// spacing with its read-outs in the bottom bar, and the two axis lines through the user's
// origin. Both follow the visible part of the plan and keep no state of their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// Redraws the grid object "grille" and the texts "grid" ("ON", "OFF", "ON*") and "gridS".
void updategrid(hg::Handle hfig);
void updategrid();  // the current window
// Lays the lines "Xaxis" and "Yaxis" through (Xorigin, Yorigin), shown when ViewXYAxes is 1.
void updatexyaxes(hg::Handle hfig);
void updatexyaxes();  // the current window

// The spacing read-out: "%4.1f [cm]" below one metre, else "%5.2f [m]".
std::string gridspacingtext(double g);

// The multiples of g within [v1, v2] (both included), or nullopt when they would need more
// than 100 steps (a spacing of 0 included).
std::optional<std::vector<double>> gridcoordinates(double v1, double v2, double g);

}  // namespace gn
