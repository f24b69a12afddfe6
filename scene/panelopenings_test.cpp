// Panels with openings in a real main window: the openings leave the panel's triangles, the
// scene's triangle set, the sun's shadow and the measuring meshes made on the panel, they are
// kept by a model file and read back (GNU Octave reads them too: openings_interop_test.cpp), and a
// model file whose openings cannot be placed is refused and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "maps/shadows.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/num.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/objectkinds.hpp"
#include "scene/openings.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"

namespace {

using gn::testing::points;
using rt::Value;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<hg::Handle> objects(hg::Handle fig) {
  return gn::listobjects2d(fig).to_doubles();
}

// Triangles in a plane frame (u, v): their corners, one row per triangle.
struct Flat {
  std::vector<double> u, v;  // three entries per triangle
  std::size_t count() const { return u.size() / 3; }
  double area() const {
    double a = 0;
    for (std::size_t t = 0; t < count(); ++t)
      a += std::abs((u[3 * t + 1] - u[3 * t]) * (v[3 * t + 2] - v[3 * t]) -
                    (u[3 * t + 2] - u[3 * t]) * (v[3 * t + 1] - v[3 * t])) /
           2;
    return a;
  }
  // Triangles with their centroid strictly inside the outline o.
  std::size_t inside(const gn::PlanPolygon& o) const {
    std::vector<double> cu, cv;
    for (std::size_t t = 0; t < count(); ++t) {
      cu.push_back((u[3 * t] + u[3 * t + 1] + u[3 * t + 2]) / 3);
      cv.push_back((v[3 * t] + v[3 * t + 1] + v[3 * t + 2]) / 3);
    }
    const rt::num::InPolygon r = rt::num::inpolygon_on(cu, cv, o.x, o.y);
    std::size_t n = 0;
    for (std::size_t i = 0; i < cu.size(); ++i) n += r.in[i] && !r.on[i];
    return n;
  }
};

// The triangles of table tri over columns a, b of X, Y, Z (0, 1, 2), or along a wall from
// (x0, y0) in direction (dx, dy) and up (column 2) when `wall` is set.
Flat flat(const rt::Matrix& tri, const std::vector<double>& X, const std::vector<double>& Y,
          const std::vector<double>& Z, const double* wall = nullptr) {
  Flat f;
  for (std::size_t t = 0; t < tri.rows; ++t)
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t i = static_cast<std::size_t>(tri(t, k)) - 1;
      if (wall) {
        f.u.push_back((X[i] - wall[0]) * wall[2] + (Y[i] - wall[1]) * wall[3]);
        f.v.push_back(Z[i]);
      } else {
        f.u.push_back(X[i]);
        f.v.push_back(Y[i]);
      }
    }
  return f;
}

Flat recordtriangles(hg::Handle h, const double* wall = nullptr) {
  return flat(rt::Matrix::from_value(hg::getappdata(h, "tri")), hg::getappdata(h, "X").to_doubles(),
              hg::getappdata(h, "Y").to_doubles(), hg::getappdata(h, "Z").to_doubles(), wall);
}

double ngonarea(double R, double n) {
  return n / 2 * R * R * std::sin(2 * std::numbers::pi / n);
}

struct PanelOpenings : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::TempFolder tmp;
  gn::testing::DefaultRecord defaults;
  gn::testing::SceneWindow w = gn::testing::makemodelwindow();
  std::vector<std::string> boxes;

  // The stored record of a panel drawn in a scratch window, holding `windows`.
  Value panelrecord(bool wall, const Value& P, double alpha, const Value& windows) {
    const gn::testing::SceneWindow s = gn::testing::makemodelwindow();
    if (wall)
      gn::createverticalpanel(s.fig, P);
    else
      gn::createhorizontalpanel(s.fig, P);
    Value r = gn::testing::storedrecord(objects(s.fig).at(0));
    hg::delete_object(s.fig);
    r.set_field("windows", windows);
    if (!wall) r.set_field("alpha", Value(alpha));
    return r;
  }
  hg::Handle hpanel(const Value& P, double alpha, const Value& windows) {
    gn::createhorizontalpanel(w.fig, panelrecord(false, P, alpha, windows));
    return objects(w.fig).back();
  }
  hg::Handle vpanel(const Value& P, const Value& windows) {
    gn::createverticalpanel(w.fig, panelrecord(true, P, 0, windows));
    return objects(w.fig).back();
  }
  std::string open(hg::Handle fig, const std::string& file, double& status) {
    ::testing::internal::CaptureStdout();
    try {
      status = gn::gnomaraopen(fig, file);
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    return ::testing::internal::GetCapturedStdout();
  }
};

const Value kRect = gn::rectanglewindow(1, 0.5, {1, NaN, 1, NaN});
const Value kCircle = gn::circlewindow(0.5, 8, 22.5, {NaN, 0.5, NaN, 0.5});

TEST_F(PanelOpenings, HorizontalPanelTrianglesLeaveEachOpeningOut) {
  struct Case {
    const char* what;
    double alpha;
    Value windows;
    double open;  // their area
  };
  const Value P = points({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
  // Turned by 30 degrees, the face is the box of the turned rectangle, 4.96 by 4.60, whose
  // corners lie outside the panel: the openings are placed well inside.
  for (const Case& c :
       {Case{"unturned", 0, gn::windowlist({kRect, kCircle}), 0.5 + ngonarea(0.5, 8)},
        Case{"turned", 30,
             gn::windowlist({gn::rectanglewindow(1, 0.5, {2, NaN, 2, NaN}),
                             gn::circlewindow(0.4, 6, 0, {2.2, NaN, 2.7, NaN})}),
             0.5 + ngonarea(0.4, 6)}}) {
    const rt::Matrix Pt = rt::Matrix::from_value(P);
    const hg::Handle h = hpanel(P, c.alpha, c.windows);
    const Flat f = recordtriangles(h);
    const std::vector<gn::PlanPolygon> holes = gn::windowspolygon(Pt, c.alpha, c.windows);
    ASSERT_EQ(holes.size(), 2u);
    for (const gn::PlanPolygon& o : holes) EXPECT_EQ(f.inside(o), 0u) << c.what;
    EXPECT_NEAR(f.area(), 12 - c.open, 1e-9) << c.what;
    // The scene's triangle set holds the panel with its openings.
    const Flat s =
        flat(rt::Matrix::from_value(gn::getappdata1(w.fig, "Faces")),
             gn::getappdata1(w.fig, "X").to_doubles(), gn::getappdata1(w.fig, "Y").to_doubles(),
             gn::getappdata1(w.fig, "Z").to_doubles());
    for (const gn::PlanPolygon& o : holes) EXPECT_EQ(s.inside(o), 0u) << c.what;
    hg::delete_object(w.fig);
    w = gn::testing::makemodelwindow();
  }
}

TEST_F(PanelOpenings, WallTrianglesAndTheirMeasuringMeshLeaveEachOpeningOut) {
  // A wall 4 m long from (1, 2), turned 30 degrees from the x axis.
  const double c30 = std::cos(std::numbers::pi / 6), s30 = std::sin(std::numbers::pi / 6);
  const double frame[] = {1, 2, c30, s30};
  const hg::Handle h =
      vpanel(points({{1, 2}, {1 + 4 * c30, 2 + 4 * s30}}), gn::windowlist({kRect, kCircle}));
  const double hp = gn::getappdata1(h, "height").scalar(),
               al = gn::getappdata1(h, "altitude").scalar();
  const Flat f = recordtriangles(h, frame);
  std::vector<gn::PlanPolygon> holes = gn::wallopenings(gn::getappdata1(h, "windows"), 4, hp);
  ASSERT_EQ(holes.size(), 2u);
  for (gn::PlanPolygon& o : holes)
    for (double& z : o.y) z += al;
  for (const gn::PlanPolygon& o : holes) EXPECT_EQ(f.inside(o), 0u);
  EXPECT_NEAR(f.area(), 4 * hp - 0.5 - ngonarea(0.5, 8), 1e-9);

  gn::createmeshonvpanel(w.fig, h);
  const hg::Handle m = hg::handles_of(gn::getappdata1(h, "mesh_handles")).at(0);
  const Flat mf = recordtriangles(m, frame);
  ASSERT_GT(mf.count(), 0u);
  // The map's values sit on the mesh's vertices: none inside an opening, no face across one.
  for (const gn::PlanPolygon& o : holes) {
    EXPECT_EQ(mf.inside(o), 0u);
    const rt::num::InPolygon r = rt::num::inpolygon_on(mf.u, mf.v, o.x, o.y);
    for (std::size_t i = 0; i < mf.u.size(); ++i) EXPECT_FALSE(r.in[i] && !r.on[i]) << i;
  }
}

TEST_F(PanelOpenings, HorizontalMeasuringMeshLeavesTheOpeningsOut) {
  const Value P = points({{0, 0}, {4, 0}, {4, 3}, {0, 3}});
  const Value windows = gn::windowlist({kRect, kCircle});
  const hg::Handle h = hpanel(P, 30, windows);
  gn::createmeshonhpanel(w.fig, h);
  const hg::Handle m = hg::handles_of(gn::getappdata1(h, "mesh_handles")).at(0);
  const Flat mf = recordtriangles(m);
  ASSERT_GT(mf.count(), 0u);
  for (const gn::PlanPolygon& o : gn::windowspolygon(rt::Matrix::from_value(P), 30, windows)) {
    EXPECT_EQ(mf.inside(o), 0u);
    const rt::num::InPolygon r = rt::num::inpolygon_on(mf.u, mf.v, o.x, o.y);
    for (std::size_t i = 0; i < mf.u.size(); ++i) EXPECT_FALSE(r.in[i] && !r.on[i]) << i;
  }
}

TEST_F(PanelOpenings, SunlightPassesThroughARoofOpening) {
  // A roof 3 m up with a 1 x 1 opening; the sun at the zenith casts the roof straight down.
  hpanel(points({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), 0,
         gn::windowlist({gn::rectanglewindow(1, 1, {1.5, NaN, 1.5, NaN})}));
  hg::setappdata(w.fig, "directionS", Value::row({0, 0, 1}));
  gn::updateshadows(w.fig, "force");
  const hg::Handle sh = gn::getfield1(gn::getappdata1(w.fig, "handles"), "shadows3D").scalar();
  const rt::Matrix V = rt::Matrix::from_value(hg::get(sh, "Vertices"));
  const rt::Matrix F = rt::Matrix::from_value(hg::get(sh, "Faces"));
  ASSERT_GT(F.rows, 0u);
  const Flat g = flat(F, V.col(0), V.col(1), V.col(2));
  EXPECT_EQ(
      g.inside(gn::windowposition(gn::rectanglewindow(1, 1, {1.5, NaN, 1.5, NaN}), 4, 4).outline),
      0u);
  EXPECT_NEAR(g.area(), 15, 1e-9);
}

TEST_F(PanelOpenings, OpeningsSurviveAModelFile) {
  const hg::Handle hp =
      hpanel(points({{0, 0}, {4, 0}, {4, 3}, {0, 3}}), 30, gn::windowlist({kRect, kCircle}));
  const hg::Handle vp = vpanel(points({{0, 6}, {5, 6}}), gn::windowlist({kCircle}));
  hg::setappdata(hp, "gsize", Value(-0.25));
  const std::string file = tmp.file("model.gnomara");
  ASSERT_EQ(gn::gnomarasave(w.fig, file), 1);

  const gn::testing::SceneWindow next = gn::testing::makemodelwindow();
  double status = -1;
  open(next.fig, file, status);
  ASSERT_EQ(status, 0);
  const std::vector<hg::Handle> back = objects(next.fig);
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const hg::Handle before = i == 0 ? hp : vp;
    for (const char* k : {"windows", "gsize", "tri", "X", "Y", "Z"})
      EXPECT_EQ(gn::getappdata1(back[i], k), gn::getappdata1(before, k)) << i << " " << k;
  }
}

TEST_F(PanelOpenings, AModelFileWithAnOpeningThatCannotBePlacedIsRefused) {
  const hg::Handle kept = hpanel(points({{0, 0}, {4, 0}, {4, 3}, {0, 3}}), 0, Value());
  Value bad = gn::rectanglewindow(1, 0.5, {NaN, NaN, 1, NaN});
  rt::Value model = gn::modelcontent(w.fig, "");
  Value list = model.field("propOBJ");
  list.cell_ref(0).set_field("windows", gn::windowlist({kRect, bad}));
  model.set_field("propOBJ", list);
  const std::string file = tmp.file("bad.gnomara");
  gn::writemodel(file, model);
  const Value trianglesBefore = gn::getappdata1(kept, "tri");
  gn::testing::closemessagebox(app, boxes);
  double status = -1;
  open(w.fig, file, status);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("window 2 is anchored to neither side"), std::string::npos) << boxes[0];
  ASSERT_EQ(objects(w.fig).size(), 1u);
  const hg::Handle now = objects(w.fig).at(0);
  EXPECT_EQ(gn::getappdata1(now, "nom"), Value("Hpanel0001"));
  EXPECT_EQ(gn::getappdata1(now, "tri"), trianglesBefore);
  EXPECT_TRUE(gn::getappdata1(now, "windows").isempty());
}

}  // namespace
