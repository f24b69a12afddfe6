// Hand-made level 5 MAT-files of the shapes that cost a reader the most per byte of file:
// many empty cells, narrow data of wide arrays, many fields, many struct elements, many
// variables, compressed streams that run on. Sizes are parameters, so the tests, the bench
// and the fuzz seeds make the same shapes small or large.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gn_test::matshape {

using Bytes = std::vector<char>;

inline void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// The 128-byte header of a little-endian level 5 file (of a MAT 7.3 file with version 2).
inline Bytes header(const std::string& text = "MAT-file made by a test", char version = 1) {
  Bytes b(116, ' ');
  std::copy(text.begin(), text.end(), b.begin());
  b.resize(124, 0);
  for (char c : {'\x00', version, 'I', 'M'}) b.push_back(c);
  return b;
}

// An element: its tag, then `data` padded to whole 8-byte words.
inline Bytes element(std::uint32_t type, const Bytes& data) {
  Bytes b;
  put32(b, type);
  put32(b, static_cast<std::uint32_t>(data.size()));
  append(b, data);
  b.resize(b.size() + (8 - data.size() % 8) % 8, 0);
  return b;
}

// The tag of an array element whose body (flags, dimensions, name, contents) is `bytes` long.
inline Bytes matrix_tag(std::uint64_t bytes) {
  Bytes b;
  put32(b, 14);
  put32(b, static_cast<std::uint32_t>(bytes));
  return b;
}

// Array flags of class `cls` (with `flags` such as 0x0800, complex), dimensions, and a name.
inline Bytes array_head(std::uint32_t cls, const std::vector<std::uint32_t>& dims,
                        const std::string& name, std::uint32_t flags = 0) {
  Bytes f, d;
  put32(f, cls | flags);
  put32(f, 0);
  for (std::uint32_t x : dims) put32(d, x);
  Bytes b = element(6, f);
  append(b, element(5, d));
  append(b, element(1, Bytes(name.begin(), name.end())));
  return b;
}

// An array element: the head and its contents.
inline Bytes matrix(const Bytes& head, const Bytes& contents = {}) {
  Bytes b = matrix_tag(head.size() + contents.size());
  append(b, head);
  append(b, contents);
  return b;
}

// A 1x1 double variable.
inline Bytes scalar(const std::string& name, double v) {
  Bytes x(8);
  std::memcpy(x.data(), &v, 8);
  return matrix(array_head(6, {1, 1}, name), element(9, x));
}

// A compressed element whose stream inflates to `head`, then `chunk` `times` over, then
// `tail`. Each part is flushed whole, so one compressed chunk is repeated as it is: a stream
// of gigabytes costs the time of a few megabytes to make.
inline Bytes compressed(const Bytes& head, const Bytes& chunk = {}, std::uint64_t times = 0,
                        const Bytes& tail = {}) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  const auto deflated = [&z](const Bytes& in, int flush) {
    Bytes out(deflateBound(&z, in.size()) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.resize(std::min<std::size_t>(out.size(), out.size() - z.avail_out));
    return out;
  };
  const auto adler = [](uLong a, const Bytes& in) {  // a null buffer would restart the sum
    return in.empty() ? a
                      : adler32(a, reinterpret_cast<const Bytef*>(in.data()),
                                static_cast<uInt>(in.size()));
  };
  Bytes stream = {'\x78', '\xda'};
  append(stream, deflated(head, Z_FULL_FLUSH));
  uLong sum = adler(adler32(0, nullptr, 0), head);
  if (times) {
    const Bytes once = deflated(chunk, Z_FULL_FLUSH);
    const uLong chunk_sum = adler(adler32(0, nullptr, 0), chunk);
    for (std::uint64_t k = 0; k < times; ++k) {
      append(stream, once);
      sum = adler32_combine(sum, chunk_sum, static_cast<z_off_t>(chunk.size()));
    }
  }
  append(stream, deflated(tail, Z_FINISH));
  sum = adler(sum, tail);
  deflateEnd(&z);
  for (int i = 3; i >= 0; --i) stream.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
  Bytes b;  // a compressed element has no padding
  put32(b, 15);
  put32(b, static_cast<std::uint32_t>(stream.size()));
  append(b, stream);
  return b;
}

// A whole file of these elements.
inline Bytes file(const std::vector<Bytes>& elements) {
  Bytes b = header();
  for (const Bytes& e : elements) append(b, e);
  return b;
}

// `n` copies of `unit`.
inline Bytes repeated(const Bytes& unit, std::uint64_t n) {
  Bytes b;
  b.reserve(unit.size() * n);
  for (std::uint64_t i = 0; i < n; ++i) append(b, unit);
  return b;
}

constexpr std::uint64_t kPerChunk = 1 << 16;  // units in one repeated chunk

// A cell "c" of n x 1 empty elements (each a bare 8-byte tag), compressed or not.
inline Bytes empty_cells(std::uint64_t n, bool packed = true) {
  const Bytes head = array_head(1, {static_cast<std::uint32_t>(n), 1}, "c");
  const Bytes empty = matrix_tag(0);
  if (!packed) return file({matrix(head, repeated(empty, n))});
  Bytes tag = matrix_tag(head.size() + 8 * n);
  append(tag, head);
  return file({compressed(tag, repeated(empty, kPerChunk), n / kPerChunk,
                          repeated(empty, n % kPerChunk))});
}

// A double array "x" of n x 1 zeros stored as elements of `type` of `size` bytes each,
// compressed.
inline Bytes stored_doubles(std::uint64_t n, std::uint32_t type, std::uint64_t size) {
  Bytes head = array_head(6, {static_cast<std::uint32_t>(n), 1}, "x");
  put32(head, type);
  put32(head, static_cast<std::uint32_t>(n * size));
  Bytes tag = matrix_tag(head.size() + (n * size + 7) / 8 * 8);
  append(tag, head);
  return file({compressed(tag, Bytes(kPerChunk * size, 0), n / kPerChunk,
                          Bytes((n % kPerChunk * size + 7) / 8 * 8, 0))});
}

// A double array "x" of n x 1 elements stored as int8 zeros, compressed.
inline Bytes int8_doubles(std::uint64_t n) {
  return stored_doubles(n, 1, 1);
}

// A 1x1 struct "s" of n fields named f0, f1, ... (8 characters at most), each [].
inline Bytes many_fields(std::uint64_t n, bool packed = false) {
  Bytes body = array_head(2, {1, 1}, "s");
  put32(body, (4u << 16) | 5);
  put32(body, 8);
  Bytes names;
  for (std::uint64_t k = 0; k < n; ++k) {
    std::string f = "f" + std::to_string(k);
    f.resize(8, '\0');
    names.insert(names.end(), f.begin(), f.end());
  }
  append(body, element(1, names));
  append(body, repeated(matrix_tag(0), n));
  const Bytes whole = matrix(body);
  return file({packed ? compressed(whole) : whole});
}

// A rows x cols struct array "s" of one field "a", each [] , compressed.
inline Bytes struct_array(std::uint32_t rows, std::uint32_t cols) {
  Bytes head = array_head(2, {rows, cols}, "s");
  put32(head, (4u << 16) | 5);
  put32(head, 8);
  append(head, element(1, Bytes{'a', 0, 0, 0, 0, 0, 0, 0}));
  const std::uint64_t n = std::uint64_t(rows) * cols;
  Bytes tag = matrix_tag(head.size() + 8 * n);
  append(tag, head);
  const Bytes empty = matrix_tag(0);
  return file({compressed(tag, repeated(empty, kPerChunk), n / kPerChunk,
                          repeated(empty, n % kPerChunk))});
}

// n scalar variables v0, v1, ..., uncompressed.
inline Bytes many_variables(std::uint64_t n) {
  std::vector<Bytes> vars;
  for (std::uint64_t k = 0; k < n; ++k) vars.push_back(scalar("v" + std::to_string(k), 1.0));
  return file(vars);
}

// A MAT 7.3 file: HDF5 data after a header of the level 5 form, of version 0x0200.
inline Bytes mat73() {
  Bytes b = header("MATLAB 7.3 MAT-file, Platform: GLNXA64, HDF5 schema 1.00 .", 2);
  b.resize(512, 0);
  for (char c : {'\x89', 'H', 'D', 'F', '\r', '\n', '\x1a', '\n'}) b.push_back(c);
  std::uint32_t x = 73;  // the rest of an HDF5 file, as far as the reader cares: noise
  for (int i = 0; i < 4000; ++i)
    b.push_back(static_cast<char>((x = x * 1664525u + 1013904223u) >> 24));
  return b;
}

// A compressed element holding a scalar "x", whose stream then runs on with `mb` megabytes
// of zeros beyond the size its tag declares.
inline Bytes zeros_past_end(std::uint64_t mb) {
  return file({compressed(scalar("x", 1.0), Bytes(1 << 20, 0), mb)});
}

// A compressed double array "x" of rows x cols elements, whose stream holds its head only.
inline Bytes declared_only(std::uint32_t rows, std::uint32_t cols) {
  Bytes head = array_head(6, {rows, cols}, "x");
  put32(head, 9);
  put32(head, 0xFFFFFF00u);
  Bytes tag = matrix_tag(0xFFFFFFF0u);
  append(tag, head);
  return file({compressed(tag)});
}

}  // namespace gn_test::matshape
