// The STL window opened by the STL command of a real main window, drawn on screen; its
// pictures are kept in build/screenshots: stlwindow.png (the domains coloured) and
// stllighting.png (the lighting tool with its sphere).
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "app/mainwindow.hpp"
#include "config/dialoghooks.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/hand_testutil.hpp"
#include "platform/runtime/matrix.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "stlimport/stlwindowtools.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/filechoosers.hpp"
#include "ui/progresswindows.hpp"

namespace {

namespace fs = std::filesystem;

void tetrahedron(const fs::path& file, double x) {
  gn::testing::write_ascii_stl(file, gn::testing::stltetrahedron(10, 20, 30, {x, 0, 0}));
}

using StlWindowGui = gn::testing::DispatchedQtTest;

TEST_F(StlWindowGui, TheStlCommandOpensTheWindowWithInsetAndToolbar) {
  const fs::path dir = home / "models";
  fs::create_directories(dir);
  tetrahedron(dir / "a.stl", 0);
  tetrahedron(dir / "b.stl", 40);
  tetrahedron(dir / "c.stl", 20);
  const hg::Handle fig = gn::createmainwindow();
  hg::setappdata(fig, "StlDirectory", rt::Value(dir.string()));
  gn::set_file_dialog_hooks(
      {{},
       [&](const rt::Value&, const std::string&, const std::string&) {
         return gn::FileChoice{
             rt::Value::cell_row({rt::Value("a.stl"), rt::Value("b.stl"), rt::Value("c.stl")}),
             rt::Value(dir.string())};
       },
       {}});
  bool seen = false;
  // The window is on screen while it fills; it is complete once it may be resized.
  std::function<void(hg::Handle)> complete = [&](hg::Handle stl) {
    if (hg::get_string(stl, "Resize") != "on") {
      whenShown("STL", complete);
      return;
    }
    seen = true;
    EXPECT_EQ(hg::get_string(stl, "Name"), "untitled.stl - Triangle Mesh");
    hg::setappdata(stl, "face_type", rt::Value(2.0));
    gn::UpdateModel(stl);
    const QImage picture = showandsave(stl, "stlwindow");
    EXPECT_FALSE(picture.isNull());
    // The cube of the inset sits in the lower left corner, grey over the white window.
    int grey = 0;
    for (int x = 0; x < 100; ++x)
      for (int y = picture.height() - 100; y < picture.height() - 30; ++y) {
        const QColor c = picture.pixelColor(x, y);
        grey += c.red() > 100 && c.red() < 230 && std::abs(c.red() - c.blue()) < 10;
      }
    EXPECT_GT(grey, 50);
    // Three domains in three colours of the wheel.
    std::set<QRgb> colours;
    for (int x = 0; x < picture.width(); x += 2)
      for (int y = 0; y < picture.height() - 40; y += 2) {
        const QColor c = picture.pixelColor(x, y);
        if (c.saturation() > 100) colours.insert(c.rgb() & 0xF0F0F0);
      }
    EXPECT_GE(colours.size(), 3u);
    // The lighting tool: the faces coloured by the light, the yellow light on its sphere.
    gn::StartModelLighting(stl);
    const QImage lit = showandsave(stl, "stllighting");
    int yellow = 0;
    for (int x = 0; x < lit.width(); ++x)
      for (int y = 0; y < lit.height(); ++y) {
        const QColor c = lit.pixelColor(x, y);
        yellow += c.red() > 200 && c.green() > 200 && c.blue() < 80;
      }
    EXPECT_GT(yellow, 3);
    hg::delete_object(stl);
  };
  whenShown("STL", complete);
  const std::vector<hg::Handle> button = hg::findall(fig, {{"Tag", rt::Value("stl")}});
  ASSERT_FALSE(button.empty());
  hg::run_callback(button.front(), "ClickedCallback");
  EXPECT_TRUE(seen);
  EXPECT_TRUE(hg::getappdata(hg::kRoot, "PendingWindow").isempty());
}

// The two dialogs of the window on screen: typed into, and closed with Escape.
struct StlDialogsGui : StlWindowGui {
  hg::Handle open() {
    const fs::path dir = home / "models";
    fs::create_directories(dir);
    std::vector<gn::testing::StlFacet> facets;
    for (double x : {0.0, 40.0, 20.0}) {
      const auto t = gn::testing::stltetrahedron(10, 20, 30, {x, 0, 0});
      facets.insert(facets.end(), t.begin(), t.end());
    }
    gn::testing::write_ascii_stl(dir / "m.stl", facets);
    gn::stl({rt::Value((dir / "m.stl").string())});
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("STL")}});
    return w.empty() ? 0 : w.front();
  }
  // Escape typed where the focus is, which must be the dialog itself; it closes the dialog.
  void escape(hg::Handle dlg) {
    EXPECT_EQ(QApplication::focusWidget(), widget(dlg));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    if (hg::ishandle(dlg)) {
      ADD_FAILURE() << "Escape left the dialog open";
      hg::delete_object(dlg);
    }
  }
  void type(hg::Handle dlg, const char* tag, const QString& text) {
    retype(widget(hg::findall(dlg, {{"Tag", rt::Value(tag)}}).at(0)), text);
  }
};

// The Samcef bank of key "@" stopped by a click of the user's pointer (through the display, as
// a hand's) on its progress window: the former bank stays, and once the window is gone an
// information box says what was stopped and what the file keeps. The box is kept as
// build/screenshots/stl-samcef-stopped.png.
TEST_F(StlDialogsGui, ASamcefBankStoppedByAClickKeepsTheFormerBankAndSaysSo) {
  hgqt::testing::Hand hand;
  ASSERT_TRUE(hand.ready());
  const hg::Handle stl = open();
  ASSERT_TRUE(hg::ishandle(stl));
  const fs::path bank = home / "models" / "m.dat";
  std::ofstream(bank) << "former bank";
  // Tables long enough that the write outlasts the progress window's first look.
  constexpr std::size_t n = 400000;
  rt::Matrix v(n + 2, 3), f(n, 3);
  for (std::size_t k = 0; k < n + 2; ++k) v(k, 0) = double(k / 2), v(k, 1) = double(k % 2);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t c = 0; c < 3; ++c) f(k, c) = double(k + c + 1);
  hg::setappdata(stl, "vertices", v.to_value());
  hg::setappdata(stl, "faces", f.to_value());
  bool replaced = false, clicked = false, windowgone = false;
  std::optional<gn::testing::SeenBox> box;
  whenShown("Samcef bank", [&](hg::Handle q) {
    replaced = true;
    QTest::mouseClick(widget(hg::findall(q, {{"Tag", rt::Value("Btn1")}}).at(0)), Qt::LeftButton);
  });
  whenShown("WaitBar", [&](hg::Handle wb) {
    QWidget* w = window(wb);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
    hand.click(w, w->rect().center());
    // Heard at once: the click's press asks to stop, within the write.
    clicked = QTest::qWaitFor([wb] { return gn::stopasked(wb); }, 5000);
    whenShown("", [&](hg::Handle b) {
      windowgone = hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar")}}).empty();
      save_screen(window(b), "stl-samcef-stopped");
      box = gn::testing::seenbox(hg::findall(b, {{"Tag", rt::Value("MessageBox")}}).at(0));
      hg::delete_object(b);
    });
  });
  QTest::keyClick(widget(stl), '@');
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(clicked);
  std::ifstream in(bank);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "former bank");
  ASSERT_TRUE(box);
  EXPECT_TRUE(windowgone);
  EXPECT_EQ(box->title, "Samcef bank file stopped");
  EXPECT_FALSE(box->error);
  EXPECT_EQ(box->text, gn::testing::asboxed("The Samcef bank file " + bank.string() +
                                            " was stopped before it was written. The file keeps "
                                            "its former content."));
  hg::delete_object(stl);
}

TEST_F(StlDialogsGui, AutomaticSelectionIsTypedIntoAndClosedWithEscape) {
  const hg::Handle stl = open();
  ASSERT_TRUE(hg::ishandle(stl));
  hg::setappdata(stl, "current_function", rt::Value("select_domain"));
  hg::setappdata(stl, "selection_max_area", rt::Value(1000.0));
  bool seen = false;
  whenShown("STL_Select_Auto", [&](hg::Handle dlg) {
    seen = true;
    showandsave(dlg, "stlautoselect");
    type(dlg, "amax_edit", "1234.5");
    EXPECT_EQ(hg::getappdata(stl, "selection_max_area").scalar(), 1234.5);
    // The field gave the focus back to the dialog, whose keys reach its handler.
    escape(dlg);
  });
  gn::InitSA(stl);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("STL_Select_Auto")}}).empty());
  hg::delete_object(stl);
}

// Buttons and check boxes pressed with the pointer raise no error box (the boxes' texts are
// kept instead of shown): a check box frees its edit box at once, which takes what is typed
// next, "search" says what it found, and Escape, typed where the focus is, closes the dialog.
TEST_F(StlDialogsGui, AutomaticSelectionButtonsActWithoutABox) {
  const hg::Handle stl = open();
  ASSERT_TRUE(hg::ishandle(stl));
  std::vector<std::string> said;
  gn::set_errordialog_hook([&](const std::string& m) { said.push_back(m); });
  hg::setappdata(stl, "current_function", rt::Value("select_domain"));
  hg::setappdata(stl, "selection_min_area", rt::Value(-1.0));
  hg::setappdata(stl, "selection_max_area", rt::Value(-1.0));
  bool seen = false;
  whenShown("STL_Select_Auto", [&](hg::Handle dlg) {
    seen = true;
    const auto press = [&](const char* tag) {
      QTest::mouseClick(widget(hg::findall(dlg, {{"Tag", rt::Value(tag)}}).at(0)), Qt::LeftButton);
      settle();
      EXPECT_TRUE(said.empty()) << tag << ": " << said.front();
    };
    press("amin");
    EXPECT_EQ(hg::getappdata(stl, "selection_min_area").scalar(), 1);
    EXPECT_EQ(hg::get_string(hg::findall(dlg, {{"Tag", rt::Value("amin_edit")}}).at(0), "Enable"),
              "on");
    // Each tetrahedron is a domain of 900 square units.
    type(dlg, "amin_edit", "1000");
    EXPECT_EQ(hg::getappdata(stl, "selection_min_area").scalar(), 1000);
    press("search");
    EXPECT_EQ(hg::get_string(hg::findall(stl, {{"Tag", rt::Value("indicateur")}}).at(0), "String"),
              " Found 0 domain(s) meeting selected criteria");
    escape(dlg);
  });
  gn::InitSA(stl);
  EXPECT_TRUE(seen);
  gn::set_errordialog_hook({});
  hg::delete_object(stl);
}

TEST_F(StlDialogsGui, GraphicSettingsSwitchTheModeAndCloseWithEscape) {
  const hg::Handle stl = open();
  ASSERT_TRUE(hg::ishandle(stl));
  bool seen = false;
  whenShown("STL_Graphic_Settings", [&](hg::Handle dlg) {
    seen = true;
    showandsave(dlg, "stlgraphicsettings");
    QWidget* domains = widget(hg::findall(dlg, {{"Tag", rt::Value("face_domain")}}).at(0));
    QTest::mouseClick(domains, Qt::LeftButton);
    settle();
    EXPECT_EQ(hg::getappdata(stl, "face_type").scalar(), 2);
    escape(dlg);
  });
  gn::InitSGS(stl);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("STL_Graphic_Settings")}}).empty());
  hg::delete_object(stl);
}

// The domain selection tool on three tetrahedra, the middle one marked, and the hand-over
// dialog opened from the window; their pictures are kept in build/screenshots as
// stlselection.png and stlhandover.png.
TEST_F(StlWindowGui, TheDomainSelectionAndTheHandOverDialogOnScreen) {
  const fs::path dir = home / "models";
  fs::create_directories(dir);
  std::vector<gn::testing::StlFacet> facets;
  for (int k = 0; k < 3; ++k)
    for (const auto& f : gn::testing::stltetrahedron(10, 20, 30, {40.0 * k, 0, 0}))
      facets.push_back(f);
  gn::testing::write_ascii_stl(dir / "roof.stl", facets);
  const hg::Handle fig = gn::createmainwindow();
  hg::setappdata(fig, "StlDirectory", rt::Value(dir.string()));
  hg::setappdata(fig, "NoUpdates", rt::Value(1.0));
  gn::set_file_dialog_hooks({{},
                             [&](const rt::Value&, const std::string&, const std::string&) {
                               return gn::FileChoice{rt::Value::cell_row({rt::Value("roof.stl")}),
                                                     rt::Value(dir.string())};
                             },
                             {}});
  bool selection = false, dialog = false;
  std::function<void(hg::Handle)> complete = [&](hg::Handle stl) {
    if (hg::get_string(stl, "Resize") != "on") {
      whenShown("STL", complete);
      return;
    }
    const std::vector<hg::Handle> tool = hg::findall(stl, {{"Tag", rt::Value("select_domain")}});
    ASSERT_FALSE(tool.empty());
    hg::choose(tool.front());
    hg::setappdata(stl, "selected_domains", rt::Value::column({1, 2, 0}));
    gn::UpdateModel(stl);
    const QImage picture = showandsave(stl, "stlselection");
    selection = !picture.isNull();
    // The unselected tetrahedron is drawn in the face colour, the others in their own.
    int plain = 0;
    for (int x = 0; x < picture.width(); ++x)
      for (int y = 0; y < picture.height(); ++y) {
        const QColor c = picture.pixelColor(x, y);
        plain += std::abs(c.red() - 243) < 40 && std::abs(c.green() - 227) < 40 &&
                 std::abs(c.blue() - 139) < 40;
      }
    EXPECT_GT(plain, 50);
    whenShown("Import2Gnomara", [&](hg::Handle d) {
      dialog = !showandsave(d, "stlhandover").isNull();
      hg::request_close(d);
    });
    const std::vector<hg::Handle> back = hg::findall(stl, {{"Tag", rt::Value("gnomara")}});
    ASSERT_FALSE(back.empty());
    hg::choose(back.front());
    EXPECT_TRUE(hg::ishandle(stl)) << "the close box keeps the window";
    hg::delete_object(stl);
  };
  whenShown("STL", complete);
  const std::vector<hg::Handle> button = hg::findall(fig, {{"Tag", rt::Value("stl")}});
  ASSERT_FALSE(button.empty());
  hg::run_callback(button.front(), "ClickedCallback");
  EXPECT_TRUE(selection);
  EXPECT_TRUE(dialog);
}

}  // namespace
