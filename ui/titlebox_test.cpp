// Lines of the title box: broken at the " | " separators of the first wrapped line, never
// more than twenty.
#include "ui/titlebox.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// With the fake text measure, a character of the 10-point title font is 8 pixels wide.
constexpr double kChar = 8;

TEST(TitleBox, LinesBreakAtTheSeparators) {
  struct Case {
    std::string title;
    double chars;  // the width, in characters
    std::vector<std::string> lines;
  };
  for (const Case& c :
       {Case{"View factor | 1.60 m | 100x100 grid", 40, {"View factor | 1.60 m | 100x100 grid"}},
        Case{"View factor | 1.60 m | 100x100 grid", 25, {"View factor | 1.60 m", "100x100 grid"}},
        // Cut after the last separator of the first wrapped line, even when the text after
        // it would have fitted.
        Case{"Sunny period | Lyon | 21-Mar | 21-Sep | 185 days", 20,
             {"Sunny period", "Lyon | 21-Mar", "21-Sep | 185 days"}},
        // A piece wider than the line on its own is broken where the wrap breaks it.
        Case{"averyveryverylongpiece | b", 10, {"averyveryv", "erylongpie", "ce | b"}}}) {
    EXPECT_EQ(gn::titlelines(c.title, c.chars * kChar), c.lines) << c.title;
  }
  std::string many = "a";
  for (int i = 0; i < 30; ++i) many += " | a";
  EXPECT_EQ(gn::titlelines(many, 3 * kChar).size(), 20u);
}

}  // namespace
