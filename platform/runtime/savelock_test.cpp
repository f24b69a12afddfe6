// The lock that keeps the saves of one file apart.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <sys/file.h>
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
#include "platform/runtime/fusemount_testutil.hpp"
#include "platform/runtime/linesaves_testutil.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/slowrename_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"
#include "platform/runtime/unnamedfiles_testutil.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::entries;
using rt::testing::environment_with;
using rt::testing::fresh_dir;
using rt::testing::pointers;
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
  std::vector<std::string> env = environment_with({std::string("LD_PRELOAD=") + GN_NFS_FLOCK});
  std::vector<char*> envp = pointers(env);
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

// Where no nameless file can be made (NFS), the lock file takes its name only when it is ready:
// made under a name of its own, shared and marked, then linked to its name, so that no other
// save meets it half made (one that could not open it went on unlocked, and a save was lost). A
// first save in a program whose nameless files the system refuses, with a library preloaded
// that ends it should the lock file be marked after it took its name; the lock file is then
// marked, shared as the file is, and alone beside the file.
TEST(SaveLock, ALockFileTakesItsNameOnlyWhenItIsReady) {
  const fs::path dir = fresh_dir();
  const fs::path file = dir / "gnomara.db", lock = dir / ".gnomara.db.gnomara-lock";
  write_text(file, "");
  fs::permissions(file, fs::perms(0660));
  std::vector<std::string> env =
      environment_with({std::string("LD_PRELOAD=") + GN_NFS_FLOCK + ":" + GN_LOCK_WATCH,
                        "GN_WATCHED_LOCK=" + lock.string()});
  std::vector<std::string> args{GN_LOCKED_SAVES, file.string(), "a", "1"};
  int status = -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::umask(077);
    if (rt::testing::refuse_unnamed_files())
      ::execve(GN_LOCKED_SAVES, pointers(args).data(), pointers(env).data());
    ::_exit(3);
  }
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 4) << "the lock file was marked after it took its name";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_all(file), "a0\n");
  EXPECT_EQ(read_all(lock).substr(0, 17), "A lock of gnomara");
  EXPECT_EQ(fs::status(lock).permissions() & fs::perms::all, fs::perms(0660));
  EXPECT_EQ(entries(dir), 2u);
  fs::remove_all(dir);
}

// A user a child process of the test becomes (only the super-user may): its id, which is also
// the id of its own group, the groups it is a member of besides, and its umask.
struct User {
  uid_t id;
  std::vector<gid_t> groups;
  mode_t umask = 022;
};

// Becomes `user` in this (child) process; whether it did.
bool become(const User& user) {
  ::umask(user.umask);
  return ::setgroups(user.groups.size(), user.groups.data()) == 0 &&
         ::setresgid(user.id, user.id, user.id) == 0 && ::setresuid(user.id, user.id, user.id) == 0;
}

// Reads what a child process says on `fd` until it closes its end (or ends), and closes `fd`.
std::string said_on(int fd) {
  std::string text;
  char buf[256];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  ::close(fd);
  return text;
}

// What a SaveLock of `file` says in a child process that runs as `user`: "held", or why not;
// then, with "writable", whether the user may open the lock file `lock` for reading and writing,
// as a file system that locks only files open for writing (NFS) needs.
std::string lock_as_user(const fs::path& file, const User& user, const fs::path& lock = {}) {
  int said[2];
  if (::pipe(said) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(said[0]);
    if (!become(user)) ::_exit(1);
    std::string text;
    {
      const rt::sys::SaveLock taken(file);
      text = taken.held() ? "held" : taken.why();
    }
    if (!lock.empty()) {
      const int fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
      text += fd >= 0 ? ", writable" : ", not writable";
    }
    ::_exit(::write(said[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
  }
  ::close(said[1]);  // only the child holds its end: however it ends, the read ends
  const std::string text = pid > 0 ? said_on(said[0]) : "no child";
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return text;
}

// A child process, running as `user`, that holds the lock of `file` while this lives.
class HeldAs {
 public:
  HeldAs(const fs::path& file, const User& user) {
    int said[2];
    if (::pipe(said) != 0 || ::pipe(go_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(said[0]);
      ::close(go_[1]);
      if (!become(user)) ::_exit(1);
      const rt::sys::SaveLock lock(file);
      const std::string text = lock.held() ? "held" : lock.why();
      const bool told = ::write(said[1], text.data(), text.size()) == ssize_t(text.size());
      ::close(said[1]);
      char c;
      while (told && ::read(go_[0], &c, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(said[1]);
    ::close(go_[0]);
    said_ = pid_ > 0 ? said_on(said[0]) : "no child";
  }
  ~HeldAs() {
    ::close(go_[1]);  // the holder's wait ends: it lets the lock go
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  HeldAs(const HeldAs&) = delete;
  HeldAs& operator=(const HeldAs&) = delete;
  // What its SaveLock said: "held", or why not.
  const std::string& said() const { return said_; }

 private:
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
  std::string said_;
};

// An id from `from` on that names neither a user nor a group of this system.
unsigned unused_id(unsigned from) {
  while (::getpwuid(from) != nullptr || ::getgrgid(from) != nullptr) ++from;
  return from;
}

// Two users of a group share a file (mode 660, the group's, in a folder whose new files take
// a group) and save it. The first saver makes the lock file under its umask; whatever that is,
// the lock file takes the file's group and mode (its group's reading and writing), so the other
// may open it for reading and writing (which NFS needs) and a save of the other waits while the
// first holds the lock; the maker may use its own lock file again. In a folder of another group,
// the lock file gets the file's group too; one an earlier version left private to its maker is
// shared at the maker's next save. A user who may not write the file makes no lock file.
TEST(SaveLock, EveryUserWhoMayWriteTheFileMayLockIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the super-user can save as two users of one group";
  const rt::testing::SaveLockWait wait(0.1);
  const gid_t group = unused_id(61000), folders = unused_id(group + 1);
  const uid_t first = unused_id(folders + 1), second = unused_id(first + 1);
  struct Case {
    mode_t umask;  // the first saver's
    gid_t folder;  // the folder's group, which its new files take
    bool left;     // a lock file of the first saver's, mode 600, is there already
    const char* name;
  };
  for (const Case& c : {Case{077, group, false, "umask 077"}, Case{022, group, false, "umask 022"},
                        Case{0277, group, false, "umask 0277"},
                        Case{077, folders, false, "umask 077, a folder of another group"},
                        Case{022, group, true, "a lock file left mode 600"}}) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fresh_dir() / "shared";
    fs::create_directory(dir);
    const rt::testing::ReachableByAll reachable(dir);
    ASSERT_EQ(::chown(dir.c_str(), 0, c.folder), 0);
    ASSERT_EQ(::chmod(dir.c_str(), c.folder == group ? 02770 : 02777), 0);
    const fs::path file = dir / "gnomara.db", lock = dir / ".gnomara.db.gnomara-lock";
    write_text(file, "db");
    ASSERT_EQ(::chown(file.c_str(), first, group), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    const User maker{first, {group, folders}, c.umask}, other{second, {group}};
    if (c.left) {
      write_text(lock, "lock");
      ASSERT_EQ(::chown(lock.c_str(), first, group), 0);
      ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
    }
    {
      const HeldAs held(file, maker);
      ASSERT_EQ(held.said(), "held");
      EXPECT_EQ(lock_as_user(file, other, lock),
                "the file " + file.string() + " is being saved by another program, writable");
    }
    struct stat st {};
    ASSERT_EQ(::stat(lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(lock_as_user(file, other), "held");
    EXPECT_EQ(lock_as_user(file, maker), "held");
    // A member that may only read the file.
    fs::remove(lock);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(lock_as_user(file, other), "held");
    EXPECT_FALSE(fs::exists(fs::symlink_status(lock)));
    fs::remove_all(dir.parent_path());
  }
}

// A lock file made by its name (where the file system can name a file in no other way without
// replacing one: exfat-fuse) is readied after it took it, so a save of another user may meet it
// before it may open it: empty, not yet shared. That save waits for it, and then for its maker's
// save, rather than going on unlocked; one never readied (its maker ended first) is named once
// the wait is over.
TEST(SaveLock, ASaveThatMeetsALockFileBeingReadiedWaitsForIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the super-user can make a lock file of another user";
  const rt::testing::ReadOnlyFolder shared;  // reachable by every user
  const fs::path file = shared.dir() / "gnomara.db",
                 lock = shared.dir() / ".gnomara.db.gnomara-lock";
  write_text(file, "db");
  fs::permissions(file, fs::perms(0666));
  const User other{65534, {}};
  write_text(lock, "");  // the super-user's, as its maker made it, before it shared it
  fs::permissions(lock, fs::perms(0600));
  {
    const rt::testing::SaveLockWait wait(0.1);
    EXPECT_EQ(lock_as_user(file, other), "cannot use the lock file " + lock.string() + " of " +
                                             file.string() + ": Permission denied");
  }

  const rt::testing::SaveLockWait wait(60);
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(said[0]);
    if (!become(other)) ::_exit(1);
    const rt::sys::SaveLock taken(file);
    const std::string text = taken.held() ? "held" : taken.why();
    ::_exit(::write(said[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1);
  }
  ::close(said[1]);
  // Its only sleep is its wait for the lock file: it has met it empty (or given up on it).
  for (char state; (state = rt::testing::process_state(pid)) != 'S' && state != 'Z' && state != 0;)
    ::sched_yield();
  // The maker readies it, holding the lock for its save (the child ends whatever fails here).
  const int maker = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(::flock(maker, LOCK_EX), 0);
  EXPECT_EQ(::fchmod(maker, 0666), 0);
  const std::string mark = "A lock of gnomara\n";
  EXPECT_EQ(::write(maker, mark.data(), mark.size()), ssize_t(mark.size()));
  pollfd answer{said[0], POLLIN, 0};
  EXPECT_EQ(::poll(&answer, 1, 0), 0) << "the save went on while its maker held the lock";
  ::close(maker);
  EXPECT_EQ(said_on(said[0]), "held");
  ::waitpid(pid, nullptr, 0);
}

// Each FUSE file system users keep shared files on, mounted by the test.
class SaveLockOnFuse : public ::testing::TestWithParam<std::string> {};

// On the FUSE file systems users share files on, a save's lock keeps every other save of the
// file out, the first save's (the one that makes the lock file) too, and a lock that says it is
// held is held: bindfs and ntfs-3g give each name of a file a node of its own, so a lock taken
// through the name the lock file was made under kept out no one who opened it by its own; on
// exfat-fuse, which has neither hard links nor a rename that replaces nothing, the lock file was
// never made and every save went on unlocked, saying it held. Two programs that save one file at
// once, from its first save on, keep every change, round after round.
TEST_P(SaveLockOnFuse, SavesWaitForEachOther) {
  const rt::testing::FuseMount mount(GetParam());
  if (!mount.mounted()) GTEST_SKIP() << mount.why();
  const fs::path dir = mount.dir() / "team";
  fs::create_directory(dir);
  const fs::path file = dir / "gnomara.db";
  {
    const rt::testing::SaveLockWait wait(0.1);
    const rt::sys::SaveLock first(file);
    ASSERT_TRUE(first.held()) << first.why();
    const rt::sys::SaveLock second(file);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.why(), "the file " + file.string() + " is being saved by another program");
  }
  EXPECT_EQ(read_all(dir / ".gnomara.db.gnomara-lock").substr(0, 17), "A lock of gnomara");
  EXPECT_EQ(entries(dir), 1u);  // the lock file alone: nothing was saved

  constexpr int kRounds = 10, kSaves = 4;
  const rt::testing::SaveLockWait wait(60);  // none gives up on a busy machine
  std::vector<std::string> saved;
  for (const char* text : {"a", "b"})
    for (int i = 0; i < kSaves; ++i) saved.push_back(text + std::to_string(i));
  std::sort(saved.begin(), saved.end());
  for (int round = 0; round < kRounds; ++round) {
    const fs::path team = dir / ("team" + std::to_string(round) + ".db");
    ASSERT_TRUE(rt::testing::at_once_in_processes(2, [&](int k) {
      for (int i = 0; i < kSaves; ++i)
        if (!rt::testing::save_line(team, (k == 0 ? "a" : "b") + std::to_string(i))) return false;
      return true;
    })) << "a save failed";
    EXPECT_EQ(sorted_lines(team), saved) << "round " << round;
  }
}

// Two saves of one file on a FUSE file system, each told to replace the file it found: the
// second to rename is told that the file was replaced meanwhile, however slow the first's rename.
TEST_P(SaveLockOnFuse, OfTwoSavesThatFoundOneFileTheSecondToRenameIsTold) {
  const rt::testing::FuseMount mount(GetParam());
  if (!mount.mounted()) GTEST_SKIP() << mount.why();
  const fs::path dir = mount.dir() / "team", marks = fresh_dir();
  fs::create_directory(dir);
  const fs::path file = dir / "site.gnomara";
  write_text(file, "found");
  EXPECT_TRUE(rt::testing::second_save_is_told(file, marks));
  fs::remove_all(marks);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, SaveLockOnFuse,
                         ::testing::ValuesIn(rt::testing::fuse_file_systems()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
