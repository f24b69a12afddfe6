/*
 * Forgets computed results in two places: the data stored on the plan's objects, found by tag in
 * the 2D axes, and what their 3D patches or text labels show. The altitude dialog stores its
 * answer, announces the changed site, then runs both resets when the window is in the stereography
 * projection.
 */
#include "maps/resets.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "config/siterange.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "scene/sceneevents.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/inputdialog.hpp"

namespace gn {

namespace {

std::vector<hg::Handle> tagged(hg::Handle ax, const char* tag) {
  return hg::findobj(ax, {{"Tag", rt::Value(tag)}});
}

hg::Handle plan(hg::Handle hfig) {
  return getappdata1(hfig, "axes2D").scalar();
}

}  // namespace

void resetmaps(hg::Handle hfig) {
  const hg::Handle ax = plan(hfig);
  const std::array<double, 3> c = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  const rt::Value outline = rt::Value::row({c[0], c[1], c[2]});
  for (const char* kind : {"Hmesh", "Vmesh", "Smesh", "Spanel"})
    for (hg::Handle h : tagged(ax, kind)) {
      // Emptied before the 3D handle is tested, so an object without a live 3D patch loses its map
      // too.
      for (const char* k : {"cdata", "cdata1", "cdata2"}) hg::setappdata(h, k, rt::Value());
      const hg::Handle h3 = getappdata1(h, "handle3D").scalar();
      if (!hg::ishandle(h3)) continue;
      if (std::string(kind) == "Spanel") {
        const std::vector<double> X = getappdata1(h, "X").to_doubles(),
                                  Y = getappdata1(h, "Y").to_doubles(),
                                  Z = getappdata1(h, "Z").to_doubles();
        // X, Y and Z end to end are the three columns of the vertex matrix, one vertex to a row.
        // The panel's own faces are put back because a map may have left the patch with those of a
        // finer mesh.
        std::vector<double> v(X);
        v.insert(v.end(), Y.begin(), Y.end());
        v.insert(v.end(), Z.begin(), Z.end());
        patchopengl(getappdata1(h, "tri"), rt::Value::matrix(X.size(), 3, v), h3);
        hg::set(h3, {{"FaceVertexCData", rt::Value()},
                     {"CData", rt::Value()},
                     {"FaceColor", getappdata1(h, "couleur")},
                     {"EdgeColor", "none"}});
      } else {
        hg::set(h3, {{"FaceVertexCData", rt::Value()},
                     {"CData", rt::Value()},
                     {"FaceColor", "none"},
                     {"EdgeColor", outline}});
      }
    }
}

void resetvalues(hg::Handle hfig) {
  const hg::Handle ax = plan(hfig);
  const std::vector<hg::Handle> markers = tagged(ax, "ValueAtPoint");
  const std::vector<hg::Handle> labels = tagged(ax, "ValueAtPointText");
  for (std::size_t i = 0; i < markers.size(); ++i) {
    // NaN rather than empty, so that a reader still finds a scalar.
    for (const char* k : {"value", "value1", "value2"})
      hg::setappdata(markers[i], k, rt::Value(NAN));
    // Marker and label are paired by their position in the two searches; the test covers a marker
    // that has no label.
    if (i < labels.size()) hg::set(labels[i], "String", "");
  }
}

void setaltitude(hg::Handle hfig) {
  const double altitude = getappdata1(hfig, "Altitude").scalar();
  const rt::Value answer =
      inputdialog(rt::Value("Ground altitude (m):"),
                  rt::sprintf("Altitude AMSL (Above Mean Sea Level) [%g to %g]",
                              {kSiteAltitude.lo, kSiteAltitude.hi}),
                  rt::Value(1.0), rt::Value::cell_row({rt::Value(rt::num2str(altitude))}));
  if (answer.isempty()) return;
  const std::string text = answer.cell_at(0).str();
  std::optional<double> first = rt::firstfinite(text);
  // Rounded before the range is checked: with a lower limit of -500, an answer of -500.4 is
  // accepted as -500, while -500.5 becomes -501 and is refused.
  if (first) first = rt::num::round(*first);  // whole metres
  const std::optional<double> typed = typedsitevalue(text, first, kSiteAltitude, BlankText::Silent);
  if (!typed) return;
  hg::setappdata(hfig, "Altitude", rt::Value(*typed));
  // The new altitude is stored first, so whatever the event starts reads it and not the old one.
  SceneEvents::of(hfig).sitechanged();
  if (getappdata1(hfig, "ProjectionType").str() == "stereography") {
    resetvalues(hfig);
    resetmaps(hfig);
  }
}

void setaltitude() {
  setaltitude(hg::gcf());
}

}  // namespace gn
