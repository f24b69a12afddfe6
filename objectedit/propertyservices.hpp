// What the object property dialog asks of modules above this one: the main window's own key
// commands and the map of one object with its options. The application hands them down once
// at start; until then they do nothing (a map update reports "nothing computed").
#pragma once

#include <functional>
#include <string>

#include "platform/graphics/callback.hpp"

namespace gn {

struct PropertyServices {
  // The main window's command for a key: character and key name, as typed in the dialog.
  std::function<void(const std::string& cc, const std::string& ck, hg::Handle hfig)>
      keyboardfunction;
  // Computes the map of a measuring mesh or solar panel; 1 when nothing was computed.
  std::function<int(hg::Handle hm)> updatemap;
  // The period or grid of the map computation of a main window.
  std::function<void(hg::Handle hfig)> setmapcomputationoptions;
};
// Missing members keep their defaults.
void set_property_services(PropertyServices services);
const PropertyServices& property_services();

}  // namespace gn
