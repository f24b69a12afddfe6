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

// What a typed text must be, named when it is refused: `what` with its article, and how to
// type it where the form is not plain ("hours and minutes as hh:mm (14:30)").
struct TypedForm {
  std::string_view what;
  std::string_view how;
};
inline constexpr TypedForm kTypedNumber{"a number", ""};
inline constexpr TypedForm kTypedTime{"a time", "hours and minutes as hh:mm (14:30)"};
inline constexpr TypedForm kTypedHour{"an hour", "hh:mm, or hours from 0 to 24 (14:30)"};
inline constexpr TypedForm kTypedMove{"a move", "two numbers, along x and along y (2 -1.5)"};

// Whether a refusal speaks for a text that is empty or blank.
enum class BlankText { Silent, Refused };

// The words of a refusal: "'<text>' is not <what>." or "'<text>' is not <what>: type <how>.",
// and "Nothing typed: type <how, else what>." for a blank text. The quoted text is one line
// (line ends and tabs as blanks) of at most kQuotedLength characters, longer ones cut with
// "...": a pasted page would otherwise make a box taller than the screen.
inline constexpr std::size_t kQuotedLength = 40;
std::string refusaltext(std::string_view text, const TypedForm& form);
// The error box of a refused text (refusaltext); none for a blank text unless `blank` says so.
void refusetyped(std::string_view text, const TypedForm& form, BlankText blank = BlankText::Silent);

// A number the user typed, read with the safe parser: its first value when every value is
// finite (`rt::firstfinite`). A text that gives none is refused with the error box
// "'<text>' is not a number." and gives nothing, so that the caller keeps the old value (an
// empty or blank text gives nothing without a word).
std::optional<double> readtypednumber(std::string_view text);
// The error box of a typed text that is refused as no number; none for a blank text.
void refusetypednumber(std::string_view text);

}  // namespace gn
