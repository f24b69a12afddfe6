// Structural check of a level 5 MAT-file's bytes before the MAT library reads them: every
// element must fit in its parent and no array may claim more elements than its data holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <utility>
#include <string>
#include <vector>

namespace rt::matfile {

struct Level5Check {
  std::string problem;         // empty when the file is sound
  std::size_t variables = 0;   // number of variables the file holds
  // Sizes of arrays (top-level or nested, outside compressed elements) a writer overstated,
  // as (offset of the size field, true size): some writers count the padding of a small data
  // element that ends an array.
  std::vector<std::pair<std::size_t, std::uint32_t>> size_fixes;
};

Level5Check check_level5(const std::vector<unsigned char>& bytes);

// The outline of a level 5 file of `size` bytes read from `in` before its content: the
// header and the chain of top-level element tags, each of which must end within the file.
// The problem found, empty when the outline is sound.
std::string check_level5_outline(std::istream& in, std::uint64_t size);

}  // namespace rt::matfile
