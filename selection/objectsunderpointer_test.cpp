#include "selection/objectsunderpointer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"

namespace {

// Bare plan objects: a patch of the plan axes with its kind as tag and its plan shape.
struct PlanObjects : ::testing::Test {
  hg::HeadlessApp app;
  hg::Handle ax = hg::axes(hg::figure({{"Visible", "off"}}));

  hg::Handle object(const char* kind, const rt::Matrix& polygone, const char* name) {
    const hg::Handle h = hg::patch(ax, {{"Tag", kind}, {"UserData", name}});
    hg::setappdata(h, "polygone", polygone.to_value());
    return h;
  }
  std::vector<std::string> at(double x, double y, double tol) const {
    std::vector<std::string> names;
    for (hg::Handle h : gn::objectsatpoint(ax, x, y, tol))
      names.push_back(hg::get_string(h, "UserData"));
    return names;
  }
};

TEST_F(PlanObjects, SegmentToleranceAlongAndAcross) {
  object("Vpanel", rt::Matrix({{0, 0}, {10, 0}}), "wall");
  object("Vpanel", rt::Matrix({{5, 5}, {5, 5 + 1e-7}}), "point");  // too short: never listed
  struct Case {
    double x, y;
    bool hit;
  };
  const double tol = 0.5;
  for (const Case& c : {Case{5, 0.5, true},
                        {5, -0.5, true},
                        {5, 0.51, false},
                        {10.4, 0, true},   // beyond the far end by less than tol
                        {10.5, 0, true},   // exactly tol beyond the far end
                        {-0.4, 0, true},   // before the first point by less than tol
                        {-0.5, 0, false},  // exactly tol before the first point
                        {5, 5, false}})
    EXPECT_EQ(at(c.x, c.y, tol) == std::vector<std::string>{"wall"}, c.hit) << c.x << " " << c.y;
}

TEST_F(PlanObjects, OverlappingObjectsInKindOrderAndStlByItsBox) {
  const rt::Matrix square({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  object("Image", square, "picture");
  object("Hpanel", square, "floor");
  object("Prism", square, "house");
  object("Hmesh", square, "field");
  object("Vmesh", rt::Matrix({{0, 2}, {4, 2}}), "vfield");
  object("ValueAtPoint", square, "label");
  // An L-shaped model: the box holds points that its outline does not.
  const hg::Handle stl =
      object("STL", rt::Matrix({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 4}, {0, 4}}), "model");
  hg::setappdata(stl, "X", rt::Value::column({0, 4, 4, 1, 1, 0}));
  hg::setappdata(stl, "Y", rt::Value::column({0, 0, 1, 1, 4, 4}));
  EXPECT_EQ(at(3, 2, 0.1),
            (std::vector<std::string>{"vfield", "floor", "house", "field", "picture", "model"}));
  EXPECT_EQ(at(4, 4, 0.1),
            (std::vector<std::string>{"floor", "house", "field", "picture", "model"}))
      << "a corner is on the border";
  EXPECT_TRUE(at(5, 5, 0.1).empty());
}

// The buttons of the open choice window, by their texts.
std::vector<std::string> choices() {
  std::vector<std::string> out;
  const std::vector<hg::Handle> figs = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
  for (hg::Handle b : hg::findall(figs.front(), {{"Style", rt::Value("pushbutton")}}))
    out.push_back(hg::get_string(b, "String"));
  std::sort(out.begin(), out.end());
  return out;
}

void choose(const std::string& text) {
  const std::vector<hg::Handle> figs = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
  for (hg::Handle b : hg::findall(figs.front(), {{"Style", rt::Value("pushbutton")}}))
    if (hg::get_string(b, "String") == text) {
      hg::activate(b);
      return;
    }
  ADD_FAILURE() << "no button " << text;
}

struct RightPress : gn::testing::MainWindowFixture {
  hg::Handle ax2 = NAN;
  void SetUp() override {
    MainWindowFixture::SetUp();
    ax2 = tagged("axes2D");
    // No sun and the view point high above the objects: no shadow or mask tool runs.
    hg::setappdata(fig, "ActiveSun", rt::Value(0.0));
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
    hg::set(ax2, {{"XLim", rt::Value::row({-50, 50})}, {"YLim", rt::Value::row({-50, 50})}});
    gn::createprism(fig, rt::Matrix({{10, 10}, {20, 10}, {20, 20}, {10, 20}}).to_value());
    gn::createverticalpanel(fig, rt::Matrix({{10, 30}, {30, 30}}).to_value());
  }
  hg::Handle kind(const char* tag) const {
    return hg::findall(ax2, {{"Tag", rt::Value(tag)}}).at(0);
  }
  void rightpress(double x, double y) { app.pressAt(ax2, x, y, 0, hg::Button::Right); }
  // The choices a right press offers, the list then cancelled.
  std::vector<std::string> offered(double x, double y) {
    std::vector<std::string> texts;
    app.whenWaiting([&] {
      texts = choices();
      choose("cancel");
    });
    rightpress(x, y);
    return texts;
  }
};

TEST_F(RightPress, OnThePlanOffersTheObjectsUnderThePointerAndShowsTheChosenOne) {
  const hg::Handle prism = kind("Prism");
  hg::set(prism, "Visible", "off");
  const std::string name = hg::get_string(prism, "UserData");
  EXPECT_EQ(offered(15, 15), (std::vector<std::string>{name, "cancel"}));
  EXPECT_EQ(hg::get_string(prism, "Visible"), "off") << "cancel changes nothing";

  app.whenWaiting([&] { choose(name); });
  rightpress(15, 15);
  EXPECT_EQ(hg::get_string(prism, "Visible"), "on") << "the chosen hidden object is shown";
}

TEST_F(RightPress, NearASegmentWithinOneHundredthOfTheVisibleExtent) {
  const std::string wall = hg::get_string(kind("Vpanel"), "UserData");
  // The plan shows 100 m: the tolerance is 1 m.
  EXPECT_EQ(offered(20, 30.9), (std::vector<std::string>{wall, "cancel"}));
  rightpress(20, 31.2);  // beyond: no list at all (a list would wait with nothing queued)
  EXPECT_TRUE(app.takeErrors().empty());

  // Zoomed in to 20 m, the tolerance is 0.2 m: the first point is no longer near.
  hg::set(ax2, {{"XLim", rt::Value::row({10, 30})}, {"YLim", rt::Value::row({20, 40})}});
  rightpress(20, 30.9);
  EXPECT_TRUE(app.takeErrors().empty());
}

TEST_F(RightPress, DoesNothingWhileDrawingOrWithAnArgument) {
  hg::setappdata(fig, "CurrentFunction", rt::Value("createpolygon"));
  rightpress(15, 15);
  hg::setappdata(fig, "CurrentFunction", rt::Value::empty_string());
  gn::objectsunderpointer(rt::Value(1.0));
  EXPECT_TRUE(app.takeErrors().empty());
}

}  // namespace
