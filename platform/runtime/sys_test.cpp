// The environment and the plain file operations.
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
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"

namespace fs = std::filesystem;

namespace {

using rt::testing::fresh_dir;
using rt::testing::process_state;
using rt::testing::read_all;
using rt::testing::write_text;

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

TEST(Sys, CopyDeleteMakeDir) {
  const fs::path d = fresh_dir();
  const fs::path src = d / "a.txt", dst = d / "sub" / "deeper" / "b.txt";
  write_text(src, "one");
  rt::sys::make_dir(dst.parent_path());
  rt::sys::make_dir(dst.parent_path());  // already there: fine
  rt::sys::copy_file(src, dst);
  EXPECT_EQ(read_all(dst), "one");
  write_text(src, "two");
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
