/*
 * Runs the commands that act on the view point, the plan grid and origin, the sun chart's
 * projection and the 3D camera. addviewcommands fills a table by tag; a handler then reads model
 * keys from the figure's application data, checks what was typed or chosen, writes the new value
 * and afterwards redraws what depends on it. Input that is refused or cancelled returns
 * After::Return before a key is written. The arithmetic (limits, spacing, preset angles) sits in
 * free functions that need no window.
 */
#include "commands/viewcommands.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/controlsrefresh.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "config/texthelpers.hpp"
#include "maps/masks.hpp"
#include "maps/resets.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/dragtools.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/measuringmeshedits.hpp"
#include "objectedit/meshoffset.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/prismconversion.hpp"
#include "objectedit/propertydialog.hpp"
#include "objectedit/solarpaneledits.hpp"
#include "objectedit/usedvalues.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "projections/isochronalwindow.hpp"
#include "projections/perspectivewindow.hpp"
#include "scene/objectkinds.hpp"
#include "scene/scenetriangles.hpp"
#include "settings/customviews.hpp"
#include "settings/skylineeditor.hpp"
#include "settings/viewpointcamera.hpp"
#include "sunchart/projectionswitch.hpp"
#include "ui/appdata.hpp"
#include "ui/inputdialog.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/savedviews.hpp"

namespace gn {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Stores a key of the model; the model is marked modified only when the value changes.
void setmodelkey(hg::Handle hfig, std::string_view name, const rt::Value& v) {
  // Leaving before the write keeps the modified flag as it was, so a typed coordinate that is
  // limited back to the present one does not count as a change. Callers go on to redraw in either
  // case.
  if (getappdata1(hfig, name) == v) return;
  hg::setappdata(hfig, name, v);
  markmodified(hfig);
}

hg::Handle control(const CommandContext& c, std::string_view tag) {
  return c.handles.field(tag).scalar();
}

// The full recomputation, for a new view point height and for updates that come back on. A move in
// plan runs updatemasks alone.
void masks_and_shadows(hg::Handle hfig) {
  withwatch(hfig, [hfig] {
    updatemesh0(hfig);
    updatemasks(hfig, "exact");
    updateshadows(hfig);
  });
}

After viewpoint_colour(const CommandContext& c) {
  const rt::Value now = getappdata1(c.hfig, "ViewPointColor");
  // White is the starting colour when the stored value does not have three components.
  std::array<double, 3> start{1, 1, 1};
  if (now.numel() == 3) start = {now[0], now[1], now[2]};
  const auto chosen = hg::std_dialogs().color(start, "Select view point color");
  if (!chosen) return After::Return;
  setmodelkey(c.hfig, "ViewPointColor", rt::Value::row({(*chosen)[0], (*chosen)[1], (*chosen)[2]}));
  updateviewpoint(c.hfig);
  return After::Refresh;
}

// x (axis 0) or y (axis 1) of the view point, typed relative to the origin.
After viewpoint_coordinate(const CommandContext& c, std::size_t axis) {
  const char* origin_key = axis == 0 ? "Xorigin" : "Yorigin";
  const char* limits = axis == 0 ? "XLim" : "YLim";
  const char* readout = axis == 0 ? "Xposition" : "Yposition";
  rt::Value position = getappdata1(c.hfig, "ViewPointPosition");
  const double origin = appnumber(c.hfig, origin_key);
  // The field opens with the value relative to the origin: a point at 12 with the origin at 5 is
  // offered as 7.
  const std::optional<std::string> answer =
      typedvalue(c.hfig, c.hb, rt::num2str(position[axis] - origin));
  if (!answer) return After::Return;
  // leadingnumber only returns a value or nothing, so the refusal is raised here. The height and
  // the grid spacing go through readtypednumber instead, and raise none of their own.
  const std::optional<double> typed = leadingnumber(*answer);
  if (!typed) {
    refusetypednumber(*answer);
    return After::Return;
  }
  const rt::Value lim = hg::get(control(c, "axes2D"), limits);
  const double v = typedcoordinate(*typed, origin, lim[0], lim[1]);
  position.set(axis, v);
  setmodelkey(c.hfig, "ViewPointPosition", position);
  // The read-out shows the limited value relative to the origin, not the text typed, while the
  // marker below takes the absolute plan coordinate.
  hg::set(control(c, readout), "String", rt::sprintf("%8.2f [m]", {rt::Value(v - origin)}));
  hg::set(control(c, "viewpoint"), axis == 0 ? "XData" : "YData", rt::Value(v));
  showviewpoint3d(c.hfig);
  withwatch(c.hfig, [&] { updatemasks(c.hfig, "exact"); });
  return After::Refresh;
}

// The height is absolute, with no origin taken off. It is limited to 0 to 1000 and, unlike x and
// y, marks the model modified even when the same value is typed again.
After viewpoint_height(const CommandContext& c) {
  rt::Value position = getappdata1(c.hfig, "ViewPointPosition");
  const std::optional<std::string> answer = typedvalue(c.hfig, c.hb, rt::num2str(position[2]));
  if (!answer) return After::Return;
  const std::optional<double> typed = readtypednumber(*answer);
  if (!typed) return After::Return;
  const double z = std::min(std::max(*typed, 0.0), 1000.0);
  position.set(2, z);
  hg::setappdata(c.hfig, "ViewPointPosition", position);
  hg::set(control(c, "Zposition"), "String", rt::sprintf("%8.2f [m]", {rt::Value(z)}));
  showviewpoint3d(c.hfig);
  masks_and_shadows(c.hfig);
  markmodified(c.hfig);
  resetvalues(c.hfig);
  return After::Refresh;
}

// The sign of GridSize tells whether the grid is shown, so the dialog offers the absolute value: a
// hidden grid stored as -0.5 is offered as 50. The spacing stored afterwards is positive, which
// shows the grid again.
After grid_spacing(const CommandContext& c) {
  const rt::Value answer =
      inputdialog(rt::Value("Grid spacing (cm):"), "Grid spacing", rt::Value(1.0),
                  rt::Value::cellstr({rt::num2str(100 * std::abs(appnumber(c.hfig, "GridSize")))}));
  if (answer.isempty()) return After::Return;
  const std::optional<double> cm = readtypednumber(answer.cell_at(0).str());
  if (!cm) return After::Return;
  hg::setappdata(c.hfig, "GridSize", rt::Value(gridspacing(*cm)));
  updategrid(c.hfig);
  markmodified(c.hfig);
  return After::Refresh;
}

After projection(const CommandContext& c) {
  // The command's tag is itself the projection's name. Choosing the current one stops here, so
  // maps and values are not reset for nothing.
  if (getappdata1(c.hfig, "ProjectionType").str() == c.ta) return After::Return;
  changeprojection(c.hfig, c.ta);
  resetmaps(c.hfig);
  resetvalues(c.hfig);
  markmodified(c.hfig);
  return After::Refresh;
}

After camera_mode(const CommandContext& c) {
  // In the other projections the command leaves the mode and the modified flag alone.
  if (getappdata1(c.hfig, "ProjectionType").str() != "stereography") return After::Refresh;
  const std::string mode = getappdata1(c.hfig, "CameraMode").str() == "normal" ? "sun" : "normal";
  hg::setappdata(c.hfig, "CameraMode", rt::Value(mode));
  updatecamera(c.hfig, mode);
  markmodified(c.hfig);
  return After::Refresh;
}

After preset_view(const CommandContext& c) {
  const std::optional<PresetView> v = presetview(c.ta, appnumber(c.hfig, "NorthAngle"));
  if (!v) return After::Refresh;
  // The angles are set and drawn first; the camera modes then go manual so that the up vector and
  // camlookat below work on a camera that is no longer placed automatically.
  hg::set(c.h3D, "View", rt::Value::row({v->azimuth, v->elevation}));
  hg::drawnow();
  hg::set(c.h3D, {{"CameraViewAngleMode", "manual"},
                  {"CameraPositionMode", "manual"},
                  {"CameraTargetMode", "manual"}});
  // The four top views share azimuth 0 and elevation 90, so this vector alone tells them apart.
  if (v->up)
    hg::set(c.h3D, "CameraUpVector", rt::Value::row({(*v->up)[0], (*v->up)[1], (*v->up)[2]}));
  const std::vector<hg::Handle> objects = hg::handles_of(listobjects3d(c.hfig));
  if (!objects.empty()) hg::camlookat(c.h3D, objects);
  hg::drawnow();
  markmodified(c.hfig);
  return After::Refresh;
}

// The order matters: presetview turns the position in this list into steps of 45 degrees, and in
// the next list into steps of 90.
const std::vector<std::string> kCompassViews = {"Vnorth", "Vnortheast", "Veast", "Vsoutheast",
                                                "Vsouth", "Vsouthwest", "Vwest", "Vnorthwest"};
const std::vector<std::string> kTopViews = {"Vnorthup", "Veastup", "Vsouthup", "Vwestup"};

}  // namespace

double typedcoordinate(double typed, double origin, double lo, double hi) {
  return std::min(std::max(origin + typed, lo), hi);
}

double gridspacing(double centimetres) {
  // The result is never zero or negative, which leaves the sign free for the "grid" command to
  // hide the grid.
  return std::max(std::abs(centimetres), 0.1) / 100;
}

std::optional<PresetView> presetview(const std::string& tag, double northangle) {
  if (tag.rfind("ISO", 0) == 0) {
    // The angle is read from the tag and the site's north is not applied: "ISO135" gives azimuth
    // 180 - 135 = 45.
    const std::optional<double> a = leadingnumber(tag.substr(3));
    if (!a) return std::nullopt;
    return PresetView{180 - *a, 45, std::nullopt};
  }
  const auto k = std::find(kCompassViews.begin(), kCompassViews.end(), tag);
  if (k != kCompassViews.end())
    return PresetView{180 - static_cast<double>(k - kCompassViews.begin()) * 45 - northangle, 0,
                      std::nullopt};
  const auto t = std::find(kTopViews.begin(), kTopViews.end(), tag);
  if (t != kTopViews.end()) {
    // "Veastup" is at position 1, so with a north angle of 0 the direction is 90 - 90 = 0 degrees
    // and the up vector is +x.
    const double a = (90 - static_cast<double>(t - kTopViews.begin()) * 90 - northangle) * kDeg;
    return PresetView{0, 90, std::array<double, 3>{std::cos(a), std::sin(a), 0}};
  }
  return std::nullopt;
}

void addviewcommands(CommandTable& t) {
  t["color_view_point"] = viewpoint_colour;
  t["isochrone"] = [](const CommandContext& c) {
    unselectobject(c.hfig);
    isochrone(c.hfig);
    return After::Return;
  };
  t["perspective"] = [](const CommandContext& c) {
    unselectobject(c.hfig);
    perspective(c.hfig);
    return After::Return;
  };
  t["presize_view_point"] = [](const CommandContext& c) {
    // The size comes from the menu item's label, so changing the label's number changes the size
    // applied.
    const std::optional<double> size = leadingnumber(labelof(c.hb));
    if (!size) return After::Return;
    setmodelkey(c.hfig, "ViewPointSize", rt::Value(*size));
    updateviewpoint(c.hfig);
    return After::Refresh;
  };
  t["set_origin_view_point"] = [](const CommandContext& c) {
    const rt::Value p = getappdata1(c.hfig, "ViewPointPosition");
    setmodelkey(c.hfig, "Xorigin", rt::Value(p[0]));
    setmodelkey(c.hfig, "Yorigin", rt::Value(p[1]));
    updategrid(c.hfig);
    updatexyaxes(c.hfig);
    return After::Refresh;
  };
  t["Xposition"] = [](const CommandContext& c) { return viewpoint_coordinate(c, 0); };
  t["Yposition"] = [](const CommandContext& c) { return viewpoint_coordinate(c, 1); };
  t["Zposition"] = viewpoint_height;
  t["gsize"] = grid_spacing;
  t["grid"] = [](const CommandContext& c) {
    // Changing the sign hides or shows the grid without losing its spacing: 0.5 becomes -0.5, then
    // 0.5 again.
    hg::setappdata(c.hfig, "GridSize", rt::Value(-appnumber(c.hfig, "GridSize")));
    updategrid(c.hfig);
    markmodified(c.hfig);
    return After::Refresh;
  };
  t["preG"] = [](const CommandContext& c) {
    // The label is in centimetres: "200.0" stores 2 metres.
    const std::optional<double> cm = rt::firstfinite(labelof(c.hb));
    if (!cm) return After::Return;
    hg::setappdata(c.hfig, "GridSize", rt::Value(*cm / 100));
    updategrid(c.hfig);
    markmodified(c.hfig);
    return After::Refresh;
  };
  t["updates"] = [](const CommandContext& c) {
    // A true value here means the updates are switched off at present. The flag is cleared before
    // the recomputation, so that it runs with updates allowed and catches up with changes made
    // meanwhile.
    const bool on = appnumber(c.hfig, "NoUpdates") != 0;
    setnoupdates(c.hfig, rt::Value(on ? 0.0 : 1.0));
    if (on) masks_and_shadows(c.hfig);
    return After::Refresh;
  };
  // These tags are also the values compared with ProjectionType, so they cannot be renamed on
  // their own.
  for (const char* p : {"stereography", "equivalent", "orthographic"}) t[p] = projection;
  t["cameramode"] = camera_mode;
  for (const char* v : {"ISO45", "ISO135", "ISO225", "ISO315"}) t[v] = preset_view;
  for (const std::string& v : kCompassViews) t[v] = preset_view;
  for (const std::string& v : kTopViews) t[v] = preset_view;
  t["CustomView"] = [](const CommandContext& c) {
    applyview(labelof(c.hb), c.hfig);
    markmodified(c.hfig);
    return After::Return;
  };
  t["SaveView"] = [](const CommandContext& c) {
    savecustomview();
    markmodified(c.hfig);
    return After::Refresh;
  };
  // The dialogs mark the model modified themselves, only when a view or the skyline changes.
  t["SelectView"] = [](const CommandContext&) {
    customviews({});
    return After::Return;
  };
  t["skyline"] = [](const CommandContext&) {
    editskyline("init");
    return After::Return;
  };
}

}  // namespace gn
