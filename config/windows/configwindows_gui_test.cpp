// The configuration window and the town editor in real windows: the town editor driven with
// the mouse and the keyboard, and a picture of each window in build/screenshots.
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollBar>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"
#include "config/paths.hpp"
#include "config/startupcheck.hpp"
#include "config/windows/configwindow.hpp"
#include "config/windows/townseditor.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "config/load1.hpp"

namespace {

namespace fs = std::filesystem;

class ConfigWindows : public hgqt::testing::QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    env.set("GNOMARA", GN_STAGE_DIR).set("APPDATA", appdata.str()).set("HOME", home.str());
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(gn::checkgnomara(), 0);
    ::testing::internal::GetCapturedStdout();
    gn::set_errordialog_hook([this](const std::string& m) { boxes.push_back(m); });
  }
  void TearDown() override {
    gn::set_errordialog_hook({});
    QtTest::TearDown();
  }
  static hg::Handle figure(const char* tag) {
    const std::vector<hg::Handle> f = hg::findall(hg::kRoot, {{"Tag", rt::Value(tag)}});
    return f.empty() ? 0 : f.front();
  }
  hg::Handle control(hg::Handle fig, const char* tag) const {
    return hg::findall(fig, {{"Tag", rt::Value(tag)}}).at(0);
  }
  static void screenshot(hg::Handle fig, const std::string& name) {
    const fs::path dir = fs::path(GN_STAGE_DIR).parent_path() / "screenshots";
    fs::create_directories(dir);
    hgqt::imwrite(hgqt::getframe(fig), (dir / (name + ".png")).string(), "png");
  }
  QListWidget* list(hg::Handle fig) const {
    return static_cast<QListWidget*>(widget(control(fig, "liste")));
  }
  void type(hg::Handle fig, const char* tag, const QString& text) {
    retype(widget(control(fig, tag)), text);
  }

  gn::testing::EnvGuard env;
  gn::testing::ScratchDir appdata, home;
  std::vector<std::string> boxes;
};

TEST_F(ConfigWindows, ConfigurationWindowShowsItsFoldersAndClosesOnEscape) {
  gn::config();
  const hg::Handle fig = figure("GnomaraConfig");
  ASSERT_TRUE(window(fig));
  settle();
  EXPECT_TRUE(window(fig)->isVisible());
  EXPECT_EQ(window(fig)->windowTitle(), "GNOMARA configuration");
  screenshot(fig, "configwindow");
  hg::key(fig, hg::key_of_character(27));
  EXPECT_FALSE(hg::ishandle(fig));
}

TEST_F(ConfigWindows, TownEditorFiltersRefusesADuplicateAndChoosesADoubleClickedTown) {
  std::vector<std::string> steps;
  whenShown("TownDatabase", [&](hg::Handle fig) {
    settle();
    ASSERT_TRUE(activate(fig));
    QListWidget* l = list(fig);
    ASSERT_EQ(l->count(), 24);
    EXPECT_EQ(l->item(0)->text(), "Baghdad");
    EXPECT_EQ(l->item(23)->text(), "Tokyo");
    screenshot(fig, "towneditor");
    type(fig, "tags", "Europe");
    EXPECT_EQ(l->count(), 9);
    type(fig, "tags", "Europe Asia");
    EXPECT_EQ(l->count(), 15);
    QTest::mouseClick(widget(control(fig, "new")), Qt::LeftButton);
    settle();
    type(fig, "name", "Paris");
    QTest::mouseClick(widget(control(fig, "save")), Qt::LeftButton);
    settle();
    steps.push_back("saved");
    QTest::mouseClick(widget(control(fig, "deletetags")), Qt::LeftButton);
    settle();
    const QList<QListWidgetItem*> paris = l->findItems("Paris", Qt::MatchExactly);
    ASSERT_EQ(paris.size(), 1);
    const QRect r = l->visualItemRect(paris.front());
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
    steps.push_back("chosen");
  });
  QTimer::singleShot(8000, scope(), [] {  // a failed check above must not leave the editor waiting
    if (hg::Handle f = figure("TownDatabase")) hg::delete_object(f);
  });
  const std::string chosen = gn::towns();
  EXPECT_EQ(steps, (std::vector<std::string>{"saved", "chosen"}));
  EXPECT_EQ(boxes,
            std::vector<std::string>{"Town Paris already in database. Select another name."});
  EXPECT_EQ(chosen, "Paris");
  const rt::Value towns = gn::load1(gn::getpathtext("DBFile")).field("Towns");
  ASSERT_EQ(towns.rows(), 24u);
  EXPECT_EQ(towns.cell_at(23).str(), "Paris");
}

// The town list keeps where the user scrolled it when a click chooses a town, so that a
// double click chooses the town under the pointer; the arrow keys move the choice.
TEST_F(ConfigWindows, TownListKeepsItsScrollAndTakesTheArrowKeys) {
  std::vector<std::string> steps;
  whenShown("TownDatabase", [&](hg::Handle fig) {
    settle();
    ASSERT_TRUE(activate(fig));
    QListWidget* l = list(fig);
    l->scrollToBottom();
    settle();
    const int scrolled = l->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    const QList<QListWidgetItem*> town = l->findItems("Stockholm", Qt::MatchExactly);
    ASSERT_EQ(town.size(), 1);
    const int row = l->row(town.front());
    const QRect r = l->visualItemRect(town.front());
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    settle();
    EXPECT_EQ(l->verticalScrollBar()->value(), scrolled);
    QTest::keyClick(l, Qt::Key_Up);
    settle();
    EXPECT_TRUE(l->item(row - 1)->isSelected());
    QTest::keyClick(l, Qt::Key_Down);
    settle();
    EXPECT_TRUE(l->item(row)->isSelected());
    EXPECT_EQ(l->verticalScrollBar()->value(), scrolled);
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
    steps.push_back("chosen");
  });
  QTimer::singleShot(8000, scope(), [] {  // a failed check above must not leave the editor waiting
    if (hg::Handle f = figure("TownDatabase")) hg::delete_object(f);
  });
  EXPECT_EQ(gn::towns(), "Stockholm");
  EXPECT_EQ(steps, std::vector<std::string>{"chosen"});
}

}  // namespace
