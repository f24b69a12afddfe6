// Helpers for the tools' end-to-end tests: a private temporary folder, job files written
// from bytes, and running a built tool with an argument vector (fork/exec, never a shell),
// its standard output captured.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gn::tools::testing {

// A folder made with mkdtemp, removed with its content at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "gntool-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_bytes(const std::filesystem::path& p, const std::vector<std::byte>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::byte> read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<char> c((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> b(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) b[i] = std::byte(static_cast<unsigned char>(c[i]));
  return b;
}

struct ToolRun {
  int status = -1;     // exit status, -1 when the program did not exit normally
  std::string output;  // everything written to standard output
};

// The argument vector of `program` run with `args`, as execv takes it.
struct ArgumentVector {
  ArgumentVector(const std::filesystem::path& program, const std::vector<std::string>& args)
      : words{program.string()} {
    words.insert(words.end(), args.begin(), args.end());
    for (auto& s : words) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
  std::vector<std::string> words;
  std::vector<char*> pointers;
};

// Runs `program` with `args` in `workdir` (the child only), capturing standard output.
inline ToolRun run_tool(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& workdir = {}) {
  ToolRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  ArgumentVector argv(program, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    if (!workdir.empty() && ::chdir(workdir.c_str()) != 0) ::_exit(127);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return run;
  }
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    run.output.append(buf, std::size_t(n));
  ::close(fds[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (WIFEXITED(st)) run.status = WEXITSTATUS(st);
  return run;
}

// Runs `program` with `args` as a shell runs it with `<&- >&- 2>&-`: its standard input, output
// and error closed. The exit status, -1 when the program did not exit normally.
inline int run_tool_without_console(const std::filesystem::path& program,
                                    const std::vector<std::string>& args) {
  ArgumentVector argv(program, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) ::close(fd);
    ::execv(argv.pointers[0], argv.pointers.data());
    ::_exit(127);
  }
  int st = 0;
  if (pid < 0 || ::waitpid(pid, &st, 0) != pid || !WIFEXITED(st)) return -1;
  return WEXITSTATUS(st);
}

// A tool run without a console writes the result a run with one writes, byte for byte but for
// its last `varying` bytes (a time): its console lines go nowhere, never into the job or the
// result that would take a closed descriptor's number.
inline void expect_same_result_without_console(const std::filesystem::path& program,
                                               const std::vector<std::string>& args,
                                               const std::filesystem::path& result,
                                               std::size_t varying = 0) {
  ASSERT_EQ(run_tool(program, args).status, 0);
  std::vector<std::byte> want = read_bytes(result);
  std::filesystem::remove(result);
  EXPECT_EQ(run_tool_without_console(program, args), 0);
  std::vector<std::byte> got = read_bytes(result);
  ASSERT_EQ(got.size(), want.size());
  ASSERT_GE(want.size(), varying);
  want.resize(want.size() - varying);
  got.resize(got.size() - varying);
  EXPECT_TRUE(got == want);
}

// Map points at extreme coordinates under one roof triangle at height 5: what once crashed
// the map tools while binning. Each case holds the points' x, y, z rows and whether the
// job must be refused as unreadable (non-finite) or computed (finite, however far).
struct ExtremePoints {
  const char* what;
  std::vector<double> xyz;
  bool refused;
};
inline std::vector<ExtremePoints> extreme_points() {
  const double inf = HUGE_VAL, nan = std::nan("");
  return {{"two points at +-1e308", {1e308, 1e308, 0, -1e308, -1e308, 0}, false},
          {"far and near", {1e308, -1e308, 1, 0.5, 0.5, 0}, false},
          {"a point at +-inf", {inf, inf, 0, -inf, -inf, 0}, true},
          {"a point at z = -inf", {1, 1, -inf, 2, 2, 0}, true},
          {"a NaN point", {nan, 1, 0}, true}};
}

}  // namespace gn::tools::testing
