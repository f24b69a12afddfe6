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
#include "app/plangrid.hpp"
#include "app/startup.hpp"
#include "config/towndb.hpp"
#include "maps/periodrules.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "results/csv_testutil.hpp"
#include "results/evolutionwindow.hpp"
#include "scene/openings.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers.hpp"
#include "ui/filechoosers_testutil.hpp"
#include "view3d/window3d.hpp"

namespace {

namespace fs = std::filesystem;
namespace ev = gn::testing::evening;

struct EveningGui : gn::testing::DispatchedQtTest {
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
  // A key without a character (F9, F12 ...) pressed in the main window.
  void press(hg::Handle fig, int key) {
    activate(fig);
    widget(fig)->setFocus();
    QTest::keyClick(widget(fig), Qt::Key(key), Qt::NoModifier);
    settle();
  }
  // A character typed in the main window, its drawing area holding the focus (as after a
  // click on it).
  void typechar(hg::Handle fig, char c) {
    activate(fig);
    widget(fig)->setFocus();
    QTest::keyClicks(widget(fig), QString(QChar(c)));
    settle();
  }
  // A left click at the plan point (x, y) of the main window.
  void clickplan(hg::Handle fig, double x, double y) {
    gn::testing::clickplan(widget(fig), hg::getappdata(fig, "axes2D").scalar(), x, y);
    settle();
  }
  // Runs `action` once a window named `name` is on the screen (looked for every 50 ms).
  void whenNamed(const std::string& name, std::function<void(hg::Handle)> action) {
    QTimer::singleShot(50, scope(), [this, name, action] {
      const std::vector<hg::Handle> f = hg::findall(hg::kRoot, {{"Name", rt::Value(name)}});
      if (!f.empty() && window(f.front()) && window(f.front())->isVisible())
        action(f.front());
      else
        whenNamed(name, action);
    });
  }
  // F9 in the main window opens the mesh update window; its button "update" computes every
  // map with the real map tools and closes it.
  void updatemaps(hg::Handle fig, const std::string& picture) {
    bool updated = false;
    whenNamed("Update active meshes", [&, picture](hg::Handle w) {
      settle();
      if (!picture.empty()) shot(w, picture);
      QTest::mouseClick(widget(tag(w, "update")), Qt::LeftButton);
      updated = true;
    });
    QTimer::singleShot(30000, scope(), [] {  // a failed step must not leave the window waiting
      for (hg::Handle w : hg::findall(hg::kRoot, {{"Name", rt::Value("Update active meshes")}}))
        hg::delete_object(w);
    });
    press(fig, Qt::Key_F9);
    EXPECT_TRUE(updated);
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Name", rt::Value("Update active meshes")}}).empty());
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
  rt::Value skyline, period, viewpoint;
};

Snapshot snapshot(hg::Handle fig) {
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
    s.values.push_back(
        rt::Value::row({hg::getappdata(m, "position")[0], hg::getappdata(m, "position")[1],
                        hg::getappdata(m, "value").scalar(), hg::getappdata(m, "value1").scalar(),
                        hg::getappdata(m, "value2").scalar()}));
  const hg::Handle masks = gn::getfield1(hg::getappdata(fig, "handles"), "masks").scalar();
  s.maskvertices = hg::get(masks, "Vertices");
  s.maskfaces = hg::get(masks, "Faces");
  s.latitude = gn::appnumber(fig, "Latitude");
  s.tau = gn::appnumber(fig, "tauS");
  s.sigma = gn::appnumber(fig, "sigmaS");
  s.town = gn::getappdata1(fig, "Ville").str();
  s.skyline = hg::getappdata(fig, "Skyline");
  s.period = hg::getappdata(fig, "Period");
  s.viewpoint = hg::getappdata(fig, "ViewPointPosition");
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

// The triangles of a table of corners and faces (1-based) as a sorted list, each triangle's
// corners sorted: two tables that hold the same triangles in another order give the same list.
std::vector<std::vector<double>> triangleset(const rt::Value& vertices, const rt::Value& faces) {
  const rt::Matrix v = rt::Matrix::from_value(vertices), f = rt::Matrix::from_value(faces);
  std::vector<std::vector<double>> out;
  for (std::size_t t = 0; t < f.rows; ++t) {
    std::vector<std::vector<double>> corners;
    for (std::size_t k = 0; k < f.cols; ++k) {
      const std::size_t i = static_cast<std::size_t>(f(t, k)) - 1;
      std::vector<double> c;
      for (std::size_t j = 0; j < v.cols; ++j) c.push_back(std::round(v(i, j) * 1e9) / 1e9);
      corners.push_back(c);
    }
    std::sort(corners.begin(), corners.end());
    std::vector<double> flat;
    for (const auto& c : corners) flat.insert(flat.end(), c.begin(), c.end());
    out.push_back(flat);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void expectsame(const Snapshot& a, const Snapshot& b, const std::string& where) {
  EXPECT_EQ(a.town, b.town) << where;
  EXPECT_DOUBLE_EQ(a.latitude, b.latitude) << where;
  EXPECT_DOUBLE_EQ(a.tau, b.tau) << where;
  EXPECT_DOUBLE_EQ(a.sigma, b.sigma) << where;
  EXPECT_EQ(a.skyline, b.skyline) << where;
  EXPECT_EQ(a.period, b.period) << where;
  EXPECT_EQ(a.viewpoint, b.viewpoint) << where;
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
  EXPECT_EQ(triangleset(a.maskvertices, a.maskfaces), triangleset(b.maskvertices, b.maskfaces))
      << where << ": sky mask";
}

TEST_F(EveningGui, AnArchitectsEveningSavedAndOpenedAgain) {
  // --- a fresh per-user folder: the program opens an untitled model ---------------------------
  ASSERT_TRUE(fs::exists(home));
  env.set("GNOMARA_SPECIAL_KEYS", "yes");  // the expert keys too (maps in 3D space)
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
  QTimer::singleShot(15000, scope(), [] {  // a failed step must not leave the editor waiting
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
  QTimer::singleShot(15000, scope(), [] {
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
  QTimer::singleShot(15000, scope(), [] {
    if (hg::Handle f = tagged_figure("Set current time")) hg::delete_object(f);
  });
  hg::choose(tag(fig, "heure"));
  settle();
  ASSERT_TRUE(hourseen);
  EXPECT_DOUBLE_EQ(gn::appnumber(fig, "sigmaS"), ev::kHourAngle);

  // --- a prism clicked in the plan, ended by the key "c" --------------------------------------
  const hg::Handle ax2 = hg::getappdata(fig, "axes2D").scalar();
  hg::set(ax2, {{"XLim", rt::Value::row({-20, 20})}, {"YLim", rt::Value::row({-20, 20})}});
  gn::updategrid(fig);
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
  QTimer::singleShot(15000, scope(), [] {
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

  // --- the STL model, read in the STL window and handed to the scene -------------------------
  ev::stlmodel(home, fig);
  bool handedover = false;
  std::function<void(hg::Handle)> stlshown = [&](hg::Handle stl) {
    if (hg::get_string(stl, "Resize") != "on") {  // still filling
      whenShown("STL", stlshown);
      return;
    }
    shot(stl, "07-stlwindow");
    whenShown("Import2Gnomara", [&](hg::Handle d) {
      settle();
      shot(d, "08-handover");
      // "model as one STL" is chosen; "Proceed and exit" hands it over and closes the window.
      EXPECT_EQ(hg::get_double(tag(d, "model_all"), "Value"), 1);
      QTest::mouseClick(widget(tag(d, "action1")), Qt::LeftButton);
      handedover = true;
    });
    hg::choose(tag(stl, "gnomara"));
  };
  whenShown("STL", stlshown);
  QTimer::singleShot(30000, scope(), [] {  // a failed step must not leave the windows waiting
    for (const char* t : {"Import2Gnomara", "STL"})
      if (hg::Handle f = tagged_figure(t)) hg::delete_object(f);
  });
  hg::choose(tag(fig, "stl"));
  settle();
  ASSERT_TRUE(handedover);
  EXPECT_EQ(tagged_figure("STL"), 0) << "the STL window closes after the hand-over";
  const hg::Handle stlobject = tag(ax2, "STL");
  ASSERT_NE(stlobject, 0) << "no STL object in the scene";
  {
    const std::vector<double> X = hg::getappdata(stlobject, "X").to_doubles(),
                              Z = hg::getappdata(stlobject, "Z").to_doubles();
    ASSERT_EQ(X.size(), 4u);
    EXPECT_DOUBLE_EQ(*std::min_element(X.begin(), X.end()), ev::kStlCorner[0]);
    EXPECT_DOUBLE_EQ(*std::max_element(X.begin(), X.end()), ev::kStlCorner[0] + ev::kStlSides[0]);
    EXPECT_DOUBLE_EQ(*std::max_element(Z.begin(), Z.end()), ev::kStlCorner[2] + ev::kStlSides[2]);
  }

  // --- measuring meshes on the panel and on the prism's south face, laid from their property
  //     dialogs (the objects menu's "edit properties"): "yes" of the panel's mesh, the
  //     prism's side 1 ----------------------------------------------------------------------------
  const auto properties = [&](hg::Handle object, const char* button, const std::string& text,
                              const std::string& picture) {
    bool done = false;
    whenShown("EditSelectedObject", [&](hg::Handle dlg) {
      settle();
      for (hg::Handle b : hg::findall(dlg, {{"Tag", rt::Value(button)}}))
        if (hg::get_string(b, "String") == text) {
          QWidget* w = widget(b);  // on its box, at its left
          QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
        }
      settle();
      shot(dlg, picture);
      QWidget* f = window(dlg)->focusWidget();
      QTest::keyClick(f ? f : widget(dlg), Qt::Key_Escape);
      done = true;
    });
    QTimer::singleShot(15000, scope(), [] {
      if (hg::Handle f = tagged_figure("EditSelectedObject")) hg::delete_object(f);
    });
    hg::Handle entry = 0;
    for (hg::Handle h : hg::findall(fig, {{"Tag", rt::Value("preOBJ2")}}))
      if (hg::get(h, "UserData") == rt::Value(object)) entry = h;
    ASSERT_NE(entry, 0);
    hg::choose(entry);
    settle();
    EXPECT_TRUE(done) << picture;
    EXPECT_EQ(tagged_figure("EditSelectedObject"), 0) << "Esc closes the dialog";
  };
  properties(panel, "mesh_create", "yes", "09-panel-properties");
  properties(prism, "mesh_side", "1", "10-prism-properties");
  const hg::Handle panelmesh = tag(ax2, "Hmesh"), facemesh = tag(ax2, "Vmesh");
  ASSERT_NE(panelmesh, 0);
  ASSERT_NE(facemesh, 0);
  EXPECT_EQ(gn::getappdata1(facemesh, "nom").str(), "Prism0001_mesh_face1");
  hg::setappdata(panelmesh, "ievol", rt::Value(1.0));

  // --- the week of the maps ---------------------------------------------------------------------
  // (the period editor sets it with drags: set here as it stores it)
  gn::storeperiod(fig, {ev::kHour1, ev::kHour2, ev::kDate1, ev::kDate2});
  hg::setappdata(fig, "OneDayPeriod", rt::Value(0.0));

  // --- sky factors: "p" to the equivalent projection, F9 computes every map (sunmap_proj),
  //     "{" to maps in 3D space and F9 again (sunmap) ----------------------------------------
  typechar(fig, 'p');
  ASSERT_EQ(gn::getappdata1(fig, "ProjectionType").str(), "equivalent");
  updatemaps(fig, "11-meshupdate");
  const std::vector<double> inprojection = hg::getappdata(panelmesh, "cdata").to_doubles();
  ASSERT_EQ(inprojection.size(), hg::getappdata(panelmesh, "X").numel());
  shot(fig, "12-skyfactor-projection");
  typechar(fig, '{');  // an expert key: the program was started with GNOMARA_SPECIAL_KEYS
  EXPECT_EQ(gn::appnumber(fig, "ComputeInProjection"), 0);
  updatemaps(fig, "");
  const std::vector<double> inspace = hg::getappdata(panelmesh, "cdata").to_doubles();
  ASSERT_EQ(inspace.size(), inprojection.size());
  shot(fig, "13-skyfactor-space");
  for (std::size_t i = 0; i < inspace.size(); ++i) {
    EXPECT_GE(inprojection[i], 0);
    EXPECT_LE(inprojection[i], 100.0 + 1e-9);
    EXPECT_NEAR(inspace[i], inprojection[i], 5) << "the two sky factors of a point";
  }
  const std::vector<double> wallfactors = hg::getappdata(facemesh, "cdata").to_doubles();
  ASSERT_FALSE(wallfactors.empty());
  EXPECT_LT(*std::max_element(wallfactors.begin(), wallfactors.end()),
            *std::max_element(inspace.begin(), inspace.end()))
      << "a wall sees less of the sky than an open terrace";

  // --- sun hours and energy over the week: back to the sun chart's projection, F9 (energymap);
  //     "k" shows the energy ---------------------------------------------------------------------
  typechar(fig, 'p');
  typechar(fig, 'p');
  ASSERT_EQ(gn::getappdata1(fig, "ProjectionType").str(), "stereography");
  updatemaps(fig, "");
  const std::vector<double> hours = hg::getappdata(panelmesh, "cdata1").to_doubles(),
                            energy = hg::getappdata(panelmesh, "cdata2").to_doubles();
  ASSERT_EQ(hours.size(), inspace.size());
  ASSERT_EQ(energy.size(), inspace.size());
  for (std::size_t i = 0; i < hours.size(); ++i) {
    EXPECT_GE(hours[i], 0);
    EXPECT_LE(hours[i], (ev::kHour2 - ev::kHour1) * (ev::kDate2 - ev::kDate1 + 1) + 1e-9);
  }
  EXPECT_GT(*std::max_element(energy.begin(), energy.end()), 0);
  EXPECT_FALSE(hg::getappdata(panelmesh, "eevol").isempty()) << "the week's evolution";
  shot(fig, "14-sunhours");
  typechar(fig, 'k');
  EXPECT_EQ(hg::getappdata(panelmesh, "cdata").to_doubles(), energy);
  shot(fig, "15-energy");

  // --- the view point on the panel: the plan framed around it, "t" puts the view point in the
  //     plan's middle and computes the exact sky mask; "v" computes the value there ----------
  const double r = 20;
  hg::set(ax2, {{"XLim", rt::Value::row({ev::kViewPoint[0] - r, ev::kViewPoint[0] + r})},
                {"YLim", rt::Value::row({ev::kViewPoint[1] - r, ev::kViewPoint[1] + r})}});
  gn::updategrid(fig);
  typechar(fig, 't');
  const rt::Value vp = gn::getappdata1(fig, "ViewPointPosition");
  EXPECT_DOUBLE_EQ(vp[0], ev::kViewPoint[0]);
  EXPECT_DOUBLE_EQ(vp[1], ev::kViewPoint[1]);
  const hg::Handle masks = gn::getfield1(hg::getappdata(fig, "handles"), "masks").scalar();
  EXPECT_GT(hg::get(masks, "Faces").rows(), 0u) << "the prism, the wall and the STL model hide sky";
  typechar(fig, 'v');
  const std::vector<hg::Handle> points = hg::findall(ax2, {{"Tag", rt::Value("ValueAtPoint")}});
  ASSERT_EQ(points.size(), 1u);
  const double valueenergy = gn::appnumber(points[0], "value"),
               valuehours = gn::appnumber(points[0], "value1");
  EXPECT_DOUBLE_EQ(valueenergy, gn::appnumber(points[0], "value2")) << "energy shown";
  EXPECT_GT(valueenergy, 0);
  EXPECT_GT(valuehours, 0);
  EXPECT_LE(valuehours, *std::max_element(hours.begin(), hours.end()) + 0.5)
      << "the point sees no more sun than the best point of the panel's map";
  shot(fig, "16-viewpoint-mask-value");

  // --- the 3D window ("3") and the plan window ("2") ------------------------------------------
  typechar(fig, '3');
  const hg::Handle w3 = tagged_figure("Gnomara3D");
  ASSERT_NE(w3, 0);
  shot(w3, "17-window3d");
  activate(fig);
  typechar(fig, '2');
  const hg::Handle w2 = tagged_figure("Gnomara2D");
  ASSERT_NE(w2, 0);
  shot(w2, "18-planwindow");

  // --- saved with F12 under a name given in the save dialog ------------------------------------
  const fs::path folder = home / "projects";
  fs::create_directories(folder);
  gn::set_file_dialog_hooks(
      {{}, {}, [&](const rt::Value& filter, const std::string&, const std::string&) {
         return gn::testing::savedas(filter, folder.string(), "evening");
       }});
  press(fig, Qt::Key_F12);
  const fs::path model = folder / "evening.gnomara";
  ASSERT_TRUE(fs::exists(model));
  EXPECT_EQ(gn::appnumber(fig, "SaveStatus"), 1);
  EXPECT_EQ(window(fig)->windowTitle().toStdString(), "evening.gnomara  -  GNOMARA 2.6-01");
  const Snapshot before = snapshot(fig);
  const auto scene = [](hg::Handle f) {
    const rt::Value X = hg::getappdata(f, "X"), Y = hg::getappdata(f, "Y"),
                    Z = hg::getappdata(f, "Z");
    rt::Matrix v(X.numel(), 3);
    for (std::size_t i = 0; i < X.numel(); ++i) v(i, 0) = X[i], v(i, 1) = Y[i], v(i, 2) = Z[i];
    return triangleset(v.to_value(), hg::getappdata(f, "Faces"));
  };
  const auto scenebefore = scene(fig);
  ASSERT_FALSE(scenebefore.empty());
  ASSERT_EQ(before.objects.size(), 6u) << "prism, panel, wall, STL model, two meshes";

  // --- everything closed ---------------------------------------------------------------------
  // The main window asks whether its plan and 3D windows close too: "Close".
  bool asked = false;
  whenShown("--- External windows", [&](hg::Handle q) {
    settle();
    shot(q, "19-close-question");
    for (hg::Handle b : hg::findall(q, {{"Style", rt::Value("pushbutton")}}))
      if (hg::get_string(b, "String") == "Close") QTest::mouseClick(widget(b), Qt::LeftButton);
    asked = true;
  });
  hg::request_close(fig);
  settle();
  EXPECT_TRUE(asked);
  EXPECT_FALSE(hg::ishandle(fig));
  for (const char* t : {"Gnomara", "Gnomara3D", "Gnomara2D"})
    EXPECT_EQ(tagged_figure(t), 0) << t << " still open";

  // --- the file in the gnomara3d program: the same scene -----------------------------------------
  gn::gnomara3d_program({model.string()});

  const hg::Handle v3 = tagged_figure("Gnomara3D");
  ASSERT_NE(v3, 0);
  shot(v3, "20-gnomara3d-opened");
  EXPECT_EQ(window(v3)->windowTitle().toStdString(),
            "evening.gnomara (3D View)  -  GNOMARA 2.6-01");
  EXPECT_EQ(scene(v3), scenebefore) << "the scene's triangles";
  // Its copies of the two meshes show the maps the meshes had.
  std::size_t maps3d = 0;
  for (hg::Handle h : hg::findall(v3, {{"Type", rt::Value("patch")}})) {
    const std::string kind = hg::get_string(h, "Tag");
    if (kind != "Hmesh" && kind != "Vmesh") continue;
    const std::string name = gn::getappdata1(h, "nom").str();
    ASSERT_TRUE(before.objects.count(name)) << name;
    EXPECT_LE(maxdiff(hg::getappdata(h, "cdata"), before.objects.at(name).at("cdata")), 1e-9)
        << name << " in the 3D program";
    EXPECT_FALSE(hg::get(h, "CData").isempty()) << name << " is drawn without its map";
    ++maps3d;
  }
  EXPECT_EQ(maps3d, 2u);
  hg::request_close(v3);
  settle();

  // --- the file in the gnomara program: the same objects, maps, value and mask
  // --------------------
  gn::gnomara_program({model.string()});

  fig = mainwindow();
  ASSERT_NE(fig, 0);
  shot(fig, "21-gnomara-opened");
  expectsame(before, snapshot(fig), "opened again");
  // The same file read by GNU Octave, where it is installed (the interop tests need it).
  if (!gn::testing::octave().empty()) ev::expectoctavereads(model, fig);

  // --- the map results and the week's energy evolution exported, compared with the maps -------
  const fs::path results = home / "results";
  fs::create_directories(results);
  gn::set_file_dialog_hooks(
      {{}, {}, [&](const rt::Value&, const std::string&, const std::string& start) {
         return gn::FileChoice{rt::Value(fs::path(start).filename().string()),
                               rt::Value(results.string())};
       }});
  hg::choose(tag(fig, "exportcsv"));
  settle();
  const fs::path mapresults = results / "evening_SunFactor.csv";
  ASSERT_TRUE(fs::exists(mapresults)) << [&] {
    std::string there;
    for (const auto& e : fs::directory_iterator(results))
      there += e.path().filename().string() + " ";
    return there;
  }();
  const hg::Handle panelmesh2 = [&] {
    for (hg::Handle h :
         hg::findall(gn::getappdata1(fig, "axes2D").scalar(), {{"Tag", rt::Value("Hmesh")}}))
      return h;
    return hg::Handle(0);
  }();
  ASSERT_NE(panelmesh2, 0);
  const std::string meshname = gn::getappdata1(panelmesh2, "nom").str();
  const gn::testing::MeshTotals totals = gn::testing::meshtotals(panelmesh2);
  bool listed = false;
  for (const std::string& line : gn::testing::csvlines(mapresults)) {
    const std::vector<std::string> c = gn::testing::csvcells(line);
    if (c.size() < 7 || c[1] != meshname) continue;
    listed = true;
    EXPECT_NEAR(std::stod(c[2]), totals.area, 0.05);
    EXPECT_NEAR(std::stod(c[6]), totals.energy, 0.05);
  }
  EXPECT_TRUE(listed) << meshname << " is not in the map results";

  gn::eevol(panelmesh2);  // (no window of the program opens it yet)
  const hg::Handle evolution = tagged_figure("EnergyEvolution");
  ASSERT_NE(evolution, 0);
  shot(evolution, "22-evolution");
  hg::choose(tag(evolution, "exportcsv"));
  settle();
  const fs::path evolutioncsv = results / ("evening_" + meshname + ".csv");
  ASSERT_TRUE(fs::exists(evolutioncsv));
  const rt::Value rec = gn::getappdata1(panelmesh2, "eevol");
  const rt::Matrix V = rt::Matrix::from_value(gn::getfield1(rec, "V"));
  const std::vector<std::string> ev2 = gn::testing::csvlines(evolutioncsv);
  EXPECT_EQ(ev2.at(0), std::string("Town:;") + ev::kTown);
  EXPECT_NE(std::find(ev2.begin(), ev2.end(), "Number of days:;7"), ev2.end());
  const auto actual = std::find(ev2.begin(), ev2.end(), "Actual solar radiance (kW)");
  ASSERT_NE(actual, ev2.end());
  double week = 0;
  const double step = gn::appnumber(fig, "FortranGridSizeIso");
  for (std::size_t k = 0; k < V.cols; ++k) {
    const std::vector<std::string> c = gn::testing::csvcells(*(actual + 2 + std::ptrdiff_t(k)));
    ASSERT_EQ(c.size(), 8u);
    for (std::size_t d = 0; d < 7; ++d) {
      EXPECT_NEAR(std::stod(c[d + 1]), V(d, k), 0.005 + 1e-9);
      week += std::stod(c[d + 1]) * step;
    }
  }
  EXPECT_NEAR(week, totals.energy, 0.03 * totals.energy)
      << "the week's exported evolution adds up to the map's energy";
  hg::request_close(fig);
  settle();
}

}  // namespace
