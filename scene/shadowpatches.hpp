// The shadow patches of a window's 3D view: the ground shadow of a mesh and the solid
// shadows its free edges sweep down to the ground, drawn from the sun direction. A patch
// keeps the tables it showed before its last refresh ("SpareFaces", "SpareVertices") and the
// next refresh writes into them when nothing else holds them, so a sun step needs no fresh
// memory.
#pragma once

#include <array>

#include "mesh/shadowcast.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Colour and transparency of one kind of shadow, and whether it is drawn.
struct ShadowStyle {
  bool on;
  rt::Value colour, alpha;
};

// Faces, vertices, colour and transparency; the platform derives the per-face corner columns
// when they are first read.
void fillpatch(hg::Handle p, const rt::Value& faces, const rt::Value& vertices,
               const rt::Value& colour, const rt::Value& alpha);
void emptypatch(hg::Handle p);
// The style's colour and transparency, then the faces and vertices, or nothing when there
// are no faces.
void fillorempty(hg::Handle p, const ShadowStyle& s, const rt::Value& faces,
                 const rt::Value& vertices);

// The shadow of the points on the plane z = h, drawn with the faces on p at height `level`.
void showcast(hg::Handle p, const ShadowStyle& s, const rt::Value& faces, const Points& m,
              const std::array<double, 3>& d, double h, double level);

// Vertex coordinates stored on an object, read in place (copied only when not double).
struct Stored {
  rt::Value X, Y, Z;
  Points p;
};
Stored stored(hg::Handle h, const char* x, const char* y, const char* z);

// A mesh and its free edges, as shadows are cast from it.
struct Caster {
  Points p;
  rt::Value faces, edges;
};

// The ground shadow at height `zground` on patch pg and the solid shadows on patch ps, each
// drawn when its style is on and emptied (in its colour) when not.
void castground(const Caster& m, const std::array<double, 3>& d, double zground,
                const ShadowStyle& ground, const ShadowStyle& solid, hg::Handle pg,
                hg::Handle ps);

}  // namespace gn
