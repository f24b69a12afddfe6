/*
 * Checks the readers of typed latitudes, dates and times on tables of answers, then the site
 * commands on a main window. The command tests run a control found by tag and label, then compare
 * the window's stored keys, the modified mark and whether a refresh was asked for. Since a dialog
 * holds up the command that opens it, its answer is arranged before the command runs.
 */
#include "commands/sitecommands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "config/towndb.hpp"
#include "platform/runtime/dates.hpp"
#include "solar/dawndusk.hpp"
#include "solar/daynumbering.hpp"
#include "sunchart/slidersrefresh.hpp"

namespace {

// The list reader takes the first number and works out sums: "45 30" gives 45 and "40+5" gives 45.
// A text that neither reader understands, such as a function call, gives no latitude.
TEST(TypedLatitude, NumbersAreLimitedAndDegreesMinutesAreReadOtherwise) {
  struct Case {
    const char* answer;
    std::optional<double> latitude;
  };
  const std::vector<Case> cases = {
      {"95", 90},         {"-120", -90},
      {"45 30", 45},      {"12.5", 12.5},
      {"40+5", 45},       {"45°30' S", -45.5},
      {"45°30' N", 45.5}, {"north", std::nullopt},
      {"", std::nullopt}, {"system('x')", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> l = gn::typedlatitude(c.answer);
    ASSERT_EQ(l.has_value(), c.latitude.has_value()) << c.answer;
    if (l) {
      EXPECT_NEAR(*l, *c.latitude, 1e-9) << c.answer;
    }
  }
}

// 2000 and 2024 are leap years and 1900 is not, yet 1 March must be day 60 in all of them. The
// last three dates fail on the day, the month and the length of the text.
TEST(DayNumber, DaysFollowAYearOf365Days) {
  struct Case {
    const char* date;
    std::optional<double> day;
  };
  const std::vector<Case> cases = {
      {"29/02/2024", 60},           {"01/03/2024", 60},           {"01/03/2023", 60},
      {"28/02/2024", 59},           {"31/12/2024", 365},          {"31/12/2023", 365},
      {"15/01/2000", 15},           {"01/03/1900", 60},           {"01/03/2000", 60},
      {"xx/01/2024", std::nullopt}, {"01/13/2024", std::nullopt}, {"1/1/2024", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> d = gn::daynumber365(c.date);
    ASSERT_EQ(d.has_value(), c.day.has_value()) << c.date;
    if (d) {
      EXPECT_EQ(*d, *c.day) << c.date;
    }
  }
}

// 23:59 is 179.75 degrees and 00:10 is -177.5, so both end at the limits of 100 and -100. An empty
// part on either side of the colon gives nothing.
TEST(TypedTime, HoursAndMinutesGiveTheHourAngleWithinDawnAndDusk) {
  struct Case {
    const char* answer;
    std::optional<double> sigma;
  };
  const std::vector<Case> cases = {
      {"12:00", 0},          {"13:30", 22.5},
      {"06:00", -90},        {"23:59", 100},  // dusk at 100
      {"00:10", -100},       {"1200", std::nullopt},
      {"12:", std::nullopt}, {":30", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> s = gn::typedhourangle(c.answer, -100, 100);
    ASSERT_EQ(s.has_value(), c.sigma.has_value()) << c.answer;
    if (s) {
      EXPECT_NEAR(*s, *c.sigma, 1e-9) << c.answer;
    }
  }
}

using SiteCommands = gn::testing::CommandsTest;

// Covers two rules at once: 95 is limited to 90, and the stored town name is cleared.
TEST_F(SiteCommands, ATypedLatitudeReplacesTheTownName) {
  hg::setappdata(fig, "Ville", rt::Value("Lyon"));
  answerDialog("95");
  EXPECT_TRUE(run(item("latitude")));
  EXPECT_EQ(key("Latitude"), rt::Value(90));
  EXPECT_TRUE(key("Ville").isempty());
  EXPECT_TRUE(modified());
}

// Two ways out of the same dialog, an answer that cannot be read and the Cancel button, must both
// skip the refresh and leave the latitude alone.
TEST_F(SiteCommands, AnUnreadableOrCancelledLatitudeChangesNothing) {
  const rt::Value before = key("Latitude");
  answerDialog("north");
  EXPECT_FALSE(run(item("latitude")));
  app.whenWaiting([this] { app.click(app.byTag("Cancel")); });
  EXPECT_FALSE(run(item("latitude")));
  EXPECT_EQ(key("Latitude"), before);
  EXPECT_FALSE(modified());
}

TEST_F(SiteCommands, APresetNamesTheLatitude) {
  EXPECT_TRUE(run(item("preL", "Tropic of Capricorn")));
  EXPECT_EQ(key("Latitude"), rt::Value(-23.5));
  EXPECT_EQ(key("Ville"), rt::Value("Tropic of Capricorn"));
}

// At -170 the sun is down on a winter day at 45 N. The hour must move to dawn and the preset date
// must stay exact; limiting the date first would pull it away from -23.5.
TEST_F(SiteCommands, ADeclinationPresetKeepsTheHourBetweenDawnAndDusk) {
  hg::setappdata(fig, "Latitude", rt::Value(45));
  hg::setappdata(fig, "sigmaS", rt::Value(-170));
  run(item("preD", "Winter solstice"));
  const gn::DawnDusk dd = gn::aubecrepuscule(45, -23.5);
  EXPECT_NEAR(key("sigmaS").scalar(), dd.sigma1, 1e-6);
  EXPECT_NEAR(key("tauS").scalar(), -23.5, 1e-6);
  EXPECT_TRUE(modified());
}

// The longest day at 45 N: the time slider spans its dawn to its dusk.
void longestday(hg::Handle fig) {
  hg::setappdata(fig, "Latitude", rt::Value(45));
  hg::setappdata(fig, "tauS", rt::Value(23.5));
  // The keys were stored directly, with no command to refresh the sliders, and the time commands
  // read the slider's ends.
  gn::updatesliders(fig);
}

TEST_F(SiteCommands, TimePresetsTakeTheSliderEndsAndNoon) {
  longestday(fig);
  const gn::DawnDusk dd = gn::aubecrepuscule(45, 23.5);
  const hg::Handle slider = control("timeslider");
  // Confirms the slider's ends first, since the presets below take their values from them.
  ASSERT_EQ(hg::get_double(slider, "Min"), dd.sigma1);
  ASSERT_EQ(hg::get_double(slider, "Max"), dd.sigma2);
  struct Case {
    const char* label;
    double sigma;
  };
  for (const Case& c : {Case{"Sunrise", dd.sigma1}, Case{"Sunset", dd.sigma2}, Case{"Noon", 0}}) {
    run(item("preT", c.label));
    EXPECT_NEAR(key("sigmaS").scalar(), c.sigma, 1e-9) << c.label;
  }
}

TEST_F(SiteCommands, ATypedTimeIsLimitedToTheDay) {
  longestday(fig);
  answerDialog("23:59");
  EXPECT_TRUE(run(item("heure")));
  EXPECT_NEAR(key("sigmaS").scalar(), gn::aubecrepuscule(45, 23.5).sigma2, 1e-9);
  // Clears the modified mark left by the first answer, so the check below speaks for the refused
  // one alone.
  saved();
  answerDialog("noon");
  EXPECT_FALSE(run(item("heure")));
  EXPECT_FALSE(modified());
}

// Takes a name from the database itself, so the test does not depend on a given town being listed.
TEST_F(SiteCommands, ATownOfTheMenuGivesItsLatitudeAltitudeAndName) {
  const gn::TownList towns = gn::loadtowndb();
  ASSERT_FALSE(towns.town.empty());
  const std::string name = towns.town.back();
  const std::optional<gn::Town> t = gn::loadtowndb(name);
  ASSERT_TRUE(t);
  EXPECT_TRUE(run(item("preTOWN", name)));
  EXPECT_EQ(key("Ville"), rt::Value(name));
  EXPECT_EQ(key("Latitude"), rt::Value(t->latitude));
  EXPECT_EQ(key("Altitude"), rt::Value(t->altitude));
  EXPECT_TRUE(modified());
}

}  // namespace

namespace {

TEST_F(SiteCommands, TheLatitudeMenuOpensTheConfigurationWindow) {
  const std::vector<hg::Handle> entries = hg::findall(fig, {{"Tag", rt::Value("config")}});
  ASSERT_EQ(entries.size(), 1u);
  const hg::Handle latitude_menu = hg::get_double(control("latitudeT"), "UIContextMenu");
  EXPECT_EQ(hg::get_double(entries[0], "Parent"), latitude_menu);
  EXPECT_EQ(hg::get_string(entries[0], "Label"), "Configuration");
  ::testing::internal::CaptureStdout();
  app.click(entries[0]);
  const std::string console = ::testing::internal::GetCapturedStdout();
  // The console names a tag that has no command with these words, so their absence shows that the
  // entry is wired.
  EXPECT_EQ(console.find("fonction inconnue"), std::string::npos) << console;
  const std::vector<hg::Handle> windows =
      hg::findall(hg::kRoot, {{"Tag", rt::Value("GnomaraConfig")}});
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(hg::get_string(windows[0], "Visible"), "on");
  EXPECT_FALSE(modified());
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(SiteCommands, TodayAndNowFromTheDateAndTimeMenus) {
  run(item("currentdate"));
  const std::optional<double> day =
      gn::daynumber365(rt::dates::datestr(rt::dates::now(), "dd/mm/yyyy"));
  ASSERT_TRUE(day.has_value());
  // The expected value is the unlimited declination, so this holds while the sun is up today at
  // the window's stored hour.
  EXPECT_NEAR(key("tauS").scalar(), gn::jourtau(*day), 1e-9);
  // The clock's time, when the sun is up at this hour; otherwise the hour stays.
  const hg::Handle slider = control("timeslider");
  const double before = key("sigmaS").scalar();
  run(item("currenttime"));
  // Read with the same slider ends as the command, after the date has moved them. One clock minute
  // is 0.25 degree, so the 0.5 below leaves room for a change of minute.
  const std::optional<double> now =
      gn::typedhourangle(rt::dates::datestr(rt::dates::now(), "HH:MM"),
                         hg::get_double(slider, "Min"), hg::get_double(slider, "Max"));
  if (now)
    EXPECT_NEAR(key("sigmaS").scalar(), *now, 0.5);  // a minute may pass meanwhile
  else
    EXPECT_EQ(key("sigmaS").scalar(), before);
}

TEST_F(SiteCommands, TheDateMenuTakesTheDayChosenInTheCalendar) {
  gn::testing::answerCalendar(app, "Jun", "21");
  run(item("date"));
  // 2023 stands for whatever year the calendar shows: 21 June is day 172 there, and in a leap year
  // 173 less one.
  EXPECT_NEAR(key("tauS").scalar(), gn::jourtau(*gn::daynumber365("21/06/2023")), 1e-3);
}

}  // namespace
