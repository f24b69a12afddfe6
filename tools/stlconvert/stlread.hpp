// Reading STL models, ASCII or binary, into plain facet tables.
#pragma once

#include <cstdint>
#include <istream>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

namespace gn::stlconvert {

struct Facets {
  std::vector<double> corners;  // 9 per facet: corner 1 x y z, corner 2, corner 3
  std::vector<double> normals;  // 3 per facet, as read
  std::size_t size() const { return normals.size() / 3; }
};

// Characters of a line the reader looks at; the rest of a longer line is skipped unread
// into memory. A facet or vertex line longer than this is refused rather than read cut.
inline constexpr std::size_t kMaxLine = 4096;

enum class StlKind { none, ascii, binary };  // none: the file has no first line

// How far past its first line a file is looked at to tell ASCII from binary.
inline constexpr std::size_t kDetectBytes = 65536;

// Tells ASCII from binary by the first line after the first that is not blank, within
// kDetectBytes: it holds the words "facet normal" (any case, parted by any blanks) in an ASCII
// model. A file with no such line there is binary.
StlKind detect_stl(std::istream& in);

// Number of lines of a text stream (a last line without a line end counts), read in blocks.
// A line ends in LF, CR LF or CR alone, as in every reader of this file.
std::size_t count_lines(std::istream& in);

// Reads every facet of an ASCII model from the start of the stream (after a UTF-8 byte-order
// mark, when one leads the file), the tables reserved for `expected` of them (the estimate from
// the line count). A line ends in LF, CR LF or CR alone. Keywords are matched in any case within
// the first kMaxLine characters of a line, parted by any blanks or tabs; blank lines (blanks,
// tabs and zero bytes) may stand anywhere. A facet is its "facet normal" line with three numbers,
// its "outer loop" line, three "vertex" lines of three numbers and
// its "endloop" and "endfacet" lines. Between facets only "solid" and "endsolid" lines are taken.
// False when the file holds anything else: a facet cut short or damaged (its own lines out of
// their order, a number unreadable or followed by more than blanks, text beyond kMaxLine
// characters of a line), other text between facets, or a last text that is not its "endsolid" line
// (what is left of a cut facet or solid, or a file cut at the end of a line; an "endsolid" line cut
// short is taken, and DOS end-of-file bytes after it), or when the file holds more than `most`
// facets.
bool read_ascii_stl(std::istream& in, std::size_t expected, Facets& out,
                    std::size_t most = std::numeric_limits<std::size_t>::max());

// Reads the 80-byte header and the facet count of a binary model; false when they are not
// all there.
bool read_binary_count(std::istream& in, std::int32_t& nf);

// Reads nf facet records after the count. False, reading nothing, when the file of
// `file_size` bytes does not hold exactly nf records (a count that lies, more or fewer; bytes
// after them fewer than a record are no facet), a record cannot be read, or a record is zero
// bytes only (a part of the file never written).
bool read_binary_facets(std::istream& in, std::int32_t nf, std::uint64_t file_size, Facets& out);

// Reads out.size() numbers in free format (blanks, tabs or commas before them) from `text`;
// `used`, when given, is set to the number of characters they took.
bool read_numbers(std::string_view text, std::span<double> out, std::size_t* used = nullptr);

}  // namespace gn::stlconvert
