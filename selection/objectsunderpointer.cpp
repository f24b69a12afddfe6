/*
 * Finds plan objects by testing a point against their stored shapes instead of asking what is
 * drawn there, which is why hidden patches are found too. A right press reads the pointer and the
 * visible limits of the axes, collects the hits kind by kind and offers their names in a list. The
 * chosen patch is then made visible and handed to `setmodeobject`.
 */
#include "selection/objectsunderpointer.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "objectedit/dragtools.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/measuringmeshedits.hpp"
#include "objectedit/meshoffset.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/prismconversion.hpp"
#include "objectedit/propertydialog.hpp"
#include "objectedit/solarpaneledits.hpp"
#include "objectedit/usedvalues.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/num.hpp"
#include "ui/appdata.hpp"
#include "ui/choicedialog.hpp"

namespace gn {

namespace {

rt::Value record(hg::Handle h, const char* key) {
  return hg::getappdata(h, key);
}

// Column c of an n x k numeric value, [] when it has no such column.
std::vector<double> column(const rt::Value& v, std::size_t c) {
  std::vector<double> out;
  if (!v.is_numeric() || v.cols() <= c) return out;
  for (std::size_t r = 0; r < v.rows(); ++r) out.push_back(v[r + c * v.rows()]);
  return out;
}

// Splits the way from the first end to the point into a distance d across the line and a position
// s along it. For a segment from (0, 0) to (10, 0) with tol 0.5, the point (10.4, 0) has d = 0 and
// s = 10.4, within 10.5, so it hits; (-0.5, 0) misses because the lower limit is strict.
bool nearsegment(hg::Handle h, double x, double y, double tol) {
  const rt::Value p = record(h, "polygone");
  if (!p.is_numeric() || p.rows() < 2 || p.cols() < 2) return false;
  const std::size_t n = p.rows();
  const double x1 = p[0], y1 = p[n], x2 = p[1], y2 = p[1 + n];
  const double L12 = std::hypot(x2 - x1, y2 - y1);
  // Dividing by a length near zero would give a meaningless direction. Written as a negation, the
  // test also turns away a NaN length.
  if (!(L12 >= 1e-6)) return false;
  const double ux = (x2 - x1) / L12, uy = (y2 - y1) / L12;
  const double nx = -uy, ny = ux;
  const double d = std::abs(nx * x + ny * y - (nx * x1 + ny * y1));
  const double s = ux * (x - x1) + uy * (y - y1);
  return d <= tol && s <= L12 + tol && s > -tol;
}

bool inoutline(hg::Handle h, double x, double y) {
  const rt::Value p = record(h, "polygone");
  const std::vector<double> px = column(p, 0), py = column(p, 1);
  if (px.empty()) return false;
  return rt::num::inpolygon({x}, {y}, px, py).at(0);
}

// Compares with the extremes of the vertex coordinates, so a point in the notch of an L-shaped
// model still counts as a hit.
bool inbox(hg::Handle h, double x, double y) {
  const rt::Value X = record(h, "X"), Y = record(h, "Y");
  if (!X.is_numeric() || !Y.is_numeric() || X.isempty() || Y.isempty()) return false;
  const std::vector<double> xs = X.to_doubles(), ys = Y.to_doubles();
  const auto [xmin, xmax] = std::minmax_element(xs.begin(), xs.end());
  const auto [ymin, ymax] = std::minmax_element(ys.begin(), ys.end());
  return x >= *xmin && x <= *xmax && y >= *ymin && y <= *ymax;
}

std::vector<hg::Handle> ofkind(hg::Handle ax2, const char* tag) {
  std::vector<hg::Handle> out;
  for (hg::Handle h : hg::allchild(ax2))
    if (hg::get_string(h, "Tag") == tag) out.push_back(h);
  return out;
}

void InitOUP() {
  const hg::Handle fig = hg::gcf();
  if (hg::get_string(fig, "Tag") == "Gnomara2D") return;
  if (!hg::getappdata(fig, "CurrentFunction").isempty()) return;
  const hg::Handle ax2 = appnumber(fig, "axes2D");
  const rt::Value cp = hg::get(ax2, "CurrentPoint");
  const rt::Value xl = hg::get(ax2, "XLim"), yl = hg::get(ax2, "YLim");
  // The smaller side of the view decides: a view 100 wide and 40 high gives 0.4.
  const double tol = 0.01 * std::min(xl[1] - xl[0], yl[1] - yl[0]);
  // The point is taken from the first row of `CurrentPoint`; values run down the columns, so y
  // sits one column length after x.
  const std::vector<hg::Handle> found = objectsatpoint(ax2, cp[0], cp[cp.rows()], tol);
  if (found.empty()) return;
  // "cancel" takes the first place, so choice k stands for found[k - 2]: with three objects the
  // valid choices are 2 to 4, and 4 gives found[2].
  std::vector<rt::Value> names{rt::Value("cancel")};
  for (hg::Handle h : found) names.push_back(hg::get(h, "UserData"));
  const int k = choixmultiple("Select object", rt::Value::cell_row(names));
  // The test for k < 2 must come first, as a negative k would turn into a huge number in the cast.
  if (k < 2 || static_cast<std::size_t>(k) > found.size() + 1) return;
  const hg::Handle chosen = found[static_cast<std::size_t>(k) - 2];
  hg::set(chosen, "Visible", "on");
  setmodeobject(chosen);
}

}  // namespace

// Each tag is searched once and an object has one tag, so no object is listed twice. The order of
// the tags here is the order of the buttons' names, and kinds not named here are never offered.
std::vector<hg::Handle> objectsatpoint(hg::Handle ax2, double x, double y, double tol) {
  std::vector<hg::Handle> found;
  for (const char* tag : {"Vpanel", "Vmesh"})
    for (hg::Handle h : ofkind(ax2, tag))
      if (nearsegment(h, x, y, tol)) found.push_back(h);
  for (const char* tag : {"Hpanel", "Prism", "Spanel", "Hmesh", "Smesh", "Group", "Image"})
    for (hg::Handle h : ofkind(ax2, tag))
      if (inoutline(h, x, y)) found.push_back(h);
  for (hg::Handle h : ofkind(ax2, "STL"))
    if (inbox(h, x, y)) found.push_back(h);
  return found;
}

void objectsunderpointer() {
  InitOUP();
}

void objectsunderpointer(const rt::Value&) {}

}  // namespace gn
