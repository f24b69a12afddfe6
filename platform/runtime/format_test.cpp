/*
 * Checks the runtime's printf-style output, number parsing and text helpers against literal
 * expected results. Most tests walk a table of cases and stream the input into the assertion, so a
 * failure names its row. Formatting is tested first as returned text, then through a real file,
 * and again under a locale with a decimal comma. The parsing tests set the lenient reader
 * str2num1, which stops at the first thing that is no number, against str2num, which takes or
 * refuses the text as a whole. The finite variants refuse more still: a single NaN or infinity is
 * enough.
 */
#include "platform/runtime/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/testdata/french_locale.hpp"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// One sprintf call and its expected text. A doubled backslash in a format reaches sprintf as
// backslash and letter, which sprintf itself must expand; a single \n is already a newline when it
// arrives.
struct PrintCase {
  const char* format;
  std::vector<rt::Value> args;
  const char* text;
};

const std::vector<PrintCase>& print_cases() {
  // Built at the first call and kept to the end of the program, so the returned reference stays
  // valid. Some rows differ by one rule only: -0.0 keeps its sign under %g but prints as 0 under
  // %d. When %5.1d falls back to %e it keeps its precision, giving 2.5e+00, which at seven
  // characters overruns the width of 5. Inf under %5.1f keeps the width and ignores the precision.
  // A star takes its number from the data first, so {5, 42} prints 42 in five columns.
  static const std::vector<PrintCase> cases{
      {"%i", {2.5}, "2.500000e+00"},  // an integer conversion of a non-integer prints as %e
      {"%d", {-0.125}, "-1.250000e-01"},
      {"%5.1d|", {2.5}, "2.5e+00|"},
      {"%02i", {5}, "05"},
      {"%02i:%02i", {7, 5}, "07:05"},
      {"%04i", {12}, "0012"},
      {"%8.2f", {3.14159}, "    3.14"},
      {"%-8.2f|", {3.14159}, "3.14    |"},
      {"%+d", {5}, "+5"},
      {"% d", {5}, " 5"},
      {"%g", {1e6}, "1e+06"},
      {"%g", {0.0001}, "0.0001"},
      {"%g", {-0.0}, "-0"},
      {"%g", {123456}, "123456"},
      {"%g", {1e-5}, "1e-05"},
      {"%d", {-0.0}, "0"},
      {"%i", {1e10}, "10000000000"},
      {"%d", {1e20}, "100000000000000000000"},
      {"%e", {12345.678}, "1.234568e+04"},
      {"%E", {0.5}, "5.000000E-01"},
      {"%x %X %o", {255, 255, 8}, "ff FF 10"},
      {"%u", {-3}, "-3.000000e+00"},
      {"%d", {NaN}, "NaN"},
      {"%5.1f|", {Inf}, "  Inf|"},
      {"%-5f|", {-Inf}, "-Inf |"},
      {"%g", {NaN}, "NaN"},
      {"%s", {"abc"}, "abc"},
      {"[%5s]", {"ab"}, "[   ab]"},
      {"[%-5s]", {"ab"}, "[ab   ]"},
      {"%.3s", {"abcdef"}, "abc"},
      {"%s", {65}, "A"},              // an integer printed as text is a character code
      {"%s", {2.5}, "2.500000e+00"},  // a non-integer is not
      {"%c", {"é"}, "é"},
      {"%c-", {"abc"}, "a-b-c-"},
      {"%d", {"AB"}, "6566"},  // a numeric conversion takes a text one character at a time
      {"%d %s\n", {1, "ab"}, "1 ab\n"},
      {"%s: %s", {"Key", "Value"}, "Key: Value"},
      {"%d,", {rt::Value::row({1, 2, 3})}, "1,2,3,"},  // the format is recycled
      {"%d and %d\n", {1, 2, 3}, "1 and 2\n3 and "},   // and stops where data ends
      {"(%d,%d) ", {rt::Value::matrix(2, 2, {1, 2, 3, 4})}, "(1,2) (3,4) "},  // column-major
      {"x%dy", {}, "xy"},  // without data, conversions print nothing
      {"%d", {rt::Value()}, ""},
      {"a%db", {rt::Value()}, "ab"},
      {"no conversion", {1, 2}, "no conversion"},
      {"100%%", {}, "100%"},
      {"a\\tb\\n", {}, "a\tb\n"},
      {"back\\\\slash", {}, "back\\slash"},
      {"%*d|", {5, 42}, "   42|"},
      {"%-*d|", {4, 7}, "7   |"},
      {"%.*f", {2, 3.14159}, "3.14"},
      {"%5.3q", {1}, "%5.3q"},  // not a conversion: kept as written
      {"%d", {true}, "1"},
      {"%s", {rt::Value::typed<std::int32_t>(rt::ClassId::Int32, {1, 2}, {72, 105})}, "Hi"},
  };
  return cases;
}

TEST(Format, SprintfTable) {
  for (const PrintCase& c : print_cases())
    EXPECT_EQ(rt::sprintf(c.format, c.args), c.text) << c.format;
}

// An empty value prints as nothing in the table above; a cell or a structure must throw instead of
// dropping out of the text.
TEST(Format, SprintfRefusesCellsAndStructs) {
  EXPECT_THROW(rt::sprintf("%d", {rt::Value::cell(1, 1)}), rt::RuntimeError);
  EXPECT_THROW(rt::sprintf("%d", {rt::Value::structure()}), rt::RuntimeError);
}

TEST(Format, FprintfWritesTheSameText) {
  const std::filesystem::path file = rt::sys::temp_name("fprintf", ".txt");
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The result is the count of bytes written: "3;" is 2, 0.50 in five columns is 5, and the
  // expanded \r\n is 2, together 9.
  EXPECT_EQ(rt::fprintf(f, "%d;%5.2f\\r\\n", {3, 0.5}), 9u);
  // Closing flushes the buffered text; a reader opened before that could find the file still
  // empty.
  std::fclose(f);
  std::FILE* in = std::fopen(file.c_str(), "r");
  char buf[32] = {};
  // The buffer is larger than the 9 bytes expected, so surplus output would show in n and fail the
  // comparison.
  const std::size_t n = std::fread(buf, 1, sizeof buf, in);
  std::fclose(in);
  EXPECT_EQ(std::string(buf, n), "3; 0.50\r\n");
}

TEST(Format, NumbersStayInTheCLocaleUnderACommaLocale) {
  // Declared first so that it outlives the calls below, which must run while the French locale is
  // in force.
  rt::testing::FrenchLocale french;
  if (!french.active()) GTEST_SKIP() << "no French locale on this system";
  char probe[16];
  // The C library's own output must show the comma. Without this proof the checks below would also
  // pass in the C locale and tell nothing.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_STREQ(probe, "0,5") << "the locale switch did not take effect";
  EXPECT_EQ(rt::sprintf("%8.2f|%g|%e", {3.14159, 0.25, 1.5}), "    3.14|0.25|1.500000e+00");
  EXPECT_EQ(rt::num2str(2.5), "2.5");
  // A parser that follows the locale would stop at the point and read 1 from "1.5".
  EXPECT_EQ(rt::str2num1("1.5 2.25"), (std::vector<double>{1.5, 2.25}));
  const rt::Str2Num s = rt::str2num("0.5*3");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.values, std::vector<double>{1.5});
}

TEST(Format, Num2str) {
  struct Case {
    double x;
    const char* text;
  };
  // The default precision follows the size of the number: 3.14159265 keeps five significant digits
  // and 1234.56789 eight, which leaves four decimals in both. It is not a fixed four decimals, as
  // 0.001234 keeps six.
  for (const Case& c : {Case{3, "3"},
                        {-12, "-12"},
                        {-0.0, "0"},
                        {3.14159265, "3.1416"},
                        {123.456, "123.456"},
                        {0.5, "0.5"},
                        {1234.56789, "1234.5679"},
                        {0.001234, "0.001234"},
                        {NaN, "NaN"},
                        {Inf, "Inf"},
                        {-Inf, "-Inf"},
                        {1e20, "100000000000000000000"}})
    EXPECT_EQ(rt::num2str(c.x), c.text) << c.x;
  // A number as second argument counts significant digits, not decimals; a text there is a format.
  EXPECT_EQ(rt::num2str(3.14159265, 3), "3.14");
  EXPECT_EQ(rt::num2str(2.5, "%6.2f"), "  2.50");
  // The columns share one width, the widest number plus two blanks, and the leading blanks are
  // dropped. Here that is 5: 10 gets three blanks before it and 100 gets two.
  EXPECT_EQ(rt::num2str(std::vector<double>{1, 10, 100}), "1   10  100");
  EXPECT_EQ(rt::num2str(std::vector<double>{1, -2}), "1  -2");
  EXPECT_EQ(rt::num2str(std::vector<double>{}), "");
}

TEST(Format, Str2num1ReadsLeadingNumbersOnly) {
  EXPECT_EQ(rt::str2num1("45 30"), (std::vector<double>{45, 30}));
  // Reading ends for good at the x, so the 4 after it is not found.
  EXPECT_EQ(rt::str2num1("  -1.5e2\t+3 x 4"), (std::vector<double>{-150, 3}));
  EXPECT_EQ(rt::str2num1("12abc"), (std::vector<double>{12}));
  EXPECT_TRUE(rt::str2num1("exit").empty());
  EXPECT_TRUE(rt::str2num1("").empty());
  EXPECT_EQ(rt::str2num1("2*3"), (std::vector<double>{2}));  // nothing is evaluated
  // The exponent without digits is left unread: 2e gives 2, then the e ends the reading before the
  // 3.
  EXPECT_EQ(rt::str2num1("-.5 1. 2e 3"), (std::vector<double>{-0.5, 1, 2}));
}

TEST(Format, HexadecimalTextIsNoNumber) {
  // The C library would read these as 16, 26, -16 and 8; typed values are decimal only.
  for (const char* text : {"0x10", "0X1A", "-0x10", "0x1p3", "  0x10 5"}) {
    // Not even the leading 0 may be kept, although "12abc" gives 12 above.
    EXPECT_TRUE(rt::str2num1(text).empty()) << text;
    EXPECT_FALSE(rt::str2num(text).ok) << text;
    EXPECT_FALSE(rt::firstfinite(text)) << text;
  }
  EXPECT_EQ(rt::str2num1("5 0x10"), (std::vector<double>{5}));
  // A leading zero does not mean octal: 010 is ten.
  EXPECT_EQ(rt::str2num1("010 0.5x"), (std::vector<double>{10, 0.5}));
  EXPECT_EQ(rt::str2num1("Infinity -inf"), (std::vector<double>{INFINITY, -INFINITY}));
}

TEST(Format, Str2numAcceptsNumbersAndArithmeticOnly) {
  struct Case {
    const char* text;
    // Row by row, unlike the column-major data of rt::Value::matrix: "1 2; 3 4" gives 1, 2, 3, 4.
    std::vector<double> values;
    std::size_t rows, cols;
  };
  // Blanks decide what a sign means. With a blank before it and none after, it starts a new
  // element, so "1 -2" is two values; "1 - 2" and "1-2" subtract, and inside parentheses "1 -2"
  // does too. A newline ends a row as a semicolon does, one trailing comma is allowed, and blank
  // text is accepted as a 0 by 0 result.
  for (const Case& c : {Case{"45 30", {45, 30}, 1, 2},
                        {"2*3", {6}, 1, 1},
                        {"1,2", {1, 2}, 1, 2},
                        {" 12.5 ", {12.5}, 1, 1},
                        {"-3", {-3}, 1, 1},
                        {"1 -2", {1, -2}, 1, 2},
                        {"1 - 2", {-1}, 1, 1},
                        {"1-2", {-1}, 1, 1},
                        {"1 +2", {1, 2}, 1, 2},
                        {"(1 -2)", {-1}, 1, 1},
                        {"2 * -3", {-6}, 1, 1},
                        {"(1+2)*3/4", {2.25}, 1, 1},
                        {"1e3, 2.5E-1, .5", {1000, 0.25, 0.5}, 1, 3},
                        {"1 2; 3 4", {1, 2, 3, 4}, 2, 2},
                        {"1 2\n3 4", {1, 2, 3, 4}, 2, 2},
                        {"1,", {1}, 1, 1},
                        {"-Inf NaN", {-INFINITY, NAN}, 1, 2},
                        {"1/0", {INFINITY}, 1, 1},
                        {"--2", {2}, 1, 1},
                        {"", {}, 0, 0},
                        {"  ", {}, 0, 0}}) {
    const rt::Str2Num r = rt::str2num(c.text);
    EXPECT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.rows, c.rows) << c.text;
    EXPECT_EQ(r.cols, c.cols) << c.text;
    // Stops the test on a wrong count, since the loop below indexes both vectors by the expected
    // size.
    ASSERT_EQ(r.values.size(), c.values.size()) << c.text;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      // NaN is unequal to itself, so an equality check would fail on the right answer.
      if (std::isnan(c.values[i]))
        EXPECT_TRUE(std::isnan(r.values[i])) << c.text;
      else
        EXPECT_EQ(r.values[i], c.values[i]) << c.text;
    }
  }
  for (const char* bad :
       {"exit", "system('x')", "quit", "pi",    "2x",  "1(2)",    "1 2; 3", "(1",    "1)",
        "1 +",  "*2",          ",1",   "1,,2",  "1e",  "x=1",     "[1 2]",  "1;2 3", "2^3",
        "'a'",  "1..2",        ".",    "1 % 2", "!ls", "abs(-1)", "Inf(2)"}) {
    const rt::Str2Num r = rt::str2num(bad);
    EXPECT_FALSE(r.ok) << bad;
    // Numbers read before the refusal must not leak out: "1 2; 3" fails only at its short second
    // row.
    EXPECT_TRUE(r.values.empty()) << bad;
  }
  // Deep nesting is refused, not a stack overflow.
  EXPECT_FALSE(rt::str2num(std::string(100000, '(') + "1" + std::string(100000, ')')).ok);
  // Signs nest as parentheses do: two are accepted in "--2" above, this many are not.
  EXPECT_FALSE(rt::str2num(std::string(100000, '-') + "1").ok);
}

TEST(Format, Str2NumFiniteRefusesEveryValueThatIsNoFiniteNumber) {
  struct Case {
    const char* text;
    std::optional<double> first;
  };
  // A finite first value does not save the rest, as "12, NaN" shows. Overflow counts as infinite
  // both while reading, 1e999, and while computing, 1e308*10.
  for (const Case& c : {Case{"12.5", 12.5},
                        {"2*3, 4", 6},
                        {"-1e300", -1e300},
                        {"NaN", std::nullopt},
                        {"nan", std::nullopt},
                        {"0/0", std::nullopt},
                        {"Inf", std::nullopt},
                        {"-Inf", std::nullopt},
                        {"1/0", std::nullopt},
                        {"1e999", std::nullopt},
                        {"1e308*10", std::nullopt},
                        {"12, NaN", std::nullopt},
                        {"1 2; 3 Inf", std::nullopt},
                        {"", std::nullopt},
                        {"exit", std::nullopt}}) {
    EXPECT_EQ(rt::firstfinite(c.text), c.first) << c.text;
    const rt::Str2Num r = rt::str2numfinite(c.text);
    // Empty text needs the second condition: str2num accepts it with no values, and so there is no
    // first number either.
    EXPECT_EQ(r.ok && !r.values.empty(), c.first.has_value()) << c.text;
    if (!c.first) {
      EXPECT_TRUE(r.values.empty()) << c.text;
    }
  }
  const rt::Str2Num m = rt::str2numfinite("1 2; 3 4");
  EXPECT_EQ(m.rows, 2u);
  EXPECT_EQ(m.cols, 2u);
  EXPECT_EQ(m.values, (std::vector<double>{1, 2, 3, 4}));
}

TEST(Format, TextHelpers) {
  EXPECT_EQ(rt::deblank("  ab c \t\n "), "  ab c");
  // The length is given because the text holds NUL bytes, at which a plain literal would end;
  // deblank strips them like trailing blanks.
  EXPECT_EQ(rt::deblank(std::string("ab\0\0", 4)), "ab");
  EXPECT_EQ(rt::strtrim(" \t ab c \n"), "ab c");
  EXPECT_EQ(rt::strtrim("   "), "");
  EXPECT_EQ(rt::strrep("a.b.c", ".", "::"), "a::b::c");
  // Matches are taken from the left and do not overlap: the first two letters become b, and the a
  // left over is too short to match.
  EXPECT_EQ(rt::strrep("aaa", "aa", "b"), "ba");
  // An empty pattern matches nothing and leaves the text alone.
  EXPECT_EQ(rt::strrep("abc", "", "x"), "abc");
  // Only ASCII letters change case; the accented letter passes through in both directions.
  EXPECT_EQ(rt::lower("MiXeD 1 É"), "mixed 1 É");
  EXPECT_EQ(rt::upper("MiXeD 1 é"), "MIXED 1 é");
}

TEST(Format, FilepartsAndFullfile) {
  struct Case {
    const char* file;
    const char* path;
    const char* name;
    const char* ext;
  };
  // The extension starts at the last dot and includes it, so b.c.mat splits into b.c and .mat, and
  // .hidden is all extension with no name. The slash before the name is dropped from the path
  // unless it is the root itself.
  for (const Case& c : {Case{"/a/b/model.gnomara", "/a/b", "model", ".gnomara"},
                        {"/a/b.c.mat", "/a", "b.c", ".mat"},
                        {"model", "", "model", ""},
                        {"/model", "/", "model", ""},
                        {"dir/", "dir", "", ""},
                        {".hidden", "", "", ".hidden"},
                        {"", "", "", ""}}) {
    const rt::FileParts p = rt::fileparts(c.file);
    EXPECT_EQ(p.path, c.path) << c.file;
    EXPECT_EQ(p.name, c.name) << c.file;
    EXPECT_EQ(p.ext, c.ext) << c.file;
  }
  EXPECT_EQ(rt::fullfile("a", "b", "c.txt"), "a/b/c.txt");
  // Slashes on both sides of a joint become one, and empty parts, as in the last case, add none.
  EXPECT_EQ(rt::fullfile("/a/", "/b"), "/a/b");
  EXPECT_EQ(rt::fullfile("/", "a"), "/a");
  EXPECT_EQ(rt::fullfile("", "a", ""), "a");
}

TEST(Format, Latin1KeepsOneBytePerCharacter) {
  // The input is UTF-8: the degree sign goes in as two bytes and comes out as one, and a character
  // beyond the range gives a single question mark however many bytes it took. The malformed input
  // is written as two literals because \xff would otherwise take the b as a further hexadecimal
  // digit.
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain;text", "plain;text"},
      {"45\u00b0 30' N", "45\xb0 30' N"},
      {"m\u00b2 \u00e9t\u00e9 \u00ff", "m\xb2 \xe9t\xe9 \xff"},
      {"\u20ac5 \U0001F600", "?5 ?"},  // beyond Latin-1
      {"a\xff"
       "b\xc3",
       "a?b?"},  // malformed and cut short
  };
  for (const auto& c : cases) EXPECT_EQ(rt::latin1(c.in), c.out) << c.in;
}

}  // namespace
