// A save with a folder swapped under it at a chosen step, as a user who owns a folder on the
// path can swap it at any moment (renameat2 with RENAME_EXCHANGE, a folder for a link to
// another one). The save runs in a child process the test traces (ptrace): the child stops at
// the entry of the system call of that step, the test exchanges the two names, and the call
// goes on. The swap lands at that step on every run, with nothing of the save's code aware of
// the test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

namespace rt::testing {

// The step of a save at which the swap is made.
enum class SaveStep {
  kMakesItsTemporary,  // the first file made: an open that creates (O_CREAT) or O_TMPFILE
  kRenames,            // the rename of the temporary over the file
};

inline const char* step_name(SaveStep step) {
  return step == SaveStep::kMakesItsTemporary ? "as it makes its temporary" : "as it renames";
}

// Whether the system call about to be made (a syscall-entry stop) is `step`.
inline bool at_step(const __ptrace_syscall_info& call, SaveStep step) {
  const auto nr = static_cast<long>(call.entry.nr);
  if (step == SaveStep::kRenames)
    return nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2;
  const auto creates = [](std::uint64_t flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  };
  return nr == SYS_creat || (nr == SYS_open && creates(call.entry.args[1])) ||
         (nr == SYS_openat && creates(call.entry.args[2]));
}

struct SwappedSave {
  bool swapped = false;  // the step came and the names were exchanged there
  bool saved = false;    // the save said it succeeded
};

// Runs `save()` (true: the save succeeded) in a traced child process and exchanges `a` and `b`
// when the child is about to make the first system call of `step`. The save must make no other
// file before its temporary (a writer of write_atomically opens its path without O_CREAT).
template <class Save>
SwappedSave save_with_folder_swapped(SaveStep step, const std::filesystem::path& a,
                                     const std::filesystem::path& b, Save save) {
  SwappedSave out;
  const pid_t pid = ::fork();
  if (pid == 0) {
    bool done = false;
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 && ::raise(SIGSTOP) == 0) {
      try {
        done = save();
      } catch (...) {
      }
    }
    ::_exit(done ? 0 : 1);
  }
  if (pid < 0) return out;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return out;
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int pass_on = 0;  // a signal the child was stopped by, handed on to it
  while (::ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on) == 0 &&
         ::waitpid(pid, &status, 0) == pid) {
    pass_on = 0;
    if (WIFEXITED(status)) {
      out.saved = WEXITSTATUS(status) == 0;
      return out;
    }
    if (WIFSIGNALED(status)) return out;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass_on = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info call{};
    if (!out.swapped && ::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) > 0 &&
        call.op == PTRACE_SYSCALL_INFO_ENTRY && at_step(call, step))
      out.swapped = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return out;
}

}  // namespace rt::testing
