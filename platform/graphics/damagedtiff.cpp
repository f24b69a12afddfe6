#include "platform/graphics/damagedtiff.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>

#include <tiffio.h>
#include <zlib.h>

#include "platform/graphics/lzwlengths.hpp"
#include "platform/graphics/toolkit.hpp"

namespace hg {

namespace {

// The name the file is opened under: the library gives it as the module of some messages.
constexpr const char* kName = "TIFF";

// The stream as the library reads a file: read, seek and size; never written, never mapped.
struct Source {
  std::streambuf* in;
  std::uint64_t size;
};

Source& source_of(thandle_t h) {
  return *static_cast<Source*>(h);
}

tmsize_t read_proc(thandle_t h, void* to, tmsize_t n) {
  return static_cast<tmsize_t>(source_of(h).in->sgetn(static_cast<char*>(to), n));
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) {
  return 0;
}

toff_t seek_proc(thandle_t h, toff_t offset, int whence) {
  const Source& s = source_of(h);
  const auto way = whence == SEEK_CUR   ? std::ios_base::cur
                   : whence == SEEK_END ? std::ios_base::end
                                        : std::ios_base::beg;
  const std::streampos at =
      s.in->pubseekoff(static_cast<std::streamoff>(offset), way, std::ios_base::in);
  return at == std::streampos(-1) ? static_cast<toff_t>(-1)
                                  : static_cast<toff_t>(static_cast<std::streamoff>(at));
}

int close_proc(thandle_t) {
  return 0;
}

toff_t size_proc(thandle_t h) {
  return source_of(h).size;
}

// What the library says, sorted by when it says it. While it reads the directory, values of
// tags past the file's end ("IO error during reading of ...") tell a cut; anything else said
// then (unknown tags, text values without their null byte, colour channels and extra samples
// that do not add up) whole files carry. While it decodes strips, every error and warning
// (all the codecs' own) tells damage.
struct Report {
  bool decoding = false;
  bool cut = false;
  std::string why;
};

std::string message_of(const char* module, const char* format, va_list ap) {
  char text[512] = {};
  std::vsnprintf(text, sizeof text, format, ap);
  if (!module || !*module || std::strcmp(module, kName) == 0) return text;
  return std::string(module) + ": " + text;
}

int on_message(TIFF*, void* user_data, const char* module, const char* format, va_list ap) {
  Report& r = *static_cast<Report*>(user_data);
  const std::string text = message_of(module, format, ap);
  if (r.decoding) {
    if (r.why.empty()) r.why = text;
  } else if (text.find("IO error during reading of") != std::string::npos) {
    r.cut = true;
  }
  return 1;  // handled: the library's own handlers (the console) are not called
}

// An unsigned number of n bytes at the stream's place; false when the file ends first.
bool number(std::streambuf& in, int n, bool little, std::uint64_t& v) {
  unsigned char b[8] = {};
  if (in.sgetn(reinterpret_cast<char*>(b), n) != n) return false;
  v = 0;
  for (int k = 0; k < n; ++k) v = little ? v | std::uint64_t(b[k]) << (8 * k) : v << 8 | b[k];
  return true;
}

// What the first directory shows before the library reads it: whether the file ends inside it
// (the header, the count of its entries, the entries and the place of the next directory), and
// whether an entry is all zeros, a tag 0 of no type that no writer writes: zeros written over
// the directory, whose entry the library drops with a warning as it would an unknown tag, and
// reads the picture without it (a palette picture without its colour map in grey, one without
// its compression as raw bytes). A directory of no entries is no TIFF directory: the library
// refuses it, and so does the reader.
enum class Directory { kWhole, kCut, kZeroedEntry };

Directory first_directory(std::streambuf& in, std::uint64_t size, bool little, bool big) {
  const int offset_size = big ? 8 : 4, count_size = big ? 8 : 2, entry_size = big ? 20 : 12;
  std::uint64_t at = 0, count = 0;
  if (in.pubseekpos(big ? 8 : 4, std::ios_base::in) == std::streampos(-1) ||
      !number(in, offset_size, little, at))
    return Directory::kCut;
  if (at > size || size - at < std::uint64_t(count_size)) return Directory::kCut;
  if (in.pubseekpos(static_cast<std::streamoff>(at), std::ios_base::in) == std::streampos(-1) ||
      !number(in, count_size, little, count))
    return Directory::kCut;
  const std::uint64_t left = size - at - std::uint64_t(count_size);
  if (count > 0 &&
      (count > left / entry_size || left - count * entry_size < std::uint64_t(offset_size)))
    return Directory::kCut;
  for (std::uint64_t k = 0; k < count; ++k) {
    char entry[20] = {};
    if (in.sgetn(entry, entry_size) != entry_size) return Directory::kCut;
    if (std::all_of(entry, entry + entry_size, [](char c) { return c == 0; }))
      return Directory::kZeroedEntry;
  }
  return Directory::kWhole;
}

// Hands the `count` bytes from `offset` to `take` (bytes, how many) in pieces through the
// stream's buffer, until `take` returns false; false when the file ends before they do.
template <class Take>
bool each_piece(std::streambuf& in, std::uint64_t offset, std::uint64_t count, Take take) {
  if (in.pubseekpos(static_cast<std::streamoff>(offset), std::ios_base::in) == std::streampos(-1))
    return false;
  constexpr std::size_t kChunk = 64 * 1024;
  const auto bytes = std::make_unique<unsigned char[]>(kChunk);
  while (count > 0) {
    const auto want = static_cast<std::streamsize>(count < kChunk ? count : kChunk);
    const std::streamsize got = in.sgetn(reinterpret_cast<char*>(bytes.get()), want);
    if (got != want) return false;
    count -= static_cast<std::uint64_t>(got);
    if (!take(bytes.get(), static_cast<std::size_t>(got))) break;
  }
  return true;
}

// Whether a Deflate strip's bytes hold a zlib stream that ends, with its check, inside them.
// The library's decoder stops once it has the strip's bytes and never reaches the check, so
// zeros in the middle of the data decode to garbage without a word. Decoded into a small
// buffer that is thrown away.
std::string zlib_damage(std::streambuf& in, std::uint64_t offset, std::uint64_t count) {
  z_stream z = {};
  if (inflateInit(&z) != Z_OK) return "";
  constexpr uInt kOut = 64 * 1024;
  const auto output = std::make_unique<Bytef[]>(kOut);
  int state = Z_OK;
  each_piece(in, offset, count, [&](unsigned char* bytes, std::size_t n) {
    z.next_in = bytes;
    z.avail_in = static_cast<uInt>(n);
    while (state == Z_OK && z.avail_in > 0) {
      z.next_out = output.get();
      z.avail_out = kOut;
      state = inflate(&z, Z_NO_FLUSH);
    }
    return state == Z_OK;
  });
  const std::string message = z.msg ? z.msg : "";
  inflateEnd(&z);
  if (state == Z_STREAM_END) return "";
  if (state == Z_OK) return "the zlib stream goes on past its bytes";
  return "the zlib data do not decode (" +
         (message.empty() ? "error " + std::to_string(state) : message) + ")";
}

// Whether a strip's LZW codes give as many bytes as the strip holds, `bytes`. The library's
// decoder stops once it has them: codes after zeros written over the data, read out of step,
// give garbage without a word when they happen to be codes of its table. (Codes of the old
// LZW of the first TIFF writers, which start 00 01, are not followed.)
std::string lzw_damage(std::streambuf& in, std::uint64_t offset, std::uint64_t count,
                       std::uint64_t bytes) {
  LzwLengths codes(8, LzwLengths::Order::kTiff);
  bool first = true, old = false;
  each_piece(in, offset, count, [&](unsigned char* data, std::size_t n) {
    if (first && n >= 2) old = data[0] == 0 && (data[1] & 1) != 0;
    first = false;
    if (!old)
      for (std::size_t i = 0; i < n && !codes.over(); ++i) codes.take(data[i]);
    return !old;
  });
  if (old) return "";
  if (codes.stray()) return "the LZW data hold a code not yet in their table";
  if (codes.given() != bytes)
    return "the LZW data give " + std::to_string(codes.given()) + " bytes, not the " +
           std::to_string(bytes) + " it holds";
  return "";
}

// Whether a strip's PackBits runs give as many bytes as the strip holds: a header byte n of 0
// to 127 copies the n + 1 bytes after it, of -1 to -127 repeats the byte after it 1 - n times,
// and -128 is nothing. Zeros written over the data are runs of one byte copied: what they
// give is never what the runs they replaced gave, but the library's decoder stops once it
// has the strip's bytes.
std::string packbits_damage(std::streambuf& in, std::uint64_t offset, std::uint64_t count,
                            std::uint64_t bytes) {
  std::uint64_t given = 0, copying = 0;
  bool repeat = false;
  each_piece(in, offset, count, [&](unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (repeat) {
        repeat = false;
      } else if (copying > 0) {
        const std::uint64_t step = std::min<std::uint64_t>(copying, n - i);
        copying -= step;
        i += static_cast<std::size_t>(step) - 1;
      } else {
        const int header = static_cast<signed char>(data[i]);
        if (header >= 0) {
          copying = std::uint64_t(header) + 1;
          given += copying;
        } else if (header != -128) {
          repeat = true;
          given += std::uint64_t(1 - header);
        }
      }
    }
    return true;
  });
  if (given != bytes)
    return "the PackBits data give " + std::to_string(given) + " bytes, not the " +
           std::to_string(bytes) + " it holds";
  return "";
}

// A strip's or tile's number in words.
std::string piece(bool tiled, std::uint32_t k) {
  return (tiled ? "tile " : "strip ") + std::to_string(k);
}

// Decodes every strip or tile of the open directory, one at a time into one buffer.
TiffDamage decode_all(TIFF* tif, Report& report, Source& source) {
  std::uint32_t width = 0, height = 0;
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (double(width) * double(height) > kMaxPicturePixels || !TIFFIsCODECConfigured(compression))
    return {};
  const bool tiled = TIFFIsTiled(tif) != 0;
  const std::uint64_t size = tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
  const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (size == 0 || size > std::uint64_t(kMaxTiffStripBytes)) return {};
  const bool deflate =
      compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
  const auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(size));
  for (std::uint32_t k = 0; k < pieces; ++k) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, k);
    const std::uint64_t count = TIFFGetStrileByteCount(tif, k);
    if (offset > source.size || count > source.size - offset) return {true, ""};
    if (count > std::uint64_t(kMaxTiffStripBytes)) return {};
    report.decoding = true;
    const tmsize_t n =
        tiled ? TIFFReadEncodedTile(tif, k, buffer.get(), static_cast<tmsize_t>(size))
              : TIFFReadEncodedStrip(tif, k, buffer.get(), static_cast<tmsize_t>(size));
    report.decoding = false;
    if (!report.why.empty()) return {false, report.why};
    if (n < 0) return {false, piece(tiled, k) + " does not decode"};
    const std::string why = deflate ? zlib_damage(*source.in, offset, count)
                            : compression == COMPRESSION_LZW
                                ? lzw_damage(*source.in, offset, count, std::uint64_t(n))
                            : compression == COMPRESSION_PACKBITS
                                ? packbits_damage(*source.in, offset, count, std::uint64_t(n))
                                : "";
    if (!why.empty()) return {false, piece(tiled, k) + ": " + why};
  }
  return {};
}

}  // namespace

TiffDamage tiff_damage(std::istream& file) {
  std::streambuf* in = file.rdbuf();
  if (!in) return {};
  const std::streampos end = in->pubseekoff(0, std::ios_base::end, std::ios_base::in);
  if (end == std::streampos(-1) || in->pubseekpos(0, std::ios_base::in) != std::streampos(0))
    return {};
  Source source{in, static_cast<std::uint64_t>(static_cast<std::streamoff>(end))};
  char head[4] = {};
  if (in->sgetn(head, 4) != 4) return {};
  const bool little = std::memcmp(head, "II", 2) == 0;
  const bool big = std::memcmp(head, "II+\0", 4) == 0 || std::memcmp(head, "MM\0+", 4) == 0;
  if (!big && std::memcmp(head, "II*\0", 4) != 0 && std::memcmp(head, "MM\0*", 4) != 0) return {};
  const Directory directory = first_directory(*in, source.size, little, big);
  if (directory == Directory::kCut) return {true, ""};
  if (directory == Directory::kZeroedEntry) return {false, "an entry of its directory is zeros"};
  if (in->pubseekpos(0, std::ios_base::in) != std::streampos(0)) return {};

  Report report;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return {};
  TIFFOpenOptionsSetErrorHandlerExtR(options, on_message, &report);
  TIFFOpenOptionsSetWarningHandlerExtR(options, on_message, &report);
  // No single allocation larger than the largest strip decoded, whatever the file declares.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffStripBytes);
  // "m": the file is read, never mapped.
  TIFF* tif = TIFFClientOpenExt(kName, "rm", &source, read_proc, write_proc, seek_proc, close_proc,
                                size_proc, nullptr, nullptr, options);
  TIFFOpenOptionsFree(options);
  if (!tif) return {};
  TiffDamage found = report.cut ? TiffDamage{true, ""} : decode_all(tif, report, source);
  TIFFClose(tif);
  return found;
}

}  // namespace hg
