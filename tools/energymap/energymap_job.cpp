#include "tools/energymap/energymap_job.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tools/common/scene_job.hpp"

namespace gn::energymap {

bool read_energymap_body(tools::JobReader& in, std::span<const std::int32_t> header, Job& job) {
  job.nbg1 = header[3];
  job.nbg2 = header[4];
  if (!time_grid_ok(job.nbg1, job.nbg2)) return false;
  // hour1, hour2, day1, day2, latitude, icut, altitude, isobj and the frame axes.
  constexpr std::size_t kTrailing = 2 * 8 + 2 * 4 + 8 + 4 + 8 + 4 + 9 * 8;
  std::vector<double> axes;
  if (!tools::read_scene(in, header[0], header[1], header[2], kTrailing, job.scene)) return false;
  const bool ok = in.read_real8(job.hour1) && in.read_real8(job.hour2) && in.read_int32(job.day1) &&
                  in.read_int32(job.day2) && in.read_real8(job.latitude) &&
                  in.read_int32(job.icut) && in.read_real8(job.altitude) &&
                  in.read_int32(job.isobj) && in.read_real8s(9, axes);
  if (!ok || !tools::all_finite(axes) ||
      !tools::all_finite(std::array{job.hour1, job.hour2, job.latitude, job.altitude}))
    return false;
  // The hours of a day run forward: a period whose last hour comes before its first would
  // give negative durations and energies, and one whose total overflows none at all.
  if (!(job.hour2 >= job.hour1) || !std::isfinite((job.hour2 - job.hour1) * job.nbg2))
    return false;
  std::copy(axes.begin(), axes.end(), job.axes.begin());
  return true;
}

}  // namespace gn::energymap
