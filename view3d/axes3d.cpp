/*
 * Builds the 3D axes with tagged children, then redraws two of them, the sun light and the
 * view-point marker, from the window's state. createaxes3d leaves both in a neutral state;
 * updatelight and showviewpoint3d find them again through the window's "handles" record, so that
 * record has to be filled after the axes exist and before either is called. Sun direction, view
 * point and scene coordinates come from the window's application data, read afresh on each call.
 * viewfromtop3d needs no such record: it works on the axes it is given and picks children by tag.
 */
#include "view3d/axes3d.hpp"

#include <algorithm>
#include <vector>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/axesfit.hpp"

namespace gn {

namespace {

// A graphics handle of a window's `handles` record, by field name.
hg::Handle handlesfield(hg::Handle hfig, std::string_view name) {
  return getfield1(getappdata1(hfig, "handles"), name).scalar();
}

// A camera light at the camera's left; the caller turns it to its angles.
hg::Handle fixedlight(hg::Handle ax, std::string_view tag) {
  // The position camlight gives is provisional. With the "infinite" style the light's Position
  // counts only as a direction, with parallel rays, so its distance has no effect on the shading.
  const hg::Handle l = hg::camlight(ax, "left");
  hg::set(l, {{"Tag", std::string(tag)}, {"Style", "infinite"}});
  return l;
}

// Holds just the properties in which the empty patches differ; lighting and alpha become
// FaceLighting and FaceAlpha.
struct EmptyPatch {
  const char* tag;
  rt::Value face_color, edge_color;
  const char* lighting;
  double alpha;
};

// The extent from smallest to largest value. v must hold at least one value, since both iterators
// are dereferenced; a single value gives 0.
double span(const std::vector<double>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return *hi - *lo;
}

}  // namespace

// The order matters here: projection and scaling are set first, the square gives the automatic
// camera something to frame, and the square goes only after the camera is fixed.
hg::Handle createaxes3d(hg::Handle hfig) {
  const double dax = param_axessize();
  const rt::Value none = rt::Value::empty();
  // NextPlot "add" keeps later plotting from clearing the children made here. The position is a
  // small starting rectangle in pixels.
  const hg::Handle ax = hg::axes(hfig, {{"Tag", "axes3D"},
                                        {"Units", "pixels"},
                                        {"Position", rt::Value::row({1, 1, 100, 100})},
                                        {"NextPlot", "add"},
                                        {"XTick", none},
                                        {"YTick", none},
                                        {"ZTick", none},
                                        {"Visible", "on"},
                                        {"HitTest", "off"},
                                        {"XColor", rt::Value::row({1, 1, 1})},
                                        {"YColor", rt::Value::row({1, 1, 1})},
                                        {"ZColor", rt::Value::row({1, 1, 1})}});
  hg::view(ax, 3);
  hg::axis_equal(ax);
  // The camera is framed on this square, then fixed.
  const hg::Handle square = hg::patch(
      ax, {{"Vertices", rt::Matrix({{-dax, -dax, 0}, {dax, -dax, 0}, {dax, dax, 0}, {-dax, dax, 0}})
                            .to_value()},
           {"Faces", rt::Value::row({1, 2, 3, 4})},
           {"FaceColor", rt::Value::row({0, 0, 0})}});

  // A single hidden point for now; showviewpoint3d replaces its coordinates with the five points
  // of the marker.
  hg::line(ax, {{"XData", 0},
                {"YData", 0},
                {"ZData", 0},
                {"Color", rt::Value::row({0, 0, 0})},
                {"LineStyle", ":"},
                {"Visible", "off"},
                {"HitTest", "off"},
                {"Tag", "viewpoint3D"}});
  // Azimuth 0 and elevation 90 put this dim light straight overhead, where it stays.
  const hg::Handle lightA = fixedlight(ax, "lightA");
  hg::set(lightA, "Color", rt::Value::row({0.3, 0.3, 0.3}));
  hg::lightangle(lightA, 0, 90);
  // Elevation 0 is only a starting direction; updatelight moves this light to the sun's.
  hg::lightangle(fixedlight(ax, "light"), 0, 0);

  const rt::Value black = rt::Value::row({0, 0, 0}), grey = rt::Value::row({0.8, 0.8, 0.8});
  const EmptyPatch patches[] = {{"shadows3D", black, rt::Value("none"), "none", 0.5},
                                {"Sshadows3D", grey, rt::Value("none"), "none", 0.5},
                                {"Solidshadows3D", black, rt::Value("none"), "flat", 1},
                                {"SSolidshadows3D", grey, rt::Value("none"), "none", 1},
                                {"sharp_edges", rt::Value("none"), black, "none", 1}};
  // Without faces and vertices nothing is drawn, yet each patch can already be found by its tag
  // and keeps its colours for when it is filled.
  for (const EmptyPatch& p : patches)
    hg::patch(ax, {{"Faces", none},
                   {"Vertices", none},
                   {"FaceColor", p.face_color},
                   {"EdgeColor", p.edge_color},
                   {"FaceLighting", p.lighting},
                   {"FaceAlpha", p.alpha},
                   {"FaceOffsetBias", 0.0},
                   {"HitTest", "off"},
                   {"Tag", p.tag}});

  // The automatic modes make the refresh compute the camera from the square; going back to manual
  // then freezes the result, so objects added later do not move the view.
  hg::set(ax, {{"CameraViewAngleMode", "auto"},
               {"CameraPositionMode", "auto"},
               {"CameraTargetMode", "auto"}});
  hg::refresh_camera(ax);
  hg::set(ax, {{"CameraViewAngleMode", "manual"},
               {"CameraPositionMode", "manual"},
               {"CameraTargetMode", "manual"}});
  hg::delete_object(square);
  return ax;
}

void updatelight(hg::Handle hfig) {
  const std::vector<double> d = getappdata1(hfig, "directionS").to_doubles();
  const std::vector<double> p = getappdata1(hfig, "ViewPointPosition").to_doubles();
  if (d.size() != 3 || p.size() != 3) return;  // no sun state yet
  // The factor of 1e6 makes the view point's offset negligible, so the parallel rays follow the
  // sun direction. View point (1, 2, 3) and direction (0, 0, 1) give (1, 2, 1000003).
  hg::set(handlesfield(hfig, "light"), "Position",
          rt::Value::row({p[0] + 1e6 * d[0], p[1] + 1e6 * d[1], p[2] + 1e6 * d[2]}));
}

void updatelight() { updatelight(hg::gcf()); }

void showviewpoint3d(hg::Handle hfig) {
  const hg::Handle marker = handlesfield(hfig, "viewpoint3D");
  // The coordinates are emptied too, so a hidden marker keeps no old position.
  if (getappdata1(hfig, "ViewPoint3D").scalar() == 0) {
    const rt::Value none = rt::Value::empty();
    hg::set(marker, {{"Visible", "off"}, {"XData", none}, {"YData", none}, {"ZData", none}});
    return;
  }
  const hg::Handle ax = getappdata1(hfig, "axes3D").scalar();
  const std::vector<double> p = getappdata1(hfig, "ViewPointPosition").to_doubles();
  const std::vector<double> X = getappdata1(hfig, "X").to_doubles();
  const std::vector<double> Y = getappdata1(hfig, "Y").to_doubles();
  if (p.size() != 3) throw rt::RuntimeError("ViewPointPosition must hold three values.");
  // The arm length is the larger scene extent: X from 0 to 4 and Y from 0 to 6 give 6. Without a
  // scene it is 10.
  const double dx = X.empty() ? 10.0 : std::max(span(X), span(Y));
  const double dxa = std::max(span(hg::get(ax, "XLim").to_doubles()),
                              span(hg::get(ax, "YLim").to_doubles()));
  // The axes' own extent caps the arms, so that they do not dwarf a small plot: with limits 3 and
  // 2 wide, an arm of 6 becomes 3.
  const double d = std::min(dx, dxa);
  const double x0 = p[0], y0 = p[1], z0 = p[2];
  // One line of five points: along x through the view point, down to its foot at height 0, then
  // along y through the view point. The foot in the middle ties the marker to the ground.
  hg::set(marker, {{"XData", rt::Value::row({x0 - d, x0 + d, x0, x0, x0})},
                   {"YData", rt::Value::row({y0, y0, y0, y0 - d, y0 + d})},
                   {"ZData", rt::Value::row({z0, z0, 0, z0, z0})},
                   {"Visible", "on"}});
  axistight(ax);
}

void showviewpoint3d() { showviewpoint3d(hg::gcf()); }

void viewfromtop3d(hg::Handle ax) {
  hg::set(ax, "View", rt::Value::row({0, 90}));
  // Drawing now brings the camera up to date with the new view before the manual modes freeze it.
  hg::drawnow();
  hg::set(ax, {{"CameraViewAngleMode", "manual"},
               {"CameraPositionMode", "manual"},
               {"CameraTargetMode", "manual"}});
  // The line of sight is now vertical, so the up vector has to be horizontal to define which way
  // is up on the screen.
  hg::set(ax, "CameraUpVector", rt::Value::row({0, 1, 0}));
  std::vector<hg::Handle> objects;
  const std::vector<hg::Handle> children = hg::allchild(ax);
  for (const char* tag :
       {"Vpanel", "Hpanel", "Prism", "STL", "Spanel", "Hmesh", "Vmesh", "Smesh", "Image"})
    for (const hg::Handle h : children)
      if (hg::get_string(h, "Tag") == tag) objects.push_back(h);
  // Called only with something to frame; otherwise the camera stays as the top view left it.
  if (!objects.empty()) hg::camlookat(ax, objects);
  hg::drawnow();
}

}  // namespace gn
