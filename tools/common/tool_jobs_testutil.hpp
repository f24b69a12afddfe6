// A small sound input of each of the six tools, and one whose header declares 2^31 - 1 faces,
// for the tests that run every tool alike: how each fails and what each leaves behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tools/common/le_file.hpp"

namespace gn::tools::testing {

struct ToolCase {
  std::string tool;    // the program's name in the install's exec/ folder
  std::string input;   // the name of its job (or STL) file
  std::string result;  // the name of the result it writes beside it
  std::vector<std::byte> job;
  // The start of an input that declares 2^31 - 1 faces: its header and what comes before the
  // faces; the file is `absurd_size` bytes long, zeros after that start (a sparse file), so
  // that it holds the faces' table but nothing after it.
  std::vector<std::byte> absurd;
  std::uint64_t absurd_size = 0;
};

inline constexpr std::int32_t kAbsurdFaces = std::numeric_limits<std::int32_t>::max();

inline std::vector<std::byte> job_of(std::initializer_list<std::int32_t> counts,
                                     std::initializer_list<double> before_faces,
                                     bool with_scene = true) {
  std::vector<std::byte> b;
  for (std::int32_t v : counts) append_int32(b, v);
  for (double v : before_faces) append_real8(b, v);
  if (!with_scene) return b;
  for (std::int32_t v : {1, 2, 3}) append_int32(b, v);                                // one face
  for (double v : {0.0, 0.0, 1.0, 1.0, 0.0, 1.0, 0.0, 1.0, 1.0}) append_real8(b, v);  // a roof
  return b;
}

inline std::vector<ToolCase> tool_cases() {
  const std::uint64_t faces = 12 * std::uint64_t{kAbsurdFaces};
  const auto frame = [](std::vector<std::byte>& b) {
    for (double v : {1, 0, 0, 0, 1, 0, 0, 0, 1}) append_real8(b, v);
  };
  // sunmap and sunmap_proj: nv nf np grid, the scene, one point below the roof, isobj, axes.
  std::vector<std::byte> map = job_of({3, 1, 1, 4}, {});
  for (double v : {0.2, 0.2, 0.0}) append_real8(map, v);
  append_int32(map, 0);
  frame(map);
  // energymap: nv nf np nbg1 nbg2, the scene and point, then noon of 21 June at 23.5 degrees.
  std::vector<std::byte> energy = job_of({3, 1, 1, 1, 1}, {});
  for (double v : {0.2, 0.2, 0.0, 11.5, 12.5}) append_real8(energy, v);
  for (std::int32_t v : {0, 0}) append_int32(energy, v);
  append_real8(energy, 23.5);
  append_int32(energy, 6);
  append_real8(energy, 0);
  append_int32(energy, 0);
  frame(energy);
  // perspectivecalc: the view point, its direction and its angle come before the faces.
  const std::initializer_list<double> view = {0, 0, 0, 1, 0, 0, std::numbers::pi / 2};
  const std::string stl =
      "solid t\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 1\n   vertex 1 0 1\n"
      "   vertex 0 1 1\n  endloop\n endfacet\nendsolid t\n";
  // A binary STL whose count says 2^31 - 1 facets; its 80 characters of title hold two line
  // ends, so that it is read as binary without a search for a line end through the file.
  std::vector<std::byte> binary;
  for (char c : std::string("binary\n") + std::string(72, ' ') + "\n")
    binary.push_back(std::byte(c));
  append_int32(binary, kAbsurdFaces);
  std::vector<std::byte> ascii;
  for (char c : stl) ascii.push_back(std::byte(c));

  return {
      {"sunmap", "job", "job.maps", map, job_of({3, kAbsurdFaces, 1, 4}, {}, false), 16 + faces},
      {"sunmap_proj", "job", "job.maps", map, job_of({3, kAbsurdFaces, 1, 4}, {}, false),
       16 + faces},
      {"energymap", "job", "job.maps", energy, job_of({3, kAbsurdFaces, 1, 1, 1}, {}, false),
       20 + faces},
      {"maskcalc", "job", "job.masks", job_of({3, 1, 2}, {0, 0, 0}),
       job_of({3, kAbsurdFaces, 2}, {0, 0, 0}, false), 36 + faces},
      {"perspectivecalc", "job", "job.pcent", job_of({3, 1}, view),
       job_of({3, kAbsurdFaces}, view, false), 64 + faces},
      {"stlconvert", "model.stl", "model.tri", ascii, binary,
       84 + 50 * std::uint64_t{kAbsurdFaces}},
  };
}

}  // namespace gn::tools::testing
