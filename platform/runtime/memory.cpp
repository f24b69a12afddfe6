// The memory this program may take, read from the system's own files without allocating.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_detail.hpp"

namespace fs = std::filesystem;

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

}  // namespace

MemoryRoom memory_room() noexcept {
  // What the process holds: /proc/self/status gives its address space, data and resident
  // memory in kB.
  char status[8192];
  const std::string_view held = small_file("/proc/self/status", status, sizeof status);
  const auto bytes_of = [held](const char* key) {
    return number_after(held, key).value_or(0) << 10;
  };
  const std::uint64_t address = bytes_of("VmSize:"), data = bytes_of("VmData:"),
                      resident = bytes_of("VmRSS:");
  MemoryRoom room{~std::uint64_t(0), ~std::uint64_t(0)};
  const auto bound = [&room](std::uint64_t most, std::uint64_t used) {
    room.limit = std::min(room.limit, most);
    room.free = std::min(room.free, most > used ? most - used : 0);
  };
  bound(std::uint64_t(::sysconf(_SC_PHYS_PAGES)) * std::uint64_t(::sysconf(_SC_PAGE_SIZE)),
        resident);
  rlimit r{};
  if (::getrlimit(RLIMIT_DATA, &r) == 0 && r.rlim_cur != RLIM_INFINITY) bound(r.rlim_cur, data);
  if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) bound(r.rlim_cur, address);
  // The control group (version 2) of the process: "0::<path>" in /proc/self/cgroup.
  char groups[4096], path[4200], max[64];
  const std::string_view lines = small_file("/proc/self/cgroup", groups, sizeof groups);
  if (const std::size_t at = after_line_start(lines, "0::"); at != std::string_view::npos) {
    const std::string_view group = lines.substr(at, lines.find('\n', at) - at);
    std::snprintf(path, sizeof path, "/sys/fs/cgroup%.*s/memory.max", int(group.size()),
                  group.data());
    if (const auto most = number_after(small_file(path, max, sizeof max), ""))
      bound(*most, resident);
  }
  return room;
}

std::uint64_t memory_limit() {
  return memory_room().limit;
}

}  // namespace rt::sys
