// The title box of a 3D window: which title, its text piece by piece, its lines in a narrow
// window, its colours and its visibility.
#include "view3d/title3d.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "ui/titlebox.hpp"

namespace {

// Dates are day numbers counted from 21 December, so 90 reads 21-Mar and 274 reads 21-Sep in the
// expected titles. Hours are decimal: 18.5 is 18:30.
rt::Value period(double date1, double date2, double hour1, double hour2) {
  rt::Value p = rt::Value::structure();
  p.set_field("date1", rt::Value(date1));
  p.set_field("date2", rt::Value(date2));
  p.set_field("hour1", rt::Value(hour1));
  p.set_field("hour2", rt::Value(hour2));
  return p;
}

// A 3D window of 400 x 300 pixels showing sunny hours at Lyon as means per day.
struct Title3D : ::testing::Test {
  // Must stay ahead of fig: members are built in declaration order, and fig's initialiser already
  // makes a figure.
  hg::HeadlessApp app;
  hg::Handle fig = hg::figure(
      {{"Tag", "Gnomara3D"}, {"Units", "pixels"}, {"Position", rt::Value::row({1, 1, 400, 300})}});
  hg::Handle frame = NAN, text = NAN;
  // Runs before each test and again for each case of SunMapTitlePieces, so it writes the whole
  // record anew; frame and text then refer to the newest pair.
  void SetUp() override {
    const rt::Value pair = gn::createtitlepair(fig, "gnomara3d('Title')");
    frame = pair[0], text = pair[1];
    const std::pair<const char*, rt::Value> keys[] = {
        {"title", pair},
        {"ComputeVisibility", rt::Value(0.0)},
        {"ismesh", rt::Value(2.0)},
        {"ProjectionType", rt::Value("stereography")},
        {"ViewPointPosition", rt::Value::row({3, 4, 1.6})},
        {"VisibilityPlanHeight", rt::Value(0.0)},
        {"IsochronalMapType", rt::Value(1.0)},
        {"IsochronalMapMean", rt::Value(1.0)},
        {"Period", period(90, 274, 8, 18.5)},
        {"DateCutPeriod", rt::Value(12.0)},
        {"OneDayPeriod", rt::Value(0.0)},
        {"Ville", rt::Value("Lyon")},
        {"Latitude", rt::Value(45.75)},
        {"NorthAngle", rt::Value(12.0)},
        {"Altitude", rt::Value(0.0)},
        {"FortranGridSizeIso", rt::Value(0.25)},
        {"FortranGridSize", rt::Value(100.0)},
        {"ComputeInProjection", rt::Value(0.0)},
        {"tauS", rt::Value(0.0)},
        {"sigmaS", rt::Value(0.0)},
        {"BackGroundColor", rt::Value::row({1, 1, 1})},
        {"ShowTitle", rt::Value(1.0)}};
    for (const auto& [k, v] : keys) hg::setappdata(fig, k, v);
  }
  void set(const char* k, const rt::Value& v) const { hg::setappdata(fig, k, v); }
  std::string title(bool nomap = false) const {
    return gn::titletext3d(fig, nomap).value_or("<none>");
  }
};

// Follows from the fixture's record: 45.75 is 45° 45', days 90 to 274 count both ends (274 - 90 +
// 1 = 185) and a grid step of 0.25 hours is 15 min.
constexpr const char* kLyon =
    "Sunny period | Lyon (45° 45' N) | 21-Mar | 21-Sep | 185 days (mean) | 08:00 18:30 | "
    "North at 12° | 15 min";

// Lines are filled piece by piece and the separator at a break is dropped. The first holds 31
// characters, and " | 21-Mar" would make it 40, over the 37 that fit; the other two hold 33 and
// 35.
TEST_F(Title3D, LyonSunMapTitleBreaksAtItsSeparatorsInA400PixelWindow) {
  EXPECT_EQ(title(), kLyon);
  gn::updatetitle3d(fig);
  // Three quarters of 400 pixels hold 37 characters of the title's font.
  EXPECT_EQ(hg::get(text, "String"), rt::Value::cellstr({"Sunny period | Lyon (45° 45' N)",
                                                         "21-Mar | 21-Sep | 185 days (mean)",
                                                         "08:00 18:30 | North at 12° | 15 min"}));
  // Both positions are left, bottom, width and height. The bound of 300 is three quarters of the
  // 400 pixels, and 200 is the window's middle.
  const rt::Value t = hg::get(text, "Position"), f = hg::get(frame, "Position");
  EXPECT_LE(t[2], 300);
  EXPECT_DOUBLE_EQ(t[0], 200 - t[2] / 2);  // centred
  EXPECT_DOUBLE_EQ(f[1] + f[3], 300 - 2);  // 2 pixels below the window's top
  EXPECT_EQ(hg::get_string(text, "Visible"), "on");
  // A wide window keeps it on one line.
  hg::set(fig, "Position", rt::Value::row({1, 1, 1400, 300}));
  // The limit is now 1050 pixels. At about 8 pixels a character the 105 characters need some 850,
  // so no break is made.
  gn::updatetitle3d(fig);
  EXPECT_EQ(hg::get(text, "String"), rt::Value(kLyon));
}

TEST_F(Title3D, SunMapTitlePieces) {
  struct Case {
    const char* name;
    // Gets the fixture just after its reset and sets only the keys in which the case differs from
    // the Lyon record.
    std::function<void(Title3D&)> change;
    const char* expected;
  };
  // In the whole-year case, days 0 to 365 would count 366 with both ends, so its expected text
  // also checks the cap at 365.
  const Case cases[] = {
      {"whole day, single day mean, no North",
       [](Title3D& t) {
         // Hours 0 to 24 read "24 hours", a one-day period shows its single date with neither a
         // day count nor the mean mark, and a north angle of 0 drops its piece.
         t.set("Period", period(90, 90, 0, 24));
         t.set("OneDayPeriod", rt::Value(1.0));
         t.set("NorthAngle", rt::Value(0.0));
       },
       "Sunny period | Lyon (45° 45' N) | 21-Mar | 24 hours | 15 min"},
      {"hours round up to the next hour, one-day period of both texts",
       [](Title3D& t) {
         // Cut to whole minutes 7.9999 would read 07:59, so the expected 08:00 proves the
         // rounding. OneDayPeriod is still 0 here: the equal dates are both written, and 90 - 90 +
         // 1 gives 1 day.
         t.set("Period", period(90, 90, 7.9999, 18));
         t.set("IsochronalMapMean", rt::Value(0.0));
       },
       "Sunny period | Lyon (45° 45' N) | 21-Mar | 21-Mar | 1 days | 08:00 18:00 | North at 12° | "
       "15 min"},
      {"a whole year counts 365 days", [](Title3D& t) { t.set("Period", period(0, 365, 8, 18.5)); },
       "Sunny period | Lyon (45° 45' N) | 21-Dec | 21-Dec | 365 days (mean) | 08:00 18:30 | "
       "North at 12° | 15 min"},
      {"N days around a date, energy with altitude, southern site without town",
       [](Title3D& t) {
         // With 7 days only the first date is written, although the period still ends at day 274.
         // The altitude 312.4 is shown in whole metres, and the sign of -33.5 becomes the letter
         // S.
         t.set("OneDayPeriod", rt::Value(7.0));
         t.set("IsochronalMapType", rt::Value(2.0));
         t.set("Altitude", rt::Value(312.4));
         t.set("Ville", rt::Value(""));
         t.set("Latitude", rt::Value(-33.5));
       },
       "Sun flux | 33° 30' S | 21-Mar | 7 days (mean) | 08:00 18:30 | North at 12° | 312 m (AMSL) "
       "| 15 min"},
      {"altitude only for energy", [](Title3D& t) { t.set("Altitude", rt::Value(312.0)); }, kLyon},
      {"sky factor in 3D space",
       [](Title3D& t) { t.set("ProjectionType", rt::Value("equivalent")); },
       "Sky factor (in 3D space) | 100x100 grid"},
      {"view factor in the projection plane",
       [](Title3D& t) {
         // Computing in the projection plane removes "(in 3D space)" from the factor title; the
         // grid piece comes from FortranGridSize, 100 in both directions.
         t.set("ProjectionType", rt::Value("orthographic"));
         t.set("ComputeInProjection", rt::Value(1.0));
       },
       "View factor | 100x100 grid"},
      {"stereo factor", [](Title3D& t) { t.set("ProjectionType", rt::Value("stereography2")); },
       "Stereo factor (in 3D space) | 100x100 grid"},
      {"unknown projection", [](Title3D& t) { t.set("ProjectionType", rt::Value("other")); },
       "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Title3D& t = *this;
    // Without this reset a case would inherit the changes of those before it, such as the southern
    // latitude or another projection.
    SetUp();
    c.change(t);
    EXPECT_EQ(title(), c.expected);
  }
}

// The steps build on one another: each changes a few keys of the same record, so their order
// matters.
TEST_F(Title3D, VisibilitySiteAndTimeAndHiddenTitles) {
  // "nomap" (the sun's time changed) gives the site and the sun's date and time.
  EXPECT_EQ(title(true), "Lyon (45° 45' N) | 21-Sep/21-Mar 12:00");
  // The visibility map wins over everything.
  set("ComputeVisibility", rt::Value(1.0));
  // The first height is VisibilityPlanHeight and the second the z of ViewPointPosition. The
  // argument true has no effect in visibility mode.
  EXPECT_EQ(title(true), "Visibility map at Z=0.0 m | Target at Z=1.6 m");
  gn::updatetitle3d(fig, "nomap");
  // On one line the title would take 25 + 3 + 17 = 45 characters, more than the 37 that fit, hence
  // two lines.
  EXPECT_EQ(hg::get(text, "String"),
            rt::Value::cellstr({"Visibility map at Z=0.0 m", "Target at Z=1.6 m"}));
  // No maps outside sun maps: the pair is hidden and not clickable, even after a new time.
  set("ComputeVisibility", rt::Value(0.0));
  set("ismesh", rt::Value(0.0));
  set("ProjectionType", rt::Value("orthographic"));
  // Visibility mode had to be switched off first, since its title would otherwise be shown
  // whatever the maps are.
  gn::updatetitle3d(fig, "nomap");
  for (hg::Handle h : {frame, text}) {
    EXPECT_EQ(hg::get_string(h, "Visible"), "off");
    EXPECT_EQ(hg::get_string(h, "HitTest"), "off");
  }
  // No maps in sun maps: the site and time.
  set("ProjectionType", rt::Value("stereography"));
  // Called without the site-and-time flag: having no maps is enough to choose this title in the
  // stereography projection.
  EXPECT_EQ(title(), "Lyon (45° 45' N) | 21-Sep/21-Mar 12:00");
}

TEST_F(Title3D, ColoursFollowTheBackgroundAndShowTitleHidesThePlacedBox) {
  struct Case {
    rt::Value background, text;
  };
  // The text takes the colour opposite to the background, while the frame takes the background
  // itself.
  for (const Case& c : {Case{rt::Value::row({0, 0, 0}), rt::Value::row({1, 1, 1})},
                        {rt::Value::row({1, 1, 1}), rt::Value::row({0, 0, 0})}}) {
    set("BackGroundColor", c.background);
    gn::updatetitle3d(fig);
    EXPECT_EQ(hg::get(text, "ForegroundColor"), c.text);
    EXPECT_EQ(hg::get(frame, "BackgroundColor"), c.background);
  }
  set("ShowTitle", rt::Value(0.0));
  // The window is widened only after the title is hidden. The text still has its three lines from
  // the loop above, so finding one line afterwards proves that the hidden box was laid out again.
  hg::set(fig, "Position", rt::Value::row({1, 1, 1400, 300}));
  gn::updatetitle3d(fig);
  EXPECT_EQ(hg::get_string(text, "Visible"), "off");
  EXPECT_EQ(hg::get_string(text, "HitTest"), "off");
  EXPECT_EQ(hg::get(text, "String"), rt::Value(kLyon));  // laid out while hidden
  EXPECT_GT(hg::get(text, "Position")[0], 0);
}

}  // namespace
