// Whether a JPEG file is damaged inside, from what the decoder finds in its coded data (no
// display).
#include "platform/graphics/damagedjpeg.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

struct Writing {
  bool grey = false;
  bool progressive = false;
  int restart_rows = 0;
  bool arithmetic = false;
  // A white page with a few lines instead of waves and noise.
  bool page = false;
};

// Sample i of row y of a 160 x 120 picture: waves and noise, as a photograph's coded data are
// dense, or a white page with a grey frame and two black lines, as a plan's are sparse.
JSAMPLE sample(const Writing& w, unsigned i, unsigned y, std::uint32_t& noise) {
  if (w.page) {
    const unsigned x = w.grey ? i : i / 3;
    if (y == 30 || (x == 100 && y > 10 && y < 90)) return 0;
    return x == 4 || x == 155 || y == 4 || y == 115 ? 128 : 255;
  }
  noise = noise * 1664525u + 1013904223u;
  return static_cast<JSAMPLE>((i * 7 + y * 3) % 200 + (noise >> 27));
}

// A 160 x 120 picture written by the system's JPEG writer.
std::string jpeg(const Writing& w) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 160;
  c.image_height = 120;
  c.input_components = w.grey ? 1 : 3;
  c.in_color_space = w.grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (w.progressive) jpeg_simple_progression(&c);
  c.restart_in_rows = w.restart_rows;
  c.arith_code = w.arithmetic ? TRUE : FALSE;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(c.image_width * static_cast<unsigned>(c.input_components));
  std::uint32_t noise = 1;
  while (c.next_scanline < c.image_height) {
    for (unsigned i = 0; i < row.size(); ++i) row[i] = sample(w, i, c.next_scanline, noise);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string file(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return file;
}

std::string damage(const std::string& file) {
  std::istringstream in(file);
  return hg::jpeg_damage(in);
}

// Where the coded data of the first scan start: after the start-of-scan segment.
std::size_t coded_start(const std::string& f) {
  std::size_t at = f.find("\xFF\xDA");
  return at + 2 + (std::size_t(std::uint8_t(f[at + 2])) << 8 | std::uint8_t(f[at + 3]));
}

// Bytes put in after the segment that starts at `marker`'s first occurrence.
std::string after_segment(const std::string& f, const char* marker, const std::string& bytes) {
  const std::size_t at = f.find(marker);
  const std::size_t end =
      at + 2 + (std::size_t(std::uint8_t(f[at + 2])) << 8 | std::uint8_t(f[at + 3]));
  return f.substr(0, end) + bytes + f.substr(end);
}

// An application segment of Exif data holding a thumbnail, a whole small JPEG file, as camera
// files have after the start of image.
std::string with_exif_thumbnail(const std::string& f, const std::string& thumbnail) {
  const std::string body = std::string("Exif\0\0", 6) + "II*\0" + thumbnail;
  const std::size_t length = body.size() + 2;
  const std::string segment =
      std::string("\xFF\xE1") + char(length >> 8) + char(length & 0xFF) + body;
  return f.substr(0, 2) + segment + f.substr(2);
}

// Bytes put in before the first occurrence of `marker`.
std::string before(const std::string& f, const char* marker, const std::string& bytes) {
  const std::size_t at = f.find(marker);
  return f.substr(0, at) + bytes + f.substr(at);
}

// Whole files of several kinds and of what writers leave in them read as whole: the decoder's
// warning of stray bytes between segments is no damage, nor 1 or 2 bytes after the coded data,
// nor arithmetic-coded data that end before their picture does (their writer leaves out the
// zero bytes that end them; a sparse page's end many rows early).
TEST(DamagedJpeg, WholeFilesOfEveryKindAreWhole) {
  const std::string base = jpeg({}), progressive = jpeg({.progressive = true});
  const std::string thumbnail = jpeg({.grey = true});
  const std::string end = "\xFF\xD9";
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"baseline", base},
      {"progressive", progressive},
      {"grey", jpeg({.grey = true})},
      {"grey progressive", jpeg({.grey = true, .progressive = true})},
      {"restart markers", jpeg({.restart_rows = 1})},
      {"progressive with restart markers", jpeg({.progressive = true, .restart_rows = 2})},
      {"exif thumbnail", with_exif_thumbnail(base, thumbnail)},
      {"stray bytes between segments", after_segment(base, "\xFF\xDB", std::string("\0\0\x12", 3))},
      {"fill bytes before a marker", after_segment(progressive, "\xFF\xC4", "\xFF\xFF")},
      {"one stray byte before the end", base.substr(0, base.size() - 2) + '\0' + end},
      {"two stray bytes before the end", base.substr(0, base.size() - 2) + "\x12\x34" + end},
      {"data after the end", base + std::string(500, '\0') + "more"},
      {"arithmetic", jpeg({.arithmetic = true})},
      {"arithmetic progressive", jpeg({.progressive = true, .arithmetic = true})},
      {"arithmetic page", jpeg({.arithmetic = true, .page = true})},
      {"arithmetic grey page", jpeg({.grey = true, .arithmetic = true, .page = true})},
      {"arithmetic page with restart markers",
       jpeg({.restart_rows = 1, .arithmetic = true, .page = true})},
      {"arithmetic progressive page with restart markers",
       jpeg({.progressive = true, .restart_rows = 2, .arithmetic = true, .page = true})},
      {"no jpeg file", "GIF89a and so on"},
  };
  for (const Case& c : cases) EXPECT_EQ(damage(c.file), "") << c.name;
}

// A range of the coded data zeroed or taken out (an interrupted download, a recovered disk)
// from their start to past their middle, of baseline and progressive files: each is damaged.
// (The decoder warns of some only, and fills in grey.)
TEST(DamagedJpeg, ZeroedAndMissingRangesOfCodedDataAreDamage) {
  struct Case {
    const char* name;
    std::string file;
  };
  const Case kinds[] = {{"baseline", jpeg({})},
                        {"progressive", jpeg({.progressive = true})},
                        {"restart markers", jpeg({.restart_rows = 1})},
                        {"grey", jpeg({.grey = true})}};
  for (const Case& k : kinds) {
    ASSERT_EQ(damage(k.file), "") << k.name;
    const std::size_t start = coded_start(k.file), coded = k.file.size() - 2 - start;
    for (const double where : {0.0, 0.3, 0.6})
      for (const std::size_t length : {coded / 8, std::size_t(512)})
        for (const bool zeroed : {true, false}) {
          std::string f = k.file;
          const std::size_t at = start + std::size_t(where * double(coded));
          if (zeroed)
            f.replace(at, length, length, '\0');
          else
            f.erase(at, length);
          EXPECT_NE(damage(f), "")
              << k.name << ": " << length << " bytes " << (zeroed ? "zeroed" : "taken out")
              << " at " << at << " of " << k.file.size();
        }
  }
}

// Arithmetic-coded data the decoder leaves unread are damage: bytes after the last scan's or a
// restart interval's data, and the data of a range zeroed from their start, which the decoder
// reads as few long runs. 1 or 2 stray bytes before the end are not.
TEST(DamagedJpeg, ArithmeticCodedDataLeftUnreadAreDamage) {
  struct Case {
    const char* name;
    std::string file;
  };
  const Case kinds[] = {
      {"photograph", jpeg({.arithmetic = true})},
      {"progressive photograph", jpeg({.progressive = true, .arithmetic = true})},
      {"page with restart markers", jpeg({.restart_rows = 1, .arithmetic = true, .page = true})},
      {"grey page", jpeg({.grey = true, .arithmetic = true, .page = true})},
  };
  const std::string bytes(64, '\x55');
  for (const Case& k : kinds) {
    ASSERT_EQ(damage(k.file), "") << k.name;
    EXPECT_NE(damage(before(k.file, "\xFF\xD9", bytes)), "") << k.name << ": after the data";
    std::string zeroed = k.file;
    zeroed.replace(coded_start(zeroed), 16, 16, '\0');
    EXPECT_NE(damage(zeroed), "") << k.name << ": zeroed";
    if (k.file.find("\xFF\xD0") != std::string::npos) {
      EXPECT_NE(damage(before(k.file, "\xFF\xD0", bytes)), "") << k.name << ": after an interval";
    }
    EXPECT_EQ(damage(before(k.file, "\xFF\xD9", "\x12\x34")), "") << k.name << ": stray bytes";
  }
}

// Damage the decoder stops on, and a file that ends before its end-of-image marker, are
// damage too, with the decoder's words.
TEST(DamagedJpeg, WhatTheDecoderRefusesIsDamage) {
  const std::string base = jpeg({});
  std::string no_frame = base;
  no_frame.replace(base.find("\xFF\xC0"), 19, 19, '\0');
  EXPECT_EQ(damage(no_frame), "Invalid JPEG file structure: SOS before SOF");
  EXPECT_EQ(damage(base.substr(0, base.size() - 2)),
            "the file ends before its end-of-image marker");
}

// Zeros written over a quantisation table (the decoder takes its steps of 0 without a word and
// the picture reads with its colours wrong) are damage, in the table of the first scan or in
// one a progressive file defines before a later scan. No writer writes a step of 0.
TEST(DamagedJpeg, AQuantisationTableOfAStepOf0IsDamage) {
  // The steps of the first table defined (after its segment's marker, length and number)
  // zeroed from the `from`th on.
  const auto zero_steps = [](std::string f, std::size_t after, std::size_t from) {
    const std::size_t table = f.find("\xFF\xDB", after) + 5;
    f.replace(table + from, 64 - from, 64 - from, '\0');
    return f;
  };
  const std::string base = jpeg({}), grey = jpeg({.grey = true}),
                    arithmetic = jpeg({.arithmetic = true});
  for (const std::string& f : {base, grey, arithmetic}) {
    EXPECT_EQ(damage(zero_steps(f, 0, 0)), "a quantisation table holds a step of 0");
    EXPECT_EQ(damage(zero_steps(f, 0, 63)), "a quantisation table holds a step of 0");
  }
  // A table redefined between the scans of a progressive file, as some writers do.
  const std::string progressive = jpeg({.progressive = true});
  const std::size_t second_scan = progressive.find("\xFF\xDA", progressive.find("\xFF\xDA") + 2);
  const std::size_t first_table = progressive.find("\xFF\xDB");
  const std::string table = progressive.substr(first_table, 4 + 65);
  std::string later = progressive;
  later.insert(second_scan, zero_steps(table, 0, 10));
  EXPECT_EQ(damage(progressive), "");
  EXPECT_EQ(damage(later), "a quantisation table holds a step of 0");
}

}  // namespace
