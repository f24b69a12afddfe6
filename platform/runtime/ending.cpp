// The program's end, taken once, and the saves it lets finish first.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/runtime/sys.hpp"

namespace rt::sys {

namespace {

// The thread that took the end; 0 until one does.
std::atomic<pid_t> g_ender{0};

// The saves under way, of every thread, and the lock the end waits for them under.
struct Saves {
  std::mutex lock;
  std::condition_variable ended;
  long under_way = 0;
};
Saves& saves() {
  // Never destroyed: an ending on another thread may wait on it while the main thread exits.
  static Saves* const all = new Saves;
  return *all;
}
thread_local long t_mine = 0;  // the saves under way on this thread

// Waits for as long as the process lives: another thread ends it. The saves this thread has
// under way will not go on, so the end no longer waits for them.
[[noreturn]] void wait_for_the_end() {
  if (t_mine != 0) {
    {
      const std::lock_guard<std::mutex> hold(saves().lock);
      saves().under_way -= t_mine;
      t_mine = 0;
    }
    saves().ended.notify_all();
  }
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  for (;;) ::sigsuspend(&mask);
}

// Whether another thread than this one has taken the end.
bool taken_elsewhere() {
  const pid_t ender = g_ender.load();
  return ender != 0 && ender != ::gettid();
}

}  // namespace

SaveUnderWay::SaveUnderWay() {
  std::unique_lock<std::mutex> hold(saves().lock);
  // A save inside one under way goes on: the end waits for the outer one.
  if (t_mine == 0 && taken_elsewhere()) {
    hold.unlock();
    wait_for_the_end();
  }
  ++saves().under_way;
  ++t_mine;
}

SaveUnderWay::~SaveUnderWay() {
  {
    const std::lock_guard<std::mutex> hold(saves().lock);
    --saves().under_way;
    --t_mine;
  }
  saves().ended.notify_all();
}

void take_the_end() {
  const pid_t me = ::gettid();
  pid_t taken = 0;
  if (!g_ender.compare_exchange_strong(taken, me)) {
    if (taken == me) return;
    // Another thread ends the program: a second ending would cut the first short (its run folder
    // half removed, the process ended by another status) or end the process before it.
    wait_for_the_end();
  }
  // No save begins from now on but inside one under way; those of other threads run to their end.
  std::unique_lock<std::mutex> hold(saves().lock);
  saves().ended.wait(hold, [] { return saves().under_way == t_mine; });
}

}  // namespace rt::sys
