// The memory a read may take.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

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
  const std::uint64_t machine =
      std::uint64_t(::sysconf(_SC_PHYS_PAGES)) * std::uint64_t(::sysconf(_SC_PAGE_SIZE));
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
// hold but the file pages they hold, active and idle; the bound that leaves the least free is
// the one named.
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
  const std::string v1_root = "/sys/fs/cgroup/memory", v1_parent = v1_root + "/process_api",
                    v1 = v1_parent + "/abc", v2_parent = "/sys/fs/cgroup/user.slice",
                    v2 = v2_parent + "/app.scope";
  const std::string system =
      "the 6144 MB of memory the system has available (of the computer's "
      "16384 MB)";
  struct Case {
    const char* name;
    Texts files;
    std::uint64_t data_limit, address_limit;
    std::uint64_t limit, free;
    std::string words;  // free_memory_words
  };
  const std::uint64_t none = ~std::uint64_t(0);
  const Case cases[] = {
      {"no group: what the system reports available", with({{"/proc/self/cgroup", "0::/\n"}}), none,
       none, 16 * kGiB, 6 * kGiB, system},
      {"a system that reports nothing available: all but what the process holds",
       {{"/proc/self/status", process.at("/proc/self/status")},
        {"/proc/meminfo", "MemTotal:       16777216 kB\nMemFree:         2097152 kB\n"}},
       none,
       none,
       16 * kGiB,
       15 * kGiB,
       "the 15360 MB of memory the system has available (of the computer's 16384 MB)"},
      {"the process's data limit", with({}), 3 * kGiB, none, 3 * kGiB, 1 * kGiB,
       "the 1024 MB of memory left under this program's data limit of 3072 MB"},
      {"the process's address-space limit", with({}), none, 4 * kGiB, 4 * kGiB, 1 * kGiB,
       "the 1024 MB of memory left under this program's address-space limit of 4096 MB"},
      {"a group of version 2: its limit less what it holds but its file pages",
       with({{"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
             {v2 + "/memory.max", "4294967296\n"},
             {v2 + "/memory.current", "3221225472\n"},
             {v2 + "/memory.stat",
              "anon 1073741824\nfile 2147483648\ninactive_anon 0\n"
              "active_anon 1073741824\ninactive_file 536870912\nactive_file 1610612736\n"}}),
       none, none, 4 * kGiB, 3 * kGiB,
       "the 3072 MB of memory left of the 4096 MB of the control group " + v2},
      {"a group of version 2 without a limit, in a group that has one",
       with({{"/proc/self/cgroup", "0::/user.slice/app.scope\n"},
             {v2 + "/memory.max", "max\n"},
             {v2 + "/memory.current", "536870912\n"},
             {v2_parent + "/memory.max", "2147483648\n"},
             {v2_parent + "/memory.current", "1879048192\n"},
             {v2_parent + "/memory.stat", "active_file 536870912\n"}}),
       none, none, 2 * kGiB, 768 * kMiB,
       "the 768 MB of memory left of the 2048 MB of the control group " + v2_parent},
      {"the memory controller's group of version 1: its own and its groups' file pages",
       with({{"/proc/self/cgroup",
              "9:name=systemd:/\n5:devices:/\n4:memory:/process_api/abc\n"
              "1:cpu:/\n0::/\n"},
             {v1 + "/memory.limit_in_bytes", "268435456\n"},
             {v1 + "/memory.usage_in_bytes", "104857600\n"},
             {v1 + "/memory.use_hierarchy", "1\n"},
             {v1 + "/memory.stat",
              "cache 52428800\ninactive_file 1048576\nactive_file 2097152\n"
              "hierarchical_memory_limit 268435456\n"
              "total_inactive_file 20971520\ntotal_active_file 31457280\n"},
             {v1_parent + "/memory.limit_in_bytes", "9223372036854771712\n"},
             {v1_parent + "/memory.usage_in_bytes", "2147483648\n"}}),
       none, none, 256 * kMiB, 206 * kMiB,
       "the 206 MB of memory left of the 256 MB of the control group " + v1},
      {"a group of version 1 without a limit, in one that has one and counts it",
       with({{"/proc/self/cgroup", "4:memory:/process_api/abc\n0::/\n"},
             {v1 + "/memory.limit_in_bytes", "9223372036854771712\n"},
             {v1 + "/memory.usage_in_bytes", "104857600\n"},
             {v1_parent + "/memory.limit_in_bytes", "536870912\n"},
             {v1_parent + "/memory.usage_in_bytes", "524288000\n"},
             {v1_parent + "/memory.use_hierarchy", "1\n"},
             {v1_parent + "/memory.stat",
              "inactive_file 0\nactive_file 1048576\ntotal_inactive_file 104857600\n"
              "total_active_file 314572800\n"}}),
       none, none, 512 * kMiB, 412 * kMiB,
       "the 412 MB of memory left of the 512 MB of the control group " + v1_parent},
      {"a group of version 1 whose use is its own alone, in one that does not count it",
       with({{"/proc/self/cgroup", "4:memory:/process_api/abc\n0::/\n"},
             {v1 + "/memory.limit_in_bytes", "268435456\n"},
             {v1 + "/memory.usage_in_bytes", "209715200\n"},
             {v1 + "/memory.use_hierarchy", "0\n"},
             {v1 + "/memory.stat",
              "inactive_file 52428800\nactive_file 52428800\ntotal_inactive_file 104857600\n"
              "total_active_file 157286400\n"},
             {v1_parent + "/memory.limit_in_bytes", "134217728\n"},
             {v1_parent + "/memory.usage_in_bytes", "10485760\n"},
             {v1_parent + "/memory.use_hierarchy", "0\n"}}),
       none, none, 256 * kMiB, 156 * kMiB,
       "the 156 MB of memory left of the 256 MB of the control group " + v1},
      {"a group of version 1 without a limit, the controller mounted with another",
       with({{"/proc/self/cgroup", "4:cpu,memory:/x\n0::/\n"},
             {v1_root + "/x/memory.limit_in_bytes", "9223372036854771712\n"},
             {v1_root + "/x/memory.usage_in_bytes", "1073741824\n"}}),
       none, none, 16 * kGiB, 6 * kGiB, system},
  };
  for (const Case& c : cases) {
    rt::sys::detail::ProcessLimits limits;
    limits.machine = 16 * kGiB;
    limits.data = c.data_limit;
    limits.address = c.address_limit;
    const rt::sys::MemoryRoom room = rt::sys::detail::memory_room(Files(c.files), limits);
    EXPECT_EQ(room.limit, c.limit) << c.name;
    EXPECT_EQ(room.free, c.free) << c.name;
    EXPECT_EQ(rt::sys::free_memory_words(room), c.words) << c.name;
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
  const fs::path& dir() const { return dir_; }
  // Moves the calling process into the group; whether it was moved.
  bool enter() const {
    std::ofstream procs(dir_ / "cgroup.procs");
    procs << ::getpid() << std::flush;
    return procs.good();
  }

 private:
  fs::path dir_;
};

// The memory room a child process measures in `group`, once it entered it and `before` ran
// there; nullopt when it could not enter, `before` failed or the child ended without saying
// (ended by the group's out-of-memory killer, say: only the child holds the pipe's writing end,
// so its end ends the read).
template <class Before>
std::optional<rt::sys::MemoryRoom> room_in(const LimitedGroup& group, Before before) {
  int said[2];
  if (::pipe(said) != 0) return std::nullopt;
  const pid_t measurer = ::fork();
  if (measurer == 0) {
    ::close(said[0]);
    if (group.enter() && before()) {
      const rt::sys::MemoryRoom room = rt::sys::memory_room();
      const char* from = reinterpret_cast<const char*>(&room);
      for (std::size_t n = 0; n < sizeof room;) {
        const ssize_t put = ::write(said[1], from + n, sizeof room - n);
        if (put <= 0) break;
        n += std::size_t(put);
      }
    }
    ::_exit(0);
  }
  ::close(said[1]);
  rt::sys::MemoryRoom room;
  std::size_t got = 0;
  char* into = reinterpret_cast<char*>(&room);
  for (ssize_t n; got < sizeof room && (n = ::read(said[0], into + got, sizeof room - got)) > 0;)
    got += std::size_t(n);
  ::close(said[0]);
  if (measurer > 0) ::waitpid(measurer, nullptr, 0);
  if (measurer < 0 || got < sizeof room) return std::nullopt;
  return room;
}

// A process in a control group of 256 MiB beside another that holds 64 MiB there may take
// 256 MiB, of which the other's 64 MiB are not free; the group is the bound named.
TEST(MemoryRoom, FollowsTheControlGroupThatHoldsTheProcess) {
  const LimitedGroup group(256 * kMiB);
  if (!group.made()) GTEST_SKIP() << "no control group with a memory limit can be made here";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(ready[0]);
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
  // Only the holder keeps the writing end: its end (the group's out-of-memory killer) ends the
  // read.
  ::close(ready[1]);
  char moved = 0;
  const bool held = ::read(ready[0], &moved, 1) == 1 && moved;
  ::close(ready[0]);
  const std::optional<rt::sys::MemoryRoom> room =
      held ? room_in(group, [] { return true; }) : std::nullopt;
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  if (!held) GTEST_SKIP() << "no process may be moved into the control group";
  ASSERT_TRUE(room) << "the process that measures ended without a word";
  EXPECT_EQ(room->limit, std::min(rt::sys::memory_limit(), 256 * kMiB));
  EXPECT_GT(room->free, 0u);
  EXPECT_LE(room->free, 192 * kMiB);
  EXPECT_EQ(rt::sys::free_memory_words(*room),
            "the " + std::to_string(room->free >> 20) +
                " MB of memory left of the 256 MB of the control group " + group.dir().string());
}

// The page cache of the files a control group's processes read, charged to the group, is free
// for a read however recently the files were read: the system takes it back, active pages as
// well as idle ones, before it refuses the group memory. Here 96 MiB of a file read twice (which
// makes its pages active) in a group of 128 MiB.
TEST(MemoryRoom, TheFilePagesAControlGroupHoldsAreFree) {
  const LimitedGroup group(128 * kMiB);
  if (!group.made()) GTEST_SKIP() << "no control group with a memory limit can be made here";
  const fs::path dir = fresh_dir();
  struct statfs where {};
  if (::statfs(dir.c_str(), &where) == 0 && where.f_type == TMPFS_MAGIC) {
    fs::remove_all(dir);
    GTEST_SKIP() << "the temporary folder keeps its files in memory, not in a page cache";
  }
  const fs::path file = dir / "read";
  {
    const std::vector<char> mib(kMiB, 'x');
    std::ofstream out(file, std::ios::binary);
    for (int k = 0; k < 96; ++k) out.write(mib.data(), std::streamsize(mib.size()));
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fsync(fd), 0);
  // Its pages charged to the group: dropped (clean, once on the disk), then read there.
  const std::optional<rt::sys::MemoryRoom> room = room_in(group, [fd] {
    if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) return false;
    static char buf[1 << 16];
    for (int pass = 0; pass < 2; ++pass)
      for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0) return false;
        if (n == 0) break;
        at += n;
      }
    return true;
  });
  ::close(fd);
  fs::remove_all(dir);
  ASSERT_TRUE(room) << "no process may be moved into the control group";
  EXPECT_EQ(room->limit, std::min(rt::sys::memory_limit(), 128 * kMiB));
  EXPECT_GE(room->free, 64 * kMiB) << rt::sys::free_memory_words(*room);
}

}  // namespace
