/*
 * Redraws the two shadow patches of a 3D window from its own scene data and sun direction.
 * Visibility mode hands the work to visibility3d and ends there; otherwise the patches are cast
 * anew or emptied, and the axes are fitted last, to the result.
 */
#include "view3d/shadows3d.hpp"

#include <array>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "scene/shadowpatches.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"
#include "view3d/visibility3d.hpp"

namespace gn {

namespace {

bool flag(hg::Handle hfig, const std::string& key) { return appnumber(hfig, key) != 0; }

// Gathers a shadow's switch, colour and transparency from three entries sharing a prefix, such as
// Shadow3D, Shadow3DColor and Shadow3DAlpha.
ShadowStyle style(hg::Handle hfig, const std::string& key) {
  return {flag(hfig, key), getappdata1(hfig, key + "Color"), getappdata1(hfig, key + "Alpha")};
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
  const rt::Value faces = getappdata1(hfig, "Faces");
  const ShadowStyle ground = style(hfig, "Shadow3D"), solid = style(hfig, "SolidShadows");
  const std::vector<double> d = getappdata1(hfig, "directionS").to_doubles();
  // Emptying removes shadows left by an earlier call; a direction without three components counts
  // as no sun.
  if (!flag(hfig, "ActiveSun") || type != "stereography" || faces.isempty() || d.size() != 3) {
    emptypatch(hs3);
    emptypatch(hs33);
  } else {
    const Stored all = stored(hfig, "X", "Y", "Z");
    castground({all.p, faces, getappdata1(hfig, "Frontier")}, {d[0], d[1], d[2]}, 0, ground,
               solid, hs3, hs33);
  }
  axistight(ax);
}

}  // namespace gn
