// The title box of a separate 3D window: what the window shows, written from its own record
// (the map kind and the conditions of its computation, the site and the sun's date and time,
// or the two heights of the visibility map) and laid out at the top of the window.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// The title text of window hfig: the visibility title in visibility mode; with `sitetime`,
// or without maps in sun maps, the site and the sun's date and time; else the map title of
// its projection. No value when the title is hidden (no maps outside sun maps) or the
// projection is unknown.
std::optional<std::string> titletext3d(hg::Handle hfig, bool sitetime = false);

// The map titles, also the plan window's: the sun-map title with `afterhours` after its hours
// piece and, with `capdays`, a day count of at most 365; a factor title with `beforegrid`
// before its grid piece.
std::string sunmaptitle(hg::Handle hfig, const std::string& afterhours, bool capdays);
std::string factortitle(hg::Handle hfig, const std::string& label, const std::string& beforegrid);

// Rebuilds and lays out the title of window hfig; with a mode (callers pass "nomap") the
// site-and-time title takes the place of a map title. A window without maps outside sun
// maps gets its pair hidden and not clickable.
void updatetitle3d(hg::Handle hfig);
void updatetitle3d(hg::Handle hfig, const std::string& mode);

}  // namespace gn
