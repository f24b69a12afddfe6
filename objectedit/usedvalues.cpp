/*
 * Keeps each list sorted and free of repeats by rewriting it whole on every call: adding 3 to [2,
 * 3, 5] appends, sorts and removes the double, so [2, 3, 5] is stored again.
 */
#include "objectedit/usedvalues.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/graphics.hpp"

namespace gn {

void addtousedvalues(hg::Handle hfig, const std::string& type, double va) {
  const char* key = type == "height"      ? "UsedHeights"
                    : type == "elevation" ? "UsedElevations"
                                          : nullptr;
  if (!key || !std::isfinite(va)) return;
  const rt::Value old = hg::getappdata(hfig, key);
  std::vector<double> v = old.is_numeric() ? old.to_doubles() : std::vector<double>();
  v.push_back(va);
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  hg::setappdata(hfig, key, rt::Value::row(v));
}

}  // namespace gn
