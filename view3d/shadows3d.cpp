#include "view3d/shadows3d.hpp"

#include <array>
#include <vector>

#include "mesh/shadowcast.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"
#include "ui/colours.hpp"
#include "view3d/view3d_placeholder.hpp"

namespace gn {

namespace {

bool flag(hg::Handle hfig, const char* key) { return appnumber(hfig, key) != 0; }

void emptypatch(hg::Handle p) {
  const rt::Value none = rt::Value::empty();
  hg::set(p, {{"Faces", none}, {"Vertices", none}});
}

// The faces and vertices drawn in the colour and transparency given.
void fillpatch(hg::Handle p, const rt::Value& faces, const rt::Value& vertices,
               const rt::Value& colour, const rt::Value& alpha) {
  hg::set(p, {{"Faces", faces}, {"Vertices", vertices}, {"FaceColor", colour}, {"FaceAlpha", alpha}});
  patchopengl(faces, vertices, p);
}

rt::Value asdouble(const rt::Value& v) {
  return v.is_double() ? v : rt::Value::array(v.dims(), v.to_doubles());
}

}  // namespace

void updateshadows3d(hg::Handle hfig) {
  if (flag(hfig, "ComputeVisibility")) {
    visibility3d(hfig);
    return;
  }
  const hg::Handle ax = appnumber(hfig, "axes3D");
  const hg::Handle hs3 = handleof(hfig, "shadows3D"), hs33 = handleof(hfig, "Solidshadows3D");
  const std::string type = getappdata1(hfig, "ProjectionType").str();
  const rt::Value faces = asdouble(getappdata1(hfig, "Faces"));
  const rt::Value c3 = getappdata1(hfig, "Shadow3DColor"), a3 = getappdata1(hfig, "Shadow3DAlpha");
  const rt::Value cs = getappdata1(hfig, "SolidShadowsColor"),
                  as = getappdata1(hfig, "SolidShadowsAlpha");
  const std::vector<double> dv = getappdata1(hfig, "directionS").to_doubles();
  if (!flag(hfig, "ActiveSun") || type != "stereography" || faces.isempty() || dv.size() != 3) {
    emptypatch(hs3);
    emptypatch(hs33);
    axistight(ax);
    return;
  }
  const std::array<double, 3> d{dv[0], dv[1], dv[2]};
  const rt::Value X = asdouble(getappdata1(hfig, "X")), Y = asdouble(getappdata1(hfig, "Y")),
                  Z = asdouble(getappdata1(hfig, "Z"));
  const Points p{X.data(), Y.data(), Z.data(), std::min({X.numel(), Y.numel(), Z.numel()})};
  if (flag(hfig, "Shadow3D")) {
    fillpatch(hs3, faces, castshadow(p, d, 0, 0), c3, a3);
  } else {
    emptypatch(hs3);
    hg::set(hs3, {{"FaceColor", c3}, {"FaceAlpha", a3}});
  }
  if (flag(hfig, "SolidShadows")) {
    const SolidShadow s = solidshadow(p, d, getappdata1(hfig, "Frontier"));
    if (s.faces.isempty()) {
      emptypatch(hs33);
      hg::set(hs33, {{"FaceColor", cs}, {"FaceAlpha", as}});
    } else {
      fillpatch(hs33, s.faces, s.vertices, cs, as);
    }
  } else {
    emptypatch(hs33);
  }
  axistight(ax);
}

}  // namespace gn
