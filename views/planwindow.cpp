/*
 * Builds and runs the separate plan windows. A window starts from a PlanSource, filled either from
 * a live main window or from a model file, and build turns it into a figure with axes, outlines,
 * toolbar, title and compass. From then on the window works from its own application data, which
 * the refresh functions read back by key. User actions return as words through the "gnomara2d"
 * dispatcher, and gnomara2d(arg) sends each to its handler. register_gnomara2d should run before
 * the first window is built, because build takes the axis line refresh from it.
 */
#include "views/planwindow.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "config/load1.hpp"
#include "config/parameters.hpp"
#include "maps/shadows.hpp"
#include "maps/valuesatpoints.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/modelopen.hpp"
#include "scene/modelupgrade.hpp"
#include "scene/objectkinds.hpp"
#include "sunchart/compass.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/controlsizing.hpp"
#include "ui/dispatchguard.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/titlebox.hpp"
#include "view3d/viewdragstart.hpp"
#include "views/planaxes.hpp"
#include "views/planoutlines.hpp"
#include "views/viewbackgrounds.hpp"
#include "views/viewkeys.hpp"
#include "views/viewtitles.hpp"
#include "views/viewwindow.hpp"

namespace gn {

namespace {

// Holds the refresh given to register_gnomara2d. It is empty until then, so it must be tested
// before it is called.
std::function<void(hg::Handle)>& xyaxesrefresh() {
  static std::function<void(hg::Handle)> fn;
  return fn;
}

// Also receives plain action words such as "Close", so a path that does not exist must give false;
// the error_code form does that without throwing. The extension is compared in lower case, so
// "House.GNOMARA" is accepted.
bool isgnomarafile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) &&
         rt::lower(std::filesystem::path(path).extension().string()) == ".gnomara";
}

// What a plan window is built from.
struct PlanSource {
  hg::Handle hhel = NAN;  // the main window; NaN for a model file
  rt::Value record;       // the keys copied into the window
  std::vector<rt::Value> objects;
  rt::Value xlim, ylim;
  rt::Value file;
};

// Takes a snapshot: the main window's keys, the application data of each plan object as its
// record, and the limits its plan has at this moment.
PlanSource frommainwindow(hg::Handle hhel) {
  PlanSource s;
  s.hhel = hhel;
  s.record = hg::getappdata(hhel);
  for (const hg::Handle h : hg::handles_of(listobjects2d(hhel)))
    s.objects.push_back(hg::getappdata(h));
  s.file = getappdata1(hhel, "DataFile");
  const hg::Handle ax = getappdata1(hhel, "axes2D").scalar();
  s.xlim = hg::get(ax, "XLim");
  s.ylim = hg::get(ax, "YLim");
  return s;
}

// The stored limits of the plan axes (the property's name in any case); the default plan
// when they are not two increasing finite numbers.
rt::Value planlimits(const rt::Value& prop2D, const std::string& name) {
  // A property that matches by name but fails the tests does not end the search. For example [-5
  // 8] is returned as it is, while [8 -5], [3 3] or [0 Inf] lead to the default.
  for (const std::string& f : prop2D.field_names())
    if (rt::lower(f) == name) {
      const rt::Value& v = prop2D.field(f);
      if (v.is_numeric() && v.numel() == 2 && std::isfinite(v[0]) && std::isfinite(v[1]) &&
          v[0] < v[1])
        return rt::Value::row({v[0], v[1]});
    }
  const double d = param_axessize();
  return rt::Value::row({-d, d});
}

// hhel keeps its NaN, which tells build that there is no main window to link to.
PlanSource frommodel(const std::string& file, const rt::Value& model) {
  PlanSource s;
  s.record = updatefigureproperties(model.field("propF"));
  const rt::Value& objects = model.field("propOBJ");
  // Anything but a cell array counts as a model without objects.
  if (objects.is_cell())
    for (std::size_t i = 0; i < objects.numel(); ++i) s.objects.push_back(objects.cell_at(i));
  const rt::Value& prop2D = model.field("prop2D");
  s.xlim = planlimits(prop2D, "xlim");
  s.ylim = planlimits(prop2D, "ylim");
  s.file = rt::Value(file);
  return s;
}

// The outline of a record, linked to it; a value marker; nothing for other kinds.
void drawrecord(hg::Handle hfig, hg::Handle ax, const rt::Value& rec) {
  if (!rec.is_struct() || !rec.has_field("type")) return;
  const std::string type = rec.field("type").str();
  if (type == "ValueAtPoint") {
    const double v = rec.field("value").scalar();
    // A marker without a value is left out.
    if (std::isnan(v)) return;
    const rt::Value pos = rec.field("position");
    // The row holds value, value1 and value2; the last two stay NaN when the record has no
    // `value1`. A record with `value1` is expected to have `value2` as well.
    rt::Matrix V(1, 3, NAN);
    V(0, 0) = v;
    if (rec.has_field("value1")) {
      V(0, 1) = rec.field("value1").scalar();
      V(0, 2) = rec.field("value2").scalar();
    }
    createvalueatpoint(hfig, {pos[0]}, {pos[1]}, V, "create");
    return;
  }
  const OutlineBuilder build = outlinebuilder(type);
  if (!build) return;
  const hg::Handle h = build(rt::Value(), ax, rec);
  // Must follow the builder, which leaves the outline without callback and with HitTest off.
  hg::set(h, {{"ButtonDownFcn", "gnomara2d('EditObject')"}, {"HitTest", "on"}});
  // The record becomes the outline's own application data, so the outline can later be read like
  // an object of the main window.
  setappdata2(h, rec);
}

// The order matters: the copied record goes in first, then the window's own keys replace what they
// must, then the children are collected into `handles`, and only then do the refreshes run that
// read them. The figure is made visible near the end.
hg::Handle build(const PlanSource& s) {
  const ModelPlace place = modelplace(s.file);
  const hg::Handle hfig = createseparatefigure("Gnomara2D", figurename2d(place.name),
                                               getfield1(s.record, "BackGroundColor"));
  // False for the NaN of a model file, and 0 is the root, not a window. The new figure is added to
  // the main window's list under the same key that "Close" hands to closeviewwindow.
  if (hg::ishandle(s.hhel) && s.hhel != 0) {
    rt::Value list = hg::getappdata(s.hhel, "handlesGnomara2D");
    std::vector<double> l = list.isempty() ? std::vector<double>{} : list.to_doubles();
    l.push_back(hfig);
    hg::setappdata(s.hhel, "handlesGnomara2D", rt::Value::row(l));
  }
  // The record may hold keys such as `axes2D`, `handles` or `patch2D` that name the main window's
  // objects. Copying it after the steps below would put those back over this window's own handles.
  setappdata2(hfig, s.record);

  const hg::Handle ax = createaxes2d(hfig);
  hg::setappdata(hfig, "axes2D", rt::Value(ax));
  hg::set(ax, {{"Units", "normalized"}, {"Position", rt::Value::row({0, 0, 1, 1})}});
  remakefrontfirst(s.objects, [&](const rt::Value& rec) { drawrecord(hfig, ax, rec); });

  // The stored size is width then height. The corner at 1,1 is provisional, since movegui centres
  // the window afterwards.
  const rt::Value size = getfield1(s.record, "FigureSize2D");
  hg::set(hfig, {{"Position", rt::Value::row({1, 1, size[0], size[1]})},
                 {"ButtonDownFcn", "gnomara2d('StartRZM')"},
                 {"KeyPressFcn", "gnomara2d('Keyboard')"},
                 {"Renderer", getfield1(s.record, "Renderer")},
                 {"Colormap", getfield1(s.record, "ColorMap")},
                 {"CloseRequestFcn", "gnomara2d('Close')"}});
  hg::movegui(hfig, "center");

  // Empty for a window opened on a model file.
  hg::setappdata(hfig, "handleGnomara", hg::ishandle(s.hhel) ? rt::Value(s.hhel) : rt::Value());
  hg::setappdata(hfig, "CameraMode", rt::Value("normal"));
  hg::setappdata(hfig, "Directory", rt::Value(place.folder));
  hg::setappdata(hfig, "Renderer", getfield1(s.record, "Renderer"));
  hg::setappdata(hfig, "oldrenderer", rt::Value());
  hg::setappdata(hfig, "CurrentFunction", rt::Value());
  hg::setappdata(hfig, "ColorMap", getfield1(s.record, "ColorMap"));
  hg::setappdata(hfig, "GridSize", rt::Value(-1.0));
  hg::setappdata(hfig, "ShowTitle", rt::Value(1.0));
  createviewtoolbar(hfig, "gnomara2d", "Help on 2D window");
  const rt::Value title = createtitlepair(hfig, "gnomara2d('Title')");
  compassm(hfig, "create");
  compassm(hfig, "update");

  // guihandles gathers the tagged objects that exist now, so it must come after the axes, title
  // and compass are made. updateshadows2d depends on the fields `shadows2D` and `Sshadows2D` found
  // here.
  rt::Value handles = hg::guihandles(hfig);
  handles.set_field("grid", rt::Value());
  handles.set_field("gridS", rt::Value());
  hg::setappdata(hfig, "handles", handles);
  hg::setappdata(hfig, "title", title);
  // Counts the value markers actually drawn, so records skipped for a NaN value are not included.
  double isvalue = 0;
  for (const hg::Handle h : hg::findall(ax, {{"Tag", rt::Value("ValueAtPoint")}}))
    if (hg::get_double(h, "Parent") == ax) ++isvalue;
  hg::setappdata(hfig, "isvalue", rt::Value(isvalue));

  // The compass parts never take a click here, and they are hidden unless the projection is a
  // stereography.
  const bool stereo = getappdata1(hfig, "ProjectionType").str() == "stereography";
  for (const char* tag : {"compass1", "compass2", "compass3"})
    for (const hg::Handle h : hg::findall(ax, {{"Tag", rt::Value(tag)}})) {
      hg::set(h, "HitTest", "off");
      if (!stereo) hg::set(h, "Visible", "off");
    }
  hg::set(hg::findall(ax, {{"Tag", rt::Value("viewpoint")}}), "Visible", "off");
  for (const char* tag : {"Xaxis", "Yaxis"})
    for (const hg::Handle h : hg::findall(ax, {{"Tag", rt::Value(tag)}}))
      hg::set(h, {{"HitTest", "off"}, {"ButtonDownFcn", ""}});

  if (xyaxesrefresh()) xyaxesrefresh()(hfig);
  updateshadows2d(hfig);
  updatetitle2d(hfig);
  // The resize callback is set only now, so the earlier Position and movegui steps do not run
  // updatefigure2d through it.
  hg::set(hfig, {{"ResizeFcn", "gnomara2d('UpdateFigure')"}, {"Visible", "on"}});
  // Replaces the limits that createaxes2d started with; updatefigure2d then widens one of them to
  // the window's shape, so it has to come after.
  hg::set(ax, {{"XLim", s.xlim}, {"YLim", s.ylim}});
  updatefigure2d(hfig);
  return hfig;
}

// A model file read for a window: its variables, the records of an older program converted
// in memory only (the user's file is left as it is); [] when it cannot be read.
rt::Value readmodel(const std::string& file) {
  const rt::Value S = load1(file);
  if (!S.is_struct() || S.isempty()) return {};
  // All three variables must be present. propOBJ may be of any type, since frommodel reads a
  // non-cell as no objects.
  for (const char* name : {"propF", "propOBJ", "prop2D"})
    if (!S.has_field(name)) return {};
  if (!S.field("propF").is_struct() || !S.field("prop2D").is_struct()) return {};
  try {
    return upgradedmodel(S);
  } catch (const std::exception&) {
    return {};
  }
}

void openmodel(const std::string& file) {
  const rt::Value model = readmodel(file);
  const auto refuse = [&] {
    errordialog(rt::Value(rt::sprintf("Unable to load Gnomara model %s.", {rt::Value(file)})));
  };
  if (model.isempty()) {
    refuse();
    return;
  }
  // A record the window cannot draw leaves no half-built window behind.
  const std::vector<hg::Handle> before = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara2D")}});
  try {
    Init2D(file, model);
  } catch (const std::exception&) {
    // Only windows missing from the earlier list are deleted: with plan windows 1 and 2 open and a
    // failed build that made 3, just 3 goes.
    for (const hg::Handle f : hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara2D")}}))
      if (std::find(before.begin(), before.end(), f) == before.end()) hg::delete_object(f);
    refuse();
  }
}

// Cancelling, or choosing a file with another extension, ends without a message; failures to read
// the chosen model are reported by openmodel.
void openchosen() {
  const rt::Value app = getparameters("ApplicationPath");
  const std::string start = app.is_char() ? app.str() : std::string();
  const FileChoice c = uigetfile(rt::Value((std::filesystem::path(start) / "*.gnomara").string()),
                                 "Open model", start);
  if (c.cancelled()) return;
  const std::string file = (std::filesystem::path(c.folder.str()) / c.name.str()).string();
  if (rt::lower(std::filesystem::path(file).extension().string()) != ".gnomara") return;
  openmodel(file);
}

// A double click on an outline ("open") does nothing; other clicks start the same drag as a click
// on the window itself.
void editobject2d() {
  if (hg::get_string(hg::gcf(), "SelectionType") != "open") startrzm("2D");
}

}  // namespace

// The current figure must be a main window; gnomara2d() checks its tag before calling this.
hg::Handle Init2D() {
  return build(frommainwindow(hg::gcf()));
}

hg::Handle Init2D(const std::string& file, const rt::Value& model) {
  return build(frommodel(file, model));
}

void gnomara2d() {
  const std::vector<hg::Handle> open = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
  const rt::Value current = hg::get(hg::kRoot, "CurrentFigure");
  // The tests run in this order so that the tag is read only from a CurrentFigure that is not
  // empty and still exists.
  if (!open.empty() && !current.isempty() && hg::ishandle(current.scalar()) &&
      hg::get_string(current.scalar(), "Tag") == "Gnomara") {
    Init2D();
    return;
  }
  openchosen();
}

// The argument is tried as a model path first and only then as an action word. A nonzero result
// from updategnomaramodel means failure: a message is shown and no window opens.
void gnomara2d(const std::string& arg) {
  if (isgnomarafile(arg)) {
    if (updategnomaramodel(arg) != 0) {
      errordialog(rt::Value(rt::sprintf("Unable to update Gnomara model %s.", {rt::Value(arg)})));
      return;
    }
    openmodel(arg);
    return;
  }
  const hg::Handle hfig = callbackwindow();
  // While the guard holds, every action word is dropped, "Close" included. A word that matches
  // none of the branches does nothing.
  if (tempedit_guard(hfig)) return;
  if (arg == "StartRZM") {
    startrzm("2D");
  } else if (arg == "Set") {
    setviewfunction(hfig);
  } else if (arg == "Title") {
    updatetitle2d(hfig);
  } else if (arg == "UpdateFigure") {
    updatefigure2d(hfig);
  } else if (arg == "EditObject") {
    editobject2d();
  } else if (arg == "Keyboard") {
    keyboardfunction2d(hfig);
  } else if (arg == "Help") {
    // Help is the same as pressing the "?" key.
    keyboardfunction2d("?", "", hfig);
  } else if (arg == "Close") {
    closeviewwindow(hfig, "handlesGnomara2D", "Available keys for 2D view window");
  }
}

void updatefigure2d(hg::Handle hfig) {
  changebackgroundcolor2d(hfig, getappdata1(hfig, "BackGroundColor"));
  const rt::Value pos = hg::get(hfig, "Position");
  const double ratio = pos[3] / pos[2];
  const hg::Handle ax = handleof(hfig, "axes2D");
  const rt::Value xlim = hg::get(ax, "XLim"), ylim = hg::get(ax, "YLim");
  const double xm = (xlim[0] + xlim[1]) / 2, ym = (ylim[0] + ylim[1]) / 2;
  const double dx = xlim[1] - xlim[0], dy = ylim[1] - ylim[0];
  if (ratio > 1)
    hg::set(ax, "YLim", rt::Value::row({ym - dx * ratio / 2, ym + dx * ratio / 2}));
  else
    hg::set(ax, "XLim", rt::Value::row({xm - dy / ratio / 2, xm + dy / ratio / 2}));
  // The box takes the window's shape, which matches the limits just set. The background patch is
  // fitted after this because it follows the limits.
  hg::set(ax, "PlotBoxAspectRatio", rt::Value::row({1, ratio, 1}));
  updatepatch2d(hfig);
  updatetitle2d(hfig);
}

// Needs the `handles` key, so build calls it only after storing that.
void updateshadows2d(hg::Handle hfig) {
  const rt::Value handles = getappdata1(hfig, "handles");
  const hg::Handle shadow = getfield1(handles, "shadows2D").scalar();
  const hg::Handle companion = getfield1(handles, "Sshadows2D").scalar();
  // Both patches are emptied before any test, so each early return below leaves the plan without a
  // shadow instead of with an outdated one.
  for (const hg::Handle h : {shadow, companion})
    hg::set(h, {{"Faces", rt::Value()},
                {"Vertices", rt::Value()},
                {"XData", rt::Value()},
                {"YData", rt::Value()},
                {"ZData", rt::Value()}});
  // A shadow needs an active sun, the stereography projection, a scene with faces and, just below,
  // the window's Shadow2D switch.
  if (appnumber(hfig, "ActiveSun") == 0 ||
      getappdata1(hfig, "ProjectionType").str() != "stereography" ||
      getappdata1(hfig, "Faces").isempty())
    return;
  if (appnumber(hfig, "Shadow2D") == 0) return;
  const rt::Value faces0 = getappdata1(hfig, "Faces0");
  if (faces0.isempty()) return;
  // The third component is the sun's height. Written as !(d[2] > 0), the test also turns away a
  // NaN, which d[2] <= 0 would let through.
  const rt::Value d = getappdata1(hfig, "directionS");
  // A sun on or under the horizon casts no shadow on the plane.
  if (!(d[2] > 0)) return;
  const std::vector<double> X = getappdata1(hfig, "X0").to_doubles(),
                            Y = getappdata1(hfig, "Y0").to_doubles(),
                            Z = getappdata1(hfig, "Z0").to_doubles();
  const rt::Value P0 = getappdata1(hfig, "ViewPointPosition");
  // P0[2] is the height of the plane that receives the shadow, while planlevel("Hshadow") is only
  // the layer it is drawn on.
  const rt::Value vertices =
      castshadow(points(X, Y, Z), {d[0], d[1], d[2]}, P0[2], planlevel("Hshadow"));
  hg::set(shadow, {{"FaceColor", getappdata1(hfig, "Shadow2DColor")},
                   {"FaceAlpha", getappdata1(hfig, "Shadow2DAlpha")}});
  // Only the main patch is handed on; the companion is just emptied by this function.
  patchopengl(faces0, vertices, shadow);
}

// A later call replaces the stored refresh. The dispatcher opens a window when called without
// arguments, passes text on to gnomara2d(arg) and ignores a first argument of another type.
void register_gnomara2d(std::function<void(hg::Handle)> xyaxes) {
  xyaxesrefresh() = std::move(xyaxes);
  hg::register_dispatcher("gnomara2d", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
    if (args.empty())
      gnomara2d();
    else if (args[0].is_char())
      gnomara2d(args[0].str());
    return {};
  });
}

}  // namespace gn
