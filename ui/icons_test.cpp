/*
 * Checks captions, icon choices and the icon library against a headless window system and a
 * scratch installation. The fixture records what reaches the icon module, so a test calls seticon
 * or seticonfile and then compares the recorded codes, captions and files. The library test
 * answers each error box from a handler queued beforehand, since the box would otherwise hold up
 * the call.
 */
#include "ui/icons.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matfile.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

// Members are built in this order and destroyed in reverse, so the application outlives the
// installation and the call recorder.
struct Icons : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::Installation install;
  gn::testing::IconCalls icons;
};

TEST_F(Icons, CaptionOfAWindow) {
  hg::Handle fig = 0;
  // Only the last of the three figures is kept, so a caption with a fixed number such as 1 would
  // not pass.
  for (int i = 0; i < 3; ++i) fig = hg::figure({{"Visible", "off"}, {"Name", "Select"}});
  // Figure numbers are never reused within a run: the caption carries this one's.
  const std::string number = std::to_string(static_cast<int>(fig));
  EXPECT_EQ(gn::wgetname(fig), "Figure No. " + number + ": Select");
  hg::set(fig, "Name", "");
  EXPECT_EQ(gn::wgetname(fig), "Figure No. " + number);
  hg::set(fig, {{"Name", "Select"}, {"NumberTitle", "off"}});
  EXPECT_EQ(gn::wgetname(fig), "Select");
  EXPECT_EQ(gn::figure_by_caption("Select"), fig);
}

TEST_F(Icons, StockNamesNumbersAndFiles) {
  const hg::Handle fig = hg::figure({{"Visible", "off"}, {"Name", "Map"}, {"NumberTitle", "off"}});
  gn::seticon(fig, "QuEsTiOn");
  // The path contains a stock name but is not equal to one, so it must go out as code 101 with the
  // file.
  gn::seticon(fig, "/opt/icons/Question.ico");
  gn::seticon(fig, 6);
  using Call = std::tuple<int, std::string, std::string>;
  EXPECT_EQ(
      icons.calls,
      (std::vector<Call>{{3, "Map", ""}, {101, "Map", "/opt/icons/Question.ico"}, {6, "Map", ""}}));
  // 0 and 7 are the nearest numbers outside the range 1 to 6.
  EXPECT_THROW(gn::seticon(fig, 0), rt::RuntimeError);
  EXPECT_THROW(gn::seticon(fig, 7), rt::RuntimeError);
  hg::set(fig, "Name", "");
  gn::seticon(fig, "hand");  // empty caption: a warning only
  // Still the three calls from above: neither the two refused numbers nor the window without a
  // caption reached the module.
  EXPECT_EQ(icons.calls.size(), 3u);
}

TEST_F(Icons, IconFileOnlyWhenItExists) {
  const hg::Handle fig = hg::figure({{"Visible", "off"}, {"Name", "Map"}, {"NumberTitle", "off"}});
  gn::seticonfile(fig, "map.ico");
  EXPECT_TRUE(icons.calls.empty());
  install.addIcon("map.ico");
  gn::seticonfile(fig, "map.ico");
  ASSERT_EQ(icons.calls.size(), 1u);
  EXPECT_EQ(std::get<2>(icons.calls[0]), (install.icons() / "map.ico").string());
}

TEST_F(Icons, IconLibrary) {
  std::string shown;
  // Runs while the error box waits: it copies the text into shown, then presses Return (13) so
  // that loadiconlibrary can go on.
  const auto read_message = [&] {
    const hg::Handle box = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).front();
    shown = gn::testing::boxtext(hg::findall(box, {{"Tag", rt::Value("MessageBox")}}).front());
    app.key(box, 13);
  };
  const std::string missing = gn::testing::asboxed(
      " Icon Library (" + (install.icons() / "IconLibrary.mat").string() + ") is missing.");
  app.whenWaiting(read_message);
  EXPECT_TRUE(gn::loadiconlibrary().isempty());
  EXPECT_EQ(shown, missing);

  // A damaged library reads as a missing one.
  std::ofstream(install.icons() / "IconLibrary.mat", std::ios::binary) << "MATLAB 5.0 but no more";
  // Cleared so that the message of the first case cannot satisfy the second comparison.
  shown.clear();
  app.whenWaiting(read_message);
  EXPECT_TRUE(gn::loadiconlibrary().isempty());
  EXPECT_EQ(shown, missing);

  rt::Value S = rt::Value::structure();
  S.set_field("icon16_new", rt::Value::zeros({16, 16, 3}));
  // The struct is stored under the variable name S, the only one loadiconlibrary looks for.
  rt::matfile::save(install.icons() / "IconLibrary.mat", {{"S", S}});
  const rt::Value loaded = gn::loadiconlibrary();
  ASSERT_TRUE(loaded.is_struct());
  EXPECT_EQ(loaded.field("icon16_new").dims(), (rt::Dims{16, 16, 3}));
}

}  // namespace
