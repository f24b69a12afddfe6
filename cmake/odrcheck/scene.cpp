/*
 * Returns 2n: n entries in Colours of this gn::Mesh, n more in gn::Shared.
 */
#include <vector>

#include "shared.hpp"

namespace gn {
struct Mesh {
  std::vector<double> X, Y, Z, Faces, Normals, Colours;
};
}  // namespace gn

std::size_t scene_size(std::size_t n) {
  gn::Mesh m;
  m.Colours.resize(n);
  gn::Shared s;
  s.X.resize(n);
  return m.Colours.size() + s.X.size();
}
