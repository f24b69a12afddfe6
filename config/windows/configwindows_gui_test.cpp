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
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "config/startupcheck.hpp"
#include "config/windows/configwindow.hpp"
#include "config/windows/townseditor.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
// Last: it includes the X11 headers.
#include "platform/graphics/qt/hand_testutil.hpp"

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

// Under the filter "Oceania" Canberra is the only town: its row is highlighted before any
// town is selected. A click on it selects it (its fields filled), a double click chooses it.
// Clicked as a user's hand does, through the display.
TEST_F(ConfigWindows, TheHighlightedTownIsSelectedByAClickAndChosenByADoubleClick) {
  hgqt::testing::Hand hand;
  if (!hand.ready()) GTEST_SKIP() << "no X11 display";
  std::vector<std::string> steps;
  whenShown("TownDatabase", [&](hg::Handle fig) {
    settle();
    ASSERT_TRUE(activate(fig));
    type(fig, "tags", "Oceania");
    QListWidget* l = list(fig);
    ASSERT_EQ(l->count(), 1);
    ASSERT_TRUE(l->item(0)->isSelected());
    EXPECT_EQ(hg::get_string(control(fig, "name"), "String"), "");
    const QPoint at = l->visualItemRect(l->item(0)).center();
    hand.click(l->viewport(), at);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return hg::get_string(control(fig, "name"), "String") == "Canberra"; }, 2000));
    EXPECT_EQ(hg::get_string(control(fig, "name"), "String"), "Canberra");
    EXPECT_EQ(hg::get_string(control(fig, "latitude"), "String"), "35° 17' S");
    steps.push_back("selected");
    hand.click(l->viewport(), at, 2);
    steps.push_back("chosen");
  });
  QTimer::singleShot(8000, scope(), [] {  // a failed check above must not leave the editor waiting
    if (hg::Handle f = figure("TownDatabase")) hg::delete_object(f);
  });
  EXPECT_EQ(gn::towns(), "Canberra");
  EXPECT_EQ(steps, (std::vector<std::string>{"selected", "chosen"}));
}

// A click on a town and, within the double click time, a click 4 pixels lower on the next
// town selects the next town: the editor stays open with its fields. Its double click then
// chooses it. Clicked as a user's hand does, through the display.
TEST_F(ConfigWindows, TwoQuickClicksOnTwoTownsSelectTheSecond) {
  hgqt::testing::Hand hand;
  if (!hand.ready()) GTEST_SKIP() << "no X11 display";
  std::vector<std::string> steps;
  std::string second;
  whenShown("TownDatabase", [&](hg::Handle fig) {
    settle();
    ASSERT_TRUE(activate(fig));
    QListWidget* l = list(fig);
    ASSERT_GE(l->count(), 4);
    second = l->item(3)->text().toStdString();
    const QRect first = l->visualItemRect(l->item(2));
    const QPoint at(first.center().x(), first.bottom() - 1);
    ASSERT_EQ(l->indexAt(at + QPoint(0, 4)).row(), 3);
    hand.clicks(l->viewport(), {at, at + QPoint(0, 4)});
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return !hg::ishandle(fig) || hg::get_string(control(fig, "name"), "String") == second;
        },
        2000));
    ASSERT_TRUE(hg::ishandle(fig)) << "the editor closed";
    settle();
    ASSERT_TRUE(hg::ishandle(fig)) << "the editor closed";
    EXPECT_EQ(hg::get_string(control(fig, "name"), "String"), second);
    EXPECT_TRUE(l->item(3)->isSelected());
    steps.push_back("selected");
    hand.click(l->viewport(), l->visualItemRect(l->item(3)).center(), 2);
    steps.push_back("chosen");
  });
  QTimer::singleShot(8000, scope(), [] {  // a failed check above must not leave the editor waiting
    if (hg::Handle f = figure("TownDatabase")) hg::delete_object(f);
  });
  const std::string chosen = gn::towns();
  EXPECT_EQ(steps, (std::vector<std::string>{"selected", "chosen"}));
  EXPECT_EQ(chosen, second);
}

// A shift-click or a control-click on the town list selects nothing: the town being edited
// stays, with its fields and its highlighted row.
TEST_F(ConfigWindows, ShiftAndControlClicksOnTheTownListKeepTheTownEdited) {
  hgqt::testing::Hand hand;
  if (!hand.ready()) GTEST_SKIP() << "no X11 display";
  whenShown("TownDatabase", [&](hg::Handle fig) {
    settle();
    ASSERT_TRUE(activate(fig));
    QListWidget* l = list(fig);
    const auto row = [&](int i) { return l->visualItemRect(l->item(i)).center(); };
    hand.click(l->viewport(), row(1));
    const std::string town = l->item(1)->text().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return hg::get_string(control(fig, "name"), "String") == town; }, 2000));
    ASSERT_EQ(hg::get_string(control(fig, "name"), "String"), town);
    type(fig, "altitude", "1234");
    using Key = hgqt::testing::Hand::Key;
    for (const auto& [key, at] : {std::pair{Key::Shift, 3}, {Key::Control, 1}, {Key::Control, 3}}) {
      hand.click(l->viewport(), row(at), 1, 1, {key});
      settle();
      EXPECT_EQ(hg::get_string(control(fig, "name"), "String"), town) << at;
      EXPECT_EQ(hg::get_string(control(fig, "altitude"), "String"), "1234") << at;
      EXPECT_TRUE(l->item(1)->isSelected()) << at;
      EXPECT_EQ(l->selectedItems().size(), 1) << at;
    }
    hg::key(fig, hg::key_of_character(27));
  });
  QTimer::singleShot(8000, scope(), [] {  // a failed check above must not leave the editor waiting
    if (hg::Handle f = figure("TownDatabase")) hg::delete_object(f);
  });
  EXPECT_EQ(gn::towns(), "");
}

}  // namespace
