/*
 * Holds one shared set of callbacks and writes main window keys; an ungiven callback becomes one
 * that does nothing, so callers need no test.
 */
#include "settings/settingsservices.hpp"

#include <utility>

#include "platform/graphics/graphics.hpp"

namespace gn {

namespace {

SettingsServices& services() {
  static SettingsServices s;
  return s;
}

template <class F>
void keep(F& slot, F given) {
  slot = given ? std::move(given) : F([](hg::Handle) {});
}

}  // namespace

void set_settings_services(SettingsServices s) {
  SettingsServices& to = services();
  keep(to.updatestereo, std::move(s.updatestereo));
  keep(to.createcompass, std::move(s.createcompass));
  keep(to.updatexyaxes, std::move(s.updatexyaxes));
  keep(to.updateviewmenu, std::move(s.updateviewmenu));
  keep(to.updateviewpoint, std::move(s.updateviewpoint));
}

const SettingsServices& settings_services() {
  SettingsServices& s = services();
  // Setting fills every slot, so this one being empty means that none was set yet.
  if (!s.updatestereo) set_settings_services({});
  return s;
}

bool setmainkey(hg::Handle hfig, const char* key, const rt::Value& value) {
  // Compared first, so rewriting an equal value leaves SaveStatus alone.
  if (hg::getappdata(hfig, key) == value) return false;
  hg::setappdata(hfig, key, value);
  hg::setappdata(hfig, "SaveStatus", rt::Value(0.0));
  return true;
}

}  // namespace gn
