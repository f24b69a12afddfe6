/*
 * Turns numbers and text into each other, and edits strings and paths. For printing, a format is
 * parsed once into pieces, which are then applied to a stream of argument elements until it runs
 * dry; num2str builds its formats and goes through the same path. For reading, str2num1 takes
 * plain numbers from the front of a text, while NumberParser accepts a whole text of arithmetic or
 * refuses it, and both convert digits through read_number. Number printing and reading share one
 * "C" locale object, so the process locale does not change the decimal point.
 */
#include "platform/runtime/format.hpp"

#include <locale.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "platform/runtime/errors.hpp"

namespace rt {

namespace {
// Made on the first call and kept for the life of the process, since the scopes and strtod_l both
// use it.
locale_t c_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}
}  // namespace

// uselocale switches the calling thread alone and returns what was set before, so scopes nest, and
// a scope has to end on the thread that began it.
CLocaleScope::CLocaleScope() : previous_(uselocale(c_locale())) {}
CLocaleScope::~CLocaleScope() { uselocale(static_cast<locale_t>(previous_)); }

namespace {

// Formats into a stack buffer first; vsnprintf returns the full length even when it had to cut, so
// a longer result is printed a second time into a string of the right size.
__attribute__((format(printf, 1, 2))) std::string c_format(const char* fmt, ...) {
  CLocaleScope scope;
  char small[128];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return {};
  // The buffer also holds the closing NUL: 127 characters fit, while 128 take the second path.
  if (static_cast<std::size_t>(n) < sizeof small)
    return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  // The first vsnprintf used up the argument list, so it has to be started anew.
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

// One conversion as written in the format. A starred width or precision is known only while
// printing, when sprintf fills it in from the elements.
struct Spec {
  std::string flags;
  int width = -1;  // -1: none
  bool width_star = false;
  int precision = -1;  // -1: none
  bool precision_star = false;
  char conv = 0;
};

struct Piece {
  std::string text;  // literal text (escapes expanded) when !is_conversion
  bool is_conversion = false;
  Spec spec;
};

void append_escape(std::string_view f, std::size_t& i, std::string& out) {
  // f[i] is the character after the backslash.
  const char c = f[i];
  switch (c) {
    case 'n':
      out += '\n';
      return;
    case 't':
      out += '\t';
      return;
    case 'r':
      out += '\r';
      return;
    case 'a':
      out += '\a';
      return;
    case 'b':
      out += '\b';
      return;
    case 'f':
      out += '\f';
      return;
    case 'v':
      out += '\v';
      return;
    case '\\':
      out += '\\';
      return;
    default:
      break;
  }
  // An unknown escape stays as written, backslash included: "\q" prints both characters.
  out += '\\';
  out += c;
}

// Splits a format into literal text and conversions. Neighbouring text, expanded escapes and "%%"
// gather in one piece until a conversion or the end flushes them. A lone backslash at the very end
// is plain text.
std::vector<Piece> parse_format(std::string_view f) {
  std::vector<Piece> pieces;
  std::string text;
  auto flush = [&] {
    if (!text.empty()) pieces.push_back({std::move(text), false, {}});
    text.clear();
  };
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\\' && i + 1 < f.size()) {
      ++i;
      append_escape(f, i, text);
      continue;
    }
    if (c != '%') {
      text += c;
      continue;
    }
    if (i + 1 < f.size() && f[i + 1] == '%') {
      text += '%';
      ++i;
      continue;
    }
    Spec s;
    std::size_t j = i + 1;
    while (j < f.size() && std::strchr("-+ 0#", f[j]) != nullptr && f[j] != '\0') s.flags += f[j++];
    // Reads a "*" or a run of digits, and leaves v alone when neither is there. The cap at 100000
    // is applied after each digit, so a long run cannot overflow the int, yet all its digits are
    // consumed.
    auto read_int = [&](int& v, bool& star) {
      if (j < f.size() && f[j] == '*') {
        star = true;
        ++j;
        return;
      }
      if (j < f.size() && f[j] >= '0' && f[j] <= '9') {
        v = 0;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9')
          v = std::min(v * 10 + (f[j++] - '0'), 100000);
      }
    };
    read_int(s.width, s.width_star);
    if (j < f.size() && f[j] == '.') {
      ++j;
      // A point with no digits after it means precision 0, as in "%.f".
      s.precision = 0;
      read_int(s.precision, s.precision_star);
    }
    while (j < f.size() && (f[j] == 'l' || f[j] == 'h' || f[j] == 'L'))
      ++j;  // size modifiers mean nothing here
    // strchr also finds the closing NUL of its list, so a NUL byte in the format has to be ruled
    // out separately.
    if (j < f.size() && std::strchr("diuoxXfeEgGcs", f[j]) != nullptr && f[j] != '\0') {
      s.conv = f[j];
      flush();
      pieces.push_back({{}, true, s});
      i = j;
    } else {
      // Not a conversion: the text stays as written.
      text.append(f.substr(i, j - i));
      // The loop's ++i then lands on the character that broke the conversion, which is read
      // afresh: in "%5%d" the text "%5" is kept, and "%d" still converts.
      i = j - 1;
    }
  }
  flush();
  return pieces;
}

// The elements of all arguments in order; a char argument can also be taken whole by %s.
class ArgStream {
 public:
  // Refuses cells and structs before anything is printed. The stream keeps a reference, so the
  // vector has to outlive it. From here on, arg_ is either past the end or at an argument that
  // still has an element at elem_; at_char, number and rest_of_text rely on this and may be called
  // only while done() is false.
  explicit ArgStream(const std::vector<Value>& args) : args_(args) {
    for (const Value& a : args)
      if (a.is_cell() || a.is_struct())
        throw RuntimeError("sprintf: only numeric, logical and character arguments can be printed");
    skip_empty();
  }
  bool done() const { return arg_ >= args_.size(); }
  bool at_char() const { return args_[arg_].is_char(); }
  double number() {
    const double v = args_[arg_][elem_];
    advance(1);
    return v;
  }
  // Takes what is left of the current argument, not always all of it: with "%d%s" and "abc", %d
  // uses up the first character and %s gets "bc".
  std::u16string rest_of_text() {
    const std::u16string& all = args_[arg_].chars();
    std::u16string s = all.substr(elem_);
    advance(all.size() - elem_);
    return s;
  }

 private:
  void advance(std::size_t n) {
    elem_ += n;
    if (elem_ >= args_[arg_].numel()) {
      ++arg_;
      elem_ = 0;
      // Empty arguments are passed over at once, so that done() is true as soon as no element
      // remains.
      skip_empty();
    }
  }
  void skip_empty() {
    while (arg_ < args_.size() && args_[arg_].numel() == 0) ++arg_;
  }
  const std::vector<Value>& args_;
  std::size_t arg_ = 0, elem_ = 0;
};

// Counts the bytes that do not continue a character (those not of the form 10xxxxxx), which gives
// the number of characters in well-formed UTF-8.
std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Pads by characters, where printf would count bytes: "é" in a width of 3 gets two blanks,
// although it takes two bytes. The fill is blanks even under the 0 flag.
std::string pad(std::string s, const Spec& spec) {
  const std::size_t len = utf8_length(s);
  if (spec.width > 0 && len < static_cast<std::size_t>(spec.width)) {
    const std::string fill(static_cast<std::size_t>(spec.width) - len, ' ');
    s = spec.flags.find('-') != std::string::npos ? s + fill : fill + s;
  }
  return s;
}

// Writes the conversion back as a printf format: flag "-", width 8, precision 3, length "ll" and
// conv 'd' give "%-8.3lld". Stars must have been replaced by numbers before this.
std::string printf_spec(const Spec& spec, const char* length, char conv) {
  std::string f = "%" + spec.flags;
  if (spec.width >= 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  f += length;
  f += conv;
  return f;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string format_double(const Spec& spec, char conv, double v) {
  // Handled apart from printf, which would write these in lower case; the precision does not apply
  // to them.
  if (std::isnan(v)) return pad("NaN", spec);
  if (std::isinf(v)) return pad(v < 0 ? "-Inf" : "Inf", spec);
  return c_format(printf_spec(spec, "", conv).c_str(), v);
}

std::string format_integer(const Spec& spec, char conv, double v) {
  // The bound lies just under 2^63 (about 9.223e18), so the cast to long long stays in range.
  if (std::abs(v) < 9.2e18) {
    const long long n = static_cast<long long>(v);
    if (conv == 'd' || conv == 'i' || conv == 'u')
      return c_format(printf_spec(spec, "ll", 'd').c_str(), n);
    return c_format(printf_spec(spec, "ll", conv).c_str(), static_cast<unsigned long long>(n));
  }
  Spec wide = spec;
  wide.precision = 0;  // beyond 64 bits: the digits of the double
  // Such a value prints in decimal whatever the conversion: 1e19 under %x gives
  // 10000000000000000000.
  return c_format(printf_spec(wide, "", 'f').c_str(), v);
}
#pragma GCC diagnostic pop

bool is_int(double v) {
  return std::isfinite(v) && v == std::floor(v);
}

std::string char_text(double code) {
  const std::u16string s(1, static_cast<char16_t>(code));
  return utf16_to_utf8(s);
}

// Picks the conversion by the value as well as by the letter: 2.5 under %d prints 2.500000e+00, -1
// under %x prints -1.000000e+00, and 65 under %s prints "A". NaN and Inf are not integers here and
// end up in format_double.
std::string format_number(const Spec& spec, double v) {
  switch (spec.conv) {
    case 'd':
    case 'i':
      return is_int(v) ? format_integer(spec, spec.conv, v) : format_double(spec, 'e', v);
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      return is_int(v) && v >= 0 ? format_integer(spec, spec.conv, v) : format_double(spec, 'e', v);
    case 'c':
    case 's':
      if (is_int(v) && v >= 0 && v <= 0xFFFF) return pad(char_text(v), spec);
      return format_double(spec, 'e', v);
    default:
      return format_double(spec, spec.conv, v);
  }
}

}  // namespace

std::string sprintf(std::string_view fmt, const std::vector<Value>& args) {
  const std::vector<Piece> pieces = parse_format(fmt);
  ArgStream in(args);
  // Noted before anything is consumed, since in.done() also becomes true later, when the elements
  // have been used up.
  const bool no_data = in.done();
  bool has_conversion = false;
  for (const Piece& p : pieces) has_conversion = has_conversion || p.is_conversion;

  std::string out;
  // Each round applies the whole format once. "%d %d\n" with 1, 2, 3 gives "1 2\n3 ": the second
  // round prints 3 and the blank, then stops at the conversion that has no element.
  for (;;) {
    for (const Piece& p : pieces) {
      if (!p.is_conversion) {
        out += p.text;
        continue;
      }
      if (no_data) continue;      // without arguments, conversions print nothing
      if (in.done()) return out;  // the elements ran out: stop before this conversion
      // A copy, because the stars below change the width, flags and precision for this use alone;
      // the next round starts again from the format as written.
      Spec spec = p.spec;
      if (spec.width_star) {
        const double w = in.number();
        spec.width = std::isfinite(w) ? static_cast<int>(std::min(std::abs(w), 100000.0)) : 0;
        // A negative starred width means left-aligned in its absolute value, as in C.
        if (w < 0) spec.flags += '-';
        if (in.done()) return out;
      }
      if (spec.precision_star) {
        const double q = in.number();
        // A negative or non-finite starred precision counts as none given.
        spec.precision = std::isfinite(q) && q >= 0 ? static_cast<int>(std::min(q, 100000.0)) : -1;
        if (in.done()) return out;
      }
      if (in.at_char() && spec.conv == 's') {
        std::string s = utf16_to_utf8(in.rest_of_text());
        if (spec.precision >= 0) {
          // Precision counts characters, never cutting one in half.
          std::size_t keep = 0, chars = 0;
          while (keep < s.size() && chars < static_cast<std::size_t>(spec.precision)) {
            ++keep;
            while (keep < s.size() && (static_cast<unsigned char>(s[keep]) & 0xC0) == 0x80) ++keep;
            ++chars;
          }
          s.resize(keep);
        }
        out += pad(std::move(s), spec);
      } else {
        out += format_number(spec, in.number());
      }
    }
    // A format without conversions consumes nothing, so repeating it for the remaining elements
    // would never end.
    if (no_data || in.done() || !has_conversion) return out;
  }
}

// Writes by length, so NUL bytes in the text go out too; the count returned falls short of the
// text when the stream fails.
std::size_t fprintf(std::FILE* out, std::string_view fmt, const std::vector<Value>& args) {
  const std::string s = sprintf(fmt, args);
  return std::fwrite(s.data(), 1, s.size(), out);
}

namespace {
// Significant digits num2str gives the non-integers of a set whose largest magnitude is m.
int num2str_digits(double m) {
  // 123.456 has floor(log10) = 2 and gets 7 digits; 0.00123 has -3, which the lower bound lifts to
  // 5. The upper bound of 16 is about what a double can hold.
  double d = std::isfinite(m) && m > 0 ? std::floor(std::log10(m)) : 0;
  return static_cast<int>(std::min(std::max(d + 5, 5.0), 16.0));
}
}  // namespace

std::string num2str(double x) {
  if (is_int(x)) return sprintf("%d", {x == 0 ? 0.0 : x});
  if (!std::isfinite(x)) return sprintf("%f", {x});
  return strtrim(sprintf("%." + std::to_string(num2str_digits(std::abs(x))) + "g", {x}));
}

std::string num2str(double x, int precision) {
  if (!std::isfinite(x)) return num2str(x);
  // The precision is kept at 1 or more because a minus sign after the point would stop
  // parse_format from seeing a conversion, and the format itself would be printed.
  return sprintf("%." + std::to_string(std::max(precision, 1)) + "g", {x});
}

std::string num2str(double x, std::string_view format) {
  return sprintf(format, {x});
}

std::string num2str(const std::vector<double>& v) {
  if (v.empty()) return {};
  bool all_int = true, negative = false;
  double m = 0;
  for (double x : v) {
    // NaN and Inf count as integers, so a row such as {1, NaN} keeps the narrow columns; they are
    // left out of m, whose logarithm sets the width.
    all_int = all_int && (is_int(x) || std::isnan(x) || std::isinf(x));
    negative = negative || x < 0;
    if (std::isfinite(x)) m = std::max(m, std::abs(x));
  }
  std::string out;
  if (all_int) {
    // Columns as wide as the widest number plus two blanks.
    const int digits = m >= 1 ? static_cast<int>(std::floor(std::log10(m))) + 1 : 1;
    // For {1, 10, 100}, m is 100, so there are 3 digits and the width is 5; a negative number
    // anywhere adds one column for the sign.
    const int width = digits + (negative ? 1 : 0) + 2;
    for (double x : v) out += sprintf("%" + std::to_string(width) + "d", {x == 0 ? 0.0 : x});
  } else {
    // One digit count serves the whole row: {1.5, 22.25} has m = 22.25, so d is 6 and each number
    // prints with "%13.6g".
    const int d = num2str_digits(m);
    const std::string f =
        "%" + std::to_string(d + 7 + (negative ? 1 : 0)) + "." + std::to_string(d) + "g";
    for (double x : v) out += sprintf(f, {x});
  }
  return strtrim(out);
}

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Length of the decimal number %g reads at the start of s (sign, digits, fraction, exponent,
// or inf / infinity / nan in any case); 0 when none starts there. A hexadecimal form ("0x10",
// "0x1p3") starts no number: strtod would read it as 16 and 8.
std::size_t decimal_length(std::string_view s) {
  std::size_t e = 0;
  if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
  // Eight characters are enough for the longest word, "infinity", which is tried before "inf" so
  // that its last five letters are not left behind.
  const std::string rest = lower(s.substr(e, 8));
  for (const char* word : {"infinity", "inf", "nan"})
    if (rest.starts_with(word)) return e + std::string_view(word).size();
  const std::size_t first = e;
  while (e < s.size() && digit(s[e])) ++e;
  const std::size_t whole = e - first;
  if (whole == 1 && s[first] == '0' && e < s.size() && (s[e] == 'x' || s[e] == 'X')) return 0;
  std::size_t fraction = 0;
  if (e < s.size() && s[e] == '.')
    for (++e; e < s.size() && digit(s[e]); ++e) ++fraction;
  // At least one digit is needed on either side of the point: ".5" and "5." are numbers, "." and
  // "+" are not.
  if (whole == 0 && fraction == 0) return 0;
  if (e < s.size() && (s[e] == 'e' || s[e] == 'E')) {
    std::size_t k = e + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    // The exponent is taken only when a digit follows; of "2e+" just the "2" is read, and "e+"
    // stays in the text.
    if (k < s.size() && digit(s[k])) {
      while (k < s.size() && digit(s[k])) ++k;
      e = k;
    }
  }
  return e;
}

// One number as %g reads it (sign, digits, fraction, exponent, inf, nan), C locale.
bool read_number(std::string_view s, std::size_t& pos, double& value) {
  const std::size_t n = pos < s.size() ? decimal_length(s.substr(pos)) : 0;
  if (n == 0) return false;
  // strtod_l needs a closing NUL, which a view does not promise. The copy also ends where
  // decimal_length stopped, so strtod_l cannot read further than that.
  const std::string text(s.substr(pos, n));
  value = strtod_l(text.c_str(), nullptr, c_locale());
  pos += n;
  return true;
}

}  // namespace

// Stops quietly at the first thing that is no number, keeping what came before. Blanks between
// numbers are optional: "1-2" gives 1 and -2, and "1,2" gives just 1.
std::vector<double> str2num1(std::string_view s) {
  std::vector<double> out;
  std::size_t pos = 0;
  for (;;) {
    while (pos < s.size() && blank(s[pos])) ++pos;
    double v = 0;
    if (pos >= s.size() || !read_number(s, pos, v)) return out;
    out.push_back(v);
  }
}

namespace {

// The typed-number grammar: rows of elements; an element is an arithmetic expression of
// numbers, Inf, NaN, + - * / and parentheses. Whitespace separates elements the way the
// platform's brackets do ("1 -2" is two elements, "1 - 2" and "1-2" are one).
class NumberParser {
 public:
  explicit NumberParser(std::string_view s) : s_(s) {}

  // Reads elements into rows until the text ends; whatever does not fit returns an empty result
  // with ok false.
  Str2Num parse() {
    Str2Num r;
    std::vector<double> row;
    std::vector<std::vector<double>> rows;
    bool after_element = false;  // an element was read and no separator followed yet
    bool after_comma = false;
    for (;;) {
      const bool spaced = skip_spaces();
      if (pos_ >= s_.size()) break;
      const char c = s_[pos_];
      if (c == ';' || c == '\n' || c == '\r') {
        if (after_comma && row.empty()) return {};
        // Empty rows are dropped, so "1;;2" has two rows, and the "\r\n" of a line end, seen as
        // two separators, adds none.
        if (!row.empty()) rows.push_back(std::move(row));
        row.clear();
        after_element = after_comma = false;
        ++pos_;
        continue;
      }
      if (c == ',') {
        // A comma has to follow an element: ",1" and "1,,2" are refused, while "1," passes.
        if (!after_element) return {};
        after_element = false;
        after_comma = true;
        ++pos_;
        continue;
      }
      if (after_element && !spaced) return {};  // "2x", "1(2)": not a separate element
      double v = 0;
      if (!expression(v, true)) return {};
      row.push_back(v);
      after_element = true;
      after_comma = false;
    }
    if (!row.empty()) rows.push_back(std::move(row));
    for (const auto& rw : rows)
      if (rw.size() != rows.front().size()) return {};
    r.rows = rows.size();
    r.cols = rows.empty() ? 0 : rows.front().size();
    for (const auto& rw : rows) r.values.insert(r.values.end(), rw.begin(), rw.end());
    // A blank text arrives here too, with ok true and no values, so a caller that needs a number
    // must also look at values.
    r.ok = true;
    return r;
  }

 private:
  bool skip_spaces() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    return pos_ > start;
  }
  // Used inside parentheses, where a new line is mere space; outside them skip_spaces leaves it
  // standing, as it ends the row.
  bool skip_all_blanks() {
    const std::size_t start = pos_;
    while (pos_ < s_.size() && blank(s_[pos_])) ++pos_;
    return pos_ > start;
  }
  // The NUL given at the end matches no operator, digit or letter, so callers need no separate
  // test for the end.
  char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

  // Sums terms from left to right. top is true outside parentheses, where blanks may separate
  // elements; inside them "(1 -2)" is a subtraction.
  bool expression(double& v, bool top) {
    if (!term(v, top)) return false;
    for (;;) {
      const std::size_t save = pos_;
      const bool spaced = top ? skip_spaces() : skip_all_blanks();
      const char op = peek();
      if (op != '+' && op != '-') {
        // Goes back before the blanks so that parse() sees them: in "1 2" it would otherwise find
        // the 2 unspaced after an element and refuse the text.
        pos_ = save;
        return true;
      }
      // "a -b" between brackets starts a new element; "a - b" and "a-b" subtract.
      if (top && spaced && pos_ + 1 < s_.size() && !blank(s_[pos_ + 1])) {
        pos_ = save;
        return true;
      }
      ++pos_;
      double rhs = 0;
      if (!term(rhs, top)) return false;
      v = op == '+' ? v + rhs : v - rhs;
    }
  }

  // Products bind tighter than sums. Blanks around * and / do not separate elements, so "2 *3" is
  // 6. Dividing by zero is no error here: "1/0" gives Inf and "0/0" NaN.
  bool term(double& v, bool top) {
    if (!unary(v, top)) return false;
    for (;;) {
      const std::size_t save = pos_;
      if (top)
        skip_spaces();
      else
        skip_all_blanks();
      const char op = peek();
      if (op != '*' && op != '/') {
        // The blanks are given back here as well, since expression() has to know whether a sign
        // had space before it.
        pos_ = save;
        return true;
      }
      ++pos_;
      double rhs = 0;
      if (!unary(rhs, top)) return false;
      v = op == '*' ? v * rhs : v / rhs;
    }
  }

  // Applies signs from the inside out, so "--3" is 3 and "2*-3" is -6.
  bool unary(double& v, bool top) {
    if (top)
      skip_spaces();
    else
      skip_all_blanks();
    const char c = peek();
    if (c == '+' || c == '-') {
      ++pos_;
      // Nested signs and parentheses share this count, which bounds the recursion: the 201st level
      // refuses the text. A failure may leave depth_ raised, which does no harm because it ends
      // the whole parse.
      if (++depth_ > kMaxDepth) return false;
      const bool ok = unary(v, top);
      --depth_;
      if (c == '-') v = -v;
      return ok;
    }
    return primary(v, top);
  }

  bool primary(double& v, bool top) {
    if (top)
      skip_spaces();
    else
      skip_all_blanks();
    const char c = peek();
    if (c == '(') {
      if (++depth_ > kMaxDepth) return false;
      ++pos_;
      if (!expression(v, false)) return false;
      skip_all_blanks();
      if (peek() != ')') return false;
      ++pos_;
      --depth_;
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) {
      std::size_t e = pos_;
      while (e < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[e])) || s_[e] == '_'))
        ++e;
      // The whole word has to match, so "Inf2" is refused, as are "INF" and "infinity", which
      // str2num1 would accept.
      const std::string_view word = s_.substr(pos_, e - pos_);
      if (word == "Inf" || word == "inf")
        v = HUGE_VAL;
      else if (word == "NaN" || word == "nan")
        v = std::nan("");
      else
        return false;  // names are never looked up, let alone called
      pos_ = e;
      return true;
    }
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return false;
    // Digits, an optional fraction and exponent; the sign belongs to the grammar.
    std::size_t e = pos_;
    while (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) ++e;
    if (e < s_.size() && s_[e] == '.') ++e;
    while (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) ++e;
    if (e < s_.size() && (s_[e] == 'e' || s_[e] == 'E')) {
      std::size_t k = e + 1;
      if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
      if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
        e = k;
        while (e < s_.size() && std::isdigit(static_cast<unsigned char>(s_[e]))) ++e;
      }
    }
    if (e - pos_ == 1 && c == '.') return false;
    // What follows the number is judged by parse(): "0x10" gives 0 here, and the "x" right behind
    // it, with no blank between, refuses the text.
    const std::string_view text = s_.substr(pos_, e - pos_);
    std::size_t used = 0;
    if (!read_number(text, used, v) || used != text.size()) return false;
    pos_ = e;
    return true;
  }

  static constexpr int kMaxDepth = 200;
  std::string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

Str2Num str2num(std::string_view s) {
  return NumberParser(s).parse();
}

// One value that is not finite refuses the whole text, including its good values; a sum or
// quotient that overflows counts too.
Str2Num str2numfinite(std::string_view s) {
  Str2Num r = str2num(s);
  for (double v : r.values)
    if (!std::isfinite(v)) return {};
  return r;
}

// The whole text has to pass, not just its start: "5 7" gives 5, but "5 abc" and "5 Inf" give
// nothing.
std::optional<double> firstfinite(std::string_view s) {
  const Str2Num r = str2numfinite(s);
  if (!r.ok || r.values.empty()) return std::nullopt;
  return r.values.front();
}

std::string deblank(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && (blank(s[e - 1]) || s[e - 1] == '\0')) --e;
  return std::string(s.substr(0, e));
}

// NULs at either end go along with the white space; those in the middle stay.
std::string strtrim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (blank(s[b]) || s[b] == '\0')) ++b;
  while (e > b && (blank(s[e - 1]) || s[e - 1] == '\0')) --e;
  return std::string(s.substr(b, e - b));
}

std::string strrep(std::string_view s, std::string_view from, std::string_view to) {
  // An empty text is found at every position without moving i forward, so the loop would not end.
  if (from.empty()) return std::string(s);
  std::string out;
  std::size_t i = 0;
  for (;;) {
    const std::size_t k = s.find(from, i);
    if (k == std::string_view::npos) break;
    out.append(s.substr(i, k - i));
    out.append(to);
    // The search goes on behind the match in s, so inserted text is not searched again: "aaa" with
    // "aa" replaced by "a" gives "aa".
    i = k + from.size();
  }
  out.append(s.substr(i));
  return out;
}

// Compares with the ASCII letters directly, so neither the locale nor the bytes of UTF-8
// characters play a part.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string latin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells the length; 0 marks a continuation byte that stands where a character
    // should begin.
    const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    bool whole = len > 0 && i + len <= utf8.size();
    for (std::size_t k = 1; whole && k < len; ++k)
      whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    // Only one byte is skipped, so a good character right after a broken one is still read.
    if (!whole) {
      out.push_back('?');
      ++i;
      continue;
    }
    // "é" is C3 A9: the low two bits of C3 give 0xC0, the low six of A9 give 0x29, together the
    // byte 0xE9. A longer character such as "€" becomes a single "?".
    if (len == 1)
      out.push_back(static_cast<char>(c));
    else if (len == 2 && c <= 0xC3)
      out.push_back(
          static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
    else
      out.push_back('?');
    i += len;
  }
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

FileParts fileparts(std::string_view file) {
  FileParts p;
  const std::size_t slash = file.rfind('/');
  std::string_view rest = file;
  if (slash != std::string_view::npos) {
    // The root keeps its slash; cutting before it would make "/a" look like a name without a
    // folder.
    p.path = slash == 0 ? "/" : std::string(file.substr(0, slash));
    rest = file.substr(slash + 1);
  }
  // Searched in the last part alone, so a dot in a folder name makes no extension. A name that
  // begins with its only dot is all extension: ".rc" has an empty name.
  const std::size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    p.name = std::string(rest);
  } else {
    p.name = std::string(rest.substr(0, dot));
    p.ext = std::string(rest.substr(dot));
  }
  return p;
}

std::string fullfile(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    // Empty parts add no separator, so an empty first part does not turn the path into an absolute
    // one.
    if (part.empty()) continue;
    if (out.empty()) {
      out = part;
    } else if (out.back() == '/' && part.front() == '/') {
      // Appends from the second character on, dropping one of the two slashes: "a/" and "/b" give
      // "a/b".
      out.append(part, 1);
    } else if (out.back() == '/' || part.front() == '/') {
      out += part;
    } else {
      out += '/';
      out += part;
    }
  }
  return out;
}

}  // namespace rt
