/*
 * Tests the STL writers by reading back the bytes they leave on disk. The fixture gives each test
 * its own empty folder and a one-triangle mesh, so a test can compare exact file content and count
 * the folder's entries to detect stray temporary files. The cases cover the text layout, the
 * binary offsets and colour words, long names, the save dialog, and failures that must leave an
 * existing file alone.
 */
#include "mesh/stlwriters.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/runtime/errors.hpp"

#include "platform/graphics/testing/headless_app.hpp"

namespace fs = std::filesystem;

namespace {

using rt::Matrix;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StlWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() /
          ("gn_stl_test_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left, since the tests count
    // entries.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  hg::HeadlessApp app;  // the writers show their progress window
  // Counts direct entries only, and a subfolder counts as one.
  std::size_t files_in_dir() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  fs::path dir;
  // Counter-clockwise in the plane z = 0, so the computed normal is (0, 0, 1).
  Matrix tri = Matrix({{1, 2, 3}});
  Matrix vertices = Matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
};

TEST_F(StlWriters, AsciiOfOneTriangleIsNineLines) {
  const fs::path file = dir / "a.stl";
  // With the normals given, and computed from the faces when empty: the same file.
  for (const Matrix& nor : {Matrix({{0, 0, 1}}), Matrix()}) {
    const gn::MeshFileStatus s = gn::mesh_createstl(tri, vertices, nor, file);
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(read_all(file),
              "solid a \n"
              "  facet normal 0.000000 0.000000 1.000000 \n"
              "    outer loop \n"
              "      vertex 0.000000 0.000000 0.000000 \n"
              "      vertex 1.000000 0.000000 0.000000 \n"
              "      vertex 0.000000 1.000000 0.000000 \n"
              "    endloop \n"
              "  endfacet \n"
              "endsolid a \n");
  }
  EXPECT_EQ(files_in_dir(), 1u);  // no temporary file left behind
}

TEST_F(StlWriters, BinaryLayoutAndColourWords) {
  // Face 2 reverses the corner order of face 1, while faces 3 and 4 only rotate it and keep its
  // normal.
  const Matrix tri4({{1, 2, 3}, {1, 3, 2}, {2, 3, 1}, {3, 1, 2}});
  const Matrix colours({{1, 0, 0}, {0, 0, 0}, {0.1, 0.2, 0.3}, {1, 1, 1}});
  const fs::path file = dir / "part.stl";
  ASSERT_EQ(gn::mesh_createbinarystl(tri4, vertices, Matrix(), colours, file).status, 0);
  const std::string b = read_all(file);
  // 80 bytes of header and 4 of face count, then 50 per face.
  ASSERT_EQ(b.size(), 84u + 50u * 4u);
  EXPECT_EQ(b.substr(0, 80), "part" + std::string(76, ' '));
  auto u16 = [&](std::size_t at) {
    return unsigned(std::uint8_t(b[at])) | unsigned(std::uint8_t(b[at + 1])) << 8;
  };
  auto f32 = [&](std::size_t at) {
    float f;
    std::memcpy(&f, b.data() + at, 4);  // the test host is little-endian like the file
    return f;
  };
  // The 32-bit count is read as two halves, the low one first.
  EXPECT_EQ(u16(80), 4u);
  EXPECT_EQ(u16(82), 0u);
  // Pure red is 31 * 2048 + 1 = 63489, black keeps only the lowest bit, and white sets all 16
  // bits.
  const unsigned words[] = {63489, 1, 6547, 65535};
  // The word follows the 48 bytes of floats in each face record.
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(u16(84 + 50 * k + 48), words[k]) << k;
  EXPECT_EQ(f32(84 + 8), 1.0f);        // normal z of face 1
  EXPECT_EQ(f32(84 + 50 + 8), -1.0f);  // face 2 turns the other way
  // Skips the 12 bytes of the normal and the 12 of the first vertex.
  EXPECT_EQ(f32(84 + 12 + 12), 1.0f);  // x of the second vertex of face 1
  // Without colours the word is 0.
  ASSERT_EQ(gn::mesh_createbinarystl(tri, vertices, Matrix(), Matrix(), file).status, 0);
  const std::string plain = read_all(file);
  // 84 + 50 for a single face, so bytes 132 and 133 are its attribute word.
  EXPECT_EQ(plain.size(), 134u);
  EXPECT_EQ(plain[132], 0);
  EXPECT_EQ(plain[133], 0);
}

TEST_F(StlWriters, LongSolidNameIsCutInTheBinaryHeaderOnly) {
  const std::string name(100, 'n');
  ASSERT_EQ(
      gn::mesh_createbinarystl(tri, vertices, Matrix(), Matrix(), dir / (name + ".stl")).status, 0);
  EXPECT_EQ(read_all(dir / (name + ".stl")).substr(0, 80), std::string(80, 'n'));
  ASSERT_EQ(gn::mesh_createstl(tri, vertices, Matrix(), dir / (name + ".txt")).status, 0);
  // 6 characters of "solid ", the 100 of the name, then a space and the line end make 108.
  EXPECT_EQ(read_all(dir / (name + ".txt")).substr(0, 108), "solid " + name + " \n");
}

// The dialog gives the file to write, its extension made there: the writer adds none.
TEST_F(StlWriters, TheDialogsFileIsWrittenAsItIs) {
  struct Case {
    const char* typed;
    const char* written;
  };
  // The upper-case and the foreign extension show that the writer neither changes nor appends one.
  for (const Case& c :
       {Case{"model.STL", "model.STL"}, {"model.stl", "model.stl"}, {"m.txt", "m.txt"}}) {
    std::string pattern, title;
    const gn::SaveFileDialog dialog = [&](std::string_view p, std::string_view t) {
      pattern = p;
      title = t;
      return std::optional<fs::path>(dir / c.typed);
    };
    EXPECT_EQ(gn::mesh_createstl(tri, vertices, Matrix(), dialog).status, 0);
    EXPECT_TRUE(fs::exists(dir / c.written)) << c.typed;
    EXPECT_EQ(pattern, "*.stl");
    EXPECT_EQ(title, "Select STL output");
  }
  const gn::SaveFileDialog cancel = [](std::string_view, std::string_view) {
    return std::optional<fs::path>();
  };
  // Compared after the cancelled call to show that it created nothing.
  const std::size_t before = files_in_dir();
  const gn::MeshFileStatus s = gn::mesh_createbinarystl(tri, vertices, Matrix(), Matrix(), cancel);
  EXPECT_EQ(s.status, 1);
  EXPECT_TRUE(s.message.empty());
  EXPECT_EQ(files_in_dir(), before);
}

TEST_F(StlWriters, FailureLeavesTheExistingFileAndReportsIt) {
  // A missing folder: nothing can be created.
  const fs::path missing = dir / "no" / "x.stl";
  const gn::MeshFileStatus s = gn::mesh_createstl(tri, vertices, Matrix(), missing);
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.message, "Unable to create file " + missing.string() + ".");
  // A target that cannot be replaced (a folder of that name): status 1, no stray file.
  fs::create_directory(dir / "busy.stl");
  EXPECT_EQ(gn::mesh_createbinarystl(tri, vertices, Matrix(), Matrix(), dir / "busy.stl").status,
            1);
  // The one entry is the folder busy.stl itself, so the failed write left no temporary file.
  EXPECT_EQ(files_in_dir(), 1u);
  // Tables that do not match: an error, and an existing file keeps its content.
  const fs::path file = dir / "keep.stl";
  std::ofstream(file) << "old";
  // The face names vertex 4, but there are only three.
  EXPECT_THROW(gn::mesh_createstl(Matrix({{1, 2, 4}}), vertices, Matrix(), file), rt::RuntimeError);
  // Two colours for one face; the next check does the same with two normals.
  EXPECT_THROW(
      gn::mesh_createbinarystl(tri, vertices, Matrix(), Matrix({{1, 0, 0}, {0, 1, 0}}), file),
      rt::RuntimeError);
  EXPECT_THROW(gn::mesh_createstl(tri, vertices, Matrix({{0, 0, 1}, {0, 0, 1}}), file),
               rt::RuntimeError);
  EXPECT_EQ(read_all(file), "old");
}

}  // namespace
