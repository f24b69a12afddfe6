#include "platform/graphics/viewtransform.hpp"

#include "platform/graphics/axescamera.hpp"

namespace hg::detail {

ViewTransform::ViewTransform(const Object& ax) : state_(view_state(ax.handle())) {
  const ViewState& s = state_;
  valid_ = s.viewport.w > 0 && s.viewport.h > 0 && s.xlim[1] != s.xlim[0] &&
           s.ylim[1] != s.ylim[0];
  if (valid_) projector_ = std::make_unique<PixelProjector>(s);
}

void ViewTransform::to_pixels(double x, double y, double z, double& px, double& py) const {
  if (!valid_) {
    px = py = 0;
    return;
  }
  const Vec3 p = (*projector_)(Vec3{x, y, z});
  px = p.x;
  py = p.y;
}

void ViewTransform::pick(double px, double py, double front[3], double back[3]) const {
  if (!valid_) {
    for (int i = 0; i < 3; ++i) front[i] = back[i] = 0;
    return;
  }
  const rt::Matrix line = pick_line(state_, px, py);
  for (std::size_t i = 0; i < 3; ++i) {
    front[i] = line(0, i);
    back[i] = line(1, i);
  }
}

}  // namespace hg::detail
