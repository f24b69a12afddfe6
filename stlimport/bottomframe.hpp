// A bar of controls along the bottom edge of a window, in groups laid out from left to right
// and sized to their texts.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

struct BottomFrame {
  hg::Handle h0 = 0;                        // the background frame
  std::vector<std::vector<hg::Handle>> h1;  // the controls of each group, empty cells skipped
  std::vector<hg::Handle> h2;               // group frames and controls in creation order
};

// styles: one row per group, a control style per cell or "" to skip; strings: the texts in
// the same cells (a slider's width as a number; "#square", "#square2", "#infinite" are
// special sizes). hf: the height of the group frames. A control taller than the bar makes
// the whole bar built again, taller.
BottomFrame createbottomframe(hg::Handle hfig, const std::vector<std::vector<std::string>>& styles,
                              const std::vector<std::vector<rt::Value>>& strings, double hf = 22);

}  // namespace gn
