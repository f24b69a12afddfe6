// Test support of the 3D windows: the program's dispatchers registered with a main window's
// record as the one model files are checked against, and a model file holding one object of
// every kind that has a 3D copy (its horizontal mesh carrying map values).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "app/dispatcher.hpp"
#include "app/modelfile.hpp"
#include "app/startup.hpp"
#include "config/envguard_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/solarpanel.hpp"
#include "scene/stlobject.hpp"
#include "scene/verticalmesh.hpp"
#include "scene/verticalpanel.hpp"
#include "view3d/window3d.hpp"

namespace gn::testing {

// Azimuth and elevation, in degrees, of the camera of `ax` seen from its target.
inline std::array<double, 2> cameraangles(hg::Handle ax) {
  const rt::Value p = hg::get(ax, "CameraPosition"), t = hg::get(ax, "CameraTarget");
  const double dx = p[0] - t[0], dy = p[1] - t[1], dz = p[2] - t[2];
  const double deg = 180 / std::numbers::pi;
  return {std::atan2(dy, dx) * deg, std::atan2(dz, std::hypot(dx, dy)) * deg};
}


// The plan patches of a main window's objects, in its list order.
inline std::vector<hg::Handle> planobjects(hg::Handle fig) {
  const std::vector<double> v = listobjects2d(fig).to_doubles();
  return {v.begin(), v.end()};
}

// The hours of a whole day in the period of main window fig, as a new main window's
// period has them (the scene tests' record leaves them out).
inline void wholedays(hg::Handle fig) {
  rt::Value p = hg::getappdata(fig, "Period");
  p.set_field("hour1", rt::Value(0.0));
  p.set_field("hour2", rt::Value(24.0));
  hg::setappdata(fig, "Period", p);
}

// One object of each of the nine kinds in main window fig; the horizontal mesh shows values
// 0, 1, 2, ... at its vertices.
inline void everykind(hg::Handle fig) {
  // The scene's refreshes (masks through their console tool) are not what is tested here.
  const rt::Value updates = hg::getappdata(fig, "NoUpdates");
  hg::setappdata(fig, "NoUpdates", rt::Value(1.0));
  wholedays(fig);
  createhorizontalpanel(fig, points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  createverticalpanel(fig, points({{0, 6}, {5, 6}}));
  createprism(fig, points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
  const rt::Matrix roof({{20, 0, 2}, {23, 0, 2}, {23, 3, 2}, {20, 3, 2}});
  createstl(fig, stlrecord("Roof", rt::Matrix({{1, 2, 3}, {1, 3, 4}}), roof, {0, 0, 1}));
  createsolarpanel(fig, points({{0, -6}, {3, -6}}));
  createhorizontalmesh(fig, points({{-8, -8}, {-2, -8}, {-2, -2}, {-8, -2}}));
  createverticalmesh(fig, points({{6, -6}, {10, -6}}));
  for (hg::Handle h : planobjects(fig))
    if (hg::getappdata(h, "type").str() == "STL") createmeshonstlface(fig, h, 1);
  rt::Value picture = rt::Value::zeros({4, 6, 3});
  createimage(fig, picture, 1.0, "Photo");
  for (hg::Handle h : planobjects(fig)) {
    if (hg::getappdata(h, "type").str() != "Hmesh") continue;
    std::vector<double> v(hg::getappdata(h, "X").numel());
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i);
    for (const char* k : {"cdata", "cdata1", "cdata2"}) hg::setappdata(h, k, rt::Value::column(v));
  }
  hg::setappdata(fig, "NoUpdates", updates);
}

// Saves the model of every kind as `file`; gives the records it holds, in order.
inline std::vector<rt::Value> savesite(const std::string& file) {
  const SceneWindow w = makemodelwindow();
  everykind(w.fig);
  std::vector<rt::Value> records;
  for (hg::Handle h : planobjects(w.fig)) records.push_back(storedrecord(h));
  if (gnomarasave(w.fig, file) != 1) ADD_FAILURE() << "the site model was not saved";
  hg::delete_object(w.fig);
  return records;
}

// A 3D window of a new main window holding one prism 8 x 6 m in plan; gives the 3D window.
inline hg::Handle prismwindow3d() {
  const SceneWindow w = makemodelwindow();
  hg::setappdata(w.fig, "NoUpdates", rt::Value(1.0));
  wholedays(w.fig);
  createprism(w.fig, points({{0, 0}, {8, 0}, {8, 6}, {0, 6}}));
  hg::figure(w.fig);
  gnomara3d();
  return hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara3D")}}).front();
}

// The headless program: the dispatchers of both programs, the configuration files made.
struct View3DTest : ::testing::Test {
  hg::HeadlessApp app;
  EnvGuard env;
  TempFolder tmp;
  std::vector<std::string> boxes;

  void SetUp() override {
    env.set("GNOMARA", GN_STAGE_DIR);
    ASSERT_EQ(createconfiggnomara(), 0);
    register_gnomara();
    install_mainwindow_defaults();
  }
  void closeBoxes() { closemessagebox(app, boxes); }
  static std::vector<hg::Handle> windows3d() {
    return hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara3D")}});
  }
  static hg::Handle axes(hg::Handle fig) { return hg::getappdata(fig, "axes3D").scalar(); }
  static std::vector<hg::Handle> tagged(hg::Handle fig, const char* tag) {
    return hg::findall(axes(fig), {{"Tag", rt::Value(tag)}});
  }
};

}  // namespace gn::testing
