// Test helper for a program that ends once: makes its run folder (rt::sys::temp_dir) with a
// job file and a folder "work" in it, writes "folder <path>" and waits. SIGUSR1 begins an ending
// (rt::sys::end_run) on a thread of its own, as a signal's reader does, which ends the program
// with status 0 once end_run returns; SIGUSR2 then begins a second ending on the main thread:
// end_run, or with the argument "exit" a normal exit. That one ends the program with status 2
// if it comes back.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/runtime/sys.hpp"

namespace {

void wait_for(int sig) {
  sigset_t one;
  ::sigemptyset(&one);
  ::sigaddset(&one, sig);
  int got = 0;
  while (::sigwait(&one, &got) != 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool by_exit = argc > 1 && std::string(argv[1]) == "exit";
  sigset_t both;
  ::sigemptyset(&both);
  ::sigaddset(&both, SIGUSR1);
  ::sigaddset(&both, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &both, nullptr);  // taken by sigwait alone, in every thread
  const std::filesystem::path& dir = rt::sys::temp_dir();
  std::ofstream(dir / "job") << "job";
  rt::sys::make_dir(dir / "work");
  std::printf("folder %s\n", dir.c_str());
  std::fflush(stdout);
  wait_for(SIGUSR1);
  std::thread([] {
    rt::sys::end_run();
    ::_exit(0);
  }).detach();
  wait_for(SIGUSR2);
  if (by_exit) std::exit(2);
  rt::sys::end_run();
  ::_exit(2);
}
