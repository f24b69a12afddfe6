// Factor maps by filling the stereographic sky chart: from every map point the scene
// triangles are drawn into the chart (their edges are circle arcs there) and the covered
// cells are weighed by the projection's cell weights.
#pragma once

#include <optional>

#include "tools/sunmap/sunmap_job.hpp"

namespace gn::tools {

// Computes the factors of the job's points; the grid returned is the raster of the last
// point. Prepares the job in place (shifting). Parallel over the points; the result does
// not depend on the number of threads. Each point's chart gets only the triangles that can
// still change it, found down a hierarchy of the scene built once per job.
SunmapResult sunmap_proj(SunmapJob& job, const SunmapOptions& options,
                         const StageReport& stage = {});

// The same maps drawn the plain way, every scene triangle into every point's chart: the
// reference the tests hold `sunmap_proj` to (same grid and stereographic factors, bit for
// bit; the weighted factors, whose covered cells it adds in the order the triangles fill
// them, within a few units in their last place).
SunmapResult sunmap_proj_all_triangles(SunmapJob& job, const SunmapOptions& options);

// ---- geometric helpers of the chart --------------------------------------------------

struct Point2 {
  double x = 0, y = 0;
};
struct Circle {
  Point2 c;
  double r = 0;
};

// Stereographic image of a direction d (dz > 0, any length): a point of the unit disc.
Point2 stereographic_image(const Vec3& d);
// The circle through three points, or nothing when they are nearly in line.
std::optional<Circle> circle_through(Point2 p1, Point2 p2, Point2 p3);
// The weight of a chart cell whose centre lies r2 (squared) from the chart's centre: its
// solid angle (equivalent projection), that times the cosine to the normal (orthographic),
// none for the stereographic chart, whose cells count alike.
double chart_cell_weight(SkyProjection projection, double r2);
// Angle of a point of a circle, in [0, 2 pi).
double angle_on_circle(Point2 p, const Circle& circle);

}  // namespace gn::tools
