// The peak of heap bytes over a stretch of a benchmark: every operator new and delete of the
// program is counted. Included by one source file of a benchmark program only (it defines the
// program's operators new and delete).
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace gn::bench {

inline std::atomic<std::int64_t> g_heap{0};
inline std::atomic<std::int64_t> g_peak{0};

inline void* counted(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const std::int64_t now = g_heap += static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = g_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

inline void uncounted(void* p) {
  if (!p) return;
  g_heap -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}

// Heap bytes taken at the most since it was made, beyond those held when it was made.
class HeapPeak {
 public:
  HeapPeak() : before_(g_heap.load()) { g_peak = before_; }
  std::int64_t bytes() const { return g_peak.load() - before_; }

 private:
  std::int64_t before_;
};

}  // namespace gn::bench

void* operator new(std::size_t n) {
  return gn::bench::counted(n);
}
void* operator new[](std::size_t n) {
  return gn::bench::counted(n);
}
void operator delete(void* p) noexcept {
  gn::bench::uncounted(p);
}
void operator delete[](void* p) noexcept {
  gn::bench::uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
  gn::bench::uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  gn::bench::uncounted(p);
}
