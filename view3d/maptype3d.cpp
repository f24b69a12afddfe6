/*
 * Switches the maps of a window between two stored value sets, cdata1 and cdata2, optionally
 * divided by the days of the period. changemaptype() finds meshes and panels by tag, stores both
 * settings and lets recolour() turn each object's values into face corner colours. The colour
 * bar's properties are then matched to the type, and in a 3D window the bar is redrawn if at least
 * one map changed. With another projection, or without maps, nothing is stored.
 */
#include "view3d/maptype3d.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "colormaps/colorbar.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/mapperiod.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

// The shown values at the corners of every face: 3 x faces, one column per face.
rt::Value cornervalues(const std::vector<double>& vv, const rt::Matrix& tri) {
  rt::Matrix c(3, tri.rows);
  for (std::size_t f = 0; f < tri.rows; ++f)
    for (std::size_t k = 0; k < 3; ++k) {
      // Vertex numbers start at 1: with 4 values, 4 reads vv[3], while 0, 5 or NaN gives NaN
      // instead of reading outside the vector.
      const double i = tri(f, k);
      c(k, f) = i >= 1 && i <= double(vv.size()) ? vv[std::size_t(i) - 1] : NAN;
    }
  return c.to_value();
}

// Recolours one map object; false when it shows nothing new (inactive or no values).
bool recolour(hg::Handle h, bool window3d, bool panel, double type, double imean, double nbj) {
  const hg::Handle rec = window3d ? h : hg::Handle(appnumber(h, "handleParent"));
  const char* active = panel ? "ismap" : "active";
  const rt::Value on = hg::getappdata(rec, active);
  if (on.isempty() || on.scalar() == 0) return false;
  const rt::Value VV = hg::getappdata(rec, type == 1 ? "cdata1" : "cdata2");
  if (VV.isempty()) return false;
  // Stored undivided; the mean is taken on the separate vector v, so it can be switched off again.
  // A value of 60 over 30 days is drawn as 2.
  hg::setappdata(rec, "cdata", VV);
  if (panel && !window3d) hg::setappdata(h, "cdata", VV);
  std::vector<double> v = VV.to_doubles();
  if (imean != 0)
    for (double& x : v) x /= nbj;
  const rt::Matrix tri = rt::Matrix::from_value(getappdata1(rec, panel ? "trim" : "tri"));
  hg::set(h, {{"CData", cornervalues(v, tri)}, {"FaceColor", "interp"}, {"EdgeColor", "none"}});
  return true;
}

std::vector<hg::Handle> tagged(hg::Handle ax, std::initializer_list<const char*> tags) {
  std::vector<hg::Handle> out;
  for (const char* tag : tags)
    for (hg::Handle h : hg::findall(ax, {{"Tag", rt::Value(tag)}})) out.push_back(h);
  return out;
}

}  // namespace

void changemaptype(hg::Handle hfig, double type, double imean) {
  if (getappdata1(hfig, "ProjectionType").str() != "stereography") return;
  const hg::Handle ax = appnumber(hfig, "axes3D");
  const std::vector<hg::Handle> meshes = tagged(ax, {"Hmesh", "Vmesh", "Smesh"});
  const std::vector<hg::Handle> panels = tagged(ax, {"Spanel"});
  if (meshes.empty() && panels.empty()) return;
  const bool window3d = hg::get_string(hfig, "Tag") == "Gnomara3D";
  const double nbj = perioddays(hfig);
  hg::setappdata(hfig, "IsochronalMapType", rt::Value(type));
  hg::setappdata(hfig, "IsochronalMapMean", rt::Value(imean));
  const double hours = appnumber(hfig, "IsochronalMapTime");
  int shown = 0;
  for (hg::Handle h : meshes) shown += recolour(h, window3d, false, type, imean, nbj);
  for (hg::Handle h : panels) shown += recolour(h, window3d, true, type, imean, nbj);
  rt::Value propcb = getappdata1(hfig, "ColorBarProperties");
  // Limits set for one value set would not suit the other, so they are emptied along with the
  // change of unit.
  propcb.set_field("ColorBarCLim", rt::Value());
  propcb.set_field("ColorBarTitle", rt::Value(type == 1 ? "hours" : "kWh/m²"));
  hg::setappdata(hfig, "ColorBarProperties", propcb);
  if (shown > 0 && window3d) gnomaracolorbar(hfig);
  rt::fprintf(stdout, "Total day time for isochronal map: %-.1f hours\n", {rt::Value(hours)});
}

}  // namespace gn
