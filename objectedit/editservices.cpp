/*
 * Keeps one process-wide set of refresh callbacks that start out doing nothing, and lets a caller
 * replace some or all of them.
 */
#include "objectedit/editservices.hpp"

#include <utility>

namespace gn {

namespace {

EditServices& services() {
  static EditServices s{[](hg::Handle) {}, [](hg::Handle, const std::string&, hg::Handle) {},
                        [](hg::Handle) {}, [](hg::Handle) {}};
  return s;
}

}  // namespace

void set_edit_services(EditServices s) {
  EditServices& d = services();
  // Calling an empty std::function throws, so an empty member is skipped and the slot stays
  // callable.
  if (s.updateshadows) d.updateshadows = std::move(s.updateshadows);
  if (s.updatemasks) d.updatemasks = std::move(s.updatemasks);
  if (s.updatemesh0) d.updatemesh0 = std::move(s.updatemesh0);
  if (s.updateobjectsmenu) d.updateobjectsmenu = std::move(s.updateobjectsmenu);
}

const EditServices& edit_services() {
  return services();
}

}  // namespace gn
