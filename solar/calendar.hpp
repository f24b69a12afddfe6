// The calendar dialog: a small modal window that shows a month (weeks from Monday), lets the
// user change year, month and day, and returns the chosen date. Also the month matrix it is
// drawn from.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/matrix.hpp"

namespace gn {

// Month M of year Y as weeks x 7 (Monday..Sunday), day numbers and 0 elsewhere; weeks
// without a day are left out (4 to 6 rows). Y and M are truncated toward zero;
// rt::RuntimeError "M must contain values between 1 and 12." for another month.
rt::Matrix calendar2(double Y, double M);
// The month of a date number; without argument the current month.
rt::Matrix calendar2(double datenumber);
rt::Matrix calendar2();
// The console form: title line, weekday header, then the weeks.
void printcalendar2(double Y, double M, std::FILE* out = stdout);

struct CalendarDate {
  std::string datet;  // "dd-mmm-yyyy"
  double Y = 0, M = 0, D = 0;
  double nD = 0;  // day of the year Y, 29 February counted in leap years
};

// Opens the dialog on a date text "dd-mmm-yyyy" (today when empty) and waits. Nothing when
// the user closed it or pressed Escape. rt::RuntimeError for a text that is no such date.
std::optional<CalendarDate> setdate(const std::string& datet = {});

// The window's actions ("update", "validate", "changeday", "changemonth", "changeyear",
// "previousyear", "nextyear") on the calendar whose control or key is being handled.
void setdate_action(std::string_view action);

}  // namespace gn
