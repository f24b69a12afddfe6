// Formatted printing and text helpers with the platform's semantics, always in the C
// locale whatever the process locale is.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.hpp"

namespace rt {

// Sets the "C" locale for this thread while it lives, so that printf-style formatting and
// parsing always use a decimal point whatever the process locale.
class CLocaleScope {
 public:
  CLocaleScope();
  ~CLocaleScope();
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  void* previous_;
};

// The platform's sprintf: conversions %d %i %u %f %e %g %E %G %x %o %s %c %% with flags
// (- + space 0 #), width and precision (also '*'). The elements of all arguments are
// consumed in order and the format is applied again while elements remain (stopping at the
// first conversion that has no element left); a char argument fed to %s is consumed whole,
// to a numeric conversion one character at a time. %d/%i/%u/%x/%o/%c of a non-integer
// prints as %e with the same flags, width and precision; %s/%c of an integer number prints
// that character, %s of a non-integer as %e. NaN and Inf print as "NaN", "Inf", "-Inf".
// Without any element (no argument, or only empty ones) the format is printed once with
// its conversions printing nothing. The escapes \n \t \\ \r \a \b \f \v in the format
// are expanded.
std::string sprintf(std::string_view fmt, const std::vector<Value>& args = {});
// sprintf written to a stream; returns the number of bytes written.
std::size_t fprintf(std::FILE* out, std::string_view fmt, const std::vector<Value>& args = {});

// num2str of a number: integers as "%d", others as "%.Ng" with N = floor(log10(max|x|))+5
// (at least 5 significant digits, 4 after the point), NaN/Inf as the platform prints them.
std::string num2str(double x);
// num2str(x, precision): "%.<precision>g".
std::string num2str(double x, int precision);
// num2str(x, format): sprintf with that format.
std::string num2str(double x, std::string_view format);
// num2str of a row vector, in columns: integers right-aligned in a width of their most
// digits (and sign) plus two, others as "%<N+7>.<N>g" with N from the largest magnitude;
// leading and trailing blanks removed ({1, 10, 100} -> "1   10  100").
std::string num2str(const std::vector<double>& v);

// The numbers at the start of s read with %g, as many as can be read (never evaluates).
std::vector<double> str2num1(std::string_view s);

// Safe str2num: numbers (with exponents, Inf, NaN), lists separated by blanks or commas,
// the operators + - * / and parentheses; rows separated by ';' or new lines. Anything
// else gives an empty result and ok = false.
struct Str2Num {
  std::vector<double> values;  // row-major
  std::size_t rows = 0, cols = 0;
  bool ok = false;
};
Str2Num str2num(std::string_view s);
// str2num for a typed value the program goes on to use: a text with any value that is not
// finite ("NaN", "Inf", "0/0", "1e999") is refused as a text that is no number is.
Str2Num str2numfinite(std::string_view s);
// The first value of str2numfinite, or nothing (no number, or a value that is not finite).
std::optional<double> firstfinite(std::string_view s);

// Trailing blanks and NULs removed.
std::string deblank(std::string_view s);
// Leading and trailing white space removed.
std::string strtrim(std::string_view s);
// Every non-overlapping occurrence of `from` replaced by `to` (no change for an empty `from`).
std::string strrep(std::string_view s, std::string_view from, std::string_view to);
// ASCII case mapping (other bytes unchanged).
std::string lower(std::string_view s);
std::string upper(std::string_view s);
// UTF-8 text as Latin-1 bytes, for files read one byte per character: characters up to
// U+00FF become their byte, every other character (and a malformed byte) becomes "?".
std::string latin1(std::string_view utf8);

// Folder, name and extension (with its dot) of a path: "/a/b.c.mat" -> "/a", "b.c", ".mat".
struct FileParts {
  std::string path, name, ext;
};
FileParts fileparts(std::string_view file);
// Parts joined with the native separator, no doubled separators.
std::string fullfile(const std::vector<std::string>& parts);
template <class... S>
std::string fullfile(const S&... parts) {
  return fullfile(std::vector<std::string>{std::string(parts)...});
}

}  // namespace rt
