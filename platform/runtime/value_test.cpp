#include "platform/runtime/value.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/matrix.hpp"

namespace {

TEST(Value, EmptyDoubleAndEmptyCharAreDifferent) {
  const rt::Value d, c = rt::Value::empty_string(), s("");
  EXPECT_TRUE(d.is_double());
  EXPECT_TRUE(c.is_char());
  EXPECT_EQ(c, s);
  EXPECT_NE(d, c);
  EXPECT_EQ(d.dims(), (rt::Dims{0, 0}));
  EXPECT_NE(rt::Value::zeros({1, 0}), d);
  EXPECT_NE(rt::Value::zeros({0, 3}), d);
}

TEST(Value, TextRoundTripsThroughUtf16) {
  for (const char* s : {"Hanoï", "Liège", "°",
                        "a\xF0\x9F\x98\x80"
                        "b"}) {
    const rt::Value v(s);
    EXPECT_EQ(v.str(), s);
    EXPECT_EQ(v.rows(), 1u);
  }
  EXPECT_EQ(rt::Value("Liège").cols(), 5u);
  const rt::Value m = rt::Value::char_rows({"ab", "cde"});
  EXPECT_EQ(m.dims(), (rt::Dims{2, 3}));
  EXPECT_EQ(m.row_str(0), "ab ");
  EXPECT_EQ(m.row_str(1), "cde");
}

TEST(Value, CopiesShareUntilWritten) {
  rt::Value a = rt::Value::row({1, 2, 3});
  rt::Value b = a;
  EXPECT_EQ(a.data(), b.data());
  b.mutable_data()[0] = 9;
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(b[0], 9);
}

// A table taken off a value is its very storage only when nothing else holds it: a copy
// still sharing it keeps its elements.
TEST(Value, TakenDoublesAreTheStorageOnlyOfAnUnsharedValue) {
  rt::Value a = rt::Value::row({1, 2, 3});
  const double* at = a.data();
  rt::Value b = a;
  std::vector<double> shared = std::move(b).take_doubles();
  EXPECT_NE(shared.data(), at);
  EXPECT_TRUE(b.isempty());
  shared[0] = 9;
  EXPECT_EQ(a, rt::Value::row({1, 2, 3}));
  const std::vector<double> alone = std::move(a).take_doubles();
  EXPECT_EQ(alone.data(), at);
  EXPECT_EQ(alone, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(rt::Value(rt::Value::logical(true)).take_doubles(), std::vector<double>{1});
  // Storage to be written over is given only when it is the value's alone: a shared table is
  // neither copied nor changed.
  rt::Value c = rt::Value::row({4, 5});
  const double* cat = c.data();
  rt::Value d = c;
  EXPECT_TRUE(std::move(d).take_storage().empty());
  EXPECT_TRUE(d.isempty());
  EXPECT_EQ(c, rt::Value::row({4, 5}));
  EXPECT_EQ(std::move(c).take_storage().data(), cat);
  EXPECT_TRUE(rt::Value("text").take_storage().empty());
}

TEST(Value, StructFieldsKeepTheirOrderAcrossElements) {
  rt::Value s = rt::Value::struct_array({1, 2});
  s.set_field("b", rt::Value("text"), 0);
  s.set_field("a", rt::Value(3.0), 1);
  EXPECT_EQ(s.field_names(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(s.field("b", 0).str(), "text");
  EXPECT_TRUE(s.field("a", 0).isempty());
  EXPECT_EQ(s.field("a", 1).scalar(), 3.0);
  s.remove_field("b");
  EXPECT_EQ(s.field_names(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(s.field("a", 1).scalar(), 3.0);
  EXPECT_THROW(s.field("zz"), std::out_of_range);
  EXPECT_EQ(rt::Value::structure().field_names().size(), 0u);
}

// Structs of many fields find their fields by name through an index: it must follow every
// change of the names, in one element and in several.
TEST(Value, ManyFieldsAreFoundByNameThroughAddsAndRemovals) {
  for (const std::size_t elements : {1u, 3u}) {
    rt::Value s = rt::Value::struct_array({1, elements});
    std::vector<std::string> names;
    for (int k = 0; k < 40; ++k) {
      names.push_back("f" + std::to_string(k));
      s.set_field(names.back(), rt::Value(double(k)), elements - 1);
    }
    for (const char* gone : {"f0", "f20", "f39"}) {
      s.remove_field(gone);
      names.erase(std::find(names.begin(), names.end(), gone));
    }
    s.add_field("f20");
    names.push_back("f20");
    const rt::Value copy = s;
    s.set_field("f21", rt::Value("changed"), 0);
    EXPECT_EQ(s.field_names(), names) << elements;
    for (const std::string& f : names) {
      EXPECT_EQ(copy.field(f, elements - 1),
                f == "f20" ? rt::Value() : rt::Value(std::stod(f.substr(1))))
          << f << " of " << elements;
      EXPECT_TRUE(copy.field(f, 0).isempty() || elements == 1) << f;
    }
    EXPECT_EQ(s.field("f21").str(), "changed");
    EXPECT_FALSE(s.has_field("f0"));
    EXPECT_FALSE(s.has_field("f39"));
  }
}

// A name given twice when a struct is made names one field, where it first comes.
TEST(Value, StructArrayWithARepeatedNameHasOneFieldOfIt) {
  for (const std::size_t extra : {0u, 20u}) {
    std::vector<std::string> names = {"a", "b", "a"};
    for (std::size_t k = 0; k < extra; ++k) names.push_back("x" + std::to_string(k));
    names.push_back("b");
    rt::Value s = rt::Value::struct_array({2, 1}, names);
    EXPECT_EQ(s.field_names().size(), names.size() - 2) << extra;
    EXPECT_EQ(s.field_names()[0], "a");
    EXPECT_EQ(s.field_names()[1], "b");
    s.set_field("a", rt::Value(2.0), 1);
    EXPECT_EQ(s.field("a", 1).scalar(), 2.0);
    EXPECT_TRUE(s.field(s.field_names().back(), 1).isempty());
  }
}

// Empty values share their data: changing one leaves every other as it was.
TEST(Value, AChangedEmptyValueLeavesTheOthersEmpty) {
  rt::Value cells = rt::Value::cell(1, 3);
  cells.cell_ref(1) = rt::Value::structure();
  cells.cell_ref(1).set_field("a", rt::Value(1.0));
  rt::Value e;
  e.mutable_imag();
  EXPECT_TRUE(cells.cell_at(0).isempty());
  EXPECT_TRUE(cells.cell_at(2).is_double());
  EXPECT_FALSE(rt::Value().is_complex());
  EXPECT_EQ(rt::Value(), rt::Value::zeros({0, 0}));
}

TEST(Value, IntegerClassesSaturateAndRoundHalfAway) {
  rt::Value v = rt::Value::zeros({1, 4}, rt::ClassId::UInt8);
  const double in[] = {300, -5, 2.5, std::nan("")};
  const double out[] = {255, 0, 3, 0};
  for (int i = 0; i < 4; ++i) v.set(i, in[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], out[i]) << i;
  rt::Value w = rt::Value::zeros({1, 1}, rt::ClassId::Int8);
  w.set(0, -2.5);
  EXPECT_EQ(w[0], -3);
}

TEST(Value, NdShapesAndEqualityWithNaN) {
  const rt::Value img = rt::Value::zeros({16, 16, 3}, rt::ClassId::UInt8);
  EXPECT_EQ(img.ndims(), 3u);
  EXPECT_EQ(img.numel(), 768u);
  EXPECT_EQ(rt::Value::zeros({2, 3, 1}).dims(), (rt::Dims{2, 3}));
  EXPECT_EQ(rt::Value::row({NAN, 1}), rt::Value::row({NAN, 1}));
  EXPECT_NE(rt::Value::row({1, 2}), rt::Value::column({1, 2}));
  const rt::Value c = rt::Value::complex_array({1, 1}, {1}, {2});
  EXPECT_TRUE(c.is_complex());
  EXPECT_EQ(c.complex_at(0), std::complex<double>(1, 2));
}

TEST(RuntimeError, TooManyInputsMessage) {
  EXPECT_EQ(rt::too_many_arguments_message("gnomara", 2),
            "Run-time Error: File: gnomara Line: 1 Column: 1 The function \"gnomara\" was "
            "called with more than the declared number of inputs (2).");
  EXPECT_EQ(rt::too_many_arguments_message("stl/InitSTL", 1, rt::ArgKind::Outputs, 72),
            "Run-time Error: File: stl/InitSTL Line: 72 Column: 1 The function "
            "\"stl/InitSTL\" was called with more than the declared number of outputs (1).");
}

TEST(Value, EmptyArraysOfEveryClassCompareEqual) {
  for (rt::ClassId c :
       {rt::ClassId::Int8, rt::ClassId::UInt8, rt::ClassId::Int16, rt::ClassId::UInt16,
        rt::ClassId::Int32, rt::ClassId::UInt32, rt::ClassId::Int64, rt::ClassId::UInt64,
        rt::ClassId::Logical, rt::ClassId::Single, rt::ClassId::Double}) {
    EXPECT_TRUE(rt::Value::zeros({0, 0}, c) == rt::Value::zeros({0, 0}, c)) << int(c);
    EXPECT_TRUE(rt::Value::zeros({1, 0}, c) == rt::Value::zeros({1, 0}, c)) << int(c);
    EXPECT_FALSE(rt::Value::zeros({0, 0}, c) == rt::Value::zeros({1, 0}, c)) << int(c);
  }
}

}  // namespace

namespace {

// What a failing comparison of values prints.
TEST(ValueDebugText, ClassSizeAndElementsAtFullPrecision) {
  rt::Value s = rt::Value::structure();
  s.set_field("Name", rt::Value("x"));
  s.set_field("Size", rt::Value(12.0));
  std::vector<double> many(30);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = double(i);
  struct Case {
    rt::Value v;
    const char* text;
  };
  const Case cases[] = {
      {rt::Value::row({1, 2.5, std::nan("")}), "double 1x3 [1 2.5 nan]"},
      {rt::Value(0.1), "double 1x1 [0.10000000000000001]"},
      {rt::Value(), "double 0x0 []"},
      {rt::Value("abc"), "char 'abc'"},
      {rt::Value::empty_string(), "char ''"},
      {rt::Value::char_rows({"ab", "c"}), "char 2x2 ['ab'; 'c ']"},
      {rt::Value::logical(true), "logical 1x1 [1]"},
      {rt::Value::cell_row({rt::Value("a"), rt::Value(2.0)}),
       "cell 1x2 {char 'a', double 1x1 [2]}"},
      {s, "struct 1x1 {Name: char 'x', Size: double 1x1 [12]}"},
      {rt::Value::row(many).reshaped({1, 30}),
       "double 1x30 [0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 ...]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rt::debug_text(c.v), c.text);
    EXPECT_EQ(::testing::PrintToString(c.v), c.text);
  }
}

}  // namespace

namespace {

TEST(ValueMatrix, TakingOverATableGivesTheSameValueAsCopyingIt) {
  const std::vector<double> t = {1, 2, 3, 4, 5, 6};
  std::vector<double> moved = t;
  EXPECT_EQ(rt::Value::matrix(2, 3, std::move(moved)), rt::Value::matrix(2, 3, t));
  EXPECT_EQ(rt::Value::matrix(0, 3, std::vector<double>{}).dims(), (rt::Dims{0, 3}));
  EXPECT_THROW(rt::Value::matrix(2, 2, std::vector<double>{1, 2, 3}), std::invalid_argument);
}

}  // namespace

// Rows added below a table and rows cut off give what building the table whole gives, for
// tables of one and of several columns, from empty; a copy made before keeps what it held,
// and a table nothing else shares is changed where it is kept.
TEST(ValueRows, RowsAddedAndCutGiveTheTableMadeWhole) {
  // Row r of a 3-column table: r, 10 r, 100 r.
  const auto table = [](std::size_t first, std::size_t n, std::size_t cols) {
    std::vector<double> d(n * cols);
    for (std::size_t j = 0; j < cols; ++j)
      for (std::size_t r = 0; r < n; ++r) d[r + j * n] = double(first + r) * std::pow(10.0, j);
    return rt::Value::matrix(n, cols, d);
  };
  struct Case {
    std::size_t cols;
    std::vector<std::size_t> added;  // rows added, one batch after the other
    std::size_t kept;                // then cut to this many
  };
  for (const Case& c :
       {Case{1, {3, 1, 5}, 4}, {3, {2, 2, 7, 1}, 5}, {3, {1}, 0}, {10, {4, 4}, 8}, {3, {6}, 2}}) {
    rt::Value t;
    std::size_t n = 0;
    for (std::size_t k : c.added) {
      const rt::Value before = t;
      t.append_rows(table(n, k, c.cols));
      EXPECT_EQ(before, n == 0 ? rt::Value() : table(0, n, c.cols)) << "a copy keeps its rows";
      n += k;
      ASSERT_EQ(t, table(0, n, c.cols)) << c.cols << " columns, " << n << " rows";
    }
    const rt::Value before = t;
    t.keep_rows(c.kept);
    EXPECT_EQ(t, table(0, c.kept, c.cols)) << c.cols << " columns cut to " << c.kept;
    EXPECT_EQ(before, table(0, n, c.cols));
  }
  rt::Value alone = table(0, 300, 3);
  const double* kept = alone.data();
  alone.keep_rows(100);
  alone.append_rows(table(100, 150, 3));  // within the room the cut rows left
  EXPECT_EQ(alone.data(), kept) << "changed where it is kept";
  EXPECT_EQ(alone, table(0, 250, 3));
  EXPECT_THROW(alone.append_rows(table(0, 1, 2)), std::invalid_argument);
  EXPECT_THROW(alone.keep_rows(251), std::invalid_argument);
}

// A view reads a double table where the value keeps it; other classes and shapes are refused
// rather than read as doubles.
TEST(ValueMatrix, AViewReadsADoubleTableWhereItIsKept) {
  const rt::Value v = rt::Value::matrix(2, 3, std::vector<double>{1, 2, 3, 4, 5, 6});
  const rt::MatrixView m = rt::MatrixView::of(v);
  EXPECT_EQ(m.data, v.data());
  EXPECT_EQ(m(1, 2), 6);
  EXPECT_EQ(m.copy(), rt::Matrix::from_value(v));
  EXPECT_TRUE(rt::MatrixView::of(rt::Value::empty()).empty());
  rt::Value complex = rt::Value::row({1, 2});
  complex.mutable_imag()[0] = 1;
  for (const rt::Value& bad :
       {rt::Value::typed(rt::ClassId::Int32, {1, 2}, std::vector<std::int32_t>{1, 2}),
        rt::Value("ab"), complex, rt::Value::cell(1, 1)})
    EXPECT_THROW(rt::MatrixView::of(bad), std::invalid_argument) << rt::debug_text(bad);
}

// A table made over storage keeps that storage when it has room, whatever size it takes.
TEST(ValueMatrix, ATableOverStorageKeepsItsPages) {
  std::vector<double> storage(12, 7.0);
  const double* at = storage.data();
  rt::Matrix m = rt::Matrix::over(std::move(storage), 2, 3);
  EXPECT_EQ(m.data.data(), at);
  EXPECT_EQ(m.numel(), 6u);
  EXPECT_EQ(m(1, 2), 7.0);
  m = rt::Matrix::over(std::move(m.data), 4, 3);
  EXPECT_EQ(m.data.data(), at);
  EXPECT_EQ(m.rows, 4u);
}
