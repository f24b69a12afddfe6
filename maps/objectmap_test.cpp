// The map of one object: what a sun map and a factor map store on a measuring mesh and a
// solar panel, how the 3D patch shows it, and what a failed run leaves.
#include "maps/objectmap.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "maps/tooljob_testutil.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/solarpanel.hpp"
#include "ui/appdata.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

using gn::testing::Bytes;

// One prism and one measuring mesh beside it. `answer()` sets what the tool run returns, and
// `args()` gives the arguments the run received, so the tests control the values and check the
// command.
struct ObjectMapTest : gn::testing::MapToolWindowTest {
  hg::Handle mesh = 0;
  std::size_t nv = 0;

  void SetUp() override {
    MapToolWindowTest::SetUp();
    // The scene needs at least one face: with `Faces` empty, `updatemap` would return 0 for the
    // mesh without running the tool.
    prism({{-2, -1}, {3, -1}, {3, 2}, {-2, 2}});
    mesh =
        gn::createhorizontalmesh(hfig, rt::Matrix({{4, -2}, {8, -2}, {8, 3}, {4, 3}}).to_value());
    // A complete answer carries one value per vertex, so the tests size theirs by this count.
    nv = gn::getappdata1(mesh, "X").numel();
  }
  // Every vertex gets a different value, so values stored in the wrong order would show. `ramp(3,
  // 10)` is 10, 20, 30.
  static std::vector<double> ramp(std::size_t n, double step) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = step * double(i + 1);
    return v;
  }
  std::vector<double> key(hg::Handle h, const char* k) const {
    return gn::getappdata1(h, k).to_doubles();
  }
  hg::Handle patch3d(hg::Handle h) const { return gn::getappdata1(h, "handle3D").scalar(); }
  // The per-face corner values the 3D patch shows: column f holds the corners of face f.
  static std::vector<double> corners(const std::vector<double>& v, const rt::Value& tri) {
    // Vertex numbers in `tri` start at 1, hence the -1. With the values 10, 20, 30, a face (1, 3,
    // 2) adds 10, 30, 20.
    std::vector<double> c;
    for (std::size_t f = 0; f < tri.rows(); ++f)
      for (std::size_t k = 0; k < 3; ++k) c.push_back(v[std::size_t(tri.at(f, k)) - 1]);
    return c;
  }
};

TEST_F(ObjectMapTest, SunMapStoresHoursEnergyAndColoursThe3DPatch) {
  hg::setappdata(hfig, "IsochronalMapType", rt::Value(2.0));
  const std::vector<double> hours = ramp(nv, 1), energy = ramp(nv, 10);
  // The order of the bytes matters: an integer, three numbers, then the hours and the energy of
  // every vertex. The second of the three numbers, 7.5, is the one expected in
  // `IsochronalMapTime`.
  answer(Bytes().i32(0).r8s({10, 7.5, 3}).r8s(hours).r8s(energy));
  ASSERT_EQ(gn::updatemap(mesh), 0);
  EXPECT_EQ(args().at(0), "energymap");
  EXPECT_EQ(key(mesh, "cdata1"), hours);
  EXPECT_EQ(key(mesh, "cdata2"), energy);
  EXPECT_EQ(key(mesh, "cdata"), energy) << "IsochronalMapType 2 shows the energy";
  EXPECT_TRUE(gn::getappdata1(mesh, "eevol").isempty());
  EXPECT_EQ(gn::getappdata1(hfig, "IsochronalMapTime"), rt::Value(7.5));
  const hg::Handle h3 = patch3d(mesh);
  const rt::Value tri = gn::getappdata1(mesh, "tri");
  EXPECT_EQ(hg::get(h3, "CData").to_doubles(), corners(energy, tri));
  // The comparison above sees a flat list, so the shape is checked apart: three corners per
  // column, one column per face.
  EXPECT_EQ(hg::get(h3, "CData").rows(), 3u);
  EXPECT_EQ(hg::get_string(h3, "FaceColor"), "interp");
  EXPECT_EQ(hg::get_string(h3, "EdgeColor"), "none");
}

TEST_F(ObjectMapTest, FactorMapStoresTheFactorThriceAndLeavesTheSunMapKeys) {
  hg::setappdata(hfig, "ProjectionType", rt::Value("orthographic"));
  // 42 and 9 are markers: a factor map must leave both keys as they are, which the end of the test
  // checks.
  hg::setappdata(mesh, "eevol", rt::Value(42.0));
  hg::setappdata(hfig, "IsochronalMapTime", rt::Value(9.0));
  const std::vector<double> f = ramp(nv, 0.5);
  // Here the values come first and the integer last, the reverse of the sun map's answer.
  answer(Bytes().r8s(f).i32(0));
  ASSERT_EQ(gn::updatemap(mesh), 0);
  EXPECT_EQ(args().at(0), "sunmap_proj");
  EXPECT_EQ(args().at(2), "-ortho");
  for (const char* k : {"cdata", "cdata1", "cdata2"}) EXPECT_EQ(key(mesh, k), f) << k;
  EXPECT_EQ(gn::getappdata1(mesh, "eevol"), rt::Value(42.0));
  EXPECT_EQ(gn::getappdata1(hfig, "IsochronalMapTime"), rt::Value(9.0));
}

TEST_F(ObjectMapTest, SolarPanelMapTakesItsMapMeshIn3D) {
  hg::setappdata(hfig, "ProjectionType", rt::Value("equivalent"));
  gn::createsolarpanel(hfig, rt::Matrix({{-6, -6}, {-4, -6}}).to_value());
  const hg::Handle panel = newest("Spanel");
  // The answer is sized by the panel's map mesh, `Xm`, not by its outline.
  const std::size_t nm = gn::getappdata1(panel, "Xm").numel();
  const rt::Value trim = gn::getappdata1(panel, "trim");
  answer(Bytes().r8s(ramp(nm, 1)).i32(0));
  ASSERT_EQ(gn::updatemap(panel), 0);
  EXPECT_EQ(args().at(3), "-d") << "the panel's own faces make it an object map";
  const hg::Handle h3 = patch3d(panel);
  // As many columns as `trim` has faces shows that the patch took over the map mesh and not just
  // its colours.
  EXPECT_EQ(hg::get(h3, "XData").cols(), trim.rows());
  EXPECT_EQ(hg::get(h3, "CData").to_doubles(), corners(ramp(nm, 1), trim));
}

TEST_F(ObjectMapTest, NothingIsComputedForAnInactiveMesh) {
  hg::setappdata(mesh, "active", rt::Value(0.0));
  testing::internal::CaptureStdout();
  EXPECT_EQ(gn::updatemap(mesh), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // No recorded arguments means that the tool was not started at all.
  EXPECT_FALSE(std::filesystem::exists(record() / "args"));
}

TEST_F(ObjectMapTest, AFailedRunKeepsTheFormerMapAndTellsTheUserWhichMap) {
  const std::vector<double> hours = ramp(nv, 1);
  // A successful run comes first, so that there is a former map for the failures to preserve.
  answer(Bytes().i32(0).r8s({10, 7.5, 3}).r8s(hours).r8s(hours));
  ASSERT_EQ(gn::updatemap(mesh), 0);
  const rt::Value cdata = hg::get(patch3d(mesh), "CData");
  // Counted after the good run; each failed run must clean up its files and come back to this
  // number.
  const std::size_t files = temporaryfiles();
  const std::string name = gn::getappdata1(mesh, "nom").str();
  // Two ways to fail: status 0 with an answer that ends too early, and status 2 with no answer at
  // all.
  for (const int status : {0, 2}) {
    if (status == 0)
      answer(Bytes().i32(0).r8s({10, 7.5}), 0);  // cut short
    else
      answer(Bytes(), status);
    std::string said;
    // Queued before the run, because the error box opens inside `updatemap` and holds it until
    // answered.
    readerror(said);
    EXPECT_EQ(gn::updatemap(mesh), 1) << status;
    EXPECT_NE(said.find("The map of " + name + " was not computed"), std::string::npos) << said;
    EXPECT_NE(said.find("previous computation"), std::string::npos) << said;
    // Nothing changed since that computation: no word says its values are out of date.
    EXPECT_EQ(said.find("match"), std::string::npos) << said;
    EXPECT_EQ(key(mesh, "cdata"), hours);
    EXPECT_EQ(hg::get(patch3d(mesh), "CData"), cdata);
    EXPECT_EQ(temporaryfiles(), files);
  }
}

// A run the user stops from its wait window says so in a box naming the map and what it shows.
TEST_F(ObjectMapTest, AStoppedRunSaysSoAndKeepsWhatTheMapShowed) {
  const std::string name = gn::getappdata1(mesh, "nom").str();
  const std::vector<double> hours = ramp(nv, 1);
  // The order matters: the round without a map needs the mesh still empty, and the second round
  // fills it first.
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "a map before" : "no map before");
    if (before) {
      // The file left by the first round would delay this run too, which has to finish normally.
      std::filesystem::remove(record() / "sleep");
      answer(Bytes().i32(0).r8s({10, 7.5, 3}).r8s(hours).r8s(hours));
      ASSERT_EQ(gn::updatemap(mesh), 0);
    }
    const std::vector<double> cdata = key(mesh, "cdata");
    // Keeps the tool busy long enough for the posted click to reach the wait window while the run
    // is still going.
    std::ofstream(record() / "sleep") << 1;
    app.post([this] { app.click(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}).at(0)); });
    std::string said, title;
    // Starts as true so that the check below fails if the box is never read.
    bool error = true;
    app.whenWaiting([&] {
      const hg::Handle box = app.byTag("MessageBox");
      title = hg::get_string(hg::ancestor_figure(box), "Name");
      error = gn::testing::seenbox(box).error;
      // Lines are joined with a space, so a phrase wrapped over two lines is still found.
      for (const std::string& line : hg::get(box, "String").cellstr_items()) said += line + " ";
      app.click(app.byTag("OKButton"));
    });
    EXPECT_EQ(gn::updatemap(mesh), 1);
    EXPECT_EQ(title, "Map stopped");
    EXPECT_FALSE(error);
    EXPECT_NE(said.find("The map of " + name + " was stopped"), std::string::npos) << said;
    EXPECT_NE(said.find(before ? "previous computation" : "stays empty"), std::string::npos)
        << said;
    EXPECT_EQ(said.find("match"), std::string::npos) << said;  // the settings did not change
    // Empty in the first round, the hours in the second: the stop changes neither.
    EXPECT_EQ(key(mesh, "cdata"), cdata);
  }
}

}  // namespace
