// A number shared by threads that only falls (or only rises): each thread offers its value,
// and the smallest (largest) offered stays, whatever the order the threads come in.
#pragma once

#include <atomic>

namespace gn::tools {

template <class T>
void lower_to(std::atomic_ref<T> slot, T value) {
  T cur = slot.load(std::memory_order_relaxed);
  while (value < cur && !slot.compare_exchange_weak(cur, value, std::memory_order_relaxed)) {
  }
}

template <class T>
void raise_to(std::atomic_ref<T> slot, T value) {
  T cur = slot.load(std::memory_order_relaxed);
  while (value > cur && !slot.compare_exchange_weak(cur, value, std::memory_order_relaxed)) {
  }
}

}  // namespace gn::tools
