// Factor maps by ray casting: for every cell of a sky grid, the map points whose ray in the
// cell's direction meets a scene triangle are hidden in that direction.
#pragma once

#include "tools/sunmap/sunmap_job.hpp"

namespace gn::tools {

// Computes the factors of the job's points and the grid of the last triangle that hid a
// point in each direction. Prepares the job in place (levelling of free points that share
// one height, shifting of points on projected edges). Parallel over the sky cells; the
// result does not depend on the number of threads.
SunmapResult sunmap(SunmapJob& job, const SunmapOptions& options, const StageReport& stage = {});

}  // namespace gn::tools
