// The operating system as the program uses it: environment, a private temporary folder,
// file operations through std::filesystem and programs started with an argument vector.
// No shell is ever started. Each concern is defined in a file of its own: sys.cpp (environment,
// standard descriptors, plain file operations), runfolder.cpp (the run folder and the sweep of
// ended runs' folders), atomicfile.cpp (atomic saves and copies), savelock.cpp (the save lock),
// memory.cpp (the memory room), processes.cpp (started programs) and ending.cpp (the program's
// end, taken once, and the saves it waits for).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/fileidentity.hpp"

namespace rt::sys {

// The variable's value; nullopt when it is not set.
std::optional<std::string> getenv_opt(const std::string& name);
// The variable's value, or `fallback` when it is unset (an empty value counts as set).
std::string getenv(const std::string& name, std::string_view fallback = "");
// Sets (overwrites) the variable; throws rt::RuntimeError when the name is invalid.
void setenv(const std::string& name, const std::string& value);
void unsetenv(const std::string& name);

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is closed (a program
// started with `>&-` or `2>&-`), so that no file or connection the program opens later takes
// one of their numbers and receives its console lines. Called first thing by every program's
// entry, before anything opens a file or a connection.
void open_standard_descriptors() noexcept;

// This run's private temporary folder, its run folder ("gnomara-XXXXXX", mode 0700, made with
// mkdtemp under $TMPDIR or /tmp on first use), removed with its contents when the program exits
// normally or calls end_run. As it is made it gets a mark, a file inside that the program keeps
// locked (flock) for its whole life: the mark says it is a run folder, its lock that its
// program still runs (remove_ended_runs).
const std::filesystem::path& temp_dir();
// A fresh name in temp_dir() (no file is created): <prefix><pid>_<counter><ext>.
std::filesystem::path temp_name(std::string_view prefix = "tp", std::string_view ext = "");
// Removes the run folders that programs which have ended left in the folder temp_dir() is made
// in (killed, they could not remove theirs): a folder of our user, of the run folder's name
// shape, that carries a run's mark (a regular file of our user, not a link, of the mark's
// exact name, whose text names this folder: its name, device and inode, its birth time where
// the file system tells one, and the folder it lies in) whose lock nobody holds. A folder
// without the mark, whatever its name and content (a user's own, another program's, one of a
// version before the mark), one whose mark names no birth time where its file system tells
// one, a copy of a run folder (put back under its name too, with the removed folder's inode)
// or one moved or renamed, the folder of a program still running, another user's and a
// symbolic link are left alone; nothing is followed through a link, and nothing mounted inside
// a run folder is entered: it stays with all it holds, and so do the folders that hold it.
void remove_ended_runs();
// What a normal end of the program does with what it started, for a program about to end
// otherwise (on a signal): every program a Child started that still runs is killed with its
// process group, the run folder is removed, and what stdio still holds is flushed, as an exit
// flushes it, for at most two seconds: a console that takes nothing (a full pipe nobody reads, a
// terminal stopped by Ctrl-S) loses those lines and holds nothing up. Call it from the program's
// event loop or a thread, not from a signal handler. A program ends once: the first ending (this
// call, or a normal exit removing the run folder) runs to its end, and returns to its caller, which
// ends the process at once. A call from any other thread while it runs or after it, and a normal
// exit that comes meanwhile, wait until the process has ended: they never return. Called again by
// the same thread, it returns. It takes the end first (take_the_end), so a save under way on
// another thread runs to its end before anything is stopped or removed.
void end_run();
// Takes the program's end for the calling thread, as each ending does first: a program ends once,
// by the first of its endings (end_run, or a normal exit removing the run folder). Returns to the
// first thread that calls it once every save under way on other threads has ended (SaveUnderWay),
// and at once to that thread again; any other thread waits here for as long as the process lives
// (the first ending ends it), taking the signals that come as it would anyway, and never returns.
void take_the_end();
// A save under way on the calling thread, for as long as it lives: an ending taken on another
// thread (take_the_end) waits until it has ended, so that a program ended on a signal while it
// saves leaves the file saved whole, as a save it was not cut in leaves it. One begun on a thread
// with none under way once another thread has taken the end waits for that end and never
// returns: no save begins that the end would cut. One begun inside one under way goes on. A
// thread that comes to wait for another's end with saves under way (they cannot go on) no longer
// holds the end up. AtomicFile, write_atomically and SaveLock each hold one, so a locked save is
// one save from its lock to its rename.
class SaveUnderWay {
 public:
  SaveUnderWay();
  ~SaveUnderWay();
  SaveUnderWay(const SaveUnderWay&) = delete;
  SaveUnderWay& operator=(const SaveUnderWay&) = delete;
};

// File operations; each throws rt::RuntimeError with the path and reason on failure.
// Copies a regular file to `to` as AtomicFile writes a file: an existing `to` is replaced whole
// or not at all, keeping its mode, owner and group, and one marked read-only or that is no
// regular file is refused, as AtomicFile refuses it; a new one is made with the mode of `from`
// (the system narrowing it as for any new file, as AtomicFile says). A `from`
// that is a pipe, a device, a socket or a folder is refused at once, as RegularFile refuses it,
// and so is a copy of a file onto itself. The error reads "Cannot copy <from> to <to>:
// <reason>", the reason write_failure's for a failed write; it is a CopyError.
void copy_file(const std::filesystem::path& from, const std::filesystem::path& to);
// A failed copy_file: its reason alone, for a caller that names the files itself, and whether
// the file copied was refused as it was opened (no regular file, gone), before anything was
// written.
class CopyError : public RuntimeError {
 public:
  CopyError(const std::filesystem::path& from, const std::filesystem::path& to,
            const std::string& reason, bool source_refused)
      : RuntimeError("Cannot copy " + from.string() + " to " + to.string() + ": " + reason),
        reason_(reason),
        source_refused_(source_refused) {}
  const std::string& reason() const { return reason_; }
  bool source_refused() const { return source_refused_; }

 private:
  std::string reason_;
  bool source_refused_;
};
// Deletes a file; a missing file is not an error. Returns whether a file was removed.
bool delete_file(const std::filesystem::path& file);
// Creates the folder and missing parents; an existing folder is not an error.
void make_dir(const std::filesystem::path& dir);

// The bytes of memory this program may take: the machine's memory, or less where a limit of
// the process (its data or its address space) or of a control group that holds it says so.
std::uint64_t memory_limit();

// The bound of a memory room that leaves the least free, and so decides what may be read.
struct MemoryBound {
  enum class Kind {
    kGiven,    // none measured: a room given as its numbers alone
    kSystem,   // the machine's memory, of which the system has `free` available
    kData,     // the process's data limit
    kAddress,  // the process's address-space limit
    kGroup,    // a control group's limit
  };
  Kind kind = Kind::kGiven;
  std::uint64_t most = 0;  // the bound's own limit, in bytes
  char group[4096] = {};   // kGroup: the group's folder (/sys/fs/cgroup/...)
};

// The memory this program may take (`limit`, as memory_limit gives it) and how much of it it can
// still have (`free`): the least, over those bounds, of each bound less what is held against
// it (that bound is `tightest`). Of the machine's memory, what the system reports available
// (MemAvailable: what others hold is not to be had, the file pages it would drop are); the
// process's address space against its address-space limit, its data against its data limit;
// and each control group that holds the process (its own and those above it; version 2, or
// version 1's memory controller), its limit less what all its processes hold but the file pages
// it holds, which the system takes back before it refuses memory. Measured without allocating,
// so it can be asked when memory has run out.
struct MemoryRoom {
  std::uint64_t limit = 0;
  std::uint64_t free = 0;
  MemoryBound tightest;
};
MemoryRoom memory_room() noexcept;
// The memory still free in `room`, in words that name the bound that leaves it: "the <free> MB
// of memory left of the <most> MB of the control group <folder>", "... the system has available
// (of the computer's <most> MB)", "... left under this program's data limit of <most> MB", and so
// on.
std::string free_memory_words(const MemoryRoom& room);

// Writes `file` through a temporary file in its folder: `write` fills a file held in memory
// (named by its path; where /proc is not mounted, a private file of the run folder) and returns
// whether it succeeded; its bytes are then copied into the temporary, every write, the flush to the
// disk and the close checked, and the complete temporary is renamed over `file`. On any failure (a
// full disk, an exception, a `file` that may not be replaced, as AtomicFile says) nothing is left
// behind, an existing `file` keeps its content, and false is returned (the exception goes on) with
// the reason in errno: the system's, or the writer's own (0 when it gave none).
bool write_atomically(const std::filesystem::path& file,
                      const std::function<bool(const std::filesystem::path& temp)>& write);
// Whether `file` exists (itself or the file a link names) and its user marked it read-only:
// its mode lacks owner write. The rename that ends an atomic save would replace it all the
// same, as it needs only the folder.
bool read_only_file(const std::filesystem::path& file);
// What a failed write of `file` tells the user: "cannot write <file>: <reason>", the reason
// the system's text for `error` (an errno value; 0: the file was not written whole), or "it is
// not a regular file" for a file refused as one (EINVAL, `file` a pipe, a device or a socket);
// for a refused read-only file (EACCES, read_only_file), "the file <file> is read-only".
std::string write_failure(const std::filesystem::path& file, int error);

class SaveLock;

// A file written as write_atomically writes it, for a writer that hands over its bytes in
// pieces: they go straight into a temporary file in the folder of `file`, and commit() checks
// that every byte reached it and renames it over `file`. Without a successful commit the
// temporary is gone and `file` keeps its content; the temporary has no name until the commit
// (O_TMPFILE, where the file system has such files), so that a program killed meanwhile leaves
// nothing behind. Failures leave the reason in errno, the first kept: once a step has failed,
// every later one fails with it.
// The folder is opened once, as the save starts, and every later step acts in that folder
// through its descriptor (the look at the file, the temporary, the rename, the removal of the
// temporary): a folder on the path swapped for another meanwhile (by a user who owns one)
// changes nothing of where the save writes. When `file` is a symbolic link (or a chain of them),
// the file it names is written, in that file's folder, and the link stays; a link whose file
// does not exist yet makes that file when its folder exists (a link to a missing folder: ENOENT);
// a loop of links: ELOOP. The temporary's name does not grow with the file's, so any name the
// file system takes can be written. A replaced file keeps its mode, its owner and group where
// this process may give them (the super-user may; a user may give a file one of its own groups),
// and its extended attributes where this process may set them (its access ACL, the user's own). A
// file that may not be replaced is left as it was, nothing made beside it, every write and the
// commit failing: one that is no regular file (after links), looked at and never opened, with
// EINVAL (a named pipe, a device, a socket: the rename would put a file in its place) or EISDIR (a
// folder); one marked read-only (read_only_file) with EACCES; one this process may not write for
// another reason (its owner's, another user's) with the system's refusal. A new file is made with
// `new_mode`, by default 0666, and gets what its folder gives a new file made so, as `touch` does:
// the system takes the umask from it, or applies the folder's default ACL in its place. Where the
// temporary cannot be nameless until the commit (a file system without such files, or no /proc to
// name it by), it is named at once inside a folder of the save's own in the file's folder, which
// only this user may enter, and the commit moves it from there and removes that folder.
class AtomicFile {
 public:
  // Whether commit() waits until the bytes are on the disk (fsync of the file, and of its folder
  // after the rename), as the user's saves do. The tools' results and jobs, read at once by the
  // program that ran the tool, need not wait for the disk (kCache).
  enum class Flush { kToDisk, kCache };
  explicit AtomicFile(const std::filesystem::path& file,
                      std::optional<unsigned> new_mode = std::nullopt,
                      Flush flush = Flush::kToDisk);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // The reason of the first failure (an errno value), 0 while there is none: a file refused as
  // the save starts fails here before anything is written.
  int error() const { return error_; }
  // Appends bytes; false when the temporary could not be made or the disk refused them.
  bool write(std::string_view bytes);
  // Writes bytes over those written at `offset` (they must all have been written: EINVAL
  // otherwise); the next write() appends at the end again.
  bool write_at(std::uint64_t offset, std::string_view bytes);
  // Checks that every byte reached the file and replaces `file`; false on any failure.
  bool commit();
  // Makes commit() replace only the file `standing` names (nullopt: only put a file where none
  // stands), as the caller found it before it chose to replace it: where another program has
  // put something else there meanwhile, commit() writes nothing, fails (ECANCELED) and says so
  // (replaced_meanwhile). What stands there is looked at just before the rename, and the look and
  // the rename are one step against every other save so told of the same file, in any program:
  // both hold the file's SaveLock. Of two such saves that found the same file, the second to
  // rename is always told. Where the lock cannot be had, commit() writes nothing and fails
  // (EBUSY), with the lock's reason in lock_refusal().
  void replace_only(const std::optional<FileIdentity>& standing);
  bool replaced_meanwhile() const { return replaced_meanwhile_; }
  // Why the save lock of a save told what it replaces was not had (SaveLock::why); empty
  // otherwise.
  const std::string& lock_refusal() const { return lock_refusal_; }
  // The identity of the file commit() put in place, taken from that file itself as it was
  // written, not from what bears the name later (another program may have saved over it by
  // then); nullopt before a successful commit.
  const std::optional<FileIdentity>& identity() const { return identity_; }

 private:
  // Keeps the reason of the first failure and puts it in errno; returns false.
  bool failed(int error);
  bool make_temporary(unsigned mode);
  bool make_private_folder();
  void remove_private_folder();
  bool name_temporary();
  // Whether what stands at the name is still what replace_only was told; fails otherwise.
  bool still_standing();
  // Takes the file's save lock where replace_only asked for that look (held to the rename).
  bool lock_for_rename(std::optional<SaveLock>& lock);
  // Renames the temporary over the file, after that look where replace_only asked for it.
  bool put_in_place();
  int temp_at() const { return temp_folder_ >= 0 ? temp_folder_ : folder_; }

  // First made, last gone: the whole save, the removal of its temporary too.
  const SaveUnderWay under_way_;
  Flush flush_;
  std::filesystem::path file_;  // as the caller named it: the save lock's name
  int folder_ = -1;       // the folder the file is written in
  std::string name_;      // the file's name in it
  std::string private_;   // the name in it of a folder of the save's own; empty while none
  int temp_folder_ = -1;  // that folder, open
  std::string temp_;      // the temporary's name in its folder; empty while it has none
  int fd_ = -1;           // the temporary, open
  int error_ = 0;         // the reason of the first failure
  std::uint64_t written_ = 0;
  bool checks_standing_ = false;          // replace_only was called
  std::optional<FileIdentity> standing_;  // what it may replace
  bool replaced_meanwhile_ = false;
  std::string lock_refusal_;
  std::optional<FileIdentity> identity_;  // of the file put in place
};

// Keeps the saves of one file apart, across programs: while a SaveLock of `file` is held, every
// other SaveLock of that file, in this program or another, waits, so that a save that reads the
// file, changes it and writes it whole (AtomicFile) cannot lose what another writes meanwhile. The
// lock is an advisory lock (flock, exclusive) of the lock file beside the file (beside the file a
// symbolic link names), named after it: ".<name>.gnomara-lock" (a name too long for the file
// system: ".gnomara-lock-<hash of the name>"). The lock file is made on first use, by a user who
// may save the file, holding a line that says what it is, and left there: removing it would let two
// saves each lock a file of that name. Every user who may write the file may open it for reading
// and writing, whatever the umask of its maker: it takes the file's group where its maker may give
// it, and the file's permission bits for reading and writing (its owner's always); the user's own
// lock file is given them anew at each save. It is made whole before it takes its name (nameless,
// or under a name of its own, then linked), so that no save ever meets it half made; where a file
// can be named in no other way without replacing one (exFAT: no hard links, no rename that
// replaces nothing), it is made by its name and readied there, and a save that meets it before
// it may open it waits for it. Made for a file not yet made, it gets what the folder gives a new
// file, and its owner's reading and writing. It is locked through a descriptor opened by its own
// name, by its maker too, and open for reading and writing: a file system that gives each name of
// a file a node of its own (bindfs, ntfs-3g) keeps out with a lock only the saves that open the
// file by the same name, and one that makes flock a lock of the file's bytes (NFS) takes an
// exclusive lock on no descriptor open for reading alone. The lock dies with its holder, however
// that ends, so a killed program never blocks a later save. A lock file that cannot be made or
// reached (a folder that takes no new file, one this user may not enter, a file system that takes
// no writes) leaves the save to go on unlocked: no save can replace the file there, and the save
// then fails with its own reason. Another user's lock file that this user may not write (one the
// super-user made beside a shared file) is locked through a descriptor open for reading alone;
// one this user may not read, or one such a file system will not lock that way, leaves the save
// unlocked, as this user cannot mend it (one still empty when the wait is over, its maker having
// ended before it readied it, is named instead). So does a file system that keeps no locks (flock
// refused with ENOLCK, EOPNOTSUPP or EINVAL). The user's own lock file that it may not open for
// reading and writing (made so by hand), and any other refusal, are named and keep the save from
// going on.
class SaveLock {
 public:
  // Waits for the lock for at most save_lock_wait() seconds.
  explicit SaveLock(const std::filesystem::path& file);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  // Whether the save may go on (see above); nothing of the file may be read or written otherwise.
  bool held() const { return why_.empty(); }
  // Why it may not: "the file <file> is being saved by another program" when the lock was not
  // free within the wait, "cannot use the lock file <lock file> of <file>: <reason>" when
  // something that cannot be locked stands in its place (a folder, a link, a pipe) or the lock
  // file is refused otherwise ("Permission denied": the user's own, made unwritable).
  const std::string& why() const { return why_; }

 private:
  const SaveUnderWay under_way_;  // from the wait for the lock until the lock is given up
  int fd_ = -1;
  std::string why_;
};
// The longest a SaveLock waits, in seconds: 5, unless set otherwise (the tests shorten it).
double save_lock_wait();
void set_save_lock_wait(double seconds);

// Starts `exe` (an absolute path, not looked up in PATH) with `args` as its arguments,
// the working folder set to `workdir` for the child only (empty: ours), its standard
// output and error shared with ours; waits for it and returns its exit status (128 + the
// signal number when a signal ended it). Throws rt::RuntimeError when the program cannot
// be started (missing, not executable, bad working folder).
int run_program(const std::filesystem::path& exe, const std::vector<std::string>& args,
                const std::filesystem::path& workdir = {});

// A program started without waiting for it, for runs the user can stop. It starts as
// run_program starts a program (absolute path, argument vector, working folder for the child
// only, no shell), with its standard input empty and its standard output and error captured
// together. It leads a process group of its own, so that stopping it also stops the
// programs it started. Destroying a Child that still runs stops it.
// The program is tied to the life of its starter: the system kills it (SIGKILL) when the thread
// that made the Child ends, and with it our process, however that ends (kill -9 included). So
// a Child is made on a thread that outlives it: hg::run_tool makes the Children of its tools on
// the GUI thread, the program's main thread. The tie is the starter's: a program started
// otherwise (a tool run by hand, under nohup) is not tied to anything.
class Child {
 public:
  // Throws rt::RuntimeError when the program cannot be started.
  Child(const std::filesystem::path& exe, const std::vector<std::string>& args,
        const std::filesystem::path& workdir = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Collects output for at most `seconds` (0: what is there now) and returns the exit
  // status once the program has ended (128 + the signal number when a signal ended it).
  std::optional<int> poll(double seconds = 0);
  // Waits for the end; the exit status.
  int wait();
  // Kills the program and every program of its group, then collects the status.
  int stop();
  // Standard output and error so far, in the order written: their last lines, up to
  // kKeptOutput bytes. When more was written, a first line says how much was left out.
  std::string output() const;
  int pid() const { return pid_; }

  // What is kept of a program's output: a runaway program cannot fill our memory.
  static constexpr std::size_t kKeptOutput = std::size_t{1} << 20;

 private:
  bool read_output(int timeout_ms);
  bool reap(bool block);
  // Drops the output's first lines, keeping at most kKeptOutput bytes.
  void drop_output();

  int pid_ = -1;
  int fd_ = -1;
  std::optional<int> status_;
  std::string output_;
  std::uint64_t dropped_ = 0;  // bytes of output left out before output_
};

// Opens a file with the desktop's default application (xdg-open, started without a shell
// and not waited for). Throws rt::RuntimeError when xdg-open cannot be started.
void open_with_desktop(const std::filesystem::path& file);

// The terminal bell (BEL on standard error).
void bell();

}  // namespace rt::sys
