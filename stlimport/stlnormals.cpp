// Inspection aids of the STL window: the stored normal of every triangle drawn on its
// centroid, and the properties of one picked triangle, which also marks it as the selection.
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "colormaps/colortables.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "ui/axesfit.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

using rt::Value;
using namespace stlrec;

// The diagonal of the displayed box of the model axes.
double boxdiagonal(hg::Handle ax) {
  // Sums the squared spans of the three axes: limits 0 to 3, 0 to 4 and 0 to 12 give sqrt(9 + 16 +
  // 144) = 13. The callers scale the drawn normals by it, so that their length follows the view
  // and not the units of the model.
  double s = 0;
  for (const char* l : {"XLim", "YLim", "ZLim"}) {
    const std::vector<double> v = hg::get(ax, l).to_doubles();
    // A limit that does not hold exactly two numbers adds nothing, and the other axes still give a
    // length.
    if (v.size() == 2) s += (v[1] - v[0]) * (v[1] - v[0]);
  }
  return std::sqrt(s);
}

// Two decimals, halves away from zero: 0.57735 becomes 0.58, and a value below 0.005 in magnitude
// becomes 0.
double round2(double v) {
  return std::round(v * 100) / 100;
}

// `f` is a row of `faces` counted from 0, while the entries of that row are vertex numbers counted
// from 1; hence the - 1 before `vertices` is read.
std::array<double, 3> centroid(const rt::Matrix& faces, const rt::Matrix& vertices, std::size_t f) {
  std::array<double, 3> c{};
  for (std::size_t j = 0; j < 3; ++j) {
    const auto v = static_cast<std::size_t>(faces(f, j)) - 1;
    for (std::size_t k = 0; k < 3; ++k) c[k] += vertices(v, k) / 3;
  }
  return c;
}

}  // namespace

// `face` and `nodes` are shown as passed, counted from 1. `nodes` and `normal` must hold at least
// three numbers, since at() throws on a shorter list.
std::string trianglemessage(double face, const std::vector<double>& nodes,
                            const std::vector<double>& normal, double area) {
  // The rounding comes before %g, which would otherwise print up to six significant digits: a
  // component 0.57735 reads 0.58 in the line.
  return rt::sprintf("triangle n\u00b0%i  -  nodes: %i %i %i  -  normal: [%g %g %g]  -  area: %g",
                     {Value(face), Value(nodes.at(0)), Value(nodes.at(1)), Value(nodes.at(2)),
                      Value(round2(normal.at(0))), Value(round2(normal.at(1))),
                      Value(round2(normal.at(2))), Value(round2(area))});
}

// Works as a switch: when deletetagged reports that normals were there and `redraw` is false, the
// call ends with them gone. With `redraw` true they are built again from the current tables.
void DisplayNormals(hg::Handle hfig, bool redraw) {
  const hg::Handle ax = axes(hfig);
  // deletetagged stands first in the condition because it must run in both cases; after the
  // &&-test the other way round, a redraw would leave the old lines under the new ones.
  if (deletetagged(hfig, "Normals") && !redraw) {
    axistight(ax);
    return;
  }
  InfoSTL(hfig, " ... ");
  // 3% of the box, measured before the new lines can change the limits: a diagonal of 100 draws a
  // unit normal 3 long.
  const double len = 0.03 * boxdiagonal(ax);
  const rt::Matrix faces = matrix(hfig, "faces"), vertices = matrix(hfig, "vertices"),
                   normals = matrix(hfig, "normals");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::array<std::vector<double>, 3> seg, dot;
  for (std::size_t f = 0; f < faces.rows; ++f) {
    const std::array<double, 3> c = centroid(faces, vertices, f);
    for (std::size_t k = 0; k < 3; ++k) {
      // One line object carries all the normals: each triangle adds its centroid, the tip and a
      // NaN, which breaks the line before the next triangle. Two triangles thus give six entries
      // per coordinate.
      seg[k].insert(seg[k].end(), {c[k], c[k] + len * normals(f, k), nan});
      dot[k].push_back(c[k]);
    }
  }
  const Value colour = get(hfig, "edge_color");
  hg::line(ax, {{"XData", Value::row(seg[0])},
                {"YData", Value::row(seg[1])},
                {"ZData", Value::row(seg[2])},
                {"Color", colour},
                {"LineWidth", 1.0},
                {"HitTest", "off"},
                {"Tag", "Normals"}});
  // The centroids need an object of their own, as a marker on the first line would also sit on the
  // tips. It shares the tag "Normals", so that the next call removes both.
  hg::line(ax, {{"XData", Value::row(dot[0])},
                {"YData", Value::row(dot[1])},
                {"ZData", Value::row(dot[2])},
                {"LineStyle", "none"},
                {"Marker", "."},
                {"MarkerSize", 14.0},
                {"MarkerEdgeColor", colour},
                {"HitTest", "off"},
                {"Tag", "Normals"}});
  axistight(ax);
}

// The order matters: the old mark goes first, then the pick, then the new mark. A pick that gives
// nothing therefore still clears the previous selection.
void ShowTriProperties() {
  const hg::Handle hfig = hg::gcf();
  const hg::Handle ax = axes(hfig);
  deletetagged(hfig, "temp");
  InfoSTL(hfig, " ... ");
  const std::optional<double> picked = pickface(hfig);
  if (!picked) return;
  // The picked number counts from 1; `f` is the matching row from 0. Both are used below,
  // `*picked` for what is stored or shown and `f` for the tables.
  const auto f = static_cast<std::size_t>(*picked) - 1;
  const rt::Matrix faces = matrix(hfig, "faces"), vertices = matrix(hfig, "vertices"),
                   normals = matrix(hfig, "normals");
  const Value colour = get(hfig, "edge_color");
  // The patch has a single face but takes the whole vertex table, because the three numbers in the
  // face index that table.
  const hg::Handle tri = patchopengl(faces.rows_of({f}).to_value(), vertices.to_value(), ax);
  // UserData keeps the face number, counted from 1, with the mark itself. HitTest is off so that
  // the mark does not catch clicks meant for the model beneath.
  hg::set(tri, {{"FaceColor", Value::row({rt::num::rand(), rt::num::rand(), rt::num::rand()})},
                {"EdgeColor", colour},
                {"UserData", Value(*picked)},
                {"FaceOffsetBias", 0.0},
                {"AmbientStrength", 0.3},
                {"DiffuseStrength", 0.8},
                {"SpecularStrength", 0.0},
                {"SpecularExponent", 10.0},
                {"SpecularColorReflectance", 1.0},
                {"HitTest", "off"},
                {"Tag", "temp"}});
  const double len = 0.05 * boxdiagonal(ax);
  const rt::Matrix axis = param_defaultaxiscolor();
  // Draws one point as a line without a line style. The tag "temp" puts it among the objects that
  // the next call deletes.
  const auto dotat = [&](const std::array<double, 3>& p, double size, const Value& c) {
    hg::line(ax, {{"XData", Value(p[0])},
                  {"YData", Value(p[1])},
                  {"ZData", Value(p[2])},
                  {"LineStyle", "none"},
                  {"Marker", "."},
                  {"MarkerSize", size},
                  {"MarkerEdgeColor", c},
                  {"HitTest", "off"},
                  {"Tag", "temp"}});
  };
  std::vector<double> nodes;
  for (std::size_t j = 0; j < 3; ++j) {
    const auto v = static_cast<std::size_t>(faces(f, j)) - 1;
    // The message gets the number as the table has it, the drawing the index less 1. Node j takes
    // row j of the axis colours, so the colours show the order of the nodes in the face.
    nodes.push_back(faces(f, j));
    dotat({vertices(v, 0), vertices(v, 1), vertices(v, 2)}, 14,
          Value::row({axis(j, 0), axis(j, 1), axis(j, 2)}));
  }
  const std::array<double, 3> c = centroid(faces, vertices, f);
  dotat(c, 12, colour);
  hg::line(ax, {{"XData", Value::row({c[0], c[0] + len * normals(f, 0)})},
                {"YData", Value::row({c[1], c[1] + len * normals(f, 1)})},
                {"ZData", Value::row({c[2], c[2] + len * normals(f, 2)})},
                {"Color", colour},
                {"LineWidth", 1.0},
                {"HitTest", "off"},
                {"Tag", "temp"}});
  const std::vector<double> tarea = list(hfig, "tarea");
  InfoSTL(hfig, trianglemessage(*picked, nodes, normals.row_values(f),
                                f < tarea.size() ? tarea[f] : 0.0));
  axistight(ax);
}

}  // namespace gn
