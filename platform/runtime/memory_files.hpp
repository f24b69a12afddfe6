// The memory room as the system's files tell it (/proc/meminfo, /proc/self/status,
// /proc/self/cgroup and the control groups' files), worked out from their texts so that the
// tests can give the texts of any system. Nothing here allocates: it is asked when memory has
// run out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/runtime/sys.hpp"

namespace rt::sys::detail {

// The files memory_room reads.
class SystemFiles {
 public:
  // The text of the file at `path`, read into the `size` bytes at `buf`; empty when it cannot
  // be read.
  virtual std::string_view text(const char* path, char* buf, std::size_t size) const = 0;

 protected:
  ~SystemFiles() = default;
};

// What bounds the process beside those files, in bytes: the machine's memory and the process's
// limits of its data and its address space (none: the largest number).
struct ProcessLimits {
  std::uint64_t machine = ~std::uint64_t(0);
  std::uint64_t data = ~std::uint64_t(0);
  std::uint64_t address = ~std::uint64_t(0);
};

// The memory room under those limits and what the files say (memory_room in sys.hpp).
MemoryRoom memory_room(const SystemFiles& files, const ProcessLimits& limits) noexcept;

}  // namespace rt::sys::detail
