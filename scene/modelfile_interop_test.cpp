// GNU Octave as an independent reader of our model files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/sys.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/prism.hpp"

namespace {

namespace fs = std::filesystem;
using gn::testing::points;

fs::path octave() {
  for (const char* p : {"/usr/bin/octave-cli", "/usr/local/bin/octave-cli"})
    if (fs::exists(p)) return p;
  return {};
}

// Runs the script in dir; returns what it wrote to "out.txt".
std::string runoctave(const fs::path& dir, const std::string& body) {
  std::ofstream(dir / "check.m") << body;
  const int rc = rt::sys::run_program(
      octave(), {"--no-gui", "--norc", "--quiet", "--no-window-system", (dir / "check.m").string()},
      dir);
  EXPECT_EQ(rc, 0) << "octave-cli failed";
  std::stringstream ss;
  ss << std::ifstream(dir / "out.txt").rdbuf();
  return ss.str();
}

// Lists each variable of the file in order with its class and size, then the kinds of the
// objects.
const char* kList = R"(fid = fopen('out.txt', 'w');
s = load('model.gnomara');
names = fieldnames(s);
for k = 1:numel(names)
  v = s.(names{k});
  fprintf(fid, '%s %s %dx%d\n', names{k}, class(v), size(v, 1), size(v, 2));
end
if iscell(s.propOBJ)
  for k = 1:numel(s.propOBJ)
    fprintf(fid, '%s\n', s.propOBJ{k}.type);
  end
end
fprintf(fid, '%s\n', s.propF.DataFile);
fclose(fid);
)";

struct ModelFileInterop : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::TempFolder tmp;
  gn::testing::SceneWindow w = gn::testing::makemodelwindow();
  void SetUp() override {
    if (octave().empty()) GTEST_SKIP() << "octave-cli is not installed";
  }
};

TEST_F(ModelFileInterop, OctaveListsTheSixVariablesOfAnEmptyScene) {
  const std::string file = tmp.file("model.gnomara");
  ASSERT_EQ(gn::gnomarasave(w.fig, file), 1);
  EXPECT_EQ(runoctave(tmp.dir, kList),
            "propF struct 1x1\npropOBJ double 0x0\nprop2D struct 1x1\nprop3D struct 1x1\n"
            "propS struct 1x1\nVersion double 1x1\n" +
                file + "\n");
}

TEST_F(ModelFileInterop, OctaveReadsTheObjectsKindByKind) {
  gn::createimage(w.fig, rt::Value::zeros({2, 3}), 1.0, "Photo");
  gn::createhorizontalpanel(w.fig, points({{0, 0}, {4, 0}, {4, 4}}));
  gn::createprism(w.fig, points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
  const std::string file = tmp.file("model.gnomara");
  ASSERT_EQ(gn::gnomarasave(w.fig, file), 1);
  EXPECT_EQ(runoctave(tmp.dir, kList),
            "propF struct 1x1\npropOBJ cell 1x3\nprop2D struct 1x1\nprop3D struct 1x1\n"
            "propS struct 1x1\nVersion double 1x1\nHpanel\nPrism\nImage\n" +
                file + "\n");
}

}  // namespace
