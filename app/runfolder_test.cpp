// When the run's temporary folder cannot be made ($TMPDIR full or read-only), each tool run that
// needs it fails and says so in its own box, naming the folder and the system's reason, and what
// asked for the run goes on: a model opens all the same. When it can be made but takes no byte
// (a full $TMPDIR), each box names the file it could not write and the system's reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "app/startup.hpp"
#include "maps/sunmapdriver.hpp"
#include "maps/tooljob.hpp"
#include "projections/perspectivewindow.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "stlimport/stlconvert.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// A folder in which no folder can be made, not even by the super-user: for the super-user a
// read-only file system of its own, else a folder without write permission. Removed at the end.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(fs::path dir) : dir_(std::move(dir)) {
    fs::create_directories(dir_);
    if (::geteuid() == 0)
      mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    else
      fs::permissions(dir_, fs::perms(0555));
  }
  ~UnwritableFolder() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::permissions(dir_, fs::perms(0755), ec);
    fs::remove_all(dir_, ec);
  }
  UnwritableFolder(const UnwritableFolder&) = delete;
  UnwritableFolder& operator=(const UnwritableFolder&) = delete;
  const fs::path& dir() const { return dir_; }
  // The system's reason for refusing a new folder in it; empty when it takes one.
  std::string refusal() const {
    const fs::path probe = dir_ / "probe";
    if (::mkdir(probe.c_str(), 0700) == 0) {
      ::rmdir(probe.c_str());
      return {};
    }
    return std::strerror(errno);
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

// A folder on a small file system of its own, filled up: folders and empty files can be made in
// it, but no byte can be written. Only the super-user can mount one. Removed at the end.
class FullFolder {
 public:
  explicit FullFolder(fs::path dir) : dir_(std::move(dir)) {
    fs::create_directories(dir_);
    if (::geteuid() != 0) return;
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
    const int fd = ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(4096, 'x');
    while (mounted_ && fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }
  ~FullFolder() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  FullFolder(const FullFolder&) = delete;
  FullFolder& operator=(const FullFolder&) = delete;
  const fs::path& dir() const { return dir_; }
  // Whether a folder and a file can be made in it but no byte written to the file.
  bool full() const {
    const fs::path folder = dir_ / "probe", file = folder / "file";
    if (!mounted_ || ::mkdir(folder.c_str(), 0700) != 0) return false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const bool full = fd >= 0 && ::write(fd, "x", 1) < 0 && errno == ENOSPC;
    if (fd >= 0) ::close(fd);
    ::unlink(file.c_str());
    ::rmdir(folder.c_str());
    return full;
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
};

// The environment variables that tell the test's second process what the first one prepared.
constexpr const char* kModel = "GN_NOFOLDER_MODEL";
constexpr const char* kStl = "GN_NOFOLDER_STL";
constexpr const char* kTmp = "GN_NOFOLDER_TMPDIR";
constexpr const char* kReason = "GN_NOFOLDER_REASON";

// The second process of a test, whose run folder is not made yet: a main window with its
// configuration, $TMPDIR set to the folder the first process prepared; the boxes that come up,
// each read and closed as it comes, and what went wrong. end() says that and ends the process,
// with 0 when nothing did.
class SecondRun {
 public:
  explicit SecondRun(std::vector<std::string>& wrong) : wrong_(wrong) {
    env_.set("GNOMARA", GN_STAGE_DIR);
    expect(gn::createconfiggnomara() == 0, "no configuration");
    gn::register_gnomara();
    gn::install_mainwindow_defaults();  // what an opened model's keys are checked against
    fig_ = gn::createmainwindow();
    env_.set("TMPDIR", std::getenv(kTmp));
  }
  hg::Handle fig() const { return fig_; }
  void expect(bool ok, const std::string& what) {
    if (!ok) wrong_.push_back(what);
  }
  // The next box that comes up is read and closed.
  void closebox() {
    app_.whenWaiting([this] {
      const hg::Handle box = app_.byTag("MessageBox");
      boxes_.push_back(gn::testing::boxtext(box));
      app_.key(hg::ancestor_figure(box), 13);
    });
  }
  // One box came up since the last step, and it said `message`.
  void saidonce(const std::string& step, const std::string& message) {
    expect(boxes_.size() == 1 && boxes_[0] == gn::testing::asboxed(message),
           step + ": boxes [" + (boxes_.empty() ? "" : boxes_[0]) + "], " +
               std::to_string(boxes_.size()) + " of them; wanted [" + message + "]");
    boxes_.clear();
  }
  // Opens the model of the first process (its sky mask needs the mask tool), then reads its STL
  // file, each with a box that says `modelsays` and `stlsays`.
  void openandread(const std::string& modelsays, const std::string& stlsays) {
    closebox();
    ::testing::internal::CaptureStdout();
    const double status = gn::gnomaraopen(fig_, std::getenv(kModel));
    ::testing::internal::GetCapturedStdout();
    expect(status == 0, "the model was not opened");
    expect(gn::listobjects2d(fig_).numel() == 1, "the model's prism is not in the window");
    saidonce("model", modelsays);

    closebox();
    ::testing::internal::CaptureStdout();
    const gn::StlModel read = gn::stlconvert(std::getenv(kStl));
    ::testing::internal::GetCapturedStdout();
    expect(read.faces.empty(), "the STL file was read");
    saidonce("STL", stlsays);
  }
  // Runs `steps` on a second run, then says what went wrong and ends the process.
  template <class Steps>
  [[noreturn]] static void check(const Steps& steps) {
    std::vector<std::string> wrong;
    try {
      SecondRun run(wrong);
      steps(run);
    } catch (const std::exception& e) {
      wrong.push_back(std::string("raised: ") + e.what());
    }
    for (const std::string& w : wrong) std::fprintf(stderr, "%s\n", w.c_str());
    std::fflush(stderr);
    std::_Exit(wrong.empty() ? 0 : 1);
  }

 private:
  std::vector<std::string>& wrong_;
  hg::HeadlessApp app_;
  gn::testing::EnvGuard env_;
  hg::Handle fig_ = 0;
  std::vector<std::string> boxes_;
};

// In a process of its own: a main window whose $TMPDIR cannot take the run folder opens a model
// (whose sky mask needs the mask tool), reads an STL file and runs a map tool; each says it cannot
// run, naming the folder and the reason.
[[noreturn]] void withoutrunfolder() {
  SecondRun::check([](SecondRun& run) {
    const std::string stl = std::getenv(kStl), tmpdir = std::getenv(kTmp),
                      reason = std::getenv(kReason);
    const std::string cannot =
        "cannot run (Cannot create a temporary folder in " + tmpdir + ": " + reason + ").";
    run.openandread("The sky mask was not computed: the tool maskcalc " + cannot +
                        " The sun chart shows no mask.",
                    "Unable to read STL model " + stl + ": the tool stlconvert " + cannot);

    // The map and perspective windows tell the failure of their ToolJob in their own boxes.
    gn::ToolJob job("map", ".maps");
    bool written = false;
    const std::optional<gn::ToolFailure> f =
        job.run("sunmap", {}, "", [&written](const fs::path&) { return written = true; });
    run.expect(f && !f->stopped && f->why == "the tool sunmap " + cannot,
               "map run: " + (f ? f->why : std::string("ran")));
    run.expect(!written, "a job was written without a folder");
  });
}

// In the first process: a folder (in this run's folder) holding a saved model with a prism, whose
// sky mask needs the mask tool, and a sound STL file; their paths are put in the environment
// for the second process.
fs::path prepareruns(gn::testing::EnvGuard& env) {
  hg::HeadlessApp app;
  env.set("GNOMARA", GN_STAGE_DIR);
  EXPECT_EQ(gn::createconfiggnomara(), 0);
  gn::register_gnomara();
  const hg::Handle fig = gn::createmainwindow();
  gn::createprism(fig, rt::Matrix{{-1, 5}, {1, 5}, {1, 7}, {-1, 7}}.to_value());
  const fs::path folder = rt::sys::temp_name("nofolder");
  fs::create_directories(folder);
  const fs::path model = folder / "small.gnomara", stl = folder / "small.stl";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(gn::gnomarasave(fig, model.string()), 1);
  ::testing::internal::GetCapturedStdout();
  gn::testing::write_ascii_stl(stl, gn::testing::stltetrahedron(1, 2, 3));
  env.set(kModel, model.string()).set(kStl, stl.string());
  return folder;
}

TEST(RunFolder, AFolderThatCannotBeMadeFailsEachToolRunInItsOwnBoxAndTheModelOpens) {
  // The run folder is made once per process: the runs go in a process of their own, started
  // afresh, which runs this test again up to EXPECT_EXIT and finds what this one prepared.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gn::testing::EnvGuard env;
  std::optional<UnwritableFolder> tmpdir;
  if (std::getenv(kModel) == nullptr) {
    const fs::path folder = prepareruns(env);
    tmpdir.emplace(folder / "readonly");
    const std::string reason = tmpdir->refusal();
    if (reason.empty()) GTEST_SKIP() << "no folder refuses the super-user here";
    env.set(kTmp, tmpdir->dir().string()).set(kReason, reason);
  }
  EXPECT_EXIT(withoutrunfolder(), ::testing::ExitedWithCode(0), "");
}

// The number of the name temp_name gives now: names are numbered through the run.
unsigned long namenumber() {
  const std::string now = rt::sys::temp_name("now").filename().string();
  return std::stoul(now.substr(now.rfind('_') + 1));
}
// The name temp_name(prefix, ext) gives as its name numbered n.
std::string numbered(const std::string& prefix, unsigned long n, const std::string& ext = "") {
  return (rt::sys::temp_dir() /
          (prefix + std::to_string(::getpid()) + "_" + std::to_string(n) + ext))
      .string();
}

// In a process of its own: a main window whose $TMPDIR is full (its run folder can be made, no
// byte written) opens a model (whose sky mask needs the mask tool), reads an STL file, and runs a
// map and a perspective. Each says in its own box which file it could not write and why; no job
// is left.
[[noreturn]] void withfullfolder() {
  SecondRun::check([](SecondRun& run) {
    const std::string stl = std::getenv(kStl), nospace = std::strerror(ENOSPC);
    const auto unwritten = [&nospace](const std::string& job) {
      return "its job file " + job + " cannot be written: " + nospace + ".";
    };
    const unsigned long n = namenumber();
    const std::string maskjob = numbered("mask", n + 1), copy = numbered("stl", n + 2, ".stl");
    run.openandread(
        "The sky mask was not computed: " + unwritten(maskjob) + " The sun chart shows no mask.",
        "Unable to read STL model " + stl +
            ": its copy into the temporary folder failed (Cannot copy " + stl + " to " + copy +
            ": cannot write " + copy + ": " + nospace + ").");

    // The map and perspective windows tell the failure of their run in their own boxes.
    const std::string mapjob = numbered("map", namenumber() + 1);
    const gn::FactorMap map = gn::sunmap(run.fig(), "stereography2", {0}, {0}, {1.5});
    run.expect(map.failure && map.failure->why == unwritten(mapjob),
               "map run: " + (map.failure ? map.failure->why : std::string("ran")));
    rt::Value view = rt::Value::structure();
    view.set_field("ViewAngle", 60);
    view.set_field("View", rt::Value::row({90, 0}));
    view.set_field("Position", rt::Value::row({0, 0, 1.65}));
    const std::string perspjob = numbered("persp", namenumber() + 1);
    std::optional<gn::ToolFailure> f;
    {
      gn::ToolJob job("persp", ".pcent");  // its files go with it
      f = job.run("perspectivecalc", {}, "", [&view](const fs::path& file) {
        return gn::writeperspectivejob(file, view, rt::Matrix{{0, 5, 0}, {1, 5, 0}, {0, 5, 1}},
                                       rt::Matrix{{1, 2, 3}});
      });
    }
    run.expect(f && !f->stopped && f->why == unwritten(perspjob),
               "perspective run: " + (f ? f->why : std::string("ran")));
    run.expect(rt::sys::temp_dir().parent_path() == std::getenv(kTmp),
               "the run folder is elsewhere");
    for (const auto& e : fs::directory_iterator(rt::sys::temp_dir()))
      run.expect(false, "left behind: " + e.path().string());
  });
}

TEST(RunFolder, AFullFolderNamesTheFileThatCannotBeWrittenAndWhyInEachToolRunsBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gn::testing::EnvGuard env;
  std::optional<FullFolder> tmpdir;
  if (std::getenv(kModel) == nullptr) {
    const fs::path folder = prepareruns(env);
    tmpdir.emplace(folder / "full");
    if (!tmpdir->full()) GTEST_SKIP() << "no full file system can be mounted here";
    env.set(kTmp, tmpdir->dir().string());
  }
  EXPECT_EXIT(withfullfolder(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
