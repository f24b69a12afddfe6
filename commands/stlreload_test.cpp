// Reading an STL model object's file again keeps its place, turn, height and settings.
#include "objectedit/stlreload.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "scene/stlobject.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

namespace fs = std::filesystem;
using Corner = std::array<double, 3>;
using Facet = std::array<Corner, 3>;

constexpr auto write_stl = gn::testing::write_ascii_stl;

// A tetrahedron in millimetres: corners A at the origin, B on x, C on y, D on z.
std::vector<Facet> tetrahedron(double bx = 1000) {
  const Corner A{0, 0, 0}, B{bx, 0, 0}, C{0, 2000, 0}, D{0, 0, 3000};
  return {{A, C, B}, {A, B, D}, {A, D, C}, {B, C, D}};
}

struct StlReload : gn::testing::CommandsTest {
  fs::path dir;
  void SetUp() override {
    CommandsTest::SetUp();
    dir = app.home() / "models";
    fs::create_directories(dir);
  }
  hg::Handle plan() const { return hg::getappdata(fig, "axes2D").scalar(); }

  // A model as the import made it and the move and rotate edits placed it: unit mm,
  // translation (10, 5), 90 degrees, altitude 2. Its stored geometry is a stand-in.
  hg::Handle model(const fs::path& file) const {
    rt::Value r = rt::Value::structure();
    r.set_field("type", "STL");
    r.set_field("nom", "house");
    r.set_field("file", file.string());
    r.set_field("file_unit", "mm");
    r.set_field("alpha", 90.0);
    r.set_field("translation", rt::Value::row({10, 5}));
    r.set_field("altitude", 2.0);
    r.set_field("modes", rt::Value::cellstr({"move", "rotate", "lift"}));
    r.set_field("mode", "move");
    r.set_field("centreRotation", rt::Value::row({0, 0}));
    r.set_field("indiceCentreRotation", 0.0);
    r.set_field("couleur", rt::Value::row({0.2, 0.4, 0.6}));
    for (const char* k : {"active", "visible2D", "visible3D"}) r.set_field(k, 1.0);
    r.set_field("X", rt::Value::column({0, 1, 0}));
    r.set_field("Y", rt::Value::column({0, 0, 1}));
    r.set_field("Z", rt::Value::column({0, 0, 0}));
    r.set_field("tri", rt::Value::row({1, 2, 3}));
    r.set_field("vnor", rt::Value::row({0, 0, 1}));
    r.set_field("Xfr", rt::Value::column({0, 1, 0, 0}));
    r.set_field("Yfr", rt::Value::column({0, 0, 1, 0}));
    r.set_field("group", rt::Value());
    r.set_field("mesh_selection", rt::Value());
    gn::createstl(fig, r);
    return hg::findall(plan(), {{"Tag", rt::Value("STL")}}).front();
  }
  static std::vector<Corner> vertices(hg::Handle hs) {
    const std::vector<double> X = hg::getappdata(hs, "X").to_doubles(),
                              Y = hg::getappdata(hs, "Y").to_doubles(),
                              Z = hg::getappdata(hs, "Z").to_doubles();
    std::vector<Corner> v;
    for (std::size_t i = 0; i < X.size(); ++i) v.push_back({X[i], Y[i], Z[i]});
    return v;
  }
  // Every vertex is one of `expected` within 1e-9, and every expected corner is there.
  static void expect_corners(const std::vector<Corner>& got, const std::vector<Corner>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    const auto near = [](const Corner& a, const Corner& b) {
      return std::abs(a[0] - b[0]) < 1e-9 && std::abs(a[1] - b[1]) < 1e-9 &&
             std::abs(a[2] - b[2]) < 1e-9;
    };
    for (const Corner& e : expected) {
      bool found = false;
      for (const Corner& g : got) found = found || near(e, g);
      EXPECT_TRUE(found) << e[0] << " " << e[1] << " " << e[2];
    }
  }
};

TEST_F(StlReload, AModelMovedAndTurnedKeepsItsPlace) {
  const fs::path file = dir / "house.stl";
  write_stl(file, tetrahedron());
  const hg::Handle hs = model(file);
  gn::updateobjectstlfromfile(fig, hs);
  EXPECT_TRUE(app.errors().empty());
  // mm to m, turned a quarter counter-clockwise ((x, y) -> (-y, x)), moved by (10, 5), raised 2.
  expect_corners(vertices(hs), {{10, 5, 2}, {10, 6, 2}, {8, 5, 2}, {10, 5, 5}});
  EXPECT_EQ(hg::getappdata(hs, "tri").dims(), (rt::Dims{4, 3}));
  // A closed solid has no boundary edge.
  EXPECT_TRUE(hg::getappdata(hs, "tabc").isempty());
  // Normals turned with the model: the facet A B D faced -y, now +x.
  const rt::Value vnor = hg::getappdata(hs, "vnor");
  ASSERT_EQ(vnor.dims(), (rt::Dims{4, 3}));
  bool turned = false;
  for (std::size_t f = 0; f < 4; ++f) turned = turned || std::abs(vnor.at(f, 0) - 1) < 1e-9;
  EXPECT_TRUE(turned);
  // What the user set stays.
  EXPECT_EQ(hg::getappdata(hs, "translation"), rt::Value::row({10, 5}));
  EXPECT_EQ(hg::getappdata(hs, "alpha").scalar(), 90);
  EXPECT_EQ(hg::getappdata(hs, "nom").str(), "house");
  EXPECT_EQ(hg::getappdata(hs, "file").str(), file.string());
  // The plan patch and the outline line follow, at their levels.
  EXPECT_EQ(hg::get(hs, "Vertices").rows(), 4u);
  const hg::Handle fr = hg::getappdata(hs, "handleFR").scalar();
  EXPECT_EQ(hg::get(fr, "XData").numel(), hg::getappdata(hs, "Xfr").numel());
  const rt::Value P = hg::getappdata(hs, "polygone");
  for (double x : P.to_doubles()) EXPECT_TRUE(x >= 4.99 && x <= 10.01) << x;
  // The tool's triangle file stays out of the user's folder.
  EXPECT_FALSE(fs::exists(dir / "house.tri"));

  // Only the shape follows the file: B moved from 1 m to 3 m along the file's x.
  write_stl(file, tetrahedron(3000));
  gn::updateobjectstlfromfile(fig, hs);
  expect_corners(vertices(hs), {{10, 5, 2}, {10, 8, 2}, {8, 5, 2}, {10, 5, 5}});
}

TEST_F(StlReload, AWallOnlyModelShowsItsOutlineInThePlan) {
  const fs::path file = dir / "wall.stl";
  const Corner P{0, 0, 0}, Q{2000, 0, 0}, R{2000, 0, 1000}, S{0, 0, 1000};
  write_stl(file, {{P, Q, R}, {P, R, S}});
  const hg::Handle hs = model(file);
  gn::updateobjectstlfromfile(fig, hs);
  const std::size_t n = hg::getappdata(hs, "Xfr").numel();
  EXPECT_EQ(hg::get(hs, "Faces").dims(), (rt::Dims{1, n}));
  EXPECT_EQ(hg::get(hs, "Vertices").rows(), n);
  // Two triangles sharing one edge: four boundary edges of two vertex numbers each.
  EXPECT_EQ(hg::getappdata(hs, "tabc").dims(), (rt::Dims{4, 2}));
}

TEST_F(StlReload, AMissingFileIsAskedForAndAnUnreadableOneChangesNothing) {
  const fs::path file = dir / "house.stl";
  write_stl(file, tetrahedron());
  const hg::Handle hs = model(file);
  const std::vector<Corner> before = vertices(hs);
  fs::rename(file, dir / "moved.stl");

  std::string asked;
  app.whenWaiting([&] {
    asked = hg::get_string(hg::gcf(), "Name");
    app.click(app.byTag("Btn2"));  // Cancel
  });
  gn::updateobjectstlfromfile(fig, hs);
  EXPECT_EQ(asked, "STL update");
  EXPECT_EQ(vertices(hs), before);

  app.whenWaiting([&] { app.click(app.byTag("Btn1")); });  // Select
  app.services().files.push_back({(dir / "moved.stl").string()});
  gn::updateobjectstlfromfile(fig, hs);
  EXPECT_EQ(app.services().starts.back(), dir.string());
  EXPECT_EQ(hg::getappdata(hs, "file").str(), (dir / "moved.stl").string());
  EXPECT_EQ(vertices(hs).size(), 4u);

  // A file that is no STL model: the tool's message, then ours; the model stays.
  std::ofstream(dir / "moved.stl") << "not a model";
  const std::vector<Corner> placed = vertices(hs);
  std::vector<std::string> messages;
  for (int k = 0; k < 2; ++k)
    app.whenWaiting([&] {
      messages.push_back(gn::testing::boxtext(app.byTag("MessageBox")));
      app.click(app.byTag("OKButton"));
    });
  gn::updateobjectstlfromfile(fig, hs);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0],
            gn::testing::asboxed("Unable to read STL model " + (dir / "moved.stl").string() + "."));
  EXPECT_EQ(messages[1], gn::testing::asboxed("Unable to read STL file " +
                                              (dir / "moved.stl").string() + ". Aborting update."));
  EXPECT_EQ(vertices(hs), placed);
}

}  // namespace
