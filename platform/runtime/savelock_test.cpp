// The lock that keeps the saves of one file apart.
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

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::entries;
using rt::testing::fresh_dir;
using rt::testing::process_state;
using rt::testing::read_all;
using rt::testing::write_text;

// Saves of one file wait for each other: while one holds the lock, another, in this program or
// another, gives up after the wait with the reason; the lock of a killed holder is free at
// once. The lock file beside the file (the file a link names) is marked and stays; one of a long
// name is named by a hash.
TEST(SaveLock, SavesOfOneFileWaitForEachOther) {
  const rt::testing::SaveLockWait wait(0.1);
  const fs::path dir = fresh_dir();
  fs::create_directories(dir / "other");
  const fs::path file = dir / "gnomara.db";
  write_text(file, "db");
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
  write_text(file, "db");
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

// What a SaveLock of `file` says when a child process takes it as the user `user` (the
// super-user becomes that user; another user stays itself): "held", or why not.
std::string lock_as(const fs::path& file, uid_t user) {
  int said[2];
  if (::pipe(said) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(said[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
                             ::setresuid(user, user, user) != 0))
      ::_exit(1);
    const rt::sys::SaveLock lock(file);
    const std::string text = lock.held() ? "held" : lock.why();
    ::_exit(::write(said[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0
                                                                                            : 1);
  }
  ::close(said[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(said[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(said[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return text;
}

// A lock file of the user's own that it may not open for reading and writing (made so by hand)
// is named, for the user to mend it: the save does not go on unlocked. Another user's lock file
// (one the super-user made beside a shared file) lets the save go on, locked through a
// descriptor open for reading where this user may read it.
TEST(SaveLock, ALockFileOfTheUsersOwnThatItMayNotUseIsNamed) {
  const rt::testing::ReadOnlyFolder shared;  // reachable by every user
  const fs::path file = shared.dir() / "gnomara.db";
  const fs::path lock = shared.dir() / ".gnomara.db.gnomara-lock";
  write_text(file, "db");
  const bool root = ::geteuid() == 0;
  const uid_t user = root ? 65534 : ::geteuid();  // the super-user saves as "nobody"
  const std::string refused =
      "cannot use the lock file " + lock.string() + " of " + file.string() + ": Permission denied";
  struct Case {
    bool own;
    fs::perms mode;
    std::string said;
  };
  for (const Case& c :
       {Case{true, fs::perms(0000), refused}, Case{true, fs::perms(0444), refused},
        Case{false, fs::perms(0644), "held"}, Case{false, fs::perms(0600), "held"}}) {
    if (!c.own && !root) continue;  // only the super-user can give a file to another user
    std::ostringstream what;
    what << (c.own ? "own" : "another user's") << ", mode " << std::oct << static_cast<int>(c.mode);
    SCOPED_TRACE(what.str());
    write_text(lock, "lock");
    ASSERT_EQ(::chown(lock.c_str(), c.own ? user : 0, c.own ? user : 0), 0);
    fs::permissions(lock, c.mode);
    EXPECT_EQ(lock_as(file, user), c.said);
    fs::remove(lock);
  }
}

// The lines of the file `p`, sorted.
std::vector<std::string> sorted_lines(const fs::path& p) {
  std::istringstream in(read_all(p));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Where flock locks only a descriptor open for writing, as the NFS client does (its rule kept by
// a library preloaded into the programs), programs that save one file at once wait for each other
// all the same: every save of each is kept.
TEST(SaveLock, SavesWaitForEachOtherWhereOnlyFilesOpenForWritingLock) {
  const fs::path dir = fresh_dir();
  const fs::path file = dir / "gnomara.db";
  write_text(file, "");
  constexpr int kSaves = 60;
  const std::vector<std::string> texts{"a", "b"};
  std::vector<std::string> env{std::string("LD_PRELOAD=") + GN_NFS_FLOCK};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).substr(0, 11) != "LD_PRELOAD=") env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Each program saves `saves` times, adding the lines "<its text><number>".
  const auto save_at_once = [&](std::size_t programs, int saves) {
    std::vector<std::vector<std::string>> args;
    for (std::size_t k = 0; k < programs; ++k)
      args.push_back({GN_LOCKED_SAVES, file.string(), texts[k], std::to_string(saves)});
    std::vector<std::vector<char*>> argv;
    for (std::vector<std::string>& a : args) {
      argv.emplace_back();
      for (std::string& s : a) argv.back().push_back(s.data());
      argv.back().push_back(nullptr);
    }
    return rt::testing::at_once_in_processes(static_cast<int>(programs), [&](int k) {
      ::execve(GN_LOCKED_SAVES, argv[static_cast<std::size_t>(k)].data(), envp.data());
      return false;
    });
  };
  ASSERT_TRUE(save_at_once(1, 0)) << "flock does not keep the rule under " << GN_NFS_FLOCK;
  ASSERT_TRUE(save_at_once(texts.size(), kSaves)) << "a save failed";
  std::vector<std::string> saved;
  for (const std::string& text : texts)
    for (int i = 0; i < kSaves; ++i) saved.push_back(text + std::to_string(i));
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(sorted_lines(file), saved);
  fs::remove_all(dir);
}

}  // namespace
