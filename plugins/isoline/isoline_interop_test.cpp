// GNU Octave loads the plug-in by name and calls it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Takes the first executable octave-cli on PATH, or an empty path when there is none, which
// octave() turns into a test failure. With PATH unset only /usr/bin is searched.
fs::path findoctave() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin");
  for (std::string d; std::getline(dirs, d, ':');) {
    const fs::path p = fs::path(d) / "octave-cli";
    // An empty entry, as in "a::b", is skipped; it would otherwise become a path relative to the
    // current directory.
    if (!d.empty() && access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

// Runs octave-cli on `code` in `workdir` (an argument vector, no shell) and returns its
// standard output.
std::string octave(const std::string& code, const fs::path& workdir) {
  const fs::path exe = findoctave();
  if (exe.empty()) ADD_FAILURE() << "octave-cli not found";
  int out[2];
  // ADD_FAILURE records the failure but does not leave the function, so the empty path has to be
  // caught again here.
  if (exe.empty() || pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Only standard output goes into the pipe; standard error stays that of the test program.
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // _exit ends the forked copy without running the test program's exit handlers or writing its
    // buffered output a second time. The status 127 then fails the check in the parent.
    if (chdir(workdir.c_str()) != 0) _exit(127);
    const char* argv[] = {"octave-cli", "--no-gui",   "--norc", "--no-history",
                          "--eval",     code.c_str(), nullptr};
    execv(exe.c_str(), const_cast<char* const*>(argv));
    _exit(127);
  }
  // The parent gives up its write end, or read would never report the end of the output.
  close(out[1]);
  std::string text;
  char buf[4096];
  // The output is drained before waitpid: a child that fills the pipe blocks until someone reads,
  // so waiting first could hang both.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, buf + n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  return text;
}

// Lines "<key> <rest>" of the output.
std::map<std::string, std::string> keyed(const std::string& text) {
  // A line without a space is dropped, and of two lines with the same key the later one stays.
  std::map<std::string, std::string> m;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const auto sp = line.find(' ');
    if (sp != std::string::npos) m[line.substr(0, sp)] = line.substr(sp + 1);
  }
  return m;
}

// Stops at the first word that does not read as a number, so unexpected text shows up as a list
// that is too short.
std::vector<double> numbers(const std::string& s) {
  std::vector<double> v;
  std::stringstream in(s);
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Messages are compared by their end, which allows for any prefix put before them.
bool endswith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test gets a fresh directory as Octave's working directory, so the toto.txt written by one
// test is not added to by another.
class IsolineMex : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/isolinemexXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string run(const std::string& body) {
    const std::string plugins = std::string(GN_STAGE_DIR) + "/plugins";
    return octave("addpath('" + plugins + "'); " + body, dir);
  }
  fs::path dir;
};

// One face whose three corners all lie inside the band. Seen from the origin they are at distances
// 10, 10 and sqrt(101); n = 2 gives 5 rows for a and c and 6 rows for b.
const char* const call =
    "[a, b, c] = isoline_mex([0 0 0], 0, 0, 2, [1 2 3], [0 -10 0], [0 0 1], [10 0 10]);";

TEST_F(IsolineMex, OneTriangleComesBackInChartCoordinates) {
  const auto out = keyed(run(std::string(call) +
                             "printf('A %d %d', size(a)); printf(' %.17g', a); printf('\\n');"
                             "printf('B %d %d', size(b)); printf(' %.17g', b); printf('\\n');"
                             "printf('C %d %d', size(c)); printf(' %.17g', c); printf('\\n');"));
  // The two sizes come first, then the values column by column. Row 1 is the triangle 1 2 3, and
  // the last row holds the counts: 1 triangle, 3 points.
  EXPECT_EQ(numbers(out.at("A")),
            (std::vector<double>{5, 3, 1, 0, 0, 0, 1, 2, 0, 0, 0, 3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(numbers(out.at("C")), (std::vector<double>{5, 1, 1, 0, 0, 0, 0}));
  const std::vector<double> b = numbers(out.at("B"));
  ASSERT_EQ(b.size(), 2u + 18u);
  EXPECT_EQ(b[0], 6);
  EXPECT_EQ(b[1], 3);
  const double r3 = std::sqrt(101.0);
  // The third corner has declination asin(1 / r3), about 5.71 degrees or 0.243 of 23.5, which
  // gives about 288.01.
  const double day3 = 273.75 + 365 * std::asin(std::asin(1 / r3) * 180 / std::numbers::pi / 23.5) /
                                   (2 * std::numbers::pi);
  const std::vector<double> expected{18, 12, 18, 0,  0,  0,      273.75, 273.75, day3,
                                     0,  0,  0,  -9, -9, 1 - r3, 0,      0,      0};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(b[2 + i], expected[i], 1e-12);
}

TEST_F(IsolineMex, CountsAndBadInputsRaiseErrors) {
  // A key is printed only from its catch block, so a call that raises no error leaves its key out
  // and out.at throws.
  const auto out = keyed(
      run("try; isoline_mex(1, 2, 3, 4, 5, 6, 7); catch e; printf('E7 %s\\n', e.message); end;"
          "try; [p, q] = isoline_mex([0 0 0], 0, 0, 2, [1 2 3], [0 -10 0], [0 0 1], [10 0 10]);"
          "catch e; printf('E2 %s\\n', e.message); end;"
          "try; [p, q, r] = isoline_mex([0 0 0], 0, 0, 2, [1 2 4], [0 -10 0], [0 0 1], [10 0 10]);"
          "catch e; printf('EV %s\\n', e.message); end;"
          "try; [p, q, r] = isoline_mex([0 0 0], 0, 0, 0, [1 2 3], [0 -10 0], [0 0 1], [10 0 10]);"
          "catch e; printf('EN %s\\n', e.message); end;"
          "try; [p, q, r] = isoline_mex([0 0 0], 0, 0, 2, [1 2], [0 -10 0], [0 0 1], [10 0 10]);"
          "catch e; printf('EF %s\\n', e.message); end;"
          "try; [p, q, r] = isoline_mex([0 0 0], 0, 0, 2, [1 2 3], [0 -10 0], [0 0], [10 0 10]);"
          "catch e; printf('EY %s\\n', e.message); end;"
          "try; [p, q, r] = isoline_mex([0 0], 0, 0, 2, [1 2 3], [0 -10 0], [0 0 1], [10 0 10]);"
          "catch e; printf('EP %s\\n', e.message); end;"
          "try; [p, q, r] = isoline_mex([0 0 0], 0, 0, 2, int32([1 2 3]), [0 -10 0], [0 0 1], "
          "[10 0 10]); catch e; printf('EI %s\\n', e.message); end;"));
  EXPECT_TRUE(endswith(out.at("E7"), "Eight inputs required.")) << out.at("E7");
  EXPECT_TRUE(endswith(out.at("E2"), "Three outputs required.")) << out.at("E2");
  EXPECT_TRUE(endswith(out.at("EV"),
                       "Vertex numbers (input 5) must lie between 1 and the "
                       "number of vertices."));
  EXPECT_TRUE(endswith(out.at("EN"), "n (input 4) must be a whole number of at least 1."));
  EXPECT_TRUE(endswith(out.at("EF"), "The face table (input 5) must have three columns."));
  EXPECT_TRUE(
      endswith(out.at("EY"), "Y and Z (inputs 7 and 8) must hold as many values as X (input 6)."));
  EXPECT_TRUE(endswith(out.at("EP"), "The view point (input 1) needs three values."));
  EXPECT_TRUE(endswith(out.at("EI"), "Input 5 must be a real double array."));
}

TEST_F(IsolineMex, TraceFileIsAppendedAndNotLeftOpen) {
  // Both calls run in one Octave process, which then counts its own open descriptors whose link
  // ends in the eight characters toto.txt.
  const auto out =
      keyed(run(std::string(call) + call +
                "n = 0; fds = dir('/proc/self/fd');"
                "for i = 1:numel(fds); t = readlink(['/proc/self/fd/' fds(i).name]);"
                "if numel(t) >= 8 && strcmp(t(end-7:end), 'toto.txt'); n = n + 1; end; end;"
                "printf('OPEN %d\\n', n);"));
  EXPECT_EQ(out.at("OPEN"), "0");
  std::ifstream in(dir / "toto.txt");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 12u);  // two calls, three points, two lines each
  EXPECT_EQ(lines[0], " aa 10");
  EXPECT_EQ(lines[3], " xx 0 1 0");
  EXPECT_EQ(lines[6], " aa 10");
}

}  // namespace
