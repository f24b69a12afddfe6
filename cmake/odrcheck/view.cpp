/*
 * Returns 2n: n entries in this four-vector gn::Mesh, n more in gn::Shared.
 */
#include <vector>

#include "shared.hpp"

namespace gn {
struct Mesh {
  std::vector<double> X, Y, Z, Faces;
};
}  // namespace gn

std::size_t view_size(std::size_t n) {
  gn::Mesh m;
  m.Faces.resize(n);
  gn::Shared s;
  s.X.resize(n);
  return m.Faces.size() + s.X.size();
}
