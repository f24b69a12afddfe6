/*
 * Checks which notices a watcher receives when application data or child order changes. One figure
 * holds a watched axes with two lines and a second, unwatched axes with one. Each case makes a
 * single change and compares the notices, in order, with the expected list. The cases share these
 * objects and run in sequence, so later ones rely on what earlier ones left behind.
 */
#include "platform/graphics/childwatch.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

using hg::Handle;

// Writes down what it is told about the children of the parents it watches.
class Recorder : public hg::ChildWatch {
 public:
  std::vector<std::string> told;

 private:
  void joined(Handle, Handle) override { told.push_back("joined"); }
  void left(Handle, Handle) override { told.push_back("left"); }
  void childchanged(Handle, Handle, std::string_view property) override {
    told.push_back("property " + std::string(property));
  }
  void childappdata(Handle, Handle, std::string_view key) override {
    told.push_back("appdata " + std::string(key));
  }
  void reordered(Handle) override { told.push_back("reordered"); }
  void gone(Handle) override { told.push_back("gone"); }
};

// What is kept about a parent's children sees their application data change and their order
// change, whoever makes the change; objects outside the watched parent tell nothing.
TEST(ChildWatch, SeesTheApplicationDataAndTheOrderOfTheChildren) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle ax = hg::axes(fig), other = hg::axes(fig);
  const Handle a = hg::line(ax, {}), b = hg::line(ax, {}), c = hg::line(other, {});
  // Set before any watcher exists, so that the removal case has a key to remove.
  hg::setappdata(a, "kept", 1.0);
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> told;
  };
  // Order matters: the first case leaves "nom" on b, so replacing the whole store reports both
  // "nom", which disappears, and "active", which is new. The next case then changes that "active"
  // in place.
  const std::vector<Case> cases = {
      {"a key set", [&] { hg::setappdata(b, "nom", rt::Value("x")); }, {"appdata nom"}},
      {"a key removed", [&] { hg::rmappdata(a, "kept"); }, {"appdata kept"}},
      {"the whole store replaced",
       [&] {
         rt::Value s = rt::Value::structure();
         s.set_field("active", 0.0);
         hg::set(b, "ApplicationData", s);
       },
       {"appdata nom", "appdata active"}},
      {"a key changed where it is kept",
       [&] { hg::changeappdata(b, "active", [](rt::Value& v) { v = rt::Value(1.0); }); },
       {"appdata active"}},
      {"restacked", [&] { hg::uistack(a, "top"); }, {"reordered"}},
      {"reordered through Children",
       [&] {
         hg::set(ax, "Children", rt::Value::column({a, b}));
       },
       {"reordered"}},
      {"a child of another parent", [&] { hg::setappdata(c, "nom", rt::Value("y")); }, {}},
      {"the parent's own key", [&] { hg::setappdata(ax, "nom", rt::Value("z")); }, {}},
  };
  for (const Case& k : cases) {
    // A new recorder per case keeps the lists apart. watch() reports a and b as joined at once,
    // and clearing drops those two entries.
    Recorder r;
    r.watch(ax);
    r.told.clear();
    k.change();
    EXPECT_EQ(r.told, k.told) << k.what;
  }
}

}  // namespace
