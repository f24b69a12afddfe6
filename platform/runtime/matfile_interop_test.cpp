// GNU Octave as an independent reader and writer of our MAT-files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/testdata/matfile_samples.hpp"

namespace {

namespace fs = std::filesystem;

const char* kCompare = R"(1;
function ok = same(a, b)
  ok = strcmp(class(a), class(b)) && isequal(size(a), size(b));
  if ~ok, return; end
  if isstruct(a)
    ok = isequal(fieldnames(a), fieldnames(b));
    f = fieldnames(a);
    for e = 1:numel(a)
      for k = 1:numel(f)
        ok = ok && same(a(e).(f{k}), b(e).(f{k}));
      end
    end
  elseif iscell(a)
    for e = 1:numel(a)
      ok = ok && same(a{e}, b{e});
    end
  else
    ok = isequaln(a, b) && isreal(a) == isreal(b);
  end
end
)";

fs::path octave() {
  for (const char* p : {"/usr/bin/octave-cli", "/usr/local/bin/octave-cli"})
    if (fs::exists(p)) return p;
  return {};
}

class MatFileInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (octave().empty()) GTEST_SKIP() << "octave-cli is not installed";
    dir_ = fs::temp_directory_path() / ("gn_matinterop_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Runs an Octave script; returns what it wrote to the file "out.txt".
  std::string run(const std::string& body) {
    const fs::path script = dir_ / "check.m";
    std::ofstream(script) << kCompare << body;
    const int rc = rt::sys::run_program(
        octave(), {"--no-gui", "--norc", "--quiet", "--no-window-system", script.string()}, dir_);
    EXPECT_EQ(rc, 0) << "octave-cli failed";
    std::ifstream in(dir_ / "out.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
};

TEST_F(MatFileInterop, OctaveReadsWhatWeWrite) {
  rt::matfile::save(dir_ / "ours.mat", gn_test::sample_variables());
  std::string body = "s = load('ours.mat');\nfid = fopen('out.txt', 'w');\nnames = {";
  std::string expected;
  for (const auto& s : gn_test::matfile_samples()) body += "'" + s.name + "' ";
  body += "};\nfprintf(fid, 'order %d\\n', isequal(fieldnames(s)', names));\n";
  for (const auto& s : gn_test::matfile_samples()) {
    body += "fprintf(fid, '" + s.name + " %d\\n', same(s." + s.name + ", " + s.octave + "));\n";
    expected += s.name + " 1\n";
  }
  body += "fclose(fid);\n";
  EXPECT_EQ(run(body), "order 1\n" + expected);
}

TEST_F(MatFileInterop, WeReadWhatOctaveWritesAsLevel6AndLevel7) {
  std::string body;
  for (const auto& s : gn_test::matfile_samples()) body += "v." + s.name + " = " + s.octave + ";\n";
  body +=
      "save('-v6', 'o6.mat', '-struct', 'v');\nsave('-v7', 'o7.mat', '-struct', 'v');\n"
      "fid = fopen('out.txt', 'w'); fprintf(fid, 'saved'); fclose(fid);\n";
  ASSERT_EQ(run(body), "saved");
  for (const char* f : {"o6.mat", "o7.mat"}) {
    const rt::Value loaded = rt::matfile::load(dir_ / f);
    auto samples = gn_test::matfile_samples();
    // Octave writes the variables sorted by name; we keep the file's order.
    std::sort(samples.begin(), samples.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(loaded.field_names().size(), samples.size()) << f;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(loaded.field_names()[i], samples[i].name) << f;
      EXPECT_EQ(loaded.field(samples[i].name), samples[i].value)
          << f << " " << samples[i].name << ": "
          << loaded.field(samples[i].name).display(samples[i].name);
    }
  }
}

// Octave writes texts of up to 4 characters inside records and lists as packed elements, and
// counts the padding it does not write in the sizes of the arrays that end with them.
TEST_F(MatFileInterop, WeReadShortTextsOctaveWritesInsideRecordsAndLists) {
  const std::vector<std::string> texts{"", "a", "ab", "abc", "abcd", "abcde"};
  std::string body = "r = struct();\nc = {};\n";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    body += "r.t" + std::to_string(i) + " = '" + texts[i] + "';\n";
    body += "c{end + 1} = '" + texts[i] + "';\n";
  }
  // A 2 x 2 text, at the end of a record and of a list and before another field.
  body += "t.m = ['ab'; 'cd']; t.z = 7; u.m = ['ab'; 'cd']; c{end + 1} = ['ab'; 'cd'];\n";
  body +=
      "save('-v6', 'short.mat', 'r', 'c', 't', 'u');\n"
      "fid = fopen('out.txt', 'w'); fprintf(fid, 'saved'); fclose(fid);\n";
  ASSERT_EQ(run(body), "saved");
  const rt::Value loaded = rt::matfile::load(dir_ / "short.mat");
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(loaded.field("r").field("t" + std::to_string(i)).str(), texts[i]) << i;
    EXPECT_EQ(loaded.field("c").cell_at(i).str(), texts[i]) << i;
  }
  const rt::Value square = rt::Value::chars({2, 2}, u"acbd");
  EXPECT_EQ(loaded.field("c").cell_at(texts.size()), square);
  EXPECT_EQ(loaded.field("t").field("m"), square);
  EXPECT_EQ(loaded.field("t").field("z"), rt::Value(7.0));
  EXPECT_EQ(loaded.field("u").field("m"), square);
}

// Octave's compressed files read whatever they inflate to: 72 MB of zeros in 70 kB, and 2,000
// records in a few hundred kilobytes, once refused for holding more than their size on disk.
// Sparse arrays, logical ones included, leave their variables out and the rest is read.
TEST_F(MatFileInterop, WeReadCompressedFilesOfAnySizeOnceInflatedAndLeaveSparseArraysOut) {
  ASSERT_EQ(run("x = zeros(3000, 3000); save('-v7', 'z.mat', 'x');\n"
                "r = struct('nom', 'Prism', 'polygone', [0 0; 4 0; 4 4; 0 4], 'hauteur', 3);\n"
                "m = repmat({r}, 1, 2000); save('-v7', 'm.mat', 'm');\n"
                "a = 1; s = sparse(logical([1 0; 0 1])); d = sparse([0 2]); b = 'kept';\n"
                "save('-v7', 'sparse.mat', 'a', 's', 'd', 'b');\n"
                "fid = fopen('out.txt', 'w'); fprintf(fid, 'saved'); fclose(fid);\n"),
            "saved");
  ASSERT_LT(fs::file_size(dir_ / "z.mat"), 200000u);
  const rt::Value z = rt::matfile::load(dir_ / "z.mat").field("x");
  EXPECT_EQ(z.dims(), (rt::Dims{3000, 3000}));
  EXPECT_EQ(z.data()[8999999], 0.0);
  const rt::Value m = rt::matfile::load(dir_ / "m.mat").field("m");
  ASSERT_EQ(m.numel(), 2000u);
  EXPECT_EQ(m.cell_at(1999).field("polygone").data()[1], 4.0);
  const rt::Value kept = rt::matfile::load(dir_ / "sparse.mat");
  EXPECT_EQ(kept.field_names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(kept.field("b").str(), "kept");
}

}  // namespace
