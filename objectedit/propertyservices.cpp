/*
 * Holds one process-wide set of callbacks, which setters replace member by member and readers get
 * by reference.
 */
#include "objectedit/propertyservices.hpp"

#include <utility>

namespace gn {

namespace {

PropertyServices& services() {
  // Built on the first call, so a caller ahead of any setup still gets functions it can call.
  static PropertyServices s{[](const std::string&, const std::string&, hg::Handle) {},
                            [](hg::Handle) { return 1; }, [](hg::Handle) {}};
  return s;
}

}  // namespace

void set_property_services(PropertyServices s) {
  PropertyServices& d = services();
  if (s.keyboardfunction) d.keyboardfunction = std::move(s.keyboardfunction);
  if (s.updatemap) d.updatemap = std::move(s.updatemap);
  if (s.setmapcomputationoptions)
    d.setmapcomputationoptions = std::move(s.setmapcomputationoptions);
}

const PropertyServices& property_services() {
  return services();
}

}  // namespace gn
