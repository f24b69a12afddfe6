// Word wrapping of dialog texts at a column length.
#include "ui/textwrap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextWrap, LinesBreakAtBlanksAndLongWordsAreCut) {
  struct Case {
    std::vector<std::string> text;
    std::size_t columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{"aaa bbb ccc"}, 7, {"aaa bbb", "ccc"}},
      {{"aaa bbb", "", "ccc"}, 7, {"aaa bbb", "", "ccc"}},
      {{""}, 7, {""}},
      {{"  indented"}, 10, {"  indented"}},
      // A word longer than a line is cut; its rest starts the next line, without a blank.
      {{"a bbbbbbbbbbbbbbb c"}, 10, {"a", "bbbbbbbbbb", "bbbbb c"}},
      {{"bbbbbbbbbbbbbbb c"}, 10, {"bbbbbbbbbb", "bbbbb c"}},
      {{"a bbbbbbbbbbbbbbbbbbbbbbbbb"}, 10, {"a", "bbbbbbbbbb", "bbbbbbbbbb", "bbbbb"}},
      {{"a bbbbbbbbbbbbbbb cccccc"}, 10, {"a", "bbbbbbbbbb", "bbbbb", "cccccc"}},
      // A degree sign is one character.
      {{"45\xc2\xb0"
        "C 12\xc2\xb0"
        "C"},
       4,
       {"45\xc2\xb0"
        "C",
        "12\xc2\xb0"
        "C"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(gn::textwrap(c.text, c.columns, hg::Font{}).lines, c.lines) << c.text[0];
}

}  // namespace
