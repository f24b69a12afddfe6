/*
 * Computes the map of one mesh or panel and shows it on the object's 3D patch. `updatemap` first
 * returns 0 when there is nothing to compute, then lets the main window's projection choose the
 * driver: `energymap` for stereography, `sunmap` for the three others. Values are stored only
 * after the driver has returned some, so a failed or stopped run leaves the former map in place,
 * and `tellfailure` explains it to the user.
 */
#include "maps/objectmap.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "maps/energymapdriver.hpp"
#include "maps/excludedfaces.hpp"
#include "maps/sunmapdriver.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/measuringmesh.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/messageboxes.hpp"
#include "ui/stopnotice.hpp"

namespace gn {

namespace {

struct MapGeometry {
  std::vector<double> X, Y, Z;
  rt::Value tri;
};

MapGeometry mapgeometry(hg::Handle hm, bool panel) {
  // A panel keeps its map mesh under separate keys, ending in m; a measuring mesh is its own map
  // mesh.
  if (panel)
    return {getappdata1(hm, "Xm").to_doubles(), getappdata1(hm, "Ym").to_doubles(),
            getappdata1(hm, "Zm").to_doubles(), getappdata1(hm, "trim")};
  return {getappdata1(hm, "X").to_doubles(), getappdata1(hm, "Y").to_doubles(),
          getappdata1(hm, "Z").to_doubles(), getappdata1(hm, "tri")};
}

// The user hears why the map is missing, a stop included; a map that still shows older values
// says so, in words true whether a setting changed since that computation or not (nothing here
// knows which settings it was made with).
void tellfailure(hg::Handle hm, const ToolFailure& f) {
  // `updatemap` writes `cdata` only after a successful run, so an empty one means there are no
  // earlier values to show.
  const std::string kept = getappdata1(hm, "cdata").isempty()
                               ? "The map stays empty."
                               : "It still shows the values of its previous computation.";
  const std::string map = "The map of " + getappdata1(hm, "nom").str();
  if (f.stopped)
    saystopped({"Map stopped", map + " was stopped before it was computed.", {kept}});
  else
    errordialog(rt::Value(map + " was not computed: " + f.why + " " + kept));
}

}  // namespace

int updatemap(hg::Handle hm) {
  if (getappdata1(hm, "active").scalar() == 0) return 0;
  const hg::Handle hhel = hg::ancestor_figure(hm);
  const hg::Handle h3 = getappdata1(hm, "handle3D").scalar();
  const bool panel = getappdata1(hm, "type").str() == "Spanel";
  // A panel goes on even in an empty scene, because its own faces can count as obstacles.
  if (!panel && getappdata1(hhel, "Faces").isempty()) return 0;
  const ExcludedFaces ex = facestoremovefromrealobjects(hhel, hm);
  // A single NaN in place of the face list is the signal that this object has no map to compute
  // now.
  if (ex.indifa.is_scalar() && std::isnan(ex.indifa.scalar())) return 0;
  const MapGeometry g = mapgeometry(hm, panel);
  std::printf("Updating map %s\n", getappdata1(hm, "nom").str().c_str());
  // Flushed so that the line appears before the computation starts, not after it.
  std::fflush(stdout);

  const std::string projec = getappdata1(hhel, "ProjectionType").str();
  const std::vector<double> norma = ex.norma.to_doubles();
  std::vector<double> shown;
  if (projec == "stereography") {
    const SunMap m = energymap(hhel, g.X, g.Y, g.Z, rt::Matrix::from_value(g.tri), ex.indifa, norma,
                               getappdata1(hm, "ievol").scalar());
    // Empty values mean a failed or stopped run; the driver must then have set `failure`, which is
    // dereferenced here.
    if (m.V1.empty()) {
      tellfailure(hm, *m.failure);
      return 1;
    }
    shown = getappdata1(hhel, "IsochronalMapType").scalar() == 1 ? m.V1 : m.V2;
    hg::setappdata(hm, "cdata1", rt::Value::column(m.V1));
    hg::setappdata(hm, "cdata2", rt::Value::column(m.V2));
    hg::setappdata(hm, "eevol", m.propE);
    hg::setappdata(hhel, "IsochronalMapTime", rt::Value(m.tjour));
  } else if (projec == "stereography2" || projec == "orthographic" || projec == "equivalent") {
    const FactorMap m = sunmap(hhel, projec, g.X, g.Y, g.Z, ex.indifa, norma);
    if (m.V.empty()) {
      tellfailure(hm, *m.failure);
      return 1;
    }
    shown = m.V;
    // A factor map has one set of values, so both keys receive it, and the sun map's `eevol` and
    // `IsochronalMapTime` stay untouched.
    hg::setappdata(hm, "cdata1", rt::Value::column(m.V));
    hg::setappdata(hm, "cdata2", rt::Value::column(m.V));
  } else {
    return 0;
  }
  if (panel) {
    // The matrix is filled column by column: with 4 vertices, entries 0 to 3 are X, 4 to 7 Y and 8
    // to 11 Z.
    std::vector<double> v(g.X);
    v.insert(v.end(), g.Y.begin(), g.Y.end());
    v.insert(v.end(), g.Z.begin(), g.Z.end());
    // The patch must take the map mesh before the colours, since the values below belong to the
    // vertices of that mesh.
    patchopengl(g.tri, rt::Value::matrix(g.X.size(), 3, v), h3);
  }
  showmapvalues(h3, rt::Value::column(shown), g.tri);
  hg::setappdata(hm, "cdata", rt::Value::column(shown));
  return 0;
}

}  // namespace gn
