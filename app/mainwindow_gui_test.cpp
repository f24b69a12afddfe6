// The main window as the user sees it: shown by the program entry, with its tool bar, views,
// sliders and bottom bar; pictures of it are kept in build/screenshots/mainwindow.png and,
// with a small scene, mainwindow-loaded.png.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "app/mainlayout.hpp"
#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "app/startup.hpp"
#include "app/toolkithooks.hpp"
#include "bench/benchtown.hpp"
#include "maps/valuesatpoints.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/stlobject.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"
#include "ui/choicedialog.hpp"
#include "ui/inputdialog.hpp"
#include "ui/messageboxes.hpp"
#include "ui/windowpictures.hpp"

// Last: it includes the X11 headers, which define short macro names.
#include "platform/graphics/qt/hand_testutil.hpp"

namespace {

class MainWindowGui : public gn::testing::MainWindowQtTest {
 protected:
  // The program's main window, shown on the screen.
  hg::Handle shownmainwindow() {
    gn::gnomara_program({});
    const hg::Handle fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window(fig), 5000));
    settle();
    return fig;
  }
  // n square prisms in rows of six, made without a mask tool run each.
  static void makeprisms(hg::Handle fig, int n) {
    hg::setappdata(fig, "NoUpdates", 1.0);
    for (int k = 0; k < n; ++k) {
      const double x = 10.0 * (k % 6), y = 10.0 * (k / 6);
      gn::createprism(fig, rt::Matrix({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}}).to_value());
    }
    hg::setappdata(fig, "NoUpdates", 0.0);
  }
  // Closes the window without asking to save its model.
  void closeunsaved(hg::Handle fig) {
    hg::setappdata(fig, "SaveStatus", 1.0);
    hg::request_close(fig);
    settle();
  }
  // Types `key` in window fig and, once the "Keyboard" dialog it opens is shown, active and
  // waiting for its answer, runs `answer` on it (within that wait). Before it waits, the
  // dialog is still being placed inside the window's own key action: what is typed and
  // clicked then is held until the wait starts, so the model would not show it yet.
  void keyOpeningTheCharacterPrompt(hg::Handle fig, Qt::Key key,
                                    const std::function<void(hg::Handle, QWidget*)>& answer) {
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      const std::vector<hg::Handle> dialogs =
          hg::findall(hg::kRoot, {{"Tag", rt::Value("Keyboard")}});
      if (dialogs.empty()) return;
      QWidget* dw = window(dialogs.front());
      if (!dw || !dw->isVisible() || hg::get_string(dialogs.front(), "WaitStatus") != "waiting" ||
          !QTest::qWaitForWindowActive(dw, 2000))
        return;
      poll.stop();
      answer(dialogs.front(), dw);
    });
    poll.start();
    QTest::keyClick(widget(fig), key);
    settle();
  }
};

// The colour of a pixel at figure coordinates (pixels from the bottom left).
QColor pixel(const QImage& img, double x, double y) {
  return img.pixelColor(static_cast<int>(x), img.height() - 1 - static_cast<int>(y));
}

// Keeps a picture of the window in build/screenshots.
void savescreenshot(QWidget* w, const char* name) {
  const std::filesystem::path dir =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / name).string();
  ASSERT_TRUE(w->grab().save(QString::fromStdString(file)));
  EXPECT_TRUE(std::filesystem::exists(file));
}

// Keeps a picture of the screen under a window, its frame included (drawn by any window
// manager), in build/screenshots.
void savescreenarea(QWidget* w, const char* name) {
  const std::filesystem::path dir =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const QRect r = w->frameGeometry();
  const QPixmap shot = w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
  ASSERT_TRUE(shot.save(QString::fromStdString((dir / name).string())));
}

TEST_F(MainWindowGui, ProgramOpensTheUntitledMainWindow) {
  gn::gnomara_program({});
  const std::vector<hg::Handle> mains = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}});
  ASSERT_EQ(mains.size(), 1u);
  const hg::Handle fig = mains.front();
  settle();
  QWidget* w = window(fig);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
  settle();
  EXPECT_EQ(w->windowTitle().toStdString(), "untitled.gnomara  -  GNOMARA 2.6-01");

  const QList<QToolBar*> bars = w->findChildren<QToolBar*>();
  ASSERT_EQ(bars.size(), 1);
  int tools = 0;
  for (QAction* a : bars.front()->actions())
    if (!a->isSeparator()) ++tools;
  EXPECT_EQ(tools, 26);

  QWidget* area = widget(fig);
  ASSERT_NE(area, nullptr);
  const QImage img = area->grab().toImage();
  // The bottom band and the band between the chart and the 3D view are in the frame colour;
  // the plan view is white.
  const QColor frame(212, 208, 200);
  const rt::Value pos = hg::get(fig, "Position");
  EXPECT_EQ(pixel(img, pos[2] / 2, 1), frame);
  EXPECT_EQ(pixel(img, 200, 400), QColor(Qt::white));

  savescreenshot(w, "mainwindow.png");
  // The whole window, the frame a window manager draws included, opens on the screen.
  const QRect outer = w->frameGeometry(), screen = w->screen()->geometry();
  EXPECT_TRUE(screen.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width()
                                      << "x" << outer.height();
  savescreenarea(w, "mainwindow-wm.png");

  hg::request_close(fig);
  settle();
  EXPECT_FALSE(hg::ishandle(fig));
}

// Until model files can be read, the scene is built with the object constructors.
TEST_F(MainWindowGui, WindowWithAScene) {
  gn::gnomara_program({});
  const hg::Handle fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
  hg::set(fig, "Name", gn::figurename("m.gnomara", fig));
  const auto pts = [](std::initializer_list<std::initializer_list<double>> rows) {
    return rt::Matrix(rows).to_value();
  };
  gn::createhorizontalpanel(fig, pts({{-8, -6}, {6, -6}, {6, 4}, {-8, 4}}), 0, 0,
                            rt::Value::row({0.8, 0.8, 0.8}), "terrace");
  gn::createprism(fig, pts({{-4, -3}, {2, -3}, {2, 1}, {-4, 1}}));
  gn::createverticalpanel(fig, pts({{3, 5}, {8, 5}}), 0, 4, rt::Value::row({0.6, 0.3, 0.2}),
                          "wall");
  hg::setappdata(fig, "ViewXYAxes", 1.0);
  gn::updatefigure(fig);
  gn::updatexyaxes(fig);
  gn::updateobjectsmenu(fig);
  settle();
  QWidget* w = window(fig);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
  settle();
  EXPECT_EQ(w->windowTitle().toStdString(), "m.gnomara  -  GNOMARA 2.6-01");
  EXPECT_EQ(hg::get_string(hg::getappdata(fig, "handles").field("grid").scalar(), "String"), "ON");

  savescreenshot(w, "mainwindow-loaded.png");
  hg::setappdata(fig, "SaveStatus", 1.0);
  hg::request_close(fig);
  settle();
}

// The input dialog over a main window drawing a large scene, opened by the "/" key and
// answered again and again: it opens with its field ready for typing, keeps what is typed
// with Shift, Control and Return in the field, and answers on OK only.
TEST_F(MainWindowGui, InputDialogAnsweredTwentyTimesOverALargeScene) {
  gn::gnomara_program({});
  const hg::Handle fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
  hg::setappdata(fig, "NoUpdates", 1.0);
  gn::createstl(fig, gn::bench::townimport(100000), "create");
  hg::setappdata(fig, "NoUpdates", 0.0);
  QWidget* main = window(fig);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main, 5000));
  settle();
  int answered = 0;
  for (int round = 0; round < 20; ++round) {
    keyOpeningTheCharacterPrompt(fig, Qt::Key_Slash, [&](hg::Handle dialog, QWidget* dw) {
      // On the screen, at the size it was given.
      EXPECT_TRUE(dw->screen()->geometry().contains(dw->geometry())) << "round " << round;
      const hg::Handle edit = hg::findall(dialog, {{"Tag", rt::Value("Edit1")}}).at(0);
      const hg::Handle ok = hg::findall(dialog, {{"Tag", rt::Value("OK")}}).at(0);
      QWidget* field = QApplication::focusWidget();
      EXPECT_EQ(field, widget(edit)) << "round " << round;
      field = widget(edit);
      // A character with no command of its own: the key it stands for only prints a line.
      QTest::keyClicks(field, QString::fromUtf8("\u00a710"));
      QTest::keyClick(field, Qt::Key_Shift);
      QTest::keyClick(field, Qt::Key_Colon, Qt::ShiftModifier);
      QTest::keyClick(field, Qt::Key_Control);
      QTest::keyClicks(field, "30 N");
      QTest::keyClick(field, Qt::Key_Return);
      settle();
      if (round == 0) savescreenarea(dw, "inputdialog.png");
      // Still waiting, the typed text in the field: only OK answers.
      EXPECT_TRUE(hg::get(dialog, "UserData").isempty()) << "round " << round;
      EXPECT_EQ(hg::get_string(edit, "String"), "\u00a710:30 N") << "round " << round;
      QTest::mouseClick(widget(ok), Qt::LeftButton);
      ++answered;
    });
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("Keyboard")}}).empty());
  }
  EXPECT_EQ(answered, 20);
  hg::setappdata(fig, "SaveStatus", 1.0);
  hg::request_close(fig);
  settle();
}

// Escape cancels the input dialog wherever its focus is, in its field too: the "/" prompt
// closes without an answer, and what is typed next reaches the main window again.
TEST_F(MainWindowGui, EscapeInItsFieldCancelsTheInputDialog) {
  gn::gnomara_program({});
  const hg::Handle fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
  QWidget* main = window(fig);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main, 5000));
  settle();
  for (int round = 0; round < 2; ++round) {
    bool cancelled = false;
    keyOpeningTheCharacterPrompt(fig, Qt::Key_Slash, [&](hg::Handle dialog, QWidget*) {
      const hg::Handle edit = hg::findall(dialog, {{"Tag", rt::Value("Edit1")}}).at(0);
      QWidget* field = QApplication::focusWidget();
      EXPECT_EQ(field, widget(edit)) << "round " << round;
      QTest::keyClicks(field, "q");
      QTest::keyClick(field, Qt::Key_Escape);
      settle();
      cancelled = hg::get_string(dialog, "UserData") == "Cancel";
      // Not cancelled: answered from its button, so that the test goes on.
      const hg::Handle cancel = hg::findall(dialog, {{"Tag", rt::Value("Cancel")}}).at(0);
      if (!cancelled) QTest::mouseClick(widget(cancel), Qt::LeftButton);
    });
    EXPECT_TRUE(cancelled) << "round " << round;
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("Keyboard")}}).empty());
  }
  hg::setappdata(fig, "SaveStatus", 1.0);
  hg::request_close(fig);
  settle();
}

// Resized, maximised and restored from outside, as a window manager does: the window keeps
// the corner and the state it was given, and the program does not move it back.
TEST_F(MainWindowGui, OutsideResizeMaximiseAndRestoreStick) {
  gn::gnomara_program({});
  const hg::Handle fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
  QWidget* w = window(fig);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
  settle();
  w->move(100, 100);
  QTest::qWait(300);
  settle();
  const QPoint corner = w->geometry().topLeft();
  w->resize(900, 700);
  QTest::qWait(300);
  settle();
  EXPECT_EQ(w->geometry().topLeft(), corner);
  EXPECT_EQ(w->size(), QSize(900, 700));
  const hg::Rect pos = hg::pixel_position(fig);
  EXPECT_EQ(pos[2], 900);
  if (w->frameGeometry() == w->geometry()) GTEST_SKIP() << "no window manager";
  w->showMaximized();
  // The window manager maximises in its own time, and gives the frame its place after the
  // size: wait for both, at most three seconds. The frame is the one the window manager
  // announces now (a widget's own copy is only refreshed by a move or resize).
  const auto maximised = [w] {
    return w->isMaximized() && w->width() > 900 &&
           w->screen()->availableGeometry().contains(w->windowHandle()->frameGeometry());
  };
  for (int i = 0; i < 30 && !maximised(); ++i) {
    QTest::qWait(100);
    settle();
  }
  EXPECT_TRUE(w->isMaximized());
  EXPECT_GT(w->width(), 900);
  EXPECT_TRUE(w->screen()->availableGeometry().contains(w->windowHandle()->frameGeometry()));
  w->showNormal();
  for (int i = 0; i < 30 && (w->isMaximized() || w->geometry() != QRect(corner, QSize(900, 700)));
       ++i) {
    QTest::qWait(100);
    settle();
  }
  EXPECT_FALSE(w->isMaximized());
  const QRect g = w->geometry();
  EXPECT_EQ(g, QRect(corner, QSize(900, 700)))
      << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
  hg::request_close(fig);
  settle();
}

// A map on a measuring mesh laid on a prism's wall covers the wall in the main window's 3D
// view: no pixel of the wall shows through the map (picture mainwindow-facemap.png).
TEST_F(MainWindowGui, AMapOnAPrismWallCoversTheWallInThe3DView) {
  const hg::Handle fig = shownmainwindow();
  QWidget* w = window(fig);
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));  // no sky mask to make
  gn::createprism(fig, rt::Matrix({{-4, -3}, {2, -3}, {2, 1}, {-4, 1}}).to_value());
  const hg::Handle plan = gn::getappdata1(fig, "axes2D").scalar();
  const hg::Handle prism = hg::findall(plan, {{"Tag", rt::Value("Prism")}}).at(0);
  gn::createmeshonprism(fig, prism, 2);  // the wall on the first side, y = -3
  const hg::Handle mesh = hg::findall(plan, {{"Tag", rt::Value("Vmesh")}}).at(0);
  const rt::Value X = hg::getappdata(mesh, "X");
  gn::showmapvalues(gn::getappdata1(mesh, "handle3D").scalar(),
                    rt::Value::column(std::vector<double>(X.numel(), 0.5)),
                    hg::getappdata(mesh, "tri"));
  hg::set(fig, "Colormap", rt::Value::matrix(2, 3, {0, 0, 0, 0, 1, 1}));  // blue only
  const hg::Handle view = gn::getappdata1(fig, "axes3D").scalar();
  hg::camlookat(view, std::vector<hg::Handle>{gn::getappdata1(prism, "handle3D").scalar()});
  hg::view(view, -30, 20);
  settle();
  QWidget* area = widget(fig);
  const QImage img = area->grab().toImage();
  savescreenshot(w, "mainwindow-facemap.png");
  const double height = gn::getappdata1(prism, "height").scalar();
  int wall = 0, map = 0;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) {
      const std::array<double, 4> p =
          hg::data_to_pixels(view, -4 + 6 * (i + 0.5) / 12, -3, height * (j + 0.5) / 12);
      const QColor c = pixel(img, p[0] - 1, p[1] - 1);
      if (c.blue() > c.red() + 40) ++map;
      if (c.red() > c.blue() + 40) ++wall;
    }
  EXPECT_EQ(wall, 0) << map << " of 144 points show the map";
  EXPECT_GT(map, 130);
  closeunsaved(fig);
}

// A model opened from the tool bar into the running window shows its plan at equal scale, as
// one given on the command line does: a square panel is drawn square (picture
// mainwindow-opened.png).
TEST_F(MainWindowGui, AModelOpenedFromTheToolBarKeepsThePlanAtEqualScale) {
  const hg::Handle fig = shownmainwindow();
  QWidget* w = window(fig);
  gn::createhorizontalpanel(fig, rt::Matrix({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).to_value(), 0, 0,
                            rt::Value::row({0.2, 0.4, 0.9}), "square");
  const std::string file = (home / "square.gnomara").string();
  ASSERT_EQ(gn::gnomarasave(fig, file), 1);
  gn::set_file_dialog_hooks(
      {[&](const rt::Value&, const std::string&, const std::string&) {
         return gn::FileChoice{rt::Value("square.gnomara"), rt::Value(home.string())};
       },
       {},
       {}});
  session->action(hg::findall(fig, {{"Tag", rt::Value("open")}}).at(0))->trigger();
  settle();
  gn::set_file_dialog_hooks({});
  ASSERT_EQ(gn::getappdata1(fig, "DataFile").str(), file);

  const hg::Handle plan = gn::getappdata1(fig, "axes2D").scalar();
  const std::array<double, 4> o = hg::data_to_pixels(plan, 0, 0);
  const std::array<double, 4> x = hg::data_to_pixels(plan, 10, 0);
  const std::array<double, 4> y = hg::data_to_pixels(plan, 0, 10);
  EXPECT_NEAR(x[0] - o[0], y[1] - o[1], 1.0);
  savescreenshot(w, "mainwindow-opened.png");
  // The panel as drawn in the plan: as many pixels across as up.
  const QImage img = widget(fig)->grab().toImage();
  const rt::Value box = hg::get(plan, "Position");
  int left = img.width(), right = -1, top = img.height(), bottom = -1;
  for (int j = 0; j < img.height(); ++j)
    for (int i = 0; i < static_cast<int>(box[0] + box[2]); ++i)
      if (const QColor c = img.pixelColor(i, j); c.blue() > 200 && c.red() < 100)
        left = std::min(left, i), right = std::max(right, i), top = std::min(top, j),
        bottom = std::max(bottom, j);
  ASSERT_GT(right, left);
  EXPECT_NEAR(right - left, bottom - top, 2);
  closeunsaved(fig);
}

// A model of many prisms opened, then opened again over itself: when the objects menu's
// "Prisms" shows, it lists every prism by name in character-code order (its entries are made
// then), each with its eight operations.
TEST_F(MainWindowGui, TheObjectsMenuListsEveryPrismOfAModelOpenedTwice) {
  const hg::Handle fig = shownmainwindow();
  makeprisms(fig, 30);
  const std::string file = (home / "prisms.gnomara").string();
  ASSERT_EQ(gn::gnomarasave(fig, file), 1);
  const hg::Handle object = gn::getfield1(gn::getappdata1(fig, "handles"), "object").scalar();
  const hg::Handle context = hg::get(object, "UIContextMenu").scalar();
  for (int round = 0; round < 2; ++round) {
    hg::setappdata(fig, "SaveStatus", 1.0);
    ASSERT_EQ(gn::gnomaraopen(fig, file), 0);
    settle();
    std::vector<std::string> names;
    for (hg::Handle h : hg::allchild(gn::getappdata1(fig, "axes2D").scalar()))
      if (hg::get_string(h, "Tag") == "Prism") names.push_back(gn::getappdata1(h, "nom").str());
    ASSERT_EQ(names.size(), 30u);
    std::sort(names.begin(), names.end());
    QMenu* top = session->menu(context);
    ASSERT_TRUE(top);
    QMenu* prisms = nullptr;
    for (QAction* a : top->actions())
      if (a->text() == "Prisms") prisms = a->menu();
    ASSERT_TRUE(prisms) << "round " << round;
    prisms->popup(QPoint(20, 20));
    settle();
    std::vector<std::string> shown;
    for (const QAction* a : prisms->actions()) shown.push_back(a->text().toStdString());
    EXPECT_EQ(shown, names) << "round " << round;
    ASSERT_FALSE(prisms->actions().isEmpty());
    QMenu* first = prisms->actions().front()->menu();
    ASSERT_TRUE(first);
    first->popup(QPoint(40, 40));
    settle();
    int operations = 0;
    for (const QAction* a : first->actions()) operations += !a->isSeparator();
    EXPECT_EQ(operations, 8);
    first->hide();
    prisms->hide();
    settle();
  }
  closeunsaved(fig);
}

// A model opened into the shown window: while its drawing is held behind the "Loading model"
// box, the screen (the X server's pixels, not the views' own pictures) shows the plan, the
// sun chart and the 3D view on their backgrounds, never black (picture
// mainwindow-opening.png).
TEST_F(MainWindowGui, APaneWaitingForAnOpenedModelShowsItsBackgroundOnScreen) {
  const hg::Handle fig = shownmainwindow();
  QWidget* area = widget(fig);
  makeprisms(fig, 20);
  const std::string file = (home / "opening.gnomara").string();
  ASSERT_EQ(gn::gnomarasave(fig, file), 1);

  struct Pane {
    const char* tag;
    double black = -1;  // share of black blocks seen, -1 while unseen
  };
  Pane panes[] = {{"axes2D"}, {"axesS"}, {"axes3D"}};
  QImage seen;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const std::vector<hg::Handle> boxes = hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}});
    if (!hg::drawing_held(fig) || boxes.empty()) return;
    const std::vector<hg::Handle> text = hg::findall(boxes.front(), {{"Tag", rt::Value("texte")}});
    if (text.empty() || hg::get_string(text.front(), "String").rfind("Loading model", 0) != 0)
      return;
    poll.stop();
    // The user enlarges the window meanwhile: every pane is laid out and uncovered again.
    QWidget* top = window(fig);
    top->resize(top->size() + QSize(120, 90));
    QTest::qWait(300);  // what the user sees after a moment of the wait
    QWidget* box = window(boxes.front());
    const QRect covered(box->mapToGlobal(QPoint(0, 0)), box->frameGeometry().size());
    for (Pane& p : panes) {
      const rt::Value pos =
          hg::get(hg::findall(fig, {{"Tag", rt::Value(p.tag)}}).at(0), "Position");
      const QRect r(static_cast<int>(pos[0]) - 1,
                    area->height() - static_cast<int>(pos[1] + pos[3]) + 1,
                    static_cast<int>(pos[2]), static_cast<int>(pos[3]));
      const QImage img = hgqt::testing::on_screen(area, r);
      // Blocks of 8 x 8 pixels all black: lines and letters drawn in black fill none.
      int black = 0, counted = 0;
      for (int y = 0; y + 8 <= img.height(); y += 8)
        for (int x = 0; x + 8 <= img.width(); x += 8) {
          if (covered.adjusted(-8, -8, 8, 8)
                  .intersects(QRect(area->mapToGlobal(r.topLeft() + QPoint(x, y)), QSize(8, 8))))
            continue;
          bool dark = true;
          for (int v = y; v < y + 8 && dark; ++v)
            for (int u = x; u < x + 8 && dark; ++u) dark = qGray(img.pixel(u, v)) < 24;
          ++counted;
          black += dark;
        }
      p.black = counted ? double(black) / counted : 1.0;
    }
    seen = hgqt::testing::on_screen(area, area->rect());
  });
  hg::setappdata(fig, "SaveStatus", 1.0);
  poll.start();
  ASSERT_EQ(gn::gnomaraopen(fig, file), 0);
  poll.stop();
  settle();
  ASSERT_FALSE(seen.isNull()) << "the open never waited with its box up";
  const std::filesystem::path dir =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  seen.save(QString::fromStdString((dir / "mainwindow-opening.png").string()));
  for (const Pane& p : panes) EXPECT_LT(p.black, 0.01) << p.tag << " is black on the screen";
  closeunsaved(fig);
}

// The display's pointer and keys as a user's hand moves them, each event given 40 ms to reach
// the window manager and the program.
using hgqt::testing::Hand;
constexpr std::chrono::milliseconds kHandPause{40};

// A drag of the window's bottom right corner, the frame's grip, by `by` in ten steps.
void dragcorner(const Hand& hand, QWidget* w, QPoint by) {
  const QPoint grip = w->frameGeometry().bottomRight() - QPoint(1, 1);
  hand.move(grip);
  hand.button(1, true);
  for (int i = 1; i <= 10; ++i) hand.move(grip + by * i / 10);
  hand.button(1, false);
}

// The latitude slider steps whole degrees into the model: the wheel turned over it at the
// equator changes nothing, 30 clicks on its right arrow then give 30° N exactly and as many on
// its left arrow the equator again.
TEST_F(MainWindowGui, TheLatitudeSliderStepsWholeDegrees) {
  const hg::Handle fig = shownmainwindow();
  const Hand hand(kHandPause);
  ASSERT_TRUE(hand.ready());
  const hg::Handle slider = hg::findall(fig, {{"Tag", rt::Value("latitudeslider")}}).at(0);
  hg::setappdata(fig, "Latitude", 0.0);
  hg::set(slider, "Value", 0.0);
  settle();
  QWidget* bar = widget(slider);
  auto latitude = [&] { return gn::getappdata1(fig, "Latitude").scalar(); };
  hand.move(bar->mapToGlobal(bar->rect().center()));
  for (unsigned wheel : {4u, 5u, 5u}) {
    hand.button(wheel, true);
    hand.button(wheel, false);
  }
  // A click on an arrow (its last pixels at that end), pressed and released at once, and the
  // model's latitude once the click has been taken.
  auto click = [&](bool right) {
    const double before = latitude();
    hand.clickatonce(bar->mapToGlobal(QPoint(right ? bar->width() - 4 : 3, bar->height() / 2)));
    for (int i = 0; i < 300 && latitude() == before; ++i) QTest::qWait(10);
    settle();
    return latitude();
  };
  for (int k = 1; k <= 30; ++k) ASSERT_EQ(click(true), k) << "click " << k;
  for (int k = 29; k >= 0; --k) ASSERT_EQ(click(false), k) << "click back to " << k;
  EXPECT_EQ(hg::get_double(slider, "Value"), 0);
  closeunsaved(fig);
}

// Shrunk below the height its layout needs, the window is given that height back and drawn
// as a window of that height is: the drawing area fills it and the bottom bar is at its foot.
// Resized by the program, and by the user dragging the frame's corner, where the window
// manager ends the drag with a size of its own (pictures mainwindow-shrunk-*.png).
TEST_F(MainWindowGui, ShrunkBelowItsMinimumHeightDrawsAsAtThatHeight) {
  const hg::Handle fig = shownmainwindow();
  QWidget* w = window(fig);
  const Hand hand(kHandPause);
  const bool managed = w->frameGeometry() != w->geometry() && hand.ready();
  struct Case {
    const char* how;
    const char* picture;
    std::function<void()> shrink;
  };
  const Case cases[] = {
      {"resized by the program", "mainwindow-shrunk-program.png",
       [&] { w->resize(w->width(), 300); }},
      {"dragged by the user", "mainwindow-shrunk-drag.png",
       [&] { dragcorner(hand, w, QPoint(-400, -500)); }},
  };
  for (const Case& c : cases) {
    if (std::string(c.how) == "dragged by the user" && !managed) continue;
    w->move(60, 60);
    w->resize(1024, 768);
    for (int i = 0; i < 10; ++i) QTest::qWait(50), settle();
    c.shrink();
    for (int i = 0; i < 10; ++i) QTest::qWait(100), settle();
    const rt::Value pos = hg::get(fig, "Position");
    QWidget* area = widget(fig);
    const double need =
        1.2 * gn::sunchartside(pos[3], gn::getappdata1(fig, "FrameThickness").scalar(),
                               gn::getappdata1(fig, "ToolBarHeight").scalar());
    EXPECT_GE(pos[3], need - 0.5) << c.how;
    EXPECT_EQ(area->height(), static_cast<int>(std::lround(pos[3]))) << c.how;
    EXPECT_EQ(area->width(), static_cast<int>(std::lround(pos[2]))) << c.how;
    savescreenarea(w, c.picture);
    // What the screen shows where the drawing area should be (its own idea of its size may
    // not be the one the window has).
    const QPoint at = area->mapToGlobal(QPoint(0, 0));
    const QImage img =
        area->screen()->grabWindow(0, at.x(), at.y(), area->width(), area->height()).toImage();
    const QColor frame(212, 208, 200);
    EXPECT_EQ(pixel(img, pos[2] / 2, 1), frame) << c.how;
    EXPECT_EQ(pixel(img, 200, pos[3] / 2), QColor(Qt::white)) << c.how;
    // The 3D view is under the slider band, not cut off: its axes has some height.
    const rt::Value v3 = hg::get(gn::getappdata1(fig, "axes3D").scalar(), "Position");
    EXPECT_GT(v3[3], 20) << c.how;
  }
  closeunsaved(fig);
}

// The program's boxes close on a key, and a modifier pressed alone is no key: Alt, AltGr,
// Shift, Control, Super or Caps Lock leaves the key list, an error box, an information box
// and a choice box open. Alt+F4 on a box, through the window manager, closes that box, not
// the main window under it.
TEST_F(MainWindowGui, AModifierAloneClosesNoBoxAndAltF4ClosesTheBoxOnly) {
  const hg::Handle fig = shownmainwindow();
  hg::setappdata(fig, "SaveStatus", 1.0);  // a close of the main window would not ask
  const Hand hand(kHandPause);
  const bool managed = window(fig)->frameGeometry() != window(fig)->geometry() && hand.ready();
  struct Box {
    const char* name;
    std::function<void()> open;  // returns at once, or once the box is closed (modal)
  };
  const Box boxes[] = {
      {"key list", [&] { QTest::keyClick(widget(fig), Qt::Key_Question, Qt::ShiftModifier); }},
      {"error box", [] { gn::errordialog(rt::Value("Nothing is wrong."), "Error"); }},
      {"information box", [] { gn::infodialog(rt::Value("Nothing to say.")); }},
      {"choice box", [] { gn::choixmultiple("Select", rt::Value::cellstr({"One", "Two"})); }},
  };
  const std::pair<Qt::Key, const char*> modifiers[] = {
      {Qt::Key_Alt, "Alt"},         {Qt::Key_AltGr, "AltGr"},      {Qt::Key_Shift, "Shift"},
      {Qt::Key_Control, "Control"}, {Qt::Key_Super_L, "Super"},   {Qt::Key_Meta, "Meta"},
      {Qt::Key_CapsLock, "Caps Lock"}};
  for (const Box& b : boxes) {
    std::string closed_by;  // the key that closed the box
    bool acted = false;
    hg::Handle box = std::nan("");
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      std::vector<hg::Handle> shown;
      for (hg::Handle h : hg::allchild(hg::kRoot))
        if (h != fig && window(h) && window(h)->isVisible()) shown.push_back(h);
      if (shown.size() != 1 || !QTest::qWaitForWindowActive(window(shown[0]), 2000)) return;
      poll.stop();
      box = shown[0];
      for (const auto& [k, name] : modifiers) {
        // A modifier's key types no text (the test library's key click knows only some).
        const QPointer<QWidget> to = QApplication::focusWidget();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
          QKeyEvent e(type, k, Qt::NoModifier);
          if (to) QApplication::sendEvent(to, &e);
        }
        settle();
        if (!hg::ishandle(box)) {
          closed_by = name;
          break;
        }
      }
      if (closed_by.empty() && managed) {
        hand.key(XK_Alt_L, true);
        hand.key(XK_F4, true);
        hand.key(XK_F4, false);
        hand.key(XK_Alt_L, false);
      } else if (closed_by.empty()) {
        hg::request_close(box);
      }
      acted = true;
    });
    poll.start();
    b.open();
    for (int i = 0; i < 100 && !acted; ++i) QTest::qWait(50), settle();
    poll.stop();
    ASSERT_TRUE(acted) << "the " << b.name << " never showed";
    ASSERT_EQ(closed_by, "") << closed_by << " alone closed the " << b.name;
    // A modal box ends its wait, and is deleted, once the key action above has returned.
    for (int i = 0; i < 60 && hg::ishandle(box); ++i) QTest::qWait(50), settle();
    ASSERT_FALSE(hg::ishandle(box)) << "Alt+F4 left the " << b.name << " open";
    ASSERT_TRUE(hg::ishandle(fig)) << "Alt+F4 on the " << b.name << " closed the main window";
    EXPECT_EQ(hg::allchild(hg::kRoot), std::vector<hg::Handle>{fig}) << b.name;
  }
  closeunsaved(fig);
}

// Print from the tool bar into a folder that cannot take the picture (read-only, missing, on a
// full disk): an error box names the file and the system's reason, the console says the same,
// and the picture there before stays, with no temporary beside it.
TEST_F(MainWindowGui, PrintIntoAFolderThatCannotTakeThePictureSaysWhy) {
  namespace fs = std::filesystem;
  gn::install_picture_hooks();
  const hg::Handle fig = shownmainwindow();
  const rt::testing::ReadOnlyFolder locked;
  std::ofstream(locked.dir() / "plan.png") << "the old picture";
  locked.lock();
  const rt::testing::SmallDisk disk(home / "disk");
  if (disk.mounted()) {
    std::ofstream(disk.dir() / "plan.png") << "the old picture";
    disk.fill();
  }
  struct Case {
    const char* cause;
    fs::path folder;
    const char* reason;
    bool as_user = false;  // the folder's user, who may not write into it
  };
  std::vector<Case> cases = {{"a read-only folder", locked.dir(), "Permission denied", true},
                             {"a missing folder", home / "missing", "No such file or directory"}};
  if (disk.mounted())  // the super-user only
    cases.push_back({"a full disk", disk.dir(), "No space left on device"});
  std::optional<rt::testing::OrdinaryUser> user;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    gn::set_file_dialog_hooks(
        {{}, {}, [&](const rt::Value&, const std::string&, const std::string&) {
           if (c.as_user) user.emplace();
           return gn::FileChoice{rt::Value("plan.png"), rt::Value(c.folder.string())};
         }});
    std::string box;
    readBox(box, [&] { user.reset(); });
    ::testing::internal::CaptureStderr();
    session->action(hg::findall(fig, {{"Tag", rt::Value("print")}}).at(0))->trigger();
    settle();
    user.reset();
    const std::string console = ::testing::internal::GetCapturedStderr();
    const std::string file = (c.folder / "plan.png").string();
    const std::vector<std::string> lines = {"Unable to save picture file " + file + ".",
                                            "cannot write " + file + ": " + c.reason};
    EXPECT_EQ(box, gn::testing::joinedlines(gn::messageboxlines(rt::Value::cellstr(lines))));
    EXPECT_NE(console.find(gn::testing::joinedlines(lines) + "\n"), std::string::npos) << console;
  }
  gn::set_file_dialog_hooks({});
  gn::set_picture_hooks({});
  for (const fs::path& folder : {locked.dir(), disk.dir()}) {
    if (folder == disk.dir() && !disk.mounted()) continue;
    EXPECT_EQ(rt::testing::read_all(folder / "plan.png"), "the old picture") << folder;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      EXPECT_TRUE(e.path().filename() == "plan.png" || e.path().filename() == "filler") << e.path();
  }
  closeunsaved(fig);
}

}  // namespace

// The main window's texts (the sun chart's hours, cardinal points, date and site) read on the
// screen as in the views' own pictures: judged on the X server's image, not on a new render.
TEST_F(MainWindowGui, TextsReadOnTheScreenAsInTheViewsPictures) {
  const hg::Handle fig = shownmainwindow();
  std::size_t judged = 0;
  for (hg::Handle t : hg::findall(fig, {{"Type", rt::Value("text")}})) {
    const rt::Value str = hg::get(t, "String");
    if (!str.is_char() || str.isempty() || hg::get_string(t, "Visible") != "on") continue;
    EXPECT_GT(hgqt::testing::text_agreement_on_screen(t), hgqt::testing::kTextReads) << str.str();
    ++judged;
  }
  EXPECT_GE(judged, 17u);  // 13 hours, 4 cardinal points
  closeunsaved(fig);
}

// A value label at the plan's right edge, beside the 3D view, sticks out towards it. The plan's
// texts take room up to the 3D view (the frame between the views), never over it: the 3D
// view's left pixels on the screen stay as it draws them. The room goes with the label (deleted
// by key V, or hidden).
TEST_F(MainWindowGui, ALabelAtThePlansEdgeLeavesThe3DViewWhole) {
  const hg::Handle fig = shownmainwindow();
  const hg::Handle plan = gn::getappdata1(fig, "axes2D").scalar();
  const hg::Handle view = gn::getappdata1(fig, "axes3D").scalar();
  auto* pv = dynamic_cast<hgqt::AxesView*>(widget(plan));
  auto* vv = dynamic_cast<hgqt::AxesView*>(widget(view));
  ASSERT_TRUE(pv && vv);
  const QRect alone = pv->geometry();
  // The 3D view's first column: that of its plot box (the frame between the views covers the
  // rest of its widget).
  const int view_left = static_cast<int>(std::round(hg::pixel_position(view)[0])) - 1;
  ASSERT_LT(alone.right(), view_left);
  // A quarter up the plan: beside the 3D view, which fills the lower half of the right side.
  const rt::Value xl = hg::get(plan, "XLim"), yl = hg::get(plan, "YLim");
  const double x = xl[1] - 0.01 * (xl[1] - xl[0]), y = yl[0] + 0.25 * (yl[1] - yl[0]);
  // The 3D view's pixels where the label would reach it: its box in the 3D view's widget.
  const auto reach = [&](hg::Handle label) {
    const rt::Value e = hg::get(label, "Extent");
    const std::array<double, 4> lo = hg::data_to_pixels(plan, e[0] + e[2], e[1]),
                                hi = hg::data_to_pixels(plan, e[0] + e[2], e[1] + e[3]);
    const int top = widget(fig)->height() - static_cast<int>(hi[1]) - 2;
    return QRect(view_left, top, static_cast<int>(lo[0]) - view_left,
                 static_cast<int>(hi[1] - lo[1]) + 4)
               .translated(-vv->pos()) &
           vv->rect();
  };
  // Pixels of `strip` of the 3D view that the screen shows otherwise than the view draws them.
  const auto apart = [&](const QRect& strip) {
    const QImage screen = hgqt::testing::on_screen(vv, strip);
    const QImage drawn = vv->render_image(1.0).copy(strip).convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int r = 0; r < strip.height(); ++r)
      for (int c = 0; c < strip.width(); ++c) {
        const QColor a = screen.pixelColor(c, r), b = drawn.pixelColor(c, r);
        n += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                 std::abs(a.blue() - b.blue()) >
             48;
      }
    return n;
  };
  struct Way {
    const char* what;
    std::function<void(hg::Handle)> remove;
  };
  for (const Way& way : {Way{"key V", [&](hg::Handle) { QTest::keyClick(widget(fig), 'V'); }},
                         Way{"hidden", [](hg::Handle t) { hg::set(t, "Visible", "off"); }}}) {
    gn::createvalueatpoint(fig, {x}, {y}, rt::Matrix({{1234.5, 1234.5, NAN}}), "create");
    settle();
    const std::vector<hg::Handle> labels =
        hg::findobj(plan, {{"Tag", rt::Value("ValueAtPointText")}});
    ASSERT_EQ(labels.size(), 1u) << way.what;
    const QRect strip = reach(labels.front());
    ASSERT_GE(strip.width(), 8) << way.what;
    ASSERT_GE(strip.height(), 8) << way.what;
    EXPECT_LE(pv->geometry().right(), view_left - 1) << way.what;
    EXPECT_GT(pv->geometry().right(), alone.right()) << way.what;
    EXPECT_TRUE(QTest::qWaitFor([&] { return apart(strip) == 0; }, 2000))
        << way.what << ": " << apart(strip) << " pixels of the 3D view differ";
    way.remove(labels.front());
    settle();
    EXPECT_EQ(pv->geometry(), alone) << way.what;
    for (hg::Handle h : hg::findobj(plan, {{"Tag", rt::Value("ValueAtPoint")}}))
      hg::delete_object(h);
    for (hg::Handle h : hg::findobj(plan, {{"Tag", rt::Value("ValueAtPointText")}}))
      hg::delete_object(h);
  }
  closeunsaved(fig);
}
