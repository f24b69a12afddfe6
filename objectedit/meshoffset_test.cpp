/*
 * Checks that a common offset is limited for each mesh by its own size and that the meshes are
 * really made again. The fixture builds meshes of chosen extents, and the children of the graphics
 * root are counted to show that no window stays open.
 */
#include "objectedit/meshoffset.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "objectedit/editoperations.hpp"
#include "objectedit/objectedit_testutil.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/surfacemesh.hpp"
#include "scene/verticalmesh.hpp"

namespace {

using gn::testing::points;
using rt::Matrix;
using rt::Value;

struct MeshOffset : gn::testing::EditWindow {
  hg::Handle rectangle(double a, double b) {
    return gn::createhorizontalmesh(w.fig, points({{0, 0}, {a, 0}, {a, b}, {0, b}}));
  }
  // The mesh is made with its default height and then edited to the wanted one.
  hg::Handle wall(double length, double height) {
    const hg::Handle h = gn::createverticalmesh(w.fig, points({{0, 0}, {length, 0}}));
    gn::updatememberobject(h, "height", Value(height), w.fig);
    return h;
  }
  hg::Handle surface(double a, double b) {
    return gn::createsurfacemesh(w.fig, hg::patch(w.ax2, {}), 1, Matrix{{1, 2, 3}, {1, 3, 4}},
                                 Matrix{{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}}, {0, 0, 1},
                                 "surface", 0);
  }
  std::size_t figures() const { return hg::allchild(hg::kRoot).size(); }
};

TEST_F(MeshOffset, EachMeshTakesAtMostATwentiethOfItsSmallestExtent) {
  struct Case {
    const char* name;
    std::function<hg::Handle(MeshOffset&)> make;
    double asked, got;
  };
  // The limit is 0.05 times the smallest extent: 1 x 1.5 allows 0.05, so 0.1 is cut, while 10 x 20
  // allows 0.5 and keeps 0.1.
  const std::vector<Case> cases = {
      {"Hmesh 1 x 1.5", [](MeshOffset& t) { return t.rectangle(1, 1.5); }, 0.1, 0.05},
      {"Hmesh 10 x 20", [](MeshOffset& t) { return t.rectangle(10, 20); }, 0.1, 0.1},
      {"Vmesh 4 long, 1 high", [](MeshOffset& t) { return t.wall(4, 1); }, 0.1, 0.05},
      {"Vmesh 0.6 long, 3 high", [](MeshOffset& t) { return t.wall(0.6, 3); }, 0.1, 0.03},
      {"Smesh 2 x 1", [](MeshOffset& t) { return t.surface(2, 1); }, 0.1, 0.05},
      {"offset 0", [](MeshOffset& t) { return t.rectangle(10, 20); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const hg::Handle h = c.make(*this);
    const std::size_t before = figures();
    gn::modifyallmeshesoffset(c.asked, w.fig);
    EXPECT_NEAR(hg::getappdata(h, "retrait").scalar(), c.got, 1e-12);
    EXPECT_EQ(figures(), before);  // the message window is gone
    // The run changes all meshes of the window, so each case removes its own. The 3D patch goes
    // first because it is found through h.
    hg::delete_object(space(h));
    hg::delete_object(h);
  }
}

TEST_F(MeshOffset, AllMeshesAreMeshedAgain) {
  // The smallest extents 10, 3 and 4 allow offsets of 0.5, 0.15 and 0.2, so 0.1 is taken uncut by
  // all three.
  const hg::Handle a = rectangle(10, 20), b = wall(4, 3), c = surface(4, 4);
  const Value before[3] = {hg::getappdata(a, "X"), hg::getappdata(b, "X"), hg::getappdata(c, "X")};
  gn::modifyallmeshesoffset(0.1, w.fig);
  int k = 0;
  for (const hg::Handle h : {a, b, c}) {
    EXPECT_EQ(hg::getappdata(h, "retrait").scalar(), 0.1);
    EXPECT_NE(hg::getappdata(h, "X"), before[k++]);
  }
  const std::vector<double> X = hg::getappdata(a, "X").to_doubles();
  // The outline starts at x = 0, so the first points now lie 0.1 inside it.
  EXPECT_NEAR(*std::min_element(X.begin(), X.end()), 0.1, 1e-9);
}

TEST_F(MeshOffset, WithoutMeshesNothingHappens) {
  const std::size_t before = figures();
  // The posted function fails the test if the call gets as far as drawing a message window.
  app.post([&] { ADD_FAILURE() << "no window is drawn"; });
  gn::modifyallmeshesoffset(0.1, w.fig);
  EXPECT_EQ(figures(), before);
  EXPECT_EQ(hg::getappdata(w.fig, "SaveStatus").scalar(), 1);
}

}  // namespace
