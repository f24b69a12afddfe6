/*
 * Checks the drawn sun paths through the handles that stereotrajectoiressolaires returns, on a
 * fresh headless figure for each test. The latitudes are chosen for their cases: all paths
 * crossing the horizon at 45, a straight equinox at 0, whole circles and missing paths at 70. The
 * last test calls the function repeatedly on the same axes to see that nothing piles up.
 */
#include "sunchart/sunpaths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/graphics/testing/headless_app.hpp"

namespace {

class SunPaths : public ::testing::Test {
 protected:
  // Declared first because members are built in order: the application has to exist before the
  // figure and axes are made.
  hg::HeadlessApp app;
  hg::Handle fig = hg::figure();
  hg::Handle hax = hg::axes(fig);

  // A set ignores drawing order but also merges duplicates, so handle counts are compared
  // separately where they matter.
  static std::set<std::string> texts(const std::vector<hg::Handle>& hs) {
    std::set<std::string> s;
    for (hg::Handle h : hs) s.insert(hg::get_string(h, "String"));
    return s;
  }
  static std::set<std::string> hours(int from, int to) {
    std::set<std::string> s;
    for (int h = from; h <= to; ++h) s.insert(std::to_string(h));
    return s;
  }
};

TEST_F(SunPaths, AtLatitude45EveryDayPathCrossesTheHorizon) {
  const gn::SunPathGroups g = gn::stereotrajectoiressolaires(45, hax);
  EXPECT_EQ(g[0].size(), 7u);
  EXPECT_EQ(g[1].size(), 7u);
  // Only the hours at which the sun can be up have a visible part and a label.
  EXPECT_EQ(texts(g[5]), hours(5, 19));
  // A visible hour line and its label are added together or not at all.
  EXPECT_EQ(g[4].size(), g[5].size());
  EXPECT_EQ(g[3].size(), 24u) << "every hour line has its dotted extent";
  for (hg::Handle h : g[0]) EXPECT_EQ(hg::get_string(h, "LineStyle"), ":");
  for (hg::Handle h : g[1]) EXPECT_EQ(hg::get_string(h, "LineStyle"), "-");
  // Date labels: day and month of the first date, two blanks before.
  ASSERT_FALSE(g[2].empty());
  EXPECT_EQ(hg::get_string(g[2].front(), "String"), "  21-Jun");
  for (hg::Handle h : g[2]) {
    EXPECT_LT(std::abs(hg::get(h, "Position")[1]), 0.98);
    EXPECT_EQ(hg::get_string(h, "HitTest"), "off");
    EXPECT_EQ(hg::get_string(h, "Tag"), "trajectoiresSolaires");
  }
}

TEST_F(SunPaths, AtTheEquatorTheEquinoxIsStraightAndMidnightIsMissing) {
  const gn::SunPathGroups g = gn::stereotrajectoiressolaires(0, hax);
  // At the equator the sun is up from 6 to 18 all year; the two hours on the horizon itself still
  // count as visible.
  EXPECT_EQ(texts(g[5]), hours(6, 18));
  EXPECT_EQ(g[3].size(), 23u) << "the midnight line is undefined: no extent";
  // The middle day path (declination 1.4e-15) is the line y = 0.
  const hg::Handle extent = g[0][3], visible = g[1][3];
  // Index 3 is k = 3 of the declinations. It fits both groups only because no path is skipped at
  // the equator.
  EXPECT_EQ(hg::get(extent, "XData"), rt::Value::row({-2, 2}));
  EXPECT_NEAR(hg::get(visible, "XData")[0], -1, 1e-9);
  EXPECT_NEAR(hg::get(visible, "XData")[1], 1, 1e-9);
  EXPECT_NEAR(hg::get(visible, "YData")[0], 0, 1e-9);
}

TEST_F(SunPaths, PathsThatNeverSetHaveNoDateAndThoseThatNeverRiseOnlyTheirExtent) {
  hg::set(hax, "Tag", "x");
  // At 70 N a declination above 90 - 70 = 20 never sets and one below -20 never rises. Of the
  // seven, 23.5 and 20.35 give whole circles, while -20.35 and -23.5 have no visible part.
  const gn::SunPathGroups g = gn::stereotrajectoiressolaires(70, hax);
  EXPECT_EQ(g[0].size(), 7u);
  EXPECT_LT(g[1].size(), 7u) << "winter paths never rise at 70 N";
  // Whole circles carry no date label.
  std::size_t whole = 0;
  for (hg::Handle h : g[1]) {
    const rt::Value x = hg::get(h, "XData"), y = hg::get(h, "YData");
    // The samples include both ends of the arc, so coinciding first and last points mean a full
    // turn.
    if (std::hypot(x[0] - x[x.numel() - 1], y[0] - y[y.numel() - 1]) < 1e-9) ++whole;
  }
  EXPECT_GT(whole, 0u);
  EXPECT_EQ(g[2].size(), g[1].size() - whole);
}

TEST_F(SunPaths, ACallReplacesThePathsOfTheAxes) {
  // A line with another tag in the same axes shows that the clearing goes by tag and spares the
  // other children.
  const hg::Handle other = hg::line(hax, {{"Tag", "sun"}});
  gn::stereotrajectoiressolaires(45, hax);
  const std::size_t first = hg::findall(hax, {{"Tag", "trajectoiresSolaires"}}).size();
  gn::stereotrajectoiressolaires(30, hax);
  gn::stereotrajectoiressolaires(45, hax);
  EXPECT_EQ(hg::findall(hax, {{"Tag", "trajectoiresSolaires"}}).size(), first);
  EXPECT_TRUE(hg::ishandle(other));
}

}  // namespace
