// Programs started with an argument vector and no shell: waited for, run as Children the user
// can stop, or handed to the desktop.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_detail.hpp"

namespace fs = std::filesystem;

namespace rt::sys {

using detail::Fd;

namespace {

// How a program is started beside the argument vector and the folder.
struct StartMode {
  // An intermediate child starts the program and ends at once: the program is not our
  // child and never becomes a zombie.
  bool detached = false;
  // When >= 0 (not detached): the program's standard output and error go to this
  // descriptor, its input comes from /dev/null, it leads a process group of its own and it is
  // killed when the thread that starts it ends (a Child).
  int output_fd = -1;
};

// What a program started by launch() needs, all prepared before it starts (the child may not
// allocate: it runs in our memory), and where the child reports what failed.
struct Launch {
  enum Failure { kNone, kFolder, kStart };
  const char* path = nullptr;
  char* const* argv = nullptr;
  const char* dir = nullptr;  // nullptr: ours
  int input_fd = -1;          // with output_fd >= 0: its input
  int output_fd = -1;         // >= 0: its output and errors, and a process group of its own
  pid_t tied_to = 0;          // > 0: our pid; the program is killed when its starting thread ends
  const sigset_t* mask = nullptr;  // the signal mask it starts with
  Failure failure = kNone;
  int error = 0;
};

// `from` as descriptor `to` of the started program (kept open across exec).
bool move_fd(int from, int to) {
  if (from == to) return ::fcntl(to, F_SETFD, 0) == 0;
  return ::dup2(from, to) == to;
}

// The child of launch(), on a stack of its own in our memory while we wait for its exec: only
// calls that are safe after a fork, no allocation; a failure is written into the Launch.
[[noreturn]] void launch_failed(Launch& l, Launch::Failure failure) {
  l.error = errno;
  l.failure = failure;
  ::_exit(127);
}

int launch_child(void* arg) {
  Launch& l = *static_cast<Launch*>(arg);
  // A handler of ours would run in our memory: the program's caught signals get their default
  // actions now (exec would give them those), ignored ones stay ignored.
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction sa{};
    if (::sigaction(sig, nullptr, &sa) != 0 || sa.sa_handler == SIG_IGN ||
        sa.sa_handler == SIG_DFL)
      continue;
    sa = {};
    sa.sa_handler = SIG_DFL;
    ::sigaction(sig, &sa, nullptr);
  }
  if (l.tied_to > 0) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) launch_failed(l, Launch::kStart);
    // Our process may have ended before the tie was made: nothing would end the program then.
    if (::getppid() != l.tied_to) ::_exit(127);
  }
  if (l.output_fd >= 0 && (::setpgid(0, 0) != 0 || !move_fd(l.input_fd, STDIN_FILENO) ||
                           !move_fd(l.output_fd, STDOUT_FILENO) ||
                           !move_fd(l.output_fd, STDERR_FILENO)))
    launch_failed(l, Launch::kStart);
  if (l.dir && ::chdir(l.dir) != 0) launch_failed(l, Launch::kFolder);
  ::sigprocmask(SIG_SETMASK, l.mask, nullptr);
  ::execve(l.path, l.argv, environ);
  launch_failed(l, Launch::kStart);
}

// Collects `child`, which could not start the program at `path`, and gives the error to raise:
// `folder` names the working folder it could not enter, empty when the program itself failed.
RuntimeError failed_start(pid_t child, const std::string& path, const std::string& folder,
                          int error) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return RuntimeError("Cannot start " + path +
                      (folder.empty() ? std::string() : ": cannot enter the folder " + folder) +
                      ": " + std::strerror(error));
}

// Starts the program `l` describes as our child without copying our memory map: after a fork,
// every page of a large model's process that is written faults once more, until the child has
// started the program. The child shares our memory on a small stack of its own while this
// thread waits for its exec (clone with CLONE_VM and CLONE_VFORK, as posix_spawn does, which
// cannot tie the program to our life). Our signals are blocked meanwhile, so that no handler
// of ours runs in the child before it has set them back. Returns the program's pid.
pid_t launch(Launch& l) {
  constexpr std::size_t kStack = std::size_t{256} << 10;
  void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED)
    throw RuntimeError("Cannot start " + std::string(l.path) + ": " + std::strerror(errno));
  sigset_t all, ours;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &ours);
  l.mask = &ours;
  const pid_t pid = ::clone(launch_child, static_cast<char*>(stack) + kStack,
                            CLONE_VM | CLONE_VFORK | SIGCHLD, &l);
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &ours, nullptr);
  ::munmap(stack, kStack);
  if (pid < 0)
    throw RuntimeError("Cannot start " + std::string(l.path) + ": " + std::strerror(error));
  if (l.failure != Launch::kNone)
    throw failed_start(pid, l.path, l.failure == Launch::kFolder ? l.dir : "", l.error);
  return pid;
}

// Starts the program at `path` as our child (launch). With `output_fd` >= 0 its output and
// errors go there, its input comes from /dev/null, it leads a process group of its own and it
// is tied to the thread starting it. A folder it cannot enter or a program it cannot start is
// an error.
pid_t spawn(const std::string& path, const std::vector<char*>& argv, const std::string& dir,
            int output_fd) {
  const Fd null_in(output_fd >= 0 ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1);
  if (output_fd >= 0 && null_in.get() < 0)
    throw RuntimeError(std::string("Cannot start a program: ") + std::strerror(errno));
  Launch l;
  l.path = path.c_str();
  l.argv = argv.data();
  l.dir = dir.empty() ? nullptr : dir.c_str();
  l.input_fd = null_in.get();
  l.output_fd = output_fd;
  l.tied_to = output_fd >= 0 ? ::getpid() : 0;
  return launch(l);
}

// Starts the program through an intermediate child that ends at once, so that the program is
// not our child and never becomes a zombie; hence a fork (what it opens is small beside a
// model). The program reports a failed chdir or exec through a close-on-exec pipe. Returns
// the intermediate child's pid.
pid_t start_detached(const std::string& path, const std::vector<char*>& argv,
                     const std::string& dir) {
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0)
    throw RuntimeError(std::string("Cannot start a program: ") + std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int e = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    throw RuntimeError(std::string("Cannot start a program: ") + std::strerror(e));
  }
  if (pid == 0) {
    // Only async-signal-safe calls after the fork.
    ::close(pipefd[0]);
    const pid_t inner = ::fork();
    if (inner != 0) ::_exit(inner < 0 ? 127 : 0);
    int stage = 0;  // 0: chdir failed, 1: exec failed
    if (dir.empty() || ::chdir(dir.c_str()) == 0) {
      stage = 1;
      ::execv(path.c_str(), argv.data());
    }
    const int report[2] = {stage, errno};
    [[maybe_unused]] const ssize_t w = ::write(pipefd[1], report, sizeof report);
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int report[2] = {0, 0};
  ssize_t got;
  do {
    got = ::read(pipefd[0], report, sizeof report);
  } while (got < 0 && errno == EINTR);
  ::close(pipefd[0]);
  if (got == static_cast<ssize_t>(sizeof report))
    throw failed_start(pid, path, report[0] == 0 ? dir : std::string(), report[1]);
  return pid;
}

// Starts exe with args in workdir without a shell; a folder it cannot enter or a program it
// cannot start is a clear error instead of an exit status. Returns the pid to wait for.
pid_t start(const fs::path& exe, const std::vector<std::string>& args, const fs::path& workdir,
            StartMode mode) {
  if (!exe.is_absolute())
    throw RuntimeError("Cannot start " + exe.string() + ": not an absolute path");
  std::error_code ec;
  if (!fs::is_regular_file(exe, ec) || ::access(exe.c_str(), X_OK) != 0)
    throw RuntimeError("Cannot start " + exe.string() + ": no such executable program");
  if (!workdir.empty() && !fs::is_directory(workdir, ec))
    throw RuntimeError("Cannot start " + exe.string() + ": the folder " + workdir.string() +
                       " does not exist");

  // Everything the child needs is prepared before it starts.
  const std::string path = exe.string();
  const std::string dir = workdir.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Our buffered output goes first, and is not written twice by the child.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  return mode.detached ? start_detached(path, argv, dir) : spawn(path, argv, dir, mode.output_fd);
}

int exit_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      throw RuntimeError(std::string("Waiting for a program failed: ") + std::strerror(errno));
  }
  return exit_status(status);
}

// The first executable `name` in the folders of PATH (looked up here, never by a shell).
fs::path find_in_path(std::string_view name) {
  const std::string path = getenv("PATH", "/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(start, end - start);
    if (!dir.empty() && fs::path(dir).is_absolute()) {
      const fs::path candidate = fs::path(dir) / name;
      std::error_code ec;
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

int run_program(const fs::path& exe, const std::vector<std::string>& args,
                const fs::path& workdir) {
  return wait_for(start(exe, args, workdir, {}));
}

namespace {

// The programs that Children started and that have not been collected yet, for end_run. A
// program leaves the list before it is collected: once collected, its number may be another
// process's.
std::mutex& running_lock() {
  static std::mutex lock;
  return lock;
}
std::vector<pid_t>& running() {
  static std::vector<pid_t> pids;
  return pids;
}

// Kills a Child's program and every program of its group.
void kill_group(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

}  // namespace

Child::Child(const fs::path& exe, const std::vector<std::string>& args, const fs::path& workdir) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0)
    throw RuntimeError(std::string("Cannot start a program: ") + std::strerror(errno));
  try {
    pid_ = start(exe, args, workdir, {.output_fd = out[1]});
  } catch (...) {
    ::close(out[0]);
    ::close(out[1]);
    throw;
  }
  ::close(out[1]);
  fd_ = out[0];
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  const std::lock_guard<std::mutex> lock(running_lock());
  running().push_back(pid_);
}

Child::~Child() {
  if (!status_) stop();
  if (fd_ >= 0) ::close(fd_);
}

// Reads what the pipe holds, waiting up to timeout_ms for the first bytes; false once the
// pipe is closed (every writer has ended).
bool Child::read_output(int timeout_ms) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return true;
  char buf[4096];
  while (true) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<std::size_t>(n));
      // Cut only when twice the kept size is reached: each byte is moved at most once.
      if (output_.size() >= 2 * kKeptOutput) drop_output();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    ::close(fd_);  // end of file, or an error that ends the reading
    fd_ = -1;
    return false;
  }
}

namespace {

// Where `text` is cut so that at most `keep` bytes of it remain: at the start of a line, unless
// its last line alone is longer than that.
std::size_t output_cut(const std::string& text, std::size_t keep) {
  if (text.size() <= keep) return 0;
  const std::size_t cut = text.size() - keep;
  if (text[cut - 1] == '\n') return cut;
  const std::size_t eol = text.find('\n', cut);
  return eol != std::string::npos && eol + 1 < text.size() ? eol + 1 : cut;
}

}  // namespace

void Child::drop_output() {
  const std::size_t cut = output_cut(output_, kKeptOutput);
  output_.erase(0, cut);
  dropped_ += cut;
}

std::string Child::output() const {
  const std::size_t cut = output_cut(output_, kKeptOutput);
  if (dropped_ + cut == 0) return output_;
  return "[The program wrote more than " + std::to_string(kKeptOutput >> 20) +
         " MiB of output: its first " + std::to_string(dropped_ + cut) +
         " bytes are left out, its last lines follow.]\n" + output_.substr(cut);
}

bool Child::reap(bool block) {
  if (status_) return true;
  // Waited for without being collected, so that it leaves the running list while its number
  // is still its own.
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
  } while (r < 0 && errno == EINTR);
  if (r == 0 && info.si_pid == 0) return false;  // still running
  {
    const std::lock_guard<std::mutex> lock(running_lock());
    std::erase(running(), pid_);
  }
  int status = 0;
  pid_t collected;
  do {
    collected = ::waitpid(pid_, &status, 0);
  } while (collected < 0 && errno == EINTR);
  status_ = r < 0 || collected < 0 ? -1 : exit_status(status);
  read_output(0);  // what it wrote before it ended; programs it left behind are not waited for
  return true;
}

std::optional<int> Child::poll(double seconds) {
  if (status_) return status_;
  const int ms = seconds > 0 ? static_cast<int>(std::min(seconds, 3600.0) * 1000) : 0;
  if (!read_output(ms) && ms > 0 && !reap(false)) {
    // Output closed but the program still runs: wait the rest of the time for its end.
    ::poll(nullptr, 0, ms);
  }
  reap(false);
  return status_;
}

int Child::wait() {
  while (!poll(0.2)) {
  }
  return *status_;
}

int Child::stop() {
  if (status_) return *status_;
  // The group is signalled before the program is reaped: its number cannot be reused by
  // another process group in between.
  kill_group(pid_);
  reap(true);
  return *status_;
}

void end_run() {
  take_the_end();
  {
    const std::lock_guard<std::mutex> lock(running_lock());
    for (const pid_t pid : running()) kill_group(pid);
  }
  detail::remove_run_folder();
  // The console's last lines, as an exit writes them; a console that takes nothing within this
  // time is left behind, and the process ends all the same.
  detail::flush_output_within(std::chrono::seconds(2));
}

void open_with_desktop(const fs::path& file) {
  const fs::path opener = find_in_path("xdg-open");
  if (opener.empty())
    throw RuntimeError("Cannot open " + file.string() + ": xdg-open was not found");
  // Only the intermediate child is waited for.
  wait_for(start(opener, {fs::absolute(file).string()}, {}, {.detached = true}));
}

}  // namespace rt::sys
