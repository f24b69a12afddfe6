// GNU Octave as an independent reader of the openings of panels in our model files: both kinds
// of window record, their NaN distances and the grid spacing of the editor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/modelfile.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/sys.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/objectkinds.hpp"
#include "scene/openings.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using gn::testing::points;
using rt::Value;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Saves one horizontal and one vertical panel, lets Octave print the fields it loads, and compares
// the whole text. An altered field name, a lost NaN or a changed order of panels or windows would
// show as a difference.
TEST(OpeningsInterop, OctaveReadsTheOpeningsOfSavedPanels) {
  const std::filesystem::path octave = "/usr/bin/octave-cli";
  if (!std::filesystem::exists(octave)) GTEST_SKIP() << "octave-cli is not installed";
  hg::HeadlessApp app;
  gn::testing::TempFolder tmp;
  gn::testing::DefaultRecord defaults;
  const gn::testing::SceneWindow w = gn::testing::makemodelwindow();
  // The two records are anchored to opposite sides, left and bottom here and right and top for the
  // circle, so NaN is written in each of the four places.
  const Value rect = gn::rectanglewindow(1, 0.5, {1, NaN, 1, NaN});
  const Value circ = gn::circlewindow(0.5, 8, 22.5, {NaN, 0.5, NaN, 0.5});
  gn::createhorizontalpanel(w.fig, points({{0, 0}, {4, 0}, {4, 3}, {0, 3}}));
  gn::createverticalpanel(w.fig, points({{0, 6}, {5, 6}}));
  const std::vector<hg::Handle> h = gn::listobjects2d(w.fig).to_doubles();
  // Stops the test here on a wrong count, since h[0] and h[1] are used below. The expected text
  // relies on the horizontal panel, made first, being listed first.
  ASSERT_EQ(h.size(), 2u);
  // Set on the records directly: what is saved is what Octave must read back.
  hg::setappdata(h[0], "windows", gn::windowlist({rect, circ}));
  hg::setappdata(h[0], "gsize", Value(-0.25));
  // This panel's gsize is left as its creation set it, which covers the empty case: the last
  // expected line has nothing after "gsize".
  hg::setappdata(h[1], "windows", gn::windowlist({circ}));
  ASSERT_EQ(gn::gnomarasave(w.fig, tmp.file("model.gnomara")), 1);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Octave starts. Its relative file names work because the program is run in tmp.dir.
  std::ofstream(tmp.dir / "check.m") << R"(s = load('model.gnomara');
fid = fopen('out.txt', 'w');
for k = 1:numel(s.propOBJ)
  o = s.propOBJ{k};
  for j = 1:numel(o.windows)
    w = o.windows{j};
    if strcmpi(w.type, 'circle')
      fprintf(fid, '%s %s r=%g n=%g s=%g', o.type, w.type, w.radius, w.npoint, w.start);
    else
      fprintf(fid, '%s %s L=%g H=%g', o.type, w.type, w.L, w.H);
    end
    fprintf(fid, ' [%g %g %g %g]\n', w.position);
  end
  fprintf(fid, '%s gsize %g\n', o.type, o.gsize);
end
fclose(fid);
)";
  ASSERT_EQ(rt::sys::run_program(octave,
                                 {"--no-gui", "--norc", "--quiet", "--no-window-system",
                                  (tmp.dir / "check.m").string()},
                                 tmp.dir),
            0);
  std::stringstream ss;
  ss << std::ifstream(tmp.dir / "out.txt").rdbuf();
  EXPECT_EQ(ss.str(),
            "Hpanel rectangle L=1 H=0.5 [1 NaN 1 NaN]\n"
            "Hpanel circle r=0.5 n=8 s=22.5 [NaN 0.5 NaN 0.5]\n"
            "Hpanel gsize -0.25\n"
            "Vpanel circle r=0.5 n=8 s=22.5 [NaN 0.5 NaN 0.5]\n"
            "Vpanel gsize \n");
}

}  // namespace
