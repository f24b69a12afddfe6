#include "platform/runtime/matfile_writer.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

namespace rt::matfile {

namespace {

// The values' storage is copied as it lies in memory.
static_assert(std::endian::native == std::endian::little, "level 5 files are written little-endian");

constexpr int kMaxDepth = 64;

// Element types and array classes of the level 5 format.
enum : std::uint32_t {
  kInt8 = 1, kUInt8 = 2, kInt16 = 3, kUInt16 = 4, kInt32 = 5, kUInt32 = 6, kSingle = 7,
  kDouble = 9, kInt64 = 12, kUInt64 = 13, kMatrix = 14
};
enum : std::uint32_t {
  kCellClass = 1, kStructClass = 2, kCharClass = 4, kDoubleClass = 6, kSingleClass = 7,
  kInt8Class = 8, kUInt8Class = 9, kInt16Class = 10, kUInt16Class = 11, kInt32Class = 12,
  kUInt32Class = 13, kInt64Class = 14, kUInt64Class = 15
};
constexpr std::uint32_t kComplexFlag = 0x800, kLogicalFlag = 0x200;

// How a class is stored: its array class and the type of its data elements.
struct Storage {
  std::uint32_t array_class;
  std::uint32_t data_type;
};

Storage storage_of(ClassId c) {
  switch (c) {
    case ClassId::Double: return {kDoubleClass, kDouble};
    case ClassId::Single: return {kSingleClass, kSingle};
    case ClassId::Int8: return {kInt8Class, kInt8};
    case ClassId::UInt8: return {kUInt8Class, kUInt8};
    case ClassId::Int16: return {kInt16Class, kInt16};
    case ClassId::UInt16: return {kUInt16Class, kUInt16};
    case ClassId::Int32: return {kInt32Class, kInt32};
    case ClassId::UInt32: return {kUInt32Class, kUInt32};
    case ClassId::Int64: return {kInt64Class, kInt64};
    case ClassId::UInt64: return {kUInt64Class, kUInt64};
    case ClassId::Logical: return {kUInt8Class, kUInt8};  // with the logical flag
    case ClassId::Char: return {kCharClass, kUInt16};     // UTF-16 code units
    case ClassId::Cell: return {kCellClass, 0};
    case ClassId::Struct: return {kStructClass, 0};
  }
  throw Error(std::string("cannot store a ") + class_name(c));
}

// "MATLAB 5.0 MAT-file, ..." and the date, NUL-ended, blanks up to the version, which is
// 0x0100 followed by "IM" (little-endian). The subsystem offset stays blank: there is none.
std::string header() {
  std::string h(128, ' ');
  const std::time_t now = std::time(nullptr);
  char date[32] = "";
  std::tm local{};
  if (::localtime_r(&now, &local) != nullptr) ::asctime_r(&local, date);
  std::string text =
      std::string("MATLAB 5.0 MAT-file, Platform: Linux, Created by: Gnomara on ") + date;
  text.resize(std::min<std::size_t>(text.size(), 115));
  text.push_back('\0');
  h.replace(0, text.size(), text);
  h[124] = 0x00;
  h[125] = 0x01;
  h[126] = 'I';
  h[127] = 'M';
  return h;
}

// Appends elements to the file's bytes. An array's size is filled in once its content is
// written, in memory.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // One array element; `top` for a variable (its name may be packed in its tag), otherwise
  // the nameless element of a cell or a struct field.
  void array(std::string_view name, bool top, const Value& v, int depth) {
    if (depth > kMaxDepth) throw Error("values nested deeper than " + std::to_string(kMaxDepth));
    const std::size_t start = out_.size();
    tag(kMatrix, 0);
    const Storage s = storage_of(v.class_id());
    std::uint32_t flags = s.array_class;
    if (v.is_complex()) flags |= kComplexFlag;
    if (v.is_logical()) flags |= kLogicalFlag;
    tag(kUInt32, 8);
    u32(flags);
    u32(0);
    dimensions(v.dims());
    array_name(top ? name : std::string_view());
    content(v, s, depth);
    put_size(start, out_.size() - start - 8);
  }

 private:
  void u32(std::uint32_t x) { out_.append(reinterpret_cast<const char*>(&x), 4); }
  void tag(std::uint32_t type, std::uint32_t bytes) {
    u32(type);
    u32(bytes);
  }
  void pad() { out_.append((8 - out_.size() % 8) % 8, '\0'); }
  // A data element of `bytes` bytes at `p`, padded to whole 8-byte words.
  void data(std::uint32_t type, const void* p, std::size_t bytes) {
    const std::size_t start = out_.size();
    tag(type, 0);
    put_size(start, bytes);
    out_.append(static_cast<const char*>(p), bytes);
    pad();
  }
  // The size field of the element whose tag is at `start`.
  void put_size(std::size_t start, std::size_t bytes) {
    if (bytes > std::numeric_limits<std::uint32_t>::max())
      throw Error("a value of 4 GiB or more cannot be stored");
    const auto n = static_cast<std::uint32_t>(bytes);
    std::memcpy(out_.data() + start + 4, &n, 4);
  }

  void dimensions(const Dims& dims) {
    tag(kInt32, static_cast<std::uint32_t>(4 * dims.size()));
    for (const std::size_t d : dims) {
      if (d > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw Error("a dimension of " + std::to_string(d) + " cannot be stored");
      u32(static_cast<std::uint32_t>(d));
    }
    pad();
  }

  // A name of 1 to 4 characters is packed in its tag, as the MAT library writes it.
  void array_name(std::string_view name) {
    if (!name.empty() && name.size() <= 4) {
      u32(kInt8 | static_cast<std::uint32_t>(name.size()) << 16);
      out_.append(name);
      pad();
    } else {
      data(kInt8, name.data(), name.size());
    }
  }

  void content(const Value& v, const Storage& s, int depth) {
    const std::size_t n = v.numel();
    switch (v.class_id()) {
      case ClassId::Cell:
        for (std::size_t i = 0; i < n; ++i) array({}, false, v.cell_at(i), depth + 1);
        return;
      case ClassId::Struct: return struct_content(v, depth);
      case ClassId::Char: return data(s.data_type, v.chars().data(), 2 * n);
      case ClassId::Double:
        data(kDouble, v.data(), 8 * n);
        if (v.is_complex()) data(kDouble, v.imag_doubles().data(), 8 * n);
        return;
      default: return data(s.data_type, v.raw_data(), n * class_element_size(v.class_id()));
    }
  }

  // The field names, each in a slot of the longest name's length + 1, grown until all slots
  // fill whole 8-byte words; then each element's fields in order.
  void struct_content(const Value& v, int depth) {
    const std::vector<std::string>& fields = v.field_names();
    std::size_t slot = 1;
    for (const std::string& f : fields) slot = std::max(slot, f.size() + 1);
    while (!fields.empty() && fields.size() * slot % 8 != 0) ++slot;
    if (slot > std::numeric_limits<std::int32_t>::max())
      throw Error("a field name of " + std::to_string(slot) + " characters cannot be stored");
    u32(kInt32 | 4u << 16);
    u32(static_cast<std::uint32_t>(slot));
    const std::size_t start = out_.size();
    tag(kInt8, 0);
    for (const std::string& f : fields) {
      out_.append(f);
      out_.append(slot - f.size(), '\0');
    }
    put_size(start, out_.size() - start - 8);
    const std::size_t n = v.numel();
    for (std::size_t e = 0; e < n; ++e)
      for (const std::string& f : fields) array({}, false, v.field(f, e), depth + 1);
  }

  std::string& out_;
};

}  // namespace

std::string level5_file(const Variables& variables) {
  std::string out = header();
  Writer w(out);
  for (const auto& [name, value] : variables) w.array(name, true, value, 0);
  return out;
}

}  // namespace rt::matfile
