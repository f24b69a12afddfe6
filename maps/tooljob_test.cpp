// A tool run whose result the disk cannot take: the failure the windows show names the result
// and the system's reason, as the tool gave them, for every tool the windows run as a job.
#include "maps/tooljob.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "tools/common/tool_jobs_testutil.hpp"
#include "tools/common/tool_test_support.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ToolJob, AResultTheDiskCannotTakeIsNamedWithTheSystemsReason) {
  hg::HeadlessApp app;
  gn::testing::EnvGuard env;
  env.set("GNOMARA", GN_STAGE_DIR);
  // The run's temporary folder on a disk of its own, filled up once each job is written.
  const rt::testing::SmallDisk disk(rt::sys::temp_dir());
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  for (const gn::tools::testing::ToolCase& c : gn::tools::testing::tool_cases()) {
    if (c.tool == "stlconvert") continue;  // the STL window runs it on a copy of the model
    SCOPED_TRACE(c.tool);
    const std::string extension = c.result.substr(c.input.size());
    std::string result;
    std::optional<gn::ToolFailure> f;
    ::testing::internal::CaptureStdout();  // the tool's console lines
    {
      gn::ToolJob run("job", extension);
      f = run.run(c.tool, {}, "", [&](const fs::path& job) {
        gn::tools::testing::write_bytes(job, c.job);
        result = job.string() + extension;
        disk.fill();
        return true;
      });
    }
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(f && !f->stopped);
    EXPECT_EQ(f->why, "the tool " + c.tool + " ended with status 5: cannot write " + result +
                          ": No space left on device.");
    fs::remove(disk.dir() / "filler");
    EXPECT_TRUE(fs::is_empty(disk.dir())) << "a file is left in the run's folder";
  }
}

}  // namespace
