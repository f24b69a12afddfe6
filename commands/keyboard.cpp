#include "commands/keyboard.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/copywindow.hpp"
#include "app/dispatcher.hpp"
#include "app/mainlayout.hpp"
#include "app/modelfile.hpp"
#include "app/plangrid.hpp"
#include "colormaps/colormapchooser.hpp"
#include "commands/commandcontext.hpp"
#include "commands/keyhelp.hpp"
#include "config/paths.hpp"
#include "maps/mapoptions.hpp"
#include "maps/masks.hpp"
#include "maps/meshupdatewindow.hpp"
#include "maps/resets.hpp"
#include "maps/sceneupdate.hpp"
#include "maps/shadows.hpp"
#include "maps/valuesatpoints.hpp"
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
#include "platform/runtime/format.hpp"
#include "projections/isochronalwindow.hpp"
#include "projections/perspectivewindow.hpp"
#include "scene/modelfile.hpp"
#include "scene/objectkinds.hpp"
#include "sunchart/compass.hpp"
#include "sunchart/projectionswitch.hpp"
#include "ui/appdata.hpp"
#include "ui/inputdialog.hpp"
#include "ui/messageboxes.hpp"
#include "ui/modellink.hpp"
#include "ui/progresswindows.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/maptype3d.hpp"
#include "view3d/camera3d.hpp"
#include "view3d/savedviews.hpp"
#include "view3d/window3d.hpp"
#include "views/planaxes.hpp"
#include "views/planwindow.hpp"

namespace gn {
namespace {

// What the key commands work with, read once per key.
struct Keys {
  hg::Handle fig;
  hg::Handle ax2;  // the plan
  hg::Handle ax3;  // the 3D view
  rt::Value handles;
  double s;  // step of the arrow keys, degrees
};

using KeyCommand = std::function<void(const Keys&)>;

void store(hg::Handle h, std::string_view key, double v) {
  hg::setappdata(h, key, rt::Value(v));
}

hg::Handle tagged(const Keys& k, std::string_view field) {
  return getfield1(k.handles, field).scalar();
}

hg::Handle selected(hg::Handle fig) {
  const rt::Value v = getappdata1(fig, "SelectedObject");
  return v.isempty() ? NAN : v.scalar();
}

// The window whose callback runs, else the current one.
hg::Handle callback_window() {
  const hg::Handle f = hg::gcbf();
  return hg::ishandle(f) ? f : current_window();
}

// --- arrows and sensitivity --------------------------------------------------------------------

void showsensitivity(const Keys& k, double s) {
  store(k.fig, "Sensitivity", s);
  std::printf(" Sensitivity: %d\n", static_cast<int>(s));
  std::fflush(stdout);
}

// --- the 3D camera ---------------------------------------------------------------------------

void camera_manual(hg::Handle ax) {
  hg::set(ax, {{"CameraViewAngleMode", "manual"},
               {"CameraPositionMode", "manual"},
               {"CameraTargetMode", "manual"}});
}

// Frames the objects; with none the camera stays as it is.
void lookat(hg::Handle ax, const std::vector<hg::Handle>& objects) {
  if (!objects.empty()) hg::camlookat(ax, objects);
  hg::drawnow();
}

// "4" and "5": the whole model, with its shadows or without.
void whole_model(const Keys& k, bool shadows) {
  std::vector<hg::Handle> objects = hg::handles_of(listobjects3d(k.fig));
  if (shadows)
    for (const char* f : {"shadows3D", "Sshadows3D", "Solidshadows3D", "SSolidshadows3D"})
      if (k.handles.has_field(f)) objects.push_back(tagged(k, f));
  lookat(k.ax3, objects);
  camera_manual(k.ax3);
}

// "u": seen from above, y upward, framed on the objects and meshes.
void view_from_top(const Keys& k) {
  viewfromtop3d(k.ax3);
  markmodified(k.fig);
}

// --- plan objects ----------------------------------------------------------------------------

// "b" and "f": the current object, when it is an object of the plan, to the bottom or top.
void restack(const Keys& k, const char* where) {
  const hg::Handle o = hg::gco();
  const std::vector<hg::Handle> objects = hg::handles_of(listobjects2d(k.fig));
  if (std::find(objects.begin(), objects.end(), o) == objects.end()) return;
  hg::uistack(o, where);
}

// "t": the view point to the middle of the plan, on the grid when snapping is on.
void viewpoint_to_middle(const Keys& k) {
  const rt::Value xl = hg::get(k.ax2, "XLim");
  const rt::Value yl = hg::get(k.ax2, "YLim");
  double x = (xl[0] + xl[1]) / 2, y = (yl[0] + yl[1]) / 2;
  const double grid = appnumber(k.fig, "GridSize");
  const rt::Value snap = getappdata1(k.fig, "ViewPointSnap");
  if (grid > 0 && !snap.isempty() && snap.scalar() != 0) {
    x = grid * std::round(x / grid);
    y = grid * std::round(y / grid);
  }
  rt::Value p = getappdata1(k.fig, "ViewPointPosition");
  p.set(0, x);
  p.set(1, y);
  hg::setappdata(k.fig, "ViewPointPosition", p);
  hg::set(tagged(k, "Xposition"), "String", rt::sprintf("%8.2f [m]", {rt::Value(x)}));
  hg::set(tagged(k, "Yposition"), "String", rt::sprintf("%8.2f [m]", {rt::Value(y)}));
  hg::set(tagged(k, "viewpoint"), {{"XData", x}, {"YData", y}});
  showviewpoint3d(k.fig);
  withwatch(k.fig, [&] { updatemasks(k.fig, "exact"); });
}

// The label of a value marker: the one drawn at the marker's point (each label is made at
// its marker's place); when none is there and markers and labels still pair up one to one,
// the label of the same rank.
hg::Handle own_label(hg::Handle marker, std::size_t rank, const std::vector<hg::Handle>& labels,
                     std::size_t markers) {
  const double x = hg::get(marker, "XData")[0], y = hg::get(marker, "YData")[0];
  for (const hg::Handle t : labels) {
    const rt::Value p = hg::get(t, "Position");
    if (p[0] == x && p[1] == y) return t;
  }
  return labels.size() == markers ? labels[rank] : NAN;
}

// "V": one value marker, with its own label.
void delete_value_marker(const Keys& k) {
  std::vector<hg::Handle> markers, labels;
  for (const hg::Handle h : hg::allchild(k.ax2)) {
    const std::string tag = hg::get_string(h, "Tag");
    if (tag == "ValueAtPoint") markers.push_back(h);
    if (tag == "ValueAtPointText") labels.push_back(h);
  }
  if (markers.empty()) return;
  const hg::Handle label = own_label(markers.front(), 0, labels, markers.size());
  hg::delete_object(markers.front());
  if (hg::ishandle(label)) hg::delete_object(label);
}

// --- the selected object ---------------------------------------------------------------------

// TAB: the next edit mode of the selected object (the first after the last, or when its
// mode is not in its list).
void next_mode(const Keys& k) {
  const hg::Handle sel = selected(k.fig);
  if (std::isnan(sel)) return;
  const std::vector<std::string> modes = rt::to_strings(getappdata1(sel, "modes"));
  if (modes.empty()) return;
  const std::string mode = getappdata1(sel, "mode").str();
  const auto at = std::find(modes.begin(), modes.end(), mode);
  const std::size_t next =
      at == modes.end() ? 0 : (static_cast<std::size_t>(at - modes.begin()) + 1) % modes.size();
  hg::setappdata(sel, "mode", rt::Value(modes[next]));
  initmodifyobject();
}

// The selected object when it is being rotated and is no solar panel; else NaN.
hg::Handle rotating(hg::Handle fig) {
  const hg::Handle sel = selected(fig);
  if (std::isnan(sel)) return NAN;
  if (rt::lower(getappdata1(sel, "mode").str()) != "rotate") return NAN;
  if (hg::get_string(sel, "Tag") == "Spanel") return NAN;
  return sel;
}

void place_rotation_centre(const Keys& k, hg::Handle sel, double index, const char* colour,
                           double x, double y) {
  hg::set(tagged(k, "rotatepoint"),
          {{"MarkerFaceColor", colour}, {"XData", x}, {"YData", y}, {"Visible", "on"}});
  hg::setappdata(sel, "indiceCentreRotation", rt::Value(index));
  hg::setappdata(sel, "centreRotation", rt::Value::row({x, y}));
}

void centre_of_gravity(const Keys& k, hg::Handle sel) {
  const rt::Value p = getappdata1(sel, "polygone");
  const std::size_t n = p.rows();
  double x = 0, y = 0;
  for (std::size_t r = 0; r < n; ++r) x += p.at(r, 0), y += p.at(r, 1);
  place_rotation_centre(k, sel, 0, "g", x / static_cast<double>(n), y / static_cast<double>(n));
}

void free_rotation_point(const Keys& k, hg::Handle sel) {
  const rt::Value c = getappdata1(k.fig, "absoluteCentreRotation");
  place_rotation_centre(k, sel, -1, "r", c[0], c[1]);
}

// CTRL: vertices 1 ... n of the outline, then the free point, then the centre of gravity.
void next_outline_vertex(const Keys& k, hg::Handle sel) {
  double i = appnumber(sel, "indiceCentreRotation") + 1;
  const bool stl = getappdata1(sel, "type").str() == "STL";
  const rt::Value xs = stl ? getappdata1(sel, "Xfr") : getappdata1(sel, "polygone");
  const rt::Value ys = stl ? getappdata1(sel, "Yfr") : rt::Value();
  const double n = static_cast<double>(xs.rows());
  if (i > n) i = -1;
  if (i == -1) return free_rotation_point(k, sel);
  if (i == 0) return centre_of_gravity(k, sel);
  const std::size_t r = static_cast<std::size_t>(i) - 1;
  place_rotation_centre(k, sel, i, "b", stl ? xs[r] : xs.at(r, 0), stl ? ys[r] : xs.at(r, 1));
}

KeyCommand on_rotating(void (*command)(const Keys&, hg::Handle)) {
  return [command](const Keys& k) {
    const hg::Handle sel = rotating(k.fig);
    if (!std::isnan(sel)) command(k, sel);
  };
}

// --- ESC ------------------------------------------------------------------------------------

// A running drag ends through its own release action, as if the button had been released;
// without one the edit mode ends.
void escape(const Keys& k) {
  hg::drawnow();
  const std::string release =
      dragreleaseaction(hg::get_callback(k.fig, "WindowButtonMotionFcn").text());
  if (!release.empty()) {
    gnomara({rt::Value(release)});
    return;
  }
  unselectobject(k.fig);
  hg::set(k.fig, {{"WindowButtonMotionFcn", "gnomara('PointerPosition')"},
                  {"WindowButtonUpFcn", ""},
                  {"Pointer", "arrow"}});
  updatemasks(k.fig, "exact");
  const rt::Value old = getappdata1(k.fig, "oldrenderer");
  hg::set(k.fig, "Renderer", old.isempty() ? getappdata1(k.fig, "Renderer") : old);
}

// --- other commands --------------------------------------------------------------------------

// "k" and "m": sun maps and values show the stored value type.
void refresh_value_type(const Keys& k) {
  if (getappdata1(k.fig, "ProjectionType").str() != "stereography") return;
  const double type = appnumber(k.fig, "IsochronalMapType");
  const double mean = appnumber(k.fig, "IsochronalMapMean");
  changevaluetype(k.fig, type, mean != 0);
  changemaptype(k.fig, type, mean);
}

// SPACE: shadows, cut mesh and masks recomputed even while updates are off.
void full_update(const Keys& k) {
  const ScopedWaitWindow wait("Updating shadows and projection. Please wait ...");
  updatescene(k.fig);
}

void flip(const Keys& k, std::string_view key) {
  store(k.fig, key, 1 - appnumber(k.fig, key));
}

// F1 (camera, column 2) and F3 (plan limits, column 6): the next saved view that has that
// part; both keys move the one position IndiceView.
void next_saved_view(const Keys& k, std::size_t column, int part) {
  const rt::Value views = getappdata1(k.fig, "SavedViews");
  if (!views.is_cell() || views.isempty() || views.cols() <= column) return;
  std::vector<std::string> names;
  for (std::size_t r = 0; r < views.rows(); ++r)
    if (!views.cell_at(r + column * views.rows()).isempty())
      names.push_back(views.cell_at(r).str());
  if (names.empty()) return;
  double p = appnumber(k.fig, "IndiceView") + 1;
  if (p > static_cast<double>(names.size()) || p < 1) p = 1;
  applyview(names[static_cast<std::size_t>(p) - 1], k.fig, part, k.fig);
  store(k.fig, "IndiceView", p);
}

// An arrow key: the 3D camera orbited by the step about the vertical (h) or in elevation (v).
KeyCommand orbit(double h, double v) {
  return [h, v](const Keys& k) { rotatefunck3d({h * k.s, v * k.s}, k.fig); };
}

}  // namespace

void frameplan(hg::Handle fig, const std::vector<hg::Handle>& hh) {
  const PlanFocus f = focuson2d(fig, hh);
  if (f == PlanFocus::Unchanged) return;
  // The square framing widened to the plan's box: the plan stays at equal scale.
  equalscaleplan(fig);
  if (f == PlanFocus::Framed) showviewpoint3d(fig);
  updatepatch2d(fig);
  updatexyaxes(fig);
  updategrid(fig);
}

namespace {

// The commands of the typed characters, by character code.
const std::unordered_map<int, KeyCommand>& charactercommands() {
  static const std::unordered_map<int, KeyCommand> t = {
      {28, orbit(1, 0)},
      {29, orbit(-1, 0)},
      {30, orbit(0, -1)},
      {31, orbit(0, 1)},
      {'1', [](const Keys&) { separatefigure(1); }},
      {'2', [](const Keys&) { gnomara2d(); }},
      {'3', [](const Keys&) { gnomara3d(); }},
      {'4', [](const Keys& k) { whole_model(k, true); }},
      {'5', [](const Keys& k) { whole_model(k, false); }},
      {'6', [](const Keys& k) { frameplan(k.fig); }},
      {'7',
       [](const Keys& k) {
         unselectobject(k.fig);
         isochrone(k.fig);
       }},
      {'8',
       [](const Keys& k) {
         unselectobject(k.fig);
         perspective(k.fig);
       }},
      {'a', [](const Keys& k) { setaltitude(k.fig); }},
      {'b', [](const Keys& k) { restack(k, "bottom"); }},
      {'c',
       [](const Keys& k) {
         rt::Value c = getappdata1(k.fig, "Compass");
         c.set(5, c[5] != 0 ? 0 : 1);
         hg::setappdata(k.fig, "Compass", c);
         compassm(k.fig, "update");
       }},
      {'C',
       [](const Keys& k) {
         store(k.fig, "CompassStyle", appnumber(k.fig, "CompassStyle") == 1 ? 2 : 1);
         rt::Value c = getappdata1(k.fig, "Compass");
         c.set(5, 1);
         hg::setappdata(k.fig, "Compass", c);
         compassm(k.fig, "update");
       }},
      {'f', [](const Keys& k) { restack(k, "top"); }},
      {'g', on_rotating(centre_of_gravity)},
      {'G', on_rotating(free_rotation_point)},
      {'i', [](const Keys&) { gnomara({rt::Value("Version")}); }},
      {'k',
       [](const Keys& k) {
         store(k.fig, "IsochronalMapType", 3 - appnumber(k.fig, "IsochronalMapType"));
         refresh_value_type(k);
       }},
      {'m',
       [](const Keys& k) {
         flip(k, "IsochronalMapMean");
         refresh_value_type(k);
       }},
      {'p',
       [](const Keys& k) {
         changeprojection(k.fig);
         markmodified(k.fig);
       }},
      {'r',
       [](const Keys& k) { hg::setappdata(k.fig, "Renderer", rt::Value(switchrenderer(k.fig))); }},
      {'s',
       [](const Keys& k) {
         flip(k, "Shadow3D");
         updateshadows(k.fig);
       }},
      {'t', viewpoint_to_middle},
      {'u', view_from_top},
      {'v', [](const Keys& k) { computevalueatpoint(k.fig); }},
      {'V', delete_value_marker},
      {'w',
       [](const Keys& k) {
         flip(k, "SolidShadows");
         updateshadows(k.fig);
       }},
      {'-', [](const Keys& k) { showsensitivity(k, std::max(k.s - 1, 1.0)); }},
      {'+', [](const Keys& k) { showsensitivity(k, std::min(k.s + 1, 10.0)); }},
      {'$', [](const Keys& k) { createlinkgnomara(k.fig, 1); }},
      {'?', [](const Keys&) { showkeyhelp(); }},
      {9, next_mode},
      {27, escape},
      {32, full_update},
      {127,
       [](const Keys& k) {
         const hg::Handle sel = selected(k.fig);
         if (!std::isnan(sel)) deleteobject();  // the selection, after asking
       }},
  };
  return t;
}

// The commands of the keys that type nothing, by key name.
const std::unordered_map<std::string, KeyCommand>& keynamecommands() {
  static const std::unordered_map<std::string, KeyCommand> t = {
      {"f1", [](const Keys& k) { next_saved_view(k, 1, 3); }},
      {"f2", [](const Keys& k) { savecustomview(k.fig, "view3D", k.fig); }},
      {"f3", [](const Keys& k) { next_saved_view(k, 5, 2); }},
      {"f4", [](const Keys& k) { savecustomview(k.fig, "view2D", k.fig); }},
      {"f5", [](const Keys& k) { selectcmap(k.fig); }},
      {"f7", [](const Keys& k) { setmapcomputationoptions(k.fig); }},
      {"f8", [](const Keys& k) { computevalueatpoint(k.fig, true); }},
      {"f9",
       [](const Keys& k) {
         unselectobject(k.fig);
         updatemeshes();
       }},
      {"f12",
       [](const Keys& k) {
         const rt::Value file = getappdata1(k.fig, "DataFile");
         gnomarasave(k.fig, file.is_char() ? file.str() : std::string());
       }},
      {"control", on_rotating(next_outline_vertex)},
  };
  return t;
}

void KeyFunction(const std::string& ck, const Keys& k) {
  const auto& t = keynamecommands();
  if (const auto it = t.find(ck); it != t.end()) it->second(k);
}

// The first character of a text, as its own text.
std::string first_character(const std::string& text) {
  const std::u16string units = rt::utf8_to_utf16(text);
  return units.empty() ? std::string() : rt::utf16_to_utf8(units.substr(0, 1));
}

}  // namespace

int charactercode(const std::string& cc) {
  const std::u16string units = rt::utf8_to_utf16(cc);
  return units.empty() ? 0 : units.front();
}

void keyboardfunction() {
  const hg::Handle f = callback_window();
  keyboardfunction(hg::get_string(f, "CurrentCharacter"), hg::get_string(f, "CurrentKey"), f);
}

void keyboardfunction(const std::string& cc, const std::string& ck) {
  keyboardfunction(cc, ck, callback_window());
}

void keyboardfunction(const std::string& typed, const std::string& ck, hg::Handle hfig) {
  const Keys k{hfig, getappdata1(hfig, "axes2D").scalar(), getappdata1(hfig, "axes3D").scalar(),
               getappdata1(hfig, "handles"), appnumber(hfig, "Sensitivity")};
  std::string cc = typed;
  if (charactercode(cc) == '/') cc = first_character(entercharacter());
  if (cc.empty()) {
    if (!ck.empty()) KeyFunction(ck, k);
    return;
  }
  const int code = charactercode(cc);
  const auto& t = charactercommands();
  if (const auto it = t.find(code); it != t.end()) {
    it->second(k);
    return;
  }
  if (isexpertkey(code)) {
    expertkey(code, hfig);
    return;
  }
  std::printf("No function set for key <%s> (ascii code %i).\n", cc.c_str(), code);
  std::fflush(stdout);
}

void showversioninfo(hg::Handle hfig) {
  const VersionInfo v = getversion();
  std::vector<std::string> lines = {" GNOMARA version " + stversion(v.version_number),
                                    " Build on " + v.version_date};
  const std::string tag = hg::ishandle(hfig) ? hg::get_string(hfig, "Tag") : std::string();
  if (tag == "Gnomara" || tag == "Gnomara3D" || tag == "Gnomara2D") {
    const rt::Value x = getappdata1(hfig, "X");
    const double nodes = x.isempty() ? 0 : static_cast<double>(std::max(x.rows(), x.cols()));
    lines.emplace_back();
    lines.push_back(rt::sprintf(
        "Triangles: %i", {rt::Value(static_cast<double>(getappdata1(hfig, "Faces").rows()))}));
    lines.push_back(rt::sprintf("Nodes: %i", {rt::Value(nodes)}));
    lines.push_back(rt::sprintf("Projection: %s", {getappdata1(hfig, "ProjectionType")}));
  }
  infodialog(rt::Value::cellstr(lines));
}

}  // namespace gn
