// The main of every test program. The tests run in folders of the run's own: a home, the
// desktop's configuration, cache, data and runtime folders and a temporary folder, made
// afresh under $TMPDIR (or /tmp) and removed when the run ends. What a test, or the toolkit
// under it, writes (a file dialog's history, shader caches, scratch files) never lands in
// the user's folders nor stays behind.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class RunFolders {
 public:
  RunFolders() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        ((tmp && *tmp ? fs::path(tmp) : fs::path("/tmp")) / "gn_run_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;  // the tests run in the folders they were given
    root_ = pattern;
    // Without XAUTHORITY, X clients read the display's key from the home folder.
    const char* home = std::getenv("HOME");
    if (!std::getenv("XAUTHORITY") && home && fs::exists(fs::path(home) / ".Xauthority"))
      ::setenv("XAUTHORITY", (fs::path(home) / ".Xauthority").c_str(), 1);
    use("HOME", "home");
    use("XDG_CONFIG_HOME", "home/.config");
    use("XDG_CACHE_HOME", "home/.cache");
    use("XDG_DATA_HOME", "home/.local/share");
    use("XDG_RUNTIME_DIR", "runtime");
    use("TMPDIR", "tmp");
  }
  ~RunFolders() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }
  RunFolders(const RunFolders&) = delete;
  RunFolders& operator=(const RunFolders&) = delete;

 private:
  // Points `variable` at a fresh folder `name` of the run, readable by its owner only (as the
  // runtime folder must be).
  void use(const char* variable, const char* name) {
    const fs::path dir = root_ / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    ::setenv(variable, dir.c_str(), 1);
  }
  fs::path root_;
};

}  // namespace

int main(int argc, char** argv) {
  const RunFolders folders;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
