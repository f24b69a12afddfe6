// Test helper for stopping a program with what it started: starts /bin/sleep 60 as its own
// child, writes "sleeper <pid>" and waits for it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main() {
  const pid_t pid = ::fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    char sleep[] = "sleep", sixty[] = "60";
    char* argv[] = {sleep, sixty, nullptr};
    ::execv("/bin/sleep", argv);
    ::_exit(127);
  }
  std::printf("sleeper %d\n", static_cast<int>(pid));
  std::fflush(stdout);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return 0;
}
