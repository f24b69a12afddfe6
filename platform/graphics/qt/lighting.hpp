// Lit faces' colours worked out on the processor, vertex by vertex, for the axes renderer: the
// software GL shades vertices on one thread only, and a lighting shader made the lit faces of
// a large model several times slower to draw than unlit ones.
#pragma once

#include <array>
#include <vector>

#include "platform/graphics/qt/drawlist.hpp"

namespace hgqt {

// What the lighting of a frame depends on besides the objects, in the single-precision numbers
// the faces are lit with: data units divided by the data aspect ratio (`scale`).
struct LightFrame {
  struct Light {
    std::array<float, 4> position{};  // w 1: a local light, 0: a direction
    std::array<float, 3> color{1, 1, 1};
  };
  std::array<float, 3> scale{1, 1, 1}, eye{}, view_dir{0, 0, -1}, ambient{1, 1, 1};
  bool ortho = true;
  std::vector<Light> lights;  // at most 8 are used
  // The numbers the colours depend on: equal keys give equal colours for the same item. The
  // eye only counts in a perspective view, the view direction only in an orthographic one.
  std::vector<float> key() const;
};

// The colours of a lit item's vertices, 4 floats (RGBA, 0..1) per vertex of `tri_xyz`:
// ambient, diffuse and specular light per vertex (flat normals give flat shading), the back
// of a face lit as `back_face` says. Spread over the cores for large items: the software GL
// lights vertices on one thread only.
void light_vertices(const DrawItem& it, const LightFrame& frame, std::vector<float>& rgba);

}  // namespace hgqt
