// Test support for the STL window's commands: windows opened on models of separate
// tetrahedra (one domain each) or of a strip of squares, and double clicks on the model.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/sys.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "stlimport/stlwindow.hpp"

namespace gn::testing {

// n tetrahedra 100 apart along x, in one facet list: tetrahedron k is domain k.
inline std::vector<StlFacet> stltetrahedra(int n) {
  std::vector<StlFacet> all;
  for (int k = 0; k < n; ++k)
    for (const StlFacet& f : stltetrahedron(10, 20, 30, {100.0 * k, 0, 0})) all.push_back(f);
  return all;
}

// A flat strip of n unit squares along x, two triangles each, all facing up.
inline std::vector<StlFacet> stlstrip(int n) {
  std::vector<StlFacet> all;
  for (int k = 0; k < n; ++k) {
    const double x = k;
    all.push_back({StlCorner{x, 0, 0}, StlCorner{x + 1, 0, 0}, StlCorner{x + 1, 1, 0}});
    all.push_back({StlCorner{x, 0, 0}, StlCorner{x + 1, 1, 0}, StlCorner{x, 1, 0}});
  }
  return all;
}

// An STL window test: a headless application, the staged program's folder, the dispatchers
// as they were restored at the end, and a scratch folder for the models.
struct StlToolsTest : ::testing::Test {
  hg::HeadlessApp app;
  EnvGuard env;
  hg::DispatcherScope dispatchers;
  std::filesystem::path dir = rt::sys::temp_name("stltools");

  void SetUp() override {
    env.set("GNOMARA", GN_STAGE_DIR);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A window opened on its own on `name`.stl holding `facets`.
  hg::Handle open(const std::string& name, const std::vector<StlFacet>& facets) {
    const std::filesystem::path file = dir / (name + ".stl");
    write_ascii_stl(file, facets);
    gn::stl({rt::Value(file.string())});
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("STL")}});
    return w.empty() ? NAN : w.front();
  }
  static hg::Handle child(hg::Handle parent, const char* tag) {
    const std::vector<hg::Handle> h = hg::findall(parent, {{"Tag", rt::Value(tag)}});
    return h.empty() ? NAN : h.front();
  }
  static std::string info(hg::Handle fig) {
    return hg::get_string(child(fig, "indicateur"), "String");
  }
  // The first line of the newest message box (error or information box).
  static std::string message() {
    const std::vector<hg::Handle> t = hg::findall(hg::kRoot, {{"Tag", rt::Value("MessageBox")}});
    return t.empty() ? "" : rt::Value(hg::get(t.front(), "String")).cellstr_items().at(0);
  }
  static hg::Handle axes(hg::Handle fig) { return hg::getappdata(fig, "axes").scalar(); }
  static rt::Matrix matrix(hg::Handle fig, const char* k) {
    return rt::Matrix::from_value(hg::getappdata(fig, k));
  }
  static std::vector<double> list(hg::Handle fig, const char* k) {
    return hg::getappdata(fig, k).to_doubles();
  }
  // The centroid of face f (1-based).
  static std::array<double, 3> centroid(hg::Handle fig, std::size_t f) {
    const rt::Matrix F = matrix(fig, "faces"), V = matrix(fig, "vertices");
    std::array<double, 3> c{};
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t k = 0; k < 3; ++k)
        c[k] += V(static_cast<std::size_t>(F(f - 1, j)) - 1, k) / 3;
    return c;
  }
  // A double click on face f whose first press is of `type` ("normal", "extend", "alt").
  void doubleClickFace(hg::Handle fig, std::size_t f, const std::string& type) {
    const std::array<double, 3> c = centroid(fig, f);
    const hg::Button b = type == "alt" ? hg::Button::Right : hg::Button::Left;
    hg::Modifiers m;
    m.shift = type == "extend";
    app.pressAt(axes(fig), c[0], c[1], c[2], b, m);
    app.releaseAt(axes(fig), c[0], c[1], c[2], b);
    const std::vector<double> p = hg::get(fig, "CurrentPoint").to_doubles();
    hg::press(fig, hg::PointerEvent(p[0], p[1], b, m, 2));
    hg::release(fig, hg::PointerEvent(p[0], p[1], b, m, 2));
  }
};

}  // namespace gn::testing
