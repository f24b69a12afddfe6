#include "platform/runtime/matfile_level5.hpp"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace rt::matfile {

namespace {

constexpr int kMaxDepth = 64;
constexpr int kMaxRank = 32;
// What the values of a read may take beyond the bytes the file holds once inflated: this many
// bytes per byte plus a fixed spare. The program's files hold 1 to 5 bytes of values per byte
// (a model's records about 4, the icon libraries 1).
constexpr std::uint64_t kBytesPerFileByte = 8;
constexpr std::uint64_t kSpareBytes = std::uint64_t(64) << 20;
constexpr const char* kTooMuch = "it declares more data than it holds";
constexpr const char* kSparse = "sparse arrays are not read";
// A value's own data beyond its handle: the shared block, its control block, its dimensions.
constexpr std::uint64_t kValueCost = sizeof(Value::Data) + 64;
// A field name beyond its characters: the struct's copy, its index entry, the read's copy.
constexpr std::uint64_t kFieldCost = 3 * sizeof(std::string) + 32;

enum : std::uint32_t {
  miINT8 = 1, miUINT8 = 2, miINT16 = 3, miUINT16 = 4, miINT32 = 5, miUINT32 = 6, miSINGLE = 7,
  miDOUBLE = 9, miINT64 = 12, miUINT64 = 13, miMATRIX = 14, miCOMPRESSED = 15, miUTF8 = 16,
  miUTF16 = 17, miUTF32 = 18
};

struct Bad : std::runtime_error {
  explicit Bad(const std::string& what, Error::Kind kind = Error::Kind::Damaged)
      : std::runtime_error(what), kind(kind) {}
  Error::Kind kind;
};

// A sound array of a kind the program does not hold (sparse, complex other than double): its
// variable is left out.
struct Unread : Bad {
  using Bad::Bad;
};

// What one read may still spend, charged before each value is made and as data inflates. Two
// bounds: the values may take so many bytes per byte the file holds once inflated (a file
// past it declares more than it holds), and the values with the data inflated and held may
// not pass the memory the program may use (a file past it holds more than can be read).
class Budget {
 public:
  // The memory the read may take is what is free of `memory` but the file's bytes, held while
  // it is read; a refusal names what was free and the bound that left it.
  Budget(std::uint64_t file_bytes, const sys::MemoryRoom& memory)
      : values_(file_bytes * kBytesPerFileByte + kSpareBytes),
        memory_(memory),
        free_(memory.free - std::min(memory.free, file_bytes)),
        left_(free_) {}
  // A compressed element that declares `bytes` once inflated: refused before it is inflated
  // when they cannot be held; the values may take as much more as they justify.
  void inflating(std::uint64_t bytes) {
    fits(bytes);
    values_ += std::min(bytes, std::uint64_t(1) << 40) * kBytesPerFileByte;
  }
  // Refuses values declared to take `bytes` before anything of them is inflated.
  void fits(std::uint64_t bytes) const {
    if (bytes > left_) throw refused();
  }
  // `count` values or elements of `each` bytes.
  void values(std::uint64_t count, std::uint64_t each) {
    if (!take(values_, count, each)) throw Bad(kTooMuch);
    if (!take(left_, count, each)) throw refused();
  }
  void inflated(std::uint64_t bytes) {
    if (!take(left_, bytes, 1)) throw refused();
  }
  // Inflated bytes that are no longer held.
  void released(std::uint64_t bytes) { left_ = std::min(free_, left_ + bytes); }

 private:
  // Takes `count` times `each` bytes from `left`; false when they are not there.
  static bool take(std::uint64_t& left, std::uint64_t count, std::uint64_t each) {
    if (each && count > left / each) return false;
    left -= count * each;
    return true;
  }
  Bad refused() const { return Bad(too_large(memory_), Error::Kind::TooLarge); }
  std::uint64_t values_;
  sys::MemoryRoom memory_;
  std::uint64_t free_, left_;
};

Bad unknown_type(std::uint32_t t) {
  return Bad("unknown data type " + std::to_string(t));
}

// The type of a tag, refused when it is none of the format's (0, the reserved 8, 10 and 11,
// past 18): such a tag is damage wherever it stands, as the zeros of a file preallocated, cut
// short or sparse where its data should be. Read on, they would pass for empty elements.
std::uint32_t tag_type(std::uint32_t t) {
  if (t < miINT8 || t > miUTF32 || t == 8 || t == 10 || t == 11) throw unknown_type(t);
  return t;
}

std::uint64_t type_size(std::uint32_t t) {
  switch (t) {
    case miINT8: case miUINT8: case miUTF8: return 1;
    case miINT16: case miUINT16: case miUTF16: return 2;
    case miINT32: case miUINT32: case miSINGLE: case miUTF32: return 4;
    case miDOUBLE: case miINT64: case miUINT64: return 8;
    default: throw unknown_type(t);
  }
}

// The value of type U stored at p, in the file's byte order.
template <class U>
U load_as(const unsigned char* p, bool swap) {
  U v;
  std::memcpy(&v, p, sizeof v);
  if (swap) {
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    std::reverse(b, b + sizeof v);
    std::memcpy(&v, b, sizeof v);
  }
  return v;
}

template <class T, class F>
T from_floating(F x) {
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(x);
  } else {
    if (std::isnan(x)) return 0;
    if (x <= static_cast<F>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (x >= static_cast<F>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(x);
  }
}

// A stored element of type `type` at p as a T: C conversions, except that a floating
// value outside an integer type's range saturates (NaN gives 0) as in every other conversion
// of the program.
template <class T>
T stored_item(const unsigned char* p, std::uint32_t type, bool swap) {
  switch (type) {
    case miINT8: return static_cast<T>(static_cast<std::int8_t>(*p));
    case miUINT8: case miUTF8: return static_cast<T>(*p);
    case miINT16: return static_cast<T>(load_as<std::int16_t>(p, swap));
    case miUINT16: case miUTF16: return static_cast<T>(load_as<std::uint16_t>(p, swap));
    case miINT32: return static_cast<T>(load_as<std::int32_t>(p, swap));
    case miUINT32: case miUTF32: return static_cast<T>(load_as<std::uint32_t>(p, swap));
    case miINT64: return static_cast<T>(load_as<std::int64_t>(p, swap));
    case miUINT64: return static_cast<T>(load_as<std::uint64_t>(p, swap));
    case miSINGLE: return from_floating<T>(load_as<float>(p, swap));
    case miDOUBLE: return from_floating<T>(load_as<double>(p, swap));
    default: throw unknown_type(type);
  }
}

// The storage type that holds a T as it is.
template <class T>
constexpr std::uint32_t native_type() {
  if constexpr (std::is_same_v<T, double>) return miDOUBLE;
  if constexpr (std::is_same_v<T, float>) return miSINGLE;
  if constexpr (std::is_same_v<T, std::int8_t>) return miINT8;
  if constexpr (std::is_same_v<T, std::uint8_t>) return miUINT8;
  if constexpr (std::is_same_v<T, std::int16_t>) return miINT16;
  if constexpr (std::is_same_v<T, std::uint16_t>) return miUINT16;
  if constexpr (std::is_same_v<T, std::int32_t>) return miINT32;
  if constexpr (std::is_same_v<T, std::uint32_t>) return miUINT32;
  if constexpr (std::is_same_v<T, std::int64_t>) return miINT64;
  return miUINT64;
}

// The numeric classes of array flags and the class of the values read from them.
struct NumericClass {
  std::uint32_t code;
  ClassId cls;
};
constexpr NumericClass kNumeric[] = {
    {6, ClassId::Double}, {7, ClassId::Single},  {8, ClassId::Int8},   {9, ClassId::UInt8},
    {10, ClassId::Int16}, {11, ClassId::UInt16}, {12, ClassId::Int32}, {13, ClassId::UInt32},
    {14, ClassId::Int64}, {15, ClassId::UInt64}};

ClassId numeric_class(std::uint32_t code) {
  for (const NumericClass& c : kNumeric)
    if (c.code == code) return c.cls;
  throw Bad("unsupported array class " + std::to_string(code));
}

// The bytes one element of a char or numeric array takes in memory while it is read.
std::uint64_t element_cost(std::uint32_t cls, bool logical, bool complex) {
  if (cls == 4) return sizeof(char16_t);
  const ClassId c = numeric_class(cls);
  if (logical) return 1 + (c == ClassId::Double ? sizeof(double) : 0);  // and the doubles read
  return class_element_size(c) * (complex ? 2 : 1);
}

// An array's flags and dimensions, the first elements of its body.
struct Head {
  std::uint32_t cls;
  bool complex, logical;
  Dims shape;
  std::uint64_t count;  // elements
  std::size_t next;     // offset after the dimensions
};

// The bytes an array's own elements take once read, as far as its head tells them.
std::uint64_t declared_bytes(const Head& h) {
  if (h.cls != 1 && h.cls != 4 && (h.cls < 6 || h.cls > 15)) return 0;
  const std::uint64_t each = h.cls == 1 ? sizeof(Value) : element_cost(h.cls, h.logical, h.complex);
  return h.count > std::numeric_limits<std::uint64_t>::max() / each
             ? std::numeric_limits<std::uint64_t>::max()
             : h.count * each;
}

// Walks the elements as the MAT library reads them, refusing every form it would read
// differently (small elements where it expects full tags, names it would not skip,
// dimensions it would take for another rank); given a value to fill, it reads them too.
class Walker {
 public:
  // `mend`: nested sizes that a writer overstated are read to where their contents end (as
  // the library does outside compressed elements); without it they are refused.
  // `budget`: charged for every value read, when given.
  Walker(const unsigned char* p, std::size_t n, bool swap, bool mend = false,
         Budget* budget = nullptr)
      : p_(p), n_(n), swap_(swap), mend_(mend), budget_(budget) {}

  std::uint32_t u32(std::size_t at) const {
    if (at + 4 > n_) throw Bad("truncated");
    std::uint32_t v = std::uint32_t(p_[at]) | std::uint32_t(p_[at + 1]) << 8 |
                      std::uint32_t(p_[at + 2]) << 16 | std::uint32_t(p_[at + 3]) << 24;
    if (swap_) v = __builtin_bswap32(v);
    return v;
  }

  struct Sub {
    std::uint32_t type;
    std::uint64_t bytes;
    std::size_t data;  // offset of the data
    std::size_t next;  // offset after the element and its padding
    bool small;        // data packed in the tag's second word
  };

  // One element starting at `at`, which must end by `end`.
  Sub sub(std::size_t at, std::size_t end) const {
    if (at + 8 > end) throw Bad("truncated element");
    const std::uint32_t w = u32(at);
    if (w >> 16) {  // small data element: 4-byte tag, data in the next 4 bytes
      const std::uint64_t bytes = w >> 16;
      if (bytes > 4) throw Bad("bad small element");
      return {tag_type(w & 0xFFFF), bytes, at + 4, at + 8, true};
    }
    const std::uint64_t bytes = u32(at + 4);
    const std::uint64_t next = at + 8 + ((bytes + 7) / 8) * 8;
    if (at + 8 + bytes > end) throw Bad("element larger than its container");
    return {tag_type(w), bytes, at + 8, static_cast<std::size_t>(next > end ? end : next), false};
  }

  // The flags and dimensions of the array whose body starts at `at`.
  Head head(std::size_t at, std::size_t end) const {
    // Array flags: always a full 8-byte element; the library reads 16 bytes blindly.
    const Sub flags = sub(at, end);
    if (flags.small || flags.type != miUINT32 || flags.bytes != 8) throw Bad("bad array flags");
    const std::uint32_t f = u32(flags.data);
    Head h{f & 0xFF, (f & 0x0800) != 0, (f & 0x0200) != 0, {}, 1, 0};
    // Dimensions: a full int32 element of rank 2 or more. The library takes a small
    // element for rank 0, which no array has.
    const Sub dims = sub(flags.next, end);
    if (dims.small || dims.type != miINT32 || dims.bytes % 4 || dims.bytes / 4 < 2 ||
        dims.bytes / 4 > kMaxRank)
      throw Bad("bad dimensions");
    for (std::uint64_t i = 0; i < dims.bytes / 4; ++i) {
      const auto d = static_cast<std::int32_t>(u32(dims.data + 4 * i));
      if (d < 0) throw Bad("negative dimension");
      if (d && h.count > std::numeric_limits<std::uint64_t>::max() / std::uint64_t(d))
        throw Bad("too many elements");
      h.count *= std::uint64_t(d);
      h.shape.push_back(static_cast<std::size_t>(d));
    }
    h.next = dims.next;
    return h;
  }

  // The body of a matrix element spanning [at, end); returns where its contents end. With
  // `out`, the array is read into it, and its name into `name` when given.
  std::size_t matrix(std::size_t at, std::size_t end, int depth, Value* out = nullptr,
                     std::string* name_out = nullptr) const {
    if (depth > kMaxDepth) throw Bad("nesting too deep");
    if (at == end) {  // an empty element stands for []
      if (out) *out = Value();
      return end;
    }
    const Head h = head(at, end);
    const std::uint32_t cls = h.cls;
    const bool complex = h.complex, logical = h.logical;
    const Dims& shape = h.shape;
    const std::uint64_t count = h.count;
    // Name: int8 text; inside cells and structs it must be empty or packed in its tag, as
    // the library reads 8 bytes there and nothing more.
    const Sub name = sub(h.next, end);
    if (name.type != miINT8 || (depth > 0 && name.next != h.next + 8)) throw Bad("bad array name");
    if (name_out) *name_out = text(name);
    std::size_t pos = name.next;
    const std::uint64_t room = end - pos;
    if (out) charge(1, kValueCost);
    switch (cls) {
      case 1: {  // cell: one matrix element each, at least a tag
        if (count > room / 8) throw Bad("more cells than the file holds");
        if (out) charge(count, sizeof(Value));
        Value cells = out ? Value::cell(shape) : Value();
        for (std::uint64_t i = 0; i < count; ++i)
          pos = child(pos, end, depth, out ? &cells.cell_ref(i) : nullptr);
        if (out) *out = std::move(cells);
        return pos;
      }
      case 2: {  // struct
        // Field name length: the library reads it from the second word of an int32 tag
        // whatever size the tag states, so only the small form reads as written.
        const Sub len = sub(pos, end);
        if (!len.small || len.type != miINT32) throw Bad("bad field name length");
        const std::uint32_t fl = u32(pos + 4);
        if (fl == 0) throw Bad("bad field name length");
        // Field names: int8 text holding whole names (the library reads whole names only).
        const Sub names = sub(len.next, end);
        if (names.type != miINT8 || names.bytes % fl) throw Bad("bad field names");
        const std::uint64_t nf = names.bytes / fl;
        pos = names.next;
        // Every field of every element is an element of at least a tag. Elements without
        // fields hold nothing in the file: each is charged a byte, so that their number is
        // bounded as the values are.
        if (nf && count > (end - pos) / 8 / nf)
          throw Bad("more struct elements than the file holds");
        if (!out) {
          for (std::uint64_t i = 0; i < count * nf; ++i) pos = child(pos, end, depth);
          return pos;
        }
        charge(nf, kFieldCost + fl);
        charge(count, nf ? nf * sizeof(Value) : 1);
        // A name given twice is one field holding the last value (as Octave reads it).
        std::vector<std::string> fields;
        for (std::uint64_t k = 0; k < nf; ++k) fields.push_back(text(names, k * fl, fl));
        Value record = Value::struct_array(shape, fields);
        Value item;
        for (std::uint64_t e = 0; e < count; ++e)
          for (std::uint64_t k = 0; k < nf; ++k) {
            pos = child(pos, end, depth, &item);
            record.set_field(fields[k], std::move(item), e);
          }
        *out = std::move(record);
        return pos;
      }
      case 5:
        throw Unread(kSparse);
      case 4: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
      case 15: {  // char and numeric arrays
        if (logical && sparse_parts(pos, end, shape)) throw Unread(kSparse);
        if (complex && !logical && cls != 4 && cls != 6)
          throw Unread(std::string("complex ") + class_name(numeric_class(cls)) +
                       " values are not read");
        Sub parts[2];
        for (int part = 0; part < (complex ? 2 : 1); ++part) {
          parts[part] = sub(pos, end);
          if (count > parts[part].bytes / type_size(parts[part].type))
            throw Bad("array larger than its data");
          pos = parts[part].next;
        }
        if (!out) return pos;
        charge(count, element_cost(cls, logical, complex));
        *out = cls == 4 ? chars(parts[0], shape, count)
                          : numbers(numeric_class(cls), logical, complex, parts, shape, count);
        return pos;
      }
      default: throw Bad("unsupported array class " + std::to_string(cls));
    }
  }

  // A nested matrix element at `at`; returns the offset after it, its array read into `out`
  // when given. Octave counts the padding of a small data element ending an array in its
  // size (a 2 x 2 text in a record, say); like the MAT library, such an array is read to
  // where its contents end.
  std::size_t child(std::size_t at, std::size_t end, int depth, Value* out = nullptr) const {
    if (mend_ && at + 8 <= end && u32(at) == miMATRIX) {
      const std::uint64_t bytes = u32(at + 4), declared = at + 8 + bytes;
      const bool beyond = declared > end;
      if (beyond && declared - end > 4) throw Bad("element larger than its container");
      const std::size_t stop = matrix(at + 8, beyond ? end : declared, depth + 1, out);
      const std::size_t padded = (stop + 7) / 8 * 8;
      if (padded <= end && padded < declared && declared - padded <= 4) return padded;
      if (beyond) throw Bad("element larger than its container");
      if (bytes % 8) throw Bad("array size not a whole number of words");
      return static_cast<std::size_t>(std::min<std::uint64_t>(at + 8 + (bytes + 7) / 8 * 8, end));
    }
    const Sub e = sub(at, end);
    if (e.type != miMATRIX) throw Bad("expected an array element");
    if (e.bytes % 8) throw Bad("array size not a whole number of words");
    matrix(e.data, e.data + e.bytes, depth + 1, out);
    return e.next;
  }

 private:
  void charge(std::uint64_t count, std::uint64_t each) const {
    if (budget_) budget_->values(count, each);
  }

  // Whether the contents at `at` are the parts of a sparse array: row indices and column
  // starts as int32 elements, the values after them. Octave writes a sparse logical array so,
  // under the flags of a logical array of its numeric class.
  bool sparse_parts(std::size_t at, std::size_t end, const Dims& shape) const {
    if (shape.size() != 2 || at + 8 > end) return false;
    const Sub rows = sub(at, end);
    if (rows.type != miINT32 || rows.next + 8 > end) return false;
    const Sub starts = sub(rows.next, end);
    return starts.type == miINT32 && starts.bytes == 4 * (std::uint64_t(shape[1]) + 1);
  }

  // The int8 text of an element (or `size` bytes of it from `from`), up to its first NUL.
  std::string text(const Sub& e, std::uint64_t from = 0, std::uint64_t size = ~0ull) const {
    const auto* p = reinterpret_cast<const char*>(p_ + e.data + from);
    const std::size_t n = static_cast<std::size_t>(std::min(size, e.bytes - from));
    return std::string(p, strnlen(p, n));
  }

  Value chars(const Sub& data, const Dims& shape, std::uint64_t count) const {
    const unsigned char* p = p_ + data.data;
    const auto n = static_cast<std::size_t>(count);
    std::u16string t;
    switch (data.type) {
      case miUINT16: case miUTF16: case miINT16:
        t.resize(n);
        for (std::size_t i = 0; i < n; ++i) t[i] = load_as<char16_t>(p + 2 * i, swap_);
        break;
      case miUINT8: case miINT8:
        t.assign(p, p + n);
        break;
      case miUTF8:
        t = utf8_to_utf16(std::string_view(reinterpret_cast<const char*>(p),
                                           static_cast<std::size_t>(data.bytes)));
        t.resize(n, u' ');
        break;
      default: throw Bad("unsupported text encoding");
    }
    return Value::chars(shape, t);
  }

  template <class T>
  void fill(T* to, const Sub& data, std::size_t n) const {
    if (n == 0) return;
    const unsigned char* p = p_ + data.data;
    if (data.type == native_type<T>() && !swap_) {
      std::memcpy(to, p, n * sizeof(T));
      return;
    }
    const std::uint64_t size = type_size(data.type);
    for (std::size_t i = 0; i < n; ++i) to[i] = stored_item<T>(p + i * size, data.type, swap_);
  }

  // A numeric array: its elements converted from their stored type to the class's, as the
  // library converts them. Logical arrays are held as uint8, int8 or double.
  Value numbers(ClassId c, bool logical, bool complex, const Sub* parts, const Dims& shape,
                std::uint64_t count) const {
    const auto n = static_cast<std::size_t>(count);
    if (logical) {
      Value out = Value::zeros(shape, ClassId::Logical);
      if (n == 0) return out;
      auto* to = out.mutable_typed_data<std::uint8_t>();
      if (c == ClassId::UInt8 || c == ClassId::Int8) {
        fill(to, parts[0], n);
        for (std::size_t i = 0; i < n; ++i) to[i] = to[i] != 0;
      } else if (c == ClassId::Double) {
        std::vector<double> x(n);
        fill(x.data(), parts[0], n);
        for (std::size_t i = 0; i < n; ++i) to[i] = x[i] != 0;
      } else {
        throw Bad("unsupported logical storage");
      }
      return out;
    }
    Value out = Value::zeros(shape, c);
    if (n == 0) return out;
    switch (c) {
      case ClassId::Double:
        fill(out.mutable_data(), parts[0], n);
        if (complex) fill(out.mutable_imag(), parts[1], n);
        break;
      case ClassId::Single: fill(out.mutable_typed_data<float>(), parts[0], n); break;
      case ClassId::Int8: fill(out.mutable_typed_data<std::int8_t>(), parts[0], n); break;
      case ClassId::UInt8: fill(out.mutable_typed_data<std::uint8_t>(), parts[0], n); break;
      case ClassId::Int16: fill(out.mutable_typed_data<std::int16_t>(), parts[0], n); break;
      case ClassId::UInt16: fill(out.mutable_typed_data<std::uint16_t>(), parts[0], n); break;
      case ClassId::Int32: fill(out.mutable_typed_data<std::int32_t>(), parts[0], n); break;
      case ClassId::UInt32: fill(out.mutable_typed_data<std::uint32_t>(), parts[0], n); break;
      case ClassId::Int64: fill(out.mutable_typed_data<std::int64_t>(), parts[0], n); break;
      default: fill(out.mutable_typed_data<std::uint64_t>(), parts[0], n); break;
    }
    return out;
  }

  const unsigned char* p_;
  std::size_t n_;
  bool swap_;
  bool mend_;
  Budget* budget_;
};

// The bytes the values of the array at the start of inflated data `p` (its tag, then its
// body) declare; 0 when its head is not all there or tells nothing.
std::uint64_t declared_bytes(const std::vector<unsigned char>& p, bool swap) {
  try {
    return declared_bytes(Walker(p.data(), p.size(), swap).head(8, p.size()));
  } catch (const Bad&) {
    return 0;  // the whole element, once read, tells what is wrong with it
  }
}

// Inflates a compressed element: its tag first, then its contents up to the size the tag
// declares. What the tag declares, and what the values of the array its first bytes hold
// declare, must fit in the memory left before more is inflated; every byte inflated is
// charged as it comes. The stream must end where the declared size ends: data beyond it is
// refused as soon as a byte of it comes.
std::vector<unsigned char> inflate_element(const unsigned char* p, std::size_t n, bool swap,
                                           Budget& budget) {
  z_stream z{};
  // zlib's own memory failing is memory running out, not damaged data.
  if (const int rc = inflateInit(&z); rc != Z_OK) {
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    throw Bad("cannot inflate");
  }
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  z.next_in = const_cast<unsigned char*>(p);
  z.avail_in = static_cast<uInt>(n);
  // Inflates into `size` bytes at `to`; the bytes made are z.avail_out short of `size`.
  const auto step = [&](unsigned char* to, std::size_t size) {
    z.next_out = to;
    z.avail_out = static_cast<uInt>(size);
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_MEM_ERROR) throw std::bad_alloc();
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw Bad("corrupt compressed data");
    budget.inflated(size - z.avail_out);
    return rc;
  };
  const std::uint64_t most = std::uint64_t(n) * 1100 + 64;  // beyond deflate's best ratio
  std::uint64_t limit = 8;
  std::vector<unsigned char> out;
  int rc = Z_OK;
  while (rc != Z_STREAM_END && out.size() < limit) {
    const std::size_t have = out.size();
    out.resize(std::min<std::uint64_t>(limit, have ? have + 65536 + have : 8));
    rc = step(out.data() + have, out.size() - have);
    out.resize(out.size() - z.avail_out);
    if (have == 0 && out.size() == 8) {  // the tag
      const std::uint64_t declared = 8 + std::uint64_t(Walker(out.data(), 8, swap).u32(4));
      budget.inflating(declared);
      limit = std::min(most, declared);
      out.reserve(static_cast<std::size_t>(limit));  // within the budget: grown without copies
    } else if (have == 8) {  // the array's head: its values and the rest of its data must fit
      const std::uint64_t values = declared_bytes(out, swap), rest = limit - out.size();
      budget.fits(values > std::numeric_limits<std::uint64_t>::max() - rest ? values
                                                                            : values + rest);
    }
    if (rc == Z_BUF_ERROR && z.avail_in == 0) return out;  // the stream ended early
  }
  // The rest of the stream must hold no more data; it is inflated to its end to check it:
  // damaged data must not pass for data because it inflates.
  unsigned char rest[64];
  while (rc == Z_OK) {
    rc = step(rest, sizeof rest);
    if (z.avail_out != sizeof rest) throw Bad("compressed data longer than its element");
  }
  return out;
}

// What is wrong with a file's 128-byte header, empty when it opens a level 5 file; `swap`
// tells its byte order. A MAT 7.3 file (HDF5 after a header of the same form) is named as
// such, with the way to a file that is read.
Refusal header_problem(const unsigned char* head, bool& swap) {
  swap = head[126] == 'M' && head[127] == 'I';
  if (!swap && !(head[126] == 'I' && head[127] == 'M')) return {"not a level 5 MAT-file"};
  const unsigned version = swap ? (head[124] << 8 | head[125]) : (head[125] << 8 | head[124]);
  if (version == 0x0200)
    return {
        "it is a MAT 7.3 file, which is not read; saved with -v7 or -v6 (in Octave or "
        "MATLAB) it can be read",
        Error::Kind::Unsupported};
  if (version != 0x0100) return {"only level 5 MAT-files are read"};
  return {};
}

}  // namespace

std::string too_large(const sys::MemoryRoom& memory) {
  return "it holds more data than can be read in " + sys::free_memory_words(memory);
}

Refusal check_level5_outline(std::istream& in, std::uint64_t size) {
  unsigned char head[128];
  if (size < 128 || !in.read(reinterpret_cast<char*>(head), 128))
    return {"too short for a MAT-file"};
  bool swap = false;
  if (Refusal header = header_problem(head, swap); !header.problem.empty()) return header;
  std::uint64_t pos = 128;
  try {
    while (pos + 8 <= size) {
      unsigned char tag[8];
      in.seekg(static_cast<std::streamoff>(pos));
      if (!in.read(reinterpret_cast<char*>(tag), 8)) return {"cannot be read"};
      const Walker w(tag, 8, swap);
      const std::uint32_t type = tag_type(w.u32(0));
      std::uint64_t bytes = w.u32(4);
      // An array's contents come in whole 8-byte words; a size past the last word counts the
      // padding of a small element that ends the array, as some writers do.
      if (type == miMATRIX) bytes &= ~std::uint64_t(7);
      if (pos + 8 + bytes > size) return {"truncated"};
      pos += 8 + bytes;
    }
  } catch (const Bad& e) {
    return {e.what(), e.kind};
  }
  return {};
}

namespace {

// Walks the variables of the file's bytes, reading each into `content` when given. A
// repeated name keeps the last value, in the place of the first (as Octave reads them; the
// MAT library gives both). The read may take what is free of `memory`.
Level5Check walk_level5(const std::vector<unsigned char>& b, Value* content,
                        const sys::MemoryRoom& memory) {
  Level5Check r;
  auto bad = [&r](std::string what, Error::Kind kind = Error::Kind::Damaged) {
    r.problem = std::move(what);
    r.kind = kind;
    return r;
  };
  try {
    if (b.size() < 128) return bad("too short for a MAT-file");
    bool swap = false;
    if (Refusal header = header_problem(b.data(), swap); !header.problem.empty())
      return bad(std::move(header.problem), header.kind);
    Budget budget(b.size(), memory);
    const Walker top(b.data(), b.size(), swap, true, &budget);
    std::size_t pos = 128;
    Value value;
    std::string name;
    bool stray = false;  // an element that is no variable came before
    std::uint32_t stray_type = 0;
    // Reads one variable with `read`, keeping it, or leaving it out when it holds an array
    // the program does not hold; returns where its contents end (0 when left out).
    const auto variable = [&](const auto& read) -> std::size_t {
      if (stray) throw Bad("unexpected element of type " + std::to_string(stray_type));
      ++r.variables;
      name.clear();
      try {
        const std::size_t end = read();
        if (content) content->set_field(name, std::move(value));
        return end;
      } catch (const Unread& e) {
        r.left_out.push_back("variable '" + name + "' left out: " + e.what());
        return 0;
      }
    };
    while (pos + 8 <= b.size()) {
      const std::uint32_t type = tag_type(top.u32(pos));
      const std::uint64_t bytes = top.u32(pos + 4);
      if (type == miCOMPRESSED) {
        if (pos + 8 + bytes > b.size()) return bad("truncated");
        const std::vector<unsigned char> in =
            inflate_element(b.data() + pos + 8, bytes, swap, budget);
        const Walker w(in.data(), in.size(), swap, false, &budget);
        if (in.size() < 8 || tag_type(w.u32(0)) != miMATRIX)
          return bad("compressed element is not an array");
        variable([&] {
          return w.matrix(8, std::min<std::size_t>(8 + std::size_t(w.u32(4)), in.size()), 0,
                          content ? &value : nullptr, &name);
        });
        budget.released(in.size());
        pos += 8 + bytes;
      } else if (type == miMATRIX) {
        // The next variable starts where the size declares (the bytes inside are no
        // variables), but a size past the last whole word counts the padding of a small
        // element that ends the array, as some writers do: read on from where it ends.
        const std::size_t declared = pos + 8 + bytes;
        const std::size_t end = variable([&] {
          return top.matrix(pos + 8, std::min<std::size_t>(declared, b.size()), 0,
                            content ? &value : nullptr, &name);
        });
        pos = std::max<std::size_t>(pos + 8 + (bytes & ~std::uint64_t(7)),
                                    std::min(declared, (end + 7) / 8 * 8));
      } else {
        // Other elements may end a file (the library never reaches them) but not come
        // before a variable (the library stops there).
        if (pos + 8 + bytes > b.size()) return bad("truncated");
        stray = true;
        stray_type = type;
        pos += 8 + bytes;
      }
    }
    if (pos != b.size()) return bad("truncated");
    return r;
  } catch (const Bad& e) {
    return bad(e.what(), e.kind);
  }
}

}  // namespace

Level5Check check_level5(const std::vector<unsigned char>& bytes) {
  return walk_level5(bytes, nullptr, sys::memory_room());
}

Level5Check read_level5(const std::vector<unsigned char>& bytes, Value& content,
                        const sys::MemoryRoom& memory) {
  content = Value::structure();
  return walk_level5(bytes, &content, memory);
}

}  // namespace rt::matfile
