// The sample variables the MAT-file tests write and read, with the same values spelled as
// Octave expressions so that the independent reader and writer can check them.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/matfile.hpp"

namespace gn_test {

// The value and its Octave spelling are written by hand, so a change to one needs the same change
// to the other.
struct Sample {
  std::string name;
  rt::Value value;
  std::string octave;  // the same value as an Octave expression
};

// The names must stay distinct, as each becomes a variable of its own in sample_variables.
inline std::vector<Sample> matfile_samples() {
  using rt::ClassId;
  using rt::Value;
  std::vector<Sample> s;
  // Elements are given column by column: 1, 4 is the first column, so the rows read 1 2 3 and 4 5
  // 6.5.
  s.push_back({"d", Value::matrix(2, 3, {1, 4, 2, 5, 3, 6.5}), "[1 2 3; 4 5 6.5]"});
  s.push_back({"z", Value::complex_array({1, 2}, {1, 3}, {2, -4}), "[1+2i, 3-4i]"});
  s.push_back({"i8", Value::typed<std::int8_t>(ClassId::Int8, {1, 2}, {-128, 127}),
               "int8([-128 127])"});
  s.push_back({"u8", Value::typed<std::uint8_t>(ClassId::UInt8, {1, 2}, {0, 255}),
               "uint8([0 255])"});
  s.push_back({"i16", Value::typed<std::int16_t>(ClassId::Int16, {1, 2}, {-32768, 32767}),
               "int16([-32768 32767])"});
  s.push_back({"u16", Value::typed<std::uint16_t>(ClassId::UInt16, {2, 1}, {1, 65535}),
               "uint16([1; 65535])"});
  // The literal 2147483648 does not fit a 32-bit int, so the minimum is written as a subtraction.
  s.push_back({"i32", Value::typed<std::int32_t>(ClassId::Int32, {1, 2}, {-2147483647 - 1, 7}),
               "int32([-2147483648 7])"});
  s.push_back({"u32", Value::typed<std::uint32_t>(ClassId::UInt32, {1, 1}, {4294967295u}),
               "uint32(4294967295)"});
  // INT64_MAX has no exact double: a path through double would turn it into 9223372036854775808,
  // so this sample shows whether 64-bit integers stay integers.
  s.push_back({"i64", Value::typed<std::int64_t>(ClassId::Int64, {1, 2}, {-5, INT64_MAX}),
               "[int64(-5) intmax('int64')]"});
  s.push_back({"u64", Value::typed<std::uint64_t>(ClassId::UInt64, {1, 1}, {UINT64_MAX}),
               "intmax('uint64')"});
  s.push_back({"single1", Value::typed<float>(ClassId::Single, {1, 2}, {1.5f, -2.25f}),
               "single([1.5 -2.25])"});
  s.push_back({"b", Value::logical_array({1, 3}, {true, false, true}), "logical([1 0 1])"});
  s.push_back({"town", Value("Hanoï"), "'Hanoï'"});
  s.push_back({"city", Value("Liège"), "'Liège'"});
  s.push_back({"deg", Value("°"), "'°'"});
  s.push_back({"rows", Value::char_rows({"ab", "cd"}), "['ab'; 'cd']"});
  // This empty value and the three after it differ in class or dimensions alone. Values compare
  // equal only when both match, so each must come back with its own shape.
  s.push_back({"e", Value(), "[]"});
  s.push_back({"es", Value::empty_string(), "''"});
  s.push_back({"e03", Value::zeros({0, 3}), "zeros(0, 3)"});
  s.push_back({"e10", Value::zeros({1, 0}), "zeros(1, 0)"});
  {
    std::vector<std::uint8_t> px(16 * 16 * 3);
    // The period 251 does not divide the plane size of 256, so the planes differ: the second
    // starts with 256 % 251 = 5, not 0.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i % 251);
    s.push_back({"icon", Value::typed<std::uint8_t>(ClassId::UInt8, {16, 16, 3}, px),
                 "uint8(reshape(mod(0:767, 251), 16, 16, 3))"});
  }
  s.push_back({"nd", Value::array({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}),
               "reshape(1:8, 2, 2, 2)"});
  {
    Value inner = Value::cell_row({Value(2.0), Value::cell_row({Value("deep")})});
    s.push_back({"c", Value::cell_row({Value(1.0), Value("a"), inner}),
                 "{1, 'a', {2, {'deep'}}}"});
  }
  {
    // The same field holds text in one element and a number in the other, so its class cannot be
    // taken from the first element.
    Value sa = Value::struct_array({1, 2}, {"name", "value"});
    sa.set_field("name", Value("Paris"), 0);
    sa.set_field("value", Value(48.85), 0);
    sa.set_field("name", Value(12.0), 1);
    sa.set_field("value", Value("text"), 1);
    s.push_back({"sa", sa,
                 "struct('name', {'Paris', 12}, 'value', {48.85, 'text'})"});
  }
  s.push_back({"s0", Value::structure(), "struct()"});
  {
    // The fields are not in alphabetical order, and struct comparison heeds the order. In the
    // Octave text the empty cell is wrapped as {{}}, because a bare {} would make a struct array
    // without elements, as in "s00".
    Value o = Value::structure();
    o.set_field("zeta", Value(1.0));
    o.set_field("alpha", Value::cell(0, 0));
    o.set_field("mid", Value::structure());
    s.push_back({"order", o, "struct('zeta', 1, 'alpha', {{}}, 'mid', struct())"});
  }
  s.push_back({"s00", Value::struct_array({0, 0}, {"a"}), "struct('a', {})"});
  {
    // Field names of unequal lengths, the longest beyond one 8-byte word.
    Value sa = Value::struct_array({2, 2}, {"a_rather_long_field_name", "b"});
    // One item for each of the four elements, in column order. Field "b" is never set and stays
    // [].
    const std::vector<Value> items{Value(1.0), Value("b"), Value::cell(0, 0), Value()};
    for (std::size_t e = 0; e < items.size(); ++e) sa.set_field("a_rather_long_field_name", items[e], e);
    s.push_back({"sa22", sa,
                 "reshape(struct('a_rather_long_field_name', {1, 'b', {}, []}, 'b', []), 2, 2)"});
  }
  s.push_back({"cnd", Value::cell({1, 2, 2}), "cell(1, 2, 2)"});
  s.push_back({"bempty", Value::logical_array({0, 0}, {}), "logical([])"});
  return s;
}

// Keeps the order of matfile_samples and drops the Octave text.
inline rt::matfile::Variables sample_variables() {
  rt::matfile::Variables v;
  for (const auto& s : matfile_samples()) v.emplace_back(s.name, s.value);
  return v;
}

}  // namespace gn_test
