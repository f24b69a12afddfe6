#include "platform/runtime/sys.hpp"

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

namespace fs = std::filesystem;

namespace {

using rt::testing::process_state;
using rt::testing::read_all;

void write_all(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A fresh folder inside this run's temporary folder.
fs::path fresh_dir() {
  const fs::path d = rt::sys::temp_name("dir");
  rt::sys::make_dir(d);
  return d;
}

TEST(Sys, Environment) {
  rt::sys::setenv("GN_SYS_TEST", "a=b c");
  EXPECT_EQ(rt::sys::getenv("GN_SYS_TEST"), "a=b c");
  EXPECT_EQ(rt::sys::getenv_opt("GN_SYS_TEST"), std::optional<std::string>("a=b c"));
  rt::sys::setenv("GN_SYS_TEST", "");
  EXPECT_EQ(rt::sys::getenv("GN_SYS_TEST", "fallback"), "");  // set but empty is still set
  rt::sys::unsetenv("GN_SYS_TEST");
  EXPECT_EQ(rt::sys::getenv_opt("GN_SYS_TEST"), std::nullopt);
  EXPECT_EQ(rt::sys::getenv("GN_SYS_TEST", "fallback"), "fallback");
  EXPECT_THROW(rt::sys::setenv("A=B", "x"), rt::RuntimeError);
  EXPECT_THROW(rt::sys::setenv("", "x"), rt::RuntimeError);
}

TEST(Sys, PrivateTemporaryFolderAndNames) {
  const fs::path& dir = rt::sys::temp_dir();
  ASSERT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(&dir, &rt::sys::temp_dir());  // one folder per run
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const fs::path a = rt::sys::temp_name("tp", ".maps"), b = rt::sys::temp_name("tp", ".maps");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), dir);
  EXPECT_EQ(a.extension(), ".maps");
  EXPECT_FALSE(fs::exists(a));
}

TEST(Sys, CopyDeleteMakeDir) {
  const fs::path d = fresh_dir();
  const fs::path src = d / "a.txt", dst = d / "sub" / "deeper" / "b.txt";
  write_all(src, "one");
  rt::sys::make_dir(dst.parent_path());
  rt::sys::make_dir(dst.parent_path());  // already there: fine
  rt::sys::copy_file(src, dst);
  EXPECT_EQ(read_all(dst), "one");
  write_all(src, "two");
  rt::sys::copy_file(src, dst);  // overwrites
  EXPECT_EQ(read_all(dst), "two");
  EXPECT_THROW(rt::sys::copy_file(d / "missing", dst), rt::RuntimeError);
  EXPECT_TRUE(rt::sys::delete_file(dst));
  EXPECT_FALSE(fs::exists(dst));
  EXPECT_FALSE(rt::sys::delete_file(dst));                          // already gone
  EXPECT_THROW(rt::sys::delete_file(d / "sub"), rt::RuntimeError);  // never a folder
  EXPECT_TRUE(fs::is_directory(d / "sub"));
  EXPECT_THROW(rt::sys::make_dir(src), rt::RuntimeError);  // a file has that name
}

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
  write_all(not_exec,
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
  void* p = ::mmap(nullptr, kPages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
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

// The run folder a program holds, as the holder writes it ("folder <path>"); empty when it
// says nothing.
fs::path held_folder(rt::sys::Child& holder) {
  fs::path folder;
  rt::testing::within(20, [&] {
    holder.poll(0.01);
    const std::string out = holder.output();
    if (out.starts_with("folder ") && out.ends_with('\n')) folder = out.substr(7, out.size() - 8);
    return !folder.empty() || holder.poll().has_value();
  });
  return folder;
}

// $TMPDIR names `dir` while it lives.
struct TmpDirAt {
  std::string was = rt::sys::getenv("TMPDIR");
  explicit TmpDirAt(const fs::path& dir) { rt::sys::setenv("TMPDIR", dir.string()); }
  ~TmpDirAt() { rt::sys::setenv("TMPDIR", was); }
};

// The run folder, with its mark and a job file, that a killed program left in $TMPDIR.
fs::path ended_run_folder() {
  rt::sys::Child holder(GN_RUN_FOLDER_HOLDER, {});
  const fs::path folder = held_folder(holder);
  holder.stop();
  return folder;
}

// A start removes the run folders that ended programs left: a killed program's folder goes
// with all it holds, and nothing is followed through a link inside it. A run folder is known by
// the mark its run made in it, never by its name, and the mark holds for that folder alone:
// folders of the run folder's name shape that no run marked (a user's own, with files and
// subfolders; another program's mkdtemp folder in use), a run's folder whose mark was changed
// (another text, a link, a folder, a FIFO, a second name, another user's), copies of a run
// folder (cp -r, cp -a) and a run folder renamed stay with all they hold, as do the folder of a
// program still running, another user's, names of another shape, a file and a symbolic link.
TEST(Sys, RemovesTheRunFoldersOfEndedProgramsOnly) {
  const fs::path base = fresh_dir(), elsewhere = fresh_dir();
  write_all(elsewhere / "keep", "x");
  const TmpDirAt tmpdir(base);
  rt::sys::Child ended(GN_RUN_FOLDER_HOLDER, {}), live(GN_RUN_FOLDER_HOLDER, {});
  const fs::path ended_dir = held_folder(ended), live_dir = held_folder(live);
  ASSERT_EQ(ended_dir.parent_path(), base) << ended.output();
  ASSERT_EQ(live_dir.parent_path(), base) << live.output();
  ended.stop();  // killed: its folder stays behind
  rt::sys::make_dir(ended_dir / "sub" / "deeper");
  fs::create_directory_symlink(elsewhere, ended_dir / "sub" / "link");
  // The run's mark: what its folder holds besides the job file.
  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(ended_dir))
    if (e.path().filename() != "job" && e.path().filename() != "sub") made.push_back(e.path());
  ASSERT_EQ(made.size(), 1u);
  const fs::path mark = made.front().filename();

  std::vector<fs::path> kept{elsewhere / "keep", live_dir / "job"};
  const auto keep = [&](const fs::path& file, const std::string& text = "x") {
    rt::sys::make_dir(file.parent_path());
    write_all(file, text);
    kept.push_back(file);
  };
  for (const char* name : {"gnomara-abc", "gnomara-abcdefg", "gnomara-ab_def", "other-abcdef"})
    keep(base / name / "keep");
  // A user's own folders of the run folder's shape.
  for (const char* file : {"gnomara-models/site1/office.gnomara", "gnomara-models/site1/maps/a.mat",
                           "gnomara-backup/office.gnomara", "gnomara-frames/f0001.png",
                           "gnomara-2024Q1/reports/q1.txt"})
    keep(base / file);
  rt::sys::make_dir(base / "gnomara-frames" / "empty");
  kept.push_back(base / "gnomara-frames" / "empty");
  // Another program's folder, made with mkdtemp and still in use: it takes no lock of ours.
  std::string other = (base / "gnomara-XXXXXX").string();
  ASSERT_NE(::mkdtemp(other.data()), nullptr);
  const int in_use = ::open(other.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  keep(fs::path(other) / "work" / "frame.ppm");
  // Marks of ended runs that are not a run's any more: another text, a link to the true mark, a
  // folder, a FIFO, a mark with a second name.
  const fs::path text = ended_run_folder(), linked = ended_run_folder(),
                 folder = ended_run_folder(), fifo = ended_run_folder(), hard = ended_run_folder();
  keep(text / mark, read_all(text / mark) + "x");
  fs::rename(linked / mark, elsewhere / "linked");
  fs::create_symlink(elsewhere / "linked", linked / mark);
  kept.push_back(linked / "job");
  for (const fs::path& other : {folder, fifo}) {
    fs::remove(other / mark);
    kept.push_back(other / "job");
  }
  rt::sys::make_dir(folder / mark);
  ASSERT_EQ(::mkfifo((fifo / mark).c_str(), 0600), 0);
  fs::create_hard_link(hard / mark, elsewhere / "second name");
  kept.push_back(hard / "job");
  // Copies of a run folder, the user's files added: of the ended run's (cp -r) and of the live
  // run's (cp -a, while it runs); and an ended run's folder renamed.
  const auto copy = [&](const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    keep(to / "mine.txt");
    kept.push_back(to / mark);
  };
  copy(ended_dir, base / "gnomara-keep01");
  copy(live_dir, base / "gnomara-keep03");
  const fs::path renamed = base / "gnomara-keep02";
  fs::rename(ended_run_folder(), renamed);
  kept.push_back(renamed / mark);
  write_all(base / "gnomara-File01", "x");
  kept.push_back(base / "gnomara-File01");
  fs::create_directory_symlink(elsewhere, base / "gnomara-Link01");
  kept.push_back(base / "gnomara-Link01");
  if (::geteuid() == 0) {  // a folder or a mark of another user needs the right to give it away
    const fs::path other_folder = ended_run_folder(), other_mark = ended_run_folder();
    ASSERT_EQ(::chown(other_folder.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((other_mark / mark).c_str(), 65534, 65534), 0);
    kept.push_back(other_folder / mark);
    kept.push_back(other_mark / mark);
  }

  rt::sys::remove_ended_runs();
  EXPECT_FALSE(fs::exists(fs::symlink_status(ended_dir)));
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;

  live.stop();  // now it has ended too
  ::close(in_use);
  rt::sys::remove_ended_runs();
  EXPECT_FALSE(fs::exists(fs::symlink_status(live_dir)));
  for (const fs::path& p : kept) {
    if (!p.string().starts_with(live_dir.string())) {
      EXPECT_TRUE(fs::exists(fs::symlink_status(p))) << p;
    }
  }
  fs::remove_all(base);
}

// Removing a run folder never leaves the folder's file system: a folder bind-mounted inside a
// killed run's folder (of the same file system) and a file system mounted there are left with
// all they hold, and so are the folders that hold them; the rest goes. The mounts are made in a
// mount name space of a child's own, gone with it, which needs the super-user's rights.
TEST(Sys, RemovingARunFolderLeavesWhatIsMountedInsideWithAllItHolds) {
  const fs::path base = fresh_dir(), mounted = fresh_dir();
  write_all(mounted / "keep", "x");
  rt::sys::make_dir(mounted / "sub");
  write_all(mounted / "sub" / "keep", "x");
  const TmpDirAt tmpdir(base);
  const fs::path dir = ended_run_folder();
  ASSERT_EQ(dir.parent_path(), base);
  const fs::path bound = dir / "a" / "bound", tmpfs = dir / "b" / "tmpfs";
  rt::sys::make_dir(bound);
  rt::sys::make_dir(tmpfs);
  write_all(dir / "a" / "file", "x");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Private: nothing mounted here is seen outside, and it all goes when this process ends.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(mounted.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount("tmpfs", tmpfs.c_str(), "tmpfs", 0, "size=64k") != 0)
      ::_exit(77);
    write_all(tmpfs / "keep", "x");
    rt::sys::remove_ended_runs();
    std::vector<std::string> wrong;
    for (const fs::path& p : {bound / "keep", bound / "sub" / "keep", tmpfs / "keep"})
      if (!fs::exists(p)) wrong.push_back("removed: " + p.string());
    for (const fs::path& p : {dir / "a" / "file", dir / "job"})
      if (fs::exists(p)) wrong.push_back("left: " + p.string());
    for (const std::string& w : wrong) std::fprintf(stderr, "%s\n", w.c_str());
    ::_exit(wrong.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    fs::remove_all(base);
    fs::remove_all(mounted);
    GTEST_SKIP() << "no mount name space of its own can be made here";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(mounted / "keep"));
  EXPECT_TRUE(fs::exists(mounted / "sub" / "keep"));
  EXPECT_TRUE(fs::is_directory(bound));  // the folders that held a mount stay
  fs::remove_all(base);
  fs::remove_all(mounted);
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

// No code of the project starts a shell: no system(), popen(), /bin/sh, nor the exec
// variants that fall back to a shell for scripts.
TEST(Sys, NoShellInTheCodeBase) {
  const std::regex call(
      R"((^|[^A-Za-z0-9_"'])(std::|::)?(system|popen|execlp|execvp|execvpe|posix_spawnp|wordexp)\s*\()");
  const std::string sh = std::string("/bin/") + "sh";
  std::vector<std::string> offences;
  const fs::path root = GN_SOURCE_DIR;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.rfind("build", 0) == 0 || name.front() == '.')) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".c") continue;
    std::ifstream in(it->path());
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      const std::size_t comment = line.find("//");
      const std::string code = line.substr(0, comment);
      if (std::regex_search(code, call) || code.find(sh) != std::string::npos)
        offences.push_back(it->path().string() + ":" + std::to_string(n) + ": " + line);
    }
  }
  EXPECT_TRUE(offences.empty()) << [&] {
    std::string s;
    for (const std::string& o : offences) s += o + "\n";
    return s;
  }();
}

}  // namespace

namespace {

TEST(Sys, AtomicWriteReplacesWholeOrNothingAndKeepsTheMode) {
  const fs::path dir = rt::sys::temp_dir() / "atomic";
  fs::create_directories(dir);
  const fs::path file = dir / "model.gnomara";
  const auto write_text = [](const std::string& text) {
    return [text](const fs::path& temp) {
      std::ofstream(temp) << text;
      return true;
    };
  };
  const auto read_text = [&] {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };

  const mode_t mask = ::umask(022);
  ASSERT_TRUE(rt::sys::write_atomically(file, write_text("one")));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);  // as a new file, not private to the writer
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(rt::sys::write_atomically(file, write_text("two")));
  EXPECT_EQ(read_text(), "two");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);  // a replaced file keeps its mode
  ::umask(mask);

  // A failed or throwing writer leaves the old content and no temporary behind.
  EXPECT_FALSE(rt::sys::write_atomically(file, [](const fs::path& temp) {
    std::ofstream(temp) << "half";
    return false;
  }));
  EXPECT_THROW(rt::sys::write_atomically(file, [](const fs::path&) -> bool {
    throw rt::RuntimeError("disk full");
  }), rt::RuntimeError);
  EXPECT_EQ(read_text(), "two");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace

namespace {

std::string text_of(const fs::path& p) { return read_all(p); }

std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A save through a symbolic link (or a chain of them) replaces the file the link names, beside
// which its temporary is made; the link stays a link and the file keeps its mode.
TEST(Sys, AtomicWriteThroughALinkReplacesTheFileItNames) {
  const fs::path dir = fresh_dir();
  fs::create_directories(dir / "shared");
  fs::create_directories(dir / "mine");
  const fs::path model = dir / "shared" / "model.gnomara";
  write_all(model, "old");
  fs::permissions(model, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("../shared/model.gnomara", dir / "mine" / "link.gnomara");
  fs::create_symlink(dir / "mine" / "link.gnomara", dir / "chain.gnomara");
  fs::create_symlink("shared/new.gnomara", dir / "dangling.gnomara");
  fs::create_symlink("shared", dir / "folder.gnomara");
  const auto write_text = [](const std::string& text) {
    return [text](const fs::path& temp) { return bool(std::ofstream(temp) << text); };
  };

  struct Case { fs::path through, written; const char* text; };
  for (const Case& c : {Case{dir / "mine" / "link.gnomara", model, "one"},
                        Case{dir / "chain.gnomara", model, "two"},
                        Case{dir / "dangling.gnomara", dir / "shared" / "new.gnomara", "three"}}) {
    ASSERT_TRUE(rt::sys::write_atomically(c.through, write_text(c.text))) << c.through;
    EXPECT_TRUE(fs::is_symlink(c.through)) << c.through;
    EXPECT_EQ(text_of(c.written), c.text) << c.through;
  }
  {
    rt::sys::AtomicFile out(dir / "chain.gnomara");
    ASSERT_TRUE(out.write("four") && out.commit());
  }
  EXPECT_EQ(text_of(model), "four");
  EXPECT_EQ(fs::status(model).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(fs::is_symlink(dir / "mine" / "link.gnomara"));
  EXPECT_TRUE(fs::is_symlink(dir / "chain.gnomara"));

  // A link to a folder cannot be saved to, and stays what it was.
  EXPECT_FALSE(rt::sys::write_atomically(dir / "folder.gnomara", write_text("five")));
  EXPECT_TRUE(fs::is_symlink(dir / "folder.gnomara"));
  EXPECT_TRUE(fs::is_directory(dir / "folder.gnomara"));

  // A loop of links is refused and left as it was.
  fs::create_symlink("loop2.gnomara", dir / "loop1.gnomara");
  fs::create_symlink("loop1.gnomara", dir / "loop2.gnomara");
  EXPECT_FALSE(rt::sys::write_atomically(dir / "loop1.gnomara", write_text("six")));
  EXPECT_TRUE(fs::is_symlink(dir / "loop1.gnomara"));

  // No temporary is left anywhere.
  EXPECT_EQ(entries(dir / "shared"), 2u);
  EXPECT_EQ(entries(dir / "mine"), 1u);
  EXPECT_EQ(entries(dir), 7u);
  fs::remove_all(dir);
}

// A file its user marked read-only is not replaced by an atomic save, though the rename needs
// only the folder: the super-user is refused it too. The save says why; the file, its mode and
// a link to it stay, and no temporary is left.
TEST(Sys, AtomicWriteLeavesAReadOnlyFileAsItIs) {
  const fs::path dir = fresh_dir();
  const fs::path marked = dir / "marked.gnomara";
  write_all(marked, "old");
  fs::permissions(marked, fs::perms(0444));
  fs::create_symlink("marked.gnomara", dir / "link.gnomara");
  for (const fs::path& through : {marked, dir / "link.gnomara"}) {
    SCOPED_TRACE(through);
    EXPECT_TRUE(rt::sys::read_only_file(through));
    errno = 0;
    EXPECT_FALSE(rt::sys::write_atomically(
        through, [](const fs::path& temp) { return bool(std::ofstream(temp) << "new"); }));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(rt::sys::write_failure(through, errno),
              "the file " + through.string() + " is read-only");
    {
      rt::sys::AtomicFile out(through);
      EXPECT_FALSE(out.write("new"));
      EXPECT_FALSE(out.commit());
      EXPECT_EQ(errno, EACCES);
    }
    EXPECT_EQ(text_of(marked), "old");
    EXPECT_EQ(fs::status(marked).permissions() & fs::perms::all, fs::perms(0444));
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.gnomara"));
  EXPECT_EQ(entries(dir), 2u);
  // A file its user may write, and a new one, are no read-only files.
  write_all(dir / "open.gnomara", "old");
  EXPECT_FALSE(rt::sys::read_only_file(dir / "open.gnomara"));
  EXPECT_FALSE(rt::sys::read_only_file(dir / "new.gnomara"));
  fs::permissions(marked, fs::perms(0644));
  fs::remove_all(dir);
}

// The longest name the file system takes can be saved, whatever the temporary is called.
TEST(Sys, AtomicWriteTakesTheLongestNameTheFileSystemTakes) {
  const fs::path dir = fresh_dir();
  const long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 8);
  for (long size : {longest - 8, longest - 1, longest}) {
    const fs::path file = dir / (std::string(static_cast<std::size_t>(size) - 4, 'n') + ".mat");
    ASSERT_TRUE(rt::sys::write_atomically(
        file, [](const fs::path& temp) { return bool(std::ofstream(temp) << "saved"); }))
        << size;
    EXPECT_EQ(text_of(file), "saved") << size;
    fs::remove(file);
  }
  EXPECT_EQ(entries(dir), 0u);
  fs::remove_all(dir);
}

// A copy replaces its target as every save does: a target marked read-only is refused with the
// reason and kept with its mode, a copy the disk refuses leaves the old target whole, and no
// temporary is left. A new target gets the source's mode, a replaced one keeps its own.
TEST(Sys, CopyReplacesItsTargetWholeOrNotAtAll) {
  const fs::path dir = fresh_dir();
  const fs::path source = dir / "source.db", target = dir / "target.db";
  write_all(source, std::string(256, 's'));
  fs::permissions(source, fs::perms(0750));
  rt::sys::copy_file(source, target);
  EXPECT_EQ(read_all(target), read_all(source));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0750));
  write_all(target, "old export");
  fs::permissions(target, fs::perms(0640));
  rt::sys::copy_file(source, target);
  EXPECT_EQ(read_all(target), read_all(source));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));

  const std::string cannot = "Cannot copy " + source.string() + " to " + target.string() + ": ";
  struct Case {
    const char* what;
    fs::perms mode;
    std::size_t disk;  // the bytes a file may grow to while copying (0: no bound)
    std::string reason;
  };
  for (const Case& c : {Case{"marked read-only", fs::perms(0444), 0,
                             "the file " + target.string() + " is read-only"},
                        Case{"on a full disk", fs::perms(0644), 64,
                             "cannot write " + target.string() + ": File too large"}}) {
    SCOPED_TRACE(c.what);
    write_all(target, "old export");
    fs::permissions(target, c.mode);
    try {
      std::optional<rt::testing::FileSizeLimit> disk;
      if (c.disk != 0) disk.emplace(c.disk);
      rt::sys::copy_file(source, target);
      ADD_FAILURE() << "copied";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(e.what(), cannot + c.reason);
    }
    EXPECT_EQ(read_all(target), "old export");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, c.mode);
    fs::permissions(target, fs::perms(0644));
  }
  EXPECT_EQ(entries(dir), 2u);
  fs::remove_all(dir);
}

// A replaced file keeps its owner and group: a file of a user saved by the super-user stays the
// user's, and so does the lock file the super-user makes beside it. Only the super-user can give
// a file to another user to try it.
TEST(Sys, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the super-user";
  const fs::path dir = fresh_dir();
  const fs::path file = dir / "gnomara.db";
  write_all(file, "old");
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  {
    const rt::sys::SaveLock lock(file);
    ASSERT_TRUE(lock.held());
    ASSERT_TRUE(rt::sys::write_atomically(
        file, [](const fs::path& temp) { return bool(std::ofstream(temp) << "new"); }));
  }
  EXPECT_EQ(read_all(file), "new");
  for (const fs::path& made : {file, dir / ".gnomara.db.gnomara-lock"}) {
    struct stat st{};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, 4321u) << made;
    EXPECT_EQ(st.st_gid, 4322u) << made;
  }
  fs::remove_all(dir);
}

// A file the user may not write, though its mode does not mark it read-only (another user's),
// is left as it was, and the save gives the system's reason, not "read-only". The save is made
// by a child process as the user "nobody", the file being the super-user's.
TEST(Sys, AFileTheUserMayNotWriteIsRefusedWithTheSystemsReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the super-user";
  const rt::testing::ReadOnlyFolder shared;  // reachable by every user
  fs::permissions(shared.dir(), fs::perms(0777));
  const fs::path file = shared.dir() / "gnomara.db";
  write_all(file, "the super-user's");
  fs::permissions(file, fs::perms(0644));
  const std::string refusal = "cannot write " + file.string() + ": Permission denied";
  const auto save_as_nobody = [&](int) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0)
      return false;
    rt::sys::AtomicFile out(file);
    return !out.write("nobody's") && !out.commit() &&
           rt::sys::write_failure(file, errno) == refusal;
  };
  EXPECT_TRUE(rt::testing::at_once_in_processes(1, save_as_nobody)) << "not refused: " << refusal;
  EXPECT_EQ(read_all(file), "the super-user's");
  EXPECT_FALSE(rt::sys::read_only_file(file));
}

// Saves of one file wait for each other: while one holds the lock, another, in this program or
// another, gives up after the wait with the reason; the lock of a killed holder is free at
// once. The lock file beside the file (the file a link names) is marked and stays; one of a long
// name is named by a hash.
TEST(SaveLock, SavesOfOneFileWaitForEachOther) {
  const rt::testing::SaveLockWait wait(0.1);
  const fs::path dir = fresh_dir();
  fs::create_directories(dir / "other");
  const fs::path file = dir / "gnomara.db";
  write_all(file, "db");
  fs::create_symlink("../gnomara.db", dir / "other" / "link.db");
  const std::string busy = "the file " + file.string() + " is being saved by another program";
  {
    const rt::sys::SaveLock held(file);
    ASSERT_TRUE(held.held());
    const rt::sys::SaveLock second(file);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.why(), busy);
    const rt::sys::SaveLock through(dir / "other" / "link.db");
    EXPECT_FALSE(through.held());
    const rt::sys::SaveLock another(dir / "other.db");  // another file is not kept out
    EXPECT_TRUE(another.held());
  }
  EXPECT_TRUE(rt::sys::SaveLock(file).held());
  EXPECT_EQ(read_all(dir / ".gnomara.db.gnomara-lock"),
            "A lock of gnomara: its saves of the file this one is named after wait here for each "
            "other.\n");
  EXPECT_FALSE(fs::exists(dir / "other" / ".link.db.gnomara-lock"));

  // A holder killed while it holds the lock.
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(report[0]);
    const rt::sys::SaveLock lock(file);
    if (lock.held() && ::write(report[1], "x", 1) == 1)
      for (;;) ::pause();
    ::_exit(1);
  }
  ::close(report[1]);
  char c = 0;
  const bool holds = ::read(report[0], &c, 1) == 1;
  ::close(report[0]);
  if (holds) {
    const rt::sys::SaveLock during(file);
    EXPECT_FALSE(during.held());
  }
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ASSERT_TRUE(holds);
  EXPECT_TRUE(rt::sys::SaveLock(file).held());

  // A name too long for the lock file's form.
  const long longest = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  const fs::path long_file = dir / std::string(static_cast<std::size_t>(longest), 'n');
  {
    const rt::sys::SaveLock held(long_file);
    EXPECT_TRUE(held.held());
    EXPECT_FALSE(rt::sys::SaveLock(long_file).held());
  }
  // The file, the folder, the lock files of gnomara.db, other.db and the long name.
  EXPECT_EQ(entries(dir), 5u);
  fs::remove_all(dir);
}

// A lock file that cannot be made, in a folder that takes no new file, lets the save go on: it
// fails then with its own reason, as no save can replace the file there. Something that is no
// lock file in its place is named.
TEST(SaveLock, WhatStandsInTheWayOfTheLockFile) {
  const rt::testing::SaveLockWait wait(0.1);
  const rt::testing::ReadOnlyFolder folder;
  const fs::path file = folder.dir() / "gnomara.db";
  write_all(file, "db");
  folder.lock();
  {
    const rt::testing::OrdinaryUser user;
    const rt::sys::SaveLock lock(file);
    EXPECT_TRUE(lock.held()) << lock.why();
    errno = 0;
    EXPECT_FALSE(rt::sys::write_atomically(
        file, [](const fs::path& temp) { return bool(std::ofstream(temp) << "new"); }));
    EXPECT_EQ(rt::sys::write_failure(file, errno),
              "cannot write " + file.string() + ": Permission denied");
  }
  EXPECT_EQ(entries(folder.dir()), 1u);
  EXPECT_EQ(read_all(file), "db");

  const fs::path dir = fresh_dir();
  fs::create_directory(dir / ".gnomara.db.gnomara-lock");
  const rt::sys::SaveLock lock(dir / "gnomara.db");
  EXPECT_FALSE(lock.held());
  EXPECT_EQ(lock.why(), "cannot use the lock file " + (dir / ".gnomara.db.gnomara-lock").string() +
                            " of " + (dir / "gnomara.db").string() + ": Is a directory");
  fs::remove_all(dir);
}

// The memory a read may take follows the limits the process is given.
TEST(Sys, MemoryLimitFollowsTheLimitsOfTheProcess) {
  const std::uint64_t machine = std::uint64_t(::sysconf(_SC_PHYS_PAGES)) *
                                std::uint64_t(::sysconf(_SC_PAGE_SIZE));
  const std::uint64_t before = rt::sys::memory_limit();
  EXPECT_GT(before, 0u);
  EXPECT_LE(before, machine);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_DATA, &old), 0);
  const std::uint64_t lower = machine / 4;
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < lower) GTEST_SKIP() << "limit too low";
  rlimit set = old;
  set.rlim_cur = lower;
  ASSERT_EQ(::setrlimit(RLIMIT_DATA, &set), 0);
  const std::uint64_t limited = rt::sys::memory_limit();
  ASSERT_EQ(::setrlimit(RLIMIT_DATA, &old), 0);
  EXPECT_EQ(limited, std::min(before, lower));
}

}  // namespace
