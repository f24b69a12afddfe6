// Two towers whose corners lie on one ray from the view point: the nearer tower stands on one
// side of the ray, the farther on the other, so that their sky masks meet along that ray on the
// chart (a straight line from the centre) from the horizon up to the farther tower's top.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "app/mainwindow.hpp"
#include "maps/masks.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"
#include "scene/prism.hpp"

namespace gn::testing {

// The ray's plan direction (x East, y North) from the view point (0, 0, 1.5). The towers are
// 20 m high squares of side |ray|: the nearer has its corner at one step along the ray, the
// farther at three. On the chart the ray is a line of slope y / x through the centre; one
// whose small steps land on pixel centres shows a crack between the masks where there is one.
struct SeamRay {
  double x, y;
  // The chart radius (stereographic) where the masks stop meeting: the farther tower's top,
  // with a margin; they meet from there out to the horizon (radius 1).
  double from() const {
    const double e = std::atan(18.5 / (3 * std::hypot(x, y)));
    return std::tan((std::numbers::pi / 2 - e) / 2) + 0.05;
  }
};

// A main window showing the two towers with their exact masks.
inline hg::Handle seamwindow(SeamRay ray) {
  const double nx = -ray.y, ny = ray.x;  // left of the ray
  const hg::Handle fig = createmainwindow();
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
  hg::setappdata(fig, "ObjectHeight", 20.0);
  const double ax = ray.x, ay = ray.y, bx = 3 * ray.x, by = 3 * ray.y;
  createprism(fig, rt::Matrix({{ax, ay}, {ax + ray.x, ay + ray.y},
                               {ax + ray.x + nx, ay + ray.y + ny}, {ax + nx, ay + ny}})
                       .to_value());
  createprism(fig, rt::Matrix({{bx - nx, by - ny}, {bx - nx + ray.x, by - ny + ray.y},
                               {bx + ray.x, by + ray.y}, {bx, by}})
                       .to_value());
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1.5}));
  updatemesh0(fig, "force");
  updatemasks(fig, "exact");
  return fig;
}

// Pixels of a picture (uint8, rows x columns x 3, the top row first) showing a chart whose
// centre lies at picture column cx, row cy (pixel edges) with `scale` pixels per chart unit:
// those whose centre lies within half a pixel of the line where the masks meet, between
// ray.from() and 0.95, that are pure white.
inline std::size_t whiteonseam(const rt::Value& picture, SeamRay ray, double cx, double cy,
                               double scale) {
  const std::size_t rows = picture.dims()[0], cols = picture.dims()[1], plane = rows * cols;
  const std::uint8_t* p = picture.typed_data<std::uint8_t>();
  const double n = std::hypot(ray.x, ray.y), ux = ray.x / n, uy = ray.y / n;
  std::size_t white = 0;
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) {
      const double x = (double(c) + 0.5 - cx) / scale, y = (cy - double(r) - 0.5) / scale;
      const double along = x * ux + y * uy, across = std::abs(x * uy - y * ux) * scale;
      if (along < ray.from() || along > 0.95 || across > 0.5) continue;
      const std::size_t i = r + c * rows;
      white += p[i] == 255 && p[i + plane] == 255 && p[i + 2 * plane] == 255;
    }
  return white;
}

}  // namespace gn::testing
