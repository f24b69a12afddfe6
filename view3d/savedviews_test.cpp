// Saved views: free names, the silent saves of the function keys, the dialog, and their
// application to the plan and the 3D camera.
#include "view3d/savedviews.hpp"

#include <gtest/gtest.h>

#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "view3d/keys3d.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

// A SavedViews record holding camera-only rows of these names.
rt::Value views(const std::vector<std::string>& names) {
  rt::Value S = rt::Value::cell(names.size(), 7);
  for (std::size_t r = 0; r < names.size(); ++r) {
    S.set_cell(r, rt::Value(names[r]));
    S.set_cell(r + names.size(), rt::Value::row({10, 20, 30 + double(r)}));
    S.set_cell(r + 2 * names.size(), rt::Value::row({0, 0, 0}));
    S.set_cell(r + 3 * names.size(), rt::Value(10.0));
    S.set_cell(r + 4 * names.size(), rt::Value::row({0, 0, 1}));
  }
  return S;
}

TEST(SavedViewNames, FirstFreeNameAndNeverATakenOne) {
  struct Case {
    std::vector<std::string> taken;
    const char* name;
  };
  for (const Case& c : {Case{{}, "View0001"},
                        {{"View0001", "View0003"}, "View0002"},
                        {{"view0001"}, "View0001"},  // names are case-sensitive
                        {{"View0001", "View0002"}, "View0003"}})
    EXPECT_EQ(gn::NewNameSCV(views(c.taken)), c.name);
  // Every name up to View10000 taken: the next free one, not a taken one.
  std::vector<std::string> all;
  for (int i = 1; i <= 10000; ++i) all.push_back(rt::sprintf("View%04i", {rt::Value(double(i))}));
  EXPECT_EQ(gn::NewNameSCV(views(all)), "View10001");
  EXPECT_FALSE(gn::CheckSCV("View0002", views({"View0002"})));
  EXPECT_TRUE(gn::CheckSCV("View0002", rt::Value()));
}

// A main window with a 3D window; the main window holds View0001 and View0003.
struct SavedViews : gn::testing::View3DTest {
  gn::testing::SceneWindow w;
  hg::Handle fig = NAN;
  void SetUp() override {
    View3DTest::SetUp();
    w = gn::testing::makemodelwindow();
    hg::setappdata(w.fig, "SavedViews", views({"View0001", "View0003"}));
    hg::figure(w.fig);
    gn::gnomara3d();
    fig = windows3d().front();
  }
  std::string capture(const std::function<void()>& f) const {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
  }
  rt::Value saved(hg::Handle h) const { return hg::getappdata(h, "SavedViews"); }
};

TEST_F(SavedViews, F2InA3DWindowSavesItsCameraUnderTheFreeName) {
  const hg::Handle ax = axes(fig);
  hg::set(ax, "CameraPosition", rt::Value::row({-7, -8, 9}));
  EXPECT_EQ(capture([&] { gn::keyboardfunction3d("", "f2", fig); }),
            "Current 3D view saved in database under: View0002\n");
  const rt::Value S = saved(w.fig);
  ASSERT_EQ(S.rows(), 3u);
  EXPECT_EQ(S.cell_at(2).str(), "View0002");
  EXPECT_EQ(S.cell_at(2 + 3), rt::Value::row({-7, -8, 9}));
  EXPECT_TRUE(S.cell_at(2 + 5 * 3).isempty());  // no plan limits
  EXPECT_TRUE(S.cell_at(2 + 6 * 3).isempty());
  // A "both" save of the main window.
  EXPECT_EQ(capture([&] { gn::savecustomview(w.fig, "both", w.fig); }),
            "Current 2D/3D views saved in database under: View0004\n");
  EXPECT_FALSE(saved(w.fig).cell_at(3 + 5 * 4).isempty());
  // Without a main window the row goes to the window itself.
  hg::setappdata(fig, "handleGnomara", rt::Value());
  hg::setappdata(fig, "SavedViews", rt::Value());
  capture([&] { gn::keyboardfunction3d("", "f2", fig); });
  EXPECT_EQ(saved(fig).cell_at(0).str(), "View0001");
  EXPECT_EQ(saved(w.fig).rows(), 4u);
}

TEST_F(SavedViews, ApplyTakesOnlyThePartsAskedForAndThatExist) {
  const hg::Handle ax3 = axes(w.fig), ax2 = hg::getappdata(w.fig, "axes2D").scalar();
  hg::set(ax2, {{"XLim", rt::Value::row({-5, 5})}, {"YLim", rt::Value::row({-4, 4})}});
  const rt::Value xl = hg::get(ax2, "XLim");
  gn::applyview("View0003", w.fig, {2, 3}, w.fig);  // camera only
  EXPECT_EQ(hg::get(ax3, "CameraPosition"), rt::Value::row({10, 20, 31}));
  EXPECT_EQ(hg::get(ax2, "XLim"), xl);
  capture([&] { gn::savecustomview(w.fig, "view2D", w.fig); });  // View0002, plan only
  hg::set(ax2, "XLim", rt::Value::row({0, 1}));
  gn::applyview("View0002", w.fig, 3, w.fig);  // its camera part is empty
  EXPECT_EQ(hg::get(ax2, "XLim"), rt::Value::row({0, 1}));
  gn::applyview(3, w.fig, {2}, w.fig);  // by row number
  EXPECT_EQ(hg::get(ax2, "XLim"), xl);
  for (const char* name : {"View0009", "view0001"}) gn::applyview(name, w.fig);  // no such view
  gn::applyview(4, w.fig, {2, 3}, w.fig);
  EXPECT_EQ(hg::get(ax3, "CameraPosition"), rt::Value::row({10, 20, 31}));
}

TEST_F(SavedViews, DialogRefusesATakenNameAndSavesUnderTheProposedOne) {
  hg::figure(w.fig);
  hg::Handle dlg = NAN;
  app.whenWaiting([&] {
    dlg = hg::findall(hg::kRoot, {{"Tag", rt::Value("SaveCustomView")}}).front();
    EXPECT_EQ(hg::get_string(dlg, "Name"), "Save current view");
    app.click(app.byTag("both"));
    app.typeInto(app.byTag("name"), "View0001");  // taken
  });
  app.whenWaiting([&] {
    EXPECT_EQ(hg::get_string(app.byTag("name"), "String"), "View0002");
    EXPECT_EQ(hg::get(app.byTag("view3D"), "Value"), rt::Value(0.0));
    app.key(dlg, 32);  // the space bar saves
  });
  EXPECT_EQ(capture([] { gn::savecustomview(); }),
            "Current 2D/3D views saved in database under: View0002\n");
  EXPECT_FALSE(hg::ishandle(dlg));
  EXPECT_EQ(saved(w.fig).rows(), 3u);
  // Escape saves nothing.
  app.whenWaiting([&] { app.key(app.byTag("SaveCustomView"), 27); });
  EXPECT_EQ(capture([] { gn::savecustomview(); }), "");
  EXPECT_EQ(saved(w.fig).rows(), 3u);
}

}  // namespace
