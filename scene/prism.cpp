#include "scene/prism.hpp"

#include <limits>
#include <string>
#include <vector>

#include "mesh/prism.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"

namespace gn {

namespace {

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
  rt::Value rec = arg;
  completedrealrecord(rec);
  checkrecord(rec);
  build(hfig, d, rec, false);
}

}  // namespace gn
