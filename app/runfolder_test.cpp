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

// In a process of its own, whose run folder is not made yet: a main window whose $TMPDIR cannot
// take the run folder opens a model (whose sky mask needs the mask tool), reads an STL file and
// runs a map tool. Exits 0 when all went as it should, else says what did not and exits 1.
[[noreturn]] void withoutrunfolder() {
  const std::string model = std::getenv(kModel), stl = std::getenv(kStl),
                    tmpdir = std::getenv(kTmp), reason = std::getenv(kReason);
  std::vector<std::string> wrong;
  const auto expect = [&wrong](bool ok, const std::string& what) {
    if (!ok) wrong.push_back(what);
  };
  try {
    hg::HeadlessApp app;
    gn::testing::EnvGuard env;
    env.set("GNOMARA", GN_STAGE_DIR);
    expect(gn::createconfiggnomara() == 0, "no configuration");
    gn::register_gnomara();
    gn::install_mainwindow_defaults();  // what an opened model's keys are checked against
    const hg::Handle fig = gn::createmainwindow();
    env.set("TMPDIR", tmpdir);
    const std::string cannot =
        "cannot run (Cannot create a temporary folder in " + tmpdir + ": " + reason + ").";
    std::vector<std::string> boxes;
    const auto closebox = [&app, &boxes] {
      app.whenWaiting([&app, &boxes] {
        const hg::Handle box = app.byTag("MessageBox");
        boxes.push_back(gn::testing::boxtext(box));
        app.key(hg::ancestor_figure(box), 13);
      });
    };
    const auto saidonce = [&](const std::string& step, const std::string& message) {
      expect(boxes.size() == 1 && boxes[0] == gn::testing::asboxed(message),
             step + ": boxes [" + (boxes.empty() ? "" : boxes[0]) + "], " +
                 std::to_string(boxes.size()) + " of them; wanted [" + message + "]");
      boxes.clear();
    };

    closebox();
    ::testing::internal::CaptureStdout();
    const double status = gn::gnomaraopen(fig, model);
    ::testing::internal::GetCapturedStdout();
    expect(status == 0, "the model was not opened");
    expect(gn::listobjects2d(fig).numel() == 1, "the model's prism is not in the window");
    saidonce("model", "The sky mask was not computed: the tool maskcalc " + cannot +
                          " The previous mask is kept.");

    closebox();
    ::testing::internal::CaptureStdout();
    const gn::StlModel read = gn::stlconvert(stl);
    ::testing::internal::GetCapturedStdout();
    expect(read.faces.empty(), "the STL file was read");
    saidonce("STL", "Unable to read STL model " + stl + ": the tool stlconvert " + cannot);

    // The map and perspective windows tell the failure of their ToolJob in their own boxes.
    gn::ToolJob run("map", ".maps");
    bool written = false;
    const std::optional<gn::ToolFailure> f =
        run.run("sunmap", {}, "", [&written](const fs::path&) { return written = true; });
    expect(f && !f->stopped && f->why == "the tool sunmap " + cannot,
           "map run: " + (f ? f->why : std::string("ran")));
    expect(!written, "a job was written without a folder");
  } catch (const std::exception& e) {
    wrong.push_back(std::string("raised: ") + e.what());
  }
  for (const std::string& w : wrong) std::fprintf(stderr, "%s\n", w.c_str());
  std::fflush(stderr);
  std::_Exit(wrong.empty() ? 0 : 1);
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

// In a process of its own, whose run folder is not made yet: a main window whose $TMPDIR is full
// opens a model (whose sky mask needs the mask tool), reads an STL file, and runs a map and a
// perspective. Each says in its own box which file it could not write and why; no job is left.
// Exits 0 when all went as it should, else says what did not and exits 1.
[[noreturn]] void withfullfolder() {
  const std::string model = std::getenv(kModel), stl = std::getenv(kStl),
                    tmpdir = std::getenv(kTmp);
  std::vector<std::string> wrong;
  const auto expect = [&wrong](bool ok, const std::string& what) {
    if (!ok) wrong.push_back(what);
  };
  try {
    hg::HeadlessApp app;
    gn::testing::EnvGuard env;
    env.set("GNOMARA", GN_STAGE_DIR);
    expect(gn::createconfiggnomara() == 0, "no configuration");
    gn::register_gnomara();
    gn::install_mainwindow_defaults();
    const hg::Handle fig = gn::createmainwindow();
    env.set("TMPDIR", tmpdir);
    const std::string nospace = std::strerror(ENOSPC);
    // The name the next temp_name(prefix, ext) gives: names are numbered through the run.
    const auto nextname = [](const std::string& prefix, const std::string& ext) {
      const std::string now = rt::sys::temp_name("now").filename().string();
      const unsigned long n = std::stoul(now.substr(now.rfind('_') + 1));
      return (rt::sys::temp_dir() /
              (prefix + std::to_string(::getpid()) + "_" + std::to_string(n + 1) + ext))
          .string();
    };
    std::vector<std::string> boxes;
    const auto closebox = [&app, &boxes] {
      app.whenWaiting([&app, &boxes] {
        const hg::Handle box = app.byTag("MessageBox");
        boxes.push_back(gn::testing::boxtext(box));
        app.key(hg::ancestor_figure(box), 13);
      });
    };
    const auto saidonce = [&](const std::string& step, const std::string& message) {
      expect(boxes.size() == 1 && boxes[0] == gn::testing::asboxed(message),
             step + ": boxes [" + (boxes.empty() ? "" : boxes[0]) + "], " +
                 std::to_string(boxes.size()) + " of them; wanted [" + message + "]");
      boxes.clear();
    };
    const auto unwritten = [&nospace](const std::string& job) {
      return "its job file " + job + " cannot be written: " + nospace + ".";
    };

    closebox();
    const std::string maskjob = nextname("mask", "");
    ::testing::internal::CaptureStdout();
    expect(gn::gnomaraopen(fig, model) == 0, "the model was not opened");
    ::testing::internal::GetCapturedStdout();
    expect(gn::listobjects2d(fig).numel() == 1, "the model's prism is not in the window");
    saidonce("model", "The sky mask was not computed: " + unwritten(maskjob) +
                          " The previous mask is kept.");

    closebox();
    const std::string copy = nextname("stl", ".stl");
    ::testing::internal::CaptureStdout();
    expect(gn::stlconvert(stl).faces.empty(), "the STL file was read");
    ::testing::internal::GetCapturedStdout();
    saidonce("STL", "Unable to read STL model " + stl +
                        ": its copy into the temporary folder failed (Cannot copy " + stl + " to " +
                        copy + ": " + nospace + ").");

    // The map and perspective windows tell the failure of their run in their own boxes.
    const std::string mapjob = nextname("map", "");
    const gn::FactorMap map = gn::sunmap(fig, "stereography2", {0}, {0}, {1.5});
    expect(map.failure && map.failure->why == unwritten(mapjob),
           "map run: " + (map.failure ? map.failure->why : std::string("ran")));
    rt::Value view = rt::Value::structure();
    view.set_field("ViewAngle", 60);
    view.set_field("View", rt::Value::row({90, 0}));
    view.set_field("Position", rt::Value::row({0, 0, 1.65}));
    const std::string perspjob = nextname("persp", "");
    std::optional<gn::ToolFailure> f;
    {
      gn::ToolJob run("persp", ".pcent");  // its files go with it
      f = run.run("perspectivecalc", {}, "", [&view](const fs::path& job) {
        return gn::writeperspectivejob(job, view, rt::Matrix{{0, 5, 0}, {1, 5, 0}, {0, 5, 1}},
                                       rt::Matrix{{1, 2, 3}});
      });
    }
    expect(f && !f->stopped && f->why == unwritten(perspjob),
           "perspective run: " + (f ? f->why : std::string("ran")));
    expect(rt::sys::temp_dir().parent_path() == tmpdir, "the run folder is elsewhere");
    for (const auto& e : fs::directory_iterator(rt::sys::temp_dir()))
      wrong.push_back("left behind: " + e.path().string());
  } catch (const std::exception& e) {
    wrong.push_back(std::string("raised: ") + e.what());
  }
  for (const std::string& w : wrong) std::fprintf(stderr, "%s\n", w.c_str());
  std::fflush(stderr);
  std::_Exit(wrong.empty() ? 0 : 1);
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
