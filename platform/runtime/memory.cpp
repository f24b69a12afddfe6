// The memory this program may take, read from the system's own files without allocating.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/memory_files.hpp"
#include "platform/runtime/sys.hpp"

namespace rt::sys {

namespace {

// The text of a small file of the system (in /proc, /sys) read into `buf`, without allocating
// memory; empty when it cannot be read.
std::string_view small_file(const char* path, char* buf, std::size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::size_t n = 0;
  for (ssize_t got; n < size && (got = ::read(fd, buf + n, size - n)) > 0;)
    n += static_cast<std::size_t>(got);
  ::close(fd);
  return {buf, n};
}

class LiveFiles final : public detail::SystemFiles {
 public:
  std::string_view text(const char* path, char* buf, std::size_t size) const override {
    return small_file(path, buf, size);
  }
};

// Where the line of `text` that starts with `key` goes on after it; npos when none does.
std::size_t after_line_start(std::string_view text, std::string_view key) {
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1))
    if (at == 0 || text[at - 1] == '\n') return at + key.size();
  return std::string_view::npos;
}

// The number that follows `key` at the start of a line of `text` (at `text`'s start when `key`
// is empty); nullopt when there is none ("max" is no number).
std::optional<std::uint64_t> number_after(std::string_view text, std::string_view key) {
  std::size_t at = key.empty() ? 0 : after_line_start(text, key);
  if (at == std::string_view::npos) return std::nullopt;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at == text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  std::uint64_t n = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    n = n * 10 + std::uint64_t(text[at] - '0');
  return n;
}

// Bytes of a line "<key> <n> kB" of /proc/meminfo or /proc/self/status.
std::optional<std::uint64_t> kib_after(std::string_view text, std::string_view key) {
  const std::optional<std::uint64_t> n = number_after(text, key);
  return n ? std::optional(*n << 10) : std::nullopt;
}

using Kind = MemoryBound::Kind;

// Lays on `room` a bound of `kind` of `most` bytes of which `used` are held already; whether it
// leaves less free than every bound before it, and so became the room's tightest.
bool bound(MemoryRoom& room, Kind kind, std::uint64_t most, std::uint64_t used) {
  room.limit = std::min(room.limit, most);
  const std::uint64_t free = most > used ? most - used : 0;
  if (free >= room.free) return false;
  room.free = free;
  room.tightest.kind = kind;
  room.tightest.most = most;
  room.tightest.group[0] = '\0';
  return true;
}

// The memory files of a version of control groups: where its groups are, the files of a
// group's limit and of what it holds, and the lines of its memory.stat that count the file
// pages it holds (the page cache of the files its processes read and write), which the system
// takes back before it refuses memory to the group, active ones as well as idle ones.
// `hierarchy` names version 1's file that says whether a group's use counts the groups under
// it ("1"; always on current kernels, and in version 2): then its use and its limit take in
// theirs, and memory.stat's `total_` lines count their file pages with its own. A group whose
// use is its own alone bounds no group under it, and counts its own file pages.
struct GroupFiles {
  const char* root;
  const char* most;
  const char* used;
  const char* hierarchy;          // nullptr: always
  const char* file_pages[2];      // with the groups under it
  const char* own_file_pages[2];  // of its own alone
};
constexpr GroupFiles kVersion2{"/sys/fs/cgroup",
                               "memory.max",
                               "memory.current",
                               nullptr,
                               {"active_file ", "inactive_file "},
                               {"active_file ", "inactive_file "}};
constexpr GroupFiles kVersion1{"/sys/fs/cgroup/memory",
                               "memory.limit_in_bytes",
                               "memory.usage_in_bytes",
                               "memory.use_hierarchy",
                               {"total_active_file ", "total_inactive_file "},
                               {"active_file ", "inactive_file "}};

// Lays on `room` the bound of the control group `group` and of every group that holds it, each
// of which limits the memory of all it holds: its limit, less what its processes hold but the
// file pages it holds. A group without a limit ("max") bounds nothing; one whose use cannot be
// read is taken to hold what this process holds (`resident`).
void bound_groups(const detail::SystemFiles& files, const GroupFiles& version,
                  std::string_view group, std::uint64_t resident, MemoryRoom& room) {
  char path[4400], text[8192];
  const auto file = [&](std::string_view in, const char* name) {
    std::snprintf(path, sizeof path, "%s%.*s/%s", version.root, int(in.size()), in.data(), name);
    return files.text(path, text, sizeof text);
  };
  for (bool own = true;; own = false) {
    while (!group.empty() && group.back() == '/') group.remove_suffix(1);
    const bool whole = !version.hierarchy || number_after(file(group, version.hierarchy), "") != 0u;
    const std::optional<std::uint64_t> most = number_after(file(group, version.most), "");
    if (most && (own || whole)) {
      const std::uint64_t used = number_after(file(group, version.used), "").value_or(resident);
      const std::string_view stat = file(group, "memory.stat");
      std::uint64_t cache = 0;
      for (const char* line : whole ? version.file_pages : version.own_file_pages)
        cache += number_after(stat, line).value_or(0);
      if (bound(room, Kind::kGroup, *most, used > cache ? used - cache : 0))
        std::snprintf(room.tightest.group, sizeof room.tightest.group, "%s%.*s", version.root,
                      int(group.size()), group.data());
    }
    if (group.empty()) return;
    const std::size_t up = group.rfind('/');
    group = group.substr(0, up == std::string_view::npos ? 0 : up);
  }
}

// The control groups of the process that bound its memory, from /proc/self/cgroup: its group of
// version 2 ("0::<path>"), and of version 1 the group of the memory controller
// ("<n>:<controllers>:<path>", the controllers holding "memory").
struct Groups {
  std::optional<std::string_view> version2, version1;
};
Groups memory_groups(std::string_view lines) {
  Groups groups;
  while (!lines.empty()) {
    std::string_view line = lines.substr(0, lines.find('\n'));
    lines.remove_prefix(std::min(lines.size(), line.size() + 1));
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) continue;
    const std::string_view id = line.substr(0, first),
                           controllers = line.substr(first + 1, second - first - 1),
                           path = line.substr(second + 1);
    if (id == "0" && controllers.empty()) groups.version2 = path;
    for (std::string_view rest = controllers; !rest.empty();) {
      const std::string_view one = rest.substr(0, rest.find(','));
      rest.remove_prefix(std::min(rest.size(), one.size() + 1));
      if (one == "memory") groups.version1 = path;
    }
  }
  return groups;
}

}  // namespace

namespace detail {

MemoryRoom memory_room(const SystemFiles& files, const ProcessLimits& limits) noexcept {
  // What the process holds: its address space, data and resident memory.
  char status[8192];
  const std::string_view held = files.text("/proc/self/status", status, sizeof status);
  const std::uint64_t address = kib_after(held, "VmSize:").value_or(0),
                      data = kib_after(held, "VmData:").value_or(0),
                      resident = kib_after(held, "VmRSS:").value_or(0);
  MemoryRoom room;
  room.limit = room.free = ~std::uint64_t(0);
  // Of the machine's memory, what the system says is available (free, and what it would give
  // back without swapping); a system that does not say: all but what the process holds.
  char meminfo[8192];
  const std::optional<std::uint64_t> available =
      kib_after(files.text("/proc/meminfo", meminfo, sizeof meminfo), "MemAvailable:");
  bound(room, Kind::kSystem, limits.machine,
        available ? limits.machine - std::min(limits.machine, *available) : resident);
  if (limits.data != ~std::uint64_t(0)) bound(room, Kind::kData, limits.data, data);
  if (limits.address != ~std::uint64_t(0)) bound(room, Kind::kAddress, limits.address, address);
  char lines[4096];
  const Groups groups = memory_groups(files.text("/proc/self/cgroup", lines, sizeof lines));
  if (groups.version2) bound_groups(files, kVersion2, *groups.version2, resident, room);
  if (groups.version1) bound_groups(files, kVersion1, *groups.version1, resident, room);
  return room;
}

}  // namespace detail

MemoryRoom memory_room() noexcept {
  detail::ProcessLimits limits;
  limits.machine =
      std::uint64_t(::sysconf(_SC_PHYS_PAGES)) * std::uint64_t(::sysconf(_SC_PAGE_SIZE));
  rlimit r{};
  if (::getrlimit(RLIMIT_DATA, &r) == 0 && r.rlim_cur != RLIM_INFINITY) limits.data = r.rlim_cur;
  if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) limits.address = r.rlim_cur;
  return detail::memory_room(LiveFiles(), limits);
}

std::uint64_t memory_limit() {
  return memory_room().limit;
}

std::string free_memory_words(const MemoryRoom& room) {
  const auto mb = [](std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; };
  const std::string free = "the " + mb(room.free) + " of memory ";
  const MemoryBound& by = room.tightest;
  switch (by.kind) {
    case Kind::kSystem:
      return free + "the system has available (of the computer's " + mb(by.most) + ")";
    case Kind::kData:
      return free + "left under this program's data limit of " + mb(by.most);
    case Kind::kAddress:
      return free + "left under this program's address-space limit of " + mb(by.most);
    case Kind::kGroup:
      return free + "left of the " + mb(by.most) + " of the control group " + by.group;
    case Kind::kGiven:
      break;
  }
  return free + "left of the " + mb(room.limit) + " this program may use";
}

}  // namespace rt::sys
