// Every tool run alike: a result the disk cannot take, and a job that declares far more faces
// than it holds, end with their reason on the console and leave no file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys_testutil.hpp"
#include "tools/common/tool_jobs_testutil.hpp"
#include "tools/common/tool_test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace tl = gn::tools;
using rt::testing::names_in;
using tl::testing::run_tool;
using tl::testing::TempDir;
using tl::testing::write_bytes;

fs::path program(const std::string& tool) {
  return fs::path(GN_STAGE_DIR) / "exec" / tool;
}

TEST(ToolFailures, AResultTheDiskCannotTakeIsNamedWithTheSystemsReasonAndNothingIsLeft) {
  TempDir dir;
  const rt::testing::SmallDisk disk(dir / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const std::vector<tl::testing::ToolCase> cases = tl::testing::tool_cases();
  for (const tl::testing::ToolCase& c : cases) {
    fs::create_directories(disk.dir() / c.tool);
    write_bytes(disk.dir() / c.tool / c.input, c.job);
  }
  disk.fill();
  for (const tl::testing::ToolCase& c : cases) {
    SCOPED_TRACE(c.tool);
    const fs::path folder = disk.dir() / c.tool;
    const auto run = run_tool(program(c.tool), {(folder / c.input).string()});
    EXPECT_EQ(run.status, 5);
    EXPECT_TRUE(run.output.ends_with(" write errors ...\n cannot write " +
                                     (folder / c.result).string() +
                                     ": No space left on device\n Return code 5\n"))
        << run.output;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{c.input});
  }
}

// A result name that is no regular file (a named pipe; a link to a device node, one of the
// test's own, where the test may make one) is refused before the job is computed, with status 5
// and the reason, and stays what it was: every tool writes through the one atomic save's rule.
TEST(ToolFailures, AResultNameThatIsNoRegularFileIsRefusedAndStays) {
  TempDir dir;
  const bool device = ::mknod((dir / "device").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  for (const tl::testing::ToolCase& c : tl::testing::tool_cases()) {
    for (const bool pipe : {true, false}) {
      if (!pipe && !device) continue;
      SCOPED_TRACE(c.tool + (pipe ? " onto a named pipe" : " through a link to a device"));
      const fs::path folder = dir / (c.tool + (pipe ? "-pipe" : "-device"));
      fs::create_directories(folder);
      write_bytes(folder / c.input, c.job);
      std::optional<rt::testing::UnwrittenFifo> fifo;
      if (pipe)
        fifo.emplace(folder / c.result);
      else
        fs::create_symlink(dir / "device", folder / c.result);
      const auto run = run_tool(program(c.tool), {(folder / c.input).string()});
      EXPECT_EQ(run.status, 5);
      EXPECT_TRUE(run.output.ends_with(" write errors ...\n cannot write " +
                                       (folder / c.result).string() +
                                       ": it is not a regular file\n Return code 5\n"))
          << run.output;
      EXPECT_EQ(fs::symlink_status(folder / c.result).type(),
                pipe ? fs::file_type::fifo : fs::file_type::symlink);
      EXPECT_FALSE(fifo && fifo->waited_on());
      std::vector<std::string> names{c.input, c.result};
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names_in(folder), names);
    }
  }
  EXPECT_TRUE(!device || fs::symlink_status(dir / "device").type() == fs::file_type::character);
}

// The file holds the faces' table the header declares (2^31 - 1 faces, as zeros) and nothing
// after it: every tool refuses it before holding any table, as a body that cannot be read.
TEST(ToolFailures, AJobDeclaringMoreThanItHoldsIsRefusedAndLeavesNoResult) {
  TempDir dir;
  for (const tl::testing::ToolCase& c : tl::testing::tool_cases()) {
    SCOPED_TRACE(c.tool);
    const fs::path folder = dir / c.tool;
    fs::create_directories(folder);
    write_bytes(folder / c.input, c.absurd);
    fs::resize_file(folder / c.input, c.absurd_size);
    const auto run = run_tool(program(c.tool), {(folder / c.input).string()});
    EXPECT_EQ(run.status, 99);
    EXPECT_TRUE(run.output.ends_with(" read errors ...\n Return code 99\n")) << run.output;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{c.input});
  }
}

}  // namespace
