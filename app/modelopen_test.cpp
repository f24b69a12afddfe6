// Opening a model gives the window as it was saved: its objects in their order, front first,
// with their names and ties.
#include "app/modelopen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "app/modelfile.hpp"
#include "app/startup.hpp"
#include "commands/commands_testutil.hpp"
#include "config/dialoghooks.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/slider.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/modelopen.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "solar/dawndusk.hpp"
#include "solar/daynumbering.hpp"
#include "solar/sunup.hpp"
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
  // Saves and opens the model, and expects its sun's date and hour bit for bit, without a line.
  void expectopensasstored(const std::string& what);
  // The plan's objects as listed, front first within each kind, by their records.
  std::vector<Value> listed() const {
    std::vector<Value> out;
    for (double h : gn::listobjects2d(fig).to_doubles())
      out.push_back(gn::withoutstoredhandles(hg::getappdata(h)));
    return out;
  }
  hg::Handle plan() const { return gn::getappdata1(fig, "axes2D").scalar(); }
  // Runs the command of `tag` as its menu item labelled `label` does.
  void command(const char* tag, const char* label) {
    const hg::Handle menu = hg::uimenu(fig, {{"Label", "Test"}});
    app.click(hg::uimenu(menu, {{"Label", label}, {"Tag", tag}, {"Callback", "gnomara('Set')"}}));
    hg::delete_object(menu);
  }
  // An arrow, the trough, Home or End of the slider of `tag`, as the toolkit moves a slider.
  void move(const char* tag, hg::SliderMove m, int times = 1) {
    const hg::Handle s = tagged(tag);
    for (int i = 0; i < times; ++i) hg::activate_with_value(s, hg::slider_step(s, m));
  }
  // The slider's handle let go at `share` of its length, read back as the toolkit does.
  void drag(const char* tag, double share) {
    const hg::Handle s = tagged(tag);
    const double min = hg::get_double(s, "Min"), max = hg::get_double(s, "Max");
    hg::activate_with_value(s, min + share * (max - min));
  }
};

// The sun's elevation in degrees, from the sphere rather than the chart.
double elevation(double latitude, double tau, double sigma) {
  constexpr double d = std::numbers::pi / 180;
  return std::asin(std::sin(latitude * d) * std::sin(tau * d) +
                   std::cos(latitude * d) * std::cos(tau * d) * std::cos(sigma * d)) /
         d;
}

// Whether the console of an opening says nothing of a value the reader replaced or brought back.
bool readasstored(const std::string& console) {
  return console.find("does not fit") == std::string::npos &&
         console.find("below the horizon") == std::string::npos;
}

void ModelOpening::expectopensasstored(const std::string& what) {
  const Value tau = hg::getappdata(fig, "tauS"), sigma = hg::getappdata(fig, "sigmaS");
  ::testing::internal::CaptureStdout();
  saveandopen();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(readasstored(out)) << what << "\n" << out;
  EXPECT_EQ(hg::getappdata(fig, "tauS"), tau) << what;
  EXPECT_EQ(hg::getappdata(fig, "sigmaS"), sigma) << what;
}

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
  ASSERT_EQ(order,
            (std::vector<std::string>{"Prism0002", "Prism0001", "Hpanel0002", "Hpanel0001"}));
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
  const hg::Handle time = tagged("timeslider");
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
  move("timeslider", hg::SliderMove::ArrowUp, 2);
  ASSERT_EQ(text("DateHeure"), "21-Jun 12:35");
  move("dateslider", hg::SliderMove::ArrowUp);
  move("dateslider", hg::SliderMove::ArrowDown);
  move("dateslider", hg::SliderMove::ArrowUp);
  ASSERT_EQ(text("DateHeure"), "21-Jun 12:35");
  keepsitsdate("12:35 by the arrows");
  for (int hour = 0; hour < 24; ++hour) {
    command("preD", "Summer solstice");  // the longest day: the time slider reaches farthest
    const double sigma = 15.0 * (hour - 12);
    if (sigma < hg::get_double(time, "Min") || sigma > hg::get_double(time, "Max")) continue;
    hg::activate_with_value(time, sigma);
    for (const hg::SliderMove end : {hg::SliderMove::ToMax, hg::SliderMove::ToMin}) {
      move("dateslider", end);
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

// Stockholm and Cape Town on both solstices with the time slider at its dawn or dusk end (on the
// longest day the sun is up at that hour on that day only): every control that changes the date
// or the hour keeps the sun up, and the model opens again on that date and hour.
TEST_F(ModelOpening, NoDateOrHourControlPutsTheSunBelowTheHorizonAtTheSolsticesEnds) {
  using M = hg::SliderMove;
  struct Path {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Path> paths = {
      {"date slider, right arrow", [&] { move("dateslider", M::ArrowUp); }},
      {"date slider, left arrow", [&] { move("dateslider", M::ArrowDown); }},
      {"date slider, forty right arrows", [&] { move("dateslider", M::ArrowUp, 40); }},
      {"date slider, forty left arrows", [&] { move("dateslider", M::ArrowDown, 40); }},
      {"date slider, trough", [&] { move("dateslider", M::PageUp); }},
      {"date slider, dragged", [&] { drag("dateslider", 0.5); }},
      {"Set date, 23 September",
       [&] {
         gn::testing::answerCalendar(app, "Sep", "23");
         command("date", "Set date");
       }},
      {"Spring equinox", [&] { command("preD", "Spring equinox"); }},
      {"Summer solstice", [&] { command("preD", "Summer solstice"); }},
      {"Autumnal equinox", [&] { command("preD", "Autumnal equinox"); }},
      {"Winter solstice", [&] { command("preD", "Winter solstice"); }},
      {"time slider, right arrow", [&] { move("timeslider", M::ArrowUp); }},
      {"time slider, left arrow", [&] { move("timeslider", M::ArrowDown); }},
      {"time slider, dragged", [&] { drag("timeslider", 0.5); }},
      {"Sunrise", [&] { command("preT", "Sunrise"); }},
      {"Sunset", [&] { command("preT", "Sunset"); }},
  };
  for (const char* town : {"Stockholm", "Cape Town"})
    for (const char* solstice : {"Summer solstice", "Winter solstice"})
      for (const M end : {M::ToMin, M::ToMax})
        for (const Path& p : paths) {
          command("preTOWN", town);
          // The same start whatever the case before left: noon at the equinox, then an hour
          // before noon, at which the date slider spans the year up to the tropics.
          command("preT", "Noon");
          command("preD", "Spring equinox");
          move("timeslider", M::ArrowDown);
          command("preD", solstice);
          move("timeslider", end);
          p.act();
          const std::string what = std::string(town) + ", " + solstice +
                                   (end == M::ToMin ? " dawn, " : " dusk, ") + p.name + ": " +
                                   text("DateHeure");
          const Value tau = hg::getappdata(fig, "tauS"), sigma = hg::getappdata(fig, "sigmaS");
          EXPECT_GE(
              elevation(hg::getappdata(fig, "Latitude").scalar(), tau.scalar(), sigma.scalar()),
              -1e-9)
              << what;
          ::testing::internal::CaptureStdout();
          saveandopen();
          const std::string out = ::testing::internal::GetCapturedStdout();
          EXPECT_EQ(hg::getappdata(fig, "tauS"), tau) << what;
          EXPECT_EQ(hg::getappdata(fig, "sigmaS"), sigma) << what;
          EXPECT_EQ(out.find("does not fit"), std::string::npos) << what << "\n" << out;
        }
}

// The shipped towns near the equator on a day whose dawn and dusk the chart read a little below
// the horizon (Nairobi on 24 March: 18:00 and the sun -0.00 degree): the time menu's Sunrise and
// Sunset and the time slider at either end keep the sun up, and the model opens on that date and
// hour, bit for bit, without a line.
TEST_F(ModelOpening, AModelSavedAtSunriseOrSunsetOpensAsSaved) {
  using M = hg::SliderMove;
  struct Case {
    const char *town, *month, *day;
    double daynumber;
  };
  const Case cases[] = {{"Nairobi", "Mar", "24", 83},        {"Nairobi", "Sep", "18", 261},
                        {"Rio de Janeiro", "Jun", "5", 156}, {"Calcutta", "Jan", "3", 3},
                        {"Hanoï", "Jan", "14", 14},          {"Bamako", "Feb", "16", 47},
                        {"Guadalajara", "Jan", "17", 17},    {"Guantanamo", "Jan", "20", 20},
                        {"Kinshasa", "Apr", "1", 91},        {"Lima", "Apr", "22", 112}};
  const std::vector<std::pair<const char*, std::function<void()>>> ends = {
      {"Sunrise", [&] { command("preT", "Sunrise"); }},
      {"Sunset", [&] { command("preT", "Sunset"); }},
      {"time slider, Home", [&] { move("timeslider", M::ToMin); }},
      {"time slider, End", [&] { move("timeslider", M::ToMax); }}};
  for (const Case& c : cases)
    for (const auto& [name, act] : ends) {
      command("preTOWN", c.town);
      command("preT", "Noon");
      gn::testing::answerCalendar(app, c.month, c.day);
      command("date", "Set date");
      ASSERT_EQ(hg::getappdata(fig, "tauS"), Value(gn::jourtau(c.daynumber))) << c.town;
      act();
      const std::string what = std::string(c.town) + ", " + name + ": " + text("DateHeure");
      ASSERT_EQ(hg::getappdata(fig, "tauS"), Value(gn::jourtau(c.daynumber))) << what;
      expectopensasstored(what);
    }
}

// A town chosen with the sun at Sunrise or Sunset keeps the sun's marker on the horizon, and its
// state rounded to 0.01 degree put the sun a little below it about one time in three: the model
// then opened moved (Stockholm's dawn at the equinox, then Nairobi: a day earlier), with the
// line. The state is the nearest on that grid with the sun up; the model opens as saved.
TEST_F(ModelOpening, AModelSavedAfterATownChangeAtSunriseOrSunsetOpensAsSaved) {
  struct Case {
    const char *from, *date, *when, *to;
  };
  for (const Case& c : {Case{"Stockholm", "Spring equinox", "Sunrise", "Nairobi"},
                        {"Stockholm", "Summer solstice", "Sunset", "Madrid"},
                        {"Cape Town", "Winter solstice", "Sunrise", "Lima"},
                        {"Paris", "Summer solstice", "Sunrise", "Calcutta"},
                        {"Cape Town", "Spring equinox", "Sunset", "Madrid"},
                        {"Stockholm", "Summer solstice", "Sunrise", "Moscow"}}) {
    command("preTOWN", c.from);
    command("preT", "Noon");
    command("preD", c.date);
    command("preT", c.when);
    command("preTOWN", c.to);
    const std::string what = std::string(c.from) + ", " + c.date + ", " + c.when + ", then " +
                             c.to + ": " + text("DateHeure");
    const Value tau = hg::getappdata(fig, "tauS"), sigma = hg::getappdata(fig, "sigmaS");
    EXPECT_TRUE(gn::sunup(hg::getappdata(fig, "Latitude").scalar(), tau.scalar(), sigma.scalar()))
        << what;
    expectopensasstored(what);
  }
}

// A model saved by the version before with the date slider at an end holds that end as the hour
// line gave it, beyond the tropic by the rounding of the line's measure (Madrid at noon:
// -23.5000798821): it opens on its date, without a line. A declination beyond the tropic by more
// than that rounding is refused as before: the default is used, and said.
TEST_F(ModelOpening, AModelSavedAtTheDateSlidersEndByTheVersionBeforeOpensOnItsDate) {
  command("preTOWN", "Madrid");
  command("preT", "Noon");
  struct Case {
    double tau;
    const char* shown;
    bool fits;
  };
  for (const Case& c :
       {Case{-23.5000798821, "21-Dec 12:00", true}, Case{23.5000798821, "21-Jun 12:00", true},
        Case{-24, "21-Sep/21-Mar 12:00", false}}) {
    hg::setappdata(fig, "tauS", Value(c.tau));
    ::testing::internal::CaptureStdout();
    saveandopen();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(text("DateHeure"), c.shown) << c.tau;
    EXPECT_EQ(hg::getappdata(fig, "tauS"), Value(c.fits ? std::clamp(c.tau, -23.5, 23.5) : 0.0))
        << c.tau;
    const bool said =
        out.find("Key tauS of the model file does not fit (double 1x1): default value used.\n") !=
        std::string::npos;
    EXPECT_EQ(said, !c.fits) << c.tau << "\n" << out;
  }
}

// Polar models saved by an older version with the date slider at its end hold that end beyond
// the tropic by more than the hour line's rounding: 89.99 S at 00:07 and 89.93 S at 00:01 by
// 1.01e-3 and 1.04e-3 degree, 89.99 S at 11:53 by 1.48e-3. They open on their date, without a
// line.
TEST_F(ModelOpening, PolarModelsSavedAtTheDateSlidersEndByAnOlderVersionOpenOnTheirDate) {
  struct Case {
    double latitude, sigma, tau;
    const char* shown;
  };
  for (const Case& c : {Case{-89.99, -178.25, -23.501013316478915, "21-Dec 00:07"},
                        Case{-89.93, -179.75, -23.501039313937063, "21-Dec 00:01"},
                        Case{-89.99, -1.74, -23.501479937532959, "21-Dec 11:53"}}) {
    hg::setappdata(fig, "Latitude", Value(c.latitude));
    hg::setappdata(fig, "tauS", Value(c.tau));
    hg::setappdata(fig, "sigmaS", Value(c.sigma));
    ::testing::internal::CaptureStdout();
    saveandopen();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(readasstored(out)) << c.latitude << "\n" << out;
    EXPECT_EQ(text("DateHeure"), c.shown) << c.latitude;
    EXPECT_EQ(hg::getappdata(fig, "tauS"), Value(-23.5)) << c.latitude;
    EXPECT_EQ(hg::getappdata(fig, "sigmaS"), Value(c.sigma)) << c.latitude;
    EXPECT_EQ(hg::getappdata(fig, "Latitude"), Value(c.latitude)) << c.latitude;
  }
}

// A model saved before every date command kept the sun up: Cape Town on 22 November at 04:47,
// the longest day's dawn, as forty clicks of the date slider from the dawn end left it, the sun
// 1.82 degrees below the horizon (drawn outside the chart's horizon, with long shadows). It
// opens with the sun on the horizon at 04:47, on 21 December, the one date the sun is up at that
// hour, says so on the console, and a save keeps it there.
TEST_F(ModelOpening, AModelWithTheSunBelowTheHorizonOpensWithTheSunOnIt) {
  command("preTOWN", "Cape Town");
  const double latitude = hg::getappdata(fig, "Latitude").scalar();
  const double dawn = gn::aubecrepuscule(latitude, -23.5).sigma1;
  hg::setappdata(fig, "tauS", Value(gn::jourtau(326)));
  hg::setappdata(fig, "sigmaS", Value(dawn));
  ASSERT_NEAR(elevation(latitude, gn::jourtau(326), dawn), -1.82, 0.01);
  ::testing::internal::CaptureStdout();
  saveandopen();
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Date and hour of the model file (22-Nov/18-Jan 04:47) put the sun below "
                     "the horizon (-1.82°): 21-Dec 04:47 used, the sun on the horizon.\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(text("DateHeure"), "21-Dec 04:47");
  EXPECT_EQ(hg::getappdata(fig, "sigmaS"), Value(dawn));
  const Value tau = hg::getappdata(fig, "tauS");
  EXPECT_NEAR(elevation(latitude, tau.scalar(), dawn), 0, 1e-9);
  const hg::Handle sun = tagged("sun");
  EXPECT_NEAR(std::hypot(hg::get_double(sun, "XData"), hg::get_double(sun, "YData")), 1, 1e-9)
      << "the sun's marker on the horizon circle";
  ::testing::internal::CaptureStdout();
  saveandopen();
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(readasstored(out)) << out;
  EXPECT_EQ(hg::getappdata(fig, "tauS"), tau);
  EXPECT_EQ(hg::getappdata(fig, "sigmaS"), Value(dawn));
}

// A town at either pole, added in the town editor and chosen there, keeps its latitude in its
// model. A town that the editor of an older version stored beyond a pole (1000 typed for 10.00)
// is refused when chosen, the range named, and the site keeps its own latitude.
TEST_F(ModelOpening, ATownAtAPoleKeepsItsLatitudeInItsModel) {
  std::vector<std::string> boxes;
  gn::set_errordialog_hook([&](const std::string& m) { boxes.push_back(m); });
  const auto choose = [&](const char* name, const char* latitude) {
    app.whenWaiting([&] {
      app.click(app.byTag("new"));
      app.typeInto(app.byTag("name"), name);
      app.typeInto(app.byTag("latitude"), latitude);
      app.click(app.byTag("save"));
      app.doubleClick(app.byTag("liste"), name);
    });
    ::testing::internal::CaptureStdout();
    command("towns", "Select town");
    ::testing::internal::GetCapturedStdout();
  };
  for (const double end : {-90.0, 90.0}) {
    const std::string name = end < 0 ? "South Pole" : "North Pole";
    choose(name.c_str(), rt::num2str(end).c_str());
    EXPECT_EQ(hg::getappdata(fig, "Ville").str(), name);
    EXPECT_EQ(hg::getappdata(fig, "Latitude"), Value(end));
    ::testing::internal::CaptureStdout();
    saveandopen();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(readasstored(out)) << name << "\n" << out;
    EXPECT_EQ(hg::getappdata(fig, "Latitude"), Value(end)) << name;
    EXPECT_EQ(text("LatitudeVille"), name + (end < 0 ? " (90° 0' S)" : " (90° 0' N)"));
  }
  EXPECT_TRUE(boxes.empty());

  // Written by an older editor: the town is refused when chosen from the recent towns.
  const std::string db = gn::getpathtext("DBFile");
  rt::Value file = gn::load1(db);
  const rt::Value towns = file.field("Towns");
  const std::size_t n = towns.rows();
  rt::Value more = rt::Value::cell(n + 1, 8);
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < 8; ++c) more.set_cell(r + c * (n + 1), towns.cell_at(r + c * n));
  more.set_cell(n, Value("Typo"));
  more.set_cell(n + 3 * (n + 1), Value(1000.0));
  rt::matfile::save(db, {{"ColorMaps", file.field("ColorMaps")},
                         {"Towns", more},
                         {"Version", file.field("Version")}});
  command("preTOWN", "Typo");
  EXPECT_EQ(boxes, std::vector<std::string>{"Town Typo in Gnomara database (" + db +
                                            ") lies at latitude 1000°, outside -90° to 90° ... "
                                            "Aborting."});
  EXPECT_EQ(hg::getappdata(fig, "Latitude"), Value(90.0));
  EXPECT_EQ(hg::getappdata(fig, "Ville").str(), "North Pole");
  gn::set_errordialog_hook({});
}

}  // namespace
