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

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/memory_files.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"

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

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20, kGiB = std::uint64_t(1) << 30;

// The system's files as a table of their texts.
class Files final : public rt::sys::detail::SystemFiles {
 public:
  explicit Files(std::map<std::string, std::string> texts) : texts_(std::move(texts)) {}
  std::string_view text(const char* path, char* buf, std::size_t size) const override {
    const auto it = texts_.find(path);
    if (it == texts_.end()) return {};
    const std::size_t n = std::min(size, it->second.size());
    std::memcpy(buf, it->second.data(), n);
    return {buf, n};
  }

 private:
  std::map<std::string, std::string> texts_;
};

// The room follows what the system reports available, the process's limits and every control
// group that holds the process, of either version, whose limit bounds what all its processes
// hold but their idle file pages.
TEST(MemoryRoom, FollowsTheSystemTheProcessLimitsAndTheControlGroups) {
  using Texts = std::map<std::string, std::string>;
  // A process of 3 GiB of address space, 2 GiB of data, 1 GiB resident, on a machine of 16 GiB
  // of which 6 GiB are available.
  const Texts process = {{"/proc/self/status",
                          "Name:\tgnomara\nVmSize:\t 3145728 kB\nVmData:\t 2097152 kB\n"
                          "VmRSS:\t 1048576 kB\n"},
                         {"/proc/meminfo",
                          "MemTotal:       16777216 kB\nMemFree:         2097152 kB\n"
                          "MemAvailable:    6291456 kB\n"}};
  const auto with = [&process](Texts more) {
    more.insert(process.begin(), process.end());
    return more;
  };
  const std::string v1 = "/sys/fs/cgroup/memory/process_api/abc/",
                    v2 = "/sys/fs/cgroup/user.slice/app.scope/";
  struct Case {
    const char* name;
    Texts files;
    std::uint64_t data_limit;
    rt::sys::MemoryRoom room;
  };
  const std::uint64_t none = ~std::uint64_t(0);
  const Case cases[] = {
      {"no group: what the system reports available",
       with({{"/proc/self/cgroup", "0::/\n"}}),
       none,
       {16 * kGiB, 6 * kGiB}},
      {"a system that reports nothing available: all but what the process holds",
       {{"/proc/self/status", process.at("/proc/self/status")},
        {"/proc/meminfo", "MemTotal:       16777216 kB\nMemFree:         2097152 kB\n"}},
       none,
       {16 * kGiB, 15 * kGiB}},
      {"the process's data limit", with({}), 3 * kGiB, {3 * kGiB, 1 * kGiB}},
      {"a group of version 2: its limit less what it holds but its idle file pages",
       with({{"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
             {v2 + "memory.max", "4294967296\n"},
             {v2 + "memory.current", "1610612736\n"},
             {v2 + "memory.stat",
              "anon 1073741824\nfile 536870912\ninactive_anon 0\n"
              "inactive_file 536870912\nactive_file 0\n"}}),
       none,
       {4 * kGiB, 3 * kGiB}},
      {"a group of version 2 without a limit, in a group that has one",
       with({{"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
             {v2 + "memory.max", "max\n"},
             {v2 + "memory.current", "536870912\n"},
             {"/sys/fs/cgroup/user.slice/memory.max", "2147483648\n"},
             {"/sys/fs/cgroup/user.slice/memory.current", "1879048192\n"}}),
       none,
       {2 * kGiB, kGiB / 4}},
      {"the memory controller's group of version 1",
       with({{"/proc/self/cgroup",
              "9:name=systemd:/\n5:devices:/\n4:memory:/process_api/abc\n"
              "1:cpu:/\n0::/\n"},
             {v1 + "memory.limit_in_bytes", "268435456\n"},
             {v1 + "memory.usage_in_bytes", "104857600\n"},
             {v1 + "memory.stat",
              "cache 20971520\ninactive_file 1048576\n"
              "hierarchical_memory_limit 268435456\n"
              "total_inactive_file 20971520\n"},
             {"/sys/fs/cgroup/memory/process_api/memory.limit_in_bytes", "9223372036854771712\n"},
             {"/sys/fs/cgroup/memory/process_api/memory.usage_in_bytes", "2147483648\n"}}),
       none,
       {256 * kMiB, 176 * kMiB}},
      {"a group of version 1 without a limit, the controller mounted with another",
       with({{"/proc/self/cgroup", "4:cpu,memory:/x\n0::/\n"},
             {"/sys/fs/cgroup/memory/x/memory.limit_in_bytes", "9223372036854771712\n"},
             {"/sys/fs/cgroup/memory/x/memory.usage_in_bytes", "1073741824\n"}}),
       none,
       {16 * kGiB, 6 * kGiB}},
  };
  for (const Case& c : cases) {
    rt::sys::detail::ProcessLimits limits;
    limits.machine = 16 * kGiB;
    limits.data = c.data_limit;
    const rt::sys::MemoryRoom room = rt::sys::detail::memory_room(Files(c.files), limits);
    EXPECT_EQ(room.limit, c.room.limit) << c.name;
    EXPECT_EQ(room.free, c.room.free) << c.name;
  }
}

// What is free is no more than what the system reports available (others' memory is not to be
// had), read before and after.
TEST(MemoryRoom, FreeIsNoMoreThanTheSystemReportsAvailable) {
  const auto available = [] {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    while (in >> key >> kib && key != "MemAvailable:") in.ignore(64, '\n');
    return key == "MemAvailable:" ? kib << 10 : 0;
  };
  const std::uint64_t before = available();
  if (before == 0) GTEST_SKIP() << "the system reports no memory available";
  const std::uint64_t free = rt::sys::memory_room().free;
  const std::uint64_t after = available();
  EXPECT_LE(free, std::max(before, after) + 256 * kMiB);
}

// A control group of its own under the memory controller's group of this process (version 1
// when the controller is there, else version 2), limited to `limit` bytes, for processes of the
// test; removed at the end. Only the super-user may make one, where the system lets it.
class LimitedGroup {
 public:
  explicit LimitedGroup(std::uint64_t limit) {
    std::ifstream in("/proc/self/cgroup");
    std::string path, line;
    const char *root = nullptr, *most = nullptr;
    while (std::getline(in, line)) {
      const std::size_t first = line.find(':'), second = line.find(':', first + 1);
      if (second == std::string::npos) continue;
      const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
      if (controllers.find(",memory,") != std::string::npos) {
        root = "/sys/fs/cgroup/memory";
        most = "memory.limit_in_bytes";
        path = line.substr(second + 1);
        break;
      }
      if (line.starts_with("0::")) {
        root = "/sys/fs/cgroup";
        most = "memory.max";
        path = line.substr(3);
      }
    }
    if (!root) return;
    dir_ = fs::path(root + path) / ("gn_room_" + std::to_string(::getpid()));
    std::error_code ec;
    if (!fs::create_directory(dir_, ec)) {
      dir_.clear();
      return;
    }
    std::ofstream(dir_ / most) << limit;
    std::ifstream set(dir_ / most);
    std::uint64_t got = 0;
    if (!(set >> got) || got != limit) {
      ::rmdir(dir_.c_str());
      dir_.clear();
    }
  }
  ~LimitedGroup() {
    if (!dir_.empty()) ::rmdir(dir_.c_str());
  }
  LimitedGroup(const LimitedGroup&) = delete;
  LimitedGroup& operator=(const LimitedGroup&) = delete;
  bool made() const { return !dir_.empty(); }
  // Moves the calling process into the group; whether it was moved.
  bool enter() const {
    std::ofstream procs(dir_ / "cgroup.procs");
    procs << ::getpid() << std::flush;
    return procs.good();
  }

 private:
  fs::path dir_;
};

// A process in a control group of 256 MiB beside another that holds 64 MiB there may take
// 256 MiB, of which the other's 64 MiB are not free.
TEST(MemoryRoom, FollowsTheControlGroupThatHoldsTheProcess) {
  const LimitedGroup group(256 * kMiB);
  if (!group.made()) GTEST_SKIP() << "no control group with a memory limit can be made here";
  int ready[2], answer[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    char moved = group.enter() ? 1 : 0;
    void* held =
        ::mmap(nullptr, 64 * kMiB, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (held == MAP_FAILED)
      moved = 0;
    else
      std::memset(held, 1, 64 * kMiB);
    [[maybe_unused]] const ssize_t said = ::write(ready[1], &moved, 1);
    ::pause();
    ::_exit(0);
  }
  char moved = 0;
  const bool held = ::read(ready[0], &moved, 1) == 1 && moved;
  rt::sys::MemoryRoom room{};
  if (held) {
    const pid_t measurer = ::fork();
    ASSERT_GE(measurer, 0);
    if (measurer == 0) {
      const rt::sys::MemoryRoom in_group =
          group.enter() ? rt::sys::memory_room() : rt::sys::MemoryRoom{};
      [[maybe_unused]] const ssize_t said = ::write(answer[1], &in_group, sizeof in_group);
      ::_exit(0);
    }
    EXPECT_EQ(::read(answer[0], &room, sizeof room), ssize_t(sizeof room));
    ::waitpid(measurer, nullptr, 0);
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  for (const int fd : {ready[0], ready[1], answer[0], answer[1]}) ::close(fd);
  if (!held) GTEST_SKIP() << "no process may be moved into the control group";
  EXPECT_EQ(room.limit, std::min(rt::sys::memory_limit(), 256 * kMiB));
  EXPECT_GT(room.free, 0u);
  EXPECT_LE(room.free, 192 * kMiB);
}

}  // namespace
