// Opening a model gives the window as it was saved: its objects in their order, front first,
// with their names and ties.
#include "app/modelopen.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "app/modelfile.hpp"
#include "app/startup.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/modelopen.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "ui/appdata.hpp"

namespace {

using rt::Value;

Value square(double x, double y) {
  return rt::Matrix{{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}}.to_value();
}

struct ModelOpening : gn::testing::MainWindowFixture {
  std::string file;

  void SetUp() override {
    MainWindowFixture::SetUp();
    file = (app.home() / "model.gnomara").string();
    gn::install_mainwindow_defaults();  // what an opened model's keys are checked against
  }
  void TearDown() override { gn::set_mainwindow_defaults({}); }

  void saveandopen() {
    ASSERT_EQ(gn::gnomarasave(fig, file), 1);
    hg::setappdata(fig, "SaveStatus", Value(1.0));  // nothing to ask before the opening
    ASSERT_EQ(gn::gnomaraopen(fig, file), 0);
  }
  // The plan's objects as listed, front first within each kind, by their records.
  std::vector<Value> listed() const {
    std::vector<Value> out;
    for (double h : gn::listobjects2d(fig).to_doubles())
      out.push_back(gn::withoutstoredhandles(hg::getappdata(h)));
    return out;
  }
  hg::Handle plan() const { return gn::getappdata1(fig, "axes2D").scalar(); }
};

// A ground panel with a tied mesh, a second panel, and two prisms over them that overlap at one
// height: each saving and opening gives the same list, and the plan draws the objects of its
// level in the same order (the prism drawn last in front, both over the panels).
TEST_F(ModelOpening, ObjectsComeBackInTheOrderTheyWereSavedIn) {
  hg::setappdata(fig, "ActiveSun", Value(0.0));
  gn::createhorizontalpanel(fig, rt::Matrix{{-10, -10}, {30, -10}, {30, 30}, {-10, 30}}.to_value());
  gn::createmeshonhpanel(fig, hg::findall(plan(), {{"Tag", Value("Hpanel")}}).at(0));
  gn::createhorizontalpanel(fig, square(20, 0));
  gn::createprism(fig, square(0, 0));
  gn::createprism(fig, square(2, 2));
  const auto drawn = [&] {
    std::vector<std::string> names;
    for (hg::Handle h : hg::allchild(plan()))
      if (const std::string tag = hg::get_string(h, "Tag"); tag == "Hpanel" || tag == "Prism")
        names.push_back(gn::getappdata1(h, "nom").str());
    return names;
  };
  const std::vector<Value> saved = listed();
  const std::vector<std::string> order = drawn();
  ASSERT_EQ(saved.size(), 5u);
  ASSERT_EQ(order, (std::vector<std::string>{"Prism0002", "Prism0001", "Hpanel0002", "Hpanel0001"}));
  for (const int round : {1, 2}) {
    saveandopen();
    EXPECT_EQ(listed(), saved) << "opening " << round;
    EXPECT_EQ(drawn(), order) << "opening " << round;
  }
}

}  // namespace
