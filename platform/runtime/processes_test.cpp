// Programs started with an argument vector: waited for, as Children, by the desktop.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::fresh_dir;
using rt::testing::process_state;
using rt::testing::read_all;
using rt::testing::write_text;

std::vector<std::string> lines_of(const fs::path& p) {
  std::vector<std::string> lines;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(Sys, RunProgramPassesArgumentsUnchangedInItsOwnFolder) {
  const fs::path work = fresh_dir();
  const fs::path ours = fs::current_path();
  const std::vector<std::string> args{"say \"hi\"", "$(x)", "a;b", "`id`", "*",
                                      "a b",        "'q'",  "|",   ""};
  std::vector<std::string> argv{"echo.txt"};
  argv.insert(argv.end(), args.begin(), args.end());

  ::testing::internal::CaptureStdout();
  const int status = rt::sys::run_program(GN_ARGV_ECHO, argv, work);
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(status, static_cast<int>(args.size()));  // the program's exit status
  EXPECT_EQ(lines_of(work / "echo.txt"), args);      // written in the child's folder
  EXPECT_FALSE(fs::exists(ours / "echo.txt"));
  EXPECT_EQ(fs::current_path(), ours);                            // ours did not move
  EXPECT_NE(out.find("echo: $(x)\n"), std::string::npos) << out;  // output forwarded
  EXPECT_NE(out.find("echo: a;b\n"), std::string::npos) << out;
}

TEST(Sys, RunProgramReportsWhatCannotStart) {
  const fs::path work = fresh_dir();
  EXPECT_EQ(rt::sys::run_program(GN_ARGV_ECHO, {"x.txt"}, work), 0);
  EXPECT_EQ(rt::sys::run_program(GN_ARGV_ECHO, {}, work), 100);  // a failure status comes back
  EXPECT_THROW(rt::sys::run_program(work / "no-such-tool", {}, work), rt::RuntimeError);
  EXPECT_THROW(rt::sys::run_program("argv_echo", {"x.txt"}, work), rt::RuntimeError);  // relative
  EXPECT_THROW(rt::sys::run_program(GN_ARGV_ECHO, {"x.txt"}, work / "missing"), rt::RuntimeError);
  const fs::path not_exec = work / "data.bin";
  write_text(not_exec,
             "\x7f"
             "ELF garbage");
  fs::permissions(not_exec, fs::perms::owner_all);
  try {
    rt::sys::run_program(not_exec, {}, work);
    FAIL() << "a file that is not a program was started";
  } catch (const rt::RuntimeError& e) {
    EXPECT_NE(std::string(e.what()).find("data.bin"), std::string::npos) << e.what();
  }
}

// Starting a program leaves the caller's memory as it was: after a fork, every page of a
// large model's process that is written faults once more (tens of thousands of pages, each a
// trap into the kernel), which made running a tool from a large scene slow long after the
// tool had started.
TEST(Sys, StartingAProgramLeavesTheCallersPagesWritable) {
  const fs::path work = fresh_dir();
  constexpr std::size_t kPages = 20000;
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* p =
      ::mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  ::madvise(p, kPages * page, MADV_NOHUGEPAGE);  // one fault a page, not one a huge page
  auto* bytes = static_cast<volatile char*>(p);
  auto write_all_pages = [&] {
    for (std::size_t i = 0; i < kPages; ++i) bytes[i * page] = static_cast<char>(i);
  };
  auto minor_faults = [] {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
  };
  write_all_pages();
  EXPECT_EQ(rt::sys::run_program(GN_ARGV_ECHO, {"x.txt"}, work), 0);
  rt::sys::Child child(GN_ARGV_ECHO, {"x.txt"}, work);
  child.wait();
  const long before = minor_faults();
  write_all_pages();
  EXPECT_LT(minor_faults() - before, static_cast<long>(kPages / 10));
  ::munmap(p, kPages * page);
}

TEST(SysChild, CapturesOutputAndExitStatus) {
  const fs::path work = fresh_dir();
  struct Case {
    fs::path exe;
    std::vector<std::string> args;
    int status;
    const char* output;
  };
  for (const Case& c : {Case{"/bin/echo", {"a;b", "$(x)"}, 0, "a;b $(x)\n"},
                        Case{GN_ARGV_ECHO, {"out.txt", "one", "two"}, 2, "echo: one\necho: two\n"},
                        Case{GN_ARGV_ECHO, {}, 100, ""}}) {
    rt::sys::Child child(c.exe, c.args, work);
    EXPECT_EQ(child.wait(), c.status) << c.exe;
    EXPECT_EQ(child.output(), c.output) << c.exe;
    EXPECT_EQ(child.poll(), c.status) << c.exe;  // the status stays
  }
  EXPECT_TRUE(fs::exists(work / "out.txt"));  // written in the child's folder
}

// A program that writes far more than is kept: its last lines are kept whole, with a first
// line that says how much was left out; a single line longer than what is kept is cut.
TEST(SysChild, KeepsOnlyTheLastLinesOfALongOutputAndSaysSo) {
  constexpr std::size_t kKept = rt::sys::Child::kKeptOutput;
  struct Case {
    std::size_t lines, length;
    bool whole_lines;
  };
  for (const Case& c : {Case{300000, 14, true}, Case{1, 3 * kKept, false}}) {
    std::string written;
    for (std::size_t k = 0; k < c.lines; ++k) {
      std::string line = std::to_string(k);
      line.resize(c.length - 1, '.');
      written += line + "\n";
    }
    rt::sys::Child child(GN_OUTPUT_FLOOD, {std::to_string(c.lines), std::to_string(c.length)});
    ASSERT_EQ(child.wait(), 0);
    const std::string out = child.output();
    const std::size_t noteEnd = out.find('\n') + 1;
    const std::string kept = out.substr(noteEnd);
    ASSERT_LE(kept.size(), kKept) << c.lines;
    EXPECT_GT(kept.size() + c.length, kKept) << c.lines;  // no more lines were left out
    const std::size_t left = written.size() - kept.size();
    EXPECT_EQ(out.substr(0, noteEnd), "[The program wrote more than 1 MiB of output: its first " +
                                          std::to_string(left) +
                                          " bytes are left out, its last lines follow.]\n");
    EXPECT_TRUE(written.compare(left, std::string::npos, kept) == 0) << c.lines;
    EXPECT_EQ(written[left - 1] == '\n', c.whole_lines) << c.lines;
  }
}

TEST(SysChild, StopKillsTheProgramAndWhatItStarted) {
  rt::sys::Child child(GN_SPAWN_SLEEPER, {});
  int sleeper = 0;
  for (int i = 0; i < 500 && !sleeper; ++i) {
    EXPECT_FALSE(child.poll(0.01).has_value());
    std::sscanf(child.output().c_str(), "sleeper %d", &sleeper);
  }
  ASSERT_GT(sleeper, 0) << child.output();
  EXPECT_EQ(child.stop(), 128 + 9);
  // The grandchild is gone (or a zombie waiting for its new parent).
  char state = process_state(sleeper);
  for (int i = 0; i < 200 && state != 0 && state != 'Z'; ++i) {
    ::usleep(10000);
    state = process_state(sleeper);
  }
  EXPECT_TRUE(state == 0 || state == 'Z') << state;
}

TEST(SysChild, RefusesWhatCannotStartAndStopsWhenDestroyed) {
  EXPECT_THROW(rt::sys::Child("sleep", {"1"}), rt::RuntimeError);  // relative
  EXPECT_THROW(rt::sys::Child("/no/such/tool", {}), rt::RuntimeError);
  int pid = 0;
  {
    rt::sys::Child child("/bin/sleep", {"60"});
    pid = child.pid();
    EXPECT_FALSE(child.poll().has_value());
    EXPECT_NE(process_state(pid), 0);
  }
  EXPECT_EQ(process_state(pid), 0);  // killed and collected
}

// A Child's program ends with the process that started it, however that ends: a starter
// killed with SIGKILL, whose destructors never run, leaves no program running.
TEST(SysChild, EndsWhenItsStarterIsKilled) {
  const rt::testing::Subreaper reaper;  // the orphaned program comes to us, to be collected
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    ::close(report[0]);
    try {
      const rt::sys::Child sleeper("/bin/sleep", {"600"});
      const int pid = sleeper.pid();
      if (::write(report[1], &pid, sizeof pid) == sizeof pid)
        for (;;) ::pause();
    } catch (...) {
    }
    ::_exit(1);
  }
  ::close(report[1]);
  int sleeper = 0;
  const ssize_t got = ::read(report[0], &sleeper, sizeof sleeper);
  ::close(report[0]);
  ::kill(starter, SIGKILL);
  int status = 0;
  ::waitpid(starter, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof sleeper));
  EXPECT_TRUE(rt::testing::ended_within(sleeper, 10)) << "the program outlived its starter";
}

TEST(Sys, OpenWithDesktopNeedsXdgOpen) {
  const std::string path = rt::sys::getenv("PATH");
  rt::sys::setenv("PATH", fresh_dir().string());
  EXPECT_THROW(rt::sys::open_with_desktop("/nonexistent.txt"), rt::RuntimeError);
  rt::sys::setenv("PATH", path);
}

TEST(Sys, OpenWithDesktopStartsXdgOpenOnTheFile) {
  // A stand-in xdg-open: the echo program creates the file named by its first argument.
  const fs::path bin = fresh_dir(), work = fresh_dir();
  rt::sys::copy_file(GN_ARGV_ECHO, bin / "xdg-open");
  const std::string path = rt::sys::getenv("PATH");
  rt::sys::setenv("PATH", bin.string());
  const fs::path file = work / "a file; $(x).txt";
  rt::sys::open_with_desktop(file);
  rt::sys::setenv("PATH", path);
  // It is not waited for: give it a moment to run.
  for (int i = 0; i < 500 && !fs::exists(file); ++i) ::usleep(10000);
  EXPECT_TRUE(fs::exists(file));
}

}  // namespace
