// Numbers written as hours and minutes, and numbers read from typed texts without ever
// evaluating them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gn {

// Decimal hours as "%02i:%02i" hours and minutes: 8.5 -> "08:30", 23.9999 -> "24:00".
// The hour is the floor of the value, so -0.25 gives "-1:45"; there is no wrap at 24.
std::string hourstring(double va);

struct Str2Num1 {
  std::vector<double> v;  // the numbers read; empty when `n` was given and not reached
  std::size_t nr = 0;     // how many numbers were read
  std::string mess;       // the scan's complaint, empty when there was none
};
// Reads up to `n` numbers (1 when omitted) from the start of `st` with "%g", blanks
// between them skipped; stops at the first text that is not a number.
Str2Num1 str2num1(std::string_view st, std::optional<std::size_t> n = std::nullopt);

// A number the user typed, read with the safe parser: its first value when every value is
// finite (`rt::firstfinite`). A text that gives none is refused with the error box
// "'<text>' is not a number." and gives nothing, so that the caller keeps the old value (an
// empty or blank text gives nothing without a word).
std::optional<double> readtypednumber(std::string_view text);
// The error box of a typed text that is refused as no number; none for a blank text.
void refusetypednumber(std::string_view text);

}  // namespace gn
