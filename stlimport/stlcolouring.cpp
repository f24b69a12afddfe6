// Group colours of the STL window (domains and clusters) and the nodal values of its distance
// colouring.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "colormaps/colormapchooser.hpp"
#include "colormaps/colortables.hpp"
#include "mesh/facecolours.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stlwindow.hpp"
#include "stlimport/stlwindowtools.hpp"

namespace gn {

namespace {

using namespace stlrec;

// The groups the colour operations act on: those of the running selection tool, else those of
// the colouring mode; none for any other tool or mode.
struct Target {
  const char *nb, *indice, *colormap, *color;
};
std::optional<Target> target(hg::Handle hfig) {
  static const Target dom{"nbdom", "Indice_dom", "Colormap_dom", "Color_dom"};
  static const Target clu{"nbclu", "Indice_cluster", "Colormap_cluster", "Color_cluster"};
  const std::string tool = text(hfig, "current_function");
  if (tool.empty()) {
    const double mode = num(hfig, "face_type");
    if (mode == 2) return dom;
    if (mode == 3) return clu;
    return std::nullopt;
  }
  if (tool == "select_cluster") return clu;
  if (tool == "select_domain") return dom;
  return std::nullopt;
}

// Deals the map's colours to the groups (the shuffled repeated slots) and redraws; the map
// itself is stored only when `storemap`.
void recolour(hg::Handle hfig, const Target& t, const rt::Matrix& cmap, bool storemap) {
  const double nb = num(hfig, t.nb);
  const std::vector<double> indice = list(hfig, t.indice);
  if (nb == 0 || indice.empty()) return;
  if (storemap) put(hfig, t.colormap, cmap.to_value());
  put(hfig, t.color, onecolorperface(cmap, nb, indice, 3).to_value());
  UpdateModel(hfig);
}

}  // namespace

void LoadColormap(hg::Handle hfig, const std::optional<rt::Matrix>& cmap) {
  const std::optional<Target> t = target(hfig);
  if (!t) return;
  if (!cmap) {
    selectcmap(hfig);
    return;
  }
  if (cmap->rows < 2 || cmap->cols != 3) return;
  recolour(hfig, *t, colormapinterpolation(*cmap, 12), true);
}

void ScrambleColormap(hg::Handle hfig) {
  if (const std::optional<Target> t = target(hfig))
    recolour(hfig, *t, matrix(hfig, t->colormap), false);
}

void RandomColormap(hg::Handle hfig) {
  const std::optional<Target> t = target(hfig);
  if (!t) return;
  static std::mt19937 gen{std::random_device{}()};
  std::uniform_real_distribution<double> u(0.0, 1.0);
  rt::Matrix cmap(12, 3);
  for (double& c : cmap.data) c = u(gen);
  recolour(hfig, *t, cmap, true);
}

void UpdateDistanceColoring(hg::Handle hfig) {
  const rt::Matrix v = matrix(hfig, "vertices");
  const rt::Matrix p = matrix(hfig, "PointsDC");
  std::vector<double> D(v.rows, 0.0), d(v.rows);
  for (std::size_t j = 0; j < p.rows && p.cols >= 3; ++j) {
    double dmin = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < v.rows; ++i) {
      d[i] = std::max(std::hypot(v(i, 0) - p(j, 0), v(i, 1) - p(j, 1), v(i, 2) - p(j, 2)), 1e-6);
      dmin = std::min(dmin, d[i]);
    }
    for (std::size_t i = 0; i < v.rows; ++i) D[i] += dmin / d[i];
  }
  put(hfig, "DistanceDC", rt::Value::column(D));
}

}  // namespace gn
