/*
 * Checks the layout of texts by comparing whole lists of lines and runs, so a wrong level, a
 * missed merge or an extra line fails.
 */
#include "platform/graphics/qt/texlayout.hpp"

#include <gtest/gtest.h>

namespace hgqt {
namespace {

TEST(TexLayout, RunsOfTheSubset) {
  struct Case {
    const char* text;
    std::vector<TexLine> expected;
  };
  // Neighbouring runs of one level are expected merged: "\\alpha=\\Omega" is one run, not three.
  const Case cases[] = {
      {"x^{2}", {{{"x", 0}, {"2", 1}}}},
      {"H_2O", {{{"H", 0}, {"2", -1}, {"O", 0}}}},
      {"30^{\\circ}C", {{{"30", 0}, {"°", 1}, {"C", 0}}}},
      {"\\alpha=\\Omega", {{{"α=Ω", 0}}}},
      {" %s^{(m)} \n (12 m²) ", {{{" %s", 0}, {"(m)", 1}, {" ", 0}}, {{" (12 m²) ", 0}}}},
      {"a^{b_{c}}", {{{"a", 0}, {"b", 1}, {"c", 0}}}},
      {"\\{x\\}\\_", {{{"{x}_", 0}}}},
      {"\\unknown", {{{"\\unknown", 0}}}},
      {"{ab}c", {{{"abc", 0}}}},
      {"x^{2", {{{"x", 0}, {"2", 1}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(tex_layout(c.text, true), c.expected) << c.text;
}

// The break still splits the lines, while braces and script marks stay in the text.
TEST(TexLayout, PlainTextIsLiteral) {
  EXPECT_EQ(tex_layout("x^{2}\n_a", false), (std::vector<TexLine>{{{"x^{2}", 0}}, {{"_a", 0}}}));
}

}  // namespace
}  // namespace hgqt
