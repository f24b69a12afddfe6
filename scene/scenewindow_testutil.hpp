// A stand-in for the main window in scene tests: a figure with the plan axes and the 3D axes
// and only the keys that object creation and the scene triangle set read.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "mesh/planoutline.hpp"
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
  // What the shadow, cut and mask refreshes after a drawn object read: the sun off, and the
  // view point high above every test object, so that no mask tool runs. Their patches lie in
  // a hidden axes of their own, out of the way of the tests' object counts, and in a corner of
  // a pixel, where it covers nothing of the views made before it.
  hg::setappdata(w.fig, "NoUpdates", 0.0);
  hg::setappdata(w.fig, "ActiveSun", 0.0);
  hg::setappdata(w.fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
  hg::setappdata(w.fig, "MaskPrecision", 10.0);
  hg::setappdata(w.fig, "NorthAngle", 0.0);
  hg::setappdata(w.fig, "ProjectionType", rt::Value("stereography"));
  hg::setappdata(w.fig, "SelectedObject", rt::Value());
  const hg::Handle refreshed = hg::axes(
      w.fig, {{"Visible", "off"}, {"Units", "pixels"}, {"Position", rt::Value::row({1, 1, 1, 1})}});
  rt::Value handles = rt::Value::structure();
  for (const char* p : {"shadows3D", "Solidshadows3D", "Sshadows3D", "SSolidshadows3D",
                        "shadows2D", "Sshadows2D", "masks", "Smasks"})
    handles.set_field(p, rt::Value(hg::patch(refreshed, {{"Tag", p}})));
  hg::setappdata(w.fig, "handles", handles);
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

// The record of an STL model named `nom` of the given faces, its one selection being all of
// them, named "<nom>_selection1", of normal n (in the model's own frame), without a mesh.
inline rt::Value stlrecord(const std::string& nom, const rt::Matrix& faces,
                           const rt::Matrix& vertices, const std::vector<double>& n,
                           double alpha = 0) {
  rt::Value rec = rt::Value::structure();
  const PlanOutline o = frontieresxy(faces, vertices);
  for (const auto& [k, v] : std::vector<std::pair<const char*, rt::Value>>{
           {"type", "STL"},
           {"nom", nom},
           {"file", ""},
           {"file_unit", "m"},
           {"alpha", alpha},
           {"translation", rt::Value::row({0, 0})},
           {"altitude", 0.0},
           {"modes", rt::Value()},
           {"mode", "move"},
           {"centreRotation", rt::Value::row({0, 0})},
           {"indiceCentreRotation", 0.0},
           {"couleur", rt::Value::row({1, 0, 0})},
           {"active", 1.0},
           {"visible2D", 1.0},
           {"visible3D", 1.0},
           {"X", rt::Value::column(vertices.col(0))},
           {"Y", rt::Value::column(vertices.col(1))},
           {"Z", rt::Value::column(vertices.col(2))},
           {"tri", faces.to_value()},
           {"vnor", rt::Matrix(faces.rows, 3, 0).to_value()},
           {"Xfr", rt::Value::column(o.Xfr)},
           {"Yfr", rt::Value::column(o.Yfr)},
           {"group", rt::Value()}})
    rec.set_field(k, v);
  std::vector<double> all;
  for (std::size_t f = 1; f <= faces.rows; ++f) all.push_back(static_cast<double>(f));
  rt::Value sel = rt::Value::cell(1, 10);
  sel.set_cell(0, nom + "_selection1");
  sel.set_cell(1, rt::Value::row(all));
  sel.set_cell(2, rt::Value::row(n));
  sel.set_cell(3, rt::Value::row({0, 1, 0}));
  sel.set_cell(4, rt::Value(std::nan("")));
  rec.set_field("mesh_selection", sel);
  return rec;
}

// The STL record `rec` with its one selection made n selections, named "face1" to "face<n>".
inline rt::Value withselections(rt::Value rec, std::size_t n) {
  const rt::Value one = rec.field("mesh_selection");
  rt::Value sel = rt::Value::cell(n, 10);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t c = 0; c < 10; ++c) sel.set_cell(i + c * n, one.cell_at(c));
  for (std::size_t i = 0; i < n; ++i) sel.set_cell(i, rt::Value("face" + std::to_string(i + 1)));
  rec.set_field("mesh_selection", sel);
  return rec;
}

inline std::vector<std::string> appdatakeys(hg::Handle h) {
  return hg::getappdata(h).field_names();
}

}  // namespace gn::testing
