// When the run's temporary folder cannot be made ($TMPDIR full or read-only), each tool run that
// needs it fails and says so in its own box, naming the folder and the system's reason, and what
// asked for the run goes on: a model opens all the same.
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
#include "maps/tooljob.hpp"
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

TEST(RunFolder, AFolderThatCannotBeMadeFailsEachToolRunInItsOwnBoxAndTheModelOpens) {
  // The run folder is made once per process: the runs go in a process of their own, started
  // afresh, which runs this test again up to EXPECT_EXIT and finds what this one prepared.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gn::testing::EnvGuard env;
  std::optional<UnwritableFolder> tmpdir;
  if (std::getenv(kModel) == nullptr) {
    hg::HeadlessApp app;
    env.set("GNOMARA", GN_STAGE_DIR);
    ASSERT_EQ(gn::createconfiggnomara(), 0);
    gn::register_gnomara();
    const hg::Handle fig = gn::createmainwindow();
    gn::createprism(fig, rt::Matrix{{-1, 5}, {1, 5}, {1, 7}, {-1, 7}}.to_value());
    const fs::path folder = rt::sys::temp_name("nofolder");
    fs::create_directories(folder);
    const fs::path model = folder / "small.gnomara", stl = folder / "small.stl";
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(gn::gnomarasave(fig, model.string()), 1);
    ::testing::internal::GetCapturedStdout();
    gn::testing::write_ascii_stl(stl, gn::testing::stltetrahedron(1, 2, 3));
    tmpdir.emplace(folder / "readonly");
    const std::string reason = tmpdir->refusal();
    if (reason.empty()) GTEST_SKIP() << "no folder refuses the super-user here";
    env.set(kModel, model.string()).set(kStl, stl.string());
    env.set(kTmp, tmpdir->dir().string()).set(kReason, reason);
  }
  EXPECT_EXIT(withoutrunfolder(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
