// The energymap job file: the body after the five header counts (nv, nf, np, nbg1, nbg2).
#pragma once

#include <cstdint>
#include <span>

#include "tools/common/le_file.hpp"
#include "tools/energymap/energymap.hpp"

namespace gn::energymap {

// Reads the body after the header. False on a short or inconsistent file: counts the file
// cannot hold, vertex numbers outside 1..nv, a time grid with no step or beyond the bounds
// (time_grid_ok), a coordinate, hour, latitude, altitude or frame axis that is not finite, a
// vertex beyond the scene bound, a last hour before the first.
bool read_energymap_body(tools::JobReader& in, std::span<const std::int32_t> header, Job& job);

}  // namespace gn::energymap
