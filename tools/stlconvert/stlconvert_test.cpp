#include "tools/stlconvert/stlconvert.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <utility>

#include "tools/stlconvert/stlread.hpp"

namespace {

namespace sc = gn::stlconvert;

// The unit square in z = 0 as two facets sharing the edge (1,0,0)-(0,1,0).
sc::Facets square() {
  sc::Facets f;
  f.corners = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  f.normals = {0, 0, 1, 0, 0, 1};
  return f;
}

std::string binary_stl(const sc::Facets& f, std::int32_t count) {
  std::string s(80, 'x');
  auto put32 = [&](std::uint32_t u) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
  };
  put32(static_cast<std::uint32_t>(count));
  for (std::size_t k = 0; k < f.size(); ++k) {
    for (int i = 0; i < 3; ++i) put32(std::bit_cast<std::uint32_t>(float(f.normals[3 * k + i])));
    for (int i = 0; i < 9; ++i) put32(std::bit_cast<std::uint32_t>(float(f.corners[9 * k + i])));
    s += std::string(2, '\0');
  }
  return s;
}

TEST(StlRead, AsciiKeywordsInAnyCaseAndLongLines) {
  const std::string text = "solid " + std::string(300, 'n') +
                           "\n"
                           "  FACET NORMAL 0 0 1\n"
                           "    OUTER LOOP\n"
                           "      VERTEX 0 0 0\n"
                           "      Vertex 1,0,0\n"
                           "      vertex" +
                           std::string(200, ' ') +
                           "0 1 0\r\n"
                           "    endloop\n"
                           "  endfacet\n"
                           "  facet normal 0 0 1\n"
                           "    outer loop\n"
                           "      vertex 1 0 0\n"
                           "      vertex 1 1 +0\n"
                           "      vertex 0 1.0e+00 0\n"
                           "    endloop\n"
                           "  endfacet\n"
                           "endsolid\n";
  std::istringstream detect(text);
  EXPECT_EQ(sc::detect_stl(detect), sc::StlKind::ascii);
  std::istringstream lines(text);
  const std::size_t cap = sc::count_lines(lines) / 7;
  EXPECT_EQ(cap, 2u);
  std::istringstream in(text);
  sc::Facets f;
  ASSERT_TRUE(sc::read_ascii_stl(in, cap, f));
  EXPECT_EQ(f.corners, square().corners);
  EXPECT_EQ(f.normals, square().normals);
}

TEST(StlRead, LinesAreCountedInBlocksAndLongLinesSkippedOrRefused) {
  struct Count {
    std::string text;
    std::size_t lines;
  };
  for (const Count& c : {Count{"", 0},
                         {"a", 1},
                         {"a\n", 1},
                         {"a\nb", 2},
                         {"\n\n", 2},
                         {std::string(200000, 'x') + "\n", 1},
                         {"a\rb\r", 2},
                         {"a\r\nb", 2},
                         {"\r\r\n\n", 3},
                         // A line's CR ending one block of the read and its LF leading the next.
                         {std::string(65535, 'x') + "\r\nb", 2}}) {
    std::istringstream in(c.text);
    EXPECT_EQ(sc::count_lines(in), c.lines) << c.text.size();
  }

  const std::string facet =
      " facet normal 0 0 1\n outer loop\n vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 0\n"
      " endloop\n endfacet\nendsolid\n";
  const std::string huge(1'000'000, 'n');
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::size_t facets;
  };
  const Case cases[] = {
      {"a solid line of a million characters", "solid " + huge + "\n" + facet, true, 1},
      {"an outer loop line blank beyond the bound",
       " facet normal 0 0 1\n outer loop" + std::string(1'000'000, ' ') +
           "\n vertex 0 0 0\n vertex 1 0 0\n"
           " vertex 0 1 0\n endloop\n endfacet\nendsolid\n",
       true, 1},
      {"an outer loop line with text beyond the bound",
       " facet normal 0 0 1\n outer loop" + huge +
           "\n vertex 0 0 0\n vertex 1 0 0\n"
           " vertex 0 1 0\n endloop\n endfacet\nendsolid\n",
       false, 0},
      {"a vertex line beyond the bound",
       " facet normal 0 0 1\n outer loop\n vertex 0 0 0\n vertex 1 0 0" +
           std::string(sc::kMaxLine, ' ') + "\n vertex 0 1 0\n",
       false, 0},
      {"a normal line beyond the bound",
       " facet normal 0 0 1" + std::string(sc::kMaxLine, ' ') +
           "\n outer loop\n"
           " vertex 0 0 0\n vertex 1 0 0\n vertex 0 1 0\n",
       false, 0}};
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    sc::Facets f;
    EXPECT_EQ(sc::read_ascii_stl(in, 10, f), c.ok) << c.what;
    EXPECT_EQ(f.size(), c.facets) << c.what;
  }
  // A binary file without any line end is one line: binary, its first "line" never held.
  std::istringstream endless(std::string(2'000'000, 'b'));
  EXPECT_EQ(sc::detect_stl(endless), sc::StlKind::binary);
}

TEST(StlRead, AsciiFacetCutShortOrUnreadableFails) {
  for (const char* text : {"solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n",
                           "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                           "vertex 0 one 0\nendloop\nendfacet\nendsolid\n"}) {
    std::istringstream in(text);
    sc::Facets f;
    EXPECT_FALSE(sc::read_ascii_stl(in, 10, f)) << text;
  }
}

// A file cut anywhere before its "endsolid" line has lost facets, or may have: the facet cut in
// two, the facets after it, or a facet that would have followed the last line read (a cut at a
// line's end or in the blanks before a facet). Each such cut is refused; a cut inside the
// "endsolid" line lost nothing.
TEST(StlRead, AFileCutBeforeItsEndsolidLineIsRefusedWhateverTheEstimate) {
  const std::string facet =
      "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
      "      vertex 0 1 0\n    endloop\n  endfacet\n";
  const std::string text = "solid tower\n" + facet + facet + facet + "endsolid tower\n";
  const std::size_t end_line = text.find("endsolid");
  for (std::size_t length = 0; length <= text.size(); ++length) {
    std::istringstream in(text.substr(0, length));
    sc::Facets f;
    const bool read = sc::read_ascii_stl(in, 1, f);
    EXPECT_EQ(read, length > end_line) << text.substr(0, length);
    if (read) {
      EXPECT_EQ(f.size(), 3u) << length;
    }
  }
  // Several solids in one file: the end of the first is no end of the file.
  const std::string two = "solid a\n" + facet + "endsolid a\nsolid b\n" + facet + "endsolid b\n";
  for (const std::size_t length :
       {two.find("solid b") + 3, two.find(" facet", two.find("solid b"))}) {
    std::istringstream in(two.substr(0, length));
    sc::Facets f;
    EXPECT_FALSE(sc::read_ascii_stl(in, 1, f)) << length;
  }
  std::istringstream whole(two);
  sc::Facets f;
  ASSERT_TRUE(sc::read_ascii_stl(whole, 0, f));
  EXPECT_EQ(f.size(), 2u);
  // Zero bytes after the end, as a last block filled up leaves them, are no text; after a facet
  // they leave the file cut all the same.
  for (const bool cut : {false, true}) {
    const std::string filled = (cut ? text.substr(0, end_line) : text) + std::string(300, '\0');
    std::istringstream in(filled);
    sc::Facets g;
    EXPECT_EQ(sc::read_ascii_stl(in, 0, g), !cut) << cut;
  }
  // More facets than the caller may take are refused, never cut to that number.
  std::istringstream many(text);
  sc::Facets three;
  EXPECT_FALSE(sc::read_ascii_stl(many, 3, three, 2));
}

// Three facets of different numbers, as an exporter writes them.
std::string three_facets() {
  return "solid tower\n"
         "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
         "      vertex 0 1 0\n    endloop\n  endfacet\n"
         "  facet normal 0 0 1\n    outer loop\n      vertex 1.5 0 0\n      vertex 1.5 1 0\n"
         "      vertex 0 1 0.25\n    endloop\n  endfacet\n"
         "  facet normal 0.6 0 0.8\n    outer loop\n      vertex 2 0 -1\n      vertex 2 3 -1\n"
         "      vertex 0 1 2\n    endloop\n  endfacet\n"
         "endsolid tower\n";
}

// Reads `text` as an ASCII model; the number of facets read, or none when it is refused.
std::optional<std::size_t> facets_read(const std::string& text) {
  std::istringstream in(text);
  sc::Facets f;
  if (!sc::read_ascii_stl(in, 0, f)) return std::nullopt;
  return f.size();
}

// Whether [from, to) of `text` is whole lines: such a range can go or be blanked without a trace.
bool whole_lines(const std::string& text, std::size_t from, std::size_t to) {
  return (from == 0 || text[from - 1] == '\n') && to > from && text[to - 1] == '\n';
}

// A file damaged inside (a byte changed, a range of bytes lost or zeroed, as a download with a
// skipped segment or a disk recovery leave it) is refused or read with all its facets: its
// damaged facet's own lines are never skipped as text between facets.
TEST(StlRead, AFileDamagedInsideIsRefusedOrReadWithAllItsFacets) {
  const std::string text = three_facets();
  ASSERT_EQ(facets_read(text), 3u);
  std::size_t refused = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string flipped = text;
      flipped[at] = static_cast<char>(flipped[at] ^ (1 << bit));
      const auto n = facets_read(flipped);
      EXPECT_TRUE(!n || *n == 3) << "bit " << bit << " of byte " << at << ": " << *n;
      refused += !n;
    }
  }
  EXPECT_GT(refused, 0u);
  for (std::size_t from = 0; from < text.size(); ++from) {
    for (const std::size_t length : {1, 2, 5, 17, 40, 100, 160}) {
      const std::size_t to = std::min(text.size(), from + length);
      if (whole_lines(text, from, to)) continue;
      std::string zeroed = text;
      std::fill(zeroed.begin() + from, zeroed.begin() + to, '\0');
      const std::string lost = text.substr(0, from) + text.substr(to);
      for (const std::string* damaged : {&std::as_const(zeroed), &lost}) {
        const auto n = facets_read(*damaged);
        EXPECT_TRUE(!n || *n == 3)
            << (damaged == &lost ? "lost " : "zeroed ") << from << " to " << to << ": " << *n;
      }
    }
  }
}

// Text between facets that is neither blank nor a "solid" or "endsolid" line is what is left of
// a damaged facet; whole files in the forms exporters write read with all their facets.
// The text with each of its line ends a CR alone.
std::string mac_lines(std::string text) {
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

TEST(StlRead, OnlySolidLinesAndBlanksStandBetweenFacets) {
  const std::string facet =
      "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
      "      vertex 0 1 0\n    endloop\n  endfacet\n";
  const auto model = [&](const std::string& middle) {
    return "solid m\n" + facet + middle + facet + "endsolid m\n";
  };
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::size_t> facets;
  };
  const Case cases[] = {
      {"a vertex line between facets", model("      vertex 0 0 0\n"), std::nullopt},
      {"an outer loop line between facets", model("    outer loop\n"), std::nullopt},
      {"an endloop line between facets", model("    endloop\n"), std::nullopt},
      {"an endfacet line between facets", model("  endfacet\n"), std::nullopt},
      {"another line in place of outer loop",
       model("  facet normal 0 0 1\n    outer lop\n      vertex 0 0 0\n      vertex 1 0 0\n"
             "      vertex 0 1 0\n    endloop\n  endfacet\n"),
       std::nullopt},
      {"a facet normal line changed", model("  facet nurmal 0 0 1\n"), std::nullopt},
      {"any other text between facets", model("hello\n"), std::nullopt},
      {"zero bytes leading a facet", model(std::string("\0\0", 2) + facet), std::nullopt},
      {"a fourth corner",
       "solid m\n  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
       "      vertex 0 1 0\n      vertex 1 1 0\n    endloop\n  endfacet\nendsolid m\n",
       std::nullopt},
      {"a letter after a number",
       model("  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0x\n"
             "      vertex 0 1 0\n    endloop\n  endfacet\n"),
       std::nullopt},
      {"a facet after a DOS end-of-file byte", model("\x1a\n" + facet), std::nullopt},
      {"a facet after a cut endsolid line", model("endso\n" + facet), std::nullopt},
      {"a solid and its end between facets", model("endsolid m\nsolid n\n"), 2},
      {"blank lines, tabs and zero bytes between facets", model(std::string("\n \t\r\n\0\0\n", 8)),
       2},
      {"a blank line between the corners and in the end lines",
       "solid m\n  facet normal 0 0 1\n\n    outer loop\n      vertex 0 0 0\n\n      vertex 1 0 0\n"
       " \t\n      vertex 0 1 0\n    endloop\n\n  endfacet\n" +
           facet + "endsolid m\n",
       2},
      {"keywords parted by tabs and by two blanks",
       "solid m\n  facet\tnormal 0 0 1\n    outer  loop\n      vertex\t0 0 0\n      vertex 1 0 0\n"
       "      vertex 0 1 0\n    endloop\n  endfacet\n  facet  normal 0 0 1\n    outer\tloop\n"
       "      vertex 0 0 0\n      vertex 1 0 0\n      vertex 0 1 0\n    endloop\n  endfacet\n"
       "endsolid m\n",
       2},
      {"endloop and endfacet in one line",
       "solid m\n  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
       "      vertex 0 1 0\n    endloop endfacet\nendsolid m\n",
       1},
      {"a byte-order mark leading the file", "\xEF\xBB\xBF" + model(""), 2},
      {"a byte-order mark between facets", model("\xEF\xBB\xBF\n"), std::nullopt},
      {"a DOS end-of-file byte after the last line", model("") + "\x1a", 2},
      {"a DOS end-of-file byte ending the last line", "solid m\n" + facet + "endsolid m\x1a", 1},
      {"line ends of CR alone (older Mac editors)", mac_lines(model("")), 2},
      {"line ends of CR alone and a cut facet", mac_lines(model("").substr(0, 120)), std::nullopt},
      {"DOS line ends and a DOS end-of-file byte",
       "solid m\r\n  facet normal 0 0 1\r\n    outer loop\r\n      vertex 0 0 0\r\n"
       "      vertex 1 0 0\r\n      vertex 0 1 0\r\n    endloop\r\n  endfacet\r\nendsolid "
       "m\r\n\x1a",
       1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(facets_read(c.text), c.facets) << c.what;
    std::istringstream detect(c.text);
    EXPECT_EQ(sc::detect_stl(detect), sc::StlKind::ascii) << c.what;
  }
}

TEST(StlRead, DetectionByTheSecondLine) {
  struct Case {
    std::string text;
    sc::StlKind kind;
  };
  for (const Case& c : {Case{"", sc::StlKind::none},
                        {"one line only", sc::StlKind::binary},
                        {"solid x\nendsolid x\n", sc::StlKind::binary},
                        {"solid x\n Facet Normal 0 0 1\n", sc::StlKind::ascii},
                        {std::string("\x01\x02\n\x00 facet normal", 17), sc::StlKind::ascii},
                        {"solid x\n\n \t\r\n facet\tnormal 0 0 1\n", sc::StlKind::ascii},
                        {"solid x\r\r facet normal 0 0 1\r", sc::StlKind::ascii},
                        // Zeros beyond the bound of the look: a binary file never written.
                        {"solid x\n" + std::string(sc::kDetectBytes, '\0') + "\n facet normal",
                         sc::StlKind::binary}}) {
    std::istringstream in(c.text);
    EXPECT_EQ(sc::detect_stl(in), c.kind) << c.text;
  }
}

TEST(StlRead, BinaryCountIsCheckedAgainstTheFileSize) {
  const std::string good = binary_stl(square(), 2);
  ASSERT_EQ(good.size(), 84u + 100u);
  // A count of fewer facets than the file holds would leave records unread.
  for (std::int32_t count : {2, 1, 0, 3, -1, 2'000'000'000}) {
    std::istringstream in(count == 2 ? good : binary_stl(square(), count));
    std::int32_t nf = 0;
    ASSERT_TRUE(sc::read_binary_count(in, nf));
    EXPECT_EQ(nf, count);
    sc::Facets f;
    EXPECT_EQ(sc::read_binary_facets(in, nf, good.size(), f), count == 2) << count;
    if (count == 2) {
      EXPECT_EQ(f.corners, square().corners);
    }
  }
  std::istringstream shortHeader(good.substr(0, 83));
  std::int32_t nf = 0;
  EXPECT_FALSE(sc::read_binary_count(shortHeader, nf));
}

// A binary model of which a part was never written (a crash or a full disk while it was saved
// leaves zero bytes at its end, a disk recovery a zeroed block inside) is refused; a degenerate
// facet an exporter wrote is a facet.
TEST(StlRead, ABinaryModelWithZeroRecordsIsRefused) {
  sc::Facets many;
  for (int k = 0; k < 100; ++k) {
    const sc::Facets s = square();
    many.corners.insert(many.corners.end(), s.corners.begin(), s.corners.end());
    many.normals.insert(many.normals.end(), s.normals.begin(), s.normals.end());
  }
  const std::string whole = binary_stl(many, 200);
  const auto read = [](const std::string& file) {
    std::istringstream in(file);
    std::int32_t nf = 0;
    sc::Facets f;
    return sc::read_binary_count(in, nf) && sc::read_binary_facets(in, nf, file.size(), f);
  };
  EXPECT_TRUE(read(whole));
  for (const std::size_t zeroed : {50, 64, 4096}) {
    std::string crashed = whole;
    std::fill(crashed.end() - static_cast<std::ptrdiff_t>(zeroed), crashed.end(), '\0');
    EXPECT_FALSE(read(crashed)) << zeroed;
  }
  // A block lost and zeroed inside, as a disk recovery leaves it: one record, or a disk block
  // across records.
  for (const auto& [from, zeroed] :
       {std::pair<std::size_t, std::size_t>{84 + 50 * 10, 50}, {1000, 4096}}) {
    std::string recovered = whole;
    std::fill_n(recovered.begin() + static_cast<std::ptrdiff_t>(from), zeroed, '\0');
    EXPECT_FALSE(read(recovered)) << from;
  }
  // A last facet with no area and a zero normal, its attribute bytes set or its corners off the
  // origin: written so.
  std::string degenerate = whole;
  std::fill(degenerate.end() - 50, degenerate.end(), '\0');
  degenerate.back() = '\x01';
  EXPECT_TRUE(read(degenerate));
  sc::Facets point = square();
  point.normals = {0, 0, 0, 0, 0, 0};
  std::fill(point.corners.begin() + 9, point.corners.end(), 2.0);
  EXPECT_TRUE(read(binary_stl(point, 2)));
}

TEST(StlConvert, SharedCornersMergeIntoFourVertices) {
  sc::Report r;
  const sc::TriMesh m = sc::convert(square(), {}, r);
  // The heap sort puts the second (1, 0, 0) and the first (0, 1, 0) first among the equal
  // keys, so they represent the shared corners: reading order c1, c3, c4, c5.
  EXPECT_EQ(m.X, (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(m.Y, (std::vector<double>{0, 1, 0, 1}));
  EXPECT_EQ(m.F1, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(m.F2, (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(m.F3, (std::vector<std::int32_t>{2, 2}));
  EXPECT_EQ(m.N3, (std::vector<double>{1, 1}));
  EXPECT_EQ(r.unique, 4u);
  EXPECT_EQ(r.degenerate_nodes, 0u);
  EXPECT_DOUBLE_EQ(r.merge_tol, 1e-6 * std::sqrt(3.0 * 3.0 + 3.0 * 3.0 + 2.0 * 2.0));
  EXPECT_EQ(r.area_tol, 1e-6);  // reported, but no face is tested

  sc::Options noMerge;
  noMerge.merge = false;
  EXPECT_EQ(sc::convert(square(), noMerge, r).X.size(), 6u);
}

TEST(StlConvert, DegenerateAndSmallFacesAreDropped) {
  sc::Facets f = square();
  // A facet whose two corners merge, and a collinear one with distinct corners.
  f.corners.insert(f.corners.end(), {0, 0, 0, 1e-9, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 3, 0, 0});
  f.normals.insert(f.normals.end(), {0, 0, 1, 0, 1, 0});
  sc::Report r;
  sc::TriMesh m = sc::convert(f, {}, r);
  EXPECT_EQ(r.degenerate_nodes, 1u);
  ASSERT_EQ(m.F1.size(), 3u);  // no area test by default: the flat facet stays
  EXPECT_EQ(m.N2.back(), 1);   // with the file's normal, having none of its own

  sc::Options area;
  area.area_mode = sc::Tolerance::absolute;
  area.area_tol = 1e-9;
  m = sc::convert(f, area, r);
  EXPECT_EQ(m.F1.size(), 2u);
  EXPECT_EQ(r.degenerate_area, 1u);

  // Relative area tolerance scales with the squared diagonal, also without merging.
  area.merge = false;
  area.area_mode = sc::Tolerance::relative;
  area.area_tol = 0.6 / (5 * 5 + 3 * 3 + 2 * 2);  // the diagonal: box 3 x 1 x 0, enlarged
  m = sc::convert(f, area, r);
  EXPECT_DOUBLE_EQ(r.area_tol, 0.6);
  EXPECT_EQ(m.X.size(), 12u);
  EXPECT_EQ(m.F1.size(), 0u);  // no facet reaches 0.6
  EXPECT_EQ(r.degenerate_area, 4u);
  EXPECT_EQ(r.degenerate_nodes, 0u);
}

TEST(StlConvert, HeapSortPutsEqualKeysInItsOwnOrder) {
  struct Case {
    std::vector<double> keys;
    std::vector<std::uint32_t> numbers;  // corner numbers after the sort
  };
  for (const Case& c : {Case{{5, 5}, {2, 1}},
                        {{7, 7, 7}, {2, 3, 1}},
                        {{3, 1, 2}, {2, 3, 1}},
                        {{1, 2, 3, 4}, {1, 2, 3, 4}},
                        {{9}, {1}},
                        {{}, {}}}) {
    std::vector<double> key = c.keys;
    std::vector<std::uint32_t> number(key.size());
    for (std::size_t i = 0; i < number.size(); ++i) number[i] = static_cast<std::uint32_t>(i + 1);
    sc::heap_sort_keys(key, number);
    EXPECT_EQ(number, c.numbers) << c.keys.size();
    EXPECT_TRUE(std::is_sorted(key.begin(), key.end()));
  }
}

TEST(StlConvert, TriangleFileIsNamedUpToTheFirstStlOfTheFileName) {
  struct Case {
    const char* model;
    const char* tri;  // empty: no triangle file
  };
  for (const Case& c : {Case{"/m/d.stl.bak", "/m/d.tri"},
                        {"/m/e.stl.x.stl", "/m/e.tri"},
                        {"f.STL", "f.tri"},
                        {"g.Stl", "g.tri"},
                        {"/m/a.stl/h.stl", "/m/a.stl/h.tri"},
                        {"/m/a.stl/h.txt", ""},
                        {"plain", ""}}) {
    const auto tri = sc::triangle_file_name(c.model);
    EXPECT_EQ(tri ? tri->string() : "", c.tri) << c.model;
  }
}

// The merge as a plain pairwise loop over every group of nearly equal keys.
std::vector<std::int32_t> reference_merge(const std::vector<double>& c, double tol) {
  const std::size_t n = c.size() / 3;
  double r[3] = {1e300, 1e300, 1e300};
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) r[k] = std::min(r[k], c[3 * i + k] - 1);
  std::vector<double> key(n);
  for (std::size_t i = 0; i < n; ++i)
    key[i] = std::sqrt(std::pow(c[3 * i] - r[0], 2) + std::pow(c[3 * i + 1] - r[1], 2) +
                       std::pow(c[3 * i + 2] - r[2], 2));
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  sc::heap_sort_keys(key, order);
  std::vector<long> target(n, -1);
  for (std::size_t j1 = 0; j1 + 1 < n;) {
    std::size_t k = j1 + 1;
    while (k < n && key[k] - key[j1] <= tol) ++k;
    for (std::size_t i = j1; i < k; ++i) {
      const std::size_t v = order[i];
      if (target[v] >= 0) continue;
      for (std::size_t j = i + 1; j < k; ++j) {
        const std::size_t w = order[j];
        if (target[w] < 0 && std::abs(c[3 * w] - c[3 * v]) <= tol &&
            std::abs(c[3 * w + 1] - c[3 * v + 1]) <= tol &&
            std::abs(c[3 * w + 2] - c[3 * v + 2]) <= tol)
          target[w] = static_cast<long>(v);
      }
    }
    j1 = k;
  }
  std::vector<std::int32_t> num(n);
  std::int32_t next = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (target[i] < 0) num[i] = ++next;
  for (std::size_t i = 0; i < n; ++i)
    if (target[i] >= 0) num[i] = num[target[i]];
  return num;
}

TEST(StlConvert, LargeGroupsMergeAsThePairwiseLoopDoes) {
  // A coarse tolerance over a dense cloud makes groups of hundreds of corners, with
  // exact duplicates among them.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 10);
  std::vector<double> c;
  for (int i = 0; i < 3000; ++i) {
    if (i % 5 == 4) {
      const std::vector<double> last(c.end() - 3, c.end());
      c.insert(c.end(), last.begin(), last.end());
      continue;
    }
    for (int k = 0; k < 3; ++k) c.push_back(u(rng));
  }
  for (double tol : {0.0, 0.05, 0.4}) {
    const sc::Merged m = sc::merge_corners(c, tol);
    EXPECT_EQ(m.number, reference_merge(c, tol)) << tol;
    EXPECT_EQ(m.corner.size(),
              static_cast<std::size_t>(*std::max_element(m.number.begin(), m.number.end())));
  }
}

// Corners on one arc in the plane x = 1 around the reference corner (0, 0, 0): every
// key is the same, so all corners fall in one group, and their x coordinates are all
// equal. Every fifth corner repeats one of the arc.
std::vector<double> arc_corners(std::size_t n) {
  const double R = 100, rho = std::sqrt(R * R - 1), phi0 = std::asin(1 / rho);
  std::vector<double> c;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = i % 5 == 4 ? i / 2 : i;
    const double phi = phi0 + (std::acos(-1.0) / 2 - 2 * phi0) * double(k) / double(n);
    c.insert(c.end(), {1.0, rho * std::cos(phi), rho * std::sin(phi)});
  }
  return c;
}

TEST(StlConvert, CornersOnOneArcMergeAsThePairwiseLoopDoes) {
  const std::vector<double> c = arc_corners(3000);
  for (double tol : {0.0, 1e-9, 0.02, 0.5}) {
    const sc::Merged m = sc::merge_corners(c, tol);
    EXPECT_EQ(m.number, reference_merge(c, tol)) << tol;
  }
}

}  // namespace

// FNV-1a over the bytes of every table of a mesh, in the order the triangle file holds them.
std::uint64_t mesh_digest(const sc::TriMesh& m) {
  std::uint64_t h = 1469598103934665603ull;
  const auto add = [&](const auto& col) {
    const auto* p = reinterpret_cast<const unsigned char*>(col.data());
    for (std::size_t i = 0; i < col.size() * sizeof(col[0]); ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  for (const auto* col : {&m.X, &m.Y, &m.Z}) add(*col);
  for (const auto* col : {&m.F1, &m.F2, &m.F3}) add(*col);
  for (const auto* col : {&m.N1, &m.N2, &m.N3}) add(*col);
  return h;
}

TEST(StlConvert, TiedKeysGiveTheSameTriangleFileAsBefore) {
  // A flat integer grid: corners (i, j) and (j, i) have the same distance key and every
  // corner is met up to six times, with the facets in a scrambled order. Which copy
  // represents a vertex, and so the vertex numbering, follows the order the sort gives to
  // equal keys: the digests were taken from the conversion as first written and any
  // change of that order shows here.
  constexpr int n = 40;
  constexpr std::size_t nf = 2 * n * n;
  sc::Facets f;
  for (std::size_t k = 0; k < nf; ++k) {
    const std::size_t s = (k * 7919) % nf;  // 7919 is prime to nf
    const int i = static_cast<int>(s / 2 % n), j = static_cast<int>(s / 2 / n);
    const double x[4] = {double(i), double(i + 1), double(i + 1), double(i)};
    const double y[4] = {double(j), double(j), double(j + 1), double(j + 1)};
    const int c[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int m : c[s % 2]) f.corners.insert(f.corners.end(), {x[m], y[m], 2.0});
    f.normals.insert(f.normals.end(), {0.0, 0.0, 1.0});
  }
  struct Case {
    sc::Options options;
    std::uint64_t digest;
  };
  sc::Options plain, unmerged, coarse;
  unmerged.merge = false;
  coarse.merge_mode = sc::Tolerance::absolute;
  coarse.merge_tol = 1.5;
  for (const Case& c : {Case{plain, 0x36aa9c95bb216a54ull}, Case{unmerged, 0xea92b4b01e445848ull},
                        Case{coarse, 0xdcfba97b9f5c60bfull}}) {
    sc::Report r;
    const sc::TriMesh m = sc::convert(f, c.options, r);
    EXPECT_EQ(mesh_digest(m), c.digest) << std::hex << mesh_digest(m);
  }
}
