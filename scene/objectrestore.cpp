/*
 * Redraws stored objects by the text in their "type" field. restoreobject reads that field,
 * recordcreator maps it to a creation function, and the result is called with the figure and the
 * whole record. Kinds without a creation function map to a creator that throws, while an unknown
 * kind maps to an empty one and is passed over.
 */
#include "scene/objectrestore.hpp"

#include <string>

#include "maps/modelfile_placeholder_scene.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/prism.hpp"
#include "scene/verticalpanel.hpp"

namespace gn {
namespace {

// The error is raised when the creator is called, not when it is looked up. Both strings are
// captured by value because the lambda outlives this call.
RecordCreator notbuilt(std::string kind, std::string function) {
  return [kind, function](hg::Handle, const rt::Value&) {
    throw rt::RuntimeError("Objects of kind " + kind + " cannot be read yet (" + function +
                           " is not built).");
  };
}

// A value marker is remade from its point and its three values.
void restorevalueatpoint(hg::Handle hfig, const rt::Value& rec) {
  const rt::Value p = rec.field_or("position", rt::Value());
  if (!p.is_numeric() || p.numel() < 2) throw rt::RuntimeError("The value marker has no position.");
  const auto number = [&](const char* key) {
    const rt::Value v = rec.field_or(key, rt::Value());
    // A field that is missing, text or an array becomes NaN, so the row below has three entries in
    // any case.
    return v.is_numeric() && v.numel() == 1 ? v.scalar() : std::nan("");
  };
  createvalueatpoint(hfig, p[0], p[1],
                     rt::Value::row({number("value"), number("value1"), number("value2")}),
                     "create");
}

}  // namespace

RecordCreator recordcreator(std::string_view kind) {
  if (kind == "Image") return [](hg::Handle h, const rt::Value& r) { createimage(h, r); };
  if (kind == "Hpanel")
    return [](hg::Handle h, const rt::Value& r) { createhorizontalpanel(h, r); };
  if (kind == "Vpanel") return [](hg::Handle h, const rt::Value& r) { createverticalpanel(h, r); };
  if (kind == "Prism") return [](hg::Handle h, const rt::Value& r) { createprism(h, r); };
  if (kind == "ValueAtPoint") return restorevalueatpoint;
  // Wired to their creation functions once those kinds exist.
  if (kind == "Spanel") return notbuilt("Spanel", "createsolarpanel");
  if (kind == "Hmesh") return notbuilt("Hmesh", "createhorizontalmesh");
  if (kind == "Vmesh") return notbuilt("Vmesh", "createverticalmesh");
  if (kind == "Smesh") return notbuilt("Smesh", "createsurfacemesh");
  if (kind == "STL") return notbuilt("STL", "createstl");
  // The names match by exact case, so "image" ends here too; restoreobject tests for this empty
  // creator before calling it.
  return {};
}

void restoreobject(hg::Handle hfig, const rt::Value& record) {
  const rt::Value type = record.field_or("type", rt::Value());
  if (!type.is_char()) return;
  if (const RecordCreator create = recordcreator(type.str())) create(hfig, record);
}

}  // namespace gn
