// Whether a TIFF file is cut or damaged inside, from what the system's TIFF library finds in its
// first picture's strips and tiles (no display).
#include "platform/graphics/damagedtiff.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <tiffio.h>

#include "platform/graphics/picturedamage.hpp"

namespace {

constexpr const char* kCut = "it is cut short: the file ends before its picture data does";
constexpr const char* kDamaged = "it is damaged: ";

// A file in memory that the library writes and reads back.
struct Memory {
  std::string bytes;
  toff_t at = 0;
};

Memory& memory_of(thandle_t h) {
  return *static_cast<Memory*>(h);
}

// Opened without a word on the console: the library's warnings on writing a legacy codec or
// reading tags of no standard are no concern of these tests.
TIFF* open_memory(Memory& m, const char* mode) {
  TIFFOpenOptions* quiet = TIFFOpenOptionsAlloc();
  const auto ignore = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
  TIFFOpenOptionsSetErrorHandlerExtR(quiet, ignore, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(quiet, ignore, nullptr);
  TIFF* t = TIFFClientOpenExt(
      "memory", mode, &m,
      [](thandle_t h, void* to, tmsize_t n) -> tmsize_t {
        Memory& m = memory_of(h);
        const auto k = static_cast<tmsize_t>(std::min<toff_t>(
            static_cast<toff_t>(n), m.at < m.bytes.size() ? m.bytes.size() - m.at : 0));
        std::memcpy(to, m.bytes.data() + m.at, static_cast<std::size_t>(k));
        m.at += static_cast<toff_t>(k);
        return k;
      },
      [](thandle_t h, void* from, tmsize_t n) -> tmsize_t {
        Memory& m = memory_of(h);
        if (m.bytes.size() < m.at + static_cast<toff_t>(n))
          m.bytes.resize(m.at + static_cast<toff_t>(n));
        std::memcpy(m.bytes.data() + m.at, from, static_cast<std::size_t>(n));
        m.at += static_cast<toff_t>(n);
        return n;
      },
      [](thandle_t h, toff_t offset, int whence) -> toff_t {
        Memory& m = memory_of(h);
        m.at = (whence == SEEK_CUR ? m.at : whence == SEEK_END ? m.bytes.size() : 0) + offset;
        return m.at;
      },
      [](thandle_t) { return 0; }, [](thandle_t h) -> toff_t { return memory_of(h).bytes.size(); },
      nullptr, nullptr, quiet);
  TIFFOpenOptionsFree(quiet);
  return t;
}

enum class Kind { Plan, Grey, Rgb, Palette, Rgba };

struct Writing {
  Kind kind = Kind::Plan;
  std::uint16_t compression = COMPRESSION_CCITTFAX4;
  std::uint16_t predictor = PREDICTOR_NONE;
  std::uint32_t rows_per_strip = 0;  // 0: the library's default
  std::uint32_t tile = 0;            // a side of square tiles; 0: strips
  std::uint32_t fax_options = 0;     // Group 3: 2-D coding, fill bits
  bool bigtiff = false;
  bool private_tags = false;  // tags of no standard, as scanners and editors write
  bool extra_samples = true;  // whether an RGBA picture tells its fourth channel
  int pages = 1;
};

// One picture as its writer gives it: a plan of 1 bit (a white page with frames, lines and
// dots), or waves and noise of grey, RGB, palette indices or RGBA, so compressed data are dense.
void write_picture(TIFF* t, const Writing& w) {
  const bool plan = w.kind == Kind::Plan;
  const std::uint32_t width = plan ? 200 : 96, height = plan ? 150 : 64;
  const std::uint16_t samples = w.kind == Kind::Rgb ? 3 : w.kind == Kind::Rgba ? 4 : 1;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, plan ? 1 : 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, w.compression);
  const std::uint16_t photometric = plan                      ? PHOTOMETRIC_MINISWHITE
                                    : w.kind == Kind::Grey    ? PHOTOMETRIC_MINISBLACK
                                    : w.kind == Kind::Palette ? PHOTOMETRIC_PALETTE
                                                              : PHOTOMETRIC_RGB;
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  if (w.kind == Kind::Palette) {
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    for (int i = 0; i < 256; ++i) {
      red[i] = std::uint16_t(i * 257);
      green[i] = std::uint16_t((255 - i) * 257);
      blue[i] = std::uint16_t((i * 7 % 256) * 257);
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  if (w.kind == Kind::Rgba && w.extra_samples) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (w.predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, w.predictor);
  if (w.fax_options) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, w.fax_options);
  if (w.compression == COMPRESSION_JPEG) TIFFSetField(t, TIFFTAG_JPEGQUALITY, 90);
  if (w.private_tags) {
    static const TIFFFieldInfo fields[] = {
        {65000, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("ScannerPrivate")},
        {50001, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, const_cast<char*>("EditorPrivate")}};
    TIFFMergeFieldInfo(t, fields, 2);
    TIFFSetField(t, 65000, "scanner 3000, lamp warm");
    TIFFSetField(t, 50001, std::uint32_t(77));
  }
  TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, "site plan, sheet 2");
  if (w.tile) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, w.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, w.tile);
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                 w.rows_per_strip ? w.rows_per_strip : TIFFDefaultStripSize(t, 0));
  }
  const auto row_bytes = static_cast<std::size_t>(plan ? (width + 7) / 8 : width * samples);
  std::vector<std::uint8_t> rows(row_bytes * height);
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < (plan ? width : width * samples); ++x) {
      noise = noise * 1664525u + 1013904223u;
      if (plan) {
        const bool ink = x % 40 == 3 || y % 30 == 7 || (x + 2 * y) % 97 == 0 || (noise >> 28) == 0;
        if (ink) rows[y * row_bytes + x / 8] |= std::uint8_t(0x80 >> (x % 8));
      } else {
        rows[y * row_bytes + x] = std::uint8_t((x * 5 + y * 3) % 180 + (noise >> 26));
      }
    }
  if (w.tile) {
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(t)));
    const std::size_t tile_row = static_cast<std::size_t>(TIFFTileRowSize(t));
    for (std::uint32_t ty = 0; ty < height; ty += w.tile)
      for (std::uint32_t tx = 0; tx < width; tx += w.tile) {
        std::fill(tile.begin(), tile.end(), 0);
        const std::size_t from = (plan ? tx / 8 : tx * samples);
        for (std::uint32_t y = 0; y < w.tile && ty + y < height; ++y)
          for (std::size_t b = 0; b < tile_row && from + b < row_bytes; ++b)
            tile[y * tile_row + b] = rows[(ty + y) * row_bytes + from + b];
        TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
      }
  } else {
    for (std::uint32_t y = 0; y < height; ++y) TIFFWriteScanline(t, &rows[y * row_bytes], y, 0);
  }
}

std::string tiff(const Writing& w) {
  Memory m;
  TIFF* t = open_memory(m, w.bigtiff ? "w8" : "w");
  for (int page = 0; page < w.pages; ++page) {
    write_picture(t, w);
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return m.bytes;
}

// Where the first picture's strips or tiles lie in a file: offset and length of each.
std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces(const std::string& file) {
  Memory m{file};
  TIFF* t = open_memory(m, "rm");
  std::vector<std::pair<std::uint64_t, std::uint64_t>> all;
  const std::uint32_t n = TIFFIsTiled(t) ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
  for (std::uint32_t k = 0; k < n; ++k)
    all.emplace_back(TIFFGetStrileOffset(t, k), TIFFGetStrileByteCount(t, k));
  TIFFClose(t);
  return all;
}

// The file offset that lies `fraction` of the way into the strips' data.
std::size_t into_data(const std::string& file, double fraction) {
  const auto all = pieces(file);
  std::uint64_t total = 0;
  for (const auto& p : all) total += p.second;
  auto k = static_cast<std::uint64_t>(fraction * double(total));
  for (const auto& [offset, length] : all) {
    if (k < length) return static_cast<std::size_t>(offset + k);
    k -= length;
  }
  return file.size();
}

std::string zeroed(std::string file, std::size_t at, std::size_t n) {
  file.replace(at, n, n, '\0');
  return file;
}

std::string damage(const std::string& file) {
  std::istringstream in(file);
  return hg::picture_damage(in);
}

bool is_damaged(const std::string& why) {
  return why.rfind(kDamaged, 0) == 0 && why.size() > std::strlen(kDamaged);
}

// Every codec a writer uses, whole, with tags of no standard, more pages, BigTIFF, tiles and
// strips of one row, is whole. Zeros written over 64 or 200 bytes of its compressed data (as a
// copy or a disk recovery leaves them) are damage, which the decoder reports while it decodes
// the strips (a Group 4 line ending early, a bad LZW code) or which a Deflate strip's zlib
// check finds: the reader filled them in with garbage or a black band and called the picture
// read, warning on the console a line for each row. (Zeros over LZW or PackBits data that
// keep the codes in step and give as many bytes as the strip holds are not found: nothing in
// the data tells them. These places are not such.)
TEST(DamagedTiff, WholeFilesOfEveryCodecAreWholeAndZerosOverTheirStripsAreDamage) {
  struct Case {
    const char* name;
    Writing writing;
  };
  const Case cases[] = {
      {"group 4 plan", {}},
      {"group 4 plan of rows of one row", {.rows_per_strip = 1}},
      {"group 4 plan in tiles", {.tile = 64}},
      {"group 4 plan, bigtiff", {.bigtiff = true}},
      {"group 4 plan with private tags", {.private_tags = true}},
      {"group 4 plan of two pages", {.pages = 2}},
      {"group 3 plan", {.compression = COMPRESSION_CCITTFAX3}},
      {"group 3 2-d plan",
       {.compression = COMPRESSION_CCITTFAX3, .fax_options = GROUP3OPT_2DENCODING}},
      {"lzw grey", {.kind = Kind::Grey, .compression = COMPRESSION_LZW}},
      {"lzw rgb with predictor",
       {.kind = Kind::Rgb, .compression = COMPRESSION_LZW, .predictor = PREDICTOR_HORIZONTAL}},
      {"lzw palette", {.kind = Kind::Palette, .compression = COMPRESSION_LZW}},
      {"lzw rgb in tiles", {.kind = Kind::Rgb, .compression = COMPRESSION_LZW, .tile = 32}},
      {"zip grey", {.kind = Kind::Grey, .compression = COMPRESSION_ADOBE_DEFLATE}},
      {"zip rgb with predictor",
       {.kind = Kind::Rgb,
        .compression = COMPRESSION_ADOBE_DEFLATE,
        .predictor = PREDICTOR_HORIZONTAL}},
      {"old zip rgba", {.kind = Kind::Rgba, .compression = COMPRESSION_DEFLATE}},
      {"packbits rgb", {.kind = Kind::Rgb, .compression = COMPRESSION_PACKBITS}},
      {"jpeg rgb", {.kind = Kind::Rgb, .compression = COMPRESSION_JPEG, .rows_per_strip = 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string whole = tiff(c.writing);
    ASSERT_EQ(damage(whole), "");
    for (const double where : {0.2, 0.7})
      for (const int n : {64, 200}) {
        const std::string why = damage(zeroed(whole, into_data(whole, where), std::size_t(n)));
        EXPECT_TRUE(is_damaged(why)) << n << " bytes zeroed at " << where << ": \"" << why << "\"";
      }
  }
  // What the library says of a directory whole files carry is no damage: tags of no standard,
  // a text value without its null byte, an RGBA picture that does not tell its fourth channel,
  // uncompressed data, whatever they hold.
  std::string text = tiff({.kind = Kind::Grey, .compression = COMPRESSION_LZW});
  const std::size_t end = text.find("sheet 2") + 7;
  text[end] = '!';
  const std::string others[] = {
      text,
      tiff({.kind = Kind::Rgba, .compression = COMPRESSION_LZW, .extra_samples = false}),
      tiff({.kind = Kind::Grey, .compression = COMPRESSION_NONE}),
      zeroed(tiff({.kind = Kind::Grey, .compression = COMPRESSION_NONE}), 500, 200),
  };
  for (const std::string& f : others) EXPECT_EQ(damage(f), "");
}

// A file cut at any byte after its first four is cut short: in its header, its directory, a
// tag's values (the colour map of a palette picture) or its strips, wherever its writer put
// them. (The reader took a palette picture cut in its colour map, in grey.) A file of pages
// cut in a later page shows its first picture whole: it is not judged.
TEST(DamagedTiff, AFileEndingBeforeItsDirectoryTagsOrStripsIsCut) {
  const std::string files[] = {
      tiff({}),
      tiff({.kind = Kind::Palette, .compression = COMPRESSION_LZW}),
      tiff({.kind = Kind::Grey, .compression = COMPRESSION_NONE, .bigtiff = true}),
  };
  for (const std::string& f : files)
    for (std::size_t n = 4; n < f.size(); ++n)
      ASSERT_EQ(damage(f.substr(0, n)), kCut) << "cut to " << n << " of " << f.size();
  const std::string pages = tiff({.pages = 2});
  EXPECT_EQ(damage(pages.substr(0, pages.size() - 100)), "");
}

std::string le(std::uint32_t v, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  return s;
}

// A little-endian TIFF file of one directory, its entries (tag, type, value) of one value
// each, and `data` after it.
std::string hand_tiff(const std::vector<std::array<std::uint32_t, 3>>& entries,
                      const std::string& data) {
  std::string f = "II*\0" + le(8, 4) + le(std::uint32_t(entries.size()), 2);
  for (const auto& [tag, type, value] : entries)
    f += le(tag, 2) + le(type, 2) + le(1, 4) + le(value, 4);
  return f + le(0, 4) + data;
}

// Files the check does not judge are left to their reader: no TIFF directory, a compression
// the library does not decode, strips larger than any it decodes (a damaged header declaring
// 60 million pixels of 5 samples of 16 bits in one strip: 600 MB are not allocated, and its
// few bytes of data are not decoded).
TEST(DamagedTiff, FilesTheLibraryCannotReadOrOfTooLargeStripsAreLeftToTheirReader) {
  constexpr std::uint32_t kShort = 3, kLong = 4;
  std::string unknown = tiff({.kind = Kind::Grey, .compression = COMPRESSION_LZW});
  const std::string lzw_entry = le(259, 2) + le(kShort, 2) + le(1, 4) + le(COMPRESSION_LZW, 2);
  unknown.replace(unknown.find(lzw_entry) + 8, 2, le(34712, 2));  // JPEG 2000
  const std::uint32_t data_at = 8 + 2 + 9 * 12 + 4;
  const std::string large = hand_tiff({{256, kLong, 8000},
                                       {257, kLong, 7500},
                                       {258, kShort, 16},
                                       {259, kShort, COMPRESSION_LZW},
                                       {262, kShort, PHOTOMETRIC_SEPARATED},
                                       {273, kLong, data_at},
                                       {277, kShort, 5},
                                       {278, kLong, 7500},
                                       {279, kLong, 16}},
                                      std::string(16, '\x80'));
  const std::string files[] = {
      std::string("II*\0\x08\0\0\0\0\0\0\0", 12),  // a directory of no entries
      hand_tiff({{0, kShort, 0}}, ""),             // nor width nor height
      unknown,
      large,
  };
  for (const std::string& f : files) {
    std::istringstream in(f);
    const hg::TiffDamage found = hg::tiff_damage(in);
    EXPECT_FALSE(found.cut);
    EXPECT_EQ(found.why, "");
  }
}

// Zeros written over an entry of the directory (its tag, type, count and value): the library
// drops the entry, as it drops an unknown tag, and reads the picture without it. Without its
// colour map a palette picture came in grey, without its compression as raw bytes. Every entry
// of a classic and of a BigTIFF file so zeroed is damage, those of tags of no standard too
// (the file with them is whole).
TEST(DamagedTiff, AnEntryOfTheDirectoryZeroedIsDamage) {
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "BigTIFF" : "classic");
    const std::string whole = tiff({.kind = Kind::Palette,
                                    .compression = COMPRESSION_ADOBE_DEFLATE,
                                    .bigtiff = big,
                                    .private_tags = true});
    ASSERT_EQ(damage(whole), "");
    const auto number = [&whole](std::size_t at, int n) {
      std::uint64_t v = 0;
      for (int k = n - 1; k >= 0; --k) v = v << 8 | std::uint8_t(whole[at + std::size_t(k)]);
      return v;
    };
    const std::size_t directory = big ? number(8, 8) : number(4, 4);
    const std::size_t count = big ? number(directory, 8) : number(directory, 2);
    const std::size_t first = directory + (big ? 8 : 2), size = big ? 20 : 12;
    for (std::size_t k = 0; k < count; ++k) {
      SCOPED_TRACE(number(first + k * size, 2));
      EXPECT_EQ(damage(zeroed(whole, first + k * size, size)),
                "it is damaged: an entry of its directory is zeros");
    }
  }
}

// What the decoder says goes to the check, not the console (a damaged Group 4 scan made the
// reader print a warning for each row), and each check keeps its own: checks made in several
// threads at once each find what their file holds.
TEST(DamagedTiff, TheDecodersWordsReachNoConsoleAndEachCheckKeepsItsOwn) {
  const std::string whole = tiff({}), damaged = zeroed(whole, into_data(whole, 0.2), 64);
  testing::internal::CaptureStderr();
  const std::string why = damage(damaged);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(is_damaged(why)) << why;
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < wrong.size(); ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k)
        wrong[i] += i % 2 == 0 ? damage(whole) != "" : damage(damaged) != why;
    });
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < wrong.size(); ++i) EXPECT_EQ(wrong[i], 0) << "thread " << i;
}

// The corpus of whole TIFF files of each writer (libtiff's tools, ImageMagick, PIL) is whole;
// each compressed one with 200 bytes zeroed in the middle of its data is damaged.
TEST(DamagedTiff, FilesOfEveryWriterAreWholeAndZerosOverTheirDataAreDamage) {
  const std::filesystem::path dir = std::filesystem::path(GN_FIXTURES_DIR) / "pictures/writers";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".tif") continue;
    ++files;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(damage(whole), "");
    std::uint64_t data = 0;
    for (const auto& p : pieces(whole)) data += p.second;
    const std::string name = entry.path().filename().string();
    if (name.find("-none-") != std::string::npos || data < 400) continue;
    EXPECT_TRUE(is_damaged(damage(zeroed(whole, into_data(whole, 0.5), 200))));
  }
  EXPECT_GE(files, 20);
}

}  // namespace
