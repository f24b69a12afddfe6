/*
 * Checks the chart background by drawing it into headless axes and finding the resulting objects
 * again by tag and type. The cases cover the number of lines at a middle latitude, the day axis
 * for both cut months, hidden objects, and the night outlines at the equator with the horizon at
 * the pole. Each drawing goes to its own axes, since drawisochronal adds objects and counts would
 * mix.
 */
#include "maps/isochronalchart.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "platform/graphics/testing/headless_app.hpp"

namespace {

class IsochronalChart : public ::testing::Test {
 protected:
  hg::HeadlessApp app;
  hg::Handle ha = hg::axes(hg::figure());

  static rt::Value props(bool grid, bool sunheight) {
    rt::Value p = rt::Value::structure();
    p.set_field("grid", grid ? 1 : 0);
    p.set_field("sunheight", sunheight ? 1 : 0);
    p.set_field("nightcolor", rt::Value::row({0.2, 0.2, 0.4}));
    p.set_field("period", rt::Value::row({0, 24, 0, 365}));
    return p;
  }
  std::vector<hg::Handle> tagged(const char* tag, const char* type) {
    return hg::findall(ha, {{"Tag", tag}, {"Type", type}});
  }
  std::set<std::string> labels() {
    std::set<std::string> s;
    for (hg::Handle h : tagged("sunheight", "text")) s.insert(hg::get_string(h, "String"));
    return s;
  }
  // Smallest and largest element; the value must not be empty, because both iterators are
  // dereferenced.
  static std::pair<double, double> range(const rt::Value& v) {
    const std::vector<double> d = v.to_doubles();
    return {*std::min_element(d.begin(), d.end()), *std::max_element(d.begin(), d.end())};
  }
};

TEST_F(IsochronalChart, AtLatitude45TheSunNeverReaches70Degrees) {
  gn::drawisochronal(ha, 45, 6, props(true, true));
  EXPECT_EQ(labels(), (std::set<std::string>{"10°", "20°", "30°", "40°", "50°", "60°"}));
  // Six visible heights, 10 to 60, with four mirrored lines each. The horizon has its own tag and
  // is not counted.
  EXPECT_EQ(tagged("sunheight", "line").size(), 24u);
  const std::vector<hg::Handle> horizon = tagged("sunheight0", "line");
  ASSERT_EQ(horizon.size(), 4u);
  // The first horizon line (the morning of the rising half-year) runs 182.5 .. 365.
  const auto [d0, d1] = range(hg::get(horizon.back(), "YData"));
  EXPECT_NEAR(d0, 182.5, 1e-6);
  EXPECT_NEAR(d1, 365, 1e-6);
  EXPECT_EQ(tagged("night", "patch").size(), 4u);
  EXPECT_EQ(tagged("hourline", "line").size(), 24u);
  // Thirteen lines, since the 21st of the cut month appears at both ends of the year.
  EXPECT_EQ(tagged("dateline", "line").size(), 13u);
  // Labels lie on the morning lines, in front of everything.
  for (hg::Handle h : tagged("sunheight", "text")) {
    const rt::Value pos = hg::get(h, "Position");
    EXPECT_GT(pos[0], 0);
    // Only the morning line gets a label, so no label lies past noon.
    EXPECT_LT(pos[0], 12);
    EXPECT_EQ(pos[2], 50);
  }
}

TEST_F(IsochronalChart, DayAxisFromTheCutMonth) {
  gn::drawisochronal(ha, 45, 6, props(true, true));
  EXPECT_EQ(hg::get(ha, "YLim"), rt::Value::row({0, 366}));
  const rt::Value t6 = hg::get(ha, "YTick");
  ASSERT_EQ(t6.numel(), 13u);
  EXPECT_EQ(t6[0], 0);
  EXPECT_EQ(t6[12], 365);
  EXPECT_EQ(hg::get(ha, "YTickLabel").cellstr_items().front(), "21-Jun");

  const hg::Handle hb = hg::axes(hg::figure());
  gn::drawisochronal(hb, 45, 12, props(true, true));
  // The axis starts at 182.5 and is 366 days long, which ends it at 548.5.
  EXPECT_EQ(hg::get(hb, "YLim"), rt::Value::row({182.5, 548.5}));
  EXPECT_EQ(hg::get(hb, "YTick")[0], 182.5);
  EXPECT_EQ(hg::get(hb, "YTickLabel").cellstr_items().front(), "21-Dec");
}

TEST_F(IsochronalChart, HiddenGridAndSunHeightsStillExist) {
  gn::drawisochronal(ha, 45, 6, props(false, false));
  std::size_t grid = 0;
  for (const char* tag : {"hourline", "dateline"})
    for (hg::Handle h : tagged(tag, "line")) {
      EXPECT_EQ(hg::get_string(h, "Visible"), "off");
      ++grid;
    }
  // 24 hour lines and 13 date lines: hiding changes visibility, not the number of objects.
  EXPECT_EQ(grid, 37u);
  for (hg::Handle h : hg::findall(ha, {{"Tag", "sunheight"}}))
    EXPECT_EQ(hg::get_string(h, "Visible"), "off");
  for (hg::Handle h : tagged("sunheight0", "line")) EXPECT_EQ(hg::get_string(h, "Visible"), "on");
}

TEST_F(IsochronalChart, NightZonesByLatitude) {
  gn::drawisochronal(ha, 0, 6, props(true, true));
  std::set<std::pair<double, double>> xs;
  for (hg::Handle h : tagged("night", "patch")) {
    const rt::Value v = hg::get(h, "Vertices");
    const auto r = range(rt::Value::column({v.at(0, 0), v.at(1, 0), v.at(2, 0), v.at(3, 0)}));
    // The four patches share two hour ranges. Rounding to six decimals lets the set merge ranges
    // that differ only by floating-point noise.
    xs.insert({std::round(r.first * 1e6) / 1e6, std::round(r.second * 1e6) / 1e6});
    EXPECT_EQ(v.at(0, 2), 10);
  }
  EXPECT_EQ(xs, (std::set<std::pair<double, double>>{{-18, 6}, {18, 42}}));

  const hg::Handle hp = hg::axes(hg::figure());
  gn::drawisochronal(hp, 90, 6, props(true, true));
  const std::vector<hg::Handle> horizon = hg::findall(hp, {{"Tag", "sunheight0"}});
  ASSERT_EQ(horizon.size(), 4u);
  const auto [d0, d1] = range(hg::get(horizon.back(), "YData"));
  // At the pole the sun's height equals its declination, so the horizon is crossed at every hour
  // on the equinox, day 273.75.
  EXPECT_NEAR(d0, 273.75, 1e-6);
  EXPECT_NEAR(d1, 273.75, 1e-6);
  const auto [h0, h1] = range(hg::get(horizon.back(), "XData"));
  EXPECT_NEAR(h0, 0, 1e-6);
  EXPECT_NEAR(h1, 12, 1e-6);
}

}  // namespace
