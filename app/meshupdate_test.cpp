// The mesh update window opened with F9 from the real main window: one element size for every
// map-carrying object, each meshed again at its own size.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "mesh/meshsize.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/prism.hpp"
#include "scene/solarpanel.hpp"
#include "scene/verticalmesh.hpp"

namespace {

using rt::Matrix;
using rt::Value;

struct MeshUpdateFromMainWindow : gn::testing::MainWindowFixture {
  void SetUp() override {
    MainWindowFixture::SetUp();
    // The view point high above the objects and the sun off: no mask or shadow tool runs.
    hg::setappdata(fig, "ViewPointPosition", Value::row({0, 0, 1e4}));
    hg::setappdata(fig, "ActiveSun", Value(0.0));
  }
};

TEST_F(MeshUpdateFromMainWindow, F9MeshesEachObjectAgainAtItsNewSize) {
  const hg::Handle hm =
      gn::createhorizontalmesh(fig, Matrix{{0, 0}, {18, 0}, {18, 24}, {0, 24}}.to_value());
  const hg::Handle vm = gn::createverticalmesh(fig, Matrix{{30, 0}, {40, 0}}.to_value());
  gn::createsolarpanel(fig, Matrix{{0, -10}, {2, -10}}.to_value());
  const hg::Handle ax2 = hg::getappdata(fig, "axes2D").scalar();
  const hg::Handle sp = hg::findobj(ax2, {{"Tag", Value("Spanel")}}).front();
  const std::vector<hg::Handle> objects = {hm, vm, sp};
  std::vector<double> points;
  for (const hg::Handle h : objects) {
    const bool panel = h == sp;
    const std::size_t n = hg::getappdata(h, panel ? "Xm" : "X").numel();
    hg::setappdata(h, "cdata", Value::column(std::vector<double>(n, 1.0)));
    points.push_back(static_cast<double>(n));
  }
  // The size asked for, and what each object takes of it: its own range bounds it.
  const double asked = 0.3;
  std::vector<double> want;
  for (const hg::Handle h : objects) {
    const gn::MeshSize r = gn::computemeshsize(Value(h));
    want.push_back(std::min(std::max(asked, r.smin), r.smax));
  }
  app.whenWaiting([&] {
    hg::activate_with_value(app.byTag("meshsizeS"), asked);
    app.key(app.byTag("UpdateMeshes"), 27);
  });
  app.key(fig, hg::KeyEvent{0, "f9", {}});
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", Value("UpdateMeshes")}}).empty());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const hg::Handle h = objects[i];
    const bool panel = h == sp;
    SCOPED_TRACE(hg::getappdata(h, "type").str());
    EXPECT_DOUBLE_EQ(hg::getappdata(h, "size").scalar(), want[i]);
    EXPECT_TRUE(hg::getappdata(h, "cdata").isempty());
    // Meshed again: other points, each face fitting them.
    const Value X = hg::getappdata(h, panel ? "Xm" : "X");
    const Value tri = hg::getappdata(h, panel ? "trim" : "tri");
    EXPECT_NE(static_cast<double>(X.numel()), points[i]);
    double top = 0;
    for (std::size_t k = 0; k < tri.numel(); ++k) top = std::max(top, tri[k]);
    EXPECT_EQ(top, static_cast<double>(X.numel()));
  }
  // A solar panel of W x H at size s has ceil(W/s) x ceil(H/s) cells.
  const double W = hg::getappdata(sp, "width").scalar(), H = hg::getappdata(sp, "height").scalar();
  EXPECT_EQ(hg::getappdata(sp, "Xm").numel(),
            static_cast<std::size_t>((std::ceil(W / want[2]) + 1) * (std::ceil(H / want[2]) + 1)));
}

// F9 with an object selected while a newer window is open: ending the selection computes the
// sky mask under a wait window, and once that window is gone the main window is current again,
// so the update window opens on it.
struct F9WithASelectedObject : gn::testing::MainWindowFixture {};

TEST_F(F9WithASelectedObject, OpensTheUpdateWindowOfTheMainWindowWhicheverIsNewest) {
  gn::createprism(fig, Matrix{{0, 0}, {4, 0}, {4, 4}, {0, 4}}.to_value());
  const hg::Handle ax2 = hg::getappdata(fig, "axes2D").scalar();
  gn::setmodeobject(hg::findobj(ax2, {{"Tag", Value("Prism")}}).front());
  app.key(fig, '2');  // a plan window, newer than the main window
  ASSERT_FALSE(hg::findall(hg::kRoot, {{"Tag", Value("Gnomara2D")}}).empty());
  Value opened_on;
  app.whenWaiting([&] {
    opened_on = hg::getappdata(app.byTag("UpdateMeshes"), "gnomara");
    app.key(app.byTag("UpdateMeshes"), 27);
  });
  app.key(fig, hg::KeyEvent{0, "f9", {}});
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  EXPECT_EQ(opened_on, Value(fig));
  EXPECT_TRUE(hg::getappdata(fig, "SelectedObject").isempty());
}

}  // namespace
