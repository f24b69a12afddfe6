// The scene refreshes that object editing asks for. They live in modules above this one, so
// the application hands them down once at start; until then they do nothing.
#pragma once

#include <cmath>
#include <functional>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

struct EditServices {
  // Shadows of the scene and of the selected object.
  std::function<void(hg::Handle hfig)> updateshadows;
  // Sky masks in mode "none", "fast" or "exact"; with ho the selected object's own only.
  std::function<void(hg::Handle hfig, const std::string& mode, hg::Handle ho)> updatemasks;
  // The view-point cut mesh.
  std::function<void(hg::Handle hfig)> updatemesh0;
  // The objects menu of the main window.
  std::function<void(hg::Handle hfig)> updateobjectsmenu;
};
// Missing members keep their defaults.
void set_edit_services(EditServices services);
const EditServices& edit_services();

}  // namespace gn
