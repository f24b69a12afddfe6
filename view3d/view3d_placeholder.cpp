#include "view3d/view3d_placeholder.hpp"

#include <cstdio>

#include "platform/graphics/graphics.hpp"

namespace gn {

void startrzm(const std::string&) {}
void illuminationmodele3d(hg::Handle, const std::string&) {}
void illuminationmodele3d(hg::Handle, hg::Handle) {}
void axistight(hg::Handle) {}

void gnomara3d(const std::vector<std::string>&) {
  std::printf(" The 3D view window is not built yet.\n");
}

}  // namespace gn
