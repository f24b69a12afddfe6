// Display settings travel with the model: saved with it, back when it is opened, and the
// skyline drawn again on the sun chart.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "app/startup.hpp"
#include "commands/commands_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "settings/skyline.hpp"

namespace {

using ModelSettings = gn::testing::CommandsTest;

TEST_F(ModelSettings, ComeBackWhenTheModelIsOpened) {
  const rt::Value skyline = rt::Value::matrix(3, 2, {0, 180, 360, 10, 40, 10});
  rt::Value views = rt::Value::cell(1, 7);
  views.set_cell(0, rt::Value("plan"));
  views.set_cell(5, rt::Value::row({-10, 10}));
  views.set_cell(6, rt::Value::row({-5, 5}));
  rt::Value palette = hg::getappdata(fig, "ColorMapColors");
  palette.set(0, 0.25);
  const struct {
    const char* key;
    rt::Value value;
  } keys[] = {{"Skyline", skyline},
              {"SavedViews", views},
              {"ColorMapColors", palette},
              {"BackGroundColor", rt::Value::row({0.2, 0.2, 0.2})},
              {"MaskPrecision", rt::Value(20.0)},
              {"LineColor", rt::Value::row({0, 0.5, 1})},
              {"AntiAliasing", rt::Value(2.0)}};
  for (const auto& k : keys) hg::setappdata(fig, k.key, k.value);
  const std::filesystem::path file = app.home() / "site.gnomara";
  ASSERT_EQ(gn::gnomarasave(fig, file.string()), 1);

  gn::install_mainwindow_defaults();
  const hg::Handle other = gn::createmainwindow();
  std::vector<std::string> boxes;
  gn::testing::closemessagebox(app, boxes);
  const double status = gn::gnomaraopen(other, file.string());
  for (const std::string& b : boxes) ADD_FAILURE() << b;
  ASSERT_EQ(status, 0);
  for (const auto& k : keys) EXPECT_EQ(hg::getappdata(other, k.key), k.value) << k.key;
  EXPECT_EQ(hg::get(other, "Color").to_doubles(), (std::vector<double>{0.2, 0.2, 0.2}));
  // The skyline of the file is on the chart: 181 + 181 outline points and the horizon.
  const hg::Handle patch = hg::getappdata(other, "handles").field("maskSL").scalar();
  const rt::Value v = hg::get(patch, "Vertices");
  ASSERT_EQ(v.rows(), 181u + 181u + 361u);
  EXPECT_EQ(v.at(0, 2), gn::kSkylineDepth);
  EXPECT_TRUE(app.errors().empty()) << app.errors().front();
  gn::set_mainwindow_defaults({});
}

// A model whose skyline is still the new window's opens as a new window looks: no skyline on
// the chart (it shows once the user edits it); one the user set is drawn.
TEST_F(ModelSettings, TheNewWindowsSkylineIsNotDrawnWhenAModelOpens) {
  const std::filesystem::path file = app.home() / "plain.gnomara";
  ASSERT_EQ(hg::getappdata(fig, "Skyline"), gn::initialskyline());
  ASSERT_EQ(gn::gnomarasave(fig, file.string()), 1);
  gn::install_mainwindow_defaults();
  const hg::Handle other = gn::createmainwindow();
  const hg::Handle patch = hg::getappdata(other, "handles").field("maskSL").scalar();
  gn::updateskyline(other);  // drawn, as after an edit in that window
  ASSERT_GT(hg::get(patch, "Vertices").rows(), 0u);
  std::vector<std::string> boxes;
  gn::testing::closemessagebox(app, boxes);
  ASSERT_EQ(gn::gnomaraopen(other, file.string()), 0);
  EXPECT_TRUE(hg::get(patch, "Vertices").isempty()) << "as in a new window";
}

}  // namespace
