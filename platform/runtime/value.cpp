/*
 * Implements a dynamically typed array value: numbers, text, cells and structs behind one handle,
 * d_, to a block of data that copies share. Factories get a fresh block from make, which settles
 * the shape and fills the storage of the class. Methods that change elements or shape in place go
 * through detach, which first copies a block that other handles hold, so the change stays with one
 * value. Elements lie column by column, and a struct array keeps its field values in one list,
 * element after element. Comparison, debug text and display at the end read these same blocks.
 */
#include "platform/runtime/value.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

namespace rt {

namespace {

const Dims kEmptyDims{0, 0};

// Gives each shape one spelling, since comparison looks at the dimensions as they are stored: {5}
// becomes {5, 1} and {2, 3, 1, 1} becomes {2, 3}. A 1 in the middle, as in {2, 1, 3}, stays.
Dims normalized(Dims d) {
  while (d.size() < 2) d.push_back(d.empty() ? 0 : 1);
  while (d.size() > 2 && d.back() == 1) d.pop_back();
  return d;
}

std::size_t count(const Dims& d) {
  std::size_t n = 1;
  for (std::size_t x : d) n *= x;
  return n;
}

// Each class uses one storage: re for doubles, chars for text, items for cells, raw for the rest.
// The imaginary part stays empty, which is what marks a value as real.
std::shared_ptr<Value::Data> make(ClassId c, const Dims& dims) {
  auto d = std::make_shared<Value::Data>();
  d->cls = c;
  d->dims = normalized(dims);
  const std::size_t n = d->numel();
  switch (c) {
    case ClassId::Double: d->re.assign(n, 0.0); break;
    case ClassId::Char: d->chars.assign(n, u' '); break;
    case ClassId::Cell: d->items.assign(n, Value()); break;
    // The number of items depends on the fields too, so struct_array fills them once it knows
    // both.
    case ClassId::Struct: break;
    // raw is counted in units of 8 bytes, rounded up: five singles take 20 bytes, and (20 + 7) / 8
    // gives 3 units.
    default: d->raw.assign((n * class_element_size(c) + 7) / 8, 0); break;
  }
  return d;
}

// Every [] shares one block of data: an empty value (a new cell's items, a struct's fields)
// costs its handle only. A change detaches it, as for any shared value.
const std::shared_ptr<const Value::Data>& empty_data() {
  // Made on the first [] of the program, maybe before this file's constants: no kEmptyDims.
  static const std::shared_ptr<const Value::Data> d = make(ClassId::Double, Dims{0, 0});
  return d;
}

// Up to this many fields, a lookup compares the names; beyond, it goes through the index.
constexpr std::size_t kIndexedFields = 8;

// Returns the position of the name in fields, or -1. An empty index means that there are few
// fields, not that there are none, so the names are then compared one by one.
std::ptrdiff_t field_index(const Value::Data& d, std::string_view name) {
  if (!d.index.empty()) {
    const auto it = d.index.find(name);
    return it == d.index.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
  }
  for (std::size_t i = 0; i < d.fields.size(); ++i)
    if (d.fields[i] == name) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

// Must run after any change that shifts field positions, as the index stores them. With 8 fields
// or fewer it leaves the index empty, which sends field_index back to comparing names.
void reindex(Value::Data& d) {
  d.index.clear();
  if (d.fields.size() <= kIndexedFields) return;
  d.index.reserve(d.fields.size());
  for (std::size_t k = 0; k < d.fields.size(); ++k) d.index.emplace(d.fields[k], k);
}

// Appends a field name (its values are the caller's to place).
void append_field_name(Value::Data& d, std::string_view name) {
  // The caller has checked that the name is new. Up to the eighth field reindex leaves the index
  // empty; the ninth makes it enter all nine names, and from then on each new name is entered
  // alone.
  d.fields.emplace_back(name);
  if (d.index.empty())
    reindex(d);
  else
    d.index.emplace(d.fields.back(), d.fields.size() - 1);
}

template <class T>
double read_as(const void* p, std::size_t i) {
  // A 64-bit integer beyond 2^53 may be rounded here: 9007199254740993 reads as 9007199254740992.
  return static_cast<double>(static_cast<const T*>(p)[i]);
}

// Converts to an integer class the platform's way: round half away, saturate, NaN -> 0.
template <class T>
T saturate(double v) {
  // NaN would fail both range checks below and reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  // The limits are tested before the cast because casting a number out of range is undefined. For
  // int64 the maximum becomes 2^63 as a double, one more than the type holds, so the test must
  // include equality. For int8, 127.5 rounds to 128 and gives 127.
  if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}

template <class T>
void write_as(void* p, std::size_t i, double v) {
  static_cast<T*>(p)[i] = saturate<T>(v);
}

// NaN counts as equal to NaN, so a value that holds one still equals its copy. 0 and -0 are equal
// too.
bool same_double(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

const char* class_name(ClassId c) {
  switch (c) {
    case ClassId::Double: return "double";
    case ClassId::Single: return "single";
    case ClassId::Int8: return "int8";
    case ClassId::UInt8: return "uint8";
    case ClassId::Int16: return "int16";
    case ClassId::UInt16: return "uint16";
    case ClassId::Int32: return "int32";
    case ClassId::UInt32: return "uint32";
    case ClassId::Int64: return "int64";
    case ClassId::UInt64: return "uint64";
    case ClassId::Logical: return "logical";
    case ClassId::Char: return "char";
    case ClassId::Cell: return "cell";
    case ClassId::Struct: return "struct";
  }
  return "unknown";
}

// Relies on the order of ClassId: the integer classes must stay together between Int8 and UInt64.
bool is_integer_class(ClassId c) { return c >= ClassId::Int8 && c <= ClassId::UInt64; }

// Bytes per element. Cells and structs give 0, because their elements are values kept in items.
std::size_t class_element_size(ClassId c) {
  switch (c) {
    case ClassId::Double: return 8;
    case ClassId::Single: return 4;
    case ClassId::Int8: case ClassId::UInt8: case ClassId::Logical: return 1;
    case ClassId::Int16: case ClassId::UInt16: case ClassId::Char: return 2;
    case ClassId::Int32: case ClassId::UInt32: return 4;
    case ClassId::Int64: case ClassId::UInt64: return 8;
    default: return 0;
  }
}

// Never fails: a byte that starts no complete sequence becomes one unit of its own value. As an
// example, the bytes C3 A9 give 3 from the lead byte, then (3 << 6) | 0x29 = 0xE9, the letter é.
std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    std::size_t len;
    if (c < 0x80) { cp = c; len = 1; }
    else if ((c >> 5) == 0x6) { cp = c & 0x1F; len = 2; }
    else if ((c >> 4) == 0xE) { cp = c & 0x0F; len = 3; }
    else if ((c >> 3) == 0x1E) { cp = c & 0x07; len = 4; }
    else { out.push_back(c); ++i; continue; }  // stray byte: keep it as Latin-1
    // The text ends inside a sequence: the lead byte is kept alone and the bytes after it are read
    // on their own.
    if (i + len > s.size()) { out.push_back(c); ++i; continue; }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Only the lead byte is used up, so the byte that broke the sequence is read again: C3
    // followed by "A" gives U+00C3 and then "A".
    if (!ok) { out.push_back(c); ++i; continue; }
    if (cp >= 0x10000) {
      // Beyond 16 bits a character takes two units. U+1F600 less 0x10000 is 0xF600; its upper
      // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

// Undoes utf8_to_utf16 for well-formed text. A stray byte does not come back as it was: FF was
// kept as U+00FF, which is written here as C3 BF.
std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Joins two units only when a high half is followed by a low one. A half on its own stays as
    // it is and is written below in the three-byte form.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// --- construction ----------------------------------------------------------------------------

Value::Value() : d_(empty_data()) {}

Value::Value(double v) {
  auto d = make(ClassId::Double, {1, 1});
  d->re[0] = v;
  d_ = std::move(d);
}

// The result counts as complex even when the imaginary part is 0, since is_complex looks at
// whether im holds anything, not at its numbers.
Value::Value(std::complex<double> v) {
  auto d = make(ClassId::Double, {1, 1});
  d->re[0] = v.real();
  d->im.assign(1, v.imag());
  d_ = std::move(d);
}

// A null pointer is taken as empty text.
Value::Value(const char* utf8) : Value(std::string_view(utf8 ? utf8 : "")) {}
Value::Value(const std::string& utf8) : Value(std::string_view(utf8)) {}
Value::Value(std::string_view utf8) {
  std::u16string u = utf8_to_utf16(utf8);
  // The width counts UTF-16 units, not bytes: "é" is 1x1 though it has two bytes. Empty text is
  // 0x0, the same shape as empty_string, so the two compare equal.
  auto d = make(ClassId::Char, u.empty() ? Dims{0, 0} : Dims{1, u.size()});
  d->chars = std::move(u);
  d_ = std::move(d);
}

Value Value::empty_string() { return Value(make(ClassId::Char, kEmptyDims)); }

// The filler depends on the class: text is filled with blanks and cells with [].
Value Value::zeros(const Dims& dims, ClassId c) { return Value(make(c, dims)); }

Value Value::row(const std::vector<double>& v) { return array({1, v.size()}, v); }
Value Value::column(const std::vector<double>& v) { return array({v.size(), 1}, v); }
Value Value::matrix(std::size_t r, std::size_t c, const std::vector<double>& v) {
  return array({r, c}, v);
}

Value Value::matrix(std::size_t r, std::size_t c, std::vector<double>&& v) {
  // Zero rows make an empty block, so no memory is filled with zeros only to be replaced by the
  // caller's vector.
  auto d = make(ClassId::Double, {0, c});  // no storage of its own to give up
  d->dims = normalized({r, c});
  // Checked before the move, so on a mismatch the caller's vector still has its contents.
  if (v.size() != d->numel()) throw std::invalid_argument("rt::Value::matrix: size mismatch");
  d->re = std::move(v);
  return Value(std::shared_ptr<const Data>(std::move(d)));
}

Value Value::array(const Dims& dims, const std::vector<double>& v) {
  auto d = make(ClassId::Double, dims);
  if (v.size() != d->numel()) throw std::invalid_argument("rt::Value::array: size mismatch");
  d->re = v;
  return Value(std::shared_ptr<const Data>(std::move(d)));
}

// Both parts are in column order and must have one length. An array without elements stays real,
// as its im is empty.
Value Value::complex_array(const Dims& dims, const std::vector<double>& re,
                           const std::vector<double>& im) {
  Value out = array(dims, re);
  if (im.size() != re.size()) throw std::invalid_argument("rt::Value::complex_array: size");
  out.detach().im = im;
  return out;
}

Value Value::logical(bool b) { return logical_array({1, 1}, {b}); }

Value Value::logical_array(const Dims& dims, const std::vector<bool>& v) {
  Value out = zeros(dims, ClassId::Logical);
  if (v.size() != out.numel()) throw std::invalid_argument("rt::Value::logical_array: size");
  auto* p = out.mutable_typed_data<std::uint8_t>();
  // std::vector<bool> need not hold one byte per element, so the values are copied one at a time.
  for (std::size_t i = 0; i < v.size(); ++i) p[i] = v[i] ? 1 : 0;
  return out;
}

Value Value::chars(const Dims& dims, const std::u16string& colmajor) {
  auto d = make(ClassId::Char, dims);
  if (colmajor.size() != d->numel()) throw std::invalid_argument("rt::Value::chars: size");
  d->chars = colmajor;
  return Value(std::shared_ptr<const Data>(std::move(d)));
}

// Shorter rows are filled with blanks on the right to the longest, measured in UTF-16 units. For
// {"ab", "c"} the width is 2 and the stored text is "acb ", column by column.
Value Value::char_rows(const std::vector<std::string>& rows) {
  std::vector<std::u16string> u;
  std::size_t width = 0;
  for (const auto& r : rows) {
    u.push_back(utf8_to_utf16(r));
    width = std::max(width, u.back().size());
  }
  if (rows.empty()) return empty_string();
  std::u16string cm(rows.size() * width, u' ');
  for (std::size_t r = 0; r < u.size(); ++r)
    for (std::size_t c = 0; c < u[r].size(); ++c) cm[r + c * rows.size()] = u[r][c];
  return chars({rows.size(), width}, cm);
}

Value Value::cell(std::size_t rows, std::size_t cols) { return cell(Dims{rows, cols}); }
Value Value::cell(const Dims& dims) { return Value(make(ClassId::Cell, dims)); }

Value Value::cell_row(const std::vector<Value>& items) {
  Value out = cell(1, items.size());
  // Replaces all items at once; the count agrees with the shape because the cell was made with
  // items.size() columns. An empty list gives 1x0, whereas cell_column gives 0x1.
  out.detach().items = items;
  return out;
}

Value Value::cell_column(const std::vector<Value>& items) {
  Value out = cell(items.size(), 1);
  out.detach().items = items;
  return out;
}

Value Value::cellstr(const std::vector<std::string>& items) {
  std::vector<Value> v;
  v.reserve(items.size());
  for (const auto& s : items) v.emplace_back(s);
  return cell_column(v);
}

Value Value::structure() { return struct_array({1, 1}); }

Value Value::struct_array(const Dims& dims, const std::vector<std::string>& fields) {
  auto d = make(ClassId::Struct, dims);
  // A name given twice names one field, in its first place.
  for (const std::string& f : fields)
    if (field_index(*d, f) < 0) append_field_name(*d, f);
  // Field f of element e lies at e * (number of fields) + f, and the struct methods below count on
  // this layout. Every value starts as [].
  d->items.assign(d->numel() * d->fields.size(), Value());
  return Value(std::shared_ptr<const Data>(std::move(d)));
}

// Call this before changing the block. The copy is shallow: nested values are copied as handles
// and stay shared until they are changed themselves. The block of [] is also held by empty_data,
// so its count is above 1 for any value and it is never changed. The cast is allowed because
// blocks are created as non-const Data.
Value::Data& Value::detach() {
  if (d_.use_count() != 1) d_ = std::make_shared<Data>(*d_);
  return const_cast<Data&>(*d_);
}

// --- shape -----------------------------------------------------------------------------------

ClassId Value::class_id() const { return d_->cls; }
const Dims& Value::dims() const { return d_->dims; }
std::size_t Value::numel() const { return d_->numel(); }
// Dimensions after the first are multiplied together, so a 2x3x4 array has 12 columns and rows() *
// cols() still covers each element.
std::size_t Value::cols() const {
  std::size_t n = 1;
  for (std::size_t i = 1; i < d_->dims.size(); ++i) n *= d_->dims[i];
  return n;
}
bool Value::is_vector() const {
  return ndims() == 2 && (rows() == 1 || cols() == 1);
}
// Relies on ClassId listing double, single and the integers before logical, char, cell and struct.
bool Value::is_numeric() const {
  return class_id() <= ClassId::UInt64;
}
bool Value::is_complex() const { return d_->cls == ClassId::Double && !d_->im.empty(); }

// Elements keep their storage order and only the dimensions change. The result first shares the
// block with this value, so detach copies it and the original keeps its shape.
Value Value::reshaped(const Dims& dims) const {
  if (count(dims) != numel()) throw std::invalid_argument("rt::Value::reshaped: size mismatch");
  Value out = *this;
  out.detach().dims = normalized(dims);
  return out;
}

namespace {

// The row methods move only re and assume two dimensions, so an imaginary part or a third
// dimension would be left out of step. op names the calling method in the message.
void check_table(const Value& v, const char* op) {
  if (!v.is_double() || v.is_complex() || v.ndims() != 2)
    throw std::invalid_argument(std::string("rt::Value::") + op + ": not a real double matrix");
}

}  // namespace

void Value::append_rows(const Value& below) {
  check_table(below, "append_rows");
  // An empty table adds nothing, whatever its number of columns. An empty target then takes the
  // other table whole, before its own class is checked, so a value that starts as any empty one
  // can be grown.
  if (below.isempty()) return;
  if (isempty()) {
    *this = below;
    return;
  }
  check_table(*this, "append_rows");
  const std::size_t r0 = rows(), c = cols(), k = below.rows();
  if (below.cols() != c) throw std::invalid_argument("rt::Value::append_rows: columns differ");
  Data& d = detach();
  const std::size_t r = r0 + k;
  // For 2x2 stored as 1 3 2 4 and a new row 5 6, the second column moves from index 2 to 3, and
  // then 5 and 6 fill the ends of the columns: 1 3 5 2 4 6. The first column is already in place.
  // Old and new places may overlap, hence memmove.
  d.re.resize(r * c);
  // Each column moves to its new start, the last first, so that none is overwritten unread.
  for (std::size_t j = c; j-- > 1;)
    std::memmove(d.re.data() + j * r, d.re.data() + j * r0, r0 * sizeof(double));
  const double* b = below.data();
  for (std::size_t j = 0; j < c; ++j)
    std::memcpy(d.re.data() + j * r + r0, b + j * k, k * sizeof(double));
  d.dims[0] = r;
}

// Keeps the first n rows. Here columns move towards the front, so the first goes first: keeping 2
// rows of 3x2 stored as 1 2 3 4 5 6 moves 4 5 to index 2 and gives 1 2 4 5.
void Value::keep_rows(std::size_t n) {
  check_table(*this, "keep_rows");
  const std::size_t r0 = rows(), c = cols();
  if (n > r0) throw std::invalid_argument("rt::Value::keep_rows: more rows than there are");
  if (n == r0) return;
  Data& d = detach();
  for (std::size_t j = 1; j < c; ++j)
    std::memmove(d.re.data() + j * n, d.re.data() + j * r0, n * sizeof(double));
  // The storage shrinks only after the moves; earlier, the last columns would be cut off unread.
  d.re.resize(n * c);
  d.dims[0] = n;
}

// --- numeric access --------------------------------------------------------------------------

double Value::operator[](std::size_t i) const {
  const Data& d = *d_;
  // i counts from zero in column order. Of a complex value only the real part is returned;
  // complex_at gives both.
  if (i >= d.numel()) throw std::out_of_range("rt::Value: index out of range");
  switch (d.cls) {
    case ClassId::Double: return d.re[i];
    case ClassId::Single: return read_as<float>(d.bytes(), i);
    case ClassId::Int8: return read_as<std::int8_t>(d.bytes(), i);
    case ClassId::UInt8: case ClassId::Logical: return read_as<std::uint8_t>(d.bytes(), i);
    case ClassId::Int16: return read_as<std::int16_t>(d.bytes(), i);
    case ClassId::UInt16: return read_as<std::uint16_t>(d.bytes(), i);
    case ClassId::Int32: return read_as<std::int32_t>(d.bytes(), i);
    case ClassId::UInt32: return read_as<std::uint32_t>(d.bytes(), i);
    case ClassId::Int64: return read_as<std::int64_t>(d.bytes(), i);
    case ClassId::UInt64: return read_as<std::uint64_t>(d.bytes(), i);
    // Text reads as its UTF-16 code: "A" gives 65.
    case ClassId::Char: return d.chars[i];
    default: throw std::logic_error(std::string("rt::Value: a ") + class_name() + " is not numeric");
  }
}

// Returns the first element of any value that has one; it does not ask for 1x1.
double Value::scalar() const {
  if (isempty()) throw std::logic_error("rt::Value::scalar: the value is empty");
  return (*this)[0];
}

std::complex<double> Value::complex_at(std::size_t i) const {
  const double re = (*this)[i];
  return {re, is_complex() ? d_->im[i] : 0.0};
}

// Drops an imaginary part. Other classes are read through operator[], so a cell or struct with
// elements throws while an empty one gives an empty vector.
std::vector<double> Value::to_doubles() const {
  if (d_->cls == ClassId::Double) return d_->re;
  std::vector<double> out(numel());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = (*this)[i];
  return out;
}

// Tells whether the storage may be moved out: with another handle on the block, that handle's
// value would lose its numbers.
bool Value::holds_doubles_alone() const {
  return d_->cls == ClassId::Double && !is_complex() && d_.use_count() == 1;
}

// Moves the storage when this value alone holds it and copies the numbers otherwise. Either way
// the value is [] afterwards.
std::vector<double> Value::take_doubles() && {
  if (holds_doubles_alone()) return std::move(*this).take_storage();
  std::vector<double> out = to_doubles();
  *this = Value();
  return out;
}

// Unlike take_doubles it never copies: when the storage cannot be moved, the result is an empty
// vector and the value still becomes [].
std::vector<double> Value::take_storage() && {
  std::vector<double> out;
  if (holds_doubles_alone()) out = std::move(const_cast<Data&>(*d_).re);
  *this = Value();
  return out;
}

std::vector<double> Value::imag_doubles() const {
  if (is_complex()) return d_->im;
  return std::vector<double>(numel(), 0.0);
}

const double* Value::data() const {
  if (d_->cls != ClassId::Double) throw std::logic_error("rt::Value::data: not a double value");
  return d_->re.data();
}

// Take the pointer anew after copying the value: the copy shares the block, and writing through an
// older pointer would change both.
double* Value::mutable_data() {
  if (d_->cls != ClassId::Double) throw std::logic_error("rt::Value::data: not a double value");
  return detach().re.data();
}

// Asking for the pointer is enough to make a real value with elements complex, with zeros as its
// imaginary part.
double* Value::mutable_imag() {
  if (d_->cls != ClassId::Double) throw std::logic_error("rt::Value::imag: not a double value");
  Data& d = detach();
  if (d.im.empty()) d.im.assign(d.re.size(), 0.0);
  return d.im.data();
}

// Doubles lie in re and the other numeric classes in raw, so the caller must read the pointer
// according to class_id.
const void* Value::raw_data() const {
  if (d_->cls == ClassId::Double) return d_->re.data();
  if (!is_numeric() && !is_logical()) throw std::logic_error("rt::Value::raw_data: not numeric");
  return d_->bytes();
}

void* Value::mutable_raw_data() {
  if (!is_numeric() && !is_logical()) throw std::logic_error("rt::Value::raw_data: not numeric");
  Data& d = detach();
  return d.cls == ClassId::Double ? static_cast<void*>(d.re.data()) : d.bytes();
}

void Value::set(std::size_t i, double v) {
  // Checked before detach, so a bad index does not cost a copy of a shared block.
  if (i >= numel()) throw std::out_of_range("rt::Value::set: index out of range");
  Data& d = detach();
  switch (d.cls) {
    case ClassId::Double: d.re[i] = v; break;
    case ClassId::Single: static_cast<float*>(d.bytes())[i] = static_cast<float>(v); break;
    case ClassId::Int8: write_as<std::int8_t>(d.bytes(), i, v); break;
    case ClassId::UInt8: write_as<std::uint8_t>(d.bytes(), i, v); break;
    // Anything but 0 becomes true, NaN included, since NaN != 0 holds.
    case ClassId::Logical: static_cast<std::uint8_t*>(d.bytes())[i] = v != 0; break;
    case ClassId::Int16: write_as<std::int16_t>(d.bytes(), i, v); break;
    case ClassId::UInt16: write_as<std::uint16_t>(d.bytes(), i, v); break;
    case ClassId::Int32: write_as<std::int32_t>(d.bytes(), i, v); break;
    case ClassId::UInt32: write_as<std::uint32_t>(d.bytes(), i, v); break;
    case ClassId::Int64: write_as<std::int64_t>(d.bytes(), i, v); break;
    case ClassId::UInt64: write_as<std::uint64_t>(d.bytes(), i, v); break;
    // Takes a character code, rounded and kept within 0 to 65535: 65.4 gives "A" and -1 gives code
    // 0.
    case ClassId::Char: d.chars[i] = static_cast<char16_t>(saturate<std::uint16_t>(v)); break;
    default: throw std::logic_error("rt::Value::set: not a numeric value");
  }
}

// --- text ------------------------------------------------------------------------------------

std::string Value::str() const {
  if (d_->cls != ClassId::Char) throw std::logic_error(std::string("rt::Value::str: a ") +
                                                       class_name() + " is not text");
  // The units are taken in storage order, so the rows 'ab' and 'cd' come out as "acbd"; row_str
  // reads a row as it is seen.
  return utf16_to_utf8(d_->chars);
}

std::string Value::row_str(std::size_t r) const {
  if (d_->cls != ClassId::Char) throw std::logic_error("rt::Value::row_str: not text");
  if (r >= rows()) throw std::out_of_range("rt::Value::row_str: row out of range");
  std::u16string u;
  // Neighbours in a row lie rows() units apart in the stored text.
  for (std::size_t c = 0; c < cols(); ++c) u.push_back(d_->chars[r + c * rows()]);
  return utf16_to_utf8(u);
}

const std::u16string& Value::chars() const {
  if (d_->cls != ClassId::Char) throw std::logic_error("rt::Value::chars: not text");
  return d_->chars;
}

// --- cells -----------------------------------------------------------------------------------

const Value& Value::cell_at(std::size_t i) const {
  if (d_->cls != ClassId::Cell) throw std::logic_error("rt::Value::cell_at: not a cell");
  if (i >= d_->items.size()) throw std::out_of_range("rt::Value::cell_at: index out of range");
  return d_->items[i];
}

// The reference points into this value's own block. Copying the value afterwards shares that
// block, so take a new reference before writing again.
Value& Value::cell_ref(std::size_t i) {
  if (d_->cls != ClassId::Cell) throw std::logic_error("rt::Value::cell_ref: not a cell");
  if (i >= d_->items.size()) throw std::out_of_range("rt::Value::cell_ref: index out of range");
  return detach().items[i];
}

// An item that is not text gives an empty string instead of being left out, so positions match
// those of the cell.
std::vector<std::string> Value::cellstr_items() const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < numel(); ++i) {
    const Value& v = cell_at(i);
    out.push_back(v.is_char() ? v.str() : std::string());
  }
  return out;
}

// --- structs ---------------------------------------------------------------------------------

const std::vector<std::string>& Value::field_names() const {
  if (d_->cls != ClassId::Struct) throw std::logic_error("rt::Value::field_names: not a struct");
  return d_->fields;
}

// A value that is not a struct has no fields, so this gives false and does not throw.
bool Value::has_field(std::string_view name) const {
  return d_->cls == ClassId::Struct && field_index(*d_, name) >= 0;
}

const Value& Value::field(std::string_view name, std::size_t element) const {
  const auto k = d_->cls == ClassId::Struct ? field_index(*d_, name) : -1;
  if (k < 0) throw std::out_of_range("Reference to non-existent field '" + std::string(name) + "'.");
  if (element >= numel()) throw std::out_of_range("rt::Value::field: element out of range");
  // With three fields, field 2 of element 1 is item 1 * 3 + 2 = 5.
  return d_->items[element * d_->fields.size() + static_cast<std::size_t>(k)];
}

const Value& Value::field_at(std::size_t k, std::size_t element) const {
  if (d_->cls != ClassId::Struct || k >= d_->fields.size() || element >= numel())
    throw std::out_of_range("rt::Value::field_at: no such field or element");
  return d_->items[element * d_->fields.size() + k];
}

// Neither a missing field, nor a value that is no struct, nor an element out of range throws here:
// each gives the fallback.
Value Value::field_or(std::string_view name, const Value& fallback, std::size_t element) const {
  if (!has_field(name) || element >= numel()) return fallback;
  return field(name, element);
}

void Value::add_field(std::string_view name) {
  if (d_->cls != ClassId::Struct) throw std::logic_error("rt::Value::add_field: not a struct");
  if (has_field(name)) return;
  Data& d = detach();
  // nf is the old number of fields, by which the present items are laid out. The name is therefore
  // appended only at the end, when the items have their new places.
  const std::size_t nf = d.fields.size(), n = d.numel();
  if (n == 1) {
    d.items.emplace_back();  // one element: its new field comes last
  } else if (n > 1) {
    // The new value goes after each element's old ones, so the list is rebuilt: a0 b0 a1 b1
    // becomes a0 b0 [] a1 b1 []. Without elements only the name is added.
    std::vector<Value> items;
    items.reserve(n * (nf + 1));
    for (std::size_t e = 0; e < n; ++e) {
      for (std::size_t f = 0; f < nf; ++f) items.push_back(std::move(d.items[e * nf + f]));
      items.emplace_back();
    }
    d.items = std::move(items);
  }
  append_field_name(d, name);
}

// Adds the field when it is missing, but only after the class and element are checked, so a failed
// call leaves the struct as it was. The reference does not outlast a field added or removed later,
// since that may replace the items.
Value& Value::field_ref(std::string_view name, std::size_t element) {
  if (d_->cls != ClassId::Struct) throw std::logic_error("rt::Value::field_ref: not a struct");
  if (element >= numel()) throw std::out_of_range("rt::Value::field_ref: element out of range");
  add_field(name);
  // Still needed after add_field, which returns without detaching when the field is already there.
  Data& d = detach();
  const auto k = static_cast<std::size_t>(field_index(d, name));
  return d.items[element * d.fields.size() + k];
}

// Does nothing when there is no such field or the value is not a struct.
void Value::remove_field(std::string_view name) {
  const auto k = d_->cls == ClassId::Struct ? field_index(*d_, name) : -1;
  if (k < 0) return;
  Data& d = detach();
  const std::size_t nf = d.fields.size(), n = d.numel();
  std::vector<Value> items;
  for (std::size_t e = 0; e < n; ++e)
    for (std::size_t f = 0; f < nf; ++f)
      if (f != static_cast<std::size_t>(k)) items.push_back(std::move(d.items[e * nf + f]));
  d.items = std::move(items);
  d.fields.erase(d.fields.begin() + k);
  // The fields after the removed one have moved up by one, so the stored positions are stale.
  // Going from nine fields to eight empties the index.
  reindex(d);
}

// Gives a 1x1 struct with the same fields in the same order. Its values are copied as handles, so
// large contents are shared.
Value Value::struct_element(std::size_t element) const {
  if (d_->cls != ClassId::Struct) throw std::logic_error("rt::Value::struct_element: not a struct");
  if (element >= numel()) throw std::out_of_range("rt::Value::struct_element: out of range");
  Value out = struct_array({1, 1}, d_->fields);
  Data& d = out.detach();
  const std::size_t nf = d_->fields.size();
  for (std::size_t f = 0; f < nf; ++f) d.items[f] = d_->items[element * nf + f];
  return out;
}

// --- comparison ------------------------------------------------------------------------------

bool operator==(const Value& a, const Value& b) {
  // Two handles on one block are equal without looking inside, which agrees with same_double
  // treating NaN as equal to itself.
  if (a.d_ == b.d_) return true;
  const Value::Data& x = *a.d_;
  const Value::Data& y = *b.d_;
  // Class and shape count: a double 1 differs from an int8 1, and 0x0 differs from 1x0.
  if (x.cls != y.cls || x.dims != y.dims) return false;
  switch (x.cls) {
    case ClassId::Double: {
      // A complex value whose imaginary part is all zeros is not equal to the real one.
      if (x.im.empty() != y.im.empty()) return false;
      for (std::size_t i = 0; i < x.re.size(); ++i)
        if (!same_double(x.re[i], y.re[i])) return false;
      for (std::size_t i = 0; i < x.im.size(); ++i)
        if (!same_double(x.im[i], y.im[i])) return false;
      return true;
    }
    // Compared as numbers, not bytes, so that NaN equals NaN and 0 equals -0 as they do for
    // doubles.
    case ClassId::Single:
      for (std::size_t i = 0; i < x.numel(); ++i)
        if (!same_double(a[i], b[i])) return false;
      return true;
    case ClassId::Char: return x.chars == y.chars;
    case ClassId::Cell: return x.items == y.items;
    // The order of the fields counts. Items are compared with this same operator, so nested values
    // are compared to their full depth.
    case ClassId::Struct: return x.fields == y.fields && x.items == y.items;
    default: {
      // Empty arrays may hold no storage at all: memcmp must not see their null pointers.
      const std::size_t n = x.numel() * class_element_size(x.cls);
      return n == 0 || std::memcmp(x.bytes(), y.bytes(), n) == 0;
    }
  }
}

// --- display ---------------------------------------------------------------------------------

namespace {

std::string dims_text(const Dims& d) {
  std::string s;
  for (std::size_t i = 0; i < d.size(); ++i) s += (i ? "x" : "") + std::to_string(d[i]);
  return s;
}

// Writes no decimals for integers and four otherwise, so 2.5 gives "2.5000". The buffer fits the
// longest case: 309 digits, a sign, a point and four decimals.
std::string number_text(double v, bool integers) {
  // to_chars ignores the process locale: the display always uses a decimal point.
  char buf[400];
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, integers ? 0 : 4);
  return std::string(buf, r.ptr);
}

// One-line form for a cell item or a field. Text of one row and real scalars show their contents,
// an empty double shows [], and the rest show shape and class, such as [2x3 double] or [0x0 cell].
std::string short_text(const Value& v) {
  if (v.is_char() && v.rows() <= 1) return "'" + v.str() + "'";
  if ((v.is_numeric() || v.is_logical()) && v.numel() == 1 && !v.is_complex()) {
    const double x = v.scalar();
    return number_text(x, x == std::round(x) || !std::isfinite(x));
  }
  if (v.isempty() && v.is_double()) return "[]";
  return "[" + dims_text(v.dims()) + " " + v.class_name() + "]";
}

}  // namespace

namespace {

// Limits cells and numbers in debug_text. Text is written whole, and struct arrays have a smaller
// limit of their own.
constexpr std::size_t kDebugElements = 24;

// Every digit a double needs to come back the same.
std::string exact_text(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

}  // namespace

// Gives class, shape and contents, such as "double 1x2 [1 2]". Cells and structs call it again for
// what they hold.
std::string debug_text(const Value& v) {
  const std::string head = std::string(v.class_name()) + " " + dims_text(v.dims()) + " ";
  const std::size_t n = std::min(v.numel(), kDebugElements);
  const std::string more = v.numel() > n ? " ...]" : "]";
  // Text of one row or none is shown without its shape, so 0x0 and 1x0 look alike here although
  // they are not equal.
  if (v.is_char() && v.rows() <= 1) return "char '" + v.str() + "'";
  if (v.is_char()) {
    std::string s = head + "[";
    for (std::size_t r = 0; r < v.rows(); ++r) s += (r ? "; '" : "'") + v.row_str(r) + "'";
    return s + "]";
  }
  if (v.is_cell()) {
    std::string s = head + "{";
    for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + debug_text(v.cell_at(i));
    return s + (v.numel() > n ? ", ...}" : "}");
  }
  if (v.is_struct()) {
    std::string s = head + "{";
    const std::size_t elements = std::min<std::size_t>(v.numel(), 4);
    for (std::size_t e = 0; e < elements; ++e) {
      s += e ? "; " : "";
      for (std::size_t f = 0; f < v.field_names().size(); ++f)
        s += (f ? ", " : "") + v.field_names()[f] + ": " +
             debug_text(v.field(v.field_names()[f], e));
    }
    return s + (v.numel() > elements ? "; ...}" : "}");
  }
  std::string s = head + "[";
  // All numbers pass through double, so large 64-bit integers show rounded: the int64 maximum
  // prints as 9.2233720368547758e+18.
  const std::vector<double> re = v.to_doubles();
  const std::vector<double> im = v.is_complex() ? v.imag_doubles() : std::vector<double>();
  for (std::size_t i = 0; i < n; ++i) {
    s += (i ? " " : "") + exact_text(re[i]);
    // The sign also joins the two parts, so the number after it is written without its own: 3 and
    // -4 give 3-4i.
    if (!im.empty()) s += (im[i] < 0 ? "-" : "+") + exact_text(std::abs(im[i])) + "i";
  }
  return s + more;
}

// This is the signature GoogleTest looks for in a type's own namespace when it prints a value.
void PrintTo(const Value& v, std::ostream* os) {
  *os << debug_text(v);
}

// Structs, cells and text are handled first, each with its own return, so the code after them
// deals with numeric and logical values alone.
std::string Value::display(std::string_view name) const {
  std::ostringstream os;
  const std::string n(name);
  if (is_struct()) {
    // A single struct lists each field with its value in short form; an array of them shows only
    // its shape and the field names.
    if (numel() == 1) {
      os << n << " = \n\n";
      for (const auto& f : field_names()) os << "    " << f << ": " << short_text(field(f)) << "\n";
      os << "\n";
    } else {
      os << n << " = \n\n" << dims_text(dims()) << " struct array with fields:\n\n";
      for (const auto& f : field_names()) os << "    " << f << "\n";
      os << "\n";
    }
    return os.str();
  }
  if (is_cell()) {
    os << n << " = \n\n";
    for (std::size_t i = 0; i < numel(); ++i) os << "    " << short_text(cell_at(i)) << "\n";
    os << "\n";
    return os.str();
  }
  if (is_char()) {
    os << n << " = \n\n";
    for (std::size_t r = 0; r < rows(); ++r) os << row_str(r) << "\n";
    os << "\n";
    return os.str();
  }
  // Reached only by numeric and logical values, and each empty one shows as [] whatever its shape.
  if (isempty()) {
    os << n << " = \n\n     []\n\n";
    return os.str();
  }
  // One format serves the whole array: [1 2.5] shows as 1.0000 and 2.5000. NaN and Inf have no
  // decimals and do not count.
  bool integers = true;
  for (std::size_t i = 0; i < numel(); ++i) {
    const double x = (*this)[i];
    if (std::isfinite(x) && x != std::round(x)) integers = false;
  }
  os << n << " = \n\n";
  for (std::size_t r = 0; r < rows(); ++r) {
    // cols() takes in the higher dimensions, so a 2x2x2 array prints as two rows of four.
    for (std::size_t c = 0; c < cols(); ++c) {
      std::string t = number_text(at(r, c), integers);
      if (is_complex()) {
        const double im = d_->im[r + c * rows()];
        t += (im < 0 ? " - " : " + ") + number_text(std::fabs(im), integers) + "i";
      }
      // Aligns to the right in ten places: "1.0000" gets four blanks before it. Text of ten
      // characters or more gets one blank, so that neighbours never run together.
      os << std::string(t.size() < 10 ? 10 - t.size() : 1, ' ') << t;
    }
    os << "\n";
  }
  os << "\n";
  return os.str();
}

// A cell gives one string for each item and text one for each row. Other classes give an empty
// list and do not throw, so the caller cannot tell them from an empty cell.
std::vector<std::string> to_strings(const Value& v) {
  if (v.is_cell()) return v.cellstr_items();
  std::vector<std::string> out;
  if (v.is_char())
    for (std::size_t r = 0; r < v.rows(); ++r) out.push_back(v.row_str(r));
  return out;
}

}  // namespace rt
