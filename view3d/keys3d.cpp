/*
 * Turns one key press in a separate 3D window into one action on that window or on its main
 * window. A press arrives as a character, a key name and a figure handle, and is packed with the
 * window's axes, sensitivity and main window into a Key3D. A character is reduced to an integer
 * code and looked up in a fixed table; without a character, the key name is tried as a function
 * key. What has to last from one press to the next is kept in the application data of the figures,
 * so a new press reads the settings afresh.
 */
#include "view3d/keys3d.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "colormaps/colorbar.hpp"
#include "colormaps/colormapchooser.hpp"
#include "config/paths.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"
#include "ui/inputdialog.hpp"
#include "ui/messageboxes.hpp"
#include "ui/modellink.hpp"
#include "view3d/animation3d.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/maptype3d.hpp"
#include "view3d/shadows3d.hpp"
#include "view3d/camera3d.hpp"
#include "view3d/framerate3d.hpp"
#include "view3d/savedviews.hpp"
#include "view3d/sisterwindows3d.hpp"
#include "view3d/title3d.hpp"
#include "view3d/valuelabels3d.hpp"
#include "view3d/visibility3d.hpp"

namespace gn {

namespace {

// What one press needs, read once before the handler runs. The sensitivity is a snapshot: a change
// is stored in the figure and counts from the next press. The main window may be absent or closed,
// so its handle has to pass alive() before it is used.
struct Key3D {
  hg::Handle fig, ax;
  double sensitivity;
  rt::Value main;  // handleGnomara
};

bool alive(const rt::Value& h) { return !h.isempty() && hg::ishandle(h.scalar()); }

double number(hg::Handle h, const char* key) { return appnumber(h, key); }
void store(hg::Handle h, const char* key, double v) { hg::setappdata(h, key, rt::Value(v)); }
// Subtracting from 1 swaps 0 and 1, so the flag has to hold one of these two; a 2 would become -1.
void flip(hg::Handle h, const char* key) { store(h, key, 1 - number(h, key)); }

void camera_manual(hg::Handle ax) {
  hg::set(ax, {{"CameraViewAngleMode", "manual"},
               {"CameraPositionMode", "manual"},
               {"CameraTargetMode", "manual"}});
}

// "4": the camera takes in everything drawn, shadows included.
void everything(const Key3D& k) {
  hg::set(k.ax, {{"CameraViewAngleMode", "auto"},
                 {"CameraPositionMode", "auto"},
                 {"CameraTargetMode", "auto"}});
  // Refreshed and drawn while the modes are still automatic; camera_manual() then fixes the
  // result. Going to manual first would keep the earlier view.
  hg::refresh_camera(k.ax);
  hg::drawnow();
  camera_manual(k.ax);
  hg::drawnow();
}

// "5" frames the objects; a window without any keeps its camera.
void lookat(hg::Handle ax, const std::vector<hg::Handle>& objects) {
  if (!objects.empty()) hg::camlookat(ax, objects);
}

void objectsonly(const Key3D& k) {
  lookat(k.ax, hg::handles_of(listobjects3d(k.fig)));
  axistight(k.ax);
  hg::drawnow();
}

void sensitivity(const Key3D& k, double step) {
  // From 1, a step of -1 gives 0 and is raised to 1; from 10, a step of +1 gives 11 and is cut to
  // 10. The lower limit also keeps the arrow keys, which rotate by this amount, from standing
  // still or reversing.
  const double s = std::clamp(k.sensitivity + step, 1.0, 10.0);
  store(k.fig, "Sensitivity", s);
  std::printf(" Sensitivity: %d\n", static_cast<int>(s));
  std::fflush(stdout);
}

void renderer(const Key3D& k) {
  // Whatever is not OpenGL switches to OpenGL, in any letter case. The choice goes to the figure
  // and also to its application data, where escape() looks for it.
  const bool opengl = rt::lower(hg::get_string(k.fig, "Renderer")) == "opengl";
  const rt::Value next(opengl ? "zbuffer" : "opengl");
  hg::set(k.fig, "Renderer", next);
  hg::setappdata(k.fig, "Renderer", next);
  std::printf(opengl ? "Renderer: Z-Buffer\n" : "Renderer: OpenGL\n");
  std::fflush(stdout);
}

void escape(const Key3D& k) {
  hg::drawnow();
  hg::set(k.fig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
  // A value in oldrenderer wins; when it is empty, the choice that renderer() stored comes back.
  const rt::Value old = getappdata1(k.fig, "oldrenderer");
  hg::set(k.fig, "Renderer", old.isempty() ? getappdata1(k.fig, "Renderer") : old);
  gnomaracolorbar("refresh", k.fig);
}

// "k" and "m": the flag is stored first; only sun maps are redrawn.
void maptypekey(const Key3D& k, const char* key) {
  const bool type = std::string_view(key) == "IsochronalMapType";
  // The mean flag takes the other branch: 1 - 0 = 1 and 1 - 1 = 0.
  store(k.fig, key, (type ? 3 : 1) - number(k.fig, key));  // types 1 and 2 swap
  if (getappdata1(k.fig, "ProjectionType").str() != "stereography") return;
  // Both settings are read back from the figure, so the one this key did not touch keeps its value
  // in the redraw.
  changemaptype(k.fig, number(k.fig, "IsochronalMapType"), number(k.fig, "IsochronalMapMean"));
  updatetitle3d(k.fig);
  updatedisplayvalues3d(k.fig, "update");
}

// "V" enters the visibility mode, and leaves it again.
void visibilitykey(const Key3D& k) {
  if (number(k.fig, "ComputeVisibility") != 0)
    leavevisibility3d(k.fig);
  else
    visibility3d(k.fig);
}

// "v": the maps without values shown or hidden, following the first map.
void mapswithoutvalues(const Key3D& k) {
  std::vector<hg::Handle> maps;
  for (const char* tag : {"Hmesh", "Vmesh", "Smesh"})
    for (hg::Handle h : hg::findall(k.ax, {{"Tag", rt::Value(tag)}})) maps.push_back(h);
  if (maps.empty()) return;
  const auto visible = [](hg::Handle h) { return rt::lower(hg::get_string(h, "Visible")) == "on"; };
  // Fixed before the loop, which may switch the first map itself. The search order makes that map
  // an Hmesh if there is one.
  const char* state = visible(maps.front()) ? "off" : "on";
  // A visible map that has values is left alone. A hidden one is included, so it reappears when
  // the state is "on".
  for (hg::Handle h : maps)
    if (hg::get(h, "CData").isempty() || !visible(h)) hg::set(h, "Visible", state);
}

void keylist() {
  helpdialog(rt::Value::cellstr(keylist3d()), "Available keys for 3D view window");
}

hg::Handle owner(const Key3D& k) { return alive(k.main) ? hg::Handle(k.main.scalar()) : k.fig; }

// F1: the next saved view that has a camera.
void nextview(const Key3D& k) {
  const hg::Handle o = owner(k);
  const rt::Value views = hg::getappdata(o, "SavedViews");
  if (!views.is_cell() || views.isempty() || views.cols() < 2) return;
  // Cells are counted down the columns, so r + rows() is row r of the second column: with 3 rows,
  // row 1 has its name in cell 1 and its camera in cell 4.
  std::vector<std::string> names;
  for (std::size_t r = 0; r < views.rows(); ++r)
    if (!views.cell_at(r + views.rows()).isempty()) names.push_back(views.cell_at(r).str());
  if (names.empty()) return;
  // The index counts from 1 within the filtered names, not the table's rows. With two names, 1
  // leads to 2, and 2 leads to 3, which is past the end and wraps to 1. An index left from a
  // longer list wraps the same way.
  const rt::Value last = hg::getappdata(o, "IndiceView");
  double i = (last.isempty() ? 0 : last.scalar()) + 1;
  if (i > static_cast<double>(names.size()) || i < 1) i = 1;
  applyview(names[static_cast<std::size_t>(i) - 1], k.fig, 3, o);
  store(o, "IndiceView", i);
}

// F3: size, map type, colour bar, colour map and camera to the main window.
void copytomain(const Key3D& k) {
  if (!alive(k.main)) return;
  const hg::Handle hhel = k.main.scalar();
  const std::string projec0 = getappdata1(hhel, "ProjectionType").str();
  const std::string projec = getappdata1(k.fig, "ProjectionType").str();
  const std::vector<double> pos = hg::get(k.fig, "Position").to_doubles();
  const char* camera[] = {"CameraPosition", "CameraTarget", "CameraViewAngle", "CameraUpVector"};
  std::vector<rt::Value> cam;
  // Collected in the order of camera[], because the last loop pairs names and values by index.
  for (const char* p : camera) cam.push_back(hg::get(k.ax, p));
  hg::setappdata(hhel, "FigureSize3D", rt::Value::row({pos.at(2), pos.at(3)}));
  if (rt::lower(projec) == rt::lower(projec0))
    for (const char* key : {"IsochronalMapType", "IsochronalMapMean"})
      hg::setappdata(hhel, key, getappdata1(k.fig, key));
  rt::Value propcb = getappdata1(k.fig, "ColorBarProperties");
  propcb.set_field("ColorBarCLim", rt::Value());
  // Read after the copy above, so with matching projections the type is already that of the 3D
  // window.
  const char* title = projec0 != "stereography"             ? "%"
                      : number(hhel, "IsochronalMapType") == 1 ? "hours"
                                                               : "kWh/m²";
  propcb.set_field("ColorBarTitle", rt::Value(title));
  hg::setappdata(hhel, "ColorBarProperties", propcb);
  const rt::Value cmap = getappdata1(k.fig, "ColorMap");
  hg::setappdata(hhel, "ColorMap", cmap);
  // ColorMap is stored as it is and only the figure's Colormap is reversed: with 64 rows, row 0
  // shows row 63. The reversal itself stays recorded in ColorBarFlip alone.
  rt::Value shown = cmap;
  const rt::Value flipped = propcb.field_or("ColorBarFlip", rt::Value(0.0));
  if (!flipped.isempty() && flipped.scalar() != 0) {
    const rt::Matrix m = rt::Matrix::from_value(cmap);
    rt::Matrix f(m.rows, m.cols);
    for (std::size_t r = 0; r < m.rows; ++r)
      for (std::size_t c = 0; c < m.cols; ++c) f(r, c) = m(m.rows - 1 - r, c);
    shown = f.to_value();
  }
  hg::set(hhel, "Colormap", shown);
  store(hhel, "SaveStatus", 0);
  const hg::Handle ax0 = appnumber(hhel, "axes3D");
  for (std::size_t i = 0; i < 4; ++i) hg::set(ax0, camera[i], cam[i]);
}

// Key names without a branch are ignored. F1 and F2 both work on owner(), so saving and cycling
// use the same window.
void functionkey(const std::string& ck, const Key3D& k) {
  if (ck == "f1") {
    nextview(k);
  } else if (ck == "f2") {
    savecustomview(owner(k), "view3D", k.fig);
  } else if (ck == "f3") {
    copytomain(k);
  } else if (ck == "f4") {
    copyproperties3d(k.fig);
  } else if (ck == "f5") {
    if (number(k.fig, "ismesh") != 0) selectcmap(k.fig);
  }
}

using Command = std::function<void(const Key3D&)>;

const std::map<int, Command>& commands() {
  // Built on the first call and then reused. 27 is Escape, 28 to 31 are the left, right, up and
  // down arrows, and 167 is the section sign as charcode() returns it. Upper and lower case are
  // separate commands.
  static const std::map<int, Command> table = {
      {28, [](const Key3D& k) { rotatefunck3d({k.sensitivity, 0}, hg::gcf()); }},
      {29, [](const Key3D& k) { rotatefunck3d({-k.sensitivity, 0}, hg::gcf()); }},
      {30, [](const Key3D& k) { rotatefunck3d({0, -k.sensitivity}, hg::gcf()); }},
      {31, [](const Key3D& k) { rotatefunck3d({0, k.sensitivity}, hg::gcf()); }},
      {'4', everything},
      {'5', objectsonly},
      {'-', [](const Key3D& k) { sensitivity(k, -1); }},
      {'+', [](const Key3D& k) { sensitivity(k, +1); }},
      {'s',
       [](const Key3D& k) {
         // updateshadows3d() is given only the figure, so the flag has to change before the call.
         flip(k.fig, "Shadow3D");
         updateshadows3d(k.fig);
       }},
      {'w',
       [](const Key3D& k) {
         flip(k.fig, "SolidShadows");
         updateshadows3d(k.fig);
       }},
      {'v', mapswithoutvalues},
      {'V', visibilitykey},
      {'d', [](const Key3D& k) { updatedisplayvalues3d(k.fig, ""); }},
      {'D', [](const Key3D& k) { updatedisplayvalues3d(k.fig, "delete"); }},
      {'r', renderer},
      {'u', [](const Key3D& k) { viewfromtop3d(k.ax); }},
      {27, escape},
      {'k', [](const Key3D& k) { maptypekey(k, "IsochronalMapType"); }},
      {'m', [](const Key3D& k) { maptypekey(k, "IsochronalMapMean"); }},
      {'t',
       [](const Key3D& k) {
         flip(k.fig, "ShowTitle");
         updatetitle3d(k.fig);
       }},
      {'$', [](const Key3D& k) { createlinkgnomara(k.fig, 3); }},
      {167, [](const Key3D& k) { getframerate3d(k.fig); }},
      {'?', [](const Key3D&) { keylist(); }},
      {'A',
       [](const Key3D& k) {
         if (specialkeys() == 1) animaubecrepuscule3d(k.fig, "sun");
       }},
      {'a',
       [](const Key3D& k) {
         if (specialkeys() == 1) animaubecrepuscule3d(k.fig, "normal");
       }},
  };
  return table;
}

// The code of the first character: one byte, or the one two-byte form of "§".
int charcode(const std::string& cc) {
  // The section sign is C2 A7 in UTF-8 and gives 0xA7 = 167. Other multi-byte characters give
  // their lead byte, such as 195 for C3 A9, which has no command. The unsigned casts keep bytes
  // above 127 from turning negative.
  if (cc.size() >= 2 && static_cast<unsigned char>(cc[0]) == 0xC2)
    return static_cast<unsigned char>(cc[1]);
  return static_cast<unsigned char>(cc[0]);
}

}  // namespace

std::vector<std::string> keylist3d() {
  const std::string s = std::string(57, '-') + " ";
  // The tests address these lines by position, with separators at 0, 6, 9, 21 and 23, so an
  // inserted line shifts what they expect.
  return {s,
          "<F1> - Select a saved 3D view",
          "<F2> - Save current 3D view",
          "<F3> - Copy settings to main Gnomara window",
          "<F4> - Copy settings to all opened 3D windows",
          "<F5> - Select colormap",
          s,
          "<4> - View whole model in 3D (including shadows)",
          "<5> - View whole model in 3D",
          s,
          "<d> - Show labels on meshes showing values (hours, kWh or factor)",
          "<D> - Remove labels on meshes",
          "<k> - Isochronal maps in hours or in kWh/m²",
          "<m> - Diary mean for isochronal map",
          "<r> - Change renderer (Z-buffer or OpenGL for transparent objects)",
          "<s> - Hide/show shadows on ground",
          "<t> - Hide/show title",
          "<u> - View from top, Y axis upward",
          "<v> - Hide/show uncolored maps",
          "<w> - Hide/show solid shadows ",
          "<$> - Create a link to insert in a MS PowerPoint document",
          s,
          "<V> - Compute visibility of the view point",
          s};
}

void keyboardfunction3d() {
  const hg::Handle fig = hg::gcbf();
  if (std::isnan(fig)) return;
  // A value that is not text becomes an empty string, which sends the press on to the key name.
  const rt::Value c = hg::get(fig, "CurrentCharacter");
  keyboardfunction3d(c.is_char() ? c.str() : std::string(), hg::get_string(fig, "CurrentKey"),
                     fig);
}

void keyboardfunction3d(const std::string& cc0, const std::string& ck, hg::Handle hfig) {
  const Key3D k{hfig, appnumber(hfig, "axes3D"), number(hfig, "Sensitivity"),
                getappdata1(hfig, "handleGnomara")};
  std::string cc = cc0;
  if (!cc.empty() && cc[0] == '/') {
    const std::string typed = entercharacter();
    // Only the first character typed counts: "shadow" gives "s". The two bytes of the section sign
    // stay together, since C2 alone would give 194, which has no command.
    cc = typed.empty() ? std::string() : typed.substr(0, typed.size() > 1 && static_cast<unsigned char>(typed[0]) == 0xC2 ? 2 : 1);
  }
  if (cc.empty()) {
    if (!ck.empty()) functionkey(ck, k);
    return;
  }
  const auto it = commands().find(charcode(cc));
  if (it != commands().end()) it->second(k);
}

}  // namespace gn
