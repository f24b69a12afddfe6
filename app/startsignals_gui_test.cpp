// The window programs end on SIGTERM while they still read the model given on their command
// line, before any event loop runs, as they end on it from their loop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/startupcheck.hpp"
#include "platform/runtime/heldreads_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/sys.hpp"

namespace {

namespace fs = std::filesystem;

// Starts the program of the stage `program` on `model` with its run folder in `tmp`, not
// waited for.
pid_t start(const std::string& program, const fs::path& model, const fs::path& tmp) {
  const std::string exe = (fs::path(GN_STAGE_DIR) / "bin" / program).string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const char* args[] = {exe.c_str(), model.c_str(), nullptr};
    ::execv(exe.c_str(), const_cast<char**>(args));
    ::_exit(127);
  }
  return pid;
}

// gnomara and gnomara3d still reading the model given on their command line (its reads held
// from the first on) end on SIGTERM at once, by the signal, leaving nothing in their temporary
// folder. Before, the signal waited for the event loop, which runs once the model is read and
// the windows shown: a model that took minutes to read kept the program for minutes.
TEST(ProgramStart, SigtermWhileTheFirstModelIsReadEndsTheProgram) {
  // The programs' configuration is there: a first start would tell the user it made it.
  const std::optional<std::string> was = rt::sys::getenv_opt("GNOMARA");
  rt::sys::setenv("GNOMARA", GN_STAGE_DIR);
  ASSERT_EQ(gn::createconfiggnomara(), 0);
  const fs::path home = rt::sys::temp_name("start");
  fs::create_directories(home);
  // A model larger than one read, so that the reader reads it more than once.
  const fs::path model = home / "large.gnomara";
  rt::matfile::save(model, {{"x", rt::Value::zeros({1, 200000}, rt::ClassId::Double)}});
  for (const char* program : {"gnomara", "gnomara3d"}) {
    const fs::path tmp = home / (std::string("tmp_") + program);
    fs::create_directories(tmp);
    rt::testing::HeldReads reads(model);
    if (!reads.holds()) GTEST_SKIP() << "the reads of a file cannot be held here";
    const pid_t pid = start(program, model, tmp);
    ASSERT_GT(pid, 0);
    const bool reading = reads.hold_read_of(pid, 120);
    EXPECT_TRUE(reading) << program << " did not read its model";
    // The signal comes while the read is held; the read goes on, and the next one is held.
    ::kill(pid, SIGTERM);
    reads.let_go();
    int status = 0;
    const bool ended =
        reading && rt::testing::within(30, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    EXPECT_TRUE(ended) << program << " read on";
    if (!ended) {
      reads.stop();
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << program;
    EXPECT_TRUE(fs::is_empty(tmp)) << program << ": its run folder was left";
    fs::remove_all(tmp);
  }
  fs::remove_all(home);
  if (was)
    rt::sys::setenv("GNOMARA", *was);
  else
    rt::sys::unsetenv("GNOMARA");
}

}  // namespace
