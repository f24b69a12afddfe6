// What both map drivers send to their tool: the scene triangle set less the faces of the
// map's carrier, the map points, and for an object map the turn into the frame of the map
// surface (third axis along its outer normal, the highest map point at height 0).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"
#include "tools/common/le_file.hpp"

namespace gn {

struct MapScene {
  rt::Matrix faces;                // kept scene faces, rows of three 1-based vertex numbers
  std::vector<double> X, Y, Z;     // scene vertices
  std::vector<double> PX, PY, PZ;  // map points
  bool object = false;             // an object map (isobj 1), else free points
  std::array<double, 3> norma{0, 0, 0};
  std::array<double, 9> M{1, 0, 0, 0, 1, 0, 0, 0, 1};  // frame columns axx, axy, norma
};

// The scene triangle set of the main window hhel with the points. A non-empty indifa makes
// an object map whose normal is norma; the faces it names are left out (numbers outside the
// scene's faces name nothing, so [0 0] leaves out none).
MapScene mapscene(hg::Handle hhel, const std::vector<double>& X, const std::vector<double>& Y,
                  const std::vector<double>& Z, const rt::Value& indifa,
                  const std::vector<double>& norma);

// Turns the scene and the points into the frame of the map surface: M's columns are
// axx = [-ny nx 0] (or [1 0 0] for a vertical normal), axy = norma x axx and norma; the
// highest point is moved to height 0 with everything else, and only the faces with a vertex
// strictly above it are kept.
void rotatecm(MapScene& s);

// Turns vertices, points and normal by the north angle (degrees) so that North lies along +y.
void northturn(MapScene& s, double northangle);

// The faces, the vertices and the points as a job file holds them (rows of three).
void writescene(tools::LeWriter& out, const MapScene& s);

// nbn, nbf, nbp: the counts a job header starts with.
std::vector<std::int32_t> scenecounts(const MapScene& s);

}  // namespace gn
