// GNU Octave as an independent reader of our model files.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/modelfile.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelwindow_testutil.hpp"
#include "scene/octave_testutil.hpp"
#include "scene/prism.hpp"

namespace {

namespace fs = std::filesystem;
using gn::testing::points;

using gn::testing::octave;
using gn::testing::runoctave;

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

// Saves the scene of the window and returns what Octave lists of the file.
std::string savedandlisted(const ModelFileInterop& t) {
  const std::string file = t.tmp.file("model.gnomara");
  EXPECT_EQ(gn::gnomarasave(t.w.fig, file), 1);
  return runoctave(t.tmp.dir, kList);
}

std::string listing(const std::string& objects, const std::string& kinds, const std::string& file) {
  return "propF struct 1x1\npropOBJ " + objects +
         "\nprop2D struct 1x1\nprop3D struct 1x1\npropS struct 1x1\nVersion double 1x1\n" + kinds +
         file + "\n";
}

TEST_F(ModelFileInterop, OctaveListsTheSixVariablesOfAnEmptyScene) {
  EXPECT_EQ(savedandlisted(*this), listing("double 0x0", "", tmp.file("model.gnomara")));
}

TEST_F(ModelFileInterop, OctaveReadsTheObjectsKindByKind) {
  gn::createimage(w.fig, rt::Value::zeros({2, 3}), 1.0, "Photo");
  gn::createhorizontalpanel(w.fig, points({{0, 0}, {4, 0}, {4, 4}}));
  gn::createprism(w.fig, points({{10, 0}, {14, 0}, {14, 4}, {10, 4}}));
  EXPECT_EQ(savedandlisted(*this),
            listing("cell 1x3", "Hpanel\nPrism\nImage\n", tmp.file("model.gnomara")));
}

}  // namespace
