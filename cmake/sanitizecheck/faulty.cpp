// A program with one fault of each kind the sanitizers report, chosen by its argument; "clone"
// has none, but a child of clone that ends on a stack of the program's making, of which
// AddressSanitizer only warns.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int end_at_once(void*) {
  ::_exit(0);
}
}  // namespace

int main(int argc, char** argv) {
  const char* fault = argc > 1 ? argv[1] : "none";
  volatile int big = 2147483647;
  if (std::strcmp(fault, "overflow") == 0)
    return big + argc;  // undefined behaviour: signed overflow
  if (std::strcmp(fault, "freed") == 0) {
    int* p = new int[4];
    delete[] p;
    return p[argc];  // address: use after free
  }
  if (std::strcmp(fault, "clone") == 0) {
    const std::size_t size = 1 << 16;
    char* stack = static_cast<char*>(std::malloc(size));
    const pid_t child = ::clone(end_at_once, stack + size, SIGCHLD, nullptr);
    int status = 0;
    const bool ended = child > 0 && ::waitpid(child, &status, 0) == child;
    std::free(stack);
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  return 0;
}
