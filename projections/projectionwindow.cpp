#include "projections/projectionwindow.hpp"

#include <cmath>

#include "platform/graphics/graphics.hpp"

namespace gn {

bool islive(const rt::Value& h) {
  return !h.isempty() && hg::ishandle(h);
}

hg::Handle projectionmain(hg::Handle hfig) {
  const rt::Value hhel = hg::getappdata(hfig, "handleGnomara");
  return islive(hhel) ? hhel.scalar() : NAN;
}

const std::string& keyseparator() {
  static const std::string s = std::string(57, '-') + " ";
  return s;
}

}  // namespace gn
