#include "platform/graphics/picturedamage.hpp"

#include <cstdint>
#include <cstring>
#include <streambuf>
#include <string>

#include "platform/graphics/damagedjpeg.hpp"
#include "platform/graphics/damagedtiff.hpp"
#include "platform/graphics/lzwlengths.hpp"

namespace hg {

namespace {

constexpr const char* kCut = "it is cut short: the file ends before its picture data does";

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

// An image's coded data: its code size, then sub-blocks of codes up to the empty one.
std::string gif_image_damage(Bytes& b, std::uint64_t pixels) {
  const int min_size = b.get();
  if (min_size < 0) return kCut;
  // Codes are at most 12 bits, so a string table needs room beside the pixels.
  if (min_size < 1 || min_size > 11) return "it is damaged: an image's code size is no GIF size";
  LzwLengths codes(static_cast<unsigned>(min_size), LzwLengths::Order::kGif);
  for (int n = b.get(); n != 0; n = b.get()) {
    if (n < 0) return kCut;
    for (int k = 0; k < n; ++k) {
      const int c = b.get();
      if (c < 0) return kCut;
      codes.take(static_cast<unsigned>(c));
    }
  }
  if (codes.stray()) return "it is damaged: an image's data holds a code no decoder can follow";
  if (codes.given() < pixels)
    return "it is damaged: an image's data gives fewer pixels than the image holds";
  return "";
}

// After the signature and version ("GIF87a", "GIF89a").
std::string gif_damage(Bytes& b) {
  if (!b.skip(4)) return kCut;  // the logical screen's width and height
  const int flags = b.get();
  if (flags < 0 || !b.skip(2) || !skip_colour_table(b, flags)) return kCut;
  for (;;) {
    const int block = b.get();
    if (block < 0) return kCut;
    if (block == 0x3B) return "";  // trailer
    if (block == 0x21) {           // extension: its label, then its sub-blocks
      if (b.get() < 0 || !skip_sub_blocks(b)) return kCut;
    } else if (block == 0x2C) {  // image: its place and size, flags, colours, coded data
      std::uint32_t width = 0, height = 0;
      if (!b.skip(4) || !b.number(2, true, width) || !b.number(2, true, height)) return kCut;
      const int image_flags = b.get();
      if (image_flags < 0 || !skip_colour_table(b, image_flags)) return kCut;
      const std::string damage = gif_image_damage(b, std::uint64_t(width) * height);
      if (!damage.empty()) return damage;
    } else {
      // Zeros where a block starts: a file whose end was never written, or written over.
      return "it is damaged: a byte of no GIF block stands where a block starts";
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
// count 0, an end of line (0), the end of the bitmap (1), a move (2, then right and up) or a
// string of that many pixels, padded to an even number of bytes. Writers code a row up to the
// padding of its uncompressed form (a multiple of 4 bytes), as ImageMagick does, so every
// pixel and move lies inside that padded row and below the last row, and a line ends at most
// once a row. The end of the bitmap may leave the rest of the last row uncoded, no more: a
// block of codes lost, or a height made larger, ends them before the last row is reached. A
// zeroed range of codes is a string of ends of line, more than the rows left; codes read out
// of step run past a row's end.
std::string rle_damage(Bytes& b, bool four_bits, std::uint64_t width, std::uint64_t rows) {
  constexpr const char* outside =
      "it is damaged: its coded pixels run outside the picture's width and height";
  const std::uint64_t row = four_bits ? (width + 7) / 8 * 8 : (width + 3) / 4 * 4;
  std::uint64_t x = 0, y = 0;
  // Whether n more pixels fit in the row; if so, the place after them.
  const auto fits = [&](std::uint64_t n) {
    if (y >= rows || n > row - x) return false;
    x += n;
    return true;
  };
  for (;;) {
    const int count = b.get(), code = b.get();
    if (code < 0) return kCut;
    if (count > 0) {
      if (!fits(static_cast<std::uint64_t>(count))) return outside;
      continue;
    }
    if (code == 0) {  // end of line
      if (y >= rows) return outside;
      ++y, x = 0;
      continue;
    }
    if (code == 1) {
      if (y + 1 < rows) return "it is damaged: its coded pixels end before the picture's last row";
      return "";
    }
    if (code == 2) {
      const int right = b.get(), up = b.get();
      if (up < 0) return kCut;
      x += static_cast<std::uint64_t>(right), y += static_cast<std::uint64_t>(up);
      if (x > row || y > rows) return outside;
      continue;
    }
    const auto pixels = static_cast<std::uint64_t>(code);
    if (!fits(pixels)) return outside;
    const std::uint64_t bytes = four_bits ? (pixels + 1) / 2 : pixels;
    if (!b.skip(bytes + bytes % 2)) return kCut;
  }
}

// After "BM".
std::string bmp_damage(Bytes& b) {
  std::uint32_t file_size = 0, offset = 0, header = 0, width = 0, height = 0, bits = 0,
                compression = 0;
  // A file too short to give the size of its information header is not told from other files
  // that start with "BM": its reader refuses it.
  if (!b.number(4, true, file_size) || !b.skip(4) || !b.number(4, true, offset) ||
      !b.number(4, true, header))
    return "";
  std::uint64_t rows = 0;
  if (header == 12) {  // OS/2: 16-bit sizes, the planes, the bits; no compression
    if (!b.number(2, true, width) || !b.number(2, true, height) || !b.skip(2) ||
        !b.number(2, true, bits))
      return kCut;
    rows = height;
  } else if (header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
             header == 124) {
    if (!b.number(4, true, width) || !b.number(4, true, height) || !b.skip(2) ||
        !b.number(2, true, bits) || !b.number(4, true, compression))
      return kCut;
    if (static_cast<std::int32_t>(width) <= 0) return "";
    const std::int64_t signed_rows = static_cast<std::int32_t>(height);  // < 0: top row first
    rows = static_cast<std::uint64_t>(signed_rows < 0 ? -signed_rows : signed_rows);
  } else {
    return "";  // no information header of a BMP file: its reader judges
  }
  // The pixels start at their offset, and in no case inside the header.
  const std::uint64_t header_end = 14 + std::uint64_t(header);
  const std::uint64_t start = offset > header_end ? offset : header_end;
  if (!b.go_to(start)) return kCut;
  if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) {
    const std::string damage = rle_damage(b, bits == 4, width, rows);
    // Codes that lost a block (a transfer that dropped one) may still walk to an end of the
    // bitmap, with rows shortened or joined; the header's file size tells the bytes missing.
    if (damage.empty() && b.size() < file_size)
      return "it is damaged: the file is shorter than the size its header gives";
    return damage;
  }
  if (compression != 0 && compression != 3 && compression != 6) return "";  // not judged
  const std::uint64_t row_bytes = (std::uint64_t(width) * bits + 31) / 32 * 4;
  return row_bytes > 0 && rows > (b.size() - start) / row_bytes ? kCut : "";
}

}  // namespace

std::string picture_damage(std::istream& file) {
  Bytes b(file);
  char head[8] = {};
  std::uint64_t n = 0;
  for (int c; n < sizeof head && (c = b.get()) >= 0; ++n) head[n] = static_cast<char>(c);
  // Whether the file starts with the signature; if so, it goes on from the byte after it.
  const auto starts = [&](const char* signature, std::uint64_t length) {
    return n >= length && std::memcmp(head, signature, length) == 0 && b.go_to(length);
  };
  if (starts("\xFF\xD8", 2)) {
    if (jpeg_is_cut(b)) return kCut;
    const std::string why = jpeg_damage(file);
    return why.empty() ? why : "it is damaged: " + why;
  }
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return gif_damage(b);
  if (starts("\x89PNG\r\n\x1a\n", 8)) return png_is_cut(b) ? kCut : "";
  if (starts("BM", 2)) return bmp_damage(b);
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4)) {
    const TiffDamage found = tiff_damage(file);
    if (found.cut) return kCut;
    return found.why.empty() ? found.why : "it is damaged: " + found.why;
  }
  return "";
}

}  // namespace hg
