// A figure with one control of each style, a menu, a context menu and a tool bar, shown and
// driven through real (synthesized) Qt input.
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QStyleHints>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QStyleOptionSlider>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <cmath>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/runtime/sys.hpp"

// Last: it includes the X11 headers, which define short macro names.
#include "platform/graphics/qt/hand_testutil.hpp"

namespace {

using hgqt::testing::QtTest;
using rt::Value;

Value rect(double x, double y, double w, double h) { return Value::row({x, y, w, h}); }
Value rgb(double r, double g, double b) { return Value::row({r, g, b}); }

// A 16 x 16 true-colour picture of one colour.
Value picture(double r, double g, double b) {
  std::vector<double> v;
  for (double c : {r, g, b}) v.insert(v.end(), 256, c);
  return Value::array({16, 16, 3}, v);
}

// Distance between two colours, the largest channel difference.
int distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

QColor qrgb(double r, double g, double b) {
  return QColor::fromRgbF(float(r), float(g), float(b));
}

class QtControlsFigure : public QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    fig = hg::figure({{"Name", "Controls"}, {"Color", "w"}, {"Position", rect(100, 100, 640, 420)}});
    auto control = [&](const char* style, Value pos, hg::PropList more = {}) {
      hg::PropList props{{"Style", style}, {"Position", pos}};
      props.insert(props.end(), more.begin(), more.end());
      return hg::uicontrol(fig, props);
    };
    push = control("pushbutton", rect(20, 360, 100, 30),
                   {{"String", "Push"}, {"BackgroundColor", rgb(0.2, 0.4, 0.9)}});
    toggle = control("togglebutton", rect(140, 360, 100, 30), {{"String", "Toggle"}});
    radio = control("radiobutton", rect(260, 360, 110, 24),
                    {{"String", "Radio"}, {"BackgroundColor", rgb(0, 0.8, 0)}});
    check = control("checkbox", rect(380, 360, 110, 24),
                    {{"String", "Check"}, {"BackgroundColor", rgb(0.9, 0.9, 0)}});
    edit = control("edit", rect(20, 300, 150, 26), {{"BackgroundColor", rgb(1, 0.8, 0.8)}});
    text = control("text", rect(190, 300, 150, 26),
                   {{"String", "Label"}, {"BackgroundColor", rgb(0.6, 0.8, 1)}});
    slider = control("slider", rect(360, 300, 200, 18),
                     {{"Min", 0}, {"Max", 10}, {"Value", 5}, {"SliderStep", Value::row({0.1, 0.5})}});
    frame = control("frame", rect(20, 150, 150, 120), {{"BackgroundColor", rgb(0.5, 0, 0.5)}});
    list = control("listbox", rect(190, 150, 150, 120),
                   {{"String", Value::cellstr({"one", "two", "three"})},
                    {"BackgroundColor", rgb(0.9, 0.6, 0.3)}});
    popup = control("popupmenu", rect(360, 240, 150, 24), {{"String", "a|b|c"}, {"Value", 2}});
    hg::axes(fig, {{"Units", "pixels"}, {"Position", rect(360, 40, 200, 180)}});
    file_menu = hg::uimenu(fig, {{"Label", "&File"}});
    open_item = hg::uimenu(file_menu, {{"Label", "&Open"}});
    recent = hg::uimenu(file_menu, {{"Label", "Recent"}, {"Separator", "on"}});
    hg::uimenu(recent, {{"Label", "model.gnomara"}});
    context = hg::uicontextmenu(fig);
    hg::uimenu(context, {{"Label", "Copy"}});
    more = hg::uimenu(context, {{"Label", "More"}});
    hg::uimenu(more, {{"Label", "Deeper"}});
    hg::set(text, "UIContextMenu", context);
    toolbar = hg::uitoolbar(fig);
    push_tool = hg::uipushtool(toolbar, {{"CData", picture(1, 0, 0)}, {"TooltipString", "Red"}});
    toggle_tool = hg::uitoggletool(toolbar, {{"CData", picture(0, 0, 1)}, {"Separator", "on"}});
    settle();
  }

  // Colour of the window's picture at a point given in a control's own coordinates.
  QColor probe(const QImage& shot, hg::Handle h, QPoint local) {
    const QPoint p = widget(h)->mapTo(window(fig), local);
    return shot.pixelColor(p * shot.devicePixelRatio());
  }

  hg::Handle fig{}, push{}, toggle{}, radio{}, check{}, edit{}, text{}, slider{}, frame{}, list{},
      popup{}, more{}, file_menu{}, open_item{}, recent{}, context{}, toolbar{}, push_tool{}, toggle_tool{};
};

TEST_F(QtControlsFigure, ShowsEveryControlWhereItsPositionPutsIt) {
  QWidget* win = window(fig);
  ASSERT_TRUE(win && win->isVisible());
  EXPECT_EQ(win->windowTitle().toStdString(), "Figure " + std::to_string(int(fig)) + ": Controls");
  // [x y w h] from the bottom-left, 1-based, in a 420 pixel high drawing area.
  EXPECT_EQ(widget(push)->geometry(), QRect(19, 420 - 359 - 30, 100, 30));
  EXPECT_EQ(widget(list)->geometry(), QRect(189, 420 - 149 - 120, 150, 120));
  EXPECT_EQ(widget(fig)->size(), QSize(640, 420));

  const QImage shot = win->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(rt::sys::temp_name("gn_qt_controls_", ".png").string())));
  struct Case {
    const char* what;
    hg::Handle h;
    QPoint at;  // a place of the control its text does not cover
    QColor colour;
    int tolerance;
  };
  const Case cases[] = {
      {"frame", frame, {75, 60}, qrgb(0.5, 0, 0.5), 3},
      {"text", text, {140, 22}, qrgb(0.6, 0.8, 1), 3},
      {"edit", edit, {140, 13}, qrgb(1, 0.8, 0.8), 3},
      {"list box", list, {100, 110}, qrgb(0.9, 0.6, 0.3), 3},
      {"radio button", radio, {105, 12}, qrgb(0, 0.8, 0), 3},
      {"check box", check, {105, 12}, qrgb(0.9, 0.9, 0), 3},
      {"figure", fig, {630, 410}, qrgb(1, 1, 1), 0},
  };
  for (const Case& c : cases)
    EXPECT_LE(distance(probe(shot, c.h, c.at), c.colour), c.tolerance)
        << c.what << ": " << probe(shot, c.h, c.at).name().toStdString();
  // The push button is shaded from its colour by the style.
  const QColor shaded = probe(shot, push, {8, 15});
  EXPECT_GT(shaded.blue() - shaded.red(), 80) << shaded.name().toStdString();
  // The slider is drawn, not left as figure background.
  EXPECT_GT(distance(probe(shot, slider, {100, 9}), Qt::white), 10);

  auto* main = static_cast<QMainWindow*>(win);
  ASSERT_TRUE(main->menuBar()->isVisible());
  ASSERT_EQ(main->menuBar()->actions().size(), 1);
  EXPECT_EQ(main->menuBar()->actions()[0]->text(), "&File");
  QMenu* file = session->menu(file_menu);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->actions().size(), 3);  // Open, a separator, Recent
  EXPECT_TRUE(file->actions()[1]->isSeparator());
  EXPECT_EQ(file->actions()[2]->menu(), session->menu(recent));
  ASSERT_TRUE(session->menu(context));
  EXPECT_EQ(session->menu(context)->actions()[0]->text(), "Copy");

  // The push tool shows its red picture in the tool bar.
  auto* bar = static_cast<QToolBar*>(widget(toolbar));
  QWidget* tool = bar->widgetForAction(session->action(push_tool));
  ASSERT_TRUE(tool && bar->isVisible());
  const QPoint mid = tool->mapTo(win, tool->rect().center());
  EXPECT_LE(distance(shot.pixelColor(mid * shot.devicePixelRatio()), Qt::red), 10);
  // The drawing area starts below the menu bar and the tool bar.
  EXPECT_GE(widget(fig)->mapTo(win, QPoint(0, 0)).y(), bar->geometry().bottom());
}

// A disabled control is drawn with the style's greyed text, whatever its own text colour: its
// darkest text pixel is much lighter than when it is enabled (the marks of check boxes and radio
// buttons left out).
TEST_F(QtControlsFigure, DisabledControlsShowGreyedText) {
  auto darkest = [&](hg::Handle h) {
    const QImage shot = widget(h)->grab().toImage();
    const int from = hg::get_string(h, "Style") == "text" ? 0 : shot.height() + 4;
    int dark = 255;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = from; x < shot.width(); ++x) dark = std::min(dark, qGray(shot.pixel(x, y)));
    return dark;
  };
  for (const hg::Handle h : {text, check, radio}) {
    hg::set(h, {{"ForegroundColor", rgb(0, 0, 0)},
                {"BackgroundColor", rgb(0.83, 0.82, 0.78)},
                {"String", "Mask precision"},
                {"Enable", "on"}});
    settle();
    const int enabled = darkest(h);
    hg::set(h, "Enable", "off");
    settle();
    EXPECT_GT(darkest(h), enabled + 60) << hg::get_string(h, "Style");
  }
}

TEST_F(QtControlsFigure, ClickOnPushButtonRunsItsCommandThroughTheRouter) {
  std::vector<std::string> calls;
  hg::register_dispatcher("qtcheck", 1, [&](const std::vector<Value>& args) {
    calls.push_back(args.at(0).str() + " by " + hg::get_string(hg::gcbo(), "String"));
    return Value();
  });
  hg::set(push, "Callback", "qtcheck('pushed')");
  QTest::mouseClick(widget(push), Qt::LeftButton);
  hg::unregister_dispatcher("qtcheck");
  EXPECT_EQ(calls, std::vector<std::string>{"pushed by Push"});
  EXPECT_EQ(hg::get_string(fig, "SelectionType"), "normal");
  EXPECT_EQ(hg::get_double(fig, "CurrentObject"), push);
}

TEST_F(QtControlsFigure, PressesOnControlsFollowTheirEnableState) {
  struct Case {
    const char* enable;
    Qt::MouseButton button;
    bool callback, button_down;
  };
  for (const Case& c : {Case{"on", Qt::LeftButton, true, false}, {"on", Qt::RightButton, false, true},
                        {"inactive", Qt::LeftButton, false, true}}) {
    int callbacks = 0, downs = 0;
    hg::set(push, {{"Enable", c.enable}, {"Callback", [&] { ++callbacks; }},
                   {"ButtonDownFcn", [&] { ++downs; }}});
    QTest::mouseClick(widget(push), c.button);
    settle();
    EXPECT_EQ(callbacks, c.callback ? 1 : 0) << c.enable << " " << c.button;
    EXPECT_EQ(downs, c.button_down ? 1 : 0) << c.enable << " " << c.button;
  }
}

TEST_F(QtControlsFigure, ToggleAndCheckBoxValuesFollowClicks) {
  QTest::mouseClick(widget(toggle), Qt::LeftButton);
  QTest::mouseClick(widget(check), Qt::LeftButton, {}, QPoint(8, 12));
  EXPECT_EQ(hg::get_double(toggle, "Value"), 1);
  EXPECT_EQ(hg::get_double(check, "Value"), 1);
  hg::set(toggle, "Value", 0);
  EXPECT_FALSE(static_cast<QPushButton*>(widget(toggle))->isChecked());
}

// Dialogs size a check box or a radio button at its text's extent plus one text height: the
// mark and its gap must fit in that height, or the end of the label is cut off.
TEST_F(QtControlsFigure, MarkedControlsSizedAtTextPlusOneLineShowTheirWholeText) {
  for (const char* style : {"checkbox", "radiobutton"}) {
    const hg::Handle h = hg::uicontrol(fig, {{"Style", style}, {"String", "sun height "},
                                             {"FontSize", 8}, {"Units", "pixels"}});
    const Value e = hg::get(h, "Extent");
    hg::set(h, "Position", rect(20, 20, e[2] + e[3], e[3]));
    settle();
    auto* b = static_cast<QAbstractButton*>(widget(h));
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    const QStyle::SubElement contents =
        std::string(style) == "checkbox" ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
    const QRect room = b->style()->subElementRect(contents, &option, b);
    EXPECT_GE(room.width(), b->fontMetrics().horizontalAdvance(QStringLiteral("sun height")))
        << style;
  }
}

TEST_F(QtControlsFigure, TextSizedAtItsExtentShowsOneLine) {
  // Titles are laid out at their measured width, fractions of a pixel included.
  for (const char* s : {"Visibility map at Z=0.0 m | Target at Z=1.6 m", "Sunny period | Lyon",
                        "21-Mar | 21-Sep | 185 days (mean)"}) {
    const hg::Handle h = hg::uicontrol(fig, {{"Style", "text"}, {"String", s}, {"FontName", "arial"},
                                             {"FontSize", 10}, {"Units", "pixels"}});
    for (double x : {20.0, 20.3, 20.5, 20.7}) {
      const Value e = hg::get(h, "Extent");
      hg::set(h, "Position", rect(x, 20, e[2], e[3]));
      settle();
      auto* l = static_cast<QLabel*>(widget(h));
      EXPECT_LE(l->heightForWidth(l->width()), l->fontMetrics().height()) << s << " at " << x;
    }
  }
}

TEST_F(QtControlsFigure, EditRunsItsCallbackOnReturnAndOnFocusLossAfterAChange) {
  std::vector<std::string> seen;
  hg::set(edit, "Callback", [&] { seen.push_back(hg::get_string(hg::gcbo(), "String")); });
  QWidget* field = widget(edit);
  ASSERT_TRUE(activate(fig));
  field->setFocus();
  QTest::keyClicks(field, "12.5");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(seen, std::vector<std::string>{"12.5"});
  // Leaving the field unchanged runs nothing; leaving it changed runs the callback.
  widget(fig)->setFocus();
  settle();
  EXPECT_EQ(seen.size(), 1u);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Backspace);
  widget(fig)->setFocus();
  settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"12.5", "12."}));
  // The program sets the text: the field shows it.
  hg::set(edit, "String", "abc");
  EXPECT_EQ(static_cast<QLineEdit*>(field)->text(), "abc");
}

// A field the program gives the focus to shows its text selected: what the user types
// replaces it (the value shown is a proposal), and an arrow key keeps it for editing.
TEST_F(QtControlsFigure, AFieldGivenTheFocusByTheProgramHasItsTextSelected) {
  std::vector<std::string> seen;
  hg::set(edit, {{"String", "3"}, {"Callback", [&] { seen.push_back(hg::get_string(hg::gcbo(), "String")); }}});
  ASSERT_TRUE(activate(fig));
  QWidget* field = widget(edit);
  hg::give_focus(edit);
  settle();
  ASSERT_TRUE(field->hasFocus());
  QTest::keyClicks(field, "6");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(seen, std::vector<std::string>{"6"});
  widget(fig)->setFocus();
  settle();
  hg::give_focus(edit);
  settle();
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClicks(field, "5");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(seen.back(), "65");
}

// A field given the focus before its window is shown holds it from the moment the window
// shows (a dialog's field): showing the window does not take it back to the window itself.
TEST_F(QtControlsFigure, AFieldGivenTheFocusBeforeItsWindowShowsKeepsIt) {
  const hg::Handle dialog = hg::figure({{"Visible", "off"}, {"WindowStyle", "modal"},
                                        {"Position", rect(200, 200, 300, 120)}});
  const hg::Handle field = hg::uicontrol(dialog, {{"Style", "edit"}, {"Position", rect(20, 60, 200, 26)}});
  hg::give_focus(field);
  hg::set(dialog, "Visible", "on");
  EXPECT_TRUE(widget(field)->hasFocus() || window(dialog)->focusWidget() == widget(field));
  ASSERT_TRUE(QTest::qWaitForWindowActive(window(dialog), 2000));
  EXPECT_EQ(QApplication::focusWidget(), widget(field));
  hg::delete_object(dialog);
  settle();
}

// Keys typed while the X server still sends them to the window a modal dialog blocks (before
// the window manager hands the dialog the keyboard) reach the dialog's field, in their order.
TEST_F(QtControlsFigure, KeysTypedForABlockedWindowReachTheModalDialog) {
  const hg::Handle dialog = hg::figure({{"Visible", "off"}, {"WindowStyle", "modal"},
                                        {"Position", rect(200, 200, 300, 120)}});
  const hg::Handle field = hg::uicontrol(dialog, {{"Style", "edit"}, {"Position", rect(20, 60, 200, 26)}});
  hg::give_focus(field);
  hg::set(dialog, "Visible", "on");
  ASSERT_TRUE(QTest::qWaitForWindowActive(window(dialog), 2000));
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  // The X server's keyboard goes back to the blocked window, as in the moment after the
  // dialog is mapped.
  XSetInputFocus(d, static_cast<Window>(window(fig)->winId()), RevertToParent, CurrentTime);
  XSync(d, 0);
  for (const KeySym k : {XK_a, XK_b, XK_c}) {
    const KeyCode code = XKeysymToKeycode(d, k);
    XTestFakeKeyEvent(d, code, 1, CurrentTime);
    XTestFakeKeyEvent(d, code, 0, CurrentTime);
  }
  XSync(d, 0);
  XCloseDisplay(d);
  auto* edit = static_cast<QLineEdit*>(widget(field));
  for (int i = 0; i < 100 && edit->text() != "abc"; ++i) QTest::qWait(20);
  EXPECT_EQ(edit->text().toStdString(), "abc");
  hg::delete_object(dialog);
  settle();
}

TEST_F(QtControlsFigure, ListAndPopupChoicesSetValueAndSelectionType) {
  std::vector<std::string> seen;
  auto record = [&] {
    seen.push_back(std::to_string(int(hg::get_double(hg::gcbo(), "Value"))) + " " +
                   hg::get_string(fig, "SelectionType"));
  };
  hg::set(list, "Callback", record);
  QWidget* view = widget(list)->findChild<QWidget*>("qt_scrollarea_viewport");
  ASSERT_TRUE(view);
  const QRect second = static_cast<QAbstractItemView*>(widget(list))
                           ->visualRect(static_cast<QAbstractItemView*>(widget(list))->model()->index(1, 0));
  QTest::mouseClick(view, Qt::LeftButton, {}, second.center());
  QTest::mouseDClick(view, Qt::LeftButton, {}, second.center());
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), "2 normal");
  EXPECT_EQ(seen.back(), "2 open");
  EXPECT_EQ(hg::get_double(popup, "Value"), 2);
  EXPECT_EQ(static_cast<QComboBox*>(widget(popup))->currentText(), "b");
}

TEST_F(QtControlsFigure, SliderArrowsStepBySliderStep) {
  auto* bar = static_cast<QScrollBar*>(widget(slider));
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_NEAR(hg::get_double(slider, "Value"), 6, 1e-9);  // 5 + 0.1 * (10 - 0)
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_NEAR(hg::get_double(slider, "Value"), 1, 1e-9);
}

// The sliders' tests wait themselves for what the hand's events do: a click on an arrow is
// pressed and released at once, or the held button would repeat.
using hgqt::testing::Hand;
constexpr std::chrono::milliseconds kNoPause{0};

// Two sliders whose steps have no exact binary form: a degree of latitude (1/180 of -90..90)
// and a 255th of a colour channel (0..1), and a vertical one stepping hundredths of 0..1, all
// at 0, each counting its callbacks.
class QtSliders : public QtTest {
 protected:
  struct Slider {
    hg::Handle h{};
    double span = 0;  // Max - Min
    int steps = 0;    // arrow steps in the range
    int page = 0;     // arrow steps in a page
    int calls = 0;
    // The value k arrow steps above 0, as a user counts it.
    double at(int k) const { return k * span / steps; }
  };
  void SetUp() override {
    QtTest::SetUp();
    fig = hg::figure({{"Name", "Sliders"}, {"Position", rect(100, 100, 460, 200)}});
    auto make = [&](Slider& s, Value at, double min, double max, int steps, int page) {
      s.span = max - min, s.steps = steps, s.page = page;
      s.h = hg::uicontrol(fig, {{"Style", "slider"},
                                {"Position", at},
                                {"Min", min},
                                {"Max", max},
                                {"Value", 0},
                                {"SliderStep", Value::row({1.0 / steps, double(page) / steps})}});
      hg::set(s.h, "Callback", [&s] { ++s.calls; });
    };
    make(latitude, rect(20, 140, 380, 18), -90, 90, 180, 5);
    make(colour, rect(20, 60, 380, 18), 0, 1, 255, 10);
    make(upright, rect(420, 10, 18, 180), 0, 1, 100, 5);
    settle();
  }
  // Where a part of a slider (arrow, trough, handle) is on the screen: `along` its length.
  QPoint part(const Slider& s, QStyle::SubControl which, double along = 0.5) {
    const auto* b = static_cast<QScrollBar*>(widget(s.h));
    return b->mapToGlobal(hgqt::testing::scrollbar_point(b, which, along));
  }
  // Waits until the slider's callback has run `calls` times in all; false if it ran more.
  static bool called(const Slider& s, int calls) {
    for (int i = 0; i < 300 && s.calls < calls; ++i) QTest::qWait(10);
    settle();
    return s.calls == calls;
  }
  hg::Handle fig{};
  Slider latitude, colour, upright;
};

// The wheel turned over a slider, up and down, neither moves it nor runs its callback, as over
// the other controls: the value and the handle stay.
TEST_F(QtSliders, TheWheelTurnsNothing) {
  const Hand hand(kNoPause);
  ASSERT_TRUE(hand.ready());
  int window_clicks = 0;
  hg::set(fig, "WindowButtonDownFcn", [&] { ++window_clicks; });
  for (Slider* s : {&latitude, &colour}) {
    const int handle = static_cast<QScrollBar*>(widget(s->h))->sliderPosition();
    hand.move(part(*s, QStyle::SC_ScrollBarGroove));
    for (unsigned wheel : {4u, 5u, 5u, 5u, 6u, 7u}) {
      hand.button(wheel, true);
      hand.button(wheel, false);
    }
    // A click on the window beside the sliders (not twice at one place, which would be a
    // double click): once it is taken, so are the notches before it.
    hand.clickatonce(widget(fig)->mapToGlobal(QPoint(s == &latitude ? 5 : 200, 5)));
    for (int i = 0; i < 300 && window_clicks < (s == &latitude ? 1 : 2); ++i) QTest::qWait(10);
    settle();
    ASSERT_EQ(window_clicks, s == &latitude ? 1 : 2);
    const char* what = s == &latitude ? "latitude" : "colour";
    EXPECT_EQ(s->calls, 0) << what;
    EXPECT_EQ(hg::get_double(s->h, "Value"), 0) << what;
    EXPECT_EQ(static_cast<QScrollBar*>(widget(s->h))->sliderPosition(), handle) << what;
  }
}

// Clicks on the arrows and in the trough move the value by exactly its steps, and as many back
// return it exactly to where it was.
TEST_F(QtSliders, ClicksStepExactly) {
  const Hand hand(kNoPause);
  ASSERT_TRUE(hand.ready());
  for (Slider* s : {&latitude, &colour}) {
    const char* what = s == &latitude ? "latitude" : "colour";
    for (int k = 1; k <= 30; ++k) {
      hand.clickatonce(part(*s, QStyle::SC_ScrollBarAddLine));
      ASSERT_TRUE(called(*s, k)) << what << " click " << k;
      ASSERT_EQ(hg::get_double(s->h, "Value"), s->at(k)) << what << " click " << k;
    }
    for (int k = 29; k >= 0; --k) {
      hand.clickatonce(part(*s, QStyle::SC_ScrollBarSubLine));
      ASSERT_TRUE(called(*s, 60 - k)) << what;
      ASSERT_EQ(hg::get_double(s->h, "Value"), s->at(k)) << what << " back to " << k;
    }
    // A click in the trough beyond the handle: one page up, on the grid of the steps.
    hand.clickatonce(part(*s, QStyle::SC_ScrollBarAddPage));
    ASSERT_TRUE(called(*s, 61)) << what;
    EXPECT_EQ(hg::get_double(s->h, "Value"), s->at(s->page)) << what;
  }
}

// A value set by the program is the slider's value: a press and release on the handle keeps
// it, and the arrows step from it; a drag gives the value under the pointer.
TEST_F(QtSliders, KeepTheProgramsValueAndDragToThePointer) {
  const Hand hand(kNoPause);
  ASSERT_TRUE(hand.ready());
  hg::set(colour.h, "Value", 1.0 / 3);
  settle();
  hand.clickatonce(part(colour, QStyle::SC_ScrollBarSlider));
  ASSERT_TRUE(called(colour, 1));
  EXPECT_EQ(hg::get_double(colour.h, "Value"), 1.0 / 3);
  hand.clickatonce(part(colour, QStyle::SC_ScrollBarAddLine));
  ASSERT_TRUE(called(colour, 2));
  EXPECT_DOUBLE_EQ(hg::get_double(colour.h, "Value"), 1.0 / 3 + 1.0 / 255);
  // The handle dragged a little past the trough's right end, to its middle, past its left end.
  struct Case {
    double along;  // of the trough
    double value, within;
  };
  const QPoint left = part(colour, QStyle::SC_ScrollBarGroove, 0);
  const QPoint right = part(colour, QStyle::SC_ScrollBarGroove, 1);
  const double pixel = 1.0 / (right.x() - left.x());
  int calls = 2;
  for (const Case& c : {Case{1.02, 1, 0}, Case{0.5, 0.5, 3 * pixel}, Case{-0.02, 0, 0}}) {
    const QPoint grip = part(colour, QStyle::SC_ScrollBarSlider);
    hand.move(grip);
    QTest::qWait(20);
    hand.button(1, true);
    const QPoint to(left.x() + static_cast<int>(std::lround(c.along * (right.x() - left.x()))),
                    grip.y());
    for (int i = 1; i <= 5; ++i) {
      hand.move(grip + (to - grip) * i / 5);
      QTest::qWait(20);
    }
    hand.button(1, false);
    ASSERT_TRUE(called(colour, ++calls)) << c.along;
    EXPECT_NEAR(hg::get_double(colour.h, "Value"), c.value, c.within) << c.along;
  }
}

// The keys of a focused slider step it as its arrows do.
TEST_F(QtSliders, KeysStepExactly) {
  ASSERT_TRUE(activate(fig));
  widget(latitude.h)->setFocus();
  settle();
  for (int k = 1; k <= 30; ++k) QTest::keyClick(widget(latitude.h), Qt::Key_Right);
  EXPECT_EQ(hg::get_double(latitude.h, "Value"), 30);
  QTest::keyClick(widget(latitude.h), Qt::Key_PageUp);
  EXPECT_EQ(hg::get_double(latitude.h, "Value"), 35);
  for (int k = 1; k <= 36; ++k) QTest::keyClick(widget(latitude.h), Qt::Key_Left);
  EXPECT_EQ(hg::get_double(latitude.h, "Value"), -1);
  QTest::keyClick(widget(latitude.h), Qt::Key_End);
  EXPECT_EQ(hg::get_double(latitude.h, "Value"), 90);
  EXPECT_EQ(latitude.calls, 30 + 1 + 36 + 1);
}

// A vertical slider has its Max at the top: its handle stands at the top at Max and at the
// bottom at Min, as the screen shows; its top arrow, a click above its handle and the up keys
// raise its value, its bottom arrow, a click below the handle and the down keys lower it.
TEST_F(QtSliders, VerticalOnesHaveTheirMaxAtTheTop) {
  const Hand hand(kNoPause);
  ASSERT_TRUE(hand.ready());
  auto* bar = static_cast<QScrollBar*>(widget(upright.h));
  ASSERT_EQ(bar->orientation(), Qt::Vertical);
  // The pointer away from the slider, whose parts it would light.
  hand.move(widget(fig)->mapToGlobal(QPoint(5, 5)));
  settle();
  const auto shown = [&](double value) {
    hg::set(upright.h, "Value", value);
    settle();
    bar->repaint();
    return hgqt::testing::on_screen(bar, bar->rect());
  };
  const QImage at_max = shown(1), at_min = shown(0), between = shown(0.5);
  // The ends of the trough: where the handle shows at one end, that end differs from the
  // picture with the handle between them.
  const QRect groove = hgqt::testing::scrollbar_rect(bar, QStyle::SC_ScrollBarGroove);
  const auto differs = [&](const QImage& a, int top) {
    for (int y = top; y < top + 4; ++y)
      for (int x = groove.left() + 2; x < groove.right() - 1; ++x)
        if (a.pixel(x, y) != between.pixel(x, y)) return true;
    return false;
  };
  const int top = groove.top() + 1, bottom = groove.bottom() - 4;
  EXPECT_TRUE(differs(at_max, top)) << "the handle at the top at Max";
  EXPECT_FALSE(differs(at_max, bottom));
  EXPECT_TRUE(differs(at_min, bottom)) << "the handle at the bottom at Min";
  EXPECT_FALSE(differs(at_min, top));

  // From the middle: each click or key moves the value by its step.
  struct Case {
    const char* how;
    QStyle::SubControl part;  // clicked; SC_None: key typed
    Qt::Key key;
    int steps;  // of the value from the middle
  };
  int calls = 0;
  for (const Case& c : {Case{"the top arrow", QStyle::SC_ScrollBarSubLine, Qt::Key_unknown, 1},
                        {"the bottom arrow", QStyle::SC_ScrollBarAddLine, Qt::Key_unknown, -1},
                        {"above the handle", QStyle::SC_ScrollBarSubPage, Qt::Key_unknown, 5},
                        {"below the handle", QStyle::SC_ScrollBarAddPage, Qt::Key_unknown, -5},
                        {"the up key", QStyle::SC_None, Qt::Key_Up, 1},
                        {"the down key", QStyle::SC_None, Qt::Key_Down, -1},
                        {"the page up key", QStyle::SC_None, Qt::Key_PageUp, 5},
                        {"the page down key", QStyle::SC_None, Qt::Key_PageDown, -5}}) {
    hg::set(upright.h, "Value", 0.5);
    settle();
    if (c.part != QStyle::SC_None) {
      hand.clickatonce(part(upright, c.part));
    } else {
      bar->setFocus();
      QTest::keyClick(bar, c.key);
    }
    ASSERT_TRUE(called(upright, ++calls)) << c.how;
    EXPECT_EQ(hg::get_double(upright.h, "Value"), upright.at(50 + c.steps)) << c.how;
  }
  // The handle dragged past the top end gives Max, past the bottom end Min.
  for (const double value : {1.0, 0.0}) {
    const QPoint grip = part(upright, QStyle::SC_ScrollBarSlider);
    hand.move(grip);
    QTest::qWait(20);
    hand.button(1, true);
    const QPoint end = part(upright, QStyle::SC_ScrollBarGroove, value == 1 ? -0.1 : 1.1);
    for (int i = 1; i <= 5; ++i) {
      hand.move(grip + (end - grip) * i / 5);
      QTest::qWait(20);
    }
    hand.button(1, false);
    ASSERT_TRUE(called(upright, ++calls)) << value;
    EXPECT_EQ(hg::get_double(upright.h, "Value"), value);
  }
}

TEST_F(QtControlsFigure, MenusAndToolsRunTheirCallbacks) {
  std::vector<std::string> seen;
  hg::set(open_item, "Callback", [&] { seen.push_back("open"); });
  hg::set(recent, "Callback", [&] { seen.push_back("recent opens"); });
  hg::set(toggle_tool, "ClickedCallback",
          [&] { seen.push_back("toggle " + hg::get_string(toggle_tool, "State")); });
  session->action(open_item)->trigger();
  // A menu with items runs its own callback as it opens.
  session->menu(recent)->popup(QPoint(10, 10));
  settle();
  session->menu(recent)->hide();
  session->action(toggle_tool)->trigger();
  EXPECT_EQ(seen, (std::vector<std::string>{"open", "recent opens", "toggle on"}));
  EXPECT_TRUE(session->action(toggle_tool)->isChecked());
  hg::set(open_item, "Checked", "on");
  EXPECT_TRUE(session->action(open_item)->isChecked());
  hg::set(open_item, "Enable", "off");
  EXPECT_FALSE(session->action(open_item)->isEnabled());
}

TEST_F(QtControlsFigure, RightClickOnATextOpensItsContextMenu) {
  int opened = 0;
  hg::set(context, "Callback", [&] { ++opened; });
  QTest::mouseClick(widget(text), Qt::RightButton);
  settle();
  EXPECT_TRUE(session->menu(context)->isVisible());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(hg::get_string(fig, "SelectionType"), "alt");
  // Opening a submenu runs its callback and leaves the context menu open.
  int more_opened = 0;
  hg::set(more, "Callback", [&] { ++more_opened; });
  session->menu(more)->popup(QPoint(20, 20));
  settle();
  EXPECT_EQ(more_opened, 1);
  EXPECT_TRUE(session->menu(context)->isVisible());
  session->menu(more)->hide();
  session->menu(context)->hide();
  EXPECT_EQ(hg::get_string(context, "Visible"), "off");
}

TEST_F(QtControlsFigure, DisablingOrHidingAFocusedControlGivesKeysBackToTheWindow) {
  std::vector<int> keys;
  hg::set(fig, "KeyPressFcn", [&] { keys.push_back(hg::get(fig, "CurrentCharacter").chars()[0]); });
  ASSERT_TRUE(activate(fig));
  for (const char* prop : {"Enable", "Visible"}) {
    widget(edit)->setFocus();
    settle();
    ASSERT_TRUE(widget(edit)->hasFocus());
    hg::set(edit, prop, "off");
    hg::set(edit, prop, "on");
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  }
  EXPECT_EQ(keys, (std::vector<int>{28, 28}));
}

TEST_F(QtControlsFigure, AKeyTypedInAControlHasOneEffect) {
  std::vector<std::string> window_keys;
  hg::set(fig, "KeyPressFcn", [&] { window_keys.push_back(hg::get_string(fig, "CurrentKey")); });
  int pushed = 0;
  hg::set(push, "Callback", [&] { ++pushed; });
  ASSERT_TRUE(activate(fig));
  struct Case {
    hg::Handle control;
    Qt::Key key;
    bool window_runs;
  };
  const Case cases[] = {{slider, Qt::Key_Right, false}, {slider, Qt::Key_A, true},
                        {list, Qt::Key_Down, false},    {list, Qt::Key_B, true},
                        {edit, Qt::Key_A, false},       {edit, Qt::Key_Shift, false},
                        {edit, Qt::Key_Control, false}, {edit, Qt::Key_Return, false},
                        {push, Qt::Key_Space, false},
                        {push, Qt::Key_C, true}};
  for (const Case& c : cases) {
    window_keys.clear();
    QWidget* w = widget(c.control);
    w->setFocus();
    settle();
    ASSERT_TRUE(w->hasFocus()) << c.key;
    QTest::keyClick(w, c.key);
    settle();
    EXPECT_EQ(window_keys.size(), c.window_runs ? 1u : 0u)
        << hg::get_string(c.control, "Style") << " key " << c.key;
  }
  // What the controls did with their own keys.
  EXPECT_NEAR(hg::get_double(slider, "Value"), 6, 1e-9);
  EXPECT_EQ(hg::get_double(list, "Value"), 2);
  EXPECT_EQ(static_cast<QLineEdit*>(widget(edit))->text(), "a");
  EXPECT_EQ(pushed, 1);
  // A control's own key handler takes every key typed in it, and the control still acts.
  int own = 0;
  hg::set(slider, "KeyPressFcn", [&] { ++own; });
  window_keys.clear();
  widget(slider)->setFocus();
  QTest::keyClick(widget(slider), Qt::Key_Right);
  QTest::keyClick(widget(slider), Qt::Key_A);
  EXPECT_EQ(own, 2);
  EXPECT_TRUE(window_keys.empty());
  EXPECT_NEAR(hg::get_double(slider, "Value"), 7, 1e-9);
}

class QtLists : public QtTest {
 protected:
  // A window of two lists, each with its first row chosen: a single-choice list of three rows
  // and a multi-choice list of four. Each action run is noted in `seen` as "[rows] kind".
  void twolists() {
    fig = hg::figure({{"Position", Value::row({101, 101, 360, 200})}});
    single = hg::uicontrol(fig, {{"Style", "listbox"},
                                 {"Position", Value::row({10, 10, 160, 180})},
                                 {"String", Value::cellstr({"one", "two", "three"})},
                                 {"Value", 1.0}});
    multi = hg::uicontrol(fig, {{"Style", "listbox"},
                                {"Position", Value::row({190, 10, 160, 180})},
                                {"String", Value::cellstr({"a", "b", "c", "d"})},
                                {"Max", 2.0},
                                {"Value", 1.0}});
    for (const hg::Handle list : {single, multi})
      hg::set(list, "Callback", [this, list] {
        std::string rows;
        for (double r : hg::get(list, "Value").to_doubles())
          rows += (rows.empty() ? "" : " ") + std::to_string(int(r));
        seen.push_back("[" + rows + "] " + hg::get_string(fig, "SelectionType"));
      });
    settle();
  }
  // The rows a list shows chosen, 1-based.
  std::vector<int> shown(hg::Handle list) const {
    const auto* lw = static_cast<QListWidget*>(widget(list));
    std::vector<int> rows;
    for (int i = 0; i < lw->count(); ++i)
      if (lw->item(i)->isSelected()) rows.push_back(i + 1);
    return rows;
  }
  hg::Handle fig{}, single{}, multi{};
  std::vector<std::string> seen;
};

// A list refreshed by its own callback with what it already shows keeps the user's scroll
// position, so that the second click of a double click lands on the row of the first; the
// arrow keys move the choice as in any list.
TEST_F(QtLists, KeepTheirScrollPositionAndTakeTheArrowKeys) {
  const hg::Handle fig = hg::figure({{"Position", Value::row({101, 101, 300, 300})}});
  std::vector<std::string> names;
  for (int i = 1; i <= 60; ++i) names.push_back("Town " + std::to_string(i));
  const hg::Handle list = hg::uicontrol(fig, {{"Style", "listbox"},
                                             {"Position", Value::row({10, 10, 200, 200})},
                                             {"String", Value::cellstr(names)},
                                             {"Value", 1.0}});
  std::vector<std::pair<double, std::string>> chosen;
  hg::set(list, "Callback", [&] {
    chosen.emplace_back(hg::get_double(list, "Value"), hg::get_string(fig, "SelectionType"));
    // The refresh a window does after a choice: the same items, the same choice.
    hg::set(list, {{"String", Value::cellstr(names)}, {"Value", hg::get(list, "Value")}});
  });
  settle();
  ASSERT_TRUE(activate(fig));
  auto* lw = static_cast<QListWidget*>(widget(list));
  lw->verticalScrollBar()->setValue(lw->verticalScrollBar()->maximum() / 2);
  settle();
  const int scrolled = lw->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  QListWidgetItem* row = lw->itemAt(QPoint(20, 40));
  ASSERT_TRUE(row);
  const double n = lw->row(row) + 1.0;
  const QPoint at = lw->visualItemRect(row).center();
  QTest::mouseClick(lw->viewport(), Qt::LeftButton, {}, at);
  settle();
  EXPECT_EQ(lw->verticalScrollBar()->value(), scrolled);
  QTest::mouseDClick(lw->viewport(), Qt::LeftButton, {}, at);
  settle();
  EXPECT_EQ(lw->verticalScrollBar()->value(), scrolled);
  ASSERT_FALSE(chosen.empty());
  EXPECT_EQ(chosen.back(), std::make_pair(n, std::string("open")));
  for (const auto& [value, type] : chosen) EXPECT_EQ(value, n);
  // Down twice, up once: one row further.
  lw->setFocus();
  QTest::keyClick(lw, Qt::Key_Down);
  QTest::keyClick(lw, Qt::Key_Down);
  QTest::keyClick(lw, Qt::Key_Up);
  settle();
  EXPECT_EQ(hg::get_double(list, "Value"), n + 1);
}

// A click on a list runs its action with the row clicked, on the row already chosen too, and
// SelectionType says what kind of press it was: a double click "open", a shift or middle press
// "extend", a control press "alt". A single-choice list keeps its row whatever the press; a
// multi-choice list takes and gives back rows by control-clicks. Clicked as a user's hand
// does, through the display.
TEST_F(QtLists, RunTheirActionOnEveryClickWithItsKind) {
  hgqt::testing::Hand hand;
  if (!hand.ready()) GTEST_SKIP() << "no X11 display";
  twolists();
  ASSERT_TRUE(activate(fig));
  using Key = hgqt::testing::Hand::Key;
  struct Case {
    const char* how;
    hg::Handle list;
    int row, clicks;
    unsigned button;
    std::initializer_list<Key> held;
    std::vector<std::string> seen;  // the actions run
    std::vector<int> shown;         // the rows the list shows chosen then
  };
  const Case cases[] = {
      {"a click on the row chosen", single, 1, 1, 1, {}, {"[1] normal"}, {1}},
      {"a double click on it", single, 1, 2, 1, {}, {"[1] normal", "[1] open"}, {1}},
      {"a shift-click", single, 2, 1, 1, {Key::Shift}, {"[2] extend"}, {2}},
      {"a control-click on the row chosen", single, 2, 1, 1, {Key::Control}, {"[2] alt"}, {2}},
      {"a middle click", single, 3, 1, 2, {}, {"[3] extend"}, {3}},
      {"a control-click adding a row", multi, 3, 1, 1, {Key::Control}, {"[1 3] alt"}, {1, 3}},
      {"a control-click taking one back", multi, 1, 1, 1, {Key::Control}, {"[3] alt"}, {3}},
      {"a click on the row chosen", multi, 3, 1, 1, {}, {"[3] normal"}, {3}},
  };
  for (const Case& c : cases) {
    seen.clear();
    auto* lw = static_cast<QListWidget*>(widget(c.list));
    hand.click(lw->viewport(), lw->visualItemRect(lw->item(c.row - 1)).center(), c.clicks, c.button,
               c.held);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= c.seen.size(); }, 2000));
    settle();
    EXPECT_EQ(seen, c.seen) << c.how;
    EXPECT_EQ(shown(c.list), c.shown) << c.how;
  }
}

// Two quick clicks a few pixels apart, across the line between two rows, are a click on each
// row, as in the toolkit's own lists: the second selects its row and is no double click. The
// same two clicks within one row are a double click ("open"). Clicked as a user's hand does.
TEST_F(QtLists, ADoubleClickIsOnOneRowOnly) {
  hgqt::testing::Hand hand;
  if (!hand.ready()) GTEST_SKIP() << "no X11 display";
  twolists();
  ASSERT_TRUE(activate(fig));
  // The presses lie 3 pixels apart: within the distance of a double click.
  ASSERT_GE(QGuiApplication::styleHints()->mouseDoubleClickDistance(), 3);
  struct Case {
    const char* how;
    hg::Handle list;
    int first, second;              // rows pressed
    std::vector<std::string> seen;  // the actions run
    int shown;                      // the row the list shows chosen then
  };
  const Case cases[] = {
      {"down onto the next row", single, 1, 2, {"[1] normal", "[2] normal"}, 2},
      {"up onto the row above", single, 3, 2, {"[3] normal", "[2] normal"}, 2},
      {"within one row", single, 2, 2, {"[2] normal", "[2] open"}, 2},
      {"down onto the next row", multi, 1, 2, {"[1] normal", "[2] normal"}, 2},
      {"up onto the row above", multi, 3, 2, {"[3] normal", "[2] normal"}, 2},
      {"within one row", multi, 3, 3, {"[3] normal", "[3] open"}, 3},
  };
  for (const Case& c : cases) {
    seen.clear();
    auto* lw = static_cast<QListWidget*>(widget(c.list));
    // The presses on either side of the line between the two rows, or 3 pixels apart in one.
    const QRect first = lw->visualItemRect(lw->item(c.first - 1));
    const int x = first.center().x();
    int y = first.center().y() - 1, then = y + 3;
    if (c.second > c.first) y = first.bottom() - 1, then = y + 3;
    if (c.second < c.first) y = first.top() + 1, then = y - 3;
    ASSERT_EQ(lw->indexAt(QPoint(x, then)).row(), c.second - 1) << c.how;
    hand.clicks(lw->viewport(), {QPoint(x, y), QPoint(x, then)});
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= c.seen.size(); }, 2000));
    settle();
    EXPECT_EQ(seen, c.seen) << c.how;
    EXPECT_EQ(shown(c.list), std::vector<int>{c.shown}) << c.how;
  }
}

class QtStacking : public QtTest {};

// Axes lie under the controls and a newer axes over an older one, as the model's hit test
// finds them: an inset made after a larger view shows over its corner, under a label made
// before both, on the screen, as made and once the window's children are stacked again.
TEST_F(QtStacking, NewerAxesLieOverOlderAndUnderTheControls) {
  const hg::Handle f = hg::figure({{"Position", rect(100, 100, 300, 200)}, {"Color", "w"}});
  hg::uicontrol(
      f,
      {{"Style", "text"}, {"Position", rect(21, 21, 40, 20)}, {"BackgroundColor", rgb(0, 0, 1)}});
  const auto view = [&](Value at, const char* colour) {
    return hg::axes(f, {{"Units", "pixels"},
                        {"Position", at},
                        {"Color", colour},
                        {"XTick", Value()},
                        {"YTick", Value()}});
  };
  view(rect(1, 1, 300, 200), "r");
  view(rect(1, 1, 100, 100), "g");
  settle();
  const auto colour = [&](int x, int y) {  // figure pixels from the lower left
    QWidget* area = widget(f);
    return hgqt::testing::on_screen(area, QRect(x - 1, area->height() - y, 1, 1)).pixelColor(0, 0);
  };
  for (const char* when : {"as made", "stacked again"}) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return distance(colour(80, 80), Qt::green) <= 8; }, 2000))
        << "the inset, " << when;
    EXPECT_LE(distance(colour(200, 150), Qt::red), 8) << "the larger view, " << when;
    EXPECT_LE(distance(colour(40, 30), Qt::blue), 8) << "the label, " << when;
    hg::set(f, "Children", hg::get(f, "Children"));
    settle();
  }
}

class QtPressThrough : public QtTest {};

// Labels that are not hit-testable let presses through: to the frame under them (the drag of a
// panel made of a frame and labels), or to the bare window.
TEST_F(QtPressThrough, ALabelThatIsNotHitTestableLetsThePressThrough) {
  const hg::Handle fig = hg::figure({{"Position", rect(150, 150, 300, 200)}});
  std::vector<std::string> seen;
  auto log = [&seen](const char* what) { return [&seen, what] { seen.push_back(what); }; };
  hg::set(fig, "WindowButtonDownFcn", log("window"));
  const hg::Handle frame = hg::uicontrol(fig, {{"Style", "frame"},
                                               {"Position", rect(10, 10, 120, 150)},
                                               {"Enable", "inactive"},
                                               {"ButtonDownFcn", log("frame")}});
  auto label = [&](Value pos) {
    return hg::uicontrol(fig, {{"Style", "text"},
                               {"String", "1.5"},
                               {"Position", pos},
                               {"Enable", "inactive"},
                               {"HitTest", "off"},
                               {"ButtonDownFcn", log("label")}});
  };
  const hg::Handle on_frame = label(rect(20, 20, 60, 20));
  const hg::Handle on_window = label(rect(180, 20, 60, 20));
  settle();
  QTest::mouseClick(widget(on_frame), Qt::LeftButton);
  settle();
  EXPECT_EQ(seen, (std::vector<std::string>{"window", "frame"}));
  EXPECT_EQ(hg::get_double(fig, "CurrentObject"), frame);
  seen.clear();
  QTest::mouseClick(widget(on_window), Qt::LeftButton);
  settle();
  EXPECT_EQ(seen, std::vector<std::string>{"window"});
  EXPECT_EQ(hg::get_double(fig, "CurrentObject"), fig);
}

class QtKeys : public QtTest {};

TEST_F(QtKeys, ReachTheFigureAsCharacterCodesAndKeyNames) {
  const hg::Handle fig = hg::figure({{"Position", rect(100, 100, 300, 200)}});
  std::string character, key;
  hg::set(fig, "KeyPressFcn", [&] {
    character = hg::get(fig, "CurrentCharacter").str();
    key = hg::get_string(fig, "CurrentKey");
  });
  settle();
  struct Case {
    int qt;
    QString text;
    const char* character;
    const char* key;
  };
  const Case cases[] = {
      {Qt::Key_Left, {}, "\x1c", "leftarrow"},   {Qt::Key_Right, {}, "\x1d", "rightarrow"},
      {Qt::Key_Up, {}, "\x1e", "uparrow"},       {Qt::Key_Down, {}, "\x1f", "downarrow"},
      {Qt::Key_Escape, "\x1b", "\x1b", "escape"}, {Qt::Key_Delete, "\x7f", "\x7f", "delete"},
      {Qt::Key_Backspace, "\b", "\b", "backspace"}, {Qt::Key_Return, "\r", "\r", "return"},
      {Qt::Key_F1, {}, "", "f1"},                {Qt::Key_F12, {}, "", "f12"},
      {Qt::Key_A, "A", "A", "a"},                {Qt::Key_sterling, QString::fromUtf8("£"), "£", "£"},
      {Qt::Key_section, QString::fromUtf8("§"), "§", "§"}, {Qt::Key_mu, QString::fromUtf8("µ"), "µ", "µ"},
  };
  for (const Case& c : cases) {
    QKeyEvent press(QEvent::KeyPress, c.qt, Qt::NoModifier, c.text);
    QApplication::sendEvent(widget(fig), &press);
    EXPECT_EQ(character, c.character) << c.key;
    EXPECT_EQ(key, c.key) << c.key;
  }
}

TEST_F(QtKeys, ReachAFigureThroughQtFromTheKeyboard) {
  const hg::Handle fig = hg::figure({{"Position", rect(100, 100, 300, 200)}});
  double code = 0;
  hg::set(fig, "KeyPressFcn", [&] { code = hg::get(fig, "CurrentCharacter").chars()[0]; });
  settle();
  ASSERT_TRUE(activate(fig));
  widget(fig)->setFocus();
  QTest::keyClick(widget(fig), Qt::Key_Left);
  EXPECT_EQ(code, 28);
  QTest::keyClick(widget(fig), Qt::Key_Tab);  // the window's own key, not a focus move
  EXPECT_EQ(code, 9);
  EXPECT_TRUE(widget(fig)->hasFocus());
}

class QtModal : public QtTest {};

TEST_F(QtModal, FigureBlocksTheProgramUntilAClickClosesIt) {
  const hg::Handle fig = hg::figure({{"WindowStyle", "modal"}, {"Position", rect(200, 200, 200, 100)}});
  const hg::Handle ok = hg::uicontrol(fig, {{"String", "OK"}, {"Position", rect(60, 30, 80, 30)},
                                            {"Callback", [fig] { hg::delete_object(fig); }}});
  std::vector<std::string> steps;
  QTimer::singleShot(50, scope(), [&] {
    steps.push_back(QApplication::activeModalWidget() == window(fig) ? "modal shown" : "not modal");
    QTest::mouseClick(widget(ok), Qt::LeftButton);
    steps.push_back("clicked");
  });
  hg::waitfor(fig);
  steps.push_back("returned");
  EXPECT_EQ(steps, (std::vector<std::string>{"modal shown", "clicked", "returned"}));
  EXPECT_FALSE(hg::ishandle(fig));
}

// A window opened from a modal dialog (a curve window a properties dialog's button opens), and
// one opened from that window (its colour map editor), take the user's clicks, as the dialog
// does; the window the dialog blocks does not.
TEST_F(QtModal, AWindowOpenedFromTheDialogTakesTheClicksOfTheHand) {
  Hand hand;
  ASSERT_TRUE(hand.ready());
  std::vector<std::string> seen;
  const auto window = [&](const char* name, const char* style, double x, double y) {
    const hg::Handle f =
        hg::figure({{"Name", name}, {"WindowStyle", style}, {"Position", rect(x, y, 260, 140)}});
    return hg::uicontrol(f, {{"String", name},
                             {"Position", rect(40, 40, 160, 40)},
                             {"Callback", [&seen, name] { seen.emplace_back(name); }}});
  };
  const hg::Handle main = window("main", "normal", 60, 700);
  const hg::Handle dialog = window("dialog", "modal", 420, 700);
  hg::Handle curves = hg::kRoot;
  hg::set(dialog, "Callback", [&] {
    seen.emplace_back("dialog");
    if (curves == hg::kRoot) curves = window("curves", "normal", 420, 300);
  });
  for (const hg::Handle b : {main, dialog})
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget(b)->window(), 2000));
  settle();
  hand.click(widget(dialog), widget(dialog)->rect().center());
  for (int i = 0; i < 300 && curves == hg::kRoot; ++i) QTest::qWait(10);
  ASSERT_NE(curves, hg::kRoot);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget(curves)->window(), 2000));
  // The curve window's button opens a window of its own (a colour map editor).
  hg::Handle colours = hg::kRoot;
  hg::set(curves, "Callback", [&] {
    seen.emplace_back("curves");
    if (colours == hg::kRoot) colours = window("colours", "normal", 60, 300);
  });
  settle();
  hand.click(widget(curves), widget(curves)->rect().center());
  for (int i = 0; i < 300 && colours == hg::kRoot; ++i) QTest::qWait(10);
  ASSERT_NE(colours, hg::kRoot);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget(colours)->window(), 2000));
  settle();
  for (const hg::Handle b : {main, colours, main, dialog})
    hand.click(widget(b), widget(b)->rect().center());
  // The dialog's click comes last: once it is taken, so are those before it.
  for (int i = 0; i < 300 && seen.size() < 4; ++i) QTest::qWait(10);
  EXPECT_EQ(seen, (std::vector<std::string>{"dialog", "curves", "colours", "dialog"}));
  for (const hg::Handle b : {colours, curves, dialog, main})
    hg::delete_object(hg::ancestor_figure(b));
  settle();
}

TEST_F(QtModal, UiwaitReturnsOnUiresumeFromACallback) {
  const hg::Handle fig = hg::figure({{"Position", rect(200, 200, 200, 100)}});
  const hg::Handle ok = hg::uicontrol(fig, {{"String", "OK"}, {"Position", rect(60, 30, 80, 30)},
                                            {"Callback", "resumetest"}});
  bool clicked = false;
  hg::register_dispatcher("resumetest", 0, [](const std::vector<Value>&) {
    hg::uiresume(hg::gcbf());
    return Value();
  });
  QTimer::singleShot(50, scope(), [&] {
    clicked = true;
    QTest::mouseClick(widget(ok), Qt::LeftButton);
  });
  hg::uiwait(fig);
  hg::unregister_dispatcher("resumetest");
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(hg::ishandle(fig));
}

}  // namespace
