// The renderer of a view window, switched by a key.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

// Switches window fig between the renderers "opengl" and "zbuffer", saying which on the
// console; gives the new one.
std::string switchrenderer(hg::Handle fig);

}  // namespace gn
