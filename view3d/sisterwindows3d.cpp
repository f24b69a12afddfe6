/*
 * Copies the view of one 3D window to its sisters in two passes. The first sends the camera to
 * each open sister and collects those showing a map of the same projection; the second gives the
 * map settings to the source window and to those collected. Everything is read from the source
 * before anything is written.
 */
#include "view3d/sisterwindows3d.hpp"

#include <vector>

#include "colormaps/colorbar.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "view3d/maptype3d.hpp"
#include "view3d/title3d.hpp"

namespace gn {

namespace {

constexpr const char* kCamera[] = {"CameraPosition", "CameraTarget", "CameraViewAngle",
                                   "CameraUpVector"};

bool alive(const rt::Value& h) {
  return h.numel() == 1 && hg::ishandle(h.scalar());
}

}  // namespace

void copyproperties3d(hg::Handle hfig) {
  const rt::Value main = hg::getappdata(hfig, "handleGnomara");
  if (!alive(main)) return;
  std::vector<hg::Handle> targets;
  for (double h : hg::getappdata(main.scalar(), "handlesGnomara3D").to_doubles())
    if (h != hfig) targets.push_back(h);
  if (targets.empty()) return;
  const hg::Handle ax = appnumber(hfig, "axes3D");
  hg::PropList camera;
  for (const char* k : kCamera) camera.emplace_back(k, hg::get(ax, k));
  const bool map = appnumber(hfig, "ismesh") != 0;
  rt::Value cmap, propcb, type, imean;
  std::string projection;
  if (map) {
    cmap = getappdata1(hfig, "ColorMap");
    propcb = getappdata1(hfig, "ColorBarProperties");
    projection = getappdata1(hfig, "ProjectionType").str();
    type = getappdata1(hfig, "IsochronalMapType");
    imean = getappdata1(hfig, "IsochronalMapMean");
    // The limits now in force go into the copied settings, so every map shares one colour scale.
    propcb.set_field("ColorBarCLim", hg::get(ax, "CLim"));
  }
  // The source is refreshed too, since its own colour-bar settings gain the fixed limits.
  std::vector<hg::Handle> maps = {hfig};
  for (hg::Handle t : targets) {
    if (!hg::ishandle(t)) continue;  // closed since it was listed
    hg::set(appnumber(t, "axes3D"), camera);
    if (map && appnumber(t, "ismesh") != 0 && getappdata1(t, "ProjectionType").str() == projection)
      maps.push_back(t);
  }
  // A window without a map has only its camera to give.
  if (!map) return;
  hg::set(hg::kRoot, "CurrentFigure", rt::Value(hfig));
  for (hg::Handle w : maps) {
    hg::setappdata(w, "IsochronalMapType", type);
    hg::setappdata(w, "IsochronalMapMean", imean);
    changemaptype(w, type.scalar(), imean.scalar());
    updatetitle3d(w);
    hg::setappdata(w, "ColorBarProperties", propcb);
    hg::setappdata(w, "ColorMap", cmap);
    hg::set(w, "Colormap", cmap);
    gnomaracolorbar("refresh", w);
  }
}

}  // namespace gn
