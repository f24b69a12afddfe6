// A wavy terrain written as an STL file, the large model of the STL benchmarks.
#pragma once

#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace gn::bench {

using Corner = std::array<float, 3>;

// A wavy terrain of nx x ny cells, two facets each: calls facet(a, b, c) for every facet.
template <class Facet>
void terrain_facets(int nx, int ny, Facet&& facet) {
  auto corner = [](int i, int j) {
    return Corner{float(i), float(j), float(std::sin(i * 0.05) * std::cos(j * 0.03) * 10)};
  };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      facet(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
      facet(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
    }
}

inline std::filesystem::path bench_file(const char* stem) {
  return std::filesystem::temp_directory_path() / (stem + std::to_string(::getpid()) + ".stl");
}

// The terrain as a binary STL file.
inline std::filesystem::path write_terrain(int nx, int ny) {
  const auto path = bench_file("gn_stlbench_");
  std::ofstream out(path, std::ios::binary);
  std::string head(80, ' ');
  out.write(head.data(), 80);
  auto put32 = [&](std::uint32_t u) {
    char b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((u >> (8 * i)) & 0xff);
    out.write(b, 4);
  };
  auto putf = [&](float v) { put32(std::bit_cast<std::uint32_t>(v)); };
  put32(2u * nx * ny);
  terrain_facets(nx, ny, [&](const Corner& a, const Corner& b, const Corner& c) {
    for (int k = 0; k < 3; ++k) putf(0);
    for (const Corner* p : {&a, &b, &c})
      for (float v : *p) putf(v);
    out.write("\0\0", 2);
  });
  return path;
}

}  // namespace gn::bench
