/*
 * Small helpers for the window's commands: they set the modified mark, read labels and leading
 * numbers, and change the pointer around a piece of work.
 */
#include "commands/commandcontext.hpp"

#include <cmath>

#include "config/texthelpers.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/tempedit.hpp"

namespace gn {

void markmodified(hg::Handle hfig) {
  hg::setappdata(hfig, "SaveStatus", rt::Value(0.0));
}

std::optional<double> leadingnumber(const std::string& text) {
  const Str2Num1 n = str2num1(text);
  // The emptiness test comes first, since front() on an empty container is undefined.
  if (n.v.empty() || !std::isfinite(n.v.front())) return std::nullopt;
  return n.v.front();
}

std::string labelof(hg::Handle h) {
  return hg::get_string(h, "Label");
}

void withwatch(hg::Handle hfig, const std::function<void()>& work) {
  hg::set(hfig, "Pointer", "watch");
  work();
  hg::set(hfig, "Pointer", "arrow");
}

}  // namespace gn
