// The factor by pixel count: the count of free pixels, the text of each projection, and the
// measure run from the key £ of a real main window with the window's pictures played by the
// test (the measuring window inspected while it is up, and gone on every path).
#include "projections/pixelfactor.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "platform/runtime/errors.hpp"
#include "projections/snapshot_testutil.hpp"
#include "ui/appdata.hpp"
#include "ui/windowpictures.hpp"

namespace {

using gn::getappdata1;

// A rows x columns picture whose first `dark` pixels (column-major) are black, the rest white.
rt::Value picture(std::size_t rows, std::size_t cols, std::size_t dark) {
  rt::Value p = rt::Value::zeros({rows, cols, 3}, rt::ClassId::UInt8);
  std::uint8_t* d = p.mutable_typed_data<std::uint8_t>();
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t i = dark; i < rows * cols; ++i) d[i + c * rows * cols] = 255;
  return p;
}

TEST(PixelFactor, EveryPixelThatIsNotPureBlackIsFree) {
  rt::Value p = picture(4, 5, 8);
  EXPECT_EQ(gn::countfreepixels(p), 12u);
  // Dark but not black: one unit of blue on a black pixel.
  p.mutable_typed_data<std::uint8_t>()[2 * 20 + 1] = 1;
  EXPECT_EQ(gn::countfreepixels(p), 13u);
  rt::Value d = rt::Value::zeros({2, 2, 3});
  d.set(3 + 4, 0.01);  // green of the last pixel
  EXPECT_EQ(gn::countfreepixels(d), 1u);
  EXPECT_THROW(gn::countfreepixels(rt::Value::zeros({3, 3})), rt::RuntimeError);
}

TEST(PixelFactor, TextOfEachProjection) {
  struct Case {
    const char* type;
    double va;
    const char* text;
  };
  for (const Case& c : {Case{"stereography", 1, "Projection: Stereography \nFactor: 100.00 %"},
                        Case{"stereography2", 0.123456, "Projection: Stereography \nFactor: 12.35 %"},
                        Case{"equivalent", 0, "Projection: Equivalent \nSky Factor: 0.00 %"},
                        Case{"orthographic", 0.5, "Projection: Orthographic \nView Factor: 50.00 %"}})
    EXPECT_EQ(gn::pixelfactortext(c.type, c.va), c.text) << c.type;
}

struct PixelFactorMeasure : gn::testing::SnapshotWindowTest {
  // The pictures the window gives, one per capture; each capture looks at the window first.
  std::vector<rt::Value> frames;
  std::vector<std::string> seen;  // what each capture found
  void SetUp() override {
    SnapshotWindowTest::SetUp();
    gn::set_picture_hooks({[this](hg::Handle w) {
                             look(w);
                             if (frames.empty()) throw rt::RuntimeError("The picture failed.");
                             rt::Value p = frames.front();
                             frames.erase(frames.begin());
                             return p;
                           },
                           {},
                           {}});
  }
  void TearDown() override { gn::set_picture_hooks({}); }
  void look(hg::Handle w) {
    const hg::Handle ax = hg::findall(w, {{"Type", rt::Value("axes")}}).at(0);
    const std::vector<hg::Handle> outside = hg::findall(ax, {{"Tag", rt::Value("outside")}});
    const std::vector<hg::Handle> masks = hg::findall(ax, {{"Tag", rt::Value("masks")}});
    std::string s = hg::get_string(w, "Tag") + " " + hg::get_string(w, "WindowStyle") + " " +
                    std::to_string(outside.size()) + " outside";
    for (const hg::Handle o : outside)
      s += " " + std::to_string(hg::get(o, "XData").numel());
    for (const hg::Handle m : masks)
      s += hg::get(m, "FaceColor") == rt::Value::row({0, 0, 0}) ? " black mask " : " mask ";
    for (const hg::Handle m : masks) s += hg::get_string(m, "Visible");
    seen.push_back(s);
  }
  // The measure run by the key, the text of the box it shows (closed by the test).
  std::string shown;
  std::string boxtitle;
  void answer() {
    app.whenWaiting([this] {
      const std::vector<hg::Handle> figs = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
      const hg::Handle box = figs.front();
      boxtitle = hg::get_string(box, "Name");
      const rt::Value text =
          hg::get(hg::findall(box, {{"Tag", rt::Value("MessageBox")}}).at(0), "String");
      for (std::size_t i = 0; i < text.numel(); ++i)
        shown += (i ? "|" : "") + text.cell_at(i).str();
      app.close(box);
    });
  }
};

TEST_F(PixelFactorMeasure, NothingForASceneWithoutTriangles) {
  EXPECT_EQ(gn::computefactorbypixels(fig), std::nullopt);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(count("ComputeFactorByPixels"), 0u);
}

TEST_F(PixelFactorMeasure, FreeShareOfTheDiscWithAndWithoutTheMasks) {
  hg::setappdata(fig, "ProjectionType", rt::Value("orthographic"));
  prisms({rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}})}, {0, 0, 1});
  frames = {picture(10, 10, 70), picture(10, 10, 20)};
  answer();
  const std::optional<double> va = gn::computefactorbypixels(fig);
  ASSERT_TRUE(va.has_value());
  EXPECT_DOUBLE_EQ(*va, 30.0 / 80.0);
  EXPECT_EQ(shown, "Projection: Orthographic|View Factor: 37.50 %");
  EXPECT_EQ(boxtitle, "Pixel/Capture Factor");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "ComputeFactorByPixels modal 4 outside 184 184 184 184 black mask on");
  EXPECT_EQ(seen[1], "ComputeFactorByPixels modal 4 outside 184 184 184 184 black mask off");
  EXPECT_EQ(count("ComputeFactorByPixels"), 0u);
}

TEST_F(PixelFactorMeasure, ADiscWithoutAFreePixelGivesAnErrorNotNaN) {
  prisms({rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}})}, {0, 0, 1});
  frames = {picture(10, 10, 100), picture(10, 10, 100)};
  answer();
  EXPECT_EQ(gn::computefactorbypixels(fig), std::nullopt);
  EXPECT_EQ(boxtitle, "Pixel/Capture Factor");
  EXPECT_NE(shown.find("no free pixel"), std::string::npos) << shown;
  EXPECT_EQ(count("ComputeFactorByPixels"), 0u);
}

TEST_F(PixelFactorMeasure, TheMeasuringWindowIsClosedWhenThePictureFails) {
  prisms({rt::Matrix({{6, -4}, {12, -4}, {12, 4}, {6, 4}})}, {0, 0, 1});
  frames = {picture(10, 10, 50)};  // the second capture fails
  EXPECT_THROW(gn::computefactorbypixels(fig), rt::RuntimeError);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(count("ComputeFactorByPixels"), 0u);
  // From the key the failure is reported, and the window is gone all the same.
  frames = {};
  app.key(fig, 163);
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(count("ComputeFactorByPixels"), 0u);
  EXPECT_FALSE(app.takeErrors().empty());
}

}  // namespace
