// What the settings windows ask of the main window's own modules, which lie above them: the
// application hands these down once at start; until then each does nothing.
#pragma once

#include <functional>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

struct SettingsServices {
  // The sun chart redrawn for its display flags.
  std::function<void(hg::Handle hfig)> updatestereo;
  // The compass made again in the style `CompassStyle`.
  std::function<void(hg::Handle hfig)> createcompass;
  // The X and Y axes of the plan shown or hidden.
  std::function<void(hg::Handle hfig)> updatexyaxes;
  // The saved-view menus of the main window rebuilt.
  std::function<void(hg::Handle hfig)> updateviewmenu;
  // The view-point marker of the plan restyled.
  std::function<void(hg::Handle hfig)> updateviewpoint;
};
// Missing members keep doing nothing.
void set_settings_services(SettingsServices services);
const SettingsServices& settings_services();

// Writes `key` of the main window and marks the model modified (`SaveStatus` 0) when the
// value changes; an equal value changes nothing. True when it changed.
bool setmainkey(hg::Handle hfig, const char* key, const rt::Value& value);

}  // namespace gn
