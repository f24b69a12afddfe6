/*
 * Checks the bank writer by comparing whole files byte for byte. Each test gets a fresh temporary
 * directory and a headless application, and the cases cover a small mesh, an empty one saved
 * through the dialog, a cancelled dialog and a path that cannot be opened.
 */
#include "mesh/samcefwriter.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/graphics/testing/headless_app.hpp"

namespace fs = std::filesystem;

namespace {

using rt::Matrix;

// Binary mode keeps the CR LF pairs as they are in the file.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SamcefBank : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory;
    // leftovers under the same name are removed first.
    dir = fs::temp_directory_path() / ("gn_samcef_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  hg::HeadlessApp app;  // the writers show their progress window
  fs::path dir;
};

TEST_F(SamcefBank, FourNodesTwoElements) {
  const Matrix v({{0, 0, 0}, {1.5, 0, 0}, {1.5, -2, 0.25}, {0, 2, 12345.5}});
  const fs::path file = dir / "bank.dat";
  ASSERT_EQ(gn::mesh_writesamcefbanquetri3d(Matrix({{1, 2, 3}, {1, 3, 4}}), v, file).status, 0);
  // The first two coordinates use exponent form and the third fixed form, each padded to 15
  // characters, so 12345.5 appears as 12345.500000 after padding.
  EXPECT_EQ(read_all(file),
            ".NOEUDS\r\n"
            "I 1 X    0.000000e+00    0.000000e+00        0.000000 AT 1\r\n"
            "I 2 X    1.500000e+00    0.000000e+00        0.000000 AT 1\r\n"
            "I 3 X    1.500000e+00   -2.000000e+00        0.250000 AT 1\r\n"
            "I 4 X    0.000000e+00    2.000000e+00    12345.500000 AT 1\r\n"
            ".MAILLES\r\n"
            "I 1 AT 1 0 N 1 2 3\r\n"
            "I 2 AT 1 0 N 1 3 4\r\n"
            "RETURN\r\n");
}

TEST_F(SamcefBank, EmptyMeshDialogAndFailure) {
  std::string title;
  const gn::SaveFileDialog dialog = [&](std::string_view pattern, std::string_view t) {
    EXPECT_EQ(pattern, "*.dat;*.samcef");
    title = t;
    return std::optional<fs::path>(dir / "bank");
  };
  // Without nodes or elements the section headings and the closing line are still written.
  ASSERT_EQ(gn::mesh_writesamcefbanquetri3d(Matrix(0, 3), Matrix(0, 3), dialog).status, 0);
  EXPECT_EQ(title, "Select Samcef bank file");
  EXPECT_EQ(read_all(dir / "bank"), ".NOEUDS\r\n.MAILLES\r\nRETURN\r\n");  // no extension added

  const gn::SaveFileDialog cancel = [](std::string_view, std::string_view) {
    return std::optional<fs::path>();
  };
  EXPECT_EQ(gn::mesh_writesamcefbanquetri3d(Matrix(0, 3), Matrix(0, 3), cancel).status, 1);

  // The parent directory "none" is never created, so opening the file has to fail.
  const fs::path missing = dir / "none" / "b.dat";
  const gn::MeshFileStatus s = gn::mesh_writesamcefbanquetri3d(Matrix(0, 3), Matrix(0, 3), missing);
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.message, "Unable to open file " + missing.string() + ".");
}

}  // namespace
