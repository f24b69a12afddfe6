// Storage behind rt::Value; included by value.hpp for its templates only.
#pragma once

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace rt {

std::size_t class_element_size(ClassId c);  // bytes of one element of a numeric/logical class

// Field names looked up by a string view without making a string of it.
struct FieldHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Value::Data {
  ClassId cls = ClassId::Double;
  Dims dims{0, 0};
  std::vector<double> re;             // double
  std::vector<double> im;             // double, complex only (same length as re)
  std::vector<std::uint64_t> raw;     // single, integers, logical (8-byte aligned bytes)
  std::u16string chars;               // char
  std::vector<Value> items;           // cell elements, or struct values (element-major)
  std::vector<std::string> fields;    // struct field names, in order
  // Position of each field name once a struct has more than a few fields (empty before):
  // a lookup in a struct of many fields is not a pass over all their names.
  std::unordered_map<std::string, std::size_t, FieldHash, std::equal_to<>> index;

  std::size_t numel() const {
    std::size_t n = 1;
    for (std::size_t d : dims) n *= d;
    return n;
  }
  void* bytes() { return raw.data(); }
  const void* bytes() const { return raw.data(); }
};

template <class T>
Value Value::typed(ClassId c, const Dims& dims, const std::vector<T>& v) {
  Value out = zeros(dims, c);
  if (class_element_size(c) != sizeof(T) || c == ClassId::Double)
    throw std::invalid_argument("rt::Value::typed: element type does not match the class");
  if (v.size() != out.numel()) throw std::invalid_argument("rt::Value::typed: size mismatch");
  if (!v.empty()) std::memcpy(out.mutable_typed_data<T>(), v.data(), v.size() * sizeof(T));
  return out;
}

template <class T>
const T* Value::typed_data() const {
  if (class_element_size(d_->cls) != sizeof(T) || d_->cls == ClassId::Double)
    throw std::logic_error("rt::Value::typed_data: wrong element type");
  return static_cast<const T*>(d_->bytes());
}

template <class T>
T* Value::mutable_typed_data() {
  if (class_element_size(d_->cls) != sizeof(T) || d_->cls == ClassId::Double)
    throw std::logic_error("rt::Value::mutable_typed_data: wrong element type");
  return static_cast<T*>(detach().bytes());
}

}  // namespace rt
