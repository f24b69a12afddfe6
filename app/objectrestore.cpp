/*
 * Turns a stored record back into an object of the figure. The record's type text is looked up in
 * a chain of kinds that yields a creation function, which is then called with the figure and the
 * whole record. Most kinds pass the record on unchanged, while the value marker first has its
 * fields unpacked. No state is kept between calls, and an error thrown during creation reaches the
 * caller.
 */
#include "app/objectrestore.hpp"

#include <string>

#include "maps/valuesatpoints.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/prism.hpp"
#include "scene/solarpanel.hpp"
#include "scene/stlobject.hpp"
#include "scene/surfacemesh.hpp"
#include "scene/verticalmesh.hpp"
#include "scene/verticalpanel.hpp"

namespace gn {
namespace {

// A value marker is remade from its point and its three values.
void restorevalueatpoint(hg::Handle hfig, const rt::Value& rec) {
  const rt::Value p = rec.field_or("position", rt::Value());
  // Elements past the second are ignored.
  if (!p.is_numeric() || p.numel() < 2) throw rt::RuntimeError("The value marker has no position.");
  const auto number = [&](const char* key) {
    const rt::Value v = rec.field_or(key, rt::Value());
    // A value that is absent or not a single number becomes NaN instead of an error: a record
    // holding just value = 5 gives the row 5, NaN, NaN.
    return v.is_numeric() && v.numel() == 1 ? v.scalar() : std::nan("");
  };
  createvalueatpoint(hfig, {p[0]}, {p[1]},
                     rt::Matrix({{number("value"), number("value1"), number("value2")}}), "create");
}

}  // namespace

RecordCreator recordcreator(std::string_view kind) {
  // The match is exact, case included: "Prism" finds its creator, "prism" falls through to the
  // empty function.
  if (kind == "Image") return [](hg::Handle h, const rt::Value& r) { createimage(h, r); };
  if (kind == "Hpanel")
    return [](hg::Handle h, const rt::Value& r) { createhorizontalpanel(h, r); };
  if (kind == "Vpanel") return [](hg::Handle h, const rt::Value& r) { createverticalpanel(h, r); };
  if (kind == "Prism") return [](hg::Handle h, const rt::Value& r) { createprism(h, r); };
  if (kind == "ValueAtPoint") return restorevalueatpoint;
  if (kind == "Spanel") return [](hg::Handle h, const rt::Value& r) { createsolarpanel(h, r); };
  if (kind == "Hmesh") return [](hg::Handle h, const rt::Value& r) { createhorizontalmesh(h, r); };
  if (kind == "Vmesh") return [](hg::Handle h, const rt::Value& r) { createverticalmesh(h, r); };
  if (kind == "Smesh") return [](hg::Handle h, const rt::Value& r) { createsurfacemesh(h, r); };
  if (kind == "STL") return [](hg::Handle h, const rt::Value& r) { createstl(h, r); };
  // Calling an empty std::function throws, so callers must test the result first.
  return {};
}

void restoreobject(hg::Handle hfig, const rt::Value& record) {
  const rt::Value type = record.field_or("type", rt::Value());
  // The type is read as text after this check, so a record with a missing or numeric type is
  // passed over silently.
  if (!type.is_char()) return;
  if (const RecordCreator create = recordcreator(type.str())) create(hfig, record);
}

}  // namespace gn
