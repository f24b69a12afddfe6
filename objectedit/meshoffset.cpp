/*
 * Cuts a requested set-back to a share of each mesh's smallest extent and applies it through the
 * general edit operation, so a mesh is remade and stored just as in a single edit.
 */
#include "objectedit/meshoffset.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "objectedit/editoperations.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "ui/appdata.hpp"
#include "ui/progresswindows.hpp"

namespace gn {

namespace {

// An empty list has no extent and gives 0, which in turn cuts a positive offset to 0.
double range(const std::vector<double>& v) {
  if (v.empty()) return 0;
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *hi - *lo;
}

}  // namespace

double meshoffsetfor(hg::Handle mesh, double retrait) {
  const std::string kind = getappdata1(mesh, "type").str();
  double dmin = 0;
  if (kind == "Smesh") {
    dmin = std::min(range(getappdata1(mesh, "X2").to_doubles()),
                    range(getappdata1(mesh, "Y2").to_doubles()));
  } else {
    const rt::Matrix P = rt::Matrix::from_value(getappdata1(mesh, "polygone"));
    const double dx = range(P.col(0)), dy = range(P.col(1));
    // For a straight outline the diagonal of its ranges is its length: 0.6 long and 3 high gives
    // 0.6, and so an offset of at most 0.03.
    dmin = kind == "Vmesh" ? std::min(std::hypot(dx, dy), appnumber(mesh, "height"))
                           : std::min(dx, dy);
  }
  return std::min(retrait, 0.05 * dmin);
}

void modifyallmeshesoffset(double retrait, hg::Handle hfig) {
  const hg::Handle ax2 = getappdata1(hfig, "axes2D").scalar();
  // The handles are collected before the first edit, and only direct children of the plan axes
  // count.
  std::vector<hg::Handle> meshes;
  for (const char* kind : {"Hmesh", "Vmesh", "Smesh"})
    for (const hg::Handle m : hg::findobj(ax2, {{"Tag", rt::Value(kind)}}))
      if (hg::get_double(m, "Parent") == ax2) meshes.push_back(m);
  if (meshes.empty()) return;
  // The message window goes when the run ends, also when a mesh could not be made.
  ScopedWaitWindow wait("Changing meshes offset");
  for (const hg::Handle m : meshes) {
    wait.say(rt::sprintf("Changing offset for mesh %s", {getappdata1(m, "nom")}));
    updateselectedobject(m, "retrait", rt::Value(meshoffsetfor(m, retrait)), hfig);
  }
}

}  // namespace gn
