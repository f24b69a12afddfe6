// Figure windows: placement on the screen, resizing, pointers, icons, text measurement and
// the standard dialogs.
#include <QtCore/QTimer>
#include <QtGui/QFileSystemModel>
#include <QtGui/QFontInfo>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <unistd.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/qtinternal.hpp"
#include "platform/graphics/qt/screenpanels_testutil.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/graphics/toolkit.hpp"
#include "platform/graphics/toolrun.hpp"
#include "platform/runtime/sys.hpp"

#include "platform/graphics/qt/hand_testutil.hpp"  // last: X11's macros

namespace {

using hgqt::testing::QtTest;
using rt::Value;

Value rect(double x, double y, double w, double h) { return Value::row({x, y, w, h}); }

class QtWindows : public QtTest {};

TEST_F(QtWindows, PositionCountsFromTheBottomLeftOfTheScreen) {
  const double screen_h = hg::get(hg::kRoot, "ScreenSize")[3];
  ASSERT_EQ(screen_h, QGuiApplication::primaryScreen()->geometry().height());
  const hg::Handle fig = hg::figure({{"Position", rect(101, 201, 400, 300)}});
  settle();
  QWidget* area = widget(fig);
  // Pixel (1, 1) is the bottom-left pixel of the screen.
  EXPECT_EQ(area->mapToGlobal(QPoint(0, area->height() - 1)), QPoint(100, int(screen_h) - 201));
  EXPECT_EQ(area->size(), QSize(400, 300));
  // A menu bar added later keeps the drawing area's size and place.
  hg::uimenu(fig, {{"Label", "Edit"}});
  settle();
  EXPECT_EQ(area->size(), QSize(400, 300));
  EXPECT_EQ(area->mapToGlobal(QPoint(0, area->height() - 1)), QPoint(100, int(screen_h) - 201));
}

// The window manager may report the size a window had before a menu bar grew it, after the
// grown size was asked for: that late report is no resize by the user. A size the window
// never had is one.
TEST_F(QtWindows, ALateReportOfTheSizeBeforeIsNoResize) {
  const hg::Handle fig = hg::figure({{"Position", rect(101, 201, 400, 300)}});
  int resized = 0;
  hg::set(fig, "ResizeFcn", [&] { ++resized; });
  settle();
  const QRect before = window(fig)->geometry();
  hg::uimenu(fig, {{"Label", "Edit"}});
  settle();
  ASSERT_GT(window(fig)->height(), before.height());
  window(fig)->setGeometry(before);  // what Qt does with the manager's late report
  settle();
  EXPECT_EQ(resized, 0);
  EXPECT_EQ(hg::pixel_position(fig), (hg::Rect{101, 201, 400, 300}));
  EXPECT_EQ(widget(fig)->size(), QSize(400, 300));
  window(fig)->resize(window(fig)->size() + QSize(20, 10));
  settle();
  EXPECT_EQ(resized, 1);
  EXPECT_EQ(widget(fig)->size(), QSize(420, 310));
}

// A wait window grows to its message and the work starts at once. Whatever size the window
// manager last reported of a window that cannot be resized (one it passed through while it
// mapped the window, or the size before, reported late), the window goes straight to the size
// its Position gives: from the first moment of the work its drawing area fills it, shows its
// words whole and takes a click at its centre (the display's pointer, as a user's hand).
TEST_F(QtWindows, AWaitWindowGrownJustBeforeAToolRunIsWholeAndTakesAClickAtItsCentre) {
  hgqt::testing::Hand hand;
  ASSERT_TRUE(hand.ready());
  const Value screen = hg::get(hg::kRoot, "ScreenSize");
  const auto centred = [&](double w) {
    return rect(screen[2] / 2 - w / 2, screen[3] / 2 - 25, w, 50);
  };
  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"Units", "pixels"},
                                     {"Position", rect(1, 1, 200, 50)},
                                     {"Resize", "off"},
                                     {"WindowStyle", "modal"},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"Color", Value::row({0.9, 0.8, 0.5})},
                                     {"BusyAction", "cancel"},
                                     {"Interruptible", "off"}});
  const hg::Handle ax = hg::axes(fig, {{"Units", "normalized"},
                                       {"Position", rect(0, 0, 1, 1)},
                                       {"Visible", "off"},
                                       {"XLim", Value::row({0, 100})},
                                       {"YLim", Value::row({0, 100})},
                                       {"HitTest", "off"}});
  const hg::Handle words = hg::text(ax, {{"Position", Value::row({50, 50, 0})},
                                         {"HorizontalAlignment", "center"},
                                         {"VerticalAlignment", "middle"},
                                         {"FontName", "arial"},
                                         {"FontSize", 10},
                                         {"Color", "k"},
                                         {"String", "Updating"}});
  bool clicked = false;
  hg::set(fig, "WindowButtonDownFcn", [&] { clicked = true; });
  hg::take_input_while_busy(fig);
  hg::set(fig, "Visible", "on");
  hg::set(fig, "Position", centred(210));
  settle();
  QWidget* w = window(fig);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
  // The window manager's report of a size the window does not have, as it sends one.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  xcb_configure_notify_event_t report{};
  report.response_type = XCB_CONFIGURE_NOTIFY;
  report.event = report.window = static_cast<xcb_window_t>(w->winId());
  report.x = static_cast<int16_t>(w->geometry().x());
  report.y = static_cast<int16_t>(w->geometry().y());
  report.width = 190;
  report.height = 50;
  xcb_send_event(x11->connection(), 0, report.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&report));
  xcb_flush(x11->connection());
  ASSERT_TRUE(QTest::qWaitFor([w] { return w->width() == 190; }, 5000));

  hg::set(words, "String", "Updating map Hmesh0002. Please wait ... (click here to stop)");
  hg::set(fig, "Position", centred(537));
  hg::drawnow();
  QImage shot;
  QTimer::singleShot(0, scope(), [&] {
    settle();
    shot = hgqt::testing::on_screen(w, w->rect());
    save_screen(w, "waitwindow-grown");
    hand.click(w, w->rect().center());
  });
  QElapsedTimer waited;
  waited.start();
  const hg::ToolRun run =
      hg::run_tool("/bin/sleep", {"30"}, {}, [&] { return !clicked && waited.elapsed() < 10000; });
  EXPECT_TRUE(clicked) << "the click at the window's centre was not heard";
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(widget(fig)->size(), QSize(537, 50));
  ASSERT_EQ(shot.size(), QSize(537, 50));
  // The figure's colour reaches the window's right edge, and the words its right third.
  EXPECT_EQ(QColor(shot.pixel(533, 4)), QColor(230, 204, 128));
  int ink = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = shot.width() * 2 / 3; x < shot.width(); ++x) ink += qGray(shot.pixel(x, y)) < 100;
  EXPECT_GT(ink, 30) << "the end of the words is not drawn";
  hg::delete_object(fig);
}

TEST_F(QtWindows, UserResizeRunsResizeFcnWithTheNewSize) {
  const hg::Handle fig = hg::figure({{"Position", rect(101, 201, 400, 300)}});
  std::vector<double> sizes;
  hg::set(fig, "ResizeFcn", [&] {
    const hg::Rect r = hg::pixel_position(fig);
    sizes.push_back(r[2]);
    sizes.push_back(r[3]);
  });
  // A user resizes a window that is on the screen: until the manager has mapped it, its own
  // placement of the window may still come after ours.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window(fig), 5000));
  settle();
  window(fig)->resize(500, 350);
  settle();
  EXPECT_EQ(sizes, (std::vector<double>{500, 350}));
  // Resize off: the window keeps its size.
  hg::set(fig, "Resize", "off");
  settle();
  EXPECT_EQ(window(fig)->minimumSize(), window(fig)->maximumSize());
}

// A window that would open larger than the screen opens on it, frame included, at the size
// the screen allows, laid out by its ResizeFcn; a window that fits keeps its size.
TEST_F(QtWindows, AWindowLargerThanTheScreenOpensOnIt) {
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  const hg::Handle fig = hg::figure(
      {{"Visible", "off"}, {"Position", rect(1, 1, room.width() + 200.0, room.height() + 100.0)}});
  int laid_out = 0;
  hg::set(fig, "ResizeFcn", [&] { ++laid_out; });
  hg::set(fig, "Visible", "on");
  settle();
  QTest::qWait(200);
  settle();
  // The frame's title bar and the whole drawing area with its controls are on the screen.
  const QRect outer = window(fig)->windowHandle()->frameGeometry();
  const QRect area(widget(fig)->mapToGlobal(QPoint(0, 0)), widget(fig)->size());
  EXPECT_GE(outer.top(), room.top());
  EXPECT_LE(outer.width(), room.width());
  EXPECT_LE(outer.height(), room.height());
  EXPECT_TRUE(room.contains(area)) << area.x() << "," << area.y() << " " << area.width() << "x"
                                   << area.height();
  EXPECT_EQ(laid_out, 1);
  const hg::Rect r = hg::pixel_position(fig);
  EXPECT_EQ(widget(fig)->size(), QSize(static_cast<int>(r[2]), static_cast<int>(r[3])));
  const hg::Handle small = hg::figure({{"Position", rect(101, 101, 300, 200)}});
  settle();
  EXPECT_EQ(hg::pixel_position(small), (hg::Rect{101, 101, 300, 200}));
}

// On a small screen whose task bar takes its bottom, every window opens wholly on the work
// area the window manager leaves, wherever its figure asks to be and however large: what the
// screen shows of its drawing area is the window's own colour, not the panel over it.
TEST_F(QtWindows, WindowsOpenWhollyOnTheWorkAreaOfASmallScreen) {
  for (const QSize screen : {QSize(1366, 768), QSize(1280, 800)}) {
    const hgqt::testing::ScreenPanels panels(screen.width(), screen.height() - 30);
    if (!panels.ready()) GTEST_SKIP() << "no window manager to leave a work area";
    const QRect room = panels.area();
    const double H = hg::get(hg::kRoot, "ScreenSize")[3];
    struct Case {
      const char* name;
      Value position;
      const char* resize;
    };
    for (const Case& c : {Case{"bottom left", rect(1, 1, 400, 300), "on"},
                          Case{"off the right", rect(room.width() - 100, H - 400, 400, 300), "on"},
                          Case{"above the top", rect(200, H - 100, 400, 300), "on"},
                          Case{"taller than the area", rect(1, 1, 500, 900), "on"},
                          Case{"fixed, at the bottom", rect(300, 1, 400, 300), "off"}}) {
      const hg::Handle fig = hg::figure({{"Visible", "off"},
                                         {"Color", Value::row({1, 0, 0})},
                                         {"Resize", c.resize},
                                         {"Position", c.position}});
      hg::set(fig, "Visible", "on");
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window(fig), 5000)) << c.name;
      settle();
      QTest::qWait(100);
      settle();
      const std::string at = std::string(c.name) + " at " + std::to_string(screen.width()) + "x" +
                             std::to_string(screen.height());
      const QRect outer = window(fig)->windowHandle()->frameGeometry();
      EXPECT_TRUE(room.contains(outer)) << at << ": frame " << outer.x() << "," << outer.y() << " "
                                        << outer.width() << "x" << outer.height();
      const QRect area(widget(fig)->mapToGlobal(QPoint(0, 0)), widget(fig)->size());
      const QImage shown = hgqt::testing::on_screen(widget(fig), widget(fig)->rect());
      int red = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) red += shown.pixelColor(x, y) == QColor(Qt::red);
      EXPECT_EQ(red, area.width() * area.height()) << at;
      hg::delete_object(fig);
      settle();
    }
  }
}

// The frame the window manager announces is the frame used to place the window, also when
// it changes without a move or resize of the window (a maximised window loses its borders
// after it got its new size).
TEST_F(QtWindows, AFrameChangedWithoutAMoveIsTheFrameUsed) {
  const hg::Handle fig = hg::figure({{"Position", rect(101, 201, 400, 300)}});
  settle();
  QWidget* w = window(fig);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
  if (w->frameGeometry() == w->geometry()) GTEST_SKIP() << "no window manager";
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  ASSERT_NE(x11, nullptr);
  xcb_connection_t* c = x11->connection();
  const auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
  };
  const uint32_t extents[4] = {7, 9, 31, 11};  // left, right, top, bottom
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(w->winId()),
                      atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, extents);
  xcb_flush(c);
  const auto frame = [fig] { return hg::toolkit().window_frame(fig); };
  for (int i = 0; i < 50 && frame().left != 7; ++i) QTest::qWait(20);
  const hg::WindowFrame f = frame();
  const double chrome = window(fig)->height() - widget(fig)->height();
  EXPECT_EQ(f.left, 7);
  EXPECT_EQ(f.right, 9);
  EXPECT_EQ(f.top, 31 + chrome);
  EXPECT_EQ(f.bottom, 11);
}

TEST_F(QtWindows, TitleFollowsNameAndNumberTitle) {
  const hg::Handle fig = hg::figure({{"Name", "Plan"}});
  EXPECT_EQ(window(fig)->windowTitle().toStdString(), "Figure " + std::to_string(int(fig)) + ": Plan");
  hg::set(fig, "NumberTitle", "off");
  EXPECT_EQ(window(fig)->windowTitle(), "Plan");
  const hg::Handle other = hg::figure({{"IntegerHandle", "off"}, {"Name", "Sky"}});
  EXPECT_EQ(window(other)->windowTitle(), "Sky");
}

TEST_F(QtWindows, CustomPointerIsDrawnFromItsShape) {
  std::vector<double> cdata(256, std::nan(""));
  cdata[0] = 1;   // row 1, column 1: black
  cdata[16] = 2;  // row 1, column 2: white
  cdata[1] = 0;   // row 2, column 1: no colour, so clear
  const hg::Handle fig = hg::figure({{"Pointer", "custom"},
                                     {"PointerShapeCData", Value::matrix(16, 16, cdata)},
                                     {"PointerShapeHotSpot", Value::row({3, 4})}});
  const QCursor c = widget(fig)->cursor();
  const QImage img = c.pixmap().toImage();
  ASSERT_EQ(img.size(), QSize(16, 16));
  EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(img.pixelColor(1, 0), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(0, 1).alpha(), 0);
  EXPECT_EQ(img.pixelColor(5, 5).alpha(), 0);
  EXPECT_EQ(c.hotSpot(), QPoint(3, 2));
  hg::set(fig, "Pointer", "watch");
  EXPECT_EQ(widget(fig)->cursor().shape(), Qt::WaitCursor);
}

TEST_F(QtWindows, WindowIconComesFromAFile) {
  const hg::Handle fig = hg::figure();
  const std::filesystem::path file = rt::sys::temp_dir() / "gn_qt_icon_test.png";
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(file.string())));
  EXPECT_TRUE(hgqt::set_window_icon(fig, file.string()));
  EXPECT_FALSE(window(fig)->windowIcon().isNull());
  EXPECT_FALSE(hgqt::set_window_icon(fig, file.string() + ".missing"));
  std::filesystem::remove(file);
}

TEST_F(QtWindows, ArialIsMeasuredWithItsOwnMetrics) {
  hg::Font arial;
  arial.name = "arial";
  arial.points = 10;
  EXPECT_EQ(QFontInfo(hgqt::qfont_of(arial)).family(), "Liberation Sans");
  // Advance widths of H, e, l, l, o in the font's 2048-unit em: 1479 1139 455 455 1139,
  // at the whole pixel size the font is drawn with (10 points at 96 pixels per inch: 13).
  const double em = std::round(10 * hg::get_double(hg::kRoot, "ScreenPixelsPerInch") / 72);
  const hg::Handle fig = hg::figure();
  const hg::Handle t = hg::uicontrol(fig, {{"Style", "text"}, {"String", "Hello"}, {"FontSize", 10}});
  EXPECT_NEAR(hg::get(t, "Extent")[2], em * 4667 / 2048, 0.3);
}

TEST_F(QtWindows, FigureOfAnExistingWindowBringsItToTheFront) {
  const hg::Handle back = hg::figure({{"Name", "Back"}, {"Position", rect(100, 100, 300, 200)}});
  const hg::Handle front = hg::figure({{"Name", "Front"}, {"Position", rect(150, 150, 300, 200)}});
  settle();
  ASSERT_TRUE(activate(front));
  hg::figure(back);
  EXPECT_TRUE(QTest::qWaitForWindowActive(window(back), 2000));
  EXPECT_EQ(QApplication::activeWindow(), window(back));
  // A hidden window is shown as it comes forward.
  hg::set(front, "Visible", "off");
  settle();
  hg::figure(front);
  EXPECT_TRUE(QTest::qWaitForWindowActive(window(front), 2000));
  EXPECT_TRUE(window(front)->isVisible());
}

// --- toolkit services ----------------------------------------------------------------------

TEST_F(QtWindows, PictureFilesReadAsTrueColourGreyOrIndexed) {
  const std::filesystem::path dir = rt::sys::temp_dir() / "gn_qt_toolkit_test";
  std::filesystem::create_directories(dir);
  QImage indexed(3, 2, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
  indexed.fill(0);
  indexed.setPixel(2, 1, 1);  // bottom-right pixel blue
  QImage grey(3, 2, QImage::Format_Grayscale8);
  grey.fill(200);
  QImage colour(3, 2, QImage::Format_RGB32);
  colour.fill(qRgb(10, 20, 30));
  struct Case {
    const QImage* image;
    const char* file;
    const char* format;
    const char* type;
    rt::Dims dims;
  };
  const Case cases[] = {{&indexed, "i.png", "png", "indexed", {2, 3}},
                        {&grey, "g.png", "png", "grayscale", {2, 3}},
                        {&colour, "c.jpg", "jpg", "truecolor", {2, 3, 3}},
                        {&colour, "c.tif", "tif", "truecolor", {2, 3, 3}}};
  for (const Case& c : cases) {
    const std::string file = (dir / c.file).string();
    ASSERT_TRUE(c.image->save(QString::fromStdString(file))) << c.file;
    const Value info = hg::imfinfo(file);
    EXPECT_EQ(info.field("Format"), Value(c.format)) << c.file;
    EXPECT_EQ(info.field("Width"), Value(3.0)) << c.file;
    EXPECT_EQ(info.field("Height"), Value(2.0)) << c.file;
    EXPECT_EQ(info.field("ColorType"), Value(c.type)) << c.file;
    const hg::Picture p = hg::imread(file);
    EXPECT_EQ(p.pixels.dims(), c.dims) << c.file;
    EXPECT_EQ(p.pixels.class_id(), rt::ClassId::UInt8) << c.file;
  }
  const hg::Picture p = hg::imread((dir / "i.png").string());
  EXPECT_EQ(p.pixels, Value::typed<std::uint8_t>(rt::ClassId::UInt8, {2, 3}, {0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(p.colormap, Value::matrix(2, 3, {1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(hg::imread((dir / "g.png").string()).pixels[0], 200);
  EXPECT_THROW(hg::imfinfo((dir / "none.png").string()), rt::RuntimeError);
  EXPECT_THROW(hg::imread((dir / "none.png").string()), rt::RuntimeError);
  std::filesystem::remove_all(dir);
}

TEST_F(QtWindows, RendererDataAsTheGraphicsLibraryReportsIt) {
  const Value data = hg::opengl_data();
  EXPECT_EQ(data.field_names(),
            (std::vector<std::string>{"Version", "Vendor", "Renderer", "Visual", "MaxTextureSize",
                                      "Software", "Extensions"}));
  for (const char* f : {"Version", "Vendor", "Renderer", "Visual"}) {
    EXPECT_TRUE(data.field(f).is_char()) << f;
    EXPECT_FALSE(data.field(f).isempty()) << f;
  }
  EXPECT_GE(data.field("MaxTextureSize").scalar(), 1024);
  // Tests draw with Mesa's software rasterizer.
  EXPECT_EQ(data.field("Software"), Value::logical(true)) << data.field("Renderer").str();
  EXPECT_TRUE(data.field("Extensions").is_cell());
}

// --- standard dialogs ----------------------------------------------------------------------

class QtStdDialogs : public QtTest {
 protected:
  // Runs `answer` on the dialog once it is shown.
  void whenShown(std::function<void(QDialog*)> answer) {
    QTimer::singleShot(50, scope(), [answer] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(d);
      answer(d);
    });
  }
};

TEST_F(QtStdDialogs, CancelGivesThePlatformResults) {
  whenShown([](QDialog* d) { d->reject(); });
  const hg::FileAnswer put = hg::uiputfile(Value("*.mat"), "Save");
  EXPECT_EQ(put.name, Value(0.0));
  EXPECT_EQ(put.folder, Value(0.0));
  whenShown([](QDialog* d) { d->reject(); });
  EXPECT_EQ(hg::uigetfile(Value("*.gnomara"), "Open").name, Value(0.0));
  whenShown([](QDialog* d) { d->reject(); });
  EXPECT_EQ(hg::uisetcolor(Value::row({0.25, 0.5, 1}), "Colour"), Value::row({0.25, 0.5, 1}));
  whenShown([](QDialog* d) { d->reject(); });
  EXPECT_EQ(hg::uisetfont(Value(), "Font"), Value(0.0));
  whenShown([](QDialog* d) { d->reject(); });
  EXPECT_EQ(hg::uigetfolder("Folder"), Value(0.0));
}

TEST_F(QtStdDialogs, ChosenFileComesAsNameAndFolder) {
  const std::filesystem::path dir = rt::sys::temp_dir() / "gn_qt_dialog_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "site.gnomara") << "x";
  whenShown([](QDialog* d) { d->accept(); });
  const hg::FileAnswer a =
      hg::uigetfile(Value("*.gnomara"), "Open", (dir / "site.gnomara").string());
  EXPECT_EQ(a.name, Value("site.gnomara"));
  EXPECT_EQ(a.folder, Value(dir.string() + "/"));
  whenShown([](QDialog* d) {
    static_cast<QColorDialog*>(d)->setCurrentColor(Qt::red);
    d->accept();
  });
  EXPECT_EQ(hg::uisetcolor(Value::row({0, 0, 0}), "Colour"), Value::row({1, 0, 0}));
  std::filesystem::remove_all(dir);
}

// The save dialog's name field, the text typed over what it held and Return.
QLineEdit* nameField(QDialog* d) {
  return d->findChild<QLineEdit*>("fileNameEdit");
}
void typeName(QDialog* d, const QString& text) {
  QLineEdit* edit = nameField(d);
  ASSERT_TRUE(edit);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Return);
}

class QtSaveDialog : public QtStdDialogs {
 protected:
  std::filesystem::path dir = rt::sys::temp_dir() / "gn_qt_save_dialog_test";
  QStringList asked;  // the questions of the dialog, in turn
  void SetUp() override {
    QtStdDialogs::SetUp();
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "real.gnomara") << "the work in it";
    std::ofstream(dir / "l1") << "notes";
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    QtStdDialogs::TearDown();
  }
  // The next question the dialog asks gets `button`, once it is shown and `meanwhile` ran.
  void answerNextQuestion(QMessageBox::StandardButton button,
                          std::function<void()> meanwhile = {}) {
    QTimer::singleShot(0, scope(), [this, button, meanwhile] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      asked << box->text();
      if (meanwhile) meanwhile();
      box->button(button)->click();
    });
  }
  hg::FileAnswer save(const Value& filter) { return hg::uiputfile(filter, "Save", dir.string()); }
};

TEST_F(QtSaveDialog, TheQuestionIsAboutTheFileWithItsExtensionAndThatFileIsGiven) {
  QString shown;
  whenShown([&](QDialog* d) {
    answerNextQuestion(QMessageBox::No);
    typeName(d, "real");
    shown = nameField(d)->text();  // "No" leaves the dialog open on the file it asked about
    answerNextQuestion(QMessageBox::Yes);
    QTest::keyClick(nameField(d), Qt::Key_Return);
  });
  const hg::FileAnswer real = save(Value("*.gnomara"));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_EQ(asked[0], "real.gnomara already exists.\nDo you want to replace it?");
  EXPECT_EQ(asked[1], asked[0]);
  EXPECT_EQ(shown, "real.gnomara");
  EXPECT_EQ(real.name, Value("real.gnomara"));
  EXPECT_EQ(real.folder, Value(dir.string() + "/"));

  // A file of the name as typed is not the one written: nothing to ask.
  asked.clear();
  whenShown([](QDialog* d) { typeName(d, "l1"); });
  EXPECT_EQ(save(Value("*.gnomara")).name, Value("l1.gnomara"));
  whenShown([](QDialog* d) { typeName(d, "site.v2"); });
  EXPECT_EQ(save(Value("*.gnomara")).name, Value("site.v2.gnomara"));
  EXPECT_TRUE(asked.isEmpty());
}

// The answer says what stood at the name: the file the question was about, as it stood when the
// question was asked, though another program saved there while it was up (that save was not
// agreed to); nothing for a new name.
TEST_F(QtSaveDialog, TheAnswerGivesTheFileAsItStoodWhenTheQuestionWasAsked) {
  const std::filesystem::path real = dir / "real.gnomara";
  const std::optional<rt::sys::FileIdentity> before = rt::sys::file_identity(real);
  ASSERT_TRUE(before);
  whenShown([&](QDialog* d) {
    answerNextQuestion(QMessageBox::Yes, [&] {
      std::ofstream(dir / "theirs") << "a colleague's save";
      std::filesystem::rename(dir / "theirs", real);
    });
    typeName(d, "real");
  });
  const hg::FileAnswer replaced = save(Value("*.gnomara"));
  EXPECT_EQ(replaced.name, Value("real.gnomara"));
  EXPECT_EQ(replaced.standing, before);
  EXPECT_NE(rt::sys::file_identity(real), before);
  whenShown([](QDialog* d) { typeName(d, "new"); });
  const hg::FileAnswer made = save(Value("*.gnomara"));
  EXPECT_EQ(made.name, Value("new.gnomara"));
  EXPECT_EQ(made.standing, std::nullopt);
}

TEST_F(QtSaveDialog, AFolderTypedIsEnteredAndTheFilterPickedGivesTheExtension) {
  whenShown([](QDialog* d) {
    typeName(d, "sub");  // Qt's own: the dialog goes into the folder
    typeName(d, "plan");
  });
  const hg::FileAnswer plan = save(Value("*.gnomara"));
  EXPECT_EQ(plan.name, Value("plan.gnomara"));
  EXPECT_EQ(plan.folder, Value((dir / "sub").string() + "/"));

  Value pictures = Value::cell(2, 2);
  pictures.set_cell(0, Value("*.png"));
  pictures.set_cell(1, Value("*.jpg"));
  pictures.set_cell(2, Value("PNG"));
  pictures.set_cell(3, Value("JPEG"));
  whenShown([](QDialog* d) {
    static_cast<QFileDialog*>(d)->selectNameFilter("JPEG (*.jpg)");
    typeName(d, "view");
  });
  EXPECT_EQ(save(pictures).name, Value("view.jpg"));
  whenShown([](QDialog* d) {
    static_cast<QFileDialog*>(d)->selectNameFilter("JPEG (*.jpg)");
    typeName(d, "view.png");
  });
  EXPECT_EQ(save(pictures).name, Value("view.png"));
}

// Names holding double quotes, as Linux file names may, typed in each file window: the window
// takes the file of the name as typed, or its box says why it cannot.
class QtQuotedNames : public QtStdDialogs {
 protected:
  std::filesystem::path dir = rt::sys::temp_dir() / "gn_qt_quoted_names_test";
  std::vector<std::string> asked;                        // the boxes shown, in turn
  QMessageBox::StandardButton answer = QMessageBox::No;  // what a question gets
  void SetUp() override {
    QtStdDialogs::SetUp();
    for (const char* folder : {"q", "\"q\"", "f\"ol\"d"})
      std::filesystem::create_directories(dir / folder);
    for (const char* file : {"a.gnomara", "uo.gnomara", "a\"b.gnomara", "q\"uo\"te.gnomara",
                             "\"a\".gnomara", "\"q\"/x.gnomara"})
      std::ofstream(dir / file) << "the work in it";
    // Every box is answered once shown: a box the window should not show fails the test
    // instead of waiting for a hand.
    auto* boxes = new QTimer(scope());
    QObject::connect(boxes, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      asked.push_back(box->text().toStdString());
      QAbstractButton* b = box->button(answer);
      (b ? b : box->button(QMessageBox::Ok))->click();
    });
    boxes->start(10);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    QtStdDialogs::TearDown();
  }

  // What a window answered, and the name field of a window that stayed open (then cancelled).
  struct Outcome {
    Value name, folder;
    std::string left;
  };
  // Runs `open` with the window typed into: each text typed over the field, then Return (or,
  // with `button`, a click on the save window's Save).
  Outcome typed(const QStringList& texts, const std::function<Outcome()>& open,
                bool button = false) {
    asked.clear();
    std::string left;
    whenShown([&](QDialog* d) {
      // Typed as a user types: into the field of the active window. (Qt writes a file it
      // selects after its own reading of the text into a field that has no focus.)
      ASSERT_TRUE(QTest::qWaitForWindowActive(d, 2000));
      for (const QString& text : texts) {
        if (!button) {
          typeName(d, text);
          continue;
        }
        QLineEdit* edit = nameField(d);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        clickAccept(d);
      }
      if (d->isVisible()) {
        left = nameField(d)->text().toStdString();
        d->reject();
      }
    });
    Outcome o = open();
    o.left = left;
    return o;
  }
  // Picks `names` of the window's folder in its list as a hand does: a click on the first, a
  // click with Control held on each other.
  void pick(QDialog* d, const std::vector<std::string>& names) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 2000));
    auto* model = d->findChild<QFileSystemModel*>();
    const bool list = static_cast<QFileDialog*>(d)->viewMode() == QFileDialog::List;
    auto* view = d->findChild<QAbstractItemView*>(list ? "listView" : "treeView");
    ASSERT_TRUE(model && view);
    for (const std::string& name : names) {
      const QModelIndex row = model->index(QString::fromStdString((dir / name).string()));
      ASSERT_TRUE(QTest::qWaitFor([&] { return view->visualRect(row).isValid(); }, 5000)) << name;
      settle();
      QTest::mouseClick(view->viewport(), Qt::LeftButton,
                        name == names.front() ? Qt::NoModifier : Qt::ControlModifier,
                        view->visualRect(row).center());
    }
  }
  // A click on the window's Open or Save.
  static void clickAccept(QDialog* d) {
    auto* box = d->findChild<QDialogButtonBox*>("buttonBox");
    QPushButton* accept = box->button(QDialogButtonBox::Open);
    QTest::mouseClick(accept ? accept : box->button(QDialogButtonBox::Save), Qt::LeftButton);
  }
  std::string in(const std::string& folder) const {
    return (folder.empty() ? dir : dir / folder).string() + "/";
  }
  static Outcome fromFile(const hg::FileAnswer& a) { return {a.name, a.folder, {}}; }
};

TEST_F(QtQuotedNames, TheSaveWindowWritesTheNameTyped) {
  const auto replace = [](const std::string& name) {
    return name + " already exists.\nDo you want to replace it?";
  };
  const long most = pathconf(dir.c_str(), _PC_NAME_MAX);
  ASSERT_GT(most, 0);
  const QString too_long = "\"" + QString(int(most), 'x');
  const std::string too_long_saved = too_long.toStdString() + ".gnomara";
  struct Case {
    QStringList typed;
    bool button;
    QMessageBox::StandardButton answer;
    std::string folder, name;  // no name: the window stays open on `left`
    std::vector<std::string> asked;
    std::string left;
  };
  const Case cases[] = {
      {{"q\"uo\"te"},
       false,
       QMessageBox::Yes,
       "",
       "q\"uo\"te.gnomara",
       {replace("q\"uo\"te.gnomara")},
       ""},
      {{QString::fromStdString(dir.string()) + "/q/q\"uo\"te"},
       false,
       QMessageBox::No,
       "q",
       "q\"uo\"te.gnomara",
       {},
       ""},
      {{"\"a\""}, false, QMessageBox::Yes, "", "\"a\".gnomara", {replace("\"a\".gnomara")}, ""},
      {{"a\"b"}, false, QMessageBox::No, "", "", {replace("a\"b.gnomara")}, "a\"b.gnomara"},
      {{"\"q\"/plan"}, false, QMessageBox::No, "\"q\"", "plan.gnomara", {}, ""},
      {{"\"q\"", "plan"}, false, QMessageBox::No, "\"q\"", "plan.gnomara", {}, ""},
      {{"ab\""}, true, QMessageBox::No, "", "ab\".gnomara", {}, ""},
      {{too_long},
       false,
       QMessageBox::No,
       "",
       "",
       {"The file name is too long for this folder: " + std::to_string(most + 9) +
        " bytes, where at most " + std::to_string(most) + " are allowed."},
       too_long_saved},
  };
  for (const Case& c : cases) {
    const std::string what = c.typed.join(" then ").toStdString();
    answer = c.answer;
    const Outcome o = typed(
        c.typed, [&] { return fromFile(hg::uiputfile(Value("*.gnomara"), "Save", dir.string())); },
        c.button);
    EXPECT_EQ(asked, c.asked) << what;
    if (c.name.empty()) {
      EXPECT_EQ(o.name, Value(0.0)) << what;
      EXPECT_EQ(o.left, c.left) << what;
    } else {
      EXPECT_EQ(o.name, Value(c.name)) << what;
      EXPECT_EQ(o.folder, Value(in(c.folder))) << what;
    }
  }
}

TEST_F(QtQuotedNames, TheOpenWindowsTakeTheFileOfTheNameTyped) {
  const auto not_found = [](const std::string& name) {
    return name + "\nFile not found.\nPlease verify the correct file name was given.";
  };
  struct Case {
    QString typed;
    bool many;
    std::string folder;
    std::vector<std::string> names;  // none: the window stays open
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"q\"uo\"te.gnomara", false, "", {"q\"uo\"te.gnomara"}, {}},
      {"q\"uo\"te.gnomara", true, "", {"q\"uo\"te.gnomara"}, {}},
      {"\"a\".gnomara", false, "", {"\"a\".gnomara"}, {}},
      {"\"a\".gnomara", true, "", {"\"a\".gnomara"}, {}},
      {"\"q\"/x.gnomara", false, "\"q\"", {"x.gnomara"}, {}},
      {"\"q\"/x.gnomara", true, "\"q\"", {"x.gnomara"}, {}},
      // A name that no file has, in the form written for files picked together: those files.
      {"\"a.gnomara\"", false, "", {"a.gnomara"}, {}},
      {"\"a.gnomara\" \"uo.gnomara\"", true, "", {"a.gnomara", "uo.gnomara"}, {}},
      {"\"a.gnomara\" \"uo.gnomara\"", false, "", {}, {not_found("\"a.gnomara\" \"uo.gnomara\"")}},
      {"no\"such", false, "", {}, {not_found("no\"such")}},
      {"no\"such", true, "", {}, {not_found("no\"such")}},
  };
  for (const Case& c : cases) {
    const std::string what = c.typed.toStdString() + (c.many ? " (several)" : " (one)");
    const Outcome o = typed({c.typed}, [&] {
      return fromFile(c.many ? hg::uigetfiles(Value("*.gnomara"), "Open", dir.string())
                             : hg::uigetfile(Value("*.gnomara"), "Open", dir.string()));
    });
    EXPECT_EQ(asked, c.asked) << what;
    if (c.names.empty()) {
      EXPECT_EQ(o.name, Value(0.0)) << what;
      EXPECT_EQ(o.left, c.typed.toStdString()) << what;
      continue;
    }
    std::vector<Value> names;
    for (const std::string& n : c.names) names.emplace_back(n);
    EXPECT_EQ(o.name, c.many ? Value::cell_row(names) : names.front()) << what;
    EXPECT_EQ(o.folder, Value(in(c.folder))) << what;
  }
}

// Files picked together in the list are what the window opens, quotes in their names and
// all, though the field then shows them in a form no reading can split (Qt's own reading of
// it selects the folder q as well). A folder picked is entered, whatever the field holds.
TEST_F(QtQuotedNames, WhatIsPickedInTheListIsTaken) {
  whenShown([&](QDialog* d) {
    pick(d, {"q\"uo\"te.gnomara", "a\"b.gnomara"});
    EXPECT_EQ(nameField(d)->text(), "\"q\"uo\"te.gnomara\" \"a\"b.gnomara\"");
    clickAccept(d);
    if (d->isVisible()) d->reject();
  });
  const hg::FileAnswer opened = hg::uigetfiles(Value("*.gnomara"), "Open", dir.string());
  EXPECT_EQ(asked, std::vector<std::string>{});
  EXPECT_EQ(opened.name, Value::cell_row({Value("q\"uo\"te.gnomara"), Value("a\"b.gnomara")}));
  EXPECT_EQ(opened.folder, Value(in("")));

  whenShown([&](QDialog* d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(d, 2000));
    QTest::keyClicks(nameField(d), "plan");
    pick(d, {"\"q\""});
    clickAccept(d);
    typeName(d, "plan");
    if (d->isVisible()) d->reject();
  });
  const hg::FileAnswer saved = hg::uiputfile(Value("*.gnomara"), "Save", dir.string());
  EXPECT_EQ(saved.name, Value("plan.gnomara"));
  EXPECT_EQ(saved.folder, Value(in("\"q\"")));
}

TEST_F(QtQuotedNames, TheFolderWindowTakesTheFolderOfTheNameTyped) {
  struct Case {
    QString typed;
    std::string folder;
  };
  const Case cases[] = {{"f\"ol\"d", "f\"ol\"d"}, {"\"q\"", "\"q\""}, {"", ""}};
  for (const Case& c : cases) {
    const Outcome o = typed({c.typed}, [&] {
      const Value chosen = hg::uigetfolder("Folder", dir.string());
      return Outcome{chosen, {}, {}};
    });
    EXPECT_EQ(asked, std::vector<std::string>{}) << c.typed.toStdString();
    const std::filesystem::path want = c.folder.empty() ? dir : dir / c.folder;
    EXPECT_EQ(o.name, Value(want.string())) << c.typed.toStdString();
  }
}

TEST_F(QtStdDialogs, FiltersReadPatternsAndDescriptions) {
  EXPECT_EQ(hg::filters_of(Value("*.stl;*.STL")),
            (hg::StdDialogs::Filters{{"*.stl;*.STL", "*.stl;*.STL"}}));
  Value cell = Value::cell(2, 2);
  cell.set_cell(0, Value("*.gnomara"));
  cell.set_cell(1, Value("*.mat"));
  cell.set_cell(2, Value("Models"));
  cell.set_cell(3, Value("Data"));
  EXPECT_EQ(hg::filters_of(cell),
            (hg::StdDialogs::Filters{{"*.gnomara", "Models"}, {"*.mat", "Data"}}));
}

}  // namespace

namespace {

// What a menu shows: each action's text, a rule as "--".
std::vector<std::string> shown_items(const QWidget* menu) {
  std::vector<std::string> out;
  for (const QAction* a : menu->actions())
    out.push_back(a->isSeparator() ? "--" : a->text().toStdString());
  return out;
}

using Items = std::vector<std::string>;

// Items are added to a menu one at a time and taken out one at a time; whatever the order
// of the changes, the menu shows the model's items oldest first with their rules.
TEST_F(QtWindows, MenusFollowTheirItemsAddedAndDeletedOneByOne) {
  const hg::Handle fig = hg::figure();
  const hg::Handle context = hg::uicontextmenu(fig);
  const hg::Handle kinds = hg::uimenu(context, {{"Label", "Prisms"}});
  std::vector<hg::Handle> entries;
  for (const char* name : {"a", "b", "c"}) {
    const hg::Handle e = hg::uimenu(kinds, {{"Label", name}});
    hg::uimenu(e, {{"Label", "select"}});
    hg::uimenu(e, {{"Label", "delete"}, {"Separator", "on"}});
    entries.push_back(e);
  }
  const hg::Handle top = hg::uimenu(fig, {{"Label", "File"}});
  hg::uimenu(fig, {{"Label", "Edit"}, {"Separator", "on"}});
  settle();
  QMenu* prisms = session->menu(kinds);
  ASSERT_TRUE(prisms);
  EXPECT_EQ(shown_items(prisms), (Items{"a", "b", "c"}));
  EXPECT_EQ(shown_items(session->menu(entries[1])), (Items{"select", "--", "delete"}));
  auto* bar = static_cast<QMainWindow*>(window(fig))->menuBar();
  EXPECT_EQ(shown_items(bar), (Items{"File", "--", "Edit"}));

  hg::delete_object(entries[1]);
  EXPECT_EQ(shown_items(prisms), (Items{"a", "c"}));
  hg::delete_object(hg::allchild(entries[2]).front());  // "delete" and its rule
  EXPECT_EQ(shown_items(session->menu(entries[2])), (Items{"select"}));
  hg::delete_object(hg::allchild(entries[2]).front());  // its last item: a plain item again
  EXPECT_EQ(session->menu(entries[2]), nullptr);
  hg::delete_object(hg::allchild(fig).front());  // "Edit" and its rule
  EXPECT_EQ(shown_items(bar), (Items{"File"}));

  // An item made below its newest sibling (moved there) still lands in its place.
  hg::uimenu(kinds, {{"Label", "d"}});
  hg::uistack(hg::allchild(kinds).front(), "bottom");
  EXPECT_EQ(shown_items(prisms), (Items{"d", "a", "c"}));
  hg::delete_objects(hg::allchild(kinds));
  EXPECT_EQ(session->menu(kinds), nullptr);
  EXPECT_TRUE(hg::ishandle(top));
}

// A submenu of a context menu gets its items when it first shows: a menu of thousands of
// entries that nobody opens costs no widgets. Shown, it holds every item in the model's order,
// and each entry's own items come when that entry's menu shows; items added once it has shown
// join it at once.
TEST_F(QtWindows, AContextSubmenuMakesItsItemsWhenItFirstShows) {
  const hg::Handle fig = hg::figure();
  const hg::Handle context = hg::uicontextmenu(fig);
  const hg::Handle kinds = hg::uimenu(context, {{"Label", "Prisms"}});
  Items names;
  for (int k = 0; k < 50; ++k) {
    names.push_back("Prism" + std::to_string(k));
    const hg::Handle e = hg::uimenu(kinds, {{"Label", names.back()}});
    hg::uimenu(e, {{"Label", "select"}});
    hg::uimenu(e, {{"Label", "delete"}, {"Separator", "on"}});
  }
  settle();
  QMenu* top = session->menu(context);
  ASSERT_TRUE(top);
  ASSERT_EQ(shown_items(top), (Items{"Prisms"}));
  QMenu* prisms = top->actions()[0]->menu();
  ASSERT_TRUE(prisms) << "the entry shows its arrow before its items are made";
  EXPECT_TRUE(prisms->actions().isEmpty());

  prisms->popup(QPoint(10, 10));
  settle();
  EXPECT_EQ(shown_items(prisms), names);
  QMenu* first = prisms->actions()[0]->menu();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->actions().isEmpty());
  EXPECT_EQ(shown_items(session->menu(hg::allchild(kinds).back())), (Items{"select", "--", "delete"}));
  hg::uimenu(kinds, {{"Label", "Prism50"}});
  names.push_back("Prism50");
  EXPECT_EQ(shown_items(prisms), names);
  prisms->hide();

  // Emptied and filled again (a model opened anew): made when shown again.
  hg::delete_objects(hg::allchild(kinds));
  hg::uimenu(hg::uimenu(kinds, {{"Label", "Solo"}}), {{"Label", "select"}});
  settle();
  QMenu* again = top->actions()[0]->menu();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->actions().isEmpty());
  EXPECT_EQ(shown_items(session->menu(kinds)), (Items{"Solo"}));
  // Its last unmade item gone, the entry is a plain item again.
  const hg::Handle solo = hg::allchild(kinds).front();
  hg::delete_objects(hg::allchild(solo));
  settle();
  EXPECT_EQ(session->menu(solo), nullptr);
}

}  // namespace
