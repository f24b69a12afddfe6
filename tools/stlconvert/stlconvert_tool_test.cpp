// End-to-end runs of the built stlconvert program on STL files written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

#include "tools/common/tool_test_support.hpp"

namespace {

namespace tl = gn::tools;
using tl::testing::read_bytes;
using tl::testing::run_tool;
using tl::testing::TempDir;

// The path comes from a macro set outside this file; it must expand to something a path can be
// built from, such as a string literal.
const std::filesystem::path kProgram = GN_STLCONVERT_EXE;

// Sixteen lines, and 16 / 7 rounds down to the facet estimate of 2 that the console text below
// expects. Later tests cut this text at fixed offsets such as 150 and search it by exact wording,
// so a change of spacing here moves their cuts.
constexpr const char* kAsciiSquare =
    "solid square\n"
    " facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
    "  endloop\n endfacet\n"
    " facet normal 0 0 1\n  outer loop\n   vertex 1 0 0\n   vertex 1 1 0\n   vertex 0 1 0\n"
    "  endloop\n endfacet\n"
    "endsolid square\n";

// Writes the same two facets whatever `count` says, so a caller can make the header disagree with
// the records. With a count of 2 the file is consistent: 80 header bytes, 4 for the count and 2 *
// 50 for the records, 184 in all.
std::string binary_square(std::uint32_t count) {
  const float facets[2][12] = {{0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0},
                               {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0}};
  std::string s(80, ' ');
  auto put32 = [&](std::uint32_t u) {
    // Shifting out the low byte first gives little-endian numbers whatever the byte order of the
    // host.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
  };
  put32(count);
  for (const auto& f : facets) {
    for (float v : f) put32(std::bit_cast<std::uint32_t>(v));
    // Two attribute bytes end the record, making it 12 * 4 + 2 = 50 bytes long.
    s += std::string(2, '\0');
  }
  return s;
}

// Binary mode keeps CR, LF and the 0x1a byte exactly as the test wrote them. The stream is a
// temporary, so it is flushed and closed at the end of the statement, before the program opens the
// file.
void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// Copies the bytes out instead of casting the pointer, so the alignment of `offset` does not
// matter. T has to be trivially copyable, and the caller keeps offset + sizeof(T) within the
// buffer.
template <class T>
T at(const std::vector<std::byte>& b, std::size_t offset) {
  T v{};
  std::memcpy(&v, b.data() + offset, sizeof v);
  return v;
}

// Walks the file by offset: vertex and face counts at 0 and 4, twelve coordinates from 8, six
// vertex numbers from 104, six normal components from 128, and the run time at 176, which ends the
// file at 184. Only the merged square fits, as six unmerged vertices would make the file longer.
void expect_square(const std::filesystem::path& tri) {
  const auto b = read_bytes(tri);
  // A failure here returns from this helper, which keeps the reads below inside the buffer; the
  // calling test itself goes on.
  ASSERT_EQ(b.size(), 184u);
  EXPECT_EQ(at<std::int32_t>(b, 0), 4);
  EXPECT_EQ(at<std::int32_t>(b, 4), 2);
  // Vertex numbers as the merge's heap sort defines them.
  const double xyz[12] = {0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(at<double>(b, 8 + 8 * i), xyz[i]) << i;
  // Stored by columns, the first corners of both facets, then the second, then the third: the
  // facets are 1, 3, 2 and 3, 4, 2, counted from 1.
  const std::int32_t faces[6] = {1, 3, 3, 4, 2, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(at<std::int32_t>(b, 104 + 4 * i), faces[i]) << i;
  const double normals[6] = {0, 0, 0, 0, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(at<double>(b, 128 + 8 * i), normals[i]) << i;
  EXPECT_GE(at<double>(b, 176), 0);  // run time
}

TEST(StlconvertTool, AsciiAndBinarySquaresGiveTheSameTriangleFile) {
  TempDir dir;
  write_text(dir / "ascii.stl", kAsciiSquare);
  write_text(dir / "binary.STL", binary_square(2));
  // The square's box of 1 x 1 x 0 grows by 1 on every side to 3 x 3 x 2, so the default relative
  // tolerance is reported as 1e-6 * sqrt(22) = 4.69041575982343e-06.
  const auto a = run_tool(kProgram, {(dir / "ascii.stl").string()});
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.output,
            " Ascii STL file\n Number of faces (estimate)   :  2\n"
            " Number of vertices (estimate):  6\n computing normals: yes\n Reading model ...\n"
            " tolerance on node distance: 4.69041575982343e-06\n"
            " Number of uniques vertices: 4\n Number of degenerated triangles (nodes): 0\n"
            " Number of degenerated triangles (area): 0\n elapsed time:     0 s\n"
            " Return code 0\n");
  expect_square(dir / "ascii.tri");

  // Neither option changes the mesh: the normals kept by -c are already (0, 0, 1), as recomputing
  // gives, and each facet's area of 0.5 is far above 1e-3.
  const auto b = run_tool(kProgram, {(dir / "binary.STL").string(), "-c", "-A1e-3"});
  EXPECT_EQ(b.status, 0);
  EXPECT_NE(b.output.find(" Binary STL file\n Number of faces   :  2\n Number of vertices:  6\n"
                          " computing normals: no\n"),
            std::string::npos);
  EXPECT_NE(b.output.find(" tolerance on triangle area: 0.001\n"), std::string::npos);
  expect_square(dir / "binary.tri");
}

// Started without a console (`<&- >&- 2>&-`), it writes the same triangle file, but for the
// time it took (its last value), for an ASCII and for a binary model.
TEST(StlconvertTool, WritesTheSameResultWithoutAConsole) {
  TempDir dir;
  write_text(dir / "ascii.stl", kAsciiSquare);
  write_text(dir / "binary.stl", binary_square(2));
  // The closing argument 8 is the size of the run time, the double that ends the file.
  for (const char* model : {"ascii", "binary"})
    gn::tools::testing::expect_same_result_without_console(
        kProgram, {(dir / (std::string(model) + ".stl")).string()},
        dir / (std::string(model) + ".tri"), 8);
}

TEST(StlconvertTool, ResultIsNamedUpToTheFirstStlOfTheFileName) {
  TempDir dir;
  std::filesystem::create_directory(dir / "old.stl.d");
  struct Case {
    const char* model;
    const char* tri;
  };
  // The first case has ".stl" in the folder as well as in the file name; a search over the whole
  // path would cut at the folder.
  for (const Case& c : {Case{"old.stl.d/model.Stl", "old.stl.d/model.tri"},
                        {"d.stl.bak", "d.tri"},
                        {"e.stl.x.stl", "e.tri"}}) {
    write_text(dir / c.model, kAsciiSquare);
    EXPECT_EQ(run_tool(kProgram, {(dir / c.model).string()}).status, 0) << c.model;
    expect_square(dir / c.tri);
  }

  // The folder's ".stl" is never taken for the model's.
  write_text(dir / "old.stl.d" / "model.txt", kAsciiSquare);
  const auto txt = run_tool(kProgram, {(dir / "old.stl.d" / "model.txt").string()});
  // The content is a valid model, so the status comes from the name alone. The console text goes
  // straight from the normals line to the return code, without "Reading model".
  EXPECT_EQ(txt.status, 10);
  EXPECT_NE(txt.output.find(" computing normals: yes\n Return code 10\n"), std::string::npos);
  // The three entries are model.Stl and model.tri from the loop's first case, and model.txt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "old.stl.d"),
                          std::filesystem::directory_iterator()),
            3);  // nothing written beside it
}

// A model cut short (a download or a copy that stopped) is refused whether the cut leaves fewer
// lines than the facet estimate or not; one cut inside its "endsolid" line is the whole model.
TEST(StlconvertTool, AModelCutShortIsAReadErrorAndOneCutInItsLastLineIsWhole) {
  TempDir dir;
  std::string tower = "solid tower\n";
  for (int f = 0; f < 12; ++f)
    tower += " facet normal 0 0 1\n  outer loop\n   vertex 0 0 " + std::to_string(f) +
             "\n   vertex 1 0 " + std::to_string(f) + "\n   vertex 0 1 " + std::to_string(f) +
             "\n  endloop\n endfacet\n";
  tower += "endsolid tower\n";
  const std::string square = kAsciiSquare;
  struct Case {
    const char* name;
    std::string content;
    int status;
  };
  // The tower's first nine facets end at 12 + 9 * 101 = 921, so the cut at 1000 falls in the
  // tenth, just before the last number of its third vertex. Searching from 20 skips the square's
  // first " facet" at 13, so the next two cuts fall between the facets, without and with the
  // following blank.
  for (const Case& c : {Case{"tower.stl", tower.substr(0, 1000), 99},
                        {"between.stl", square.substr(0, square.find(" facet", 20)), 99},
                        {"indent.stl", square.substr(0, square.find(" facet", 20) + 1), 99},
                        {"endfacet.stl", square.substr(0, square.rfind("endfacet") + 4), 99},
                        {"endsolid.stl", square.substr(0, square.rfind("endsolid") + 4), 0},
                        {"whole.stl", square, 0}}) {
    write_text(dir / c.name, c.content);
    const auto run = run_tool(kProgram, {(dir / c.name).string()});
    EXPECT_EQ(run.status, c.status) << c.name;
    if (c.status != 0) {
      EXPECT_NE(run.output.find(" read errors ...\n Return code 99\n"), std::string::npos)
          << c.name;
    } else {
      // Cases expected to succeed must hold the square, since that is the mesh compared here.
      expect_square(dir / (std::string(c.name, std::strlen(c.name) - 4) + ".tri"));
    }
  }
  // A tower whole, with more facets than its lines let the estimate count, is read whole.
  std::string dense = "solid tower\n";
  // With endloop and endfacet on one line a facet takes 6 lines, so the file has 74 and the
  // estimate is 74 / 7 = 10, two fewer than the facets present.
  for (int f = 0; f < 12; ++f)
    dense += "facet normal 0 0 1\nouter loop\nvertex 0 0 " + std::to_string(f) + "\nvertex 1 0 " +
             std::to_string(f) + "\nvertex 0 1 " + std::to_string(f) + "\nendloop endfacet\n";
  dense += "endsolid tower\n";
  write_text(dir / "dense.stl", dense);
  const auto run = run_tool(kProgram, {(dir / "dense.stl").string(), "-n"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Number of faces (estimate)   :  10\n"), std::string::npos);
  EXPECT_EQ(at<std::int32_t>(read_bytes(dir / "dense.tri"), 4), 12);
}

// A model damaged inside, not at its end, is a read error rather than a model with facets
// missing: a changed byte in an ASCII facet's first line, a binary model whose last block was
// never written. Whole models that exporters write with tabs, blank lines and a DOS
// end-of-file byte, or with lines ended by a CR alone, convert whole.
TEST(StlconvertTool, AModelDamagedInsideIsAReadErrorAndOddlySpacedWholeModelsConvert) {
  TempDir dir;
  std::string flipped = kAsciiSquare;
  flipped[flipped.find("normal", 20) + 2] ^= 0x04;  // the second facet's "normal" as "novmal"
  std::string zeroed = binary_square(2);
  // Blanks exactly the last record. The file size still agrees with the count of 2, so the refusal
  // has to come from the record's content.
  std::fill(zeroed.end() - 50, zeroed.end(), '\0');
  // A hex escape swallows every hex digit after it; the byte-order mark ends properly only because
  // "s" is not one.
  const std::string spaced =
      "\xEF\xBB\xBFsolid square\r\n facet\tnormal 0 0 1\r\n  outer  loop\r\n   vertex 0 0 0\r\n\r\n"
      "   vertex 1 0 0\r\n   vertex\t0 1 0\r\n  endloop\r\n\r\n endfacet\r\n"
      " facet  normal 0 0 1\r\n  outer loop\r\n   vertex 1 0 0\r\n   vertex 1 1 0\r\n"
      "   vertex 0 1 0\r\n  endloop\r\n endfacet\r\nendsolid square\r\n\x1a";
  std::string mac = kAsciiSquare;  // as older Mac editors end lines: a CR alone
  std::replace(mac.begin(), mac.end(), '\n', '\r');
  struct Case {
    const char* name;
    std::string content;
    int status;
  };
  for (const Case& c : {Case{"flipped.stl", flipped, 99},
                        {"zeroed.stl", zeroed, 99},
                        {"spaced.stl", spaced, 0},
                        {"mac.stl", mac, 0}}) {
    write_text(dir / c.name, c.content);
    const auto run = run_tool(kProgram, {(dir / c.name).string()});
    EXPECT_EQ(run.status, c.status) << c.name << run.output;
    if (c.status != 0) {
      EXPECT_NE(run.output.find(" read errors ...\n Return code 99\n"), std::string::npos)
          << c.name;
    } else {
      expect_square(dir / (std::string(c.name, std::strlen(c.name) - 4) + ".tri"));
    }
  }
}

TEST(StlconvertTool, MergeOptionsAreOneSettingAndTheLastWins) {
  TempDir dir;
  write_text(dir / "m.stl", kAsciiSquare);
  struct Case {
    std::vector<std::string> options;
    std::int32_t vertices;
  };
  // Two facets have 6 corners, 4 of them distinct. As an absolute distance 0.5 is below the side
  // of 1, so only equal corners merge; taken as relative it would be about 2.35 and merge the
  // whole square into one vertex.
  for (const Case& c : {Case{{"-n"}, 6},
                        {{"-n", "-t1e-6"}, 4},
                        {{"-t1e-6", "-n"}, 6},
                        {{"-n", "-T0.5"}, 4},
                        {{"-T0.5", "-n", "-c"}, 6}}) {
    std::vector<std::string> args{(dir / "m.stl").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // Every case writes the same m.tri, so the test stops at a failed run rather than read the
    // file of the case before.
    ASSERT_EQ(run_tool(kProgram, args).status, 0);
    EXPECT_EQ(at<std::int32_t>(read_bytes(dir / "m.tri"), 0), c.vertices) << c.options.size();
  }
}

TEST(StlconvertTool, BadModelsAndOptions) {
  TempDir dir;
  const auto none = run_tool(kProgram, {});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, " stlconvert name [-n][-{t/T}-][-{a/A}-]\n Return code 1\n");
  const auto missing = run_tool(kProgram, {(dir / "none.stl").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output, " Input file not found ...\n Return code 2\n");

  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> options;
    int status;
  };
  // A count of 1000 needs 84 + 50 * 1000 = 50084 bytes where the file has 184. The count is read
  // as signed, so 0xffffffff below stands for -1.
  const std::string lie = binary_square(1000);
  const std::string huge = binary_square(0x7fffffff);
  const std::string negative = binary_square(0xffffffff);
  // Ends in the blanks before the second facet's first vertex. The 80 line ends added below bring
  // the file to 90 lines, an estimate of 12 facets, so a shortage of lines cannot be what gives
  // the cut away.
  const std::string cut = std::string(kAsciiSquare).substr(0, 150);
  for (const Case& c : {Case{"empty.stl", "", {}, 4},
                        {"oneline.stl", "solid but nothing more", {}, 4},
                        {"badopt.stl", kAsciiSquare, {"-tx"}, 4},
                        {"lie.stl", lie, {}, 99},
                        {"huge.stl", huge, {}, 99},
                        {"negative.stl", negative, {}, 99},
                        {"cut.stl", cut + std::string(80, '\n'), {}, 99},
                        // A vertex line beyond what a line may hold, and infinite corners.
                        {"longline.stl",
                         "solid\n facet normal 0 0 1\n outer loop\n vertex 0 0 0\n vertex " +
                             std::string(5000, ' ') + "1 0 0\n vertex 0 1 0\n" +
                             std::string(80, '\n'),
                         {}, 99},
                        {"inf.stl",
                         [] {
                           std::string t = kAsciiSquare;
                           // The 7 skips "vertex " to reach the first coordinate. replace()
                           // returns a reference to the local string, but the lambda's deduced
                           // return type is a plain string, so the text is copied out.
                           return t.replace(t.find("vertex 1 0 0") + 7, 1, "inf");
                         }(),
                         {},
                         99},
                        // One corner so far out that the model's size overflows.
                        {"far.stl",
                         [] {
                           std::string t = kAsciiSquare;
                           // The coordinate itself is finite, but its square, 1e310, is beyond the
                           // largest double of about 1.8e308.
                           return t.replace(t.find("vertex 1 1 0") + 7, 1, "1e155");
                         }(),
                         {},
                         99},
                        // A normal that is none, kept from the file.
                        {"nannormal.stl",
                         [] {
                           std::string t = kAsciiSquare;
                           // Needs -c, because otherwise the normals are recomputed from the
                           // corners and the file's are not kept.
                           return t.replace(t.find("normal 0 0 1") + 7, 1, "nan");
                         }(),
                         {"-c"},
                         99}}) {
    write_text(dir / c.name, c.content);
    std::vector<std::string> args{(dir / c.name).string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto run = run_tool(kProgram, args);
    EXPECT_EQ(run.status, c.status) << c.name;
    // The text stops before the number because these cases end with either 4 or 99, which the
    // status check covers.
    EXPECT_NE(run.output.find(" read errors ...\n Return code "), std::string::npos) << c.name;
  }
}

}  // namespace
