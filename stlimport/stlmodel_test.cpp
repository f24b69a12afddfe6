// Reading STL models through the converter, merging several files and the model's tables.
#include "stlimport/stlmodel.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "stlimport/stlconvert.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/filechoosers.hpp"

namespace {

namespace fs = std::filesystem;
using Corner = gn::testing::StlCorner;
using Facet = gn::testing::StlFacet;
constexpr auto write_stl = gn::testing::write_ascii_stl;

TEST(StlConvertOptions, TagsBecomeToolOptions) {
  const struct {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"/t0.001"}, " -t0.001000"},
      {{"/a1e-7"}, " -a0.000000"},
      {{"/T0.5", "/n"}, " -T0.500000 -n"},
      {{"/n/c"}, " -n -c"},
      {{"/t"}, ""},
      {{"/t 0.25"}, " -t0.250000"},
      // The text is read from its start: "/A2 3" holds no number for "/t" once it is cut.
      {{"/A2 /t3"}, " -A2.000000"},
      {{"/tNaN"}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(gn::stlconvertoptions(c.args), c.text) << c.text;
  EXPECT_EQ(gn::stlconvertoptions(), " -t0.000001");
  const gn::StlConvertDefaults d = gn::param_stlconvertdefaultparameters();
  EXPECT_EQ(std::vector<double>({d.itoln, d.toln, d.itola, d.tola, d.icn}),
            std::vector<double>({1, 0.000001, 0, 0.000001, 1}));
}

std::vector<Facet> tetrahedron() {
  return gn::testing::stltetrahedron(1, 2, 3);
}

// A strip of n triangles in the plane z = 0, each with its own vertices apart.
std::vector<Facet> strip(int n) {
  std::vector<Facet> f;
  for (int i = 0; i < n; ++i) {
    const double x = 10.0 * i;
    f.push_back({Corner{x, 0, 0}, Corner{x + 1, 0, 0}, Corner{x, 1, 0}});
  }
  return f;
}

// The converter run from the staged tools folder, each error box answered and recorded.
struct StlReading : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::EnvGuard env;
  fs::path dir = rt::sys::temp_name("stlreading");
  std::vector<std::string> boxes;
  void SetUp() override {
    env.set("GNOMARA", GN_STAGE_DIR);
    fs::create_directories(dir);
    answer();
  }
  // Closes the open boxes and waits for the next ones.
  void answer() {
    app.whenWaiting([this] {
      for (hg::Handle f : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}})) {
        for (hg::Handle t : hg::findall(f, {{"Tag", rt::Value("MessageBox")}}))
          boxes.push_back(gn::testing::boxtext(t));
        app.key(f, 13);
      }
      answer();
    });
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::size_t temporaryfiles() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(rt::sys::temp_dir()), fs::directory_iterator()));
  }
};

std::size_t freeedges(const rt::Matrix& tabc) {
  std::size_t n = 0;
  for (std::size_t r = 0; r < tabc.rows; ++r) n += tabc(r, 3) == 0;
  return n;
}

TEST_F(StlReading, RepeatedFacetIsRemovedWithAWarning) {
  std::vector<Facet> f = tetrahedron();
  f.push_back(f[1]);
  write_stl(dir / "tetra.stl", f);
  ::testing::internal::CaptureStdout();
  const gn::StlMerged m = gn::readstlmodels({(dir / "tetra.stl").string()});
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("---WARNING--- 1 triangles are duplicated. Removing multiple "
                         "instances.\n"),
            std::string::npos)
      << console;
  EXPECT_EQ(m.duplicates, 1);
  ASSERT_EQ(m.faces.rows, 4u);
  EXPECT_EQ(m.fnormals.rows, 4u);
  EXPECT_EQ(m.vertices.rows, 4u);
  EXPECT_EQ(m.name, "tetra");
  EXPECT_EQ(m.file, (dir / "tetra.stl").string());
  const std::string info = gn::stlinfoline(m.faces, m.vertices, 0.04);
  EXPECT_EQ(info.rfind(" 4 triangles. 4 unique vertices.", 0), 0u) << info;
  EXPECT_NE(info.find("Processing time: 0.0 sec. Size: 1.0 (dx) 2.0 (dy) 3.0 (dz)"),
            std::string::npos)
      << info;

  const gn::StlAnalysis a = gn::analysestl(m.faces, m.vertices, m.fnormals, false);
  EXPECT_EQ(a.tabc.rows, 6u);
  EXPECT_EQ(freeedges(a.tabc), 0u);
  EXPECT_EQ(a.nbdom, 1);
  EXPECT_TRUE(a.Indice_dom.empty() && a.Color_dom.empty() && a.Area_dom.empty());
  EXPECT_EQ(a.vnormals.rows, 4u);
  EXPECT_EQ(a.tarea.size(), 4u);
  EXPECT_EQ(a.nbclu, 4) << "four faces at sharp angles are four clusters";
  EXPECT_EQ(a.indav.size(), 6u) << "every edge of a tetrahedron is sharp";
  EXPECT_EQ(a.Xav.size(), 18u);
  EXPECT_TRUE(std::isnan(a.Xav[2]));
  EXPECT_EQ(a.select_cluster_angle, 18);
  EXPECT_EQ(a.select_cluster_method, 2);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StlReading, FilesMergeWithOffsetVertexNumbers) {
  write_stl(dir / "a.stl", strip(10));
  write_stl(dir / "b.stl", strip(12));
  // A saved model beside the STL file, named as the converter names its own output.
  std::ofstream(dir / "a.tri") << "saved model";
  const std::size_t before = temporaryfiles();
  const gn::StlMerged m = gn::readstlmodels({(dir / "a.stl").string(), (dir / "b.stl").string()});
  ASSERT_EQ(m.faces.rows, 22u);
  ASSERT_EQ(m.vertices.rows, 66u);
  double lo = 1e9, hi = 0;
  for (std::size_t r = 10; r < 22; ++r)
    for (std::size_t k = 0; k < 3; ++k) {
      lo = std::min(lo, m.faces(r, k));
      hi = std::max(hi, m.faces(r, k));
    }
  EXPECT_EQ(lo, 31);
  EXPECT_EQ(hi, 66);
  // The second file's first triangle lands on its own corners.
  const auto v = static_cast<std::size_t>(m.faces(10, 0)) - 1;
  EXPECT_EQ(m.vertices(v, 2), 0);
  EXPECT_EQ(m.name, "untitled");
  EXPECT_TRUE(m.file.empty());
  EXPECT_EQ(m.files.size(), 2u);
  EXPECT_EQ(temporaryfiles(), before) << "copy and triangle file are deleted";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3)
      << "nothing is written beside the user's files";
  std::ifstream saved(dir / "a.tri");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "saved model");

  const gn::StlAnalysis a = gn::analysestl(m.faces, m.vertices, m.fnormals, true);
  EXPECT_EQ(a.nbdom, 22);
  EXPECT_EQ(a.Color_dom.rows, 22u);
  EXPECT_EQ(a.Alpha_dom.size(), 22u);
  EXPECT_EQ(a.select_cluster_angle, 1);
  EXPECT_EQ(a.select_cluster_method, 1);
  EXPECT_EQ(a.indav.size(), 66u) << "a flat strip: every boundary edge";
}

TEST_F(StlReading, AnUnreadableFileIsDroppedAndTheOthersKept) {
  write_stl(dir / "a.stl", strip(3));
  std::ofstream(dir / "empty.stl").close();
  write_stl(dir / "c.stl", strip(2));
  const gn::StlMerged m = gn::readstlmodels(
      {(dir / "a.stl").string(), (dir / "empty.stl").string(), (dir / "c.stl").string()});
  EXPECT_EQ(m.faces.rows, 5u);
  EXPECT_EQ(m.files.size(), 2u);
  EXPECT_EQ(m.name, "untitled");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            gn::testing::asboxed("Unable to read STL model " + (dir / "empty.stl").string() + "."));

  boxes.clear();
  const gn::StlMerged one =
      gn::readstlmodels({(dir / "empty.stl").string(), (dir / "c.stl").string()});
  EXPECT_EQ(one.name, "c");
  EXPECT_EQ(one.file, (dir / "c.stl").string());
}

std::string binary_stl(std::uint32_t count, const std::vector<float>& corners) {
  std::string s(80, ' ');
  auto put32 = [&](std::uint32_t u) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
  };
  put32(count);
  for (std::size_t i = 0; i + 9 <= corners.size(); i += 9) {
    for (int k = 0; k < 3; ++k) put32(0);
    for (std::size_t k = 0; k < 9; ++k) put32(std::bit_cast<std::uint32_t>(corners[i + k]));
    s += std::string(2, '\0');
  }
  return s;
}

TEST_F(StlReading, HostileFilesGiveTheMessageAndNoModel) {
  const std::string ascii_cut =
      "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n";
  const std::vector<float> tri{0, 0, 0, 1, 0, 0, 0, 1, 0};
  const std::vector<float> nan_tri{0, 0, 0, std::nanf(""), 0, 0, 0, 1, 0};
  const struct {
    const char* name;
    std::string bytes;
    bool folder;
  } cases[] = {
      {"count.stl", binary_stl(1000000, tri), false},
      {"cut.stl", ascii_cut, false},
      // Cut where a second facet began: the first is whole, the model is not.
      {"between.stl",
       "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
       "   vertex 0 1 0\n  endloop\n endfacet\n facet nor",
       false},
      // Damaged inside: the second facet's first line changed.
      {"inside.stl",
       "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
       "   vertex 0 1 0\n  endloop\n endfacet\n facet nprmal 0 0 1\n  outer loop\n"
       "   vertex 0 0 1\n   vertex 1 0 1\n   vertex 0 1 1\n  endloop\n endfacet\nendsolid x\n",
       false},
      {"nan.stl", binary_stl(1, nan_tri), false},
      {"big.stl",
       "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1e300 "
       "0 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid x\n",
       false},
      {"empty.stl", "", false},
      {"x.stl", "", true},
  };
  const std::size_t before = temporaryfiles();
  for (const auto& c : cases) {
    boxes.clear();
    const fs::path p = dir / c.name;
    if (c.folder)
      fs::create_directories(p);
    else
      std::ofstream(p, std::ios::binary) << c.bytes;
    const gn::StlMerged m = gn::readstlmodels({p.string()});
    EXPECT_TRUE(m.faces.empty()) << c.name;
    EXPECT_TRUE(m.files.empty()) << c.name;
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0], gn::testing::asboxed("Unable to read STL model " + p.string() + "."));
  }
  EXPECT_EQ(temporaryfiles(), before);
}

// A named pipe or a device named as an STL file is refused at once with the box of a file that
// cannot be read; nothing waits on the pipe.
TEST_F(StlReading, APipeOrADeviceIsRefusedAtOnce) {
  const rt::testing::UnwrittenFifo fifo(dir / "pipe.stl");
  fs::create_symlink("/dev/null", dir / "null.stl");
  for (const fs::path& p : {fifo.path(), dir / "null.stl"}) {
    boxes.clear();
    const gn::StlMerged m = gn::readstlmodels({p.string()});
    EXPECT_TRUE(m.faces.empty()) << p;
    ASSERT_EQ(boxes.size(), 1u) << p;
    EXPECT_EQ(boxes[0], gn::testing::asboxed("Unable to read STL model " + p.string() + "."));
  }
  EXPECT_FALSE(fifo.waited_on());
}

TEST(StlTriangles, RepeatsAreRemovedButNotReversedFaces) {
  rt::Matrix faces({{1, 2, 3}, {2, 3, 1}, {1, 3, 2}, {4, 5, 6}, {1, 2, 3}});
  rt::Matrix normals(5, 3, 1);
  EXPECT_EQ(gn::removeduplicatetriangles(faces, normals), 2);
  EXPECT_EQ(faces, rt::Matrix({{1, 2, 3}, {1, 3, 2}, {4, 5, 6}}));
  EXPECT_EQ(normals.rows, 3u);
}

}  // namespace

namespace {

TEST_F(StlReading, OnItsOwnTheConverterAsksAndShowsTheModelInBlue) {
  write_stl(dir / "tetra.stl", tetrahedron());
  std::ofstream(dir / "notes.txt") << "x";
  std::string answer;
  std::vector<std::string> titles;
  gn::set_file_dialog_hooks({[&](const rt::Value&, const std::string& title, const std::string&) {
                               titles.push_back(title);
                               if (answer.empty()) return gn::FileChoice{};
                               return gn::FileChoice{rt::Value(answer), rt::Value(dir.string())};
                             },
                             {},
                             {}});
  const auto figures = [] { return hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}); };
  EXPECT_TRUE(gn::stlconvert().faces.empty());
  answer = "notes.txt";
  EXPECT_TRUE(gn::stlconvert().faces.empty());
  EXPECT_TRUE(figures().empty());
  EXPECT_TRUE(boxes.empty());
  answer = "tetra.stl";
  ::testing::internal::CaptureStdout();
  const gn::StlModel m = gn::stlconvert();
  const std::string console = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(titles.front(), "Select STL file");
  EXPECT_EQ(m.faces.rows, 4u);
  EXPECT_NE(console.find("tolerance on node distance"), std::string::npos) << "merging asked";
  ASSERT_EQ(figures().size(), 1u);
  const std::vector<hg::Handle> patches =
      hg::findall(figures().front(), {{"Type", rt::Value("patch")}});
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(hg::get(patches[0], "FaceColor"), rt::Value::row({0, 0, 1}));
  EXPECT_EQ(hg::get_string(patches[0], "FaceLighting"), "flat");
  gn::set_file_dialog_hooks({});
}

}  // namespace
