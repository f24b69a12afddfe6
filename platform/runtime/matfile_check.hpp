// Structural check of a level 5 MAT-file's bytes before the MAT library reads them: every
// element must fit in its parent and no array may claim more elements than its data holds.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace rt::matfile
