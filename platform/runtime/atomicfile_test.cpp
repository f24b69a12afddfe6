// Saves that replace a file whole or not at all, and copies made so.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/runtime/accesslists_testutil.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/readfile.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/slowrename_testutil.hpp"
#include "platform/runtime/swappedfolder_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"
#include "platform/runtime/unnamedfiles_testutil.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::acl_value;
using rt::testing::AclEntry;
using rt::testing::attribute;
using rt::testing::entries;
using rt::testing::fresh_dir;
using rt::testing::kAccessAcl;
using rt::testing::kDefaultAcl;
using rt::testing::mode_of;
using rt::testing::names_in;
using rt::testing::process_state;
using rt::testing::read_all;
using rt::testing::refuse_unnamed_files;
using rt::testing::set_attribute;
using rt::testing::write_text;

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
  EXPECT_THROW(rt::sys::write_atomically(
                   file, [](const fs::path&) -> bool { throw rt::RuntimeError("disk full"); }),
               rt::RuntimeError);
  EXPECT_EQ(read_text(), "two");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

std::string text_of(const fs::path& p) {
  return read_all(p);
}

// A save through a symbolic link (or a chain of them) replaces the file the link names, beside
// which its temporary is made; the link stays a link and the file keeps its mode.
TEST(Sys, AtomicWriteThroughALinkReplacesTheFileItNames) {
  const fs::path dir = fresh_dir();
  fs::create_directories(dir / "shared");
  fs::create_directories(dir / "mine");
  const fs::path model = dir / "shared" / "model.gnomara";
  write_text(model, "old");
  fs::permissions(model, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("../shared/model.gnomara", dir / "mine" / "link.gnomara");
  fs::create_symlink(dir / "mine" / "link.gnomara", dir / "chain.gnomara");
  fs::create_symlink("shared/new.gnomara", dir / "dangling.gnomara");
  fs::create_symlink("shared", dir / "folder.gnomara");
  const auto write_text = [](const std::string& text) {
    return [text](const fs::path& temp) { return bool(std::ofstream(temp) << text); };
  };

  struct Case {
    fs::path through, written;
    const char* text;
  };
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
  write_text(marked, "old");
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
  write_text(dir / "open.gnomara", "old");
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
    ASSERT_TRUE(rt::sys::write_atomically(file, [](const fs::path& temp) {
      return bool(std::ofstream(temp) << "saved");
    })) << size;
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
  write_text(source, std::string(256, 's'));
  fs::permissions(source, fs::perms(0750));
  rt::sys::copy_file(source, target);
  EXPECT_EQ(read_all(target), read_all(source));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0750));
  write_text(target, "old export");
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
    write_text(target, "old export");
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

// Only a regular file is replaced. A named pipe, a device node, a socket or a folder at the name
// (itself or the file a link names) is refused by every writer before anything is written, with
// the reason: it stays what it was, the pipe is never opened and no temporary is left.
TEST(Sys, ASaveOntoAPipeADeviceOrAFolderIsRefused) {
  const fs::path dir = fresh_dir();
  const fs::path source = dir / "source.db";
  write_text(source, "exported");
  const rt::testing::UnwrittenFifo fifo(dir / "pipe.db");
  fs::create_symlink("pipe.db", dir / "pipelink.db");
  // A device of our own where the super-user may make one: replacing /dev/null itself would take
  // the system's away. Another user cannot write into /dev.
  const fs::path device = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0
                              ? dir / "null"
                              : fs::path("/dev/null");
  ASSERT_TRUE(device != "/dev/null" || ::geteuid() != 0) << "no device node of the test's own";
  fs::create_symlink(device, dir / "devicelink.db");
  ASSERT_EQ(::mknod((dir / "socket.db").c_str(), S_IFSOCK | 0666, 0), 0);
  fs::create_directory(dir / "folder.db");
  const std::string not_regular = rt::sys::kNotRegularFile;
  struct Case {
    fs::path file, named;  // the name saved, and what stands there after links
    std::string reason;
  };
  for (const Case& c : {Case{fifo.path(), fifo.path(), not_regular},
                        Case{dir / "pipelink.db", fifo.path(), not_regular},
                        Case{dir / "devicelink.db", device, not_regular},
                        Case{dir / "socket.db", dir / "socket.db", not_regular},
                        Case{dir / "folder.db", dir / "folder.db", std::strerror(EISDIR)}}) {
    SCOPED_TRACE(c.file);
    const fs::file_type kind = fs::status(c.named).type();
    const std::string refused = "cannot write " + c.file.string() + ": " + c.reason;
    errno = 0;
    EXPECT_FALSE(rt::sys::write_atomically(
        c.file, [](const fs::path& temp) { return bool(std::ofstream(temp) << "new"); }));
    EXPECT_EQ(rt::sys::write_failure(c.file, errno), refused);
    {
      rt::sys::AtomicFile out(c.file);
      EXPECT_FALSE(out.write("new"));
      EXPECT_FALSE(out.commit());
      EXPECT_EQ(rt::sys::write_failure(c.file, errno), refused);
    }
    try {
      rt::sys::copy_file(source, c.file);
      ADD_FAILURE() << "copied";
    } catch (const rt::sys::CopyError& e) {
      EXPECT_EQ(e.reason(), refused);
      EXPECT_FALSE(e.source_refused());
      EXPECT_EQ(std::string(e.what()),
                "Cannot copy " + source.string() + " to " + c.file.string() + ": " + refused);
    }
    EXPECT_EQ(fs::status(c.named).type(), kind);
  }
  EXPECT_FALSE(fifo.waited_on());
  EXPECT_TRUE(fs::is_symlink(dir / "pipelink.db"));
  EXPECT_TRUE(fs::is_symlink(dir / "devicelink.db"));
  // The source, the pipe, its link, the device's link (and the device), the socket, the folder.
  EXPECT_EQ(entries(dir), device == "/dev/null" ? 6u : 7u);
  EXPECT_EQ(entries(dir / "folder.db"), 0u);
  fs::remove_all(dir);
}

// A save writes into the folder it opened, whatever is put in that folder's place meanwhile.
// The user who owns a folder on the path exchanges it for a link to a folder holding a node of
// the same name (a device the test makes where it may, a named pipe otherwise) while the save
// makes its temporary, or as it renames it: every writer replaces the file in the folder it
// opened, and so in the folder swapped away, the node stays what it was, and no temporary is
// left in either folder.
TEST(Sys, ASaveStaysInTheFolderItOpenedWhenAFolderOnThePathIsSwapped) {
  const rt::matfile::Variables variables{{"saved", rt::Value(2.0)}};
  struct Writer {
    const char* name;
    std::function<bool(const fs::path&, const fs::path& source)> save;
    std::function<bool(const fs::path&)> holds_the_save;
  };
  const auto holds_text = [](const fs::path& file) { return read_all(file) == "new"; };
  const std::vector<Writer> writers = {
      {"write_atomically",
       [](const fs::path& file, const fs::path&) {
         return rt::sys::write_atomically(file, [](const fs::path& temp) {
           const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);  // makes no file
           const bool written = fd >= 0 && ::write(fd, "new", 3) == 3;
           if (fd >= 0) ::close(fd);
           return written;
         });
       },
       holds_text},
      {"AtomicFile",
       [](const fs::path& file, const fs::path&) {
         rt::sys::AtomicFile out(file);
         return out.write("new") && out.commit();
       },
       holds_text},
      {"the MAT save",
       [&](const fs::path& file, const fs::path&) {
         rt::matfile::save(file, variables);
         return true;
       },
       [](const fs::path& file) {
         try {
           return rt::matfile::load(file).field("saved") == rt::Value(2.0);
         } catch (const rt::RuntimeError&) {
           return false;
         }
       }},
      {"copy_file",
       [](const fs::path& file, const fs::path& source) {
         rt::sys::copy_file(source, file);
         return true;
       },
       holds_text},
  };
  for (const Writer& w : writers) {
    for (const rt::testing::SaveStep step :
         {rt::testing::SaveStep::kMakesItsTemporary, rt::testing::SaveStep::kRenames}) {
      SCOPED_TRACE(std::string(w.name) + " " + rt::testing::step_name(step));
      const fs::path dir = fresh_dir();
      fs::create_directory(dir / "user");
      write_text(dir / "user" / "model", "old");
      write_text(dir / "source", "new");
      fs::create_directory(dir / "other");
      const fs::path node = dir / "other" / "model";
      if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);
      }
      const fs::file_type kind = fs::symlink_status(node).type();
      fs::create_symlink("other", dir / "swap");
      const rt::testing::SwappedSave run = rt::testing::save_with_folder_swapped(
          step, dir / "user", dir / "swap",
          [&] { return w.save(dir / "user" / "model", dir / "source"); });
      ASSERT_TRUE(run.swapped);
      EXPECT_TRUE(run.saved);
      // The folder the save opened now bears the name "swap".
      EXPECT_TRUE(fs::is_symlink(dir / "user"));
      EXPECT_TRUE(w.holds_the_save(dir / "swap" / "model"));
      EXPECT_EQ(fs::symlink_status(node).type(), kind);
      EXPECT_EQ(entries(dir / "swap"), 1u);
      EXPECT_EQ(entries(dir / "other"), 1u);
      fs::remove_all(dir);
    }
  }
}

// Where no unnamed file can be made, a save names its temporary at once, in the folder it
// opened: it saves and keeps the mode, a save given up removes its temporary from that folder
// though another was swapped for it meanwhile, a save committed after such a swap lands in it,
// and a pipe is refused with nothing made.
TEST(Sys, WhereNoUnnamedFileCanBeMadeASaveNamesItsTemporaryAtOnce) {
  const fs::path dir = fresh_dir();
  fs::create_directory(dir / "user");
  fs::create_directory(dir / "other");
  write_text(dir / "user" / "model", "old");
  fs::permissions(dir / "user" / "model", fs::perms(0640));
  fs::create_symlink("other", dir / "swap");
  const rt::testing::UnwrittenFifo fifo(dir / "pipe");
  const auto swap = [&] {
    return ::renameat2(AT_FDCWD, (dir / "user").c_str(), AT_FDCWD, (dir / "swap").c_str(),
                       RENAME_EXCHANGE) == 0;
  };
  const bool saved = rt::testing::at_once_in_processes(1, [&](int) {
    if (!refuse_unnamed_files()) return false;
    if (!rt::sys::write_atomically(dir / "user" / "model", [](const fs::path& temp) {
          return bool(std::ofstream(temp) << "new");
        }))
      return false;
    {
      rt::sys::AtomicFile given_up(dir / "user" / "model");
      if (entries(dir / "user") != 2 || !swap() || !given_up.write("lost")) return false;
    }
    rt::sys::AtomicFile out(dir / "swap" / "model");
    rt::sys::AtomicFile refused(fifo.path());
    return swap() && out.write("newer") && out.commit() && !refused.write("new") && errno == EINVAL;
  });
  EXPECT_TRUE(saved);
  EXPECT_TRUE(fs::is_symlink(dir / "swap"));
  EXPECT_EQ(read_all(dir / "user" / "model"), "newer");
  EXPECT_EQ(fs::status(dir / "user" / "model").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(entries(dir / "user"), 1u);
  EXPECT_EQ(entries(dir / "other"), 0u);
  EXPECT_EQ(entries(dir), 4u);  // user, other, swap, pipe
  EXPECT_FALSE(fifo.waited_on());
  fs::remove_all(dir);
}

// A replaced file keeps its owner and group: a file of a user saved by the super-user stays the
// user's, and so does the lock file the super-user makes beside it. Only the super-user can give
// a file to another user to try it.
TEST(Sys, AReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the super-user";
  const fs::path dir = fresh_dir();
  const fs::path file = dir / "gnomara.db";
  write_text(file, "old");
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  {
    const rt::sys::SaveLock lock(file);
    ASSERT_TRUE(lock.held());
    ASSERT_TRUE(rt::sys::write_atomically(
        file, [](const fs::path& temp) { return bool(std::ofstream(temp) << "new"); }));
  }
  EXPECT_EQ(read_all(file), "new");
  for (const fs::path& made : {file, dir / ".gnomara.db.gnomara-lock"}) {
    struct stat st {};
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
  write_text(file, "the super-user's");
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

// The writers every save of the program goes through, each saving `file` anew.
struct Writer {
  const char* what;
  std::function<bool(const fs::path& file)> save;
};
std::vector<Writer> writers(const fs::path& copied) {
  return {
      {"AtomicFile",
       [](const fs::path& f) {
         rt::sys::AtomicFile out(f);
         return out.write("new") && out.commit();
       }},
      {"write_atomically",
       [](const fs::path& f) {
         return rt::sys::write_atomically(
             f, [](const fs::path& temp) { return bool(std::ofstream(temp) << "new"); });
       }},
      {"copy_file",
       [copied](const fs::path& f) {
         rt::sys::copy_file(copied, f);
         return true;
       }},
  };
}

// A save keeps the access ACL of the file it replaces and the attributes its user set: a model
// shared with one more user (mode 640, that user may read and write, the group only read) comes
// out of every writer as it went in, its temporary nameless or made by name (NFS, in a child
// process), and the group, which could only read, may still only read. A file without an ACL
// stays without, though the folder's default ACL gives the temporary one.
TEST(Sys, ASaveKeepsTheReplacedFilesAccessListAndAttributes) {
  const fs::path dir = fresh_dir();
  const fs::path shared = dir / "shared.gnomara", plain = dir / "plain.gnomara";
  const fs::path copied = dir / "copied";
  for (const fs::path& f : {shared, plain, copied}) {
    write_text(f, "old");
    fs::permissions(f, fs::perms(0640));
  }
  const std::string acl = acl_value({{AclEntry::kOwner, 6},
                                     {AclEntry::kUser, 6, 65534},
                                     {AclEntry::kOwningGroup, 4},
                                     {AclEntry::kMask, 6},
                                     {AclEntry::kOthers, 0}});
  if (!set_attribute(shared, kAccessAcl, acl) ||
      !set_attribute(shared, "user.project", "north wing"))
    GTEST_SKIP() << "the file system keeps no ACLs or attributes of users";
  ASSERT_TRUE(set_attribute(dir, kDefaultAcl,
                            acl_value({{AclEntry::kOwner, 6},
                                       {AclEntry::kUser, 6, 65534},
                                       {AclEntry::kOwningGroup, 6},
                                       {AclEntry::kMask, 6},
                                       {AclEntry::kOthers, 4}})));
  ASSERT_EQ(mode_of(shared), 0660u);  // with an ACL, the group's bits are its mask
  const auto kept = [&] {
    return attribute(shared, kAccessAcl) == acl &&
           attribute(shared, "user.project") == "north wing" && mode_of(shared) == 0660u &&
           !attribute(plain, kAccessAcl) && mode_of(plain) == 0640u;
  };
  for (const Writer& w : writers(copied)) {
    SCOPED_TRACE(w.what);
    EXPECT_TRUE(w.save(shared) && w.save(plain));
    EXPECT_TRUE(kept()) << "mode " << std::oct << mode_of(shared) << ", ACL "
                        << (attribute(shared, kAccessAcl) == acl ? "kept" : "lost");
    EXPECT_TRUE(rt::testing::at_once_in_processes(1, [&](int) {
      return refuse_unnamed_files() && w.save(shared) && w.save(plain) && kept();
    })) << "a temporary made by name";
  }
  EXPECT_EQ(entries(dir), 3u);
  fs::remove_all(dir);
}

// A new file gets exactly what its folder gives a new file, as `touch` gets it: under umask 077,
// mode 600 in a plain folder, and in a team folder whose default ACL gives the group and one more
// user reading and writing, that ACL (mode 664). So does every writer, whether its temporary is
// nameless or made by name (in a child process), and the lock file of a file not yet made.
TEST(Sys, ANewFileGetsWhatItsFolderGivesANewFile) {
  const rt::testing::UmaskScope umask(077);
  const fs::path dir = fresh_dir();
  const fs::path copied = dir / "copied";
  write_text(copied, "copied");
  fs::permissions(copied, fs::perms(0666));  // a copy asks for the mode of its source
  struct Folder {
    const char* name;
    std::optional<std::string> default_acl;
  };
  for (const Folder& folder :
       {Folder{"plain", std::nullopt}, Folder{"team", acl_value({{AclEntry::kOwner, 6},
                                                                 {AclEntry::kUser, 6, 65534},
                                                                 {AclEntry::kOwningGroup, 6},
                                                                 {AclEntry::kMask, 6},
                                                                 {AclEntry::kOthers, 4}})}}) {
    SCOPED_TRACE(folder.name);
    const fs::path sub = dir / folder.name;
    fs::create_directory(sub);
    if (folder.default_acl && !set_attribute(sub, kDefaultAcl, *folder.default_acl))
      GTEST_SKIP() << "the file system keeps no ACLs";
    ASSERT_TRUE(rt::testing::touch(sub / "touched"));
    const mode_t mode = mode_of(sub / "touched");
    const std::optional<std::string> acl = attribute(sub / "touched", kAccessAcl);
    ASSERT_EQ(mode, folder.default_acl ? 0664u : 0600u);
    const auto as_touched = [&](const fs::path& made) {
      return mode_of(made) == mode && attribute(made, kAccessAcl) == acl;
    };
    const auto made_new = [&](const std::string& name) {
      bool all = true;
      for (const Writer& w : writers(copied)) {
        const fs::path made = sub / (name + "-" + w.what);
        all = w.save(made) && as_touched(made) && all;
      }
      const rt::sys::SaveLock lock(sub / name);
      return lock.held() && as_touched(sub / ("." + name + ".gnomara-lock")) && all;
    };
    EXPECT_TRUE(made_new("nameless"));
    EXPECT_TRUE(rt::testing::at_once_in_processes(1, [&](int) {
      return refuse_unnamed_files() && made_new("named");
    })) << "temporaries made by name";
    EXPECT_EQ(entries(sub), 9u);  // touched; 3 + 3 files; 2 lock files
  }
  fs::remove_all(dir);
}

// Where /proc is not mounted (a chroot, a small container), saves work all the same, the
// super-user's and a user's, the replaced files keeping their modes, and the lock files are made:
// the nameless temporary is named through its descriptor where the system allows that (the
// super-user), else made by name; a writer's file in memory gives way to one of the run folder.
// A save that fails names its own cause. Run in a child process, in a mount namespace of its own
// whose /proc is an empty folder; skipped where the system refuses the namespace.
TEST(Sys, WithoutProcSavesWork) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the super-user (a mount namespace)";
  (void)rt::sys::temp_name();                // the run folder, made before /proc goes
  const rt::testing::ReadOnlyFolder shared;  // reachable by every user
  fs::permissions(shared.dir(), fs::perms(0777));
  const fs::path dir = shared.dir();
  for (const char* name : {"root.gnomara", "user.gnomara"}) {
    write_text(dir / name, "old");
    fs::permissions(dir / name, fs::perms(0640));
  }
  ASSERT_EQ(::chown((dir / "user.gnomara").c_str(), 65534, 65534), 0);
  fs::create_directory(dir / "closed");  // nobody may not make files there
  const fs::path refused = dir / "closed" / "new.gnomara";
  const auto save = [](const fs::path& file, const std::string& text) {
    const rt::sys::SaveLock lock(file);
    rt::sys::AtomicFile out(file);
    return lock.held() && out.write(text) && out.commit();
  };
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      ::_exit(77);
    bool saved = ::access("/proc/self", F_OK) != 0 && save(dir / "root.gnomara", "root's") &&
                 save(dir / "root-new.gnomara", "root's") &&
                 rt::sys::write_atomically(dir / "root.gnomara", [](const fs::path& temp) {
                   return bool(std::ofstream(temp) << "written");
                 });
    saved = saved && ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
            ::setresuid(65534, 65534, 65534) == 0 && save(dir / "user.gnomara", "nobody's") &&
            save(dir / "user-new.gnomara", "nobody's");
    rt::sys::AtomicFile out(refused);
    saved = saved && !out.write("nobody's") && !out.commit() &&
            rt::sys::write_failure(refused, errno) ==
                "cannot write " + refused.string() + ": Permission denied";
    ::_exit(saved ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace to be had";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a save failed";
  EXPECT_EQ(read_all(dir / "root.gnomara"), "written");
  EXPECT_EQ(read_all(dir / "user.gnomara"), "nobody's");
  EXPECT_EQ(read_all(dir / "root-new.gnomara"), "root's");
  EXPECT_EQ(read_all(dir / "user-new.gnomara"), "nobody's");
  EXPECT_EQ(mode_of(dir / "root.gnomara"), 0640u);
  EXPECT_EQ(mode_of(dir / "user.gnomara"), 0640u);
  for (const char* name : {"root", "user", "root-new", "user-new"})
    EXPECT_TRUE(fs::is_regular_file(dir / ("." + std::string(name) + ".gnomara.gnomara-lock")))
        << name;
  EXPECT_EQ(entries(dir), 9u);  // 4 files, 4 lock files, closed: no temporary left
  EXPECT_EQ(entries(dir / "closed"), 0u);
}

// A save told which file it replaces (as its caller found it) replaces that file only: where
// another program saved over it meanwhile (a new file renamed into its place, or the same file
// written again), or made a file where none stood, that program's file stays byte for byte and
// nothing of the save is left. A file removed meanwhile is not the one found either. The save
// that goes through tells the identity of what it wrote, as the name shows it afterwards. With
// nameless temporaries and without them (NFS).
TEST(Sys, ASaveToldWhatItReplacesLeavesAnotherProgramsFileInItsPlace) {
  const fs::path dir = fresh_dir();
  const fs::path file = dir / "site.gnomara";
  const auto renamed_over = [&] {
    write_text(dir / "other", "theirs");
    fs::rename(dir / "other", file);
  };
  const auto written_again = [&] { write_text(file, "theirs, longer"); };
  const auto removed = [&] { fs::remove(file); };
  struct Case {
    const char* what;
    bool there;  // a file stands at the name when the save looks
    std::function<void()> meanwhile;
    bool replaces;
  };
  const std::vector<Case> cases = {
      {"nothing happens", true, [] {}, true},
      {"nothing stands there", false, [] {}, true},
      {"another save renamed over it", true, renamed_over, false},
      {"written again in place", true, written_again, false},
      {"made where none stood", false, written_again, false},
      {"removed", true, removed, false},
  };
  const auto save = [&](const Case& c) {
    fs::remove(file);
    if (c.there) write_text(file, "found");
    std::string theirs;
    std::optional<rt::sys::FileIdentity> written;
    {
      rt::sys::AtomicFile out(file);
      out.replace_only(rt::sys::file_identity(file));
      const bool ok = out.write("mine");
      c.meanwhile();
      theirs = fs::exists(file) ? read_all(file) : "";
      const bool committed = out.commit();
      if (!ok || committed != c.replaces || out.replaced_meanwhile() == c.replaces ||
          (!committed && errno != ECANCELED))
        return false;
      written = out.identity();
    }
    // Beside the file, the lock its look and rename took, and nothing else.
    if (!fs::is_regular_file(dir / ".site.gnomara.gnomara-lock")) return false;
    if (!c.replaces)
      return !written && (fs::exists(file) ? read_all(file) == theirs : theirs.empty()) &&
             entries(dir) == (fs::exists(file) ? 2u : 1u);
    return read_all(file) == "mine" && written == rt::sys::file_identity(file) &&
           entries(dir) == 2u;
  };
  for (const Case& c : cases) EXPECT_TRUE(save(c)) << c.what;
  EXPECT_TRUE(rt::testing::at_once_in_processes(1, [&](int) {
    if (!refuse_unnamed_files()) return false;
    for (const Case& c : cases)
      if (!save(c)) return false;
    return true;
  })) << "without nameless files";
  fs::remove_all(dir);
}

// Two saves that found one file, each told to replace only that one: the first has looked and
// is renaming (slowly, as on a busy or network disk) as the second looks and renames. The second
// waits for the first's rename and is told that the file was replaced meanwhile; the first's file
// stays. Before, both looked before either renamed, and the first replaced the second unasked.
// (The same on the FUSE file systems: FileSystems/SaveLockOnFuse.)
TEST(Sys, OfTwoSavesThatFoundOneFileTheSecondToRenameIsAlwaysTold) {
  const fs::path dir = fresh_dir(), marks = fresh_dir();
  const fs::path file = dir / "site.gnomara";
  write_text(file, "found");
  EXPECT_TRUE(rt::testing::second_save_is_told(file, marks));
  EXPECT_EQ(entries(dir), 2u);  // the file and its lock file
  fs::remove_all(dir);
  fs::remove_all(marks);
}

// Where the lock of a save told what it replaces cannot be had (another save holds it beyond the
// wait), nothing is written and the save says why.
TEST(Sys, ASaveToldWhatItReplacesThatCannotHaveTheLockWritesNothing) {
  const fs::path dir = fresh_dir();
  const fs::path file = dir / "site.gnomara";
  write_text(file, "found");
  const rt::testing::SaveLockWait shortly(0.1);
  const rt::sys::SaveLock held(file);
  ASSERT_TRUE(held.held());
  std::string why;
  std::thread([&] {
    try {
      rt::matfile::save(file, {{"x", rt::Value(1.0)}}, rt::sys::file_identity(file));
    } catch (const rt::matfile::Error& e) {
      why = e.what();
    }
  }).join();
  EXPECT_NE(why.find("the file " + file.string() + " is being saved by another program"),
            std::string::npos)
      << why;
  EXPECT_EQ(read_all(file), "found");
  EXPECT_EQ(entries(dir), 2u);
  fs::remove_all(dir);
}

// Whether the process `pid`, running `program`, has `file` open (it ended: no). Before it runs
// the program it may hold what it took over from its parent.
bool has_open(pid_t pid, const fs::path& program, const fs::path& file) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  if (fs::read_symlink(proc / "exe", ec) != fs::canonical(program)) return false;
  for (const fs::directory_entry& e : fs::directory_iterator(proc / "fd", ec)) {
    std::error_code link;
    if (fs::read_symlink(e.path(), link) == file) return true;
  }
  return false;
}

// Another program's save of a model, told what it replaces, waits for the lock that this one
// holds; killed meanwhile (a crash, SIGKILL), it leaves nothing beside the file. Before, its
// temporary was named in the file's folder before the wait, and stayed there: a whole copy of
// the model under a name of the save's own.
TEST(Sys, ASaveKilledWhileItWaitsForTheLockLeavesNothingBesideTheFile) {
  const fs::path dir = fresh_dir();
  const fs::path file = dir / "site.gnomara";
  write_text(file, "found");
  const rt::sys::SaveLock held(file);
  ASSERT_TRUE(held.held());
  const std::vector<std::string> before = names_in(dir);
  ASSERT_EQ(before.size(), 2u);  // the file and its lock file
  const fs::path lock = dir / (before[0] == "site.gnomara" ? before[1] : before[0]);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(GN_CHECKED_SAVE, GN_CHECKED_SAVE, file.c_str(), "second", nullptr);
    ::_exit(3);
  }
  ASSERT_GT(pid, 0);
  // Waiting for the lock: it holds the lock file open.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!has_open(pid, GN_CHECKED_SAVE, lock) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool waiting = has_open(pid, GN_CHECKED_SAVE, lock);
  const std::vector<std::string> waited = names_in(dir);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (waiting) {
    EXPECT_EQ(waited, before);
  } else {
    // Not seen within its wait (a machine stalled for seconds): it must have given up, refused.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  }
  EXPECT_EQ(names_in(dir), before);
  EXPECT_EQ(read_all(file), "found");
  fs::remove_all(dir);
}

}  // namespace
