#include "tools/stlconvert/stlread.hpp"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <string>

#include "tools/common/large_tables.hpp"

namespace gn::stlconvert {

namespace {

constexpr std::size_t kHeaderBytes = 80;
constexpr std::size_t kRecordBytes = 50;

// Position just after `key` in `line`, compared without regard to case; npos when absent.
std::size_t find_nocase(std::string_view line, std::string_view key) {
  const auto it = std::search(line.begin(), line.end(), key.begin(), key.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
  return it == line.end() ? std::string_view::npos
                          : static_cast<std::size_t>(it - line.begin()) + key.size();
}

// Reads one line, keeping at most kMaxLine characters of it; `cut` tells whether more were
// skipped. False at the end of the stream with nothing read.
bool getline_bounded(std::istream& in, std::string& line, bool& cut) {
  line.clear();
  cut = false;
  std::streambuf* sb = in.rdbuf();
  bool any = false;
  for (;;) {
    const int c = sb ? sb->sbumpc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      if (!any) in.setstate(std::ios::failbit);
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.size() < kMaxLine)
      line.push_back(static_cast<char>(c));
    else
      cut = true;
  }
  if (!line.empty() && line.back() == '\r' && !cut) line.pop_back();
  return any;
}

bool getline_any(std::istream& in, std::string& line) {
  bool cut = false;
  return getline_bounded(in, line, cut);
}

// A line the reader must read whole: false when missing or longer than kMaxLine.
bool getline_whole(std::istream& in, std::string& line) {
  bool cut = false;
  return getline_bounded(in, line, cut) && !cut;
}

float le_float(const unsigned char* p) {
  const std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                          std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  return std::bit_cast<float>(u);
}

// The shortest text a facet can be read from: "facet normal" and three numbers, a line
// for "outer loop" and three lines of three numbers.
constexpr std::uint64_t kMinAsciiFacetBytes = 38;

// Reserves the facet tables for up to `cap` facets, as many as the rest of the stream can
// hold, so that they are not copied as they grow. A stream whose length is unknown gets
// no reservation.
void reserve_ascii_facets(std::istream& in, std::size_t cap, Facets& out) {
  const std::istream::pos_type here = in.tellg();
  if (here == std::istream::pos_type(-1)) return;
  in.seekg(0, std::ios::end);
  const std::istream::pos_type end = in.tellg();
  in.seekg(here);
  if (end == std::istream::pos_type(-1) || !in) {
    in.clear();
    in.seekg(here);
    return;
  }
  const std::uint64_t rest = static_cast<std::uint64_t>(end - here);
  const std::size_t n = static_cast<std::size_t>(
      std::min<std::uint64_t>(cap, rest / kMinAsciiFacetBytes));
  tools::reserve_large(out.normals, out.normals.size() + 3 * n);
  tools::reserve_large(out.corners, out.corners.size() + 9 * n);
}

// After a facet's three vertex lines: its "endfacet" line, in that line or in the next one
// (after "endloop"). A facet whose text ends before it was cut short.
bool read_facet_end(std::istream& in, std::string& line) {
  for (int k = 0; k < 2; ++k) {
    if (!getline_any(in, line)) return false;
    if (find_nocase(line, "endfacet") != std::string_view::npos) return true;
  }
  return false;
}

// `line` without the blanks around it (zero bytes count as blanks: what a file's last block
// may be filled with).
std::string_view trimmed(std::string_view line) {
  const auto blank = [](char c) {
    return c == '\0' || std::isspace(static_cast<unsigned char>(c)) != 0;
  };
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  return line;
}

// Whether a line between facets (not blank, trimmed) may be the last of a whole file: the
// "endsolid" line, or the beginning of it (a file cut there lost no facet). Any other text last
// is what is left of a facet or of a solid cut short.
bool may_end_file(std::string_view line) {
  constexpr std::string_view kEnd = "endsolid";
  const std::size_t n = std::min(line.size(), kEnd.size());
  return find_nocase(line.substr(0, n), kEnd.substr(0, n)) == n;
}

}  // namespace

StlKind detect_stl(std::istream& in) {
  std::string line;
  if (!getline_any(in, line)) return StlKind::none;
  if (!getline_any(in, line)) return StlKind::binary;
  return find_nocase(line, "facet normal") != std::string_view::npos ? StlKind::ascii
                                                                     : StlKind::binary;
}

std::size_t count_lines(std::istream& in) {
  std::size_t n = 0;
  bool open_line = false;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i) {
      if (buf[i] == '\n') {
        ++n;
        open_line = false;
      } else {
        open_line = true;
      }
    }
  }
  return n + (open_line ? 1 : 0);
}

bool read_numbers(std::string_view text, std::span<double> out) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), out[k]);
    if (ec != std::errc()) return false;
    i = static_cast<std::size_t>(end - text.data());
  }
  return true;
}

bool read_ascii_stl(std::istream& in, std::size_t expected, Facets& out, std::size_t most) {
  reserve_ascii_facets(in, std::min(expected, most), out);
  std::string line;
  bool cut = false;
  // Whether the file may end where the reading is: after its "endsolid" line, not after a facet
  // (a file cut at a line's end would lose every facet after it unseen).
  bool whole = false;
  while (getline_bounded(in, line, cut)) {
    const std::size_t at = find_nocase(line, "facet normal");
    if (at == std::string_view::npos) {
      if (const std::string_view text = trimmed(line); !text.empty()) whole = may_end_file(text);
      continue;
    }
    if (out.size() == most) return false;
    double n[3], c[9];
    if (cut || !read_numbers(std::string_view(line).substr(at), n)) return false;
    if (!getline_any(in, line)) return false;  // the "outer loop" line
    for (int k = 0; k < 3; ++k) {
      if (!getline_whole(in, line)) return false;
      std::size_t v = find_nocase(line, "vertex");
      if (v == std::string_view::npos) v = std::min<std::size_t>(5, line.size());
      if (!read_numbers(std::string_view(line).substr(v), {c + 3 * k, 3})) return false;
    }
    if (!read_facet_end(in, line)) return false;
    out.normals.insert(out.normals.end(), n, n + 3);
    out.corners.insert(out.corners.end(), c, c + 9);
    whole = false;
  }
  return whole;
}

bool read_binary_count(std::istream& in, std::int32_t& nf) {
  unsigned char head[kHeaderBytes + 4];
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  const unsigned char* p = head + kHeaderBytes;
  nf = static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                 std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
  return true;
}

bool read_binary_facets(std::istream& in, std::int32_t nf, std::uint64_t file_size, Facets& out) {
  if (nf < 0) return false;
  const std::uint64_t n = static_cast<std::uint64_t>(nf);
  if (file_size < kHeaderBytes + 4 || (file_size - kHeaderBytes - 4) / kRecordBytes < n)
    return false;
  // The tables are appended to, never filled with zeros first, and their pages come in
  // large: at a million facets the filling and the page faults cost more than the reading.
  Facets read;
  tools::reserve_large(read.normals, 3 * n);
  tools::reserve_large(read.corners, 9 * n);
  constexpr std::size_t kBatch = 4096;
  std::vector<unsigned char> buf(kBatch * kRecordBytes);
  for (std::uint64_t f0 = 0; f0 < n; f0 += kBatch) {
    const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, n - f0));
    if (!in.read(reinterpret_cast<char*>(buf.data()),
                 static_cast<std::streamsize>(m * kRecordBytes)))
      return false;
    for (std::size_t i = 0; i < m; ++i) {
      const unsigned char* r = buf.data() + i * kRecordBytes;
      for (std::size_t k = 0; k < 3; ++k) read.normals.push_back(le_float(r + 4 * k));
      for (std::size_t k = 0; k < 9; ++k) read.corners.push_back(le_float(r + 12 + 4 * k));
    }
  }
  out = std::move(read);
  return true;
}

}  // namespace gn::stlconvert
