// The one transform between an axes' data space and figure pixels that picking, hit testing
// and the headless helpers use: the axes' camera (camera.hpp), so that what is hit is what
// the renderer draws, in plan views and in 3-D views alike.
#pragma once

#include <memory>

#include "platform/graphics/camera.hpp"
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
  ViewState state_;
  std::unique_ptr<PixelProjector> projector_;
  bool valid_;
};

}  // namespace hg::detail
