#include "platform/runtime/matfile_check.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <limits>
#include <stdexcept>

namespace rt::matfile {

namespace {

constexpr int kMaxDepth = 64;
constexpr int kMaxRank = 32;
// The most that all compressed elements of one file may inflate to together: far more than
// any file of the program holds, far less than a few megabytes of zeros can claim.
constexpr std::uint64_t kInflateBudget = std::uint64_t(512) << 20;

enum : std::uint32_t {
  miINT8 = 1, miUINT8 = 2, miINT16 = 3, miUINT16 = 4, miINT32 = 5, miUINT32 = 6, miSINGLE = 7,
  miDOUBLE = 9, miINT64 = 12, miUINT64 = 13, miMATRIX = 14, miCOMPRESSED = 15, miUTF8 = 16,
  miUTF16 = 17, miUTF32 = 18
};

struct Bad : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::uint64_t type_size(std::uint32_t t) {
  switch (t) {
    case miINT8: case miUINT8: case miUTF8: return 1;
    case miINT16: case miUINT16: case miUTF16: return 2;
    case miINT32: case miUINT32: case miSINGLE: case miUTF32: return 4;
    case miDOUBLE: case miINT64: case miUINT64: return 8;
    default: throw Bad("unknown data type " + std::to_string(t));
  }
}

// Walks the elements as the MAT library reads them, refusing every form it would read
// differently from us (small elements where it expects full tags, names it would not skip,
// dimensions it would take for another rank), so that what passes is read as checked.
class Walker {
 public:
  // `file_bytes`: size of the file on disk, the bound of elements that hold no data.
  // `fixes`: where nested sizes that a writer overstated are noted to be mended (offsets
  // into p); without it they are refused.
  Walker(const unsigned char* p, std::size_t n, bool swap, std::uint64_t file_bytes,
         std::vector<std::pair<std::size_t, std::uint32_t>>* fixes = nullptr)
      : p_(p), n_(n), swap_(swap), file_bytes_(file_bytes), fixes_(fixes) {}

  std::uint32_t u32(std::size_t at) const {
    if (at + 4 > n_) throw Bad("truncated");
    std::uint32_t v = std::uint32_t(p_[at]) | std::uint32_t(p_[at + 1]) << 8 |
                      std::uint32_t(p_[at + 2]) << 16 | std::uint32_t(p_[at + 3]) << 24;
    if (swap_) v = __builtin_bswap32(v);
    return v;
  }

  struct Sub {
    std::uint32_t type;
    std::uint64_t bytes;
    std::size_t data;  // offset of the data
    std::size_t next;  // offset after the element and its padding
    bool small;        // data packed in the tag's second word
  };

  // One element starting at `at`, which must end by `end`.
  Sub sub(std::size_t at, std::size_t end) const {
    if (at + 8 > end) throw Bad("truncated element");
    const std::uint32_t w = u32(at);
    if (w >> 16) {  // small data element: 4-byte tag, data in the next 4 bytes
      const std::uint64_t bytes = w >> 16;
      if (bytes > 4) throw Bad("bad small element");
      return {w & 0xFFFF, bytes, at + 4, at + 8, true};
    }
    const std::uint64_t bytes = u32(at + 4);
    const std::uint64_t next = at + 8 + ((bytes + 7) / 8) * 8;
    if (at + 8 + bytes > end) throw Bad("element larger than its container");
    return {w, bytes, at + 8, static_cast<std::size_t>(next > end ? end : next), false};
  }

  // The body of a matrix element spanning [at, end); returns where its contents end.
  std::size_t matrix(std::size_t at, std::size_t end, int depth) const {
    if (depth > kMaxDepth) throw Bad("nesting too deep");
    if (at == end) return end;  // an empty element stands for []
    // Array flags: always a full 8-byte element; the library reads 16 bytes blindly.
    const Sub flags = sub(at, end);
    if (flags.small || flags.type != miUINT32 || flags.bytes != 8) throw Bad("bad array flags");
    const std::uint32_t f = u32(flags.data);
    const std::uint32_t cls = f & 0xFF;
    const bool complex = (f & 0x0800) != 0;
    // Dimensions: a full int32 element of rank 2 or more. The library takes a small
    // element for rank 0, which no array has.
    const Sub dims = sub(flags.next, end);
    if (dims.small || dims.type != miINT32 || dims.bytes % 4 || dims.bytes / 4 < 2 ||
        dims.bytes / 4 > kMaxRank)
      throw Bad("bad dimensions");
    std::uint64_t count = 1;
    for (std::uint64_t i = 0; i < dims.bytes / 4; ++i) {
      const auto d = static_cast<std::int32_t>(u32(dims.data + 4 * i));
      if (d < 0) throw Bad("negative dimension");
      if (d && count > std::numeric_limits<std::uint64_t>::max() / std::uint64_t(d))
        throw Bad("too many elements");
      count *= std::uint64_t(d);
    }
    // Name: int8 text; inside cells and structs it must be empty or packed in its tag, as
    // the library reads 8 bytes there and nothing more.
    const Sub name = sub(dims.next, end);
    if (name.type != miINT8 || (depth > 0 && name.next != dims.next + 8))
      throw Bad("bad array name");
    std::size_t pos = name.next;
    const std::uint64_t room = end - pos;
    switch (cls) {
      case 1:  // cell: one matrix element each, at least a tag
        if (count > room / 8) throw Bad("more cells than the file holds");
        for (std::uint64_t i = 0; i < count; ++i) pos = child(pos, end, depth);
        return pos;
      case 2: {  // struct
        // Field name length: the library reads it from the second word of an int32 tag
        // whatever size the tag states, so only the small form reads as written.
        const Sub len = sub(pos, end);
        if (!len.small || len.type != miINT32) throw Bad("bad field name length");
        const std::uint32_t fl = u32(pos + 4);
        if (fl == 0) throw Bad("bad field name length");
        // Field names: int8 text holding whole names (the library reads whole names only).
        const Sub names = sub(len.next, end);
        if (names.type != miINT8 || names.bytes % fl) throw Bad("bad field names");
        const std::uint64_t nf = names.bytes / fl;
        pos = names.next;
        // Every field of every element is an element of at least a tag; elements without
        // fields hold nothing, so their number is bounded by the file's size alone.
        if (nf ? count > (end - pos) / 8 / nf : count > file_bytes_)
          throw Bad("more struct elements than the file holds");
        for (std::uint64_t i = 0; i < count * nf; ++i) pos = child(pos, end, depth);
        return pos;
      }
      case 4: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
      case 15: {  // char and numeric arrays
        for (int part = 0; part < (complex ? 2 : 1); ++part) {
          const Sub data = sub(pos, end);
          const std::uint64_t size = type_size(data.type);
          if (count > data.bytes / size) throw Bad("array larger than its data");
          pos = data.next;
        }
        return pos;
      }
      default: throw Bad("unsupported array class " + std::to_string(cls));
    }
  }

  // A nested matrix element at `at`; returns the offset after it. Octave counts the
  // padding of a small data element ending an array in its size (a 2 x 2 text in a record,
  // say); like the MAT library, such an array is read to where its contents end, and its
  // size is noted to be mended.
  std::size_t child(std::size_t at, std::size_t end, int depth) const {
    if (fixes_ && at + 8 <= end && u32(at) == miMATRIX) {
      const std::uint64_t bytes = u32(at + 4), declared = at + 8 + bytes;
      const bool beyond = declared > end;
      if (beyond && declared - end > 4) throw Bad("element larger than its container");
      const std::size_t stop = matrix(at + 8, beyond ? end : declared, depth + 1);
      const std::size_t padded = (stop + 7) / 8 * 8;
      if (padded <= end && padded < declared && declared - padded <= 4) {
        fixes_->emplace_back(at + 4, static_cast<std::uint32_t>(padded - at - 8));
        return padded;
      }
      if (beyond) throw Bad("element larger than its container");
      return static_cast<std::size_t>(std::min<std::uint64_t>(at + 8 + (bytes + 7) / 8 * 8, end));
    }
    const Sub e = sub(at, end);
    if (e.type != miMATRIX) throw Bad("expected an array element");
    matrix(e.data, e.data + e.bytes, depth + 1);
    return e.next;
  }

 private:
  const unsigned char* p_;
  std::size_t n_;
  bool swap_;
  std::uint64_t file_bytes_;
  std::vector<std::pair<std::size_t, std::uint32_t>>* fixes_;
};

// Inflates a compressed element: its tag first, whose size must fit in `budget`, then its
// contents up to that size.
std::vector<unsigned char> inflate_element(const unsigned char* p, std::size_t n, bool swap,
                                           std::uint64_t budget) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw Bad("cannot inflate");
  std::uint64_t limit = std::uint64_t(n) * 1100 + 64;
  bool sized = false;
  std::vector<unsigned char> out;
  z.next_in = const_cast<unsigned char*>(p);
  z.avail_in = static_cast<uInt>(n);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (!sized && out.size() >= 8) {
      const std::uint64_t declared = 8 + std::uint64_t(Walker(out.data(), 8, swap, 0).u32(4));
      if (declared > budget) {
        inflateEnd(&z);
        throw Bad("compressed data larger than the reader takes");
      }
      limit = std::min(limit, declared);
      sized = true;
    }
    if (out.size() >= limit) break;
    const std::size_t have = out.size();
    out.resize(std::min<std::uint64_t>(limit, sized ? have + 65536 + have : 8));
    z.next_out = out.data() + have;
    z.avail_out = static_cast<uInt>(out.size() - have);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream ended early
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      inflateEnd(&z);
      throw Bad("corrupt compressed data");
    }
  }
  inflateEnd(&z);
  return out;
}

}  // namespace

std::string check_level5_outline(std::istream& in, std::uint64_t size) {
  unsigned char head[128];
  if (size < 128 || !in.read(reinterpret_cast<char*>(head), 128)) return "too short for a MAT-file";
  const bool swap = head[126] == 'M' && head[127] == 'I';
  if (!swap && !(head[126] == 'I' && head[127] == 'M')) return "not a level 5 MAT-file";
  std::uint64_t pos = 128;
  while (pos + 8 <= size) {
    unsigned char tag[8];
    in.seekg(static_cast<std::streamoff>(pos));
    if (!in.read(reinterpret_cast<char*>(tag), 8)) return "cannot be read";
    const Walker w(tag, 8, swap, size);
    const std::uint32_t type = w.u32(0);
    std::uint64_t bytes = w.u32(4);
    // An array's contents come in whole 8-byte words; a size past the last word counts the
    // padding of a small element that ends the array, as some writers do.
    if (type == miMATRIX) bytes &= ~std::uint64_t(7);
    if (pos + 8 + bytes > size) return "truncated";
    pos += 8 + bytes;
  }
  return {};
}

Level5Check check_level5(const std::vector<unsigned char>& b) {
  Level5Check r;
  auto bad = [&r](std::string what) {
    r.problem = std::move(what);
    return r;
  };
  try {
    if (b.size() < 128) return bad("too short for a MAT-file");
    const bool swap = b[126] == 'M' && b[127] == 'I';
    if (!swap && !(b[126] == 'I' && b[127] == 'M')) return bad("not a level 5 MAT-file");
    const unsigned version = swap ? (b[124] << 8 | b[125]) : (b[125] << 8 | b[124]);
    if (version != 0x0100) return bad("only level 5 MAT-files are read");
    const Walker top(b.data(), b.size(), swap, b.size(), &r.size_fixes);
    std::size_t pos = 128;
    std::uint64_t inflated = 0;
    while (pos + 8 <= b.size()) {
      const std::uint32_t type = top.u32(pos);
      const std::uint64_t bytes = top.u32(pos + 4);
      if (type == miCOMPRESSED) {
        if (pos + 8 + bytes > b.size()) return bad("truncated");
        const std::vector<unsigned char> in =
            inflate_element(b.data() + pos + 8, bytes, swap, kInflateBudget - inflated);
        inflated += in.size();
        const Walker w(in.data(), in.size(), swap, b.size());
        if (in.size() < 8 || w.u32(0) != miMATRIX) return bad("compressed element is not an array");
        // The same overstated sizes occur inside compressed elements.
        w.matrix(8, std::min<std::size_t>(8 + std::size_t(w.u32(4)), in.size()), 0);
        ++r.variables;
        pos += 8 + bytes;
      } else if (type == miMATRIX) {
        // Some writers overstate an element's size by the padding of a small data element
        // at its end; like them, read on from where the contents end.
        const std::size_t declared = pos + 8 + bytes;
        const std::size_t end = top.matrix(pos + 8, std::min<std::size_t>(declared, b.size()), 0);
        const std::size_t next = std::min(declared, (end + 7) / 8 * 8);
        if (next != declared)
          r.size_fixes.emplace_back(pos + 4, static_cast<std::uint32_t>(next - pos - 8));
        pos = next;
        ++r.variables;
      } else {
        if (pos + 8 + bytes > b.size()) return bad("truncated");
        pos += 8 + bytes;
      }
    }
    if (pos != b.size()) return bad("truncated");
    return r;
  } catch (const Bad& e) {
    return bad(e.what());
  }
}

}  // namespace rt::matfile
