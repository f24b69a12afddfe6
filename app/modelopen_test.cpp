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
#include "config/dialoghooks.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/slider.hpp"
#include "platform/runtime/format.hpp"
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

// A study's date survives its model: Madrid chosen on 21 June, the time moved by the time
// slider's arrows or its handle, the date slider at either end of the dates on which the sun is
// up at that time, saved and opened again, keeps its date (the chart gave the end at 12:35 a
// rounding beyond 23.5, which the reader refused: the model opened on the equinox).
TEST_F(ModelOpening, TheDateSliderAtEitherEndKeepsItsDateAtEveryHour) {
  const auto command = [&](const char* tag, const char* label) {
    const hg::Handle menu = hg::uimenu(fig, {{"Label", "Test"}});
    app.click(hg::uimenu(menu, {{"Label", label}, {"Tag", tag}, {"Callback", "gnomara('Set')"}}));
    hg::delete_object(menu);
  };
  const hg::Handle date = tagged("dateslider"), time = tagged("timeslider");
  // An arrow, Home or End, as the toolkit moves a slider.
  const auto move = [](hg::Handle s, hg::SliderMove m) {
    hg::activate_with_value(s, hg::slider_step(s, m));
  };
  const auto keepsitsdate = [&](const std::string& when) {
    const rt::Value tau = hg::getappdata(fig, "tauS");
    ::testing::internal::CaptureStdout();
    saveandopen();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(hg::getappdata(fig, "tauS"), tau) << when;
    EXPECT_EQ(out.find("does not fit"), std::string::npos) << when << "\n" << out;
  };
  command("preTOWN", "Madrid");
  ASSERT_EQ(hg::getappdata(fig, "Latitude"), Value(40.4));
  command("preD", "Summer solstice");
  move(time, hg::SliderMove::ArrowUp);
  move(time, hg::SliderMove::ArrowUp);
  ASSERT_EQ(text("DateHeure"), "21-Jun 12:35");
  move(date, hg::SliderMove::ArrowUp);
  move(date, hg::SliderMove::ArrowDown);
  move(date, hg::SliderMove::ArrowUp);
  ASSERT_EQ(text("DateHeure"), "21-Jun 12:35");
  keepsitsdate("12:35 by the arrows");
  for (int hour = 0; hour < 24; ++hour) {
    command("preD", "Summer solstice");  // the longest day: the time slider reaches farthest
    const double sigma = 15.0 * (hour - 12);
    if (sigma < hg::get_double(time, "Min") || sigma > hg::get_double(time, "Max")) continue;
    hg::activate_with_value(time, sigma);
    for (const hg::SliderMove end : {hg::SliderMove::ToMax, hg::SliderMove::ToMin}) {
      move(date, end);
      keepsitsdate(std::to_string(hour) + " h, " + text("DateHeure"));
    }
  }
}

// A town below the sea keeps its altitude in its model: Baku (-28 m), added in the town editor
// and chosen there, saved and opened again; then the ends of the range typed in the altitude
// box, each saved and opened again. Beyond the range the box refuses, naming it, and a file
// that holds such an altitude opens with the default and the line that says so.
TEST_F(ModelOpening, ATownBelowTheSeaKeepsItsAltitudeInItsModel) {
  std::vector<std::string> boxes;
  gn::set_errordialog_hook([&](const std::string& m) { boxes.push_back(m); });
  const auto reopened = [&](const std::string& when) {
    ::testing::internal::CaptureStdout();
    saveandopen();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("does not fit"), std::string::npos) << when << "\n" << out;
    return hg::getappdata(fig, "Altitude");
  };
  app.whenWaiting([&] {
    app.click(app.byTag("new"));
    app.typeInto(app.byTag("name"), "Baku");
    app.typeInto(app.byTag("latitude"), "40.4");
    app.typeInto(app.byTag("altitude"), "-28");
    app.click(app.byTag("save"));
    app.doubleClick(app.byTag("liste"), "Baku");
  });
  const hg::Handle menu = hg::uimenu(fig, {{"Label", "Test"}});
  ::testing::internal::CaptureStdout();
  app.click(hg::uimenu(
      menu, {{"Label", "Select town"}, {"Tag", "towns"}, {"Callback", "gnomara('Set')"}}));
  ::testing::internal::GetCapturedStdout();
  hg::delete_object(menu);
  EXPECT_EQ(hg::getappdata(fig, "Ville").str(), "Baku");
  EXPECT_EQ(hg::getappdata(fig, "Altitude"), Value(-28.0));
  EXPECT_NE(text("LatitudeVille").find("Altitude: -28 m"), std::string::npos)
      << text("LatitudeVille");
  EXPECT_EQ(reopened("Baku"), Value(-28.0));
  EXPECT_NE(text("LatitudeVille").find("Altitude: -28 m"), std::string::npos)
      << text("LatitudeVille");

  const auto typed = [&](const std::string& answer) {
    app.whenWaiting([this, answer] {
      hg::set(app.byTag("Edit1"), "String", answer);
      app.click(app.byTag("OK"));
    });
    app.key(fig, 'a');
  };
  for (const double end : {-500.0, 10000.0}) {
    typed(rt::num2str(end));
    EXPECT_EQ(hg::getappdata(fig, "Altitude"), Value(end));
    EXPECT_EQ(reopened(rt::num2str(end)), Value(end));
  }
  EXPECT_TRUE(boxes.empty());
  typed("-501");
  EXPECT_EQ(hg::getappdata(fig, "Altitude"), Value(10000.0));
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "'-501' is not an altitude: type a number of metres from -500 to 10000."});
  gn::set_errordialog_hook({});

  // Written by another program: beyond the range, the model opens at the default altitude.
  hg::setappdata(fig, "Altitude", Value(-501.0));
  ::testing::internal::CaptureStdout();
  saveandopen();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Key Altitude of the model file does not fit (double 1x1): default value "
                     "used.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(hg::getappdata(fig, "Altitude"), Value(0.0));
}

}  // namespace
