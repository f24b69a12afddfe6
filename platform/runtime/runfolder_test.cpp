// The run folder, its mark and the sweep of ended runs' folders.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <utility>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/heldreads_testutil.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::fresh_dir;
using rt::testing::process_state;
using rt::testing::read_all;
using rt::testing::TmpDirAt;
using rt::testing::write_text;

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

// The run folder, with its mark and a job file, that a killed program left in $TMPDIR.
fs::path ended_run_folder() {
  rt::sys::Child holder(GN_RUN_FOLDER_HOLDER, {});
  const fs::path folder = held_folder(holder);
  holder.stop();
  return folder;
}

// The name of the run's mark in its run folder `dir`: what the folder holds besides the job
// file; empty when that is not one entry.
fs::path mark_of(const fs::path& dir) {
  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != "job") made.push_back(e.path().filename());
  return made.size() == 1 ? made.front() : fs::path();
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
  write_text(elsewhere / "keep", "x");
  const TmpDirAt tmpdir(base);
  rt::sys::Child ended(GN_RUN_FOLDER_HOLDER, {}), live(GN_RUN_FOLDER_HOLDER, {});
  const fs::path ended_dir = held_folder(ended), live_dir = held_folder(live);
  ASSERT_EQ(ended_dir.parent_path(), base) << ended.output();
  ASSERT_EQ(live_dir.parent_path(), base) << live.output();
  ended.stop();  // killed: its folder stays behind
  const fs::path mark = mark_of(ended_dir);
  ASSERT_FALSE(mark.empty());
  rt::sys::make_dir(ended_dir / "sub" / "deeper");
  fs::create_directory_symlink(elsewhere, ended_dir / "sub" / "link");

  std::vector<fs::path> kept{elsewhere / "keep", live_dir / "job"};
  const auto keep = [&](const fs::path& file, const std::string& text = "x") {
    rt::sys::make_dir(file.parent_path());
    write_text(file, text);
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
  write_text(base / "gnomara-File01", "x");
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

// When the file `p` was made (seconds, nanoseconds), where its file system tells it.
std::optional<std::pair<std::int64_t, std::uint32_t>> birth_of(const fs::path& p) {
  struct statx sx {};
  if (::statx(AT_FDCWD, p.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 ||
      !(sx.stx_mask & STATX_BTIME))
    return std::nullopt;
  return std::pair{std::int64_t{sx.stx_btime.tv_sec}, std::uint32_t{sx.stx_btime.tv_nsec}};
}

ino_t inode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A run folder copied away (cp -a) while its program ran, and copied back under its name after
// the next start removed the killed run's folder, is the user's copy: the next start leaves it
// with all it holds, even where the copy got the removed folder's inode, as ext4 often gives it
// (here the copy's mark is made to name the copy's inode, so that the copy always looks so). A
// killed run's folder whose mark names no birth time (a mark of the version before) where the
// file system tells one stays too: nothing tells it from such a copy.
TEST(Sys, ARunFolderCopiedBackUnderItsNameStaysWithAllItHolds) {
  const fs::path base = fresh_dir(), away = fresh_dir();
  if (!birth_of(base)) {
    fs::remove_all(base);
    fs::remove_all(away);
    GTEST_SKIP() << "the file system of " << base << " tells no birth times";
  }
  const TmpDirAt tmpdir(base);
  const auto copy_all = [](const fs::path& from, const fs::path& to) {
    return rt::sys::run_program("/bin/cp", {"-a", from.string(), to.string()});
  };
  const fs::path dir = ended_run_folder();
  const fs::path mark = mark_of(dir);
  ASSERT_FALSE(mark.empty());
  // Folders are stamped by a clock of coarse steps (milliseconds): a user's copy comes back
  // later than the step its run folder was made in.
  ASSERT_TRUE(rt::testing::within(5, [&, born = birth_of(dir)] {
    rt::sys::make_dir(away / "probe");
    const bool later = birth_of(away / "probe") != born;
    fs::remove(away / "probe");
    return later;
  }));
  ASSERT_EQ(copy_all(dir, away / "copy"), 0);
  const ino_t removed = inode_of(dir);
  rt::sys::remove_ended_runs();
  ASSERT_FALSE(fs::exists(fs::symlink_status(dir)));
  ASSERT_EQ(copy_all(away / "copy", dir), 0);
  const std::string inode = " inode " + std::to_string(removed) + ",";
  std::string text = read_all(dir / mark);
  const std::size_t at = text.find(inode);
  ASSERT_NE(at, std::string::npos) << text;
  write_text(dir / mark,
             text.replace(at, inode.size(), " inode " + std::to_string(inode_of(dir)) + ","));
  write_text(dir / "mine.txt", "x");
  const fs::path before = ended_run_folder();
  write_text(before / mark,
             std::regex_replace(read_all(before / mark), std::regex(", born [0-9]+\\.[0-9]+"), ""));

  rt::sys::remove_ended_runs();
  for (const fs::path& p :
       {dir / mark, dir / "job", dir / "mine.txt", before / mark, before / "job"})
    EXPECT_TRUE(fs::exists(p)) << p;
  fs::remove_all(base);
  fs::remove_all(away);
}

// On a file system that tells no birth times (ramfs), a killed run's folder is known by its
// name and place alone, and still goes. The file system is mounted in a mount name space of a
// child's own, gone with it, which needs the super-user's rights.
TEST(Sys, RemovesAnEndedRunsFolderWhereNoBirthTimeIsTold) {
  const fs::path base = fresh_dir();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("ramfs", base.c_str(), "ramfs", 0, nullptr) != 0)
      ::_exit(77);
    if (birth_of(base)) ::_exit(78);
    const TmpDirAt tmpdir(base);
    const fs::path dir = ended_run_folder();
    const bool made = fs::exists(dir / "job");
    rt::sys::remove_ended_runs();
    ::_exit(made && !fs::exists(fs::symlink_status(dir)) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  fs::remove_all(base);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no mount name space of its own can be made here";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 78)
    GTEST_SKIP() << "ramfs tells birth times here";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Removing a run folder never leaves the folder's file system: a folder bind-mounted inside a
// killed run's folder (of the same file system) and a file system mounted there are left with
// all they hold, and so are the folders that hold them; the rest goes. The mounts are made in a
// mount name space of a child's own, gone with it, which needs the super-user's rights.
TEST(Sys, RemovingARunFolderLeavesWhatIsMountedInsideWithAllItHolds) {
  const fs::path base = fresh_dir(), mounted = fresh_dir();
  write_text(mounted / "keep", "x");
  rt::sys::make_dir(mounted / "sub");
  write_text(mounted / "sub" / "keep", "x");
  const TmpDirAt tmpdir(base);
  const fs::path dir = ended_run_folder();
  ASSERT_EQ(dir.parent_path(), base);
  const fs::path bound = dir / "a" / "bound", tmpfs = dir / "b" / "tmpfs";
  rt::sys::make_dir(bound);
  rt::sys::make_dir(tmpfs);
  write_text(dir / "a" / "file", "x");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Private: nothing mounted here is seen outside, and it all goes when this process ends.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(mounted.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount("tmpfs", tmpfs.c_str(), "tmpfs", 0, "size=64k") != 0)
      ::_exit(77);
    write_text(tmpfs / "keep", "x");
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

// A program ends once, whatever ends it from other threads meanwhile. A program's ending
// (end_run, as a signal's reader calls it) is held while it removes the run folder (its listing
// of a folder inside); a second one begins on another thread, as a second signal's reader or
// the program's normal exit would: it waits for the first, which runs to its end and ends the
// program with its own status, the run folder gone. Before, the second found the folder being
// removed, went on and ended the program first by its own status, the folder half removed.
TEST(Sys, AProgramEndsOnceWhateverEndsItFromAnotherThread) {
  for (const char* second : {"end_run", "exit"}) {
    const fs::path base = fresh_dir();
    const TmpDirAt tmpdir(base);
    rt::sys::Child program(GN_TWO_ENDINGS, {second});
    const fs::path dir = held_folder(program);
    ASSERT_EQ(dir.parent_path(), base) << program.output();
    rt::testing::HeldReads listings(dir / "work");
    if (!listings.holds()) {
      fs::remove_all(base);
      GTEST_SKIP() << "the listings of a folder cannot be held here";
    }
    ::kill(program.pid(), SIGUSR1);
    ASSERT_TRUE(listings.hold_read_of(program.pid(), 60)) << second;
    ::kill(program.pid(), SIGUSR2);
    // The second ending ends the program, or waits for the first.
    EXPECT_TRUE(rt::testing::within(60, [&] {
      return program.poll(0.01) || rt::testing::a_thread_waits_in(program.pid(), SYS_rt_sigsuspend);
    })) << second;
    listings.stop();
    EXPECT_TRUE(rt::testing::within(60, [&] { return program.poll(0.01).has_value(); })) << second;
    EXPECT_EQ(program.stop(), 0) << second << ": ended by the second ending";
    std::string left;
    for (const auto& e : fs::recursive_directory_iterator(base)) left += " " + e.path().string();
    EXPECT_TRUE(left.empty()) << second << ": left" << left;
    fs::remove_all(base);
  }
}

}  // namespace
