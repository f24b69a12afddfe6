// Resets of maps and point values, and the site altitude typed by the user.
#include "maps/resets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/dialoghooks.hpp"
#include "maps/tooljob_testutil.hpp"
#include "maps/valuesatpoints.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/solarpanel.hpp"
#include "ui/appdata.hpp"

namespace {

// A main window with one horizontal mesh, one solar panel and two value points, enough for both
// resets to have something to forget.
struct ResetsTest : gn::testing::MapsWindowTest {
  hg::Handle mesh = 0, panel = 0;

  void SetUp() override {
    MapsWindowTest::SetUp();
    // The base class has to run first, since the objects are drawn in its window `hfig`.
    mesh =
        gn::createhorizontalmesh(hfig, rt::Matrix({{4, -2}, {8, -2}, {8, 3}, {4, 3}}).to_value());
    gn::createsolarpanel(hfig, rt::Matrix({{-6, -6}, {-4, -6}}).to_value());
    panel = newest("Spanel");
    gn::createvalueatpoint(hfig, {1, 2}, {3, 4}, rt::Matrix({{5, 5, 50}, {6, 6, 60}}), "create");
  }
  // A map shown on the object as a computation leaves it.
  void givemap(hg::Handle h, const char* x, const char* tri) const {
    // One value per vertex. The 7 has no meaning: the tests look at whether a map is there, not at
    // what it holds.
    const rt::Value v = rt::Value::column(std::vector<double>(gn::getappdata1(h, x).numel(), 7.0));
    for (const char* k : {"cdata", "cdata1", "cdata2"}) hg::setappdata(h, k, v);
    const hg::Handle h3 = gn::getappdata1(h, "handle3D").scalar();
    // One column per triangle and one row per corner. For the panel, `tri` names its map mesh
    // "trim", so the patch no longer matches the panel's own faces.
    hg::set(h3, {{"CData", rt::Value::zeros({3, gn::getappdata1(h, tri).rows()})},
                 {"FaceColor", "interp"}});
  }
  bool hasmap(hg::Handle h) const { return !gn::getappdata1(h, "cdata").isempty(); }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (hg::Handle t : hg::findobj(gn::getappdata1(hfig, "axes2D").scalar(),
                                    {{"Tag", rt::Value("ValueAtPointText")}}))
      out.push_back(hg::get_string(t, "String"));
    return out;
  }
  // Answers the altitude dialog with `typed` (nullptr: Cancel).
  void typealtitude(const char* typed) {
    // Set up before the dialog opens, because `setaltitude` returns only once the dialog is
    // answered.
    app.whenWaiting([this, typed] {
      if (!typed) return app.click(app.byTag("Cancel"));
      hg::set(app.byTag("Edit1"), "String", typed);
      app.click(app.byTag("OK"));
    });
    gn::setaltitude(hfig);
  }
};

TEST_F(ResetsTest, ResetMapsShowsMeshesAsOutlinesAndPanelsInTheirColour) {
  // A black background makes the expected outline white, a colour that can be written down
  // exactly.
  hg::setappdata(hfig, "BackGroundColor", rt::Value::row({0, 0, 0}));
  givemap(mesh, "X", "tri");
  givemap(panel, "Xm", "trim");
  gn::resetmaps(hfig);
  for (hg::Handle h : {mesh, panel})
    for (const char* k : {"cdata", "cdata1", "cdata2"})
      EXPECT_TRUE(gn::getappdata1(h, k).isempty()) << k;
  const hg::Handle m3 = gn::getappdata1(mesh, "handle3D").scalar();
  EXPECT_TRUE(hg::get(m3, "CData").isempty());
  EXPECT_EQ(hg::get_string(m3, "FaceColor"), "none");
  EXPECT_EQ(hg::get(m3, "EdgeColor"), rt::Value::row({1, 1, 1})) << "white on black";
  const hg::Handle p3 = gn::getappdata1(panel, "handle3D").scalar();
  EXPECT_TRUE(hg::get(p3, "CData").isempty());
  EXPECT_EQ(hg::get(p3, "FaceColor"), gn::getappdata1(panel, "couleur"));
  // One column of XData per triangle of "tri": the reset has to rebuild the patch from the panel's
  // geometry, as clearing the colours would leave the faces as they were.
  EXPECT_EQ(hg::get(p3, "XData").cols(), gn::getappdata1(panel, "tri").rows())
      << "the panel's own faces";
}

TEST_F(ResetsTest, ResetValuesEmptiesEveryPoint) {
  gn::resetvalues(hfig);
  // The markers are still found after the reset: they lose their values, not their place in the
  // plan.
  for (hg::Handle m :
       hg::findobj(gn::getappdata1(hfig, "axes2D").scalar(), {{"Tag", rt::Value("ValueAtPoint")}}))
    for (const char* k : {"value", "value1", "value2"})
      EXPECT_TRUE(std::isnan(gn::getappdata1(m, k).scalar()));
  EXPECT_EQ(labels(), (std::vector<std::string>{"", ""}));
}

// Whole metres, below the sea as well as above, within the range a model keeps; an answer
// beyond it is refused with the range named and keeps the altitude.
TEST_F(ResetsTest, AltitudeAnswers) {
  std::vector<std::string> boxes;
  gn::set_errordialog_hook([&](const std::string& m) { boxes.push_back(m); });
  struct Case {
    const char* typed;
    double altitude;
    bool refused;
  };
  // The cases share one window and run in order, so a refused answer is expected to leave the
  // altitude of the case before. After -500.4 has set -500, both -501 and -500.5 keep it; after
  // 1200.5 has set 1201, "abc" and Cancel keep that. Cancel differs from a refusal in that no box
  // appears.
  for (const Case& c : {Case{"-250.4", -250, false},
                        {"-500.4", -500, false},
                        {"-501", -500, true},
                        {"-500.5", -500, true},
                        {"10000.4", 10000, false},
                        {"12000", 10000, true},
                        {"1200.5", 1201, false},
                        {"abc", 1201, true},
                        {nullptr, 1201, false}}) {
    const std::string typed = c.typed ? c.typed : "cancel";
    // Emptied for each case, so that a box counts for the answer that raised it.
    boxes.clear();
    typealtitude(c.typed);
    EXPECT_EQ(gn::getappdata1(hfig, "Altitude"), rt::Value(c.altitude)) << typed;
    EXPECT_EQ(boxes, c.refused ? std::vector<std::string>{"'" + typed +
                                                          "' is not an altitude: type a number "
                                                          "of metres from -500 to 10000."}
                               : std::vector<std::string>{})
        << typed;
  }
  // The hook refers to the local `boxes`, so it must be gone before this test returns.
  gn::set_errordialog_hook({});
  const rt::Value handles = gn::getappdata1(hfig, "handles");
  // The site text in the main window follows the altitude, and still shows the last accepted one
  // after the refusal and the Cancel.
  EXPECT_NE(hg::get_string(gn::getfield1(handles, "LatitudeVille").scalar(), "String")
                .find("Altitude: 1201 m"),
            std::string::npos);
}

TEST_F(ResetsTest, AltitudeResetsSunMapsOnly) {
  hg::setappdata(hfig, "ProjectionType", rt::Value("equivalent"));
  givemap(mesh, "X", "tri");
  typealtitude("300");
  EXPECT_TRUE(hasmap(mesh)) << "factor maps do not depend on the altitude";
  // The labels still show the values given in `SetUp`, 6 for the second point and 5 for the first,
  // with the second point found first.
  EXPECT_EQ(labels(), (std::vector<std::string>{"06:00", "05:00"}));
  hg::setappdata(hfig, "ProjectionType", rt::Value("stereography"));
  typealtitude("abc");
  EXPECT_TRUE(hasmap(mesh)) << "no number, nothing changes";
  // The same window and the same map as before; with the projection now "stereography", an
  // accepted altitude empties the map and both labels.
  typealtitude("400");
  EXPECT_FALSE(hasmap(mesh));
  EXPECT_EQ(labels(), (std::vector<std::string>{"", ""}));
}

}  // namespace
