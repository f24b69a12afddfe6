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

void registerprojection(const std::string& name, void (*open)(hg::Handle),
                        void (*action)(const std::string&)) {
  hg::register_dispatcher(name, 1, [open, action](const std::vector<rt::Value>& args) {
    if (args.empty())
      open(hg::gcf());
    else if (args[0].is_char())
      action(args[0].str());
    else if (hg::ishandle(args[0]))
      open(args[0].scalar());
    return rt::Value();
  });
}

const std::string& keyseparator() {
  static const std::string s = std::string(57, '-') + " ";
  return s;
}

}  // namespace gn
