// The reference's verdicts against the tools' on a small town: the same counts of blocked
// directions, except on rays that pass within a millimetre of a scene edge, where Embree's
// single-precision test may differ from the tools' exact one.
#pragma once

namespace gn::bench {

// Runs sunmap (three projections), sunmap_proj and energymap and their references on a
// town of about `triangles` triangles and `points` points, prints what was compared and
// what differs; false when a difference is not explained by rays near edges.
bool check_town_verdicts(long triangles = 1200, long points = 2000);

}  // namespace gn::bench
