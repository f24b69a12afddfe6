// Another program's save of a file, held in its rename: it has looked at the file it replaces
// (the one standing there as it started) and renames only when told to go on, as a save on a
// busy or network disk takes its time there. Its program (checked_save) and the library that
// slows its rename (slow_rename) are the test's GN_CHECKED_SAVE and GN_SLOW_RENAME.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"

namespace rt::testing {

class SaveHeldInItsRename {
 public:
  // Starts the save of `text` over `file`, its marks made in `marks` (a folder of the test's own,
  // not the file's), and returns once it is in its rename; held() tells whether it got there.
  SaveHeldInItsRename(const std::filesystem::path& file, const std::string& text,
                      const std::filesystem::path& marks)
      : renaming_(marks / "renaming"), go_(marks / "go") {
    std::filesystem::remove(renaming_);
    std::filesystem::remove(go_);
    std::vector<std::string> args{GN_CHECKED_SAVE, file.string(), text};
    std::vector<std::string> env =
        environment_with({std::string("LD_PRELOAD=") + GN_SLOW_RENAME,
                          "GN_RENAMING=" + renaming_.string(), "GN_RENAME_GO=" + go_.string()});
    std::vector<char*> argv = pointers(args), envp = pointers(env);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(3);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && !std::filesystem::exists(renaming_) &&
           std::chrono::steady_clock::now() < end) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;  // ended before its rename
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    held_ = std::filesystem::exists(renaming_);
  }
  ~SaveHeldInItsRename() {
    go();
    (void)status();
  }
  SaveHeldInItsRename(const SaveHeldInItsRename&) = delete;
  SaveHeldInItsRename& operator=(const SaveHeldInItsRename&) = delete;

  bool held() const { return held_; }
  // Lets the rename go on.
  void go() { std::ofstream(go_).flush(); }
  // Waits for the program's end: 0 when it saved, 4 when the file was replaced meanwhile.
  int status() {
    if (pid_ > 0 && ::waitpid(pid_, &status_, 0) == pid_) pid_ = -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  std::filesystem::path renaming_, go_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool held_ = false;
};

// Two saves that found one file: another program's, held in its rename, and then this one's, told
// to replace the file it found too, given a second to go through before the other's rename goes
// on. Sound: the first saved, and the second was told that the file was replaced meanwhile and
// wrote nothing, the first's file in place.
inline ::testing::AssertionResult second_save_is_told(const std::filesystem::path& file,
                                                      const std::filesystem::path& marks) {
  SaveHeldInItsRename first(file, "first", marks);
  if (!first.held()) return ::testing::AssertionFailure() << "the first save never renamed";
  bool committed = true, told = false;
  std::atomic<bool> done{false};
  std::thread second([&] {
    rt::sys::AtomicFile save(file);
    save.replace_only(rt::sys::file_identity(file));
    committed = save.write("second") && save.commit();
    told = save.replaced_meanwhile();
    done = true;
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!done && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  first.go();
  second.join();
  const std::string held = read_all(file);
  if (first.status() != 0 || committed || !told || held != "first")
    return ::testing::AssertionFailure()
           << "first saved: " << (first.status() == 0) << ", second saved: " << committed
           << ", second told: " << told << ", the file holds \"" << held << "\"";
  return ::testing::AssertionSuccess();
}

}  // namespace rt::testing
