#include "platform/graphics/viewtransform.hpp"

#include "platform/graphics/internal.hpp"

namespace hg::detail {

ViewTransform::ViewTransform(const Object& ax) : box_(pixel_rect(ax)) {
  const rt::Value xl = value_of(ax, "XLim"), yl = value_of(ax, "YLim"), zl = value_of(ax, "ZLim");
  x0_ = xl[0], x1_ = xl[1], y0_ = yl[0], y1_ = yl[1], z0_ = zl[0], z1_ = zl[1];
  xrev_ = string_of(ax, "XDir") == "reverse";
  yrev_ = string_of(ax, "YDir") == "reverse";
  valid_ = box_[2] > 0 && box_[3] > 0 && x1_ != x0_ && y1_ != y0_;
}

void ViewTransform::to_pixels(double x, double y, double /*z*/, double& px, double& py) const {
  double u = (x - x0_) / (x1_ - x0_), v = (y - y0_) / (y1_ - y0_);
  if (xrev_) u = 1 - u;
  if (yrev_) v = 1 - v;
  px = box_[0] + u * box_[2];
  py = box_[1] + v * box_[3];
}

void ViewTransform::pick(double px, double py, double front[3], double back[3]) const {
  double x = 0, y = 0;
  if (valid_) {
    double u = (px - box_[0]) / box_[2], v = (py - box_[1]) / box_[3];
    if (xrev_) u = 1 - u;
    if (yrev_) v = 1 - v;
    x = x0_ + u * (x1_ - x0_);
    y = y0_ + v * (y1_ - y0_);
  }
  front[0] = back[0] = x;
  front[1] = back[1] = y;
  front[2] = z1_;
  back[2] = z0_;
}

}  // namespace hg::detail
