#include "platform/runtime/matfile_writer.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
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

constexpr std::uint64_t padded(std::uint64_t n) { return (n + 7) / 8 * 8; }

// Bytes of a data element holding `bytes` bytes: its tag, then the data padded to whole words.
constexpr std::uint64_t data_element(std::uint64_t bytes) { return 8 + padded(bytes); }

// A variable's name of 1 to 4 characters is packed in its tag, as the MAT library writes it.
bool packed(std::string_view name) { return !name.empty() && name.size() <= 4; }

// Bytes of an array element from its flags to its name: flags, dimensions, name.
std::uint64_t array_head(const Value& v, std::string_view name) {
  return 16 + data_element(4 * v.ndims()) + (packed(name) ? 8 : data_element(name.size()));
}

std::uint64_t data_bytes(const Value& v) { return v.numel() * class_element_size(v.class_id()); }

bool is_container(const Value& v) { return v.is_cell() || v.is_struct(); }

// The data of a numeric, logical or char array: one element, two when complex.
std::uint64_t leaf_content(const Value& v) {
  return (v.is_complex() ? 2 : 1) * data_element(data_bytes(v));
}

// Each field name has a slot of the longest name's length + 1, grown until all slots fill whole
// 8-byte words (1 without fields), as the MAT library writes them.
std::uint64_t field_slot(const std::vector<std::string>& fields) {
  std::uint64_t slot = 1;
  for (const std::string& f : fields) slot = std::max<std::uint64_t>(slot, f.size() + 1);
  while (!fields.empty() && fields.size() * slot % 8 != 0) ++slot;
  return slot;
}

// The size field of an element: it holds 32 bits.
std::uint32_t element_size(std::uint64_t bytes) {
  if (bytes > std::numeric_limits<std::uint32_t>::max())
    throw Error("a value of 4 GiB or more cannot be stored");
  return static_cast<std::uint32_t>(bytes);
}

// The size of an array element after its tag; the sizes of the cells and structs in it are
// recorded in file order (their elements' sizes are measured once).
std::uint64_t measure(const Value& v, std::string_view name, int depth,
                      std::vector<std::uint32_t>& containers) {
  if (depth > kMaxDepth) throw Error("values nested deeper than " + std::to_string(kMaxDepth));
  for (const std::size_t d : v.dims())
    if (d > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw Error("a dimension of " + std::to_string(d) + " cannot be stored");
  std::uint64_t size = array_head(v, name);
  if (!is_container(v)) return element_size(size + leaf_content(v));
  const std::size_t at = containers.size();
  containers.push_back(0);
  const std::size_t n = v.numel();
  if (v.is_cell()) {
    for (std::size_t i = 0; i < n; ++i) size += 8 + measure(v.cell_at(i), {}, depth + 1, containers);
  } else {
    const std::vector<std::string>& fields = v.field_names();
    const std::uint64_t slot = field_slot(fields);
    if (slot > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      throw Error("a field name of " + std::to_string(slot) + " characters cannot be stored");
    size += 8 + data_element(fields.size() * slot);
    for (std::size_t e = 0; e < n; ++e)
      for (std::size_t k = 0; k < fields.size(); ++k)
        size += 8 + measure(v.field_at(k, e), {}, depth + 1, containers);
  }
  containers[at] = element_size(size);
  return size;
}

// The file's bytes handed over in pieces of about kPiece bytes; larger data goes as it is.
class Stream {
 public:
  static constexpr std::size_t kPiece = std::size_t{256} << 10;

  explicit Stream(const std::function<bool(std::string_view)>& put) : put_(put) {
    buf_.reserve(kPiece);
  }
  void bytes(const void* p, std::size_t n) {
    if (n == 0) return;
    if (buf_.size() + n > kPiece) flush();
    if (n >= kPiece) {
      hand(std::string_view(static_cast<const char*>(p), n));
    } else {
      buf_.append(static_cast<const char*>(p), n);
    }
  }
  void zeros(std::size_t n) {
    if (buf_.size() + n > kPiece) flush();
    buf_.append(n, '\0');
  }
  void u32(std::uint32_t x) { bytes(&x, 4); }
  void tag(std::uint32_t type, std::uint64_t bytes) {
    u32(type);
    u32(element_size(bytes));
  }
  // A data element of `n` bytes at `p`, padded to whole 8-byte words.
  void data(std::uint32_t type, const void* p, std::uint64_t n) {
    tag(type, n);
    bytes(p, n);
    zeros(padded(n) - n);
  }
  // Hands over what is left; the number of bytes handed over, 0 when `put` refused any.
  std::uint64_t finish() {
    flush();
    return ok_ ? handed_ : 0;
  }

 private:
  void flush() {
    hand(buf_);
    buf_.clear();
  }
  void hand(std::string_view piece) {
    if (piece.empty() || !ok_) return;
    ok_ = put_(piece);
    handed_ += piece.size();
  }

  const std::function<bool(std::string_view)>& put_;
  std::string buf_;
  bool ok_ = true;
  std::uint64_t handed_ = 0;
};

// Writes the elements in the order they were measured, taking the containers' sizes in turn.
class Emitter {
 public:
  Emitter(Stream& out, const std::vector<std::uint32_t>& containers)
      : out_(out), containers_(containers) {}

  // One array element; `name` is empty for the element of a cell or a struct field.
  void array(const Value& v, std::string_view name) {
    const Storage s = storage_of(v.class_id());
    out_.tag(kMatrix, is_container(v) ? containers_.at(next_++)
                                      : array_head(v, name) + leaf_content(v));
    std::uint32_t flags = s.array_class;
    if (v.is_complex()) flags |= kComplexFlag;
    if (v.is_logical()) flags |= kLogicalFlag;
    out_.tag(kUInt32, 8);
    out_.u32(flags);
    out_.u32(0);
    out_.tag(kInt32, 4 * v.ndims());
    for (const std::size_t d : v.dims()) out_.u32(static_cast<std::uint32_t>(d));
    out_.zeros(padded(4 * v.ndims()) - 4 * v.ndims());
    if (packed(name)) {
      out_.u32(kInt8 | static_cast<std::uint32_t>(name.size()) << 16);
      out_.bytes(name.data(), name.size());
      out_.zeros(4 - name.size());
    } else {
      out_.data(kInt8, name.data(), name.size());
    }
    content(v, s);
  }

 private:
  void content(const Value& v, const Storage& s) {
    const std::size_t n = v.numel();
    switch (v.class_id()) {
      case ClassId::Cell:
        for (std::size_t i = 0; i < n; ++i) array(v.cell_at(i), {});
        return;
      case ClassId::Struct: return struct_content(v);
      case ClassId::Char: return out_.data(s.data_type, v.chars().data(), data_bytes(v));
      case ClassId::Double:
        out_.data(kDouble, v.data(), data_bytes(v));
        if (v.is_complex()) out_.data(kDouble, v.imag_doubles().data(), data_bytes(v));
        return;
      default: return out_.data(s.data_type, v.raw_data(), data_bytes(v));
    }
  }

  // The length of a name's slot, the names in their slots, then each element's fields.
  void struct_content(const Value& v) {
    const std::vector<std::string>& fields = v.field_names();
    const std::uint64_t slot = field_slot(fields);
    out_.u32(kInt32 | 4u << 16);
    out_.u32(static_cast<std::uint32_t>(slot));
    out_.tag(kInt8, fields.size() * slot);
    for (const std::string& f : fields) {
      out_.bytes(f.data(), f.size());
      out_.zeros(slot - f.size());
    }
    const std::size_t n = v.numel();
    for (std::size_t e = 0; e < n; ++e)
      for (std::size_t k = 0; k < fields.size(); ++k) array(v.field_at(k, e), {});
  }

  Stream& out_;
  const std::vector<std::uint32_t>& containers_;
  std::size_t next_ = 0;
};

}  // namespace

Level5Writer::Level5Writer(const Variables& variables) : variables_(variables), size_(128) {
  for (const auto& [name, value] : variables) size_ += 8 + measure(value, name, 0, containers_);
}

bool Level5Writer::write(const std::function<bool(std::string_view)>& put) const {
  Stream out(put);
  const std::string head = header();
  out.bytes(head.data(), head.size());
  Emitter emit(out, containers_);
  for (const auto& [name, value] : variables_) emit.array(value, name);
  // What was handed over is what was measured, or the sizes in the file are wrong.
  return out.finish() == size_;
}

}  // namespace rt::matfile
