// The small modal windows of the colour tools, built alike.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// An invisible, fixed-size modal window of w x h pixels in the dialog colour, with no menu
// bar, toolbar or number, renderer "zbuffer", busy action "cancel", not interruptible, the
// key handler `keys`, and control defaults (arial 8 points, light, black, left-aligned, hit
// test on, pixels, not interruptible, busy action `busy`).
hg::Handle colourdialog(const std::string& name, const std::string& tag, double w, double h,
                        const std::string& keys, const std::string& busy);

}  // namespace gn
