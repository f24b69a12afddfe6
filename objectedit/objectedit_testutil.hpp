// A main window stand-in for the edit tests, with the scene refreshes counted.
#pragma once

#include <string>
#include <vector>

#include "objectedit/editservices.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "scene/scenewindow_testutil.hpp"

namespace gn::testing {

// Gives edit tests a headless scene window and tells them how often an edit refreshed it: shadow
// and menu refreshes are counted, mask refreshes are kept as a list of their modes. The services
// installed by SetUp capture the fixture, so TearDown must replace them before it goes. The
// lookups find plan objects by kind or by name and step from one to its 3D counterpart.
struct EditWindow : ::testing::Test {
  hg::HeadlessApp app;
  SceneWindow w;
  int shadows = 0;
  std::vector<std::string> masks;
  int menus = 0;

  void SetUp() override {
    w = makescenewindow();
    hg::setappdata(w.fig, "MaskInteractiveMode", rt::Value("none"));
    hg::setappdata(w.fig, "SaveStatus", rt::Value(1.0));
    set_edit_services({[this](hg::Handle) { ++shadows; },
                       [this](hg::Handle, const std::string& m, hg::Handle) { masks.push_back(m); },
                       nullptr, [this](hg::Handle) { ++menus; }});
  }
  void TearDown() override {
    set_edit_services({[](hg::Handle) {}, [](hg::Handle, const std::string&, hg::Handle) {},
                       [](hg::Handle) {}, [](hg::Handle) {}});
  }
  // Called after a test's own preparations, so that only later refreshes count.
  void reset() {
    shadows = 0, menus = 0;
    masks.clear();
  }
  std::vector<hg::Handle> all(const char* kind) const {
    return hg::findobj(w.ax2, {{"Tag", rt::Value(kind)}});
  }
  // Needs at least one object of the kind, since front() on an empty list is undefined.
  hg::Handle of(const char* kind) const { return all(kind).front(); }
  hg::Handle named(const std::string& name) const {
    for (const hg::Handle h : hg::allchild(w.ax2))
      if (hg::getappdata(h, "nom").is_char() && hg::getappdata(h, "nom").str() == name) return h;
    // 0 means that no child of the plan axes bears the name.
    return 0;
  }
  hg::Handle space(hg::Handle h) const { return hg::getappdata(h, "handle3D").scalar(); }
};

// The record of h without the keys `but`.
inline rt::Value recordbut(hg::Handle h, const std::vector<std::string>& but) {
  rt::Value rec = storedrecord(h);
  rt::Value out = rt::Value::structure();
  // Copies field by field in the record's order; a name in `but` that the record lacks has no
  // effect.
  for (const std::string& k : rec.field_names())
    if (std::find(but.begin(), but.end(), k) == but.end()) out.set_field(k, rec.field(k));
  return out;
}

}  // namespace gn::testing
