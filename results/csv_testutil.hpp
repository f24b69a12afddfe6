// Reading the result files the program exports (lines ending with CR LF, cells split on ';')
// and the totals of a map they are checked against.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/trianglegeometry.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "ui/appdata.hpp"

namespace gn::testing {

// The lines of a file, each checked to end with CR LF, without it.
inline std::vector<std::string> csvlines(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::vector<std::string> out;
  std::string l;
  while (std::getline(in, l)) {
    EXPECT_TRUE(!l.empty() && l.back() == '\r') << "every line ends with CR LF";
    if (!l.empty()) l.pop_back();
    out.push_back(l);
  }
  return out;
}

inline std::vector<std::string> csvcells(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string c;
  while (std::getline(s, c, ';')) out.push_back(c);
  return out;
}

// The area of a map's mesh and its energy: the face areas times the mean of the energy map
// (`cdata2`) at their corners, summed, as the map results give them.
struct MeshTotals {
  double area = 0, energy = 0;
};
inline MeshTotals meshtotals(hg::Handle mesh) {
  const rt::Matrix tri = rt::Matrix::from_value(getappdata1(mesh, "tri"));
  const std::vector<double> A =
      mesh_areatri3d(tri, getappdata1(mesh, "X").to_doubles(), getappdata1(mesh, "Y").to_doubles(),
                     getappdata1(mesh, "Z").to_doubles());
  const std::vector<double> flux = getappdata1(mesh, "cdata2").to_doubles();
  MeshTotals t;
  for (std::size_t f = 0; f < tri.rows; ++f) {
    t.area += A[f];
    t.energy += A[f] *
                (flux[std::size_t(tri(f, 0)) - 1] + flux[std::size_t(tri(f, 1)) - 1] +
                 flux[std::size_t(tri(f, 2)) - 1]) /
                3;
  }
  return t;
}

}  // namespace gn::testing
