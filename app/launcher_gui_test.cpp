#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ui/modellink.hpp"

namespace {

namespace fs = std::filesystem;

// The words of a line of single-quoted words ('it'\''s' is one word: it's).
std::vector<std::string> quoted_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inword = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\'')
        quoted = false;
      else
        word += c;
    } else if (c == '\'') {
      quoted = inword = true;
    } else if (c == '\\' && i + 1 < line.size()) {
      word += line[++i];
      inword = true;
    } else if (c == ' ') {
      if (inword) words.push_back(word);
      word.clear();
      inword = false;
    } else {
      word += c;
      inword = true;
    }
  }
  if (inword) words.push_back(word);
  return words;
}

// The NUL-separated entries of a /proc file of a process.
std::vector<std::string> proc_entries(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == '\0') {
      out.push_back(all.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

// Starts `exe` with one argument in a private home, on our display, not waited for.
pid_t start(const std::string& exe, const std::string& arg, const fs::path& home) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("HOME", home.c_str(), 1);
    setenv("APPDATA", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    unsetenv("GNOMARA");
    const char* args[] = {exe.c_str(), arg.c_str(), nullptr};
    execv(exe.c_str(), const_cast<char**>(args));
    _exit(127);
  }
  return pid;
}

TEST(Launcher, ModelLinkLineStartsTheProgramOnTheModel) {
  const fs::path stage = fs::canonical(GN_STAGE_DIR);
  const fs::path home = fs::temp_directory_path() / ("gn_launcher_" + std::to_string(getpid()));
  fs::create_directories(home);
  const std::string model = (home / "my house's model.gnomara").string();
  struct Case {
    int itype;
    const char* program;
  };
  for (const Case& c : {Case{1, "gnomara"}, Case{3, "gnomara3d"}}) {
    const std::vector<std::string> words =
        quoted_words(gn::modellinkline(stage.string(), model, c.itype));
    ASSERT_EQ(words.size(), 2u) << c.program;
    EXPECT_EQ(words[1], model);
    const fs::path launcher = words[0];
    EXPECT_EQ(launcher.parent_path(), stage);
    ASSERT_TRUE(fs::is_regular_file(launcher)) << launcher;
    ASSERT_EQ(access(launcher.c_str(), X_OK), 0) << launcher;

    // The launcher becomes the window program of bin/, with GNOMARA set to the stage and
    // the model as its argument, and that program keeps running (its window is open).
    const pid_t pid = start(launcher.string(), model, home);
    ASSERT_GT(pid, 0);
    const fs::path want = stage / "bin" / c.program;
    fs::path exe;
    std::vector<std::string> args;
    int status = 0;
    bool ended = false;
    // The new program's arguments show a moment after its file does: the kernel switches
    // the executable before it lays out the new arguments.
    for (int i = 0; i < 500 && (exe != want || args.empty()) && !ended; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::error_code ec;
      exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
      if (exe == want) args = proc_entries(pid, "cmdline");
      ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    EXPECT_FALSE(ended) << c.program << " ended with status " << status;
    EXPECT_EQ(exe, want);
    EXPECT_EQ(args, (std::vector<std::string>{want.string(), model})) << c.program;
    const auto env = proc_entries(pid, "environ");
    EXPECT_NE(std::find(env.begin(), env.end(), "GNOMARA=" + stage.string()), env.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << c.program << " did not stay up";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  fs::remove_all(home);
}

}  // namespace
