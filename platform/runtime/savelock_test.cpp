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

}  // namespace
