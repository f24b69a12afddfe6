// The memory a read may take.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::fresh_dir;
using rt::testing::process_state;
using rt::testing::read_all;
using rt::testing::write_text;

// The memory a read may take follows the limits the process is given.
TEST(Sys, MemoryLimitFollowsTheLimitsOfTheProcess) {
  const std::uint64_t machine = std::uint64_t(::sysconf(_SC_PHYS_PAGES)) *
                                std::uint64_t(::sysconf(_SC_PAGE_SIZE));
  const std::uint64_t before = rt::sys::memory_limit();
  EXPECT_GT(before, 0u);
  EXPECT_LE(before, machine);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_DATA, &old), 0);
  const std::uint64_t lower = machine / 4;
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < lower) GTEST_SKIP() << "limit too low";
  rlimit set = old;
  set.rlim_cur = lower;
  ASSERT_EQ(::setrlimit(RLIMIT_DATA, &set), 0);
  const std::uint64_t limited = rt::sys::memory_limit();
  ASSERT_EQ(::setrlimit(RLIMIT_DATA, &old), 0);
  EXPECT_EQ(limited, std::min(before, lower));
}


}  // namespace
