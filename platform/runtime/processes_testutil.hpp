// What the tests of started programs share: a process's state and children as /proc shows
// them, and the collection of programs whose starter has ended. While a Subreaper lives, the
// programs that lose their parent become this process's children, so that a test can wait for
// their end and collect them (nothing is left behind). at_once_in_processes runs work in child
// processes that start together.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace rt::testing {

// Our environment, but for its LD_PRELOAD, with `added`: what a program started with a library
// preloaded of the test's own gets.
inline std::vector<std::string> environment_with(std::vector<std::string> added) {
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).substr(0, 11) != "LD_PRELOAD=") added.emplace_back(*e);
  return added;
}

// The texts of `strings`, as execve takes them: ended by a null pointer.
inline std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// The fields of /proc/<pid>/stat that the tests read: the name, the state letter ('Z' zombie,
// ...; 0 when there is no such process) and the parent.
struct ProcessStat {
  std::string name;
  char state = 0;
  int parent = 0;
};

inline ProcessStat process_stat(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  ProcessStat st;
  if (!std::getline(in, line)) return st;
  const std::size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close + 4 > line.size()) return st;
  st.name = line.substr(open + 1, close - open - 1);
  st.state = line[close + 2];
  st.parent = std::atoi(line.c_str() + close + 4);
  return st;
}

inline char process_state(int pid) {
  return process_stat(pid).state;
}

// The processes named `name` whose parent is `pid`.
inline std::vector<int> children_of(int pid, const std::string& name) {
  std::vector<int> kids;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string n = e.path().filename().string();
    if (n.find_first_not_of("0123456789") != std::string::npos) continue;
    const ProcessStat st = process_stat(std::stoi(n));
    if (st.parent == pid && st.name == name) kids.push_back(std::stoi(n));
  }
  return kids;
}

// The threads of `pid` (none when there is no such process).
inline std::vector<int> threads_of(int pid) {
  std::vector<int> tids;
  std::error_code ec;
  for (const auto& e :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
    tids.push_back(std::stoi(e.path().filename().string()));
  return tids;
}

// Whether a thread of `pid` (of the name `name`, when one is given) waits in the system call
// `number` (SYS_...): what /proc/<pid>/task/<tid>/syscall shows, which the super-user may read.
inline bool a_thread_waits_in(int pid, long number, const std::string& name = {}) {
  for (const int tid : threads_of(pid)) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
    std::string comm;
    if (!name.empty() && (!std::getline(std::ifstream(task + "/comm"), comm) || comm != name))
      continue;
    std::ifstream in(task + "/syscall");
    long call = -1;
    if (in >> call && call == number) return true;
  }
  return false;
}

// Whether no signal sent to `pid` is still to be taken, by the process or any of its threads
// (the ShdPnd and SigPnd lines of their status).
inline bool no_signal_pending(int pid) {
  const auto none = [](const std::string& status, const std::string& field) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
      if (line.starts_with(field))
        return line.find_first_not_of("0 \t", field.size()) == std::string::npos;
    return false;
  };
  const std::string proc = "/proc/" + std::to_string(pid);
  if (!none(proc + "/status", "ShdPnd:")) return false;
  for (const int tid : threads_of(pid))
    if (!none(proc + "/task/" + std::to_string(tid) + "/status", "SigPnd:")) return false;
  return true;
}

// Waits until `done` holds, for at most `seconds`; whether it held.
template <class Done>
bool within(double seconds, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class Subreaper {
 public:
  Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
  Subreaper(const Subreaper&) = delete;
  Subreaper& operator=(const Subreaper&) = delete;
};

// Whether our child `pid` ended within `seconds` (it is collected then). One that runs on is
// killed and collected, and false is returned, as for a process that is not our child.
inline bool ended_within(int pid, double seconds) {
  int status = 0;
  pid_t r = 0;
  if (within(seconds, [&] { return (r = ::waitpid(pid, &status, WNOHANG)) != 0; })) return r == pid;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

// Runs `work(k)` for k = 0 .. n-1, each in a child process of its own, all let go at one moment
// (they wait for the parent to close a pipe), and waits for their end: whether every one returned
// true. A child ends with _exit, so nothing of the test's is torn down twice.
template <class Work>
bool at_once_in_processes(int n, Work work) {
  int go[2];
  if (::pipe(go) != 0) return false;
  std::vector<pid_t> children;
  for (int k = 0; k < n; ++k) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char c;
      while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
      }
      bool done = false;
      try {
        done = work(k);
      } catch (...) {
      }
      ::_exit(done ? 0 : 1);
    }
    if (pid > 0) children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  bool all = static_cast<int>(children.size()) == n;
  for (const pid_t pid : children) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    all = all && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return all;
}

}  // namespace rt::testing
