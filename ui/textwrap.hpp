// Word wrapping of dialog texts at a column length, measured with the text measure.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/textmeasure.hpp"

namespace gn {

struct WrappedText {
  std::vector<std::string> lines;
  double width = 0;   // points
  double height = 0;  // points
};

// Each line is broken at blanks so that no wrapped line is longer than `columns` characters
// (a longer word is cut); an empty line stays one empty line. Sizes are in points.
WrappedText textwrap(const std::vector<std::string>& lines, std::size_t columns,
                     const hg::Font& font);

}  // namespace gn
