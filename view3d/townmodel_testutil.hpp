// A model file of a town of small roofs (the drag benchmarks' town) as one STL object, for the
// pictures and the timings of 3D windows on a large scene.
#pragma once

#include <string>

#include "bench/benchtown.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/value.hpp"

namespace gn::testing {

// Saves `file` holding the window record propF and the town of ntri triangles, seen from the
// south-west above its middle.
inline void savetownmodel(const std::string& file, const rt::Value& propF, std::size_t ntri) {
  const bench::Town t = bench::town(ntri);
  rt::Value stl = rt::Value::structure();
  stl.set_field("type", rt::Value("STL"));
  stl.set_field("nom", rt::Value("Town"));
  stl.set_field("couleur", rt::Value::row({0.8, 0.6, 0.4}));
  stl.set_field("visible3D", rt::Value(1.0));
  stl.set_field("X", rt::Value::column(t.X));
  stl.set_field("Y", rt::Value::column(t.Y));
  stl.set_field("Z", rt::Value::column(t.Z));
  stl.set_field("tri", t.faces.to_value());
  rt::Value list = rt::Value::cell(1, 1);
  list.set_cell(0, stl);
  rt::Value prop3D = rt::Value::structure();
  prop3D.set_field("CameraTarget", rt::Value::row({1500, 830, 0}));
  prop3D.set_field("CameraPosition", rt::Value::row({-1500, -2500, 2500}));
  prop3D.set_field("CameraUpVector", rt::Value::row({0, 0, 1}));
  prop3D.set_field("CameraViewAngle", rt::Value(50.0));
  rt::matfile::save(file, {{"propF", propF},
                           {"propOBJ", list},
                           {"prop2D", rt::Value::structure()},
                           {"prop3D", prop3D},
                           {"propS", rt::Value::structure()},
                           {"Version", rt::Value(2601.0)}});
}

}  // namespace gn::testing
