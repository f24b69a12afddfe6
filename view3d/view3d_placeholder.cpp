#include "view3d/view3d_placeholder.hpp"

#include <cstdio>

#include "platform/graphics/graphics.hpp"

namespace gn {

hg::Handle createaxes3d(hg::Handle hfig) {
  return hg::axes(hfig, {{"Tag", "axes3D"},
                         {"Units", "pixels"},
                         {"Position", rt::Value::row({1, 1, 360, 300})},
                         {"View", rt::Value::row({-37.5, 30})},
                         {"Box", "on"},
                         {"XLim", rt::Value::row({-10, 10})},
                         {"YLim", rt::Value::row({-10, 10})},
                         {"ZLim", rt::Value::row({0, 10})}});
}

void startrzm(const std::string&) {}
void showviewpoint3d(hg::Handle) {}
void showviewpoint3d() {}
void illuminationmodele3d(hg::Handle, const std::string&) {}
void illuminationmodele3d(hg::Handle, hg::Handle) {}
void axistight(hg::Handle) {}
void updatelight(hg::Handle) {}

void gnomara3d() {}

void gnomara3d(const std::vector<std::string>&) {
  std::printf(" The 3D view window is not built yet.\n");
}

}  // namespace gn
