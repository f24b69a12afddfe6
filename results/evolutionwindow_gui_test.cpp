// The energy evolution of a sun map computed by the real energymap tool over a week on the
// main window: the window opens on the map's record, its four chart modes are drawn (pictures
// kept in build/screenshots/evolution_*.png), the evolution and the map results files agree
// with the map, and the window closes with its main window.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/mainwindow.hpp"
#include "app/newmodel.hpp"
#include "colormaps/colorbar.hpp"
#include "maps/maps_gui_testutil.hpp"
#include "maps/objectmap.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "results/csv_testutil.hpp"
#include "results/evolutioncharts.hpp"
#include "results/evolutionexport.hpp"
#include "results/evolutionwindow.hpp"
#include "results/mapresults.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers.hpp"

namespace fs = std::filesystem;

namespace {

using EvolutionWindowGui = gn::testing::MapsGuiTest;

using gn::testing::csvcells;
using gn::testing::csvlines;

TEST_F(EvolutionWindowGui, WeekOfAnEnergyMapDrawnAndExported) {
  const hg::Handle fig = gn::createmainwindow();
  hg::setappdata(fig, "Latitude", rt::Value(45.0));
  rt::Value period = gn::getappdata1(fig, "Period");
  period.set_field("date1", rt::Value(0.0));  // a week from the 21st of December
  period.set_field("date2", rt::Value(6.0));
  period.set_field("hour1", rt::Value(6.0));
  period.set_field("hour2", rt::Value(18.0));
  hg::setappdata(fig, "Period", period);
  hg::setappdata(fig, "OneDayPeriod", rt::Value(0.0));
  hg::setappdata(fig, "FortranGridSizeIso", rt::Value(0.25));
  gn::createprism(fig, rt::Matrix({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}).to_value());
  const hg::Handle mesh = gn::createhorizontalmesh(
      fig, rt::Matrix({{-8, 1.5}, {8, 1.5}, {8, 12}, {-8, 12}}).to_value());
  hg::setappdata(mesh, "ievol", rt::Value(1.0));
  // The mesh is carried by the prism, so that the map results list it under the prism.
  const hg::Handle ax2 = gn::getappdata1(fig, "axes2D").scalar();
  const std::vector<hg::Handle> prisms = hg::findobj(ax2, {{"Tag", rt::Value("Prism")}});
  ASSERT_EQ(prisms.size(), 1u);
  hg::setappdata(prisms[0], "mesh_handles", rt::Value::row({double(mesh)}));
  ASSERT_EQ(gn::updatemap(mesh), 0);
  const rt::Value rec = gn::getappdata1(mesh, "eevol");
  ASSERT_FALSE(rec.isempty()) << "the map was computed with its evolution";
  EXPECT_EQ(gn::getfield1(rec, "nbg2").scalar(), 7);
  EXPECT_EQ(gn::getfield1(rec, "nbg1").scalar(), 48);
  hg::setappdata(fig, "SaveStatus", rt::Value(1.0));

  gn::eevol(mesh);
  const hg::Handle w = tagged_figure("EnergyEvolution");
  ASSERT_NE(w, 0);
  EXPECT_EQ(gn::getappdata1(w, "propE"), rec);

  // The four modes, each drawn on screen.
  const char* names[] = {"evolution_single_day", "evolution_several_days",
                         "evolution_daily_maximum", "evolution_complete_period"};
  for (int mode = 1; mode <= 4; ++mode) {
    rt::Value a = gn::getappdata1(fig, "EnergyEvolutionProperties");
    a.set_field("mode", rt::Value(double(mode)));
    hg::setappdata(fig, "EnergyEvolutionProperties", a);
    gn::UpdateEE(w);
    const QImage picture = showandsave(w, names[mode - 1]);
    ASSERT_FALSE(picture.isNull());
    std::set<QRgb> colours;
    for (int x = 0; x < picture.width(); x += 3)
      for (int y = 0; y < picture.height(); y += 3) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), mode == 4 ? 40u : 4u) << names[mode - 1];
    EXPECT_EQ(std::isnan(gn::colorbarframe(w)), mode != 4)
        << "the colour bar shows with the surface only";
  }

  // Both files, in the window's folder of results.
  const fs::path dir = home / "results";
  fs::create_directories(dir);
  std::string asked;
  gn::set_file_dialog_hooks(
      {nullptr, nullptr, [&](const rt::Value&, const std::string&, const std::string& start) {
         asked = start;
         return gn::FileChoice{rt::Value(fs::path(start).filename().string()),
                               rt::Value(dir.string())};
       }});
  gn::exportenergyevolution(mesh, fig);
  const std::string meshname = gn::getappdata1(mesh, "nom").str();
  const fs::path evolution = dir / ("untitled_" + meshname + ".csv");
  gn::exportmapresults(fig);
  const fs::path results = dir / "untitled_SunFactor.csv";
  gn::set_file_dialog_hooks({});
  ASSERT_TRUE(fs::exists(evolution));
  ASSERT_TRUE(fs::exists(results));

  // The evolution table holds the record's powers; their sum over the week is the map's energy.
  const rt::Matrix V = rt::Matrix::from_value(gn::getfield1(rec, "V"));
  const std::vector<std::string> ev = csvlines(evolution);
  EXPECT_EQ(ev[0], "Latitude:;45\xb0 0' N");
  EXPECT_EQ(ev[1], "Number of days:;7");
  const auto actual = std::find(ev.begin(), ev.end(), "Actual solar radiance (kW)");
  ASSERT_NE(actual, ev.end());
  EXPECT_EQ(csvcells(*(actual + 1)).size(), 8u);
  double week = 0;
  for (std::size_t k = 0; k < 48; ++k) {
    const std::vector<std::string> c = csvcells(*(actual + 2 + std::ptrdiff_t(k)));
    ASSERT_EQ(c.size(), 8u);
    for (std::size_t d = 0; d < 7; ++d) {
      EXPECT_NEAR(std::stod(c[d + 1]), V(d, k), 0.005 + 1e-9);
      week += V(d, k) * 0.25;
    }
  }
  const gn::testing::MeshTotals totals = gn::testing::meshtotals(mesh);
  const double area = totals.area, energy = totals.energy;
  const std::vector<std::string> mr = csvlines(results);
  const std::vector<std::string> row = csvcells(mr.at(mr.size() - 1));
  ASSERT_EQ(row.size(), 10u);
  EXPECT_EQ(row[0], gn::getappdata1(prisms[0], "nom").str());
  EXPECT_EQ(row[1], meshname);
  EXPECT_NEAR(std::stod(row[2]), area, 0.05);
  EXPECT_NEAR(std::stod(row[6]), energy, 0.05);
  EXPECT_NEAR(week, energy, 0.03 * energy) << "the week's evolution adds up to the map's energy";

  // Moving the day in the window is no change of the model; a setting is.
  gn::KeyboardEE(w, 32, "space");
  EXPECT_EQ(gn::appnumber(fig, "SaveStatus"), 1);
  gn::KeyboardEE(w, 'g', "g");
  EXPECT_EQ(gn::appnumber(fig, "SaveStatus"), 0);

  gn::deleteallwindows(fig);
  EXPECT_EQ(tagged_figure("EnergyEvolution"), 0) << "the window closes with its main window";
}

}  // namespace
