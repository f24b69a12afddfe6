// Characteristic length of an object that carries a map, and the element sizes allowed.
#pragma once

#include <string_view>

#include "platform/runtime/value.hpp"

namespace gn {

struct MeshSize {
  double s = 0;     // the object's diagonal (m)
  double smin = 0;  // s / 300, the finest element size
  double smax = 0;  // s / 10, the coarsest, given to a new measuring mesh
};
// kind: the object's `type` ("Hmesh", "Vmesh", "Spanel", any other: a surface mesh);
// record: its object record (struct) with `polygone` and the keys of its kind (`height`;
// `width`, `height`, `retrait`; `tri0`, `vertices0`). Throws rt::RuntimeError for a missing
// key and for an object of zero extent, on which no mesh can be made.
MeshSize computemeshsize(std::string_view kind, const rt::Value& record);
// The sizes allowed for a solar panel of these dimensions and margin (the diagonal of the
// panel shrunk by the margin on every side); throws for a panel of zero extent.
MeshSize spanelmeshsize(double width, double height, double retrait);
// prop: an object record, or the plan patch of an object (a live graphics handle), whose whole
// application data is then the record; the kind is the record's `type`.
MeshSize computemeshsize(const rt::Value& prop);

}  // namespace gn
