// The factor of a main window's sky chart measured by counting pixels: the masks drawn black
// on a white horizon disc in a window of their own, the window's picture taken with and
// without them, and the share of the disc left free reported in the chart's projection
// (stereographic factor, sky factor or view factor).
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The free share of the disc (0..1), shown in an information box; none for a scene without
// triangles or when the disc shows no free pixel at all (an error box says so). The
// measuring window is deleted on every path, errors included.
std::optional<double> computefactorbypixels(hg::Handle hhel);

// Pixels of a picture (uint8 or double, rows x columns x 3) that are not pure black.
std::size_t countfreepixels(const rt::Value& picture);

// The text of the information box for the projection type and the share va.
std::string pixelfactortext(const std::string& type, double va);

}  // namespace gn
