// The forms of the keys a saved STL window record gives back, checked all before the open
// applies any: a file edited by hand or written by another program must not leave the window
// half replaced, nor with a setting that every later redraw would refuse.
#include "stlimport/stlmodelcheck.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime/matrix.hpp"
#include "stlimport/stltools.hpp"

namespace gn {

namespace {

using rt::Value;

// A real (not complex) numeric or logical array of two dimensions.
bool real(const Value& v) {
  return (v.is_numeric() || v.is_logical()) && !v.is_complex() && v.dims().size() == 2;
}

bool within(const std::vector<double>& v, double lo, double hi) {
  return std::all_of(v.begin(), v.end(), [&](double x) { return x >= lo && x <= hi; });
}

bool wholenumbers(const std::vector<double>& v, double lo, double hi) {
  return within(v, lo, hi) &&
         std::all_of(v.begin(), v.end(), [](double x) { return x == std::floor(x); });
}

bool finite(const Value& v) {
  const std::vector<double> d = v.to_doubles();
  return std::all_of(d.begin(), d.end(), [](double x) { return std::isfinite(x); });
}

bool number(const Value& v) {
  return real(v) && v.numel() == 1 && finite(v);
}

bool among(const Value& v, const std::vector<double>& allowed) {
  return number(v) && std::find(allowed.begin(), allowed.end(), v.scalar()) != allowed.end();
}

bool flag(const Value& v) {
  return among(v, {0, 1});
}

bool fraction(const Value& v) {
  return number(v) && within(v.to_doubles(), 0, 1);
}

bool row(const Value& v, std::size_t n) {
  return real(v) && v.rows() == 1 && v.cols() == n && finite(v);
}

// Rows of three finite numbers, or none.
bool points(const Value& v) {
  return v.isempty() || (real(v) && v.cols() == 3 && finite(v));
}

// k x 3 RGB rows with components 0 to 1, k >= 1.
bool colours(const Value& v) {
  return !v.isempty() && points(v) && within(v.to_doubles(), 0, 1);
}

bool colour(const Value& v) {
  return colours(v) && v.rows() == 1;
}

bool word(const Value& v, const std::vector<std::string>& words) {
  return v.is_string() && std::find(words.begin(), words.end(), v.str()) != words.end();
}

// Empty, or one row per saved view: name, camera position, target, up vector, view angle.
bool views(const Value& v) {
  if (v.isempty()) return true;
  if (!v.is_cell() || v.dims().size() != 2 || v.cols() != 5) return false;
  const std::size_t n = v.rows();
  for (std::size_t r = 0; r < n; ++r)
    if (!v.cell_at(r).is_string() || !row(v.cell_at(r + n), 3) || !row(v.cell_at(r + 2 * n), 3) ||
        !row(v.cell_at(r + 3 * n), 3) || !number(v.cell_at(r + 4 * n)))
      return false;
  return true;
}

// [1 0 0], [0 1 0] or [0 0 1].
bool axis(const Value& v) {
  const std::vector<double> n = v.to_doubles();
  return row(v, 3) && std::count(n.begin(), n.end(), 1.0) == 1 &&
         std::count(n.begin(), n.end(), 0.0) == 2;
}

// 0 or more; Inf puts the light at infinity.
bool distance(const Value& v) {
  return real(v) && v.numel() == 1 && v.scalar() >= 0;
}

// Any numbers: the open recomputes them when they are not one per vertex.
bool values(const Value& v) {
  return v.isempty() || real(v);
}

// A setting's form: its own check, or one of the listed numbers, or one of the listed
// words, or a row of `cols` numbers.
struct Setting {
  const char* key;
  bool (*fits)(const Value&) = nullptr;
  std::vector<double> numbers = {};
  std::vector<std::string> words = {};
  std::size_t cols = 0;

  bool operator()(const Value& v) const {
    if (fits) return fits(v);
    if (!numbers.empty()) return among(v, numbers);
    if (!words.empty()) return word(v, words);
    return row(v, cols);
  }
};

// The settings among the restored keys, with the forms the window's commands give them.
const Setting kSettings[] = {
    {"Sensitivity", number},
    {"alphav", number},
    {"edge_show", flag},
    {"edge_type", nullptr, {1, 2}},
    {"face_show", flag},
    {"face_type", nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"edge_color", colour},
    {"face_color", colour},
    {"edge_alpha", fraction},
    {"face_alpha", fraction},
    {"back_face_lighting", nullptr, {}, {"reverselit", "unlit"}},
    {"window_color", colour},
    {"unit", nullptr, {}, {"km", "m", "cm", "mm"}},
    {"speed3D", flag},
    {"ViewTransitions", flag},
    {"RotationAxis", nullptr, {}, {"x", "y", "z", "n"}},
    {"SavedViews", views},
    {"IndiceView", number},
    {"PositionML", nullptr, {}, {}, 2},
    {"DistanceML", distance},
    {"UpdateML", flag},
    {"ShowSphereML", flag},
    {"PointsDC", points},
    {"DistanceDC", values},
    {"selection_min_area", number},
    {"selection_max_area", number},
    {"selection_elevation", nullptr, {}, {}, 4},
    {"plane_normal", axis},
    {"plane_parameter", fraction},
    {"plane_cut_side", nullptr, {1, 2, 3, -1, -2, -3}},
    {"plane_cut_color", colour},
    {"plane_cut_width", nullptr, {0.5, 2}},
    {"select_cluster_angle", number},
    {"select_cluster_method", nullptr, {1, 2}},
    {"Colormap_dom", colours},
    {"ColorMap", colours},
};

double largest(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Why the model's tables cannot make a model: tables that do not fit together or numbers
// outside the tables they index. Empty when they can.
std::string unfittables(const Value& p) {
  const auto mat = [&](const char* k) {
    const Value& v = p.field(k);
    return v.isempty() || !real(v) ? rt::Matrix() : rt::Matrix::from_value(v);
  };
  const rt::Matrix faces = mat("faces"), vertices = mat("vertices"), normals = mat("normals");
  const std::size_t nf = faces.rows, nv = vertices.rows;
  if (nf == 0 || faces.cols != 3 || vertices.cols != 3 || normals.rows != nf || normals.cols != 3)
    return "faces";
  if (!wholenumbers(faces.data, 1, double(nv))) return "vertex numbers";
  for (const char* k : {"tarea", "lmin", "lmax", "aratio"})
    if (!real(p.field(k)) || p.field(k).numel() != nf) return k;
  // Edges join vertices of the model and lie on its faces; the adjacency names faces.
  const rt::Matrix tabc = mat("tabc"), adja = mat("adja");
  if (tabc.cols != 4 || adja.rows != nf || adja.cols < 3) return "edge tables";
  for (std::size_t c = 0; c < 4; ++c)
    if (!wholenumbers(tabc.col(c), c == 3 ? 0 : 1, double(c < 2 ? nv : nf)))
      return "edge table numbers";
  if (!wholenumbers(adja.data, 0, double(nf))) return "adjacency numbers";
  const std::vector<double> dom = p.field("Indice_dom").to_doubles();
  const double nbdom = dom.empty() ? 1 : largest(dom);
  if (!dom.empty() && (dom.size() != nf || !wholenumbers(dom, 1, double(nf)) ||
                       !(colours(p.field("Color_dom")) && p.field("Color_dom").rows() == nf) ||
                       !real(p.field("Area_dom")) || p.field("Area_dom").numel() != nbdom))
    return "domains";
  const Value& seldom = p.field("selected_domains");
  if (!(dom.empty() && seldom.isempty()) &&
      (!real(seldom) || seldom.numel() != nbdom || !wholenumbers(seldom.to_doubles(), 0, 2)))
    return "selected_domains";
  const std::vector<double> clu = p.field("Indice_cluster").to_doubles();
  const double nbclu = largest(clu);
  if (!clu.empty() && (clu.size() != nf || !wholenumbers(clu, 1, double(nf)))) return "clusters";
  const Value& selclu = p.field("selected_clusters");
  if (!real(p.field("Area_cluster")) || p.field("Area_cluster").numel() != nbclu ||
      mat("Normal_cluster").rows != nbclu || (nbclu > 0 && mat("Normal_cluster").cols != 3) ||
      !real(selclu) || selclu.numel() != nbclu || !wholenumbers(selclu.to_doubles(), 0, 2))
    return "cluster tables";
  const std::vector<double> indav = p.field("indav").to_doubles();
  if (!wholenumbers(indav, 1, double(tabc.rows))) return "sharp edges";
  for (const char* k : {"Xav", "Yav", "Zav"})
    if (!(p.field(k).isempty() || real(p.field(k))) || p.field(k).numel() != 3 * indav.size())
      return k;
  return {};
}

}  // namespace

std::string stlmodelunfit(const Value& p) {
  if (!p.is_struct()) return "no propF";
  for (const std::string& k : stlmodelfilekeys())
    if (!p.has_field(k)) return "no " + k;
  for (const Setting& s : kSettings)
    if (!s(p.field(s.key))) return s.key;
  return unfittables(p);
}

}  // namespace gn
