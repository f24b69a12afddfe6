// Whether a picture file is cut short, from the structure of its format (no display).
#include "platform/graphics/picturedamage.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string le(std::uint32_t v, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return s;
}

std::string be(std::uint32_t v, int n) {
  std::string s;
  for (int k = n - 1; k >= 0; --k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return s;
}

std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int c : v) s.push_back(static_cast<char>(c));
  return s;
}

// A JPEG segment: its marker, its length, its body.
std::string segment(int marker, const std::string& body) {
  return bytes({0xFF, marker}) + be(std::uint32_t(body.size() + 2), 2) + body;
}

// Two scans, as a progressive picture has, with what can mislead a search for the end: a
// thumbnail (a whole JPEG) in an application segment, a coded FF (FF 00) and restart markers
// in the coded data, fill bytes before a marker.
std::string jpeg() {
  const std::string thumbnail = bytes({0xFF, 0xD8, 0x12, 0xFF, 0xD9});
  const std::string scan = segment(0xDA, bytes({1, 1, 0, 0, 63, 0}));
  return bytes({0xFF, 0xD8}) + segment(0xE0, "JFIF" + bytes({0, 1, 1, 0, 0, 1, 0, 1, 0, 0})) +
         segment(0xE1, "Exif" + bytes({0, 0}) + thumbnail) + segment(0xDB, std::string(65, 1)) +
         segment(0xC2, bytes({8, 0, 2, 0, 3, 1, 1, 0x11, 0})) + segment(0xC4, std::string(20, 2)) +
         scan + bytes({0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56}) + bytes({0xFF, 0xFF}) +
         segment(0xC4, std::string(20, 3)) + scan + bytes({0x78, 0xFF, 0xD7, 0x9A, 0xFF, 0x00}) +
         bytes({0xFF, 0xD9});
}

// A colour table, a graphic control and a comment extension, and an image of 3 x 2 pixels
// whose coded data holds the bytes of a trailer, an extension, an image and a block's end: codes
// of 8 bits (a code size of 7), each a pixel, then the end of information (81).
std::string gif() {
  return "GIF89a" + le(2, 2) + le(2, 2) + bytes({0x81, 0, 0}) + std::string(12, 7) +
         bytes({0x21, 0xF9, 4, 0, 10, 0, 0, 0}) + bytes({0x21, 0xFE, 3, 0x3B, 0x21, 0x2C, 0}) +
         bytes({0x2C}) + le(0, 2) + le(0, 2) + le(3, 2) + le(2, 2) + bytes({0, 7}) +
         bytes({5, 0x3B, 0x3B, 0x21, 0x2C, 0x00, 2, 0x3B, 0x81, 0}) + bytes({0x3B});
}

std::string chunk(const char* type, const std::string& data) {
  return be(std::uint32_t(data.size()), 4) + type + data + "CRC!";
}

// A text chunk that holds the word IEND before the data and the end.
std::string png() {
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", be(2, 4) + be(2, 4) + bytes({8, 0, 0, 0, 0})) +
         chunk("tEXt", std::string("Comment\0IEND", 12)) + chunk("IDAT", "zlib data") +
         chunk("IEND", "");
}

// A BMP file: the file header, an information header of `header` bytes (12: OS/2) and `data`
// after `palette` bytes.
std::string bmp(std::uint32_t header, std::int32_t width, std::int32_t height, int bits,
                int compression, const std::string& palette, const std::string& data) {
  const std::uint32_t offset = 14 + header + std::uint32_t(palette.size());
  std::string info = le(header, 4);
  if (header == 12) {
    info += le(std::uint32_t(width), 2) + le(std::uint32_t(height), 2) + le(1, 2) + le(bits, 2);
  } else {
    info += le(std::uint32_t(width), 4) + le(std::uint32_t(height), 4) + le(1, 2) + le(bits, 2) +
            le(std::uint32_t(compression), 4) + le(std::uint32_t(data.size()), 4);
    info += std::string(header - info.size(), '\0');
  }
  return "BM" + le(offset + std::uint32_t(data.size()), 4) + le(0, 4) + le(offset, 4) + info +
         palette + data;
}

// 3 x 2 pixels of 24 bits: rows of 9 bytes padded to 12.
std::string rows24() {
  return std::string(9, 'a') + "pad" + std::string(9, 'b') + "pad";
}

// RLE codes of two rows of 5 (RLE8) or 6 pixels (RLE4): a run, an end of line, a string of
// pixels holding the end-of-bitmap code, a move and the end of the bitmap before the row's end.
std::string rle8() {
  return bytes({3, 5, 0, 0, 0, 3, 0, 1, 0, 0, 0, 2, 1, 0, 0, 1});
}
std::string rle4() {
  return bytes({3, 0x51, 0, 0, 0, 5, 0, 1, 0, 0, 0, 2, 1, 0, 0, 1});
}

std::string damage(const std::string& file) {
  std::istringstream in(file);
  return hg::picture_damage(in);
}

bool cut(const std::string& file) {
  return damage(file) == "it is cut short: the file ends before its picture data does";
}

// Each whole file is judged whole, with bytes after its end too; cut at any place after the
// bytes that tell its format (for a BMP file, the size of its information header), it is cut
// short. The JPEG file here is a structure whose coded data no decoder reads: whole, it is not
// cut (the decoder's check of its data, jpeg_damage, refuses it as damaged).
TEST(CutPicture, EveryFileEndingBeforeItsStructureDoesIsCut) {
  struct Case {
    const char* name;
    std::string file;
    std::size_t known;
    bool decodable = true;
  };
  const std::string palette(16, '\x40');
  const Case cases[] = {
      {"jpeg", jpeg(), 2, false},
      {"gif", gif(), 6},
      {"png", png(), 8},
      {"bmp", bmp(40, 3, 2, 24, 0, "", rows24()), 18},
      {"bmp top row first", bmp(40, 3, -2, 24, 0, "", rows24()), 18},
      {"bmp of 124-byte header", bmp(124, 3, 2, 24, 0, "", rows24()), 18},
      {"bmp os/2", bmp(12, 3, 2, 24, 0, "", rows24()), 18},
      {"bmp 1 bit", bmp(40, 33, 2, 1, 0, std::string(8, '\x40'), std::string(16, '\x55')), 18},
      {"bmp rle8", bmp(40, 5, 2, 8, 1, palette, rle8()), 18},
      {"bmp rle4", bmp(40, 6, 2, 4, 2, palette, rle4()), 18},
  };
  for (const Case& c : cases) {
    const auto whole = [&c](const std::string& file) {
      return c.decodable ? damage(file).empty() : !cut(file);
    };
    EXPECT_TRUE(whole(c.file)) << c.name;
    EXPECT_TRUE(whole(c.file + std::string(300, '\0'))) << c.name << ", padded";
    EXPECT_TRUE(whole(c.file + "trailing text")) << c.name << ", trailing text";
    for (std::size_t n = c.known; n < c.file.size(); ++n)
      EXPECT_TRUE(cut(c.file.substr(0, n))) << c.name << " cut to " << n << " bytes";
  }
}

// Sizes beyond any file, read without overflow; and files these formats do not describe,
// which are left to their reader.
TEST(CutPicture, DeclaredSizesBeyondAnyFileAndOtherFiles) {
  struct Case {
    const char* name;
    std::string file;
    bool cut;
  };
  const Case cases[] = {
      {"bmp of 2^31 x 2^31 pixels", bmp(40, 0x7FFFFFFF, INT32_MIN, 32, 0, "", "x"), true},
      {"png chunk of 4 GB", "\x89PNG\r\n\x1a\n" + be(0xFFFFFFFF, 4) + "IDATdata", true},
      {"gif image of a long sub-block", gif().substr(0, 60) + bytes({255, 1, 2}), true},
      {"jpeg segment of 64 kB", bytes({0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 1}), true},
      {"tiff", "II*\0" + le(8, 4) + std::string(4, '\0'), false},
      {"ppm", "P6\n3 2\n255\nabc", false},
      {"text", "Some words, no picture.", false},
      {"empty", "", false},
      {"text that starts like a bmp", "BMW cars", false},
      {"bmp of an unknown header",
       "BM" + le(34, 4) + le(0, 4) + le(34, 4) + le(20, 4) + std::string(16, '\0'), false},
      {"bmp of a jpeg", bmp(40, 3, 2, 0, 4, "", "data"), false},
  };
  for (const Case& c : cases) {
    if (c.cut) {
      EXPECT_TRUE(cut(c.file)) << c.name;
    } else {
      EXPECT_EQ(damage(c.file), "") << c.name;
    }
  }
  // A JPEG segment of a length below 2 is no structure the walk follows: not cut, and the
  // decoder's check refuses it.
  const std::string below2 = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 0});
  EXPECT_FALSE(cut(below2));
  EXPECT_NE(damage(below2), "");
}

// A GIF file of one image of `width` x `height` pixels whose coded data is `codes`, in one
// sub-block. A code size of 7 makes codes of 8 bits, a byte each, while the table is small:
// 80 clears, 81 ends, 82 on are the strings the codes before them made.
std::string gif_coded(int width, int height, const std::string& codes, int code_size = 7) {
  return "GIF87a" + le(width, 2) + le(height, 2) + bytes({0, 0, 0}) + bytes({0x2C}) + le(0, 2) +
         le(0, 2) + le(width, 2) + le(height, 2) + bytes({0, code_size}) + char(codes.size()) +
         codes + bytes({0, 0x3B});
}

// What zeros written over a range of a file, or codes read out of step, leave: blocks, codes and
// rows a GIF or RLE file's own structure rules out, though its end is there. Qt's readers took
// each of them, filling in black what the codes did not give.
TEST(PictureDamage, GifAndRleDataTheirStructureRulesOutIsDamage) {
  const auto zeroed = [](std::string file, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < file.size(); ++i) file[i] = '\0';
    return file;
  };
  // Six pixels: two of 3B, then the strings 82 (3B 3B) and 83 (3B 3B).
  const std::string strings = bytes({0x80, 0x3B, 0x3B, 0x82, 0x83, 0x81});
  ASSERT_EQ(damage(gif_coded(3, 2, strings)), "");
  const std::string palette(16, '\x40');
  const auto rle8_of = [&](const std::string& codes) {
    return bmp(40, 5, 2, 8, 1, palette, codes);
  };
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"gif of a zeroed trailer", zeroed(gif(), 61, 62)},
      {"gif zeroed from inside its coded data to its end", zeroed(gif(), 55, 62)},
      {"gif of zeros after its first image", gif().substr(0, 61) + std::string(100, '\0')},
      {"gif of an unknown block", "GIF87a" + le(2, 2) + le(2, 2) + bytes({0, 0, 0, 0x99})},
      {"gif of the codes of strings zeroed", gif_coded(3, 2, zeroed(strings, 3, 5))},
      {"gif of codes of fewer pixels than its size", gif_coded(3, 3, strings)},
      {"gif of a code not yet made", gif_coded(3, 2, bytes({0x80, 0x3B, 0x90, 0x81}))},
      {"gif of a string first after a clear", gif_coded(3, 2, bytes({0x80, 0x82, 0x3B, 0x81}))},
      {"gif of codes of 13 bits", gif_coded(3, 2, strings, 12)},
      {"rle8 of a zeroed range", zeroed(rle8_of(rle8()), 14 + 40 + 16 + 4, 14 + 40 + 16 + 10)},
      {"rle8 read a byte out of step", rle8_of(rle8().substr(1))},
      {"rle8 of a run past its padded row", rle8_of(bytes({9, 5, 0, 0, 0, 1}))},
      {"rle8 of a move below its rows", rle8_of(bytes({0, 2, 0, 3, 0, 1}))},
      {"rle8 of pixels after its last row", rle8_of(bytes({0, 0, 0, 0, 1, 5, 0, 1}))},
      {"rle4 of a string past its padded row",
       bmp(40, 6, 2, 4, 2, palette, bytes({0, 9, 0x12, 0x34, 0x56, 0x78, 0x90, 0, 0, 0, 0, 1}))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(damage(c.file).rfind("it is damaged: ", 0), 0u) << c.name << ": " << damage(c.file);
}

}  // namespace

// A file of RLE8 (`four_bits` false) or RLE4 codes of a picture `width` pixels wide and
// `height` rows high, with 16 colours.
std::string rle_file(bool four_bits, std::int32_t width, std::int32_t height,
                     const std::string& codes) {
  return bmp(40, width, height, four_bits ? 4 : 8, four_bits ? 2 : 1, std::string(64, '\x40'),
             codes);
}

// `file` with its header's file size (bytes 2 to 5) set to `size`.
std::string with_file_size(std::string file, std::uint32_t size) {
  return file.replace(2, 4, le(size, 4));
}

// What whole RLE files hold: ImageMagick codes each row up to its uncompressed row's padding
// to 4 bytes (a picture 5 pixels wide in runs of 8, 1 pixel wide in a run of 1 and one of 3);
// GIMP and others end the last row with the end of the bitmap, with no end of line before it,
// and may leave the rest of that row, or all of it, uncoded; a move may reach the padded row's
// end or pass the last row. Each is whole, as Qt's reader, PIL and ImageMagick read it.
TEST(PictureDamage, RleRowsCodedToTheirPaddedWidthAndEndingInTheLastRowAreWhole) {
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"rle8 5 wide in rows of 8", rle_file(false, 5, 2, bytes({8, 5, 0, 0, 8, 6, 0, 0, 0, 1}))},
      {"rle8 1 wide in rows of 4",
       rle_file(false, 1, 2, bytes({1, 7, 3, 0, 0, 0, 1, 8, 3, 0, 0, 0, 0, 1}))},
      {"rle8 97 wide in rows of 100",
       rle_file(false, 97, 2, bytes({100, 5, 0, 0, 97, 6, 0, 3, 1, 2, 3, 0, 0, 0, 0, 1}))},
      {"rle4 5 wide in rows of 8",
       rle_file(true, 5, 2, bytes({8, 0x12, 0, 0, 8, 0x34, 0, 0, 0, 1}))},
      {"rle4 6 wide in a string of 8",
       rle_file(true, 6, 2, bytes({0, 8, 0x12, 0x34, 0x56, 0x78, 0, 0, 6, 0x11, 0, 1}))},
      {"rle8 ending its last row with the end of the bitmap",
       rle_file(false, 5, 2, bytes({5, 1, 0, 0, 5, 2, 0, 1}))},
      {"rle8 ending inside its last row", rle_file(false, 5, 2, bytes({5, 1, 0, 0, 2, 2, 0, 1}))},
      {"rle8 leaving its last row uncoded", rle_file(false, 5, 2, bytes({5, 1, 0, 0, 0, 1}))},
      {"rle8 moving past its last row",
       rle_file(false, 5, 2, bytes({5, 1, 0, 0, 0, 2, 0, 1, 0, 1}))},
      {"rle8 moving to its padded row's end",
       rle_file(false, 5, 2, bytes({0, 2, 8, 0, 0, 0, 5, 1, 0, 1}))},
      {"rle4 of a string of odd bytes and moves",
       rle_file(true, 7, 3, bytes({0, 5, 0x12, 0x34, 0x50, 0, 0, 2, 2, 1, 0, 0, 7, 0x11, 0, 1}))},
      {"rle8 of a header's file size of 0",
       with_file_size(rle_file(false, 5, 2, bytes({5, 1, 0, 0, 5, 2, 0, 0, 0, 1})), 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(damage(c.file), "") << c.name;
}

// What a file that lost bytes shows: a transfer that dropped a block of codes leaves a file
// shorter than its header's file size, its codes often ending before the last row (ends of
// line dropped with them); a height byte changed leaves rows above the codes' end. Qt's reader
// took each, leaving those rows as its memory held.
TEST(PictureDamage, RleCodesEndingBeforeTheLastRowOrShortOfTheFileSizeAreDamage) {
  const std::string three_rows = bytes({2, 1, 3, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 1});
  ASSERT_EQ(damage(rle_file(false, 5, 3, three_rows)), "");
  const auto removed = [](std::string file, std::size_t from, std::size_t n) {
    return file.erase(from, n);
  };
  const std::size_t codes = 14 + 40 + 64;
  struct Case {
    const char* name;
    std::string file;
    const char* why;
  };
  constexpr const char* early = "it is damaged: its coded pixels end before the picture's last row";
  constexpr const char* shorter =
      "it is damaged: the file is shorter than the size its header gives";
  const Case cases[] = {
      {"rle8 ending before its last row", rle_file(false, 5, 3, bytes({5, 1, 0, 0, 0, 1})), early},
      {"rle4 ending before its last row", rle_file(true, 5, 3, bytes({5, 0x11, 0, 1})), early},
      {"rle8 of a height byte changed", rle_file(false, 5, 3 + 256, three_rows), early},
      {"rle4 of a height byte changed",
       rle_file(true, 6, 2 + 256, bytes({6, 0x12, 0, 0, 6, 0x34, 0, 1})), early},
      {"rle8 of a row removed", removed(rle_file(false, 5, 3, three_rows), codes + 6, 4), early},
      {"rle8 of a run removed", removed(rle_file(false, 5, 3, three_rows), codes + 2, 2), shorter},
      {"rle8 of a colour removed", removed(rle_file(false, 5, 3, three_rows), codes - 4, 4),
       shorter},
      {"rle8 of a header's file size beyond the file",
       with_file_size(rle_file(false, 5, 3, three_rows), 14 + 40 + 64 + 15), shorter},
  };
  for (const Case& c : cases) EXPECT_EQ(damage(c.file), c.why) << c.name;
}
