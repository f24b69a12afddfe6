// The triangle creation tool of the STL window: three double-clicked vertices make a new
// triangle; the triangles made join the model, with all its tables, when the tool stops.
#include <algorithm>
#include <cmath>
#include <limits>

#include "mesh/facecolours.hpp"
#include "mesh/picking.hpp"
#include "mesh/trianglegeometry.hpp"
#include "platform/graphics/eventloop.hpp"
#include "stlimport/stlmodel.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "stlimport/stlwindowtools.hpp"
#include "ui/colours.hpp"
#include "ui/progresswindows.hpp"

namespace gn {

namespace {

using namespace stlrec;
using rt::Value;

// Oldest first: the platform lists the newest child first.
std::vector<hg::Handle> oldestfirst(hg::Handle ax, const char* tag) {
  std::vector<hg::Handle> h = tagged(ax, tag);
  std::reverse(h.begin(), h.end());
  return h;
}

}  // namespace

// No set-up is needed: the picks and the unfinished triangles live as tagged objects in the main
// axes, where CreateTriangle finds them again at each call.
void StartCreateTriangles(hg::Handle) {}

// Handles one pick per call. The first two picks leave a marker each; the third turns the two
// markers and the new vertex into a temporary face. The faces of the record stay as they are until
// AddNewTriangles runs.
void CreateTriangle(hg::Handle hfig) {
  const hg::Handle ax = axes(hfig);
  // The order matters: nodes[0] must be the first pick, because the order of the three vertices
  // decides which way the new triangle's normal points.
  const std::vector<hg::Handle> nodes = oldestfirst(ax, "temp_node");
  const rt::Matrix vertices = matrix(hfig, "vertices");
  const Pick p =
      mesh_facenodeselect("node", rt::Matrix::from_value(hg::get(ax, "CurrentPoint")), vertices,
                          matrix(hfig, "faces"), matrix(hfig, "normals"), {}, 0);
  if (!p.indice) return;
  const double i3 = *p.indice;
  const Value edge = get(hfig, "edge_color");
  if (nodes.size() < 2) {
    // Vertex numbers count from 1 and matrix rows from 0. The marker keeps the number that counts
    // from 1 in UserData, where the third pick reads it back.
    const auto n = static_cast<std::size_t>(i3) - 1;
    hg::line(ax, {{"XData", Value(vertices(n, 0))},
                  {"YData", Value(vertices(n, 1))},
                  {"ZData", Value(vertices(n, 2))},
                  {"LineStyle", "none"},
                  {"Marker", "."},
                  {"Color", "k"},
                  {"MarkerSize", 18.0},
                  {"MarkerFaceColor", edge},
                  {"MarkerEdgeColor", edge},
                  {"HitTest", "off"},
                  {"Tag", "temp_node"},
                  {"UserData", Value(i3)}});
    return;
  }
  const double i1 = hg::get(nodes[0], "UserData").scalar(),
               i2 = hg::get(nodes[1], "UserData").scalar();
  std::vector<double> fc = list(hfig, "face_color");
  // The complement of the face colour makes the new triangle stand out from the model: a component
  // of 0.9 becomes 0.1.
  for (double& c : fc) c = 1 - c;
  // This patch owns a copy of its three vertices, so its face is simply 1 2 3. The vertex numbers
  // within the model go to UserData, which AddNewTriangles relies on.
  const hg::Handle t = patchopengl(Value::row({1, 2, 3}),
                                   rt::Matrix(vertices.rows_of({static_cast<std::size_t>(i1) - 1,
                                                                static_cast<std::size_t>(i2) - 1,
                                                                static_cast<std::size_t>(i3) - 1}))
                                       .to_value(),
                                   ax);
  hg::set(t, {{"FaceColor", Value::row(fc)},
              {"EdgeColor", edge},
              {"FaceLighting", "none"},
              {"HitTest", "off"},
              {"Tag", "temp_face"},
              {"UserData", Value::row({i1, i2, i3})}});
  // With the markers gone, the next pick counts as the first of a new triangle.
  hg::delete_objects(nodes);
}

// Extends faces and normals together and analyses the result before anything is stored, so an
// analysis that throws leaves the record as it was.
void AddNewTriangles(hg::Handle hfig) {
  const std::vector<hg::Handle> made = oldestfirst(axes(hfig), "temp_face");
  if (made.empty()) return;
  const rt::Matrix vertices = matrix(hfig, "vertices");
  // Only temporary triangles of three vertex numbers of the model become faces.
  rt::Matrix added(0, 3);
  for (hg::Handle t : made) {
    const std::vector<double> v = hg::get(t, "UserData").to_doubles();
    if (v.size() == 3 && std::all_of(v.begin(), v.end(), [&](double i) {
          return i >= 1 && i <= static_cast<double>(vertices.rows) && i == std::floor(i);
        }))
      added.append_row(v);
  }
  if (added.rows == 0) return;
  rt::Matrix faces = matrix(hfig, "faces"), normals = matrix(hfig, "normals");
  // Row r of the normals belongs to row r of the added faces. Both tables must grow in the same
  // order, since they are matched by row.
  const rt::Matrix nn = mesh_normaltri3d(added, vertices).NOR;
  for (std::size_t r = 0; r < added.rows; ++r) {
    faces.append_row(added.row_values(r));
    normals.append_row(nn.row_values(r));
  }
  // Every table that holds one entry per face, per domain or per cluster is computed again
  // from the extended faces, so that none of them is shorter than the model.
  StlAnalysisSettings s;
  // The current angles, method and colour maps are handed on, so that the new analysis follows the
  // settings of this window.
  s.alphav = num(hfig, "alphav");
  s.select_cluster_angle = num(hfig, "select_cluster_angle");
  s.select_cluster_method = num(hfig, "select_cluster_method");
  s.Colormap_dom = matrix(hfig, "Colormap_dom");
  s.Colormap_cluster = matrix(hfig, "Colormap_cluster");
  StlAnalysis a;
  try {
    a = analysestl(faces, vertices, normals, s, [](const std::string& t) { waitbar2(t); });
  } catch (...) {
    hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", Value("WaitBar2")}}));
    throw;
  }
  put(hfig, "faces", faces.to_value());
  put(hfig, "normals", normals.to_value());
  storeanalysis(hfig, a);
  hg::set(handle(hfig, "sharp_edges"), {{"XData", Value::column(a.Xav)},
                                        {"YData", Value::column(a.Yav)},
                                        {"ZData", Value::column(a.Zav)}});
  hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", Value("WaitBar2")}}));
  hg::drawnow();
  // The patch draws the faces with reversed vertex order, while the record keeps them unreversed.
  patchopengl(reversedfaces(faces).to_value(), vertices.to_value(), handle(hfig, "model"));
  // Must come last, as it recolours the model from the tables stored above.
  UpdateModel(hfig);
}

}  // namespace gn
