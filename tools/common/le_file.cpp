#include "tools/common/le_file.hpp"

#include <bit>
#include <cstring>
#include <fstream>
#include <limits>

namespace gn::tools {

namespace {

template <class T>
T from_le(const std::byte* p) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  U u = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) u |= U(std::to_integer<unsigned>(p[i])) << (8 * i);
  return std::bit_cast<T>(u);
}

template <class T>
void to_le(T v, std::byte* p) {
  using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  const U u = std::bit_cast<U>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = std::byte((u >> (8 * i)) & 0xff);
}

template <class T>
bool read_many(const std::vector<std::byte>& bytes, std::size_t& pos, std::uint64_t count,
               std::vector<T>& out) {
  out.clear();
  if (count > (bytes.size() - pos) / sizeof(T)) return false;
  out.resize(count);
  const std::byte* p = bytes.data() + pos;
  if constexpr (std::endian::native == std::endian::little) {
    if (count) std::memcpy(out.data(), p, count * sizeof(T));
  } else {
    for (std::size_t i = 0; i < count; ++i) out[i] = from_le<T>(p + i * sizeof(T));
  }
  pos += count * sizeof(T);
  return true;
}

template <class T>
void write_many(std::FILE* f, bool& ok, std::span<const T> v) {
  if (!f || v.empty()) {
    ok = ok && f;
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    ok = std::fwrite(v.data(), sizeof(T), v.size(), f) == v.size() && ok;
  } else {
    std::vector<std::byte> buf(v.size() * sizeof(T));
    for (std::size_t i = 0; i < v.size(); ++i) to_le(v[i], buf.data() + i * sizeof(T));
    ok = std::fwrite(buf.data(), 1, buf.size(), f) == buf.size() && ok;
  }
}

}  // namespace

std::optional<JobReader> JobReader::load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff n = in.tellg();
  if (n < 0) return std::nullopt;
  in.seekg(0, std::ios::beg);
  std::vector<std::byte> bytes(static_cast<std::size_t>(n));
  if (n > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), n)) return std::nullopt;
  return JobReader(std::move(bytes));
}

bool JobReader::has(std::uint64_t count, std::size_t width) const {
  return width == 0 || count <= remaining() / width;
}

bool JobReader::read_int32(std::int32_t& v) {
  if (!has(1, 4)) return false;
  v = from_le<std::int32_t>(bytes_.data() + pos_);
  pos_ += 4;
  return true;
}

bool JobReader::read_real8(double& v) {
  if (!has(1, 8)) return false;
  v = from_le<double>(bytes_.data() + pos_);
  pos_ += 8;
  return true;
}

bool JobReader::read_int32s(std::uint64_t count, std::vector<std::int32_t>& out) {
  return read_many(bytes_, pos_, count, out);
}

bool JobReader::read_real8s(std::uint64_t count, std::vector<double>& out) {
  return read_many(bytes_, pos_, count, out);
}

std::optional<LeWriter> LeWriter::create(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::nullopt;
  return LeWriter(f);
}

LeWriter::~LeWriter() {
  close();
}

void LeWriter::write_int32s(std::span<const std::int32_t> v) {
  write_many(file_, ok_, v);
}
void LeWriter::write_real8s(std::span<const double> v) {
  write_many(file_, ok_, v);
}

bool LeWriter::close() {
  if (file_) {
    ok_ = std::fclose(file_) == 0 && ok_;
    file_ = nullptr;
  }
  return ok_;
}

void append_int32(std::vector<std::byte>& out, std::int32_t v) {
  const std::size_t n = out.size();
  out.resize(n + 4);
  to_le(v, out.data() + n);
}

void append_real8(std::vector<std::byte>& out, double v) {
  const std::size_t n = out.size();
  out.resize(n + 8);
  to_le(v, out.data() + n);
}

}  // namespace gn::tools
