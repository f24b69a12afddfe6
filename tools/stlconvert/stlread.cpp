#include "tools/stlconvert/stlread.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <streambuf>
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

// Whether `c` parts words: a blank, a tab, or a carriage return, vertical tab or form feed.
bool parts_words(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Whether `c` may fill a blank line: a blank, or a zero byte (what a file's last block may be
// filled with).
bool fills_blank_line(char c) {
  return c == '\0' || parts_words(c);
}

// The DOS end-of-file byte, which some programs write after a text file's last line.
constexpr char kDosEnd = '\x1a';

// A text stream's characters with each carriage return made a line feed, so that a line may
// end as any editor ends it: LF, CR LF (the line then has a blank one after it, and blank lines
// may stand anywhere) or CR alone (older Mac editors).
class LineFeedEnds : public std::streambuf {
 public:
  explicit LineFeedEnds(std::streambuf* source) : source_(source) {}

 protected:
  int_type underflow() override {
    const std::streamsize got =
        source_ ? source_->sgetn(block_.data(), static_cast<std::streamsize>(block_.size())) : 0;
    if (got <= 0) return traits_type::eof();
    std::replace(block_.data(), block_.data() + got, '\r', '\n');
    setg(block_.data(), block_.data(), block_.data() + got);
    return traits_type::to_int_type(block_[0]);
  }

 private:
  std::streambuf* source_;
  std::array<char, 65536> block_;
};

// One line of the file as the reader keeps it.
struct Line {
  Line() = default;
  Line(const Line&) = delete;  // its text is in its own buffer
  Line& operator=(const Line&) = delete;
  std::array<char, kMaxLine + 1> buffer;
  std::string_view text;   // at most kMaxLine characters of it, without its line end
  bool cut = false;        // more characters followed, skipped unread into memory
  bool rest_blank = true;  // every skipped character could fill a blank line
  bool blank() const {
    return rest_blank && std::all_of(text.begin(), text.end(), fills_blank_line);
  }
};

// Reads one line. False at the end of the stream with nothing read.
bool getline_bounded(std::istream& in, Line& line) {
  line.cut = false;
  line.rest_blank = true;
  // The stream's own line reading scans its buffer a block at a time.
  in.getline(line.buffer.data(), static_cast<std::streamsize>(line.buffer.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got == 0 && in.fail()) return false;
  const bool longer = in.fail() && !in.eof();
  const bool ended_by_line_end = !in.fail() && !in.eof();  // the count holds the line end
  line.text = std::string_view(line.buffer.data(), ended_by_line_end ? got - 1 : got);
  if (longer) {
    // The rest of the line is skipped unread into memory.
    in.clear();
    std::streambuf* sb = in.rdbuf();
    for (int c = sb->sbumpc(); c != '\n'; c = sb->sbumpc()) {
      if (c == std::char_traits<char>::eof()) {
        in.setstate(std::ios::eofbit);
        break;
      }
      line.cut = true;
      line.rest_blank = line.rest_blank && fills_blank_line(static_cast<char>(c));
    }
  }
  return true;
}

// The next line that is not blank (blank lines may stand anywhere). False at the end of the
// stream.
bool next_text_line(std::istream& in, Line& line) {
  while (getline_bounded(in, line))
    if (!line.blank()) return true;
  return false;
}

// `text` without the blanks that lead it.
std::string_view after_blanks(std::string_view text) {
  while (!text.empty() && parts_words(text.front())) text.remove_prefix(1);
  return text;
}

// Whether `text` begins with `key`, compared without regard to case.
bool begins_nocase(std::string_view text, std::string_view key) {
  return text.size() >= key.size() && find_nocase(text.substr(0, key.size()), key) == key.size();
}

// Takes the word `key` (any case) from the start of `text`, after blanks: what follows must part
// it from the next word or end the line, unless `joined` allows numbers right after it. False,
// leaving `text` as it was, when the line does not begin with that word.
bool take_word(std::string_view& text, std::string_view key, bool joined = false) {
  const std::string_view rest = after_blanks(text);
  if (!begins_nocase(rest, key)) return false;
  const std::string_view after = rest.substr(key.size());
  if (!joined && !after.empty() && !parts_words(after.front())) return false;
  text = after;
  return true;
}

// Reads exactly out.size() numbers from `text`, then nothing but blanks: what is left after a
// number was cut or changed in place (a digit become a letter) is no number.
bool read_numbers_only(std::string_view text, std::span<double> out) {
  std::size_t used = 0;
  if (!read_numbers(text, out, &used)) return false;
  return after_blanks(text.substr(used)).empty();
}

// Takes the words "facet normal", parted by any blanks, from the start of `text`; false when the
// line does not begin with them.
bool take_facet_normal(std::string_view& text) {
  return take_word(text, "facet") && take_word(text, "normal", true);
}

// Whether a line begins with the words "facet normal".
bool facet_normal_line(std::string_view text) {
  return take_facet_normal(text);
}

// Whether `text` holds the words "facet normal" anywhere, parted by any blanks.
bool holds_facet_normal(std::string_view text) {
  for (std::size_t at = find_nocase(text, "facet"); at != std::string_view::npos;
       at = find_nocase(text, "facet")) {
    text.remove_prefix(at);
    std::string_view rest = text;
    if (!rest.empty() && parts_words(rest.front()) && take_word(rest, "normal", true)) return true;
  }
  return false;
}

float le_float(const unsigned char* p) {
  const std::uint32_t u = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                          std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
  return std::bit_cast<float>(u);
}

// Whether a record's 50 bytes are all zero, looked at 8 bytes at a time: every record is.
bool zero_record(const unsigned char* r) {
  std::uint64_t any = r[48] | r[49];
  for (std::size_t k = 0; k < 6; ++k) {
    std::uint64_t w = 0;
    std::memcpy(&w, r + 8 * k, sizeof w);
    any |= w;
  }
  return any == 0;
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

// A corner's line: "vertex" and three numbers; a line without that word is read from its sixth
// character.
bool read_vertex(const Line& line, double* c) {
  if (line.cut) return false;
  std::string_view text = line.text;
  if (!take_word(text, "vertex", true)) text = text.substr(std::min<std::size_t>(5, text.size()));
  return read_numbers_only(text, {c, 3});
}

// Whether a facet's second line is "outer loop" (parted by any blanks), and nothing else.
bool outer_loop_line(const Line& line) {
  std::string_view text = line.text;
  return line.rest_blank && take_word(text, "outer") && take_word(text, "loop") &&
         after_blanks(text).empty();
}

// Whether the words of `text` are "endfacet", or "endloop endfacet" when `loop_too`.
bool facet_end_line(std::string_view text, bool loop_too) {
  if (loop_too && !take_word(text, "endloop")) return false;
  return take_word(text, "endfacet") && after_blanks(text).empty();
}

// After a facet's corners: its "endloop" line and "endfacet" line, or both words in one line,
// or "endfacet" alone. A facet whose text ends before, or goes on with other text (a fourth
// corner, the next facet), is damaged.
bool read_facet_end(std::istream& in, Line& line) {
  if (!next_text_line(in, line) || line.cut) return false;
  if (facet_end_line(line.text, false) || facet_end_line(line.text, true)) return true;
  std::string_view text = line.text;
  if (!take_word(text, "endloop") || !after_blanks(text).empty()) return false;
  return next_text_line(in, line) && !line.cut && facet_end_line(line.text, false);
}

// Reads the facet whose first line is `line` and appends it to `out`.
bool read_facet(std::istream& in, Line& line, Facets& out) {
  double n[3], c[9];
  std::string_view text = line.text;
  if (line.cut || !take_facet_normal(text) || !read_numbers_only(text, n)) return false;
  if (!next_text_line(in, line) || !outer_loop_line(line)) return false;
  for (int k = 0; k < 3; ++k)
    if (!next_text_line(in, line) || !read_vertex(line, c + 3 * k)) return false;
  if (!read_facet_end(in, line)) return false;
  out.normals.insert(out.normals.end(), n, n + 3);
  out.corners.insert(out.corners.end(), c, c + 9);
  return true;
}

// What a line between facets may be.
enum class Between {
  facet,     // the first line of a facet
  solid,     // a "solid" line (its name is not read)
  endsolid,  // an "endsolid" line
  cut_end,   // the beginning of an "endsolid" line: whole only as the file's last text
  dos_end,   // the DOS end-of-file byte: only blank lines may follow
  other,     // anything else: what is left of a damaged facet or solid
};

Between between_facets(const Line& line) {
  if (facet_normal_line(line.text)) return Between::facet;
  const std::string_view text = after_blanks(line.text);
  if (begins_nocase(text, "solid")) return Between::solid;
  if (begins_nocase(text, "endsolid")) return Between::endsolid;
  if (line.cut) return Between::other;
  std::string_view end = text;
  while (!end.empty() && (fills_blank_line(end.back()) || end.back() == kDosEnd))
    end.remove_suffix(1);
  if (end.empty()) return Between::dos_end;
  if (end.find(kDosEnd) != std::string_view::npos) return Between::other;
  constexpr std::string_view kEnd = "endsolid";
  return end.size() < kEnd.size() && begins_nocase(end, kEnd.substr(0, end.size()))
             ? Between::cut_end
             : Between::other;
}

// Steps over the UTF-8 byte-order mark that some editors write before a text file's first line;
// the stream stays where it was when it does not begin with one.
void skip_byte_order_mark(std::istream& in) {
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  const std::streampos start = in.tellg();
  char head[3] = {};
  if (in.read(head, sizeof head) && std::string_view(head, sizeof head) == kMark) return;
  in.clear();
  in.seekg(start);
}

}  // namespace

StlKind detect_stl(std::istream& file) {
  LineFeedEnds text(file.rdbuf());
  std::istream in(&text);
  Line line;
  if (!getline_bounded(in, line)) return StlKind::none;
  // What follows the first line is looked at up to kDetectBytes: a binary file filled with zeros
  // (a large file never written) is not read through for a line that is not blank.
  std::string rest(kDetectBytes, '\0');
  in.read(rest.data(), static_cast<std::streamsize>(rest.size()));
  rest.resize(static_cast<std::size_t>(in.gcount()));
  for (std::string_view text = rest; !text.empty();) {
    const std::size_t end = text.find('\n');
    const std::string_view next = text.substr(0, std::min(end, kMaxLine));
    if (!std::all_of(next.begin(), next.end(), fills_blank_line))
      return holds_facet_normal(next) ? StlKind::ascii : StlKind::binary;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return StlKind::binary;
}

std::size_t count_lines(std::istream& in) {
  std::size_t n = 0;
  bool open_line = false, after_cr = false;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i) {
      const char c = buf[i];
      if (c == '\r' || (c == '\n' && !after_cr)) {
        ++n;
        open_line = false;
      } else if (c != '\n') {
        open_line = true;
      }
      after_cr = c == '\r';
    }
  }
  return n + (open_line ? 1 : 0);
}

bool read_numbers(std::string_view text, std::span<double> out, std::size_t* used) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), out[k]);
    if (ec != std::errc()) return false;
    i = static_cast<std::size_t>(end - text.data());
  }
  if (used) *used = i;
  return true;
}

bool read_ascii_stl(std::istream& file, std::size_t expected, Facets& out, std::size_t most) {
  reserve_ascii_facets(file, std::min(expected, most), out);
  skip_byte_order_mark(file);
  LineFeedEnds text(file.rdbuf());
  std::istream in(&text);
  Line line;
  // Whether the file may end where the reading is: after its "endsolid" line, not after a facet
  // (a file cut at a line's end would lose every facet after it unseen).
  bool whole = false;
  // Whether the file's text has ended (a cut "endsolid" line, a DOS end-of-file byte): only blank
  // lines and end-of-file bytes may follow.
  bool ended = false;
  while (next_text_line(in, line)) {
    const Between kind = between_facets(line);
    if (ended && kind != Between::dos_end) return false;
    switch (kind) {
      case Between::facet:
        if (out.size() == most || !read_facet(in, line, out)) return false;
        whole = false;
        break;
      case Between::solid:
        whole = false;
        break;
      case Between::endsolid:
        whole = true;
        break;
      case Between::cut_end:
        whole = ended = true;
        break;
      case Between::dos_end:
        ended = true;
        break;
      case Between::other:
        return false;
    }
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
  // The count must be that of the file's records: one that says more lies, one that says fewer
  // would leave records unread (fewer bytes than a record after them are no facet).
  if (file_size < kHeaderBytes + 4 || (file_size - kHeaderBytes - 4) / kRecordBytes != n)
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
      // A record of zero bytes only is a part of the file never written (a crash or a full disk
      // while it was saved, a block lost and zeroed), not a facet an exporter wrote.
      if (zero_record(r)) return false;
      for (std::size_t k = 0; k < 3; ++k) read.normals.push_back(le_float(r + 4 * k));
      for (std::size_t k = 0; k < 9; ++k) read.corners.push_back(le_float(r + 12 + 4 * k));
    }
  }
  out = std::move(read);
  return true;
}

}  // namespace gn::stlconvert
