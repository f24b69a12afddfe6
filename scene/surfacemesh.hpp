// Surface measuring meshes ("Smesh"): a plane mesh laid over a flat selection of faces of an
// STL model, at the selection's highest point along its normal, carrying map values.
#pragma once

#include <array>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// A new mesh tied to the STL model of plan patch hreal, row ireal of its selection table: the
// faces tri0 (vertex numbers into vertices, the model's whole vertex table, nv x 3), the
// selection's normal norma (any length but 0), name namep, the model's altitude al. Returns the
// plan patch. Faces that name a missing vertex, or a normal of length 0, raise rt::RuntimeError.
hg::Handle createsurfacemesh(hg::Handle hfig, hg::Handle hreal, double ireal,
                             const rt::Matrix& tri0, const rt::Matrix& vertices,
                             const std::array<double, 3>& norma, const std::string& namep,
                             double al);
// A "Smesh" record (model file): completed and checked; its mesh is kept as stored.
hg::Handle createsurfacemesh(hg::Handle hfig, const rt::Value& record);

// The mesh keys X, Y, Z and tri of a "Smesh" record made again over its source faces: the
// regions bounded by the free edges of the edge table tabc of tri0, meshed at the record's
// size and retrait in the plane of norma through vertices0, at the highest contour point.
// A norma of length 0 raises rt::RuntimeError and changes nothing.
void meshsurfacemesh(rt::Value& rec, const rt::Matrix& tabc);

}  // namespace gn
