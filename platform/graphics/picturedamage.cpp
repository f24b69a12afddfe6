#include "platform/graphics/picturedamage.hpp"

#include <cstdint>
#include <cstring>
#include <streambuf>

namespace hg {

namespace {

// A picture file's bytes in order, knowing where they are and how many there are.
class Bytes {
 public:
  explicit Bytes(std::istream& in) : buf_(in.rdbuf()) {
    const auto end =
        buf_ ? buf_->pubseekoff(0, std::ios_base::end, std::ios_base::in) : std::streampos(-1);
    if (end > 0 && buf_->pubseekpos(0, std::ios_base::in) == std::streampos(0))
      size_ = static_cast<std::uint64_t>(static_cast<std::streamoff>(end));
  }
  std::uint64_t size() const { return size_; }
  // The next byte, -1 at the end.
  int get() {
    if (at_ >= size_) return -1;
    const auto c = buf_->sbumpc();
    if (c == std::streambuf::traits_type::eof()) return at_ = size_, -1;
    ++at_;
    return c;
  }
  // Goes on from byte `to`: false when the file ends before it.
  bool go_to(std::uint64_t to) {
    if (to > size_ ||
        buf_->pubseekpos(static_cast<std::streamoff>(to), std::ios_base::in) == std::streampos(-1))
      return false;
    at_ = to;
    return true;
  }
  // Steps over n bytes: false when fewer are left.
  bool skip(std::uint64_t n) { return n <= size_ - at_ && go_to(at_ + n); }
  // An unsigned number of n bytes, little- or big-endian: false when fewer are left.
  bool number(int n, bool little, std::uint32_t& v) {
    v = 0;
    for (int k = 0; k < n; ++k) {
      const int c = get();
      if (c < 0) return false;
      v = little ? v | (std::uint32_t(c) << (8 * k)) : (v << 8) | std::uint32_t(c);
    }
    return true;
  }

 private:
  std::streambuf* buf_;
  std::uint64_t size_ = 0, at_ = 0;
};

// --- JPEG -------------------------------------------------------------------------------------

// The code of the next marker, -1 at the end. Bytes before a marker are stepped over, as the
// decoder does with stray bytes; within a scan's coded data, FF 00 (a coded FF) and the restart
// markers FF D0..D7 belong to the data.
int next_marker(Bytes& b, bool in_scan) {
  for (;;) {
    int c = b.get();
    while (c >= 0 && c != 0xFF) c = b.get();
    while (c == 0xFF) c = b.get();  // fill bytes
    if (c < 0) return -1;
    if (c != 0x00 && !(in_scan && c >= 0xD0 && c <= 0xD7)) return c;
  }
}

// After the start-of-image marker.
bool jpeg_is_cut(Bytes& b) {
  int marker = next_marker(b, false);
  while (marker >= 0) {
    if (marker == 0xD9) return false;  // end of image
    // Markers without a length: restarts, start of image, the temporary one.
    const bool alone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
    if (!alone) {
      std::uint32_t length = 0;
      if (!b.number(2, false, length)) return true;
      if (length < 2) return false;  // no JPEG structure: its reader judges
      if (!b.skip(length - 2)) return true;
    }
    marker = next_marker(b, marker == 0xDA);  // a start of scan: its coded data follows
  }
  return true;
}

// --- GIF --------------------------------------------------------------------------------------

// Steps over a colour table when the flags say one follows.
bool skip_colour_table(Bytes& b, int flags) {
  return (flags & 0x80) == 0 || b.skip(3u << ((flags & 7) + 1));
}

// Data sub-blocks, each led by its length, up to the empty one: false when the file ends first.
bool skip_sub_blocks(Bytes& b) {
  for (int n = b.get(); n != 0; n = b.get())
    if (n < 0 || !b.skip(static_cast<std::uint64_t>(n))) return false;
  return true;
}

// After the signature and version ("GIF87a", "GIF89a").
bool gif_is_cut(Bytes& b) {
  if (!b.skip(4)) return true;  // the logical screen's width and height
  const int flags = b.get();
  if (flags < 0 || !b.skip(2) || !skip_colour_table(b, flags)) return true;
  for (;;) {
    const int block = b.get();
    if (block == 0x3B) return false;  // trailer
    if (block == 0x21) {              // extension: its label, then its sub-blocks
      if (b.get() < 0 || !skip_sub_blocks(b)) return true;
    } else if (block == 0x2C) {  // image: its place and size, flags, colours, coded data
      if (!b.skip(8)) return true;
      const int image_flags = b.get();
      if (image_flags < 0 || !skip_colour_table(b, image_flags) || !b.skip(1) ||
          !skip_sub_blocks(b))
        return true;
    } else {
      return block < 0;  // the end, or no GIF structure: its reader judges
    }
  }
}

// --- PNG --------------------------------------------------------------------------------------

// After the signature.
bool png_is_cut(Bytes& b) {
  for (;;) {
    std::uint32_t length = 0, type = 0;
    if (!b.number(4, false, length) || !b.number(4, false, type) ||
        !b.skip(std::uint64_t(length) + 4))  // the data, then its CRC
      return true;
    if (type == 0x49454E44u) return false;  // IEND
  }
}

// --- BMP --------------------------------------------------------------------------------------

// RLE8 or RLE4 codes up to the end-of-bitmap code. A pair is a run (count, value) or, with a
// count 0, an end of line (0), the end of the bitmap (1), a move (2, then two bytes) or a string
// of that many pixels, padded to an even number of bytes.
bool rle_is_cut(Bytes& b, bool four_bits) {
  for (;;) {
    const int count = b.get(), code = b.get();
    if (code < 0) return true;
    if (count > 0 || code == 0) continue;
    if (code == 1) return false;
    if (code == 2) {
      if (!b.skip(2)) return true;
      continue;
    }
    const auto pixels = static_cast<std::uint64_t>(code);
    const std::uint64_t bytes = four_bits ? (pixels + 1) / 2 : pixels;
    if (!b.skip(bytes + bytes % 2)) return true;
  }
}

// After "BM".
bool bmp_is_cut(Bytes& b) {
  std::uint32_t offset = 0, header = 0, width = 0, height = 0, bits = 0, compression = 0;
  // A file too short to give the size of its information header is not told from other files
  // that start with "BM": its reader refuses it.
  if (!b.skip(8) || !b.number(4, true, offset) || !b.number(4, true, header)) return false;
  std::uint64_t rows = 0;
  if (header == 12) {  // OS/2: 16-bit sizes, the planes, the bits; no compression
    if (!b.number(2, true, width) || !b.number(2, true, height) || !b.skip(2) ||
        !b.number(2, true, bits))
      return true;
    rows = height;
  } else if (header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
             header == 124) {
    if (!b.number(4, true, width) || !b.number(4, true, height) || !b.skip(2) ||
        !b.number(2, true, bits) || !b.number(4, true, compression))
      return true;
    if (static_cast<std::int32_t>(width) <= 0) return false;
    const std::int64_t signed_rows = static_cast<std::int32_t>(height);  // < 0: top row first
    rows = static_cast<std::uint64_t>(signed_rows < 0 ? -signed_rows : signed_rows);
  } else {
    return false;  // no information header of a BMP file: its reader judges
  }
  // The pixels start at their offset, and in no case inside the header.
  const std::uint64_t header_end = 14 + std::uint64_t(header);
  const std::uint64_t start = offset > header_end ? offset : header_end;
  if (!b.go_to(start)) return true;
  if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4))
    return rle_is_cut(b, bits == 4);
  if (compression != 0 && compression != 3 && compression != 6) return false;  // not judged
  const std::uint64_t row_bytes = (std::uint64_t(width) * bits + 31) / 32 * 4;
  return row_bytes > 0 && rows > (b.size() - start) / row_bytes;
}

}  // namespace

bool picture_is_cut(std::istream& file) {
  Bytes b(file);
  char head[8] = {};
  std::uint64_t n = 0;
  for (int c; n < sizeof head && (c = b.get()) >= 0; ++n) head[n] = static_cast<char>(c);
  // Whether the file starts with the signature; if so, it goes on from the byte after it.
  const auto starts = [&](const char* signature, std::uint64_t length) {
    return n >= length && std::memcmp(head, signature, length) == 0 && b.go_to(length);
  };
  if (starts("\xFF\xD8", 2)) return jpeg_is_cut(b);
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return gif_is_cut(b);
  if (starts("\x89PNG\r\n\x1a\n", 8)) return png_is_cut(b);
  if (starts("BM", 2)) return bmp_is_cut(b);
  return false;
}

}  // namespace hg
