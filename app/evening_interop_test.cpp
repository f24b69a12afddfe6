// The model of the architect's evening read by GNU Octave: the window test sets the evening
// through the windows; here the same evening is set through the commands of a main window
// without a screen (the STL model through its window and hand-over dialog, the map by the real
// energymap tool), saved, and read by Octave, which finds the values set.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/app_testutil.hpp"
#include "app/evening_testutil.hpp"
#include "app/modelfile.hpp"
#include "config/towndb.hpp"
#include "maps/objectmap.hpp"
#include "maps/periodrules.hpp"
#include "platform/graphics/events.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/openings.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/verticalpanel.hpp"
#include "solar/daynumbering.hpp"
#include "ui/filechoosers.hpp"

namespace {

namespace fs = std::filesystem;
namespace ev = gn::testing::evening;

struct EveningInterop : gn::testing::MainWindowFixture {
  void SetUp() override {
    if (gn::testing::octave().empty()) GTEST_SKIP() << "octave-cli is not installed";
    MainWindowFixture::SetUp();
  }
  void TearDown() override { gn::set_file_dialog_hooks({}); }
  hg::Handle newest(const char* kind) const {
    const std::vector<hg::Handle> h =
        hg::findobj(gn::getappdata1(fig, "axes2D").scalar(), {{"Tag", rt::Value(kind)}});
    return h.empty() ? hg::Handle(0) : h.front();
  }
};

TEST_F(EveningInterop, OctaveReadsTheEveningsModel) {
  const std::optional<gn::Town> town = gn::loadtowndb(ev::kTown);
  ASSERT_TRUE(town);
  hg::setappdata(fig, "Latitude", rt::Value(town->latitude));
  hg::setappdata(fig, "Ville", rt::Value(ev::kTown));
  hg::setappdata(fig, "tauS", rt::Value(gn::jourtau(ev::kDayNumber)));
  hg::setappdata(fig, "sigmaS", rt::Value(ev::kHourAngle));

  gn::createprism(fig, ev::outline(ev::kPrism));
  gn::createhorizontalpanel(fig, ev::outline(ev::kPanel));
  gn::createverticalpanel(fig, ev::outline(ev::kWall));
  const hg::Handle prism = newest("Prism"), panel = newest("Hpanel"), wall = newest("Vpanel");
  // The opening the openings editor's "R" adds: a third of the wall each way, in its middle.
  const double Lp =
                   std::hypot(ev::kWall[1][0] - ev::kWall[0][0], ev::kWall[1][1] - ev::kWall[0][1]),
               Hp = gn::appnumber(wall, "height");
  hg::setappdata(wall, "windows",
                 gn::windowlist({gn::rectanglewindow(Lp / 3, Hp / 3, {Lp / 3, NAN, Hp / 3, NAN})}));

  // The STL model through the STL window, handed over as one object.
  ev::stlmodel(app.home(), fig);
  app.whenWaiting([&] {
    const hg::Handle stl = hg::findall(hg::kRoot, {{"Tag", rt::Value("STL")}}).at(0);
    app.whenWaiting([&] {
      const hg::Handle d = hg::findall(hg::kRoot, {{"Tag", rt::Value("Import2Gnomara")}}).at(0);
      app.click(hg::findall(d, {{"Tag", rt::Value("action1")}}).at(0));
    });
    app.click(hg::findall(stl, {{"Tag", rt::Value("gnomara")}}).at(0));
  });
  app.click(tagged("stl"));
  ASSERT_NE(newest("STL"), 0) << "the STL model was not handed over";

  gn::createmeshonhpanel(fig, panel);
  gn::createmeshonprism(fig, prism, 2);
  gn::storeperiod(fig, {ev::kHour1, ev::kHour2, ev::kDate1, ev::kDate2});
  hg::setappdata(fig, "OneDayPeriod", rt::Value(0.0));
  for (const char* kind : {"Hmesh", "Vmesh"}) ASSERT_EQ(gn::updatemap(newest(kind)), 0) << kind;

  const fs::path model = app.home() / "evening.gnomara";
  ASSERT_EQ(gn::gnomarasave(fig, model.string()), 1);
  ev::expectoctavereads(model, fig);
}

}  // namespace
