// Reading the main window's record from the sun chart's functions: the objects that its
// `handles` table lists by tag, and numbers and texts of its keys. A missing key or tag is
// the caller's fault and raises rt::RuntimeError, which ends the running callback.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics.hpp"

namespace gn::chart {

// The objects listed under `tag` in the window's `handles` (several when the tag is shared).
std::vector<hg::Handle> tagged(hg::Handle hfig, std::string_view tag);
// The first of them.
hg::Handle tagged1(hg::Handle hfig, std::string_view tag);

double keynumber(hg::Handle hfig, std::string_view key);
std::string keytext(hg::Handle hfig, std::string_view key);
// True when the key holds a non-zero number (the display flags).
bool keyflag(hg::Handle hfig, std::string_view key);

// Sets the same property on every object of the list (nothing for an empty list).
void setall(const std::vector<hg::Handle>& hs, std::string_view name, const hg::Arg& value);

}  // namespace gn::chart
