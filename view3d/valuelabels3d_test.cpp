// The value labels of the maps of a 3D window: their texts, where they stand, what they skip,
// and the total energy on the console.
#include "view3d/valuelabels3d.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matrix.hpp"
#include "ui/colours.hpp"

namespace {

TEST(ValueLabel3D, TextsOfEveryMapKind) {
  struct Case {
    double va, atot;
    const char* projection;
    double type, imean;
    const char* text;
  };
  for (const Case& c : {
           Case{1000, 12, "stereography", 2, 0, " 1000.0 kWh \n (12.0 m²) "},
           {1000.5, 12, "stereography", 2, 0, " 1.0 MWh \n (12.0 m²) "},
           {700, 100, "stereography", 2, 1, " 700.0^{(m)} kWh \n (100.0 m²) "},
           {30.5, 4, "stereography", 1, 0, " 30:30 \n (4.0 m²) "},
           {50, 4, "stereography", 1, 1, " 2 days 2:00^{(m)} \n (4.0 m²) "},
           {48, 4, "stereography", 1, 0, " 2 days \n (4.0 m²) "},
           {37.26, 4, "equivalent", 1, 1, " 37.3% "},
       })
    EXPECT_EQ(gn::valuelabel3d(c.va, c.atot, c.projection, c.type, c.imean), c.text) << c.text;
}

// A 3D window of two horizontal energy maps of 100 m² each, 7 and 4 kWh/m², and the z limits
// of a 4 m high scene.
struct ValueLabels3D : ::testing::Test {
  hg::HeadlessApp app;
  hg::Handle fig = hg::figure({{"Tag", "Gnomara3D"}});
  hg::Handle ax = hg::axes(fig);
  std::vector<hg::Handle> maps;
  void SetUp() override {
    hg::setappdata(fig, "axes3D", rt::Value(ax));
    hg::setappdata(fig, "ProjectionType", rt::Value("stereography"));
    hg::setappdata(fig, "IsochronalMapType", rt::Value(2.0));
    hg::setappdata(fig, "IsochronalMapMean", rt::Value(0.0));
    hg::setappdata(fig, "BackGroundColor", rt::Value::row({0, 0, 0}));
    maps = {square(0, 7), square(20, 4)};
    hg::line(ax, {{"XData", rt::Value::row({0, 0})},
                  {"YData", rt::Value::row({0, 0})},
                  {"ZData", rt::Value::row({0, 4})}});
  }
  hg::Handle square(double x0, double value) const {
    const rt::Matrix v({{x0, 0, 0}, {x0 + 10, 0, 0}, {x0 + 10, 10, 0}, {x0, 10, 0}});
    const hg::Handle h =
        gn::patchopengl(rt::Matrix({{1, 2, 3}, {1, 3, 4}}).to_value(), v.to_value(), ax);
    hg::set(h, {{"Tag", "Hmesh"}, {"CData", rt::Matrix(3, 2, value).to_value()}});
    return h;
  }
  std::vector<hg::Handle> labels(const char* type) const {
    return hg::findall(ax, {{"Tag", rt::Value("DisplayValue")}, {"Type", rt::Value(type)}});
  }
  std::string run(const std::string& mode) const {
    ::testing::internal::CaptureStdout();
    gn::updatedisplayvalues3d(fig, mode);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(ValueLabels3D, EnergyLabelsAndTheirTotal) {
  EXPECT_EQ(run(""), "Total energy (all surfaces): 1.1 MWh\n");
  const std::vector<hg::Handle> texts = labels("text");
  ASSERT_EQ(texts.size(), 2u);
  std::vector<std::string> first;
  for (hg::Handle t : texts) first.push_back(hg::get(t, "String").cell_at(0).str());
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{" 400.0 kWh ", " 700.0 kWh "}));
  for (hg::Handle t : texts) {
    EXPECT_EQ(hg::get(t, "String").cell_at(1).str(), " (100.0 m²) ");
    EXPECT_EQ(hg::get(t, "Color"), rt::Value::row({1, 1, 1}));  // white on black
    EXPECT_EQ(hg::get(t, "FontSize"), rt::Value(9.0));
  }
  // The lines rise from the middle of each map by a tenth of the 4 m scene.
  for (hg::Handle l : labels("line")) {
    const rt::Value z = hg::get(l, "ZData");
    EXPECT_NEAR(z[1] - z[0], 0.4 * 1.01, 1e-9);  // the limits hold 1 % more than the scene
    const double x = hg::get(l, "XData")[0];
    EXPECT_TRUE(x == 5 || x == 25) << x;
  }
}

TEST_F(ValueLabels3D, UpdateDeleteAndSkippedMaps) {
  EXPECT_EQ(run("update"), "");  // none shown: none made
  EXPECT_TRUE(labels("text").empty());
  hg::set(maps[1], "Visible", "off");  // a hidden map: no label and nothing to the total
  EXPECT_EQ(run(""), "Total energy (all surfaces): 700.0 kWh\n");
  EXPECT_EQ(labels("text").size(), 1u);
  hg::set(maps[1], "Visible", "on");
  hg::set(maps[0], "CData", rt::Value());  // no values
  EXPECT_EQ(run("update"), "Total energy (all surfaces): 400.0 kWh\n");
  EXPECT_EQ(labels("line").size(), 1u);
  // "delete" removes them and fits the limits again, also without any label.
  hg::set(ax, "XLim", rt::Value::row({-100, 100}));
  run("delete");
  EXPECT_TRUE(labels("text").empty());
  run("delete");
  EXPECT_NEAR(hg::get(ax, "XLim")[1], 30 + 0.15, 1e-9);
  // Factor maps: a mean, no total.
  hg::setappdata(fig, "ProjectionType", rt::Value("orthographic"));
  EXPECT_EQ(run(""), "");
  EXPECT_EQ(hg::get(labels("text").front(), "String"), rt::Value(" 4.0% "));
  // A main window is left as it is.
  hg::set(fig, "Tag", "Gnomara");
  run("delete");
  EXPECT_EQ(labels("text").size(), 1u);
}

}  // namespace
