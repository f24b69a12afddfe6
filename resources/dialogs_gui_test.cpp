// The dialogs in real windows with the installed icons: the error box shows our error icon
// in its title bar and closes on a key.
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <filesystem>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "platform/runtime/sys.hpp"

namespace {

class DialogWindows : public hgqt::testing::QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    env.set("GNOMARA", GN_STAGE_DIR);
    gn::set_icon_module([](int code, const std::string& caption, const std::string& file) {
      if (code == 101) hgqt::set_window_icon(gn::figure_by_caption(caption), file);
    });
  }
  void TearDown() override {
    gn::set_icon_module({});
    QtTest::TearDown();
  }
  gn::testing::EnvGuard env;
};

TEST_F(DialogWindows, ErrorBoxShowsOurIconAndClosesOnAKey) {
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(GN_STAGE_DIR) / "icons" / "error.ico"));
  bool seen = false;
  QTimer::singleShot(200, scope(), [&] {
    const std::vector<hg::Handle> figs = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
    ASSERT_EQ(figs.size(), 1u);
    QWidget* w = window(figs.front());
    ASSERT_TRUE(w);
    settle();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Error");
    const QImage icon = w->windowIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_GT(icon.pixelColor(2, 7).red(), 180);  // the red disc of our error art
    EXPECT_LT(icon.pixelColor(2, 7).green(), 80);
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);  // transparent corner
    hgqt::imwrite(hgqt::getframe(figs.front()),
                  rt::sys::temp_name("gn_errordialog_", ".png").string(), "png");
    seen = true;
    hg::key(figs.front(), hg::key_of_character(13));
  });
  QTimer::singleShot(5000, scope(), [] {  // a failed check above must not leave the box waiting
    for (hg::Handle f : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}))
      hg::delete_object(f);
  });
  gn::errordialog(rt::Value("The model file could not be read."));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).empty());
}

TEST_F(DialogWindows, AReusedHelpWindowComesToTheFront) {
  gn::helpdialog(rt::Value::cellstr({"a: all"}), "Available keys");
  const hg::Handle help = hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}}).front();
  const hg::Handle other = hg::figure({{"Name", "Main"}});
  settle();
  ASSERT_TRUE(activate(other));
  gn::helpdialog(rt::Value::cellstr({"a: all"}), "Available keys");
  EXPECT_TRUE(QTest::qWaitForWindowActive(window(help), 2000));
  EXPECT_EQ(QApplication::activeWindow(), window(help));
  EXPECT_EQ(hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}}).size(), 1u);
}

}  // namespace
