// The progress window of the STL and Samcef writers: when it reports, that its Stop ends
// the write leaving the former file, and that "nowb" writes without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "mesh/samcefwriter.hpp"
#include "mesh/stlwriters.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "ui/appdata.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/progresswindows.hpp"

namespace fs = std::filesystem;

namespace {

using rt::Matrix;

// start() reports 0, then a row reports when its percentage has gone past the next whole percent.
// Of 1000 rows those are 11, 21 and so on to 991: 99 rows, and 100 reports with the start. Each of
// 50 rows adds 2%, so every one reports: 50 + 1 = 51. With no rows only the start is left.
TEST(ProgressSteps, ReportsAboutOncePerPercentAndStopsWhenAsked) {
  struct Case {
    std::size_t rows, reports;
  };
  for (const Case& c : {Case{0, 1}, {1, 2}, {50, 51}, {1000, 100}}) {
    std::size_t reports = 0;
    const gn::WriteProgress count = [&](double) { return ++reports, true; };
    gn::ProgressSteps steps(c.rows, count);
    EXPECT_TRUE(steps.start());
    for (std::size_t k = 1; k <= c.rows; ++k) EXPECT_TRUE(steps.row(k));
    EXPECT_EQ(reports, c.reports) << c.rows;
  }
  std::vector<double> seen;
  // The comma expression records the percentage before it answers, so the refused third report
  // (2.1) is in `seen` too.
  const gn::WriteProgress stopAtThird = [&](double p) { return seen.push_back(p), seen.size() < 3; };
  gn::ProgressSteps steps(1000, stopAtThird);
  // k counts the rows accepted: row(21) returns false before the increment, which leaves 20.
  std::size_t k = 0;
  EXPECT_TRUE(steps.start());
  while (k < 1000 && steps.row(k + 1)) ++k;
  EXPECT_TRUE(steps.stopped());
  EXPECT_EQ(k, 20u);  // rows 11 and 21 reported; 21 asked to stop
  EXPECT_EQ(seen, (std::vector<double>{0, 1.1, 2.1}));
}

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A strip of 300 triangles.
Matrix strip_faces() {
  // Vertex numbers start at 1: the first triangle is 1, 2, 3 and the last is 300, 301, 302, hence
  // the 302 rows of strip_vertices.
  Matrix tri(300, 3);
  for (std::size_t k = 0; k < 300; ++k)
    for (std::size_t c = 0; c < 3; ++c) tri(k, c) = double(k + c + 1);
  return tri;
}
Matrix strip_vertices() {
  Matrix v(302, 3);
  // The points zigzag, (0,0), (0,1), (1,0), (1,1) and so on, so three in a row are never on one
  // line and no triangle is flat.
  for (std::size_t k = 0; k < 302; ++k) {
    v(k, 0) = double(k / 2);
    v(k, 1) = double(k % 2);
  }
  return v;
}

using Writer = std::function<gn::MeshFileStatus(const fs::path&)>;
using NowbWriter = std::function<gn::MeshFileStatus(const fs::path&, gn::Nowb)>;

struct WriterCase {
  const char* name;
  const char* message;  // the progress window's text for file "model.<ext>"
  const char* ext;
  Writer write;
  NowbWriter write_nowb;
};

// The lambdas hold copies of tri and v because they are called after this function has returned.
// The stop test picks its expected texts by extension: anything other than ".stl" is taken for a
// Samcef file.
std::vector<WriterCase> writers() {
  const Matrix tri = strip_faces(), v = strip_vertices();
  return {
      {"ascii", "Creating STL file for solid model", ".stl",
       [=](const fs::path& f) { return gn::mesh_createstl(tri, v, Matrix(), f); },
       [=](const fs::path& f, gn::Nowb n) { return gn::mesh_createstl(tri, v, Matrix(), f, n); }},
      {"binary", "Creating STL file for solid model", ".stl",
       [=](const fs::path& f) { return gn::mesh_createbinarystl(tri, v, Matrix(), Matrix(), f); },
       [=](const fs::path& f, gn::Nowb n) {
         return gn::mesh_createbinarystl(tri, v, Matrix(), Matrix(), f, n);
       }},
      {"samcef", "Creating Samcef bank file model.dat", ".dat",
       [=](const fs::path& f) { return gn::mesh_writesamcefbanquetri3d(tri, v, f); },
       [=](const fs::path& f, gn::Nowb n) { return gn::mesh_writesamcefbanquetri3d(tri, v, f, n); }},
  };
}

class WriterProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time apart; a directory left under
    // the same name is emptied first, as the stop test counts files.
    dir = fs::temp_directory_path() /
          ("gn_writer_progress_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Searches again at each call, so it serves both inside an event, to reach the open window, and
  // after a write, where 0 shows that the window is gone.
  hg::Handle waitbar() const {
    const auto found = hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar")}});
    return found.empty() ? 0 : found.front();
  }
  hg::HeadlessApp app;
  fs::path dir;
};

// A stop keeps the former file, or writes none, and says which in an information box once the
// window is closed.
TEST_F(WriterProgress, StopLeavesTheFormerFileClosesTheWindowAndSaysSo) {
  for (const WriterCase& w : writers()) {
    for (const bool former : {true, false}) {
      SCOPED_TRACE(std::string(w.name) + (former ? ", a former file" : ", no file before"));
      const fs::path file =
          dir / w.name / (former ? "former" : "none") / (std::string("model") + w.ext);
      fs::create_directories(file.parent_path());
      if (former) std::ofstream(file) << "former content";
      // The click reaches the window at its first update, as a user's click would.
      app.post([&] { app.click(waitbar()); });
      std::vector<gn::testing::SeenBox> seen;
      bool windowclosed = false;
      // The stop notice waits for its answer inside w.write, so this callback has to press OK for
      // the write to return. It first notes whether the progress window is gone and what the box
      // says, while the box still exists.
      app.whenWaiting([&] {
        windowclosed = waitbar() == 0;
        seen.push_back(gn::testing::seenbox(app.byTag("MessageBox")));
        app.click(app.byTag("OKButton"));
      });
      const gn::MeshFileStatus s = w.write(file);
      // A stop gives status 1 with an empty message, where a finished write gives 0.
      EXPECT_EQ(s.status, 1);
      EXPECT_TRUE(s.message.empty());
      EXPECT_EQ(fs::exists(file), former);
      if (former) {
        EXPECT_EQ(read_all(file), "former content");
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
                former ? 1 : 0);  // no temporary file left
      EXPECT_EQ(waitbar(), 0);
      // Fatal on failure, because the checks below read seen[0].
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_TRUE(windowclosed);
      // ext is a const char*, so it is compared through a std::string to match the characters and
      // not the addresses.
      EXPECT_EQ(seen[0].title,
                w.ext == std::string(".stl") ? "STL file stopped" : "Samcef bank file stopped");
      EXPECT_FALSE(seen[0].error);
      const std::string kind = w.ext == std::string(".stl") ? "STL file " : "Samcef bank file ";
      EXPECT_EQ(seen[0].text,
                gn::testing::asboxed(
                    "The " + kind + file.string() + " was stopped before it was written. " +
                    (former ? "The file keeps its former content." : "No file was written.")));
    }
  }
}

TEST_F(WriterProgress, WindowNamesTheFileAndClosesAndNowbShowsNone) {
  for (const WriterCase& w : writers()) {
    const fs::path shown = dir / (std::string("model") + w.ext);
    // What the window shows when the writer closes it.
    std::string text = "no window", percent;
    // Runs once the writer lets events through, with the window open. If no window opens, `text`
    // stays "no window" and the comparison below fails.
    app.post([&] {
      const hg::Handle h = waitbar();
      if (!h) return;
      for (const char* tag : {"texte", "pourcent"}) {
        const hg::Handle item = hg::findall(h, {{"Tag", rt::Value(tag)}}).front();
        std::string& into = std::string(tag) == "texte" ? text : percent;
        // Reading the string at deletion gives the last value shown. Capturing `into` by reference
        // is sound although it is local to the loop, as it refers to text or percent, which
        // outlive the window.
        hg::set(item, "DeleteFcn",
                hg::Callback([&into, item] { into = hg::get_string(item, "String"); }, "probe"));
      }
    });
    ASSERT_EQ(w.write(shown).status, 0) << w.name;
    EXPECT_EQ(text, std::string(w.message) + gn::kStopHint) << w.name;  // it says it stops
    // In a count of 300 rows, row 298 is the first above 99: 29800 / 300 = 99.33, shown as 99%.
    EXPECT_EQ(percent, "99%") << w.name;  // the last report: 100 k / n just above 99
    EXPECT_EQ(waitbar(), 0) << w.name;

    // Without the window nothing lets events through while writing.
    const fs::path quiet = dir / (std::string("quiet") + w.ext);
    bool events = false;
    app.post([&] { events = true; });
    ASSERT_EQ(w.write_nowb(quiet, gn::nowb).status, 0) << w.name;
    EXPECT_FALSE(events) << w.name;
    // Lets the posted event run while `events`, which it holds by reference, is still in scope.
    hg::drawnow();
    // The same bytes but for the solid name, which follows the file name.
    std::string a = read_all(shown);
    const std::string b = read_all(quiet);
    // Both names have five letters, so the replacement shifts no byte of the binary file, and
    // searching again from i cannot find the same place twice.
    for (std::size_t i = a.find("model"); i != std::string::npos; i = a.find("model", i))
      a.replace(i, 5, "quiet");
    EXPECT_EQ(a, b) << w.name;
  }
}

}  // namespace
