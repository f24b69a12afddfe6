// The object property dialog opened from the real main window: by a right click on the
// selected prism in the plan and by the objects menu. A value typed there is seen at once in
// the 3D view, the shadows and the sky mask, a palette colour in the plan, and both survive
// saving and reopening the model. Pictures of three layouts are kept in build/screenshots/
// (property-prism.png, property-vpanel.png, property-spanel.png, property-long-values.png).
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_gui_testutil.hpp"
#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "app/objectsmenu.hpp"
#include "app/startup.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/propertydialog.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "scene/scenewindow_testutil.hpp"
#include "scene/solarpanel.hpp"
#include "scene/stlobject.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"
// Last: it includes the X11 headers.
#include "platform/graphics/qt/hand_testutil.hpp"

namespace {

using rt::Value;

struct PropertyDialogGui : gn::testing::MainWindowQtTest {
  hg::Handle fig = 0, plan = 0;

  void open() {
    gn::gnomara_program({});
    fig = hg::findall(hg::kRoot, {{"Tag", Value("Gnomara")}}).at(0);
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window(fig), 5000));
    plan = hg::getappdata(fig, "axes2D").scalar();
  }
  QPoint at(double x, double y) {
    QWidget* area = widget(fig);
    const std::array<double, 4> p = hg::data_to_pixels(plan, x, y);
    return QPoint(static_cast<int>(p[0]) - 1, area->height() - static_cast<int>(p[1]));
  }
  static hg::Handle control(hg::Handle dlg, const char* tag) {
    return hg::findall(dlg, {{"Tag", Value(tag)}}).at(0);
  }
  // Runs `action` once the temporary edit field of the dialog is on the screen.
  void whenField(std::function<void(QWidget*)> action) {
    QTimer::singleShot(50, scope(), [this, action] {
      const std::vector<hg::Handle> f = hg::findall(hg::kRoot, {{"Tag", Value("TempEditButton")}});
      if (!f.empty() && widget(f[0]) && widget(f[0])->isVisible())
        action(widget(f[0]));
      else
        whenField(action);
    });
  }
  // A right click on a read-out of the dialog and `text` typed into the field it opens.
  void type(hg::Handle dlg, const char* tag, const QString& text) {
    whenField([text](QWidget* field) {
      QTest::keyClicks(field, text);
      QTest::keyClick(field, Qt::Key_Return);
    });
    QWidget* w = widget(control(dlg, tag));
    QTest::mouseClick(w, Qt::RightButton, {}, w->rect().center());
    settle();
  }
  // Runs `action` once the property dialog is on the screen.
  void whenDialog(std::function<void(hg::Handle)> action, int tries = 200) {
    QTimer::singleShot(50, scope(), [this, action, tries] {
      const std::vector<hg::Handle> d =
          hg::findall(hg::kRoot, {{"Tag", Value("EditSelectedObject")}});
      if (!d.empty() && window(d[0]) && window(d[0])->isVisible())
        action(d[0]);
      else if (tries > 0)
        whenDialog(action, tries - 1);
    });
  }
  // Esc as the user types it: to the control that has the focus, else to the window.
  void escape(hg::Handle dlg) {
    QWidget* f = window(dlg)->focusWidget();
    QTest::keyClick(f ? f : widget(dlg), Qt::Key_Escape);
    settle();
  }
  // The main window with a wall and a solar panel, each listed in the objects menu.
  void openwithpanels() {
    open();
    hg::setappdata(fig, "NoUpdates", Value(1.0));
    gn::createverticalpanel(fig, rt::Matrix{{-3, -3}, {3, -3}}.to_value());
    gn::createsolarpanel(fig, rt::Matrix{{-2, 3}, {2, 3}}.to_value());
    gn::updateobjectsmenu(fig);
    settle();
  }
  static std::vector<double> vertices(hg::Handle h) { return hg::get(h, "Vertices").to_doubles(); }
  hg::Handle part(const char* name) const {
    return gn::getfield1(gn::getappdata1(fig, "handles"), name).scalar();
  }
};

TEST_F(PropertyDialogGui, ATypedAltitudeIsSeenEverywhereAndKeptInTheModel) {
  open();
  hg::setappdata(fig, "ViewPointPosition", Value::row({0, -4, 1}));
  // The sky mask follows edits at once in the interactive modes ("none" leaves it to the
  // end of the selection).
  hg::setappdata(fig, "MaskInteractiveMode", Value("fast"));
  const double e = 40 * M_PI / 180, a = 200 * M_PI / 180;  // sun in the south-south-west
  hg::setappdata(fig, "directionS",
                 Value::row({std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)}));
  gn::createprism(fig, rt::Matrix{{-2, -2}, {3, -2}, {3, 2}, {-2, 2}}.to_value());
  settle();
  const hg::Handle prism = hg::findall(plan, {{"Tag", Value("Prism")}}).at(0);
  QWidget* area = widget(fig);
  QTest::mouseMove(area, at(1.5, 1));
  QTest::mouseDClick(area, Qt::LeftButton, {}, at(1.5, 1));
  settle();
  ASSERT_EQ(hg::getappdata(fig, "SelectedObject"), Value(prism));
  const std::vector<double> shadow0 = vertices(part("Sshadows2D"));
  const std::vector<double> mask0 = vertices(part("Smasks"));
  const hg::Handle h3 = gn::getappdata1(prism, "handle3D").scalar();

  bool opened = false;
  Value colour;
  std::vector<double> shadow1, mask1, z1;
  whenDialog([&](hg::Handle dlg) {
    opened = true;
    showandsave(dlg, "property-prism");
    type(dlg, "altitude", "1+1.5");
    EXPECT_EQ(hg::get_string(control(dlg, "altitude"), "String"), "   2.50 [m]");
    const hg::Handle b = hg::findall(dlg, {{"Tag", Value("pcolor")}}).at(5);
    colour = hg::get(b, "BackgroundColor");
    QTest::mouseClick(widget(b), Qt::LeftButton);
    settle();
    shadow1 = vertices(part("Sshadows2D"));
    mask1 = vertices(part("Smasks"));
    z1 = hg::get(h3, "ZData").to_doubles();
    escape(dlg);
  });
  QTest::mouseClick(area, Qt::RightButton, {}, at(1.5, 1));  // the properties of the object
  settle();
  ASSERT_TRUE(opened);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", Value("EditSelectedObject")}}).empty());
  EXPECT_EQ(gn::appnumber(prism, "altitude"), 2.5);
  ASSERT_FALSE(z1.empty());
  EXPECT_EQ(*std::min_element(z1.begin(), z1.end()), 2.5);  // the 3D view
  EXPECT_NE(shadow1, shadow0);                              // the shadows
  EXPECT_NE(mask1, mask0);                                  // the sky mask
  EXPECT_EQ(hg::get(prism, "FaceColor"), colour);           // the plan

  const std::string file = (home / "edited.gnomara").string();
  ASSERT_EQ(gn::gnomarasave(fig, file), 1);
  gn::unselectobject(fig);
  ASSERT_EQ(gn::gnomaraopen(fig, file), 0);
  settle();
  const hg::Handle back = hg::findall(plan, {{"Tag", Value("Prism")}}).at(0);
  EXPECT_EQ(gn::appnumber(back, "altitude"), 2.5);
  EXPECT_EQ(gn::getappdata1(back, "couleur"), colour);
}

TEST_F(PropertyDialogGui, TheObjectsMenuOpensTheDialogOfEachKind) {
  openwithpanels();
  struct Case {
    const char* kind;
    const char* shot;
  };
  for (const Case& c : {Case{"Vpanel", "property-vpanel"}, {"Spanel", "property-spanel"}}) {
    const hg::Handle ho = hg::findall(plan, {{"Tag", Value(c.kind)}}).at(0);
    const std::vector<hg::Handle> entries =
        hg::findall(fig, {{"Tag", Value("preOBJ2")}, {"UserData", Value(ho)}});
    ASSERT_EQ(entries.size(), 1u) << c.kind;
    bool opened = false;
    whenDialog([&](hg::Handle dlg) {
      opened = true;
      // The dialog comes up as the active window, so that the keys typed reach it.
      EXPECT_TRUE(QTest::qWaitForWindowActive(window(dlg), 3000));
      showandsave(dlg, c.shot);
      escape(dlg);
    });
    hg::choose(entries[0]);
    settle();
    EXPECT_TRUE(opened) << c.kind;
    EXPECT_EQ(hg::getappdata(fig, "SelectedObject"), Value(ho));
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", Value("EditSelectedObject")}}).empty());
  }
}

// The lines of an STL model's 60 faces, more than the dialog shows, scroll as with any scroll
// bar: the bar's handle stands at its top while the first lines show; its bottom arrow brings
// the next line up, a click below the handle the next four, its top arrow takes a line back.
// Clicked as a user's hand does.
TEST_F(PropertyDialogGui, StlFaceLinesScrollAsWithAScrollBar) {
  const hgqt::testing::Hand hand(std::chrono::milliseconds(0));
  ASSERT_TRUE(hand.ready());
  open();
  hg::setappdata(fig, "NoUpdates", Value(1.0));
  gn::createstl(fig, gn::testing::withselections(
                         gn::testing::stlrecord(
                             "Roof", rt::Matrix{{1, 2, 3}, {1, 3, 4}},
                             rt::Matrix{{20, 0, 2}, {23, 0, 2}, {23, 3, 2}, {20, 3, 2}}, {0, 0, 1}),
                         60));
  gn::updateobjectsmenu(fig);
  settle();
  const hg::Handle ho = hg::findall(plan, {{"Tag", Value("STL")}}).at(0);
  const std::vector<hg::Handle> entries =
      hg::findall(fig, {{"Tag", Value("preOBJ2")}, {"UserData", Value(ho)}});
  ASSERT_EQ(entries.size(), 1u);
  bool seen = false;
  whenDialog([&](hg::Handle dlg) {
    seen = true;
    settle();
    const hg::Handle bar = control(dlg, "selection_scroll");
    auto* b = static_cast<QScrollBar*>(widget(bar));
    ASSERT_EQ(b->orientation(), Qt::Vertical);
    const double hidden = hg::get_double(bar, "Max");
    // The line of face n and where it stands.
    const auto line = [&](double n) {
      return hg::findall(dlg, {{"Tag", Value("mesh_selection")}, {"UserData", Value(n)}}).at(0);
    };
    const auto y = [&](double n) { return hg::pixel_position(line(n))[1]; };
    const double y1 = y(1);
    EXPECT_EQ(hg::get_string(line(1), "Visible"), "on");
    EXPECT_EQ(hg::get_string(line(60), "Visible"), "off");
    const QRect groove = hgqt::testing::scrollbar_rect(b, QStyle::SC_ScrollBarGroove);
    EXPECT_EQ(hgqt::testing::scrollbar_rect(b, QStyle::SC_ScrollBarSlider).top(), groove.top());
    struct Case {
      const char* how;
      QStyle::SubControl part;
      double lines;  // scrolled from the top
    };
    for (const Case& c : {Case{"the top arrow at the top", QStyle::SC_ScrollBarSubLine, 0},
                          {"the bottom arrow", QStyle::SC_ScrollBarAddLine, 1},
                          {"below the handle", QStyle::SC_ScrollBarAddPage, 5},
                          {"the top arrow", QStyle::SC_ScrollBarSubLine, 4}}) {
      hand.clickatonce(b->mapToGlobal(hgqt::testing::scrollbar_point(b, c.part)));
      const double want = hidden - 28 * c.lines;
      for (int i = 0; i < 300 && hg::get_double(bar, "Value") != want; ++i) QTest::qWait(10);
      settle();
      EXPECT_NEAR(hg::get_double(bar, "Value"), want, 1e-9) << c.how;
      EXPECT_NEAR(y(1), y1 + 28 * c.lines, 1e-9) << c.how;
    }
    EXPECT_EQ(hg::get_string(line(1), "Visible"), "off");
    EXPECT_EQ(hg::get_string(line(5), "Visible"), "on");
    escape(dlg);
  });
  hg::choose(entries[0]);
  settle();
  EXPECT_TRUE(seen);
}

// Read-outs of lengths of five digits before the point keep their unit on their one line in
// the real font: the text fits the control's width, so the label does not wrap it.
TEST_F(PropertyDialogGui, LongValuesKeepTheirUnitOnTheirLine) {
  openwithpanels();
  for (const char* kind : {"Vpanel", "Spanel"}) {
    const hg::Handle ho = hg::findall(plan, {{"Tag", Value(kind)}}).at(0);
    for (const char* key : {"altitude", "height", "width"}) hg::setappdata(ho, key, 99999.99);
    hg::setappdata(ho, "altitude", -9999.99);
    const std::vector<hg::Handle> entries =
        hg::findall(fig, {{"Tag", Value("preOBJ2")}, {"UserData", Value(ho)}});
    ASSERT_EQ(entries.size(), 1u) << kind;
    int seen = 0;
    whenDialog([&](hg::Handle dlg) {
      settle();
      for (const char* tag : {"altitude", "height", "width", "azimuthT", "elevationT"}) {
        const std::vector<hg::Handle> c = hg::findall(dlg, {{"Tag", Value(tag)}});
        if (c.empty()) continue;
        const auto* l = qobject_cast<const QLabel*>(widget(c[0]));
        ASSERT_NE(l, nullptr) << kind << " " << tag;
        ++seen;
        EXPECT_NE(l->text().indexOf('['), -1) << kind << " " << tag;
        EXPECT_LE(QFontMetricsF(l->font()).horizontalAdvance(l->text()), l->contentsRect().width())
            << kind << " " << tag << ": \"" << l->text().toStdString() << "\"";
      }
      if (std::string(kind) == "Spanel") showandsave(dlg, "property-long-values");
      escape(dlg);
    });
    hg::choose(entries[0]);
    settle();
    EXPECT_EQ(seen, std::string(kind) == "Spanel" ? 5 : 2) << kind;
  }
}

}  // namespace
