// The settings windows opened from the real main window, as the user sees them; their
// pictures are kept in build/screenshots/.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <string>
#include <vector>

#include "app/app_gui_testutil.hpp"
#include "app/startup.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "settings/skyline.hpp"

namespace {

// Starts the whole program for each test and finds its main window by tag; settle() is called
// after each step that opens or closes windows, before anything is looked at.
struct SettingsGui : gn::testing::MainWindowQtTest {
  hg::Handle main = 0;

  void SetUp() override {
    MainWindowQtTest::SetUp();
    gn::gnomara_program({});
    main = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
    settle();
  }
  void TearDown() override {
    // A test may have closed the main window itself, so the handle is tested first.
    if (hg::ishandle(main)) {
      // A change made through setmainkey leaves 0 here; 1 is put back so that the closing does not
      // meet a model marked as modified.
      hg::setappdata(main, "SaveStatus", 1.0);
      hg::request_close(main);
      settle();
    }
    MainWindowQtTest::TearDown();
  }
  hg::Handle tool(const char* tag) const {
    return hg::findall(main, {{"Tag", rt::Value(tag)}}).at(0);
  }
  // Looks a control up in the `handles` structure kept by the figure, and takes the first one
  // bearing the tag.
  static hg::Handle control(hg::Handle fig, const char* tag) {
    return hg::getappdata(fig, "handles").field(tag)[0];
  }
};

// Goes through the tabs, takes a picture of each and measures its labels. The steps are given to
// whenShown before the action is triggered, because they must run while the dialog is open.
TEST_F(SettingsGui, GraphicSettingsTabs) {
  std::vector<QImage> pictures;
  whenShown("GraphicSettings", [&](hg::Handle dlg) {
    EXPECT_EQ(window(dlg)->windowTitle().toStdString(), "Graphic properties");
    const struct {
      const char* tab;
      const char* shot;
    } tabs[] = {{"projection", "graphicsettings_projection"},
                {"2D view", "graphicsettings_2dview"},
                {"3D view", "graphicsettings_3dview"}};
    for (const auto& t : tabs) {
      // All tabs bear the same tag, so the right one is found by its text.
      for (const hg::Handle b : hg::findall(dlg, {{"Tag", rt::Value("tab")}}))
        if (hg::get_string(b, "String") == t.tab) hg::activate(b);
      settle();
      pictures.push_back(showandsave(dlg, t.shot));
      // Each label of the page shows its whole text on one line ("Mask precision:", "Line
      // color:" and the rest), in the font it is drawn with.
      for (const hg::Handle h : hg::findall(dlg, {{"Style", rt::Value("text")}})) {
        auto* l = qobject_cast<QLabel*>(widget(h));
        // Labels that are not visible are passed over, as are controls that are not a QLabel.
        if (!l || !l->isVisible()) continue;
        // Text wrapped onto a second line would need at least two line heights at this width.
        EXPECT_LT(l->heightForWidth(l->width()), 2 * l->fontMetrics().height())
            << t.tab << ": " << l->text().toStdString();
        // The height alone does not show a line cut off at the side, so the width of the text is
        // compared with the room it has.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
            << t.tab << ": " << l->text().toStdString();
      }
    }
    // Escape typed on the keyboard closes it: the window has the focus.
    QWidget* w = window(dlg);
    w->activateWindow();
    settle();
    // The key goes to the widget with the focus, as from a keyboard, or to the window when none
    // has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
  });
  // Set to 1 before the dialog opens and still 1 at the end: looking at the tabs and leaving with
  // Escape must not mark the model modified.
  hg::setappdata(main, "SaveStatus", 1.0);
  session->action(tool("graphicsettings"))->trigger();
  settle();
  // Also fails when the dialog never appeared, since the steps above would then have taken no
  // picture.
  ASSERT_EQ(pictures.size(), 3u);
  for (const QImage& p : pictures) {
    EXPECT_EQ(p.width(), 200);
    EXPECT_EQ(p.height(), 230);
  }
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("GraphicSettings")}}).empty());
  EXPECT_EQ(hg::getappdata(main, "SaveStatus").scalar(), 1);
}

// Types a hexadecimal colour, then leaves with Escape: the colour is expected to be kept all the
// same.
TEST_F(SettingsGui, ColourPickerOfTheWindowColour) {
  QImage picture;
  whenShown("SetColorFigure", [&](hg::Handle dlg) {
    EXPECT_EQ(window(dlg)->windowTitle().toStdString(), "Set window color");
    hg::activate_with_text(control(dlg, "hexa"), "336699");
    settle();
    picture = showandsave(dlg, "setcolor");
    hg::key(dlg, hg::key_of_character(27));
  });
  session->action(tool("windowcolor"))->trigger();
  settle();
  EXPECT_FALSE(picture.isNull());
  // "336699" is read two digits at a time: 51, 102 and 153 of 255, that is 0.2, 0.4 and 0.6.
  EXPECT_EQ(hg::getappdata(main, "BackGroundColor"),
            rt::Value::row({0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0}));
  showandsave(main, "mainwindow_darkbackground");
}

// Opens and closes the editor from its menu entry, then checks by its pixels that the skyline is
// really drawn on the chart.
TEST_F(SettingsGui, SkylineEditorAndTheChart) {
  QImage picture;
  whenShown("EditSkyline", [&](hg::Handle ed) {
    picture = showandsave(ed, "skylineeditor");
    hg::request_close(ed);
  });
  hg::Handle entry = 0;
  // Objects other than the menu entry may bear this tag, so the type decides.
  for (const hg::Handle m : hg::findall(main, {{"Tag", rt::Value("skyline")}}))
    if (hg::type_of(m) == "uimenu") entry = m;
  ASSERT_NE(entry, 0);
  hg::choose(entry);
  settle();
  EXPECT_EQ(picture.width(), 500);
  EXPECT_EQ(picture.height(), 300);

  // The skyline drawn on the sun chart is seen: grey between the outline and the horizon,
  // above the chart's background square.
  gn::updateskyline(main);
  const QImage chart = showandsave(main, "skyline_on_chart");
  int grey = 0;
  // Counts pixels of exactly this grey; blended edge pixels do not count, so a thin outline
  // without its filling is unlikely to pass the bound.
  for (int y = 0; y < chart.height(); ++y)
    for (int x = 0; x < chart.width(); ++x)
      if (chart.pixelColor(x, y) == QColor(128, 128, 128)) ++grey;
  EXPECT_GT(grey, 2000);
}

// The colours dialog returns at once and is handled after the action, while the list of views is
// handled through whenShown.
TEST_F(SettingsGui, ColoursAndCustomViews) {
  session->action(tool("editcolors"))->trigger();
  settle();
  const hg::Handle colours = hg::findall(hg::kRoot, {{"Tag", rt::Value("EditColors")}}).at(0);
  const QImage palette = showandsave(colours, "editcolors");
  EXPECT_EQ(palette.width(), 245);
  EXPECT_EQ(palette.height(), 83);
  hg::key(colours, hg::key_of_character(27));
  settle();
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("EditColors")}}).empty());

  // Two views of 7 cells stored column by column: cell (r, c) is at r + 2c, so column 3 of Garden
  // is at 1 + 6 = 7. Column 0 holds the names.
  rt::Value views = rt::Value::cell(2, 7);
  views.set_cell(0, rt::Value("Court/3D"));
  views.set_cell(1, rt::Value("Garden"));
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t c = 1; c <= 4; ++c) views.set_cell(r + 2 * c, rt::Value::row({1, 2, 3}));
  hg::setappdata(main, "SavedViews", views);
  QImage list;
  whenShown("CustomViews", [&](hg::Handle dlg) {
    hg::PointerEvent second;  // the second click of a double click on Garden
    second.clicks = 2;
    // List values count from 1, so 2 is Garden.
    hg::activate_with_values(control(dlg, "liste"), {2}, second);
    settle();
    list = showandsave(dlg, "customviews");
    hg::key(dlg, hg::key_of_character(27));
  });
  session->action(tool("SelectView"))->trigger();
  settle();
  EXPECT_EQ(list.width(), 200);
  EXPECT_EQ(list.height(), 180);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("CustomViews")}}).empty());
}

}  // namespace
