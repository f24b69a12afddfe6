// The keys of a separate 3D window: camera, shadows, maps, labels, renderer, saved views,
// copies of settings and the key list.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// The key pressed in the window whose callback runs (its current character and key name).
void keyboardfunction3d();
// The key given: a character cc ("/" asks for one), else the key name ck (function keys).
void keyboardfunction3d(const std::string& cc, const std::string& ck, hg::Handle hfig);

// The lines of the key list, as "?" shows them.
std::vector<std::string> keylist3d();

}  // namespace gn
