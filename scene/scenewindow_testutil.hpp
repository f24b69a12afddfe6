// A stand-in for the main window in scene tests: a figure with the plan axes and the 3D axes
// and only the keys that object creation and the scene triangle set read.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn::testing {

struct SceneWindow {
  hg::Handle fig = 0, ax2 = 0, ax3 = 0;
};

inline SceneWindow makescenewindow() {
  SceneWindow w;
  w.fig = hg::figure({{"Tag", "Gnomara"}, {"Visible", "off"}});
  w.ax2 = hg::axes(w.fig, {{"Position", rt::Value::row({0.02, 0.05, 0.46, 0.9})}});
  w.ax3 = hg::axes(w.fig, {{"Position", rt::Value::row({0.52, 0.05, 0.46, 0.9})}});
  hg::setappdata(w.fig, "axes2D", w.ax2);
  hg::setappdata(w.fig, "axes3D", w.ax3);
  for (const char* k : {"X", "Y", "Z", "Faces", "Fnormals", "Frontier", "Indices"})
    hg::setappdata(w.fig, k, rt::Value());
  hg::setappdata(w.fig, "ObjectColor", rt::Value::row({1, 155.0 / 255, 0}));
  hg::setappdata(w.fig, "ObjectHeight", 3.0);
  hg::setappdata(w.fig, "MeshAspectRatio", 2.0);
  hg::setappdata(w.fig, "BackGroundColor", rt::Value::row({1, 1, 1}));
  hg::setappdata(w.fig, "MeshContraction", 0.001);
  hg::setappdata(w.fig, "ViewPointPosition", rt::Value::row({0, 0, 0}));
  return w;
}

inline rt::Value points(std::initializer_list<std::initializer_list<double>> rows) {
  return rt::Matrix(rows).to_value();
}

// The newest object of the axes ax.
inline hg::Handle newest(hg::Handle ax) {
  return hg::allchild(ax).front();
}

// The whole record of the object h, as a model file or a copy hands it back.
inline rt::Value storedrecord(hg::Handle h) {
  const rt::Value all = hg::getappdata(h);
  rt::Value rec = rt::Value::structure();
  for (const std::string& k : all.field_names()) rec.set_field(k, all.field(k));
  return rec;
}

inline std::vector<std::string> appdatakeys(hg::Handle h) {
  return hg::getappdata(h).field_names();
}

}  // namespace gn::testing
