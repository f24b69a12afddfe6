// Reading the main window's keys and object records as the shadow and mask code needs them,
// and filling the face-vertex patches they draw into.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn::maps {

std::vector<double> doubles(hg::Handle h, std::string_view key);
rt::Matrix matrix(hg::Handle h, std::string_view key);
// The key's table as a real double value, shared with where it is kept (one of another class
// is made double), to be read through rt::MatrixView::of without a copy.
rt::Value table(hg::Handle h, std::string_view key);
// A 0/1 key; an empty value reads as false.
bool flag(hg::Handle h, std::string_view key);
std::string text(hg::Handle h, std::string_view key);
// A field of the window's `handles` record.
hg::Handle handlesfield(hg::Handle hfig, std::string_view name);
// The object being edited, or NaN when none is.
hg::Handle selectedobject(hg::Handle hfig);
// The sun direction, or nothing when the window holds none or the sun is not above the
// horizon (no shadow can be cast then).
bool sundirection(hg::Handle hfig, std::array<double, 3>& d);

}  // namespace gn::maps
