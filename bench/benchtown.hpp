// The scene the drag benchmarks share: a town of small roofs (two triangles each) on a grid,
// 2 to 20 m high, 300 roofs to a row, 10 m apart.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn::bench {

struct Town {
  std::vector<double> X, Y, Z;
  rt::Matrix faces, edges, colours;  // faces and edges: 1-based vertex numbers
};

inline Town town(std::size_t ntri) {
  Town t;
  const std::size_t nroof = ntri / 2;
  t.faces = rt::Matrix(2 * nroof, 3);
  t.edges = rt::Matrix(4 * nroof, 2);
  t.colours = rt::Matrix(2 * nroof, 3, 0.5);
  for (std::size_t k = 0; k < nroof; ++k) {
    const double x = 10.0 * double(k % 300), y = 10.0 * double(k / 300);
    const double h = 2 + double(k % 19);
    for (auto [dx, dy] : {std::pair{0, 0}, {5, 0}, {5, 5}, {0, 5}}) {
      t.X.push_back(x + dx);
      t.Y.push_back(y + dy);
      t.Z.push_back(h);
    }
    const double v = double(4 * k + 1);
    const double f[2][3] = {{v, v + 1, v + 2}, {v, v + 2, v + 3}};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c) t.faces(2 * k + r, c) = f[r][c];
    for (int e = 0; e < 4; ++e) {
      t.edges(4 * k + e, 0) = v + e;
      t.edges(4 * k + e, 1) = v + (e + 1) % 4;
    }
  }
  return t;
}

// The town as the import window hands a model over: flat roofs facing up, the plan outline
// its extent.
inline rt::Value townimport(std::size_t ntri) {
  const Town t = town(ntri);
  const std::size_t n = t.X.size(), nroof = ntri / 2;
  rt::Matrix vertices(n, 3), normals(t.faces.rows, 3, 0.0);
  for (std::size_t i = 0; i < n; ++i) vertices(i, 0) = t.X[i], vertices(i, 1) = t.Y[i], vertices(i, 2) = t.Z[i];
  for (std::size_t f = 0; f < t.faces.rows; ++f) normals(f, 2) = 1;
  const double xmax = 10.0 * 299 + 5, ymax = 10.0 * double((nroof - 1) / 300) + 5;
  rt::Value in = rt::Value::structure();
  in.set_field("name", "town");
  in.set_field("file", "/data/town.stl");
  in.set_field("unit", "m");
  in.set_field("faces", t.faces.to_value());
  in.set_field("vertices", vertices.to_value());
  in.set_field("normals", normals.to_value());
  in.set_field("Xfr", rt::Value::column({0, xmax, xmax, 0, 0}));
  in.set_field("Yfr", rt::Value::column({0, 0, ymax, ymax, 0}));
  in.set_field("selection", rt::Value());
  return in;
}

}  // namespace gn::bench
