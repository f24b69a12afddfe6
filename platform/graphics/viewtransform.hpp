// The one transform between an axes' data space and figure pixels: picking, hit testing and
// the headless helpers go through it. This is the 2-D view (x right, y up, looking down z);
// the camera work replaces it with the full camera transform.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/object.hpp"

namespace hg::detail {

class ViewTransform {
 public:
  explicit ViewTransform(const Object& ax);
  bool valid() const { return valid_; }
  // Figure pixels of a data point.
  void to_pixels(double x, double y, double z, double& px, double& py) const;
  // The pick line through a figure pixel: front point, then back point, in data units.
  void pick(double px, double py, double front[3], double back[3]) const;

 private:
  Rect box_;
  double x0_, x1_, y0_, y1_, z0_, z1_;
  bool xrev_, yrev_, valid_;
};

}  // namespace hg::detail
