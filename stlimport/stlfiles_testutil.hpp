// Test support: small ASCII STL files written from their facets.
#pragma once

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace gn::testing {

using StlCorner = std::array<double, 3>;
using StlFacet = std::array<StlCorner, 3>;

inline void write_ascii_stl(const std::filesystem::path& file,
                            const std::vector<StlFacet>& facets) {
  std::ofstream out(file);
  out << "solid test\n";
  for (const StlFacet& f : facets) {
    out << " facet normal 0 0 0\n  outer loop\n";
    for (const StlCorner& c : f) out << "   vertex " << c[0] << " " << c[1] << " " << c[2] << "\n";
    out << "  endloop\n endfacet\n";
  }
  out << "endsolid test\n";
}

// A closed tetrahedron with its faces turned outwards: corners at o, o + (a, 0, 0),
// o + (0, b, 0) and o + (0, 0, c).
inline std::vector<StlFacet> stltetrahedron(double a, double b, double c, StlCorner o = {0, 0, 0}) {
  const StlCorner A = o, B{o[0] + a, o[1], o[2]}, C{o[0], o[1] + b, o[2]}, D{o[0], o[1], o[2] + c};
  return {{A, C, B}, {A, B, D}, {A, D, C}, {B, C, D}};
}

}  // namespace gn::testing
