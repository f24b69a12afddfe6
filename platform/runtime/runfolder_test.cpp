// The run folder, its mark and the sweep of ended runs' folders.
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
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::fresh_dir;
using rt::testing::process_state;
using rt::testing::read_all;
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
  write_text(elsewhere / "keep", "x");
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


}  // namespace
