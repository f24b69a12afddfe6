/*
 * Builds prisms from a drawn polygon or a record, and tells which faces of a built prism belong to
 * its roof or to one wall. Both kinds of input end in build, which draws the plan patch, computes
 * the mesh, draws the 3D patch and stores the completed record on the plan object. prismplacefaces
 * later reads that stored record back, and relies on the order of faces and contour points in its
 * vnor and tabc tables.
 */
#include "scene/prism.hpp"

#include <limits>
#include <string>
#include <vector>

#include "mesh/prism.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

// One list serves making, checking and storing the record, so a key added here takes part in all
// three.
const std::vector<std::string> kKeys{"type",
                                     "nom",
                                     "polygone",
                                     "alpha",
                                     "handle3D",
                                     "height",
                                     "altitude",
                                     "modes",
                                     "mode",
                                     "centreRotation",
                                     "indiceCentreRotation",
                                     "couleur",
                                     "active",
                                     "visible2D",
                                     "visible3D",
                                     "X",
                                     "Y",
                                     "Z",
                                     "tri",
                                     "vnor",
                                     "tabc",
                                     "Xf",
                                     "Yf",
                                     "Zf",
                                     "windows",
                                     "gsize",
                                     "group",
                                     "mesh_handles",
                                     "mesh_names"};
// Stands for no upper limit on the number of polygon points.
constexpr std::size_t kMany = std::numeric_limits<std::size_t>::max();

rt::Value drawnrecord(hg::Handle hfig, const MainDefaults& d, const rt::Value& P) {
  rt::Value rec = drawnrealrecord(
      hfig, d, {"Prism", kKeys, {"move", "resize", "draw", "rotate", "height", "lift"}}, P);
  rec.set_field("height", d.objectHeight);
  rec.set_field("altitude", 0.0);
  return rec;
}

void checkrecord(const rt::Value& rec) {
  const RecordCheck c(rec, "Prism");
  checkrealrecord(c, kKeys);
  c.points("polygone", 3, kMany);
  c.number("height");
}

// The record is taken by value because it is filled in along the way: the mesh tables go in before
// the 3D patch is made from it, and storerecord comes after handle3D is set so that the stored
// copy has it. The plan patch comes first, as its handle is passed to the later calls.
void build(hg::Handle hfig, const MainDefaults& d, rt::Value rec, bool drawn) {
  const rt::Matrix P = rt::Matrix::from_value(rec.field("polygone"));
  const hg::Handle h2 = planpatch(d.ax2, P, planlevel("Hobjects"), "Prism", rec.field("nom").str(),
                                  {{"FaceColor", rec.field("couleur")}, {"EdgeColor", d.outline}});
  planstate(h2, rec);
  const PrismMesh m = meshprism(P, rec.field("altitude").scalar(), rec.field("height").scalar());
  setmesh(rec, m.X, m.Y, m.Z, m.tri, m.vnor, m.tabc);
  rec.set_field("Xf", tablevalue(m.Xf));
  rec.set_field("Yf", tablevalue(m.Yf));
  rec.set_field("Zf", tablevalue(m.Zf));
  rec.set_field("handle3D",
                realpatch3d(d.ax3, rec, "Prism", h2,
                            {{"BackFaceLighting", "reverselit"}, {"EdgeLighting", "none"}}));
  storerecord(h2, rec, kKeys);
  enterscene(hfig, h2, rec, drawn);
}

}  // namespace

void createprism(hg::Handle hfig, const rt::Value& arg) {
  const MainDefaults d = maindefaults(hfig);
  if (!arg.is_struct()) {
    build(hfig, d, drawnrecord(hfig, d, arg), true);
    return;
  }
  // Works on a copy, since completing the record changes it and arg is const. Completion comes
  // before the check, so the check sees the filled-in record.
  rt::Value rec = arg;
  completedrealrecord(rec);
  checkrecord(rec);
  build(hfig, d, rec, false);
}

std::optional<PrismPlace> prismplacefaces(hg::Handle h, std::size_t p) {
  const rt::Matrix vnor = rt::Matrix::from_value(getappdata1(h, "vnor"));
  const std::size_t nP = rt::Matrix::from_value(getappdata1(h, "polygone")).rows;
  std::size_t nro = 0;
  // Roof faces are those whose normal has a vertical part. The last such row, counted from 1, is
  // taken as their number, which holds because they come before the walls.
  for (std::size_t f = 0; f < vnor.rows; ++f)
    if (vnor(f, 2) != 0) nro = f + 1;
  const auto run = [](std::size_t first, std::size_t last, std::vector<double>& out) {
    for (std::size_t k = first; k <= last; ++k) out.push_back(double(k));
  };
  PrismPlace r;
  if (p == 1) {
    run(1, nro, r.faces);
    r.normal = {0, 0, 1};
    return r;
  }
  // Only 0 gets here, and it must leave before p - 1 wraps round.
  if (p < 2) return std::nullopt;
  // Wall w runs from vertex w to vertex c, and the last wall closes the polygon: with 4 vertices,
  // p = 5 gives w = 4 and c = 1.
  const std::size_t w = p - 1, c = w + 1 > nP ? 1 : w + 1;
  const rt::Matrix tabc = rt::Matrix::from_value(getappdata1(h, "tabc"));
  const std::size_t nc = tabc.rows / 2;
  std::size_t i1 = 0, ic = 0;
  for (std::size_t i = 0; i < nc; ++i) {
    // The first column of the lower half of tabc gives the polygon vertex of each contour point;
    // the first match is kept, as a 1-based position.
    if (i1 == 0 && tabc(nc + i, 0) == double(w)) i1 = i + 1;
    if (ic == 0 && tabc(nc + i, 0) == double(c)) ic = i + 1;
  }
  if (i1 == 0 || ic == 0 || nro + i1 > vnor.rows) return std::nullopt;
  // The wall ends just before the next vertex's first point, or at the last point when that vertex
  // is the first. For a square with 2 roof faces and nc = 4, p = 5 gives i1 = 4, ic = 1 and i2 =
  // 4.
  const std::size_t i2 = ic - 1 == 0 ? nc : ic - 1;
  run(nro + i1, nro + i2, r.faces);
  // Each contour segment has one face in each of two runs of nc, so the square's p = 5 yields
  // faces 6 and 10.
  run(nro + nc + i1, nro + nc + i2, r.faces);
  // Zero-based row of the wall's first face, whose normal stands for the whole wall.
  const std::size_t n = nro + i1 - 1;
  r.normal = {vnor(n, 0), vnor(n, 1), vnor(n, 2)};
  return r;
}

}  // namespace gn
