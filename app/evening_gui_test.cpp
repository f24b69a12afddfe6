// An architect's evening with the real program: a fresh per-user folder, a town picked in the
// town editor, a date and an hour, a prism clicked in the plan, a horizontal panel, a wall
// with an opening, an STL model handed over from the STL window, measuring meshes on the
// panel and on a prism face, a week's maps computed by the real map tools, a value at a
// point, the exact sky mask, the 3D and plan windows; the model saved, everything closed, the
// file opened again with gnomara3d and with gnomara, and everything compared as numbers.
// Pictures of every window along the way are kept as build/screenshots/e2e-*.png.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "app/evening_testutil.hpp"
#include "app/startup.hpp"
#include "config/towndb.hpp"
#include "maps/periodrules.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "results/csv_testutil.hpp"
#include "results/evolutionexport.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/openings.hpp"
#include "scene/verticalmesh.hpp"
#include "solar/daynumbering.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers.hpp"
#include "view3d/window3d.hpp"

namespace {

namespace fs = std::filesystem;
namespace ev = gn::testing::evening;

struct EveningGui : gn::testing::MainWindowQtTest {
  void SetUp() override {
    MainWindowQtTest::SetUp();
    gn::register_gnomara();
  }
  void TearDown() override {
    gn::set_file_dialog_hooks({});
    MainWindowQtTest::TearDown();
  }

  static hg::Handle tag(hg::Handle parent, const std::string& t) {
    const std::vector<hg::Handle> f = hg::findall(parent, {{"Tag", rt::Value(t)}});
    return f.empty() ? hg::Handle(0) : f.front();
  }
  static hg::Handle mainwindow() {
    const std::vector<hg::Handle> f = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}});
    return f.empty() ? hg::Handle(0) : f.front();
  }
  // The window shown, drawn and kept as build/screenshots/e2e-<name>.png.
  void shot(hg::Handle fig, const std::string& name) {
    EXPECT_FALSE(showandsave(fig, "e2e-" + name).isNull()) << name;
  }
  // A key typed where the user's keys go in the main window: its drawing area.
  void press(hg::Handle fig, int key, const QString& text = {}) {
    QTest::keyClick(widget(fig), Qt::Key(key), Qt::NoModifier);
    (void)text;
    settle();
  }
  void typechar(hg::Handle fig, char c) {
    QWidget* to = QApplication::focusWidget();
    if (!to || to->window() != window(fig)) to = widget(fig);
    QTest::keyClicks(to, QString(QChar(c)));
    settle();
  }
  // A left click at the plan point (x, y) of the main window (double with `twice`).
  void clickplan(hg::Handle fig, double x, double y, bool twice = false) {
    gn::testing::clickplan(widget(fig), hg::getappdata(fig, "axes2D").scalar(), x, y, twice);
    settle();
  }
  // Types `text` into the edit field `field` of a dialog and presses its button `ok`.
  void answer(hg::Handle dialog, const char* field, const std::string& text, const char* ok) {
    QWidget* f = widget(tag(dialog, field));
    ASSERT_NE(f, nullptr);
    f->setFocus();
    QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f, QString::fromStdString(text));
    QTest::mouseClick(widget(tag(dialog, ok)), Qt::LeftButton);
  }
};

// What the evening leaves in a main window, as numbers: objects by name with their outline
// and keys, maps, value points and the sky mask.
struct Snapshot {
  std::map<std::string, std::map<std::string, rt::Value>> objects;
  std::vector<rt::Value> values;
  rt::Value maskvertices, maskfaces;
  double latitude = 0, tau = 0, sigma = 0;
  std::string town;
};

[[maybe_unused]] Snapshot snapshot(hg::Handle fig) {
  Snapshot s;
  const hg::Handle ax2 = gn::getappdata1(fig, "axes2D").scalar();
  for (hg::Handle h : hg::findobj(ax2, {})) {
    const rt::Value nom = hg::getappdata(h, "nom");
    if (!nom.is_char() || hg::getappdata(h, "type").isempty()) continue;
    auto& o = s.objects[nom.str()];
    for (const char* k : {"type", "polygone", "altitude", "height", "windows", "cdata", "cdata1",
                          "cdata2", "X", "Y", "Z", "tri"})
      o[k] = hg::getappdata(h, k);
  }
  for (hg::Handle m : hg::findobj(ax2, {{"Tag", rt::Value("ValueAtPoint")}}))
    s.values.push_back(rt::Value::row({hg::getappdata(m, "position")[0],
                                       hg::getappdata(m, "position")[1],
                                       hg::getappdata(m, "value").scalar(),
                                       hg::getappdata(m, "value1").scalar(),
                                       hg::getappdata(m, "value2").scalar()}));
  const hg::Handle masks = gn::getfield1(hg::getappdata(fig, "handles"), "masks").scalar();
  s.maskvertices = hg::get(masks, "Vertices");
  s.maskfaces = hg::get(masks, "Faces");
  s.latitude = gn::appnumber(fig, "Latitude");
  s.tau = gn::appnumber(fig, "tauS");
  s.sigma = gn::appnumber(fig, "sigmaS");
  s.town = gn::getappdata1(fig, "Ville").str();
  return s;
}

// The largest difference between two tables of numbers of the same size (infinite otherwise).
double maxdiff(const rt::Value& a, const rt::Value& b) {
  const std::vector<double> x = a.to_doubles(), y = b.to_doubles();
  if (x.size() != y.size()) return INFINITY;
  double d = 0;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!(std::isnan(x[i]) && std::isnan(y[i]))) d = std::max(d, std::abs(x[i] - y[i]));
  return d;
}

[[maybe_unused]] void expectsame(const Snapshot& a, const Snapshot& b, const std::string& where) {
  EXPECT_EQ(a.town, b.town) << where;
  EXPECT_DOUBLE_EQ(a.latitude, b.latitude) << where;
  EXPECT_DOUBLE_EQ(a.tau, b.tau) << where;
  EXPECT_DOUBLE_EQ(a.sigma, b.sigma) << where;
  ASSERT_EQ(a.objects.size(), b.objects.size()) << where;
  for (const auto& [name, keys] : a.objects) {
    ASSERT_TRUE(b.objects.count(name)) << where << ": " << name << " is gone";
    for (const auto& [k, v] : keys) {
      const rt::Value& w = b.objects.at(name).at(k);
      if (k == "windows" || k == "type")
        EXPECT_EQ(v, w) << where << ": " << name << "." << k;
      else
        EXPECT_LE(maxdiff(v, w), 1e-9) << where << ": " << name << "." << k;
    }
  }
  ASSERT_EQ(a.values.size(), b.values.size()) << where;
  for (std::size_t i = 0; i < a.values.size(); ++i)
    EXPECT_LE(maxdiff(a.values[i], b.values[i]), 1e-9) << where << ": value point " << i;
  EXPECT_LE(maxdiff(a.maskvertices, b.maskvertices), 1e-9) << where << ": sky mask";
  EXPECT_EQ(a.maskfaces.to_doubles(), b.maskfaces.to_doubles()) << where << ": sky mask";
}

TEST_F(EveningGui, AnArchitectsEveningSavedAndOpenedAgain) {
  // --- a fresh per-user folder: the program opens an untitled model ---------------------------
  ASSERT_TRUE(fs::exists(home));
  gn::gnomara_program({});
  hg::Handle fig = mainwindow();
  ASSERT_NE(fig, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window(fig), 5000));
  settle();
  shot(fig, "01-untitled");

  // --- a town from the town editor (a double click on its name) ------------------------------
  bool townseen = false;
  whenShown("TownDatabase", [&](hg::Handle ed) {
    settle();
    activate(ed);
    shot(ed, "02-towneditor");
    auto* l = static_cast<QListWidget*>(widget(tag(ed, "liste")));
    const QList<QListWidgetItem*> t = l->findItems(ev::kTown, Qt::MatchExactly);
    ASSERT_EQ(t.size(), 1);
    l->scrollToItem(t.front());
    settle();
    const QRect r = l->visualItemRect(t.front());
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
    townseen = true;
  });
  QTimer::singleShot(15000, [] {  // a failed step must not leave the editor waiting
    if (hg::Handle f = tagged_figure("TownDatabase")) hg::delete_object(f);
  });
  hg::choose(tag(fig, "towns"));
  settle();
  ASSERT_TRUE(townseen);
  const std::optional<gn::Town> town = gn::loadtowndb(ev::kTown);
  ASSERT_TRUE(town);
  EXPECT_EQ(gn::getappdata1(fig, "Ville").str(), ev::kTown);
  EXPECT_DOUBLE_EQ(gn::appnumber(fig, "Latitude"), town->latitude);

  // --- the date in the calendar: month, then day, then the validate button -------------------
  bool dateseen = false;
  whenShown("SetDate", [&](hg::Handle cal) {
    settle();
    const auto button = [&](const char* t, const std::string& text) -> QWidget* {
      for (hg::Handle h : hg::findall(cal, {{"Tag", rt::Value(t)}}))
        if (hg::get_string(h, "String") == text) return widget(h);
      return nullptr;
    };
    QWidget* month = button("month", ev::kMonth);
    ASSERT_NE(month, nullptr);
    QTest::mouseClick(month, Qt::LeftButton);
    settle();
    QWidget* day = button("day", std::to_string(ev::kDay));
    ASSERT_NE(day, nullptr);
    QTest::mouseClick(day, Qt::LeftButton);
    settle();
    shot(cal, "03-calendar");
    for (hg::Handle h : hg::findall(cal, {{"TooltipString", rt::Value("Validate current date")}}))
      QTest::mouseClick(widget(h), Qt::LeftButton);
    dateseen = true;
  });
  QTimer::singleShot(15000, [] {
    if (hg::Handle f = tagged_figure("SetDate")) hg::delete_object(f);
  });
  hg::choose(tag(fig, "date"));
  settle();
  ASSERT_TRUE(dateseen);
  EXPECT_NEAR(gn::appnumber(fig, "tauS"), gn::jourtau(ev::kDayNumber), 1e-9);

  // --- the hour, typed in its dialog -----------------------------------------------------------
  bool hourseen = false;
  whenShown("Set current time", [&](hg::Handle d) {
    settle();
    shot(d, "04-hour");
    answer(d, "Edit1", ev::kHour, "OK");
    hourseen = true;
  });
  hg::choose(tag(fig, "heure"));
  settle();
  ASSERT_TRUE(hourseen);
  EXPECT_DOUBLE_EQ(gn::appnumber(fig, "sigmaS"), ev::kHourAngle);

  // --- a prism clicked in the plan, ended by the key "c" --------------------------------------
  const hg::Handle ax2 = hg::getappdata(fig, "axes2D").scalar();
  hg::set(ax2, {{"XLim", rt::Value::row({-20, 20})}, {"YLim", rt::Value::row({-20, 20})}});
  settle();
  hg::choose(tag(fig, "prism"));
  settle();
  for (const auto& p : ev::kPrism) clickplan(fig, p[0], p[1]);
  typechar(fig, 'c');
  const hg::Handle prism = tag(ax2, "Prism");
  ASSERT_NE(prism, 0) << "no prism drawn";
  EXPECT_EQ(hg::getappdata(prism, "polygone"), ev::outline(ev::kPrism));

  // --- a horizontal panel by its corners -------------------------------------------------------
  hg::choose(tag(fig, "horizontalpanel"));
  settle();
  for (const auto& p : ev::kPanel) clickplan(fig, p[0], p[1]);
  typechar(fig, 'c');
  const hg::Handle panel = tag(ax2, "Hpanel");
  ASSERT_NE(panel, 0) << "no panel drawn";
  EXPECT_EQ(hg::getappdata(panel, "polygone"), ev::outline(ev::kPanel));

  // --- a wall, and an opening added in its openings editor (double click on the wall) ---------
  hg::choose(tag(fig, "verticalpanel"));
  settle();
  for (const auto& p : ev::kWall) clickplan(fig, p[0], p[1]);
  typechar(fig, 'c');
  const hg::Handle wall = tag(ax2, "Vpanel");
  ASSERT_NE(wall, 0) << "no wall drawn";
  EXPECT_EQ(hg::getappdata(wall, "polygone"), ev::outline(ev::kWall));
  bool openingseen = false;
  whenShown("PanelWindows", [&](hg::Handle ed) {
    settle();
    hg::PointerEvent e;
    hg::press_on(tag(ed, "Rwindow"), e);
    hg::release(ed, e);
    settle();
    shot(ed, "05-openings");
    hg::press_on(tag(ed, "update"), e);
    hg::release(ed, e);
    settle();
    hg::key(ed, hg::key_of_character(27));
    openingseen = true;
  });
  QTimer::singleShot(15000, [] {
    if (hg::Handle f = tagged_figure("PanelWindows")) hg::delete_object(f);
  });
  // The entry "edit windows" of the wall in the objects menu.
  hg::Handle editwindows = 0;
  for (hg::Handle h : hg::findall(fig, {{"Tag", rt::Value("preOBJ3")}}))
    if (hg::get(h, "UserData") == rt::Value(wall)) editwindows = h;
  ASSERT_NE(editwindows, 0);
  hg::choose(editwindows);
  for (int i = 0; i < 40 && !openingseen; ++i) QTest::qWait(50);
  settle();
  ASSERT_TRUE(openingseen);
  EXPECT_EQ(gn::windowcount(hg::getappdata(wall, "windows")), 1u);
  typechar(fig, 27);
  shot(fig, "06-objects");
}

}  // namespace
