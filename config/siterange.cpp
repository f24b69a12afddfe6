/*
 * Holds a reading to the range it is given, and builds the refusal's wording from that same range,
 * so that the limits tested and the limits named agree.
 */
#include "config/siterange.hpp"

#include "platform/runtime/format.hpp"

namespace gn {

bool insiterange(double v, const SiteRange& r) {
  return v >= r.lo && v <= r.hi;
}

std::string sitetypedform(const SiteRange& r) {
  std::string form = rt::sprintf("a number of %s from %g to %g", {std::string(r.unit), r.lo, r.hi});
  if (!r.other.empty()) form += ", or " + std::string(r.other);
  return form;
}

std::optional<double> typedsitevalue(std::string_view text, std::optional<double> read,
                                     const SiteRange& r, BlankText blank) {
  if (read && insiterange(*read, r)) return read;
  const std::string how = sitetypedform(r);
  // TypedForm holds views, so the built text needs a named string that outlives the call.
  refusetyped(text, TypedForm{r.what, how}, blank);
  return std::nullopt;
}

}  // namespace gn
