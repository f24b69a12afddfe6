// The "Select objects" window in a real window over a real main window: part of the scene
// selected, the preview widened, and its picture kept in build/screenshots/selection.png; on
// small screens with a task bar, as the screen shows it, in selection-1366x768.png and
// selection-1280x800.png.
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/screenpanels_testutil.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"
#include "selection/listselection.hpp"
#include "selection/multicopy.hpp"
// Last: it includes the X11 headers.
#include "platform/graphics/qt/hand_testutil.hpp"

namespace {

namespace fs = std::filesystem;

struct SelectionGui : gn::testing::MainWindowQtTest {
  void SetUp() override {
    MainWindowQtTest::SetUp();
    gn::register_gnomara();
  }
  static hg::Handle figure(const char* tag) { return tagged_figure(tag); }
  // A main window with two prisms and a wall; no sun, and no mask computed while it is built.
  static hg::Handle scene() {
    const hg::Handle main = gn::createmainwindow();
    hg::setappdata(main, "ActiveSun", rt::Value(0.0));
    hg::setappdata(main, "NoUpdates", rt::Value(1.0));
    gn::createprism(main, rt::Matrix({{-6, -6}, {-1, -6}, {-1, -1}, {-6, -1}}).to_value());
    gn::createprism(main, rt::Matrix({{2, -6}, {6, -6}, {6, 0}, {2, 0}}).to_value());
    gn::createverticalpanel(main, rt::Matrix({{-6, 3}, {6, 3}}).to_value());
    return main;
  }
};

TEST_F(SelectionGui, PartOfTheSceneSelectedWithItsPreview) {
  const hg::Handle main = scene();
  gn::createhorizontalmesh(main, rt::Matrix({{-6, 5}, {6, 5}, {6, 9}, {-6, 9}}).to_value());
  hg::set(main, "Visible", "on");
  settle();

  QImage picture;
  std::size_t selected = 0;
  whenShown("ListSelection", [&](hg::Handle fig) {
    const auto control = [fig](const char* tag) {
      return hg::findall(fig, {{"Tag", rt::Value(tag)}}).at(0);
    };
    hg::activate_with_value(control("objects"), 2);
    hg::activate(control("add"));
    hg::activate_with_value(control("objects"), 1);
    hg::activate(control("add"));
    hg::activate_with_value(control("objects"), 1);  // highlighted: drawn faint
    hg::activate(control("show_selection"));
    selected = hg::get(control("selected"), "String").numel();
    settle();
    QTest::qWait(200);
    settle();
    const fs::path dir = fs::path(GN_STAGE_DIR).parent_path() / "screenshots";
    fs::create_directories(dir);
    picture = window(fig)->grab().toImage();
    EXPECT_TRUE(picture.save(QString::fromStdString((dir / "selection.png").string())));
    hg::key(fig, hg::key_of_character(27));
  });
  QTimer::singleShot(10000, scope(), [] {  // a failed check above must not leave the window waiting
    if (hg::Handle f = figure("ListSelection")) hg::delete_object(f);
  });
  hg::set(hg::kRoot, "CurrentFigure", main);
  gn::listselection();
  EXPECT_EQ(figure("ListSelection"), 0);
  EXPECT_EQ(selected, 2u);
  ASSERT_FALSE(picture.isNull());
  // The widened window shows the preview: many colours right of the control column.
  std::set<QRgb> colours;
  for (int x = picture.width() / 3; x < picture.width(); x += 3)
    for (int y = 0; y < picture.height(); y += 3) colours.insert(picture.pixel(x, y));
  EXPECT_GT(colours.size(), 5u) << "no preview drawn";
}

// The object list takes several objects by control-clicks (a multi-choice list), and "add"
// selects them all. Clicked as a user's hand does, through the display.
TEST_F(SelectionGui, ControlClicksChooseSeveralObjectsToAdd) {
  hgqt::testing::Hand hand;
  if (!hand.ready()) GTEST_SKIP() << "no X11 display";
  const hg::Handle main = scene();
  hg::set(main, "Visible", "on");
  settle();
  std::set<std::string> highlighted, selected;
  whenShown("ListSelection", [&](hg::Handle fig) {
    const auto control = [fig](const char* tag) {
      return hg::findall(fig, {{"Tag", rt::Value(tag)}}).at(0);
    };
    settle();
    ASSERT_TRUE(activate(fig));
    auto* l = static_cast<QListWidget*>(widget(control("objects")));
    ASSERT_EQ(l->count(), 3);
    const auto row = [&](int i) { return l->visualItemRect(l->item(i)).center(); };
    highlighted = {l->item(0)->text().toStdString(), l->item(2)->text().toStdString()};
    hand.click(l->viewport(), row(0));
    hand.click(l->viewport(), row(2), 1, 1, {hgqt::testing::Hand::Control});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return hg::get(control("objects"), "Value").numel() == 2; }, 2000));
    EXPECT_EQ(hg::get(control("objects"), "Value"), rt::Value::row({1, 3}));
    hg::activate(control("add"));
    for (const std::string& name : rt::to_strings(hg::get(control("selected"), "String")))
      selected.insert(name);
    hg::key(fig, hg::key_of_character(27));
  });
  QTimer::singleShot(10000, scope(), [] {  // a failed check above must not leave the window waiting
    if (hg::Handle f = figure("ListSelection")) hg::delete_object(f);
  });
  hg::set(hg::kRoot, "CurrentFigure", main);
  gn::listselection();
  EXPECT_EQ(selected, highlighted);
  EXPECT_EQ(selected.size(), 2u);
}

// On a small screen whose task bar takes its bottom, the main window and the "Select objects"
// window open wholly on the work area: the screen shows the action row (copy, delete, ...) as
// the buttons draw themselves.
TEST_F(SelectionGui, OpensWhollyOnTheWorkAreaOfASmallScreen) {
  for (const QSize screen : {QSize(1366, 768), QSize(1280, 800)}) {
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    const hgqt::testing::ScreenPanels panels(screen.width(), screen.height() - 30);
    if (!panels.ready()) GTEST_SKIP() << "no window manager to leave a work area";
    const QRect room = panels.area();
    const hg::Handle main = scene();
    hg::set(main, "Visible", "on");
    settle();
    const auto frame = [this](hg::Handle fig) {
      return window(fig)->windowHandle()->frameGeometry();
    };
    EXPECT_TRUE(room.contains(frame(main))) << size << ": the main window";
    bool checked = false;
    whenShown("ListSelection", [&](hg::Handle fig) {
      settle();
      QTest::qWait(200);
      settle();
      const QRect outer = frame(fig);
      EXPECT_TRUE(room.contains(outer)) << size << ": frame " << outer.x() << "," << outer.y()
                                        << " " << outer.width() << "x" << outer.height();
      for (const char* tag : {"active", "focus3D", "color", "copy", "delete"}) {
        QWidget* button = widget(hg::findall(fig, {{"Tag", rt::Value(tag)}}).at(0));
        const QImage own = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown = hgqt::testing::on_screen(button, button->rect());
        EXPECT_EQ(hgqt::testing::shapes_apart(shown, own), 0) << size << ": " << tag;
      }
      save_screen(window(fig), "selection-" + size);
      checked = true;
      hg::key(fig, hg::key_of_character(27));
    });
    QTimer::singleShot(10000, [] {
      if (hg::Handle f = figure("ListSelection")) hg::delete_object(f);
    });
    hg::set(hg::kRoot, "CurrentFigure", main);
    gn::listselection();
    EXPECT_TRUE(checked) << size;
    hg::delete_object(main);
    settle();
  }
}

// The "copy" button of the selection window opens the multiple copy window on the selected
// objects; its 600 x 600 preview is kept in build/screenshots/multiplecopy.png.
TEST_F(SelectionGui, CopyButtonOpensTheMultipleCopyPreview) {
  const hg::Handle main = scene();
  hg::set(main, "Visible", "on");
  settle();

  whenShown("ListSelection", [&](hg::Handle fig) {
    const auto control = [fig](const char* tag) {
      return hg::findall(fig, {{"Tag", rt::Value(tag)}}).at(0);
    };
    hg::activate_with_value(control("objects"), 1);
    hg::activate(control("add"));
    hg::activate(control("copy"));  // the selection window goes, the copy window comes
  });
  QTimer::singleShot(10000, scope(), [] {
    if (hg::Handle f = figure("ListSelection")) hg::delete_object(f);
  });
  hg::set(hg::kRoot, "CurrentFigure", main);
  gn::listselection();
  const hg::Handle copy = figure("MultipleCopy");
  ASSERT_NE(copy, 0) << "no multiple copy window";
  const auto field = [copy](const char* tag) {
    return hg::findall(copy, {{"Tag", rt::Value(tag)}}).at(0);
  };
  hg::activate_with_text(field("nbcopy"), "4");
  hg::activate(field("rotation"));
  hg::activate_with_text(field("alpha"), "30");
  hg::activate_with_text(field("dx"), "3");
  hg::activate_with_text(field("dy"), "0");
  hg::activate_with_text(field("dz"), "2");
  EXPECT_EQ(hg::findall(copy, {{"Tag", rt::Value("copyobject")}}).size(), 4u);
  const QImage picture = showandsave(copy, "multiplecopy");
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 600);
  EXPECT_EQ(picture.height(), 600);
  std::set<QRgb> colours;
  for (int x = 0; x < picture.width(); x += 3)
    for (int y = 0; y < picture.height() - 40; y += 3) colours.insert(picture.pixel(x, y));
  EXPECT_GT(colours.size(), 5u) << "no preview drawn";
  hg::key(copy, hg::key_of_character(27));
  EXPECT_EQ(figure("MultipleCopy"), 0);
}

}  // namespace
