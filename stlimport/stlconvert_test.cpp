// The STL window's converter when its tool cannot write the triangle file: the box gives the
// tool's reason and does not blame the user's model.
#include "stlimport/stlconvert.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// The name temp_name gives next, with `prefix` and `extension`: names are numbered through the
// run.
std::string next_temp_name(const std::string& prefix, const std::string& extension) {
  const std::string now = rt::sys::temp_name("now").filename().string();
  const unsigned long n = std::stoul(now.substr(now.rfind('_') + 1)) + 1;
  return (rt::sys::temp_dir() /
          (prefix + std::to_string(::getpid()) + "_" + std::to_string(n) + extension))
      .string();
}

TEST(StlConvert, ATriangleFileTheDiskCannotTakeIsNotBlamedOnTheModel) {
  hg::HeadlessApp app;
  gn::testing::EnvGuard env;
  env.set("GNOMARA", GN_STAGE_DIR);
  const fs::path model = app.home() / "tetra.stl";  // outside the run's folder
  gn::testing::write_ascii_stl(model, gn::testing::stltetrahedron(1, 2, 3));
  ASSERT_LT(fs::file_size(model), 4096u);
  // The run's temporary folder on a disk of its own with one page free: the copy of the model
  // takes it, and the tool's triangle file finds none.
  const rt::testing::SmallDisk disk(rt::sys::temp_dir());
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  std::ofstream(disk.dir() / "page", std::ios::binary) << std::string(4096, 'p');
  disk.fill();
  fs::remove(disk.dir() / "page");
  std::vector<std::string> boxes;
  app.whenWaiting([&] {
    for (hg::Handle box : hg::findall(hg::kRoot, {{"Tag", rt::Value("MessageBox")}})) {
      boxes.push_back(gn::testing::boxtext(box));
      app.key(hg::ancestor_figure(box), 13);
    }
  });
  const std::string copy = next_temp_name("stl", ".stl");
  const std::string tri = fs::path(copy).replace_extension(".tri").string();
  ::testing::internal::CaptureStdout();
  const gn::StlModel m = gn::stlconvert(model.string());
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(m.faces.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], gn::testing::asboxed("Unable to convert STL model " + model.string() +
                                           ": the tool stlconvert ended with status 5: cannot "
                                           "write " +
                                           tri + ": No space left on device."));
  fs::remove(disk.dir() / "filler");
  EXPECT_TRUE(fs::is_empty(disk.dir())) << "a file is left in the run's folder";
}

}  // namespace
