// The TeX subset of text objects: superscripts ^{...} and subscripts _{...} (or of one
// character), groups in braces, \circ and the Greek letters by name, and escaped specials.
// The result is a list of runs per line, for the painter to lay out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hgqt {

struct TexRun {
  std::string text;  // UTF-8
  int level = 0;     // 0 on the baseline, > 0 raised (superscript), < 0 lowered (subscript)
  bool operator==(const TexRun&) const = default;
};
using TexLine = std::vector<TexRun>;

// Lines of a text ('\n' separated), each a list of runs. `tex` off takes the text literally.
std::vector<TexLine> tex_layout(std::string_view text, bool tex);

// The character of a symbol name without its backslash ("alpha" -> "α"), empty when unknown.
std::string tex_symbol(std::string_view name);

}  // namespace hgqt
