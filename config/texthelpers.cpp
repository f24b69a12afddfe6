#include "config/texthelpers.hpp"

#include <cmath>

#include "config/dialoghooks.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"

namespace gn {

std::string hourstring(double va) {
  double nbh = std::floor(va);
  double nbm = rt::round((va - nbh) * 60);
  if (nbm == 60) {
    nbh += 1;
    nbm = 0;
  }
  return rt::sprintf("%02i:%02i", {nbh, nbm});
}

Str2Num1 str2num1(std::string_view st, std::optional<std::size_t> n) {
  const std::size_t want = n.value_or(1);
  Str2Num1 r;
  const std::vector<double> all = rt::str2num1(st);
  r.nr = std::min(all.size(), want);
  r.v.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(r.nr));
  if (r.nr < want) {
    // The scan either ran out of text or met something that is no number: one more
    // number behind the text is read only in the first case.
    const std::string probe = std::string(st) + " 0";
    if (rt::str2num1(probe).size() == all.size()) r.mess = "Matching failure in format.";
    if (n) r.v.clear();
  }
  return r;
}

std::optional<double> readtypednumber(std::string_view text) {
  const std::optional<double> v = rt::firstfinite(text);
  if (!v) refusetypednumber(text);
  return v;
}

void refusetypednumber(std::string_view text) {
  if (rt::strtrim(text).empty()) return;  // nothing typed: nothing to refuse
  show_errordialog(rt::sprintf("'%s' is not a number.", {rt::Value(std::string(text))}));
}

}  // namespace gn
