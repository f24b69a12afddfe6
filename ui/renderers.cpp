/*
 * Toggles a figure's renderer: "opengl", in upper or lower case, becomes "zbuffer", and any other
 * value becomes "opengl".
 */
#include "ui/renderers.hpp"

#include <cstdio>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"

namespace gn {

std::string switchrenderer(hg::Handle fig) {
  const bool opengl = rt::lower(hg::get_string(fig, "Renderer")) == "opengl";
  const char* to = opengl ? "zbuffer" : "opengl";
  hg::set(fig, "Renderer", to);
  std::fputs(opengl ? "Renderer: Z-Buffer\n" : "Renderer: OpenGL\n", stdout);
  std::fflush(stdout);
  return to;
}

}  // namespace gn
