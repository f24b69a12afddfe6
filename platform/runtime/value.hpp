// The dynamic array value every part of the program passes around: numeric, logical and
// character matrices of any number of dimensions (column-major), cell arrays and struct
// arrays with ordered field names. Copies share their data until one of them is changed.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

enum class ClassId {
  Double, Single, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64,
  Logical, Char, Cell, Struct
};

// Name of a class as the platform prints it: "double", "uint8", "struct", ...
const char* class_name(ClassId c);
bool is_integer_class(ClassId c);

using Dims = std::vector<std::size_t>;  // always at least two entries, trailing 1s trimmed

class Value;

// UTF-8 <-> UTF-16 conversions (character arrays hold UTF-16 code units).
std::u16string utf8_to_utf16(std::string_view s);
std::string utf16_to_utf8(std::u16string_view s);

class Value {
 public:
  // [] : the 0x0 double.
  Value();
  // A real double scalar (graphics handles are doubles too).
  Value(double v);  // NOLINT(google-explicit-constructor): values read like numbers
  Value(int v) : Value(static_cast<double>(v)) {}
  Value(std::complex<double> v);
  // A 1xN char row from UTF-8 text; "" gives the 0x0 char ''.
  Value(const char* utf8);
  Value(const std::string& utf8);
  Value(std::string_view utf8);

  // --- factories -------------------------------------------------------------------------
  static Value empty() { return Value(); }
  static Value empty_string();                               // ''  (0x0 char)
  static Value zeros(const Dims& dims, ClassId c = ClassId::Double);
  static Value row(const std::vector<double>& v);            // 1xN double
  static Value column(const std::vector<double>& v);         // Nx1 double
  static Value matrix(std::size_t rows, std::size_t cols, const std::vector<double>& colmajor);
  // The same taking over the storage of `colmajor` (no copy of a large table).
  static Value matrix(std::size_t rows, std::size_t cols, std::vector<double>&& colmajor);
  static Value array(const Dims& dims, const std::vector<double>& colmajor);
  static Value complex_array(const Dims& dims, const std::vector<double>& re,
                             const std::vector<double>& im);
  static Value logical(bool b);
  static Value logical_array(const Dims& dims, const std::vector<bool>& v);
  template <class T>
  static Value typed(ClassId c, const Dims& dims, const std::vector<T>& v);  // exact storage
  static Value string(std::string_view utf8) { return Value(utf8); }
  static Value chars(const Dims& dims, const std::u16string& colmajor);
  // Char matrix with one row per string, padded with blanks (the platform's char()).
  static Value char_rows(const std::vector<std::string>& rows);
  static Value cell(std::size_t rows, std::size_t cols);
  static Value cell(const Dims& dims);
  static Value cell_row(const std::vector<Value>& items);     // 1xN cell
  static Value cell_column(const std::vector<Value>& items);  // Nx1 cell
  static Value cellstr(const std::vector<std::string>& items);  // Nx1 cell of strings
  static Value structure();                                    // 1x1 struct with no fields
  static Value struct_array(const Dims& dims, const std::vector<std::string>& fields = {});

  // --- shape and class -------------------------------------------------------------------
  ClassId class_id() const;
  const char* class_name() const { return rt::class_name(class_id()); }
  const Dims& dims() const;
  std::size_t rows() const { return dims()[0]; }
  std::size_t cols() const;  // product of every dimension after the first
  std::size_t ndims() const { return dims().size(); }
  std::size_t numel() const;
  bool isempty() const { return numel() == 0; }
  bool is_scalar() const { return numel() == 1; }
  bool is_vector() const;

  bool is_double() const { return class_id() == ClassId::Double; }
  bool is_numeric() const;  // double, single, integers
  bool is_logical() const { return class_id() == ClassId::Logical; }
  bool is_char() const { return class_id() == ClassId::Char; }
  bool is_cell() const { return class_id() == ClassId::Cell; }
  bool is_struct() const { return class_id() == ClassId::Struct; }
  bool is_complex() const;
  bool is_string() const { return is_char() && rows() <= 1; }

  Value reshaped(const Dims& dims) const;  // same elements, new shape (numel must match)
  // A real double matrix changed by rows where it is kept: a table that nothing else shares is
  // changed without a copy, and its storage grows in amortised steps, so that rows added one
  // object at a time cost the rows added and a move of the columns after the first.
  // [this; below]: `below` has this one's columns (or this one is empty).
  void append_rows(const Value& below);
  // The first n rows kept.
  void keep_rows(std::size_t n);

  // --- numeric access (numeric, logical and char values) ----------------------------------
  double scalar() const;                     // first element; throws when empty
  double operator[](std::size_t i) const;    // element i (linear index) as double
  double at(std::size_t r, std::size_t c) const { return (*this)[r + c * rows()]; }
  std::complex<double> complex_at(std::size_t i) const;
  std::vector<double> to_doubles() const;    // every element as double (real part)
  // The same, taking over the storage of a real double value that holds it alone (a table
  // taken off an object to be written over, without a copy); the value is left as [].
  std::vector<double> take_doubles() &&;
  // Only the storage of a real double value that holds it alone, to be written over (its
  // elements are not read): nothing when another value shares it, so no copy is made for
  // storage that would be overwritten anyway. The value is left as [] either way.
  std::vector<double> take_storage() &&;
  std::vector<double> imag_doubles() const;  // imaginary parts (zeros when real)
  // Direct storage of a double value (real part); throws for other classes.
  const double* data() const;
  double* mutable_data();
  double* mutable_imag();  // makes the value complex when it is not
  // Typed storage of an integer, single or logical value (logical is uint8).
  template <class T>
  const T* typed_data() const;
  template <class T>
  T* mutable_typed_data();
  // Raw bytes of a numeric or logical value's elements (class_element_size() each).
  const void* raw_data() const;
  void* mutable_raw_data();
  void set(std::size_t i, double v);  // converts to the value's class (saturating integers)

  // --- text ------------------------------------------------------------------------------
  std::string str() const;                 // all characters (column-major) as UTF-8
  std::string row_str(std::size_t r) const;  // one row of a char matrix, as UTF-8
  const std::u16string& chars() const;     // UTF-16 code units

  // --- cells -----------------------------------------------------------------------------
  const Value& cell_at(std::size_t i) const;
  Value& cell_ref(std::size_t i);  // detaches
  void set_cell(std::size_t i, Value v) { cell_ref(i) = std::move(v); }
  std::vector<std::string> cellstr_items() const;  // each cell's text

  // --- structs ---------------------------------------------------------------------------
  const std::vector<std::string>& field_names() const;
  bool has_field(std::string_view name) const;
  const Value& field(std::string_view name, std::size_t element = 0) const;  // throws if absent
  // The value of field number k (in field_names() order) of an element, without a name lookup.
  const Value& field_at(std::size_t k, std::size_t element) const;
  Value field_or(std::string_view name, const Value& fallback, std::size_t element = 0) const;
  Value& field_ref(std::string_view name, std::size_t element = 0);  // adds the field if absent
  void set_field(std::string_view name, Value v, std::size_t element = 0) {
    field_ref(name, element) = std::move(v);
  }
  void add_field(std::string_view name);  // [] in every element
  void remove_field(std::string_view name);
  Value struct_element(std::size_t element) const;  // 1x1 struct of one element

  // Deep comparison of class, shape, values (NaN equals NaN), field names and order.
  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

  // The platform's display text, as printed for "name = value".
  std::string display(std::string_view name = "ans") const;

  struct Data;
  explicit Value(std::shared_ptr<const Data> d) : d_(std::move(d)) {}

 private:
  Data& detach();
  // Whether this is a real double value whose storage no other value shares.
  bool holds_doubles_alone() const;
  std::shared_ptr<const Data> d_;
};

// A one-line text of a value for test failures: class, size and every element at full
// precision ("double 1x3 [1 2.5 NaN]", "char 'abc'", "cell 1x2 {'a', double 1x1 [2]}",
// "struct 1x1 {Name: char 'x'}"); long values are cut after their first elements.
std::string debug_text(const Value& v);
// GoogleTest finds this by name and prints values with it.
void PrintTo(const Value& v, std::ostream* os);

// Accessors that read the common shapes of values defensively.
std::vector<std::string> to_strings(const Value& v);  // cell of strings or char rows

}  // namespace rt

#include "platform/runtime/value_data.hpp"
