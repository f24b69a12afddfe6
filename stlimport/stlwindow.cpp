/*
 * Opens STL models in a window and runs that window's callbacks. A call of stl either names an
 * action or leads to open, which reads the files and has buildwindow make the figure. The state
 * shared by the callbacks is kept as application data on the figure, under text keys, so the
 * functions need little more than its handle. A button press installs the motion callback for a
 * drag, and the release removes it. UpdateModel redraws the model from the stored state, so
 * changes must be stored before it is called.
 */
#include "stlimport/stlwindow.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>

#include "colormaps/colortables.hpp"
#include "config/parameters.hpp"
#include "mesh/picking.hpp"
#include "mesh/trianglegeometry.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "stlimport/bottomframe.hpp"
#include "stlimport/stlmodel.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlviewhelpers.hpp"
#include "stlimport/stlwindowtools.hpp"
#include "ui/axesfit.hpp"
#include "ui/colours.hpp"
#include "ui/controlsizing.hpp"
#include "ui/filechoosers.hpp"
#include "ui/icons.hpp"
#include "ui/progresswindows.hpp"
#include "ui/windowpictures.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;
using rt::Value;

// Large models keep drags and light moves responsive.
constexpr std::size_t kSpeed3DFaces = 50000, kLightingFaces = 100000;

// Some keys are stored only under a condition, such as the pointer images, so their readers test
// the result with isempty.
Value key(hg::Handle h, const char* k) {
  return hg::getappdata(h, k);
}
void put(hg::Handle h, const char* k, Value v) {
  hg::setappdata(h, k, std::move(v));
}

Value col(const std::vector<double>& v) {
  return Value::column(v);
}
Value rgbrow(double r, double g, double b) {
  return Value::row({r, g, b});
}

hg::Handle handle_of(hg::Handle hfig, const char* tag) {
  return stlrec::handle(hfig, tag);
}

// The extension keeps its dot and loses its case: "Part.STL" gives ".stl".
std::string lowerext(const std::string& file) {
  return rt::lower(fs::path(file).extension().string());
}

// --- toolbar, bottom frame, inset -------------------------------------------------------

void CreateToolBarSTL(hg::Handle hfig, hg::Handle hcall) {
  struct Tool {
    const char *tag, *tooltip, *icon;
    bool toggle, separator;
    int present;  // 0 always, 1 only without a calling main window, 2 only with one
  };
  // The buttons are created in table order, and a separator is drawn where a row asks for one.
  // They share one callback string, so the tag is what identifies the tool.
  static const Tool tools[] = {
      {"open", "Open model", "icon16_open", false, false, 1},
      {"save", "Save model", "icon16_save", false, false, 1},
      {"print", "Create image (png, bmp, ...)", "icon16_print", false, true, 0},
      {"graphic_settings", "Graphic settings", "icon16_edition", false, true, 0},
      {"center_view", "Center view", "icon16_zoomall", false, true, 0},
      {"plane_cut", "Compute sections", "icon16_plane_cut", true, true, 0},
      {"create_triangle", "Create new triangles", "icon16_creation_triangle", true, true, 0},
      {"model_lighting", "Compute model lighting based on triangle normals", "icon16_light", true,
       true, 0},
      {"select_domain", "Select domains (disconnected sets of triangles)", "icon16_select_domains",
       true, true, 0},
      {"select_cluster", "Select clusters (sets of adjacent triangles)", "icon16_select_planes",
       true, false, 0},
      {"select_auto",
       "Select sets of trianges (domains, clusters) automatically with various criteria",
       "icon16_lightning", false, false, 0},
      {"reset_selection", "Reset selection (domains, clusters)", "icon16_none", false, false, 0},
      {"select_all", "Select all (domains, clusters)", "icon16_all", false, false, 0},
      {"union_domains", "Unite selected domains", "icon16_union", false, true, 0},
      {"flip_normals", "Flip normal for selected triangles", "icon16_flip_normal", false, false, 0},
      {"change_triangle_order", "Change triangle definition order", "icon16_sens_triangle", false,
       false, 0},
      {"compute_normals", "Compute triangle normals (based on triangle vertices)",
       "icon16_compute_normals", false, false, 0},
      {"export", "Export selected triangles to STL model", "icon16_save2", false, false, 0},
      {"delete_triangles", "Remove selected triangles", "icon16_delete", false, false, 0},
      {"gnomara", "Return to Gnomara", "icon16_gnomara", false, true, 2},
      {"help", "Help", "icon16_help", false, true, 0},
  };
  // The handle is tested first because hcall is NaN when no window made the call, and its tag can
  // be read only from a live object.
  const bool main = hg::ishandle(hcall) && hg::get_string(hcall, "Tag") == "Gnomara";
  const Value icons = loadiconlibrary();
  const hg::Handle bar = hg::uitoolbar(hfig, {{"Tag", "ToolBar"}});
  put(hfig, "handleToolBar", Value(bar));
  for (const Tool& t : tools) {
    // Called from the main window, the bar drops "open" and "save" and gains "gnomara"; called
    // from elsewhere it is the other way round.
    if ((t.present == 1 && main) || (t.present == 2 && !main)) continue;
    hg::PropList props = {{"Tag", t.tag},
                          {"TooltipString", t.tooltip},
                          {"ClickedCallback", "stl('set')"},
                          {"Separator", t.separator ? "on" : "off"}};
    // A missing icon costs the button its picture but not its place in the bar.
    if (icons.is_struct() && icons.has_field(t.icon))
      props.emplace_back("CData", icons.field(t.icon));
    if (t.toggle)
      hg::uitoggletool(bar, props);
    else
      hg::uipushtool(bar, props);
  }
}

// Returns the frame and the text control inside it. The text set here is a filler that buildwindow
// replaces with the model's figures, and the tag "frame" lets StartRZM ignore clicks on the frame.
std::pair<hg::Handle, hg::Handle> CreateFrame(hg::Handle hfig) {
  const BottomFrame b = createbottomframe(hfig, {{"text"}}, {{Value(c79(200))}});
  const hg::Handle info = b.h1.at(0).at(0);
  hg::set(info, {{"Tag", "indicateur"}, {"String", "toto"}, {"HorizontalAlignment", "left"}});
  hg::set(b.h0, "Tag", "frame");
  return {b.h0, info};
}

// The inset, made after the main axes so that it lies over the view's lower left corner.
void AxisSystem(hg::Handle hfig) {
  const hg::Handle ax = hg::axes(hfig, {{"Units", "pixels"},
                                        {"Position", Value::row({1, 1, 100, 100})},
                                        {"Visible", "off"},
                                        {"Tag", "axsys"},
                                        {"DataAspectRatio", Value::row({1, 1, 1})},
                                        {"XLim", Value::row({-1, 1})},
                                        {"YLim", Value::row({-1, 1})},
                                        {"ZLim", Value::row({-1, 1})},
                                        {"NextPlot", "add"},
                                        {"CameraViewAngle", 115.0}});
  // Stored before UpdateAxisSystem is called below, which finds the inset through this key.
  put(hfig, "axsys", Value(ax));
  const rt::Matrix c = param_defaultaxiscolor();
  const char* tags[] = {"xaxis", "yaxis", "zaxis"};
  for (std::size_t k = 0; k < 3; ++k) {
    std::vector<double> end(3, 0.0);
    // Each line runs from the origin to 1 on its own axis: k = 1 ends at (0, 1, 0).
    end[k] = 1;
    hg::line(ax, {{"XData", Value::row({0, end[0]})},
                  {"YData", Value::row({0, end[1]})},
                  {"ZData", Value::row({0, end[2]})},
                  {"Tag", tags[k]},
                  {"LineWidth", 2.0},
                  {"HitTest", "off"},
                  {"Color", rgbrow(c(k, 0), c(k, 1), c(k, 2))}});
  }
  const rt::Matrix corners({{-1, -1, -1},
                            {1, -1, -1},
                            {1, 1, -1},
                            {-1, 1, -1},
                            {-1, -1, 1},
                            {1, -1, 1},
                            {1, 1, 1},
                            {-1, 1, 1}});
  rt::Matrix v = corners;
  // Shrinks the cube to the range -0.2 to 0.2, so that 0.8 of each unit axis line sticks out of
  // it.
  for (double& x : v.data) x *= 0.2;
  // The corners are numbered from 1 in the order of the rows above: the bottom face comes first,
  // then the four sides, then the top.
  const rt::Matrix quads(
      {{1, 2, 3, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}, {5, 6, 7, 8}});
  const hg::Handle cube = patchopengl(quads.to_value(), v.to_value(), ax);
  hg::set(cube, {{"Tag", "axsys_patch"},
                 {"FaceColor", rgbrow(0.7, 0.7, 0.7)},
                 {"EdgeColor", "none"},
                 {"FaceLighting", "gouraud"},
                 {"AmbientStrength", 0.3},
                 {"DiffuseStrength", 0.8},
                 {"SpecularStrength", 0.0},
                 {"SpecularExponent", 10.0},
                 {"SpecularColorReflectance", 1.0}});
  struct View {
    const char* label;
    double az, el;
  };
  // Azimuth and elevation in degrees, in five groups of four. The menu loop below sets its
  // separators at the fixed positions 4, 8, 12 and 16, so a change in the size of a group must be
  // made there too.
  static const View views[] = {{"top (0°)", 0, 90},
                               {"top (90°)", 90, 90},
                               {"top (180°)", 180, 90},
                               {"top (270°)", 270, 90},
                               {"top/side (45°)", 45, 45},
                               {"top/side (135°)", 135, 45},
                               {"top/side (225°)", 225, 45},
                               {"top/side (315°)", 315, 45},
                               {"side (0°)", 0, 0},
                               {"side (90°)", 90, 0},
                               {"side (180°)", 180, 0},
                               {"side (270°)", 270, 0},
                               {"bottom/side (45°)", 45, -45},
                               {"bottom/side (135°)", 135, -45},
                               {"bottom/side (225°)", 225, -45},
                               {"bottom/side (315°)", 315, -45},
                               {"bottom (0°)", 0, -90},
                               {"bottom (90°)", 90, -90},
                               {"bottom (180°)", 180, -90},
                               {"bottom (270°)", 270, -90}};
  const hg::Handle menu = hg::uicontextmenu(hfig);
  // The cube takes clicks, unlike the three axis lines, because the menu of standard views hangs
  // on it.
  hg::set(cube, "UIContextMenu", Value(menu));
  for (std::size_t i = 0; i < std::size(views); ++i)
    hg::uimenu(menu, {{"Label", views[i].label},
                      {"Tag", "axsys_predefined"},
                      {"Callback", "stl('set')"},
                      {"UserData", Value::row({views[i].az, views[i].el})},
                      {"Separator", (i == 4 || i == 8 || i == 12 || i == 16) ? "on" : "off"}});
  // UpdateAxisSystem looks for lights among the inset's children, so the light must exist before
  // that call.
  hg::light(ax, {{"Style", "infinite"}, {"Color", rgbrow(1, 1, 1)}});
  UpdateAxisSystem(hfig);
  hg::set(ax, "CameraViewAngle", 115.0);
}

// --- camera ------------------------------------------------------------------------------

hg::Handle mainaxes(hg::Handle hfig) {
  return key(hfig, "axes").scalar();
}

// A value that is not text reads as empty text, so callers can compare a key without checking its
// type first.
std::string text_of(const Value& v) {
  return v.is_char() ? v.str() : std::string();
}

// The drag step since the previous event: 500 * (p0 - p) ./ [W H].
std::array<double, 2> dragstep(hg::Handle hfig) {
  const std::vector<double> p = hg::get(hfig, "CurrentPoint").to_doubles();
  const std::vector<double> p0 = key(hfig, "lastcp").to_doubles();
  const std::vector<double> pos = hg::get(hfig, "Position").to_doubles();
  // The new position is stored before the early return, so an event without a previous position
  // gives a zero step and still serves as the start of the next one.
  put(hfig, "lastcp", Value::row({p.at(0), p.at(1)}));
  if (p0.size() < 2) return {0, 0};
  // The step is relative to the window size, so the same share of the window moves the view
  // equally in small and large windows. In a window 640 wide, 32 pixels to the right give 500 *
  // -32 / 640 = -25.
  return {500 * (p0[0] - p[0]) / pos[2], 500 * (p0[1] - p[1]) / pos[3]};
}

// Puts the light back at the camera. A light does not follow the camera by itself, so this is
// called after a turn or a loaded view.
void headlight(hg::Handle hfig) {
  const Value l = key(hfig, "light");
  if (hg::ishandle(l)) hg::camlight(l.scalar(), "headlight");
}

void Move3D() {
  const hg::Handle hfig = hg::gcf();
  const std::array<double, 2> d = dragstep(hfig);
  // Camera and target shift together, so the viewing direction stays the same and the inset needs
  // no update.
  hg::camdolly(mainaxes(hfig), d[0], d[1], 0, "movetarget", "pixels");
  hg::drawnow();
}

void zoomby(hg::Handle hfig, double d) {
  // The limits keep the zoom factor between 0.1 and 1.9, so one large step can never make it zero
  // or negative. A step of 35 gives 1 - 0.5 = 0.5, and a step of -140 is cut to 1 + 0.9 = 1.9.
  const double q = std::clamp(-d / 70, -0.9, 0.9);
  hg::camzoom(mainaxes(hfig), 1 + q);
  hg::drawnow();
}

void Zoom3D() {
  const hg::Handle hfig = hg::gcf();
  // The vertical part of the drag alone sets the zoom; moving the pointer up gives a negative step
  // and so a factor above 1.
  zoomby(hfig, dragstep(hfig)[1]);
}

// Turns the camera freely for the axis "n", otherwise about one data axis. The light and the inset
// depend on the camera and are therefore updated after it, before the redraw.
void rotateby(hg::Handle hfig, std::array<double, 2> d) {
  const hg::Handle ax = mainaxes(hfig);
  const std::string axis = text_of(key(hfig, "RotationAxis"));
  if (axis == "n") {
    camorbit4(ax, d[0], d[1], "none");
  } else {
    // Anything other than "x" or "y" falls back to the z axis, including a missing setting.
    const std::size_t c = axis == "x" ? 0 : axis == "y" ? 1 : 2;
    std::vector<double> v(3, 0.0);
    v[c] = 1;
    const std::vector<double> up = hg::get(ax, "CameraUpVector").to_doubles();
    // With the camera upside down relative to the chosen axis, the up vector is aimed at the
    // negative side and the horizontal step is negated, so the view is not flipped over and the
    // drag keeps its sense.
    if (up.at(c) < 0) {
      d[0] = -d[0];
      v[c] = -1;
    }
    const std::vector<double> P = hg::get(ax, "CameraPosition").to_doubles(),
                              T = hg::get(ax, "CameraTarget").to_doubles();
    const double w[3] = {P[0] - T[0], P[1] - T[1], P[2] - T[2]};
    // The cross product of the wanted up vector and the line from target to camera is zero when
    // they are parallel. Looking straight down z, with v = (0, 0, 1) and w = (0, 0, 5), it is (0,
    // 0, 0), and such an up vector would leave the view undefined; the present one is then kept.
    const double cross[3] = {v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2],
                             v[0] * w[1] - v[1] * w[0]};
    if (cross[0] != 0 || cross[1] != 0 || cross[2] != 0)
      hg::set(ax, "CameraUpVector", Value::row(v));
    hg::camorbit(ax, d[0], d[1], "data", std::string(1, "xyz"[c]));
  }
  headlight(hfig);
  UpdateAxisSystem(hfig);
  hg::drawnow();
}

void Rotate3D() {
  const hg::Handle hfig = hg::gcf();
  rotateby(hfig, dragstep(hfig));
}

// Brings the picked vertex to the middle of the view. Camera and target move by the same vector,
// which keeps direction and distance.
void CenterOn() {
  const hg::Handle hfig = hg::gcf();
  const hg::Handle ax = mainaxes(hfig);
  const Pick p = mesh_facenodeselect("node", rt::Matrix::from_value(hg::get(ax, "CurrentPoint")),
                                     rt::Matrix::from_value(key(hfig, "vertices")),
                                     rt::Matrix::from_value(key(hfig, "faces")),
                                     rt::Matrix::from_value(key(hfig, "normals")), {}, 0);
  // A click beside the model picks nothing and leaves the view alone.
  if (!p.indice || p.Pp.size() < 3) return;
  const std::vector<double> T0 = hg::get(ax, "CameraTarget").to_doubles(),
                            C0 = hg::get(ax, "CameraPosition").to_doubles();
  const double v[3] = {p.Pp[0] - T0[0], p.Pp[1] - T0[1], p.Pp[2] - T0[2]};
  // Each frame is computed from the starting pose and not from the previous frame, so rounding
  // errors do not add up and t = 1 ends on the picked point.
  const auto place = [&](double t) {
    hg::set(ax,
            {{"CameraPosition", Value::row({C0[0] + t * v[0], C0[1] + t * v[1], C0[2] + t * v[2]})},
             {"CameraTarget", Value::row({T0[0] + t * v[0], T0[1] + t * v[1], T0[2] + t * v[2]})}});
    hg::drawnow();
  };
  if (key(hfig, "ViewTransitions").scalar() != 1) {
    place(1);
    return;
  }
  // Eleven frames, from t = 0 in steps of 0.1 up to exactly 1.
  for (int i = 0; i <= 10; ++i) place(i / 10.0);
}

// Runs at each button press in the window. A double click is handed to the current tool and ends
// there; a single press prepares a drag, whose kind depends on the button.
void StartRZM() {
  const hg::Handle hfig = hg::gcf();
  const hg::Handle obj = hg::gco();
  // Presses on the bottom frame or on the inset have a use of their own and must not start a drag
  // of the main view.
  if (hg::ishandle(obj)) {
    const std::string tag = hg::get_string(obj, "Tag");
    for (const char* t : {"frame", "xaxis", "yaxis", "zaxis", "axsys_patch"})
      if (tag == t) return;
  }
  // Read before the key is overwritten below. A double click is reported as "open" whatever the
  // button, so the type of the press before it is the way to learn which button was used.
  const std::string previous = rt::lower(text_of(key(hfig, "OldSelectionType")));
  const std::string type = rt::lower(hg::get_string(hfig, "SelectionType"));
  put(hfig, "OldSelectionType", Value(hg::get_string(hfig, "SelectionType")));
  const std::string tool = text_of(key(hfig, "current_function"));
  if (type == "open") {
    if (tool == "select_domain") {
      SelectDomain(previous);
    } else if (tool == "select_cluster") {
      SelectCluster(previous);
    } else if (tool == "create_triangle") {
      CreateTriangle(hfig);
    } else if (tool != "plane_cut") {
      if (previous == "alt") CenterOn();
      if (previous == "normal") ShowTriProperties();
    }
    return;
  }
  const std::vector<double> p = hg::get(hfig, "CurrentPoint").to_doubles();
  // The drag starts from this point. Without it, the first step would be measured from the end of
  // the previous drag and the view would jump.
  put(hfig, "lastcp", Value::row({p.at(0), p.at(1)}));
  // For large models the drag shows a lighter picture: the sharp edges alone if there are any,
  // otherwise the triangle edges without faces. EndRZM tests the same two conditions to restore
  // the model, so they must be changed together.
  if (tool.empty() && key(hfig, "speed3D").scalar() == 1) {
    const std::array<double, 3> c = foregroundcolor(Value(hfig));
    const Value cv = rgbrow(c[0], c[1], c[2]);
    const hg::Handle model = handle_of(hfig, "model");
    if (key(hfig, "indav").isempty()) {
      hg::set(model, {{"FaceColor", "none"}, {"EdgeColor", cv}, {"EdgeAlpha", 1.0}});
    } else {
      hg::set(model, "Visible", "off");
      hg::set(handle_of(hfig, "sharp_edges"),
              {{"Visible", "on"}, {"EdgeColor", cv}, {"EdgeAlpha", 1.0}});
    }
  }
  // If no image was stored under the key, the pointer keeps its present shape.
  const auto pointer = [&](const char* k) {
    const Value img = key(hfig, k);
    if (img.isempty()) return;
    hg::set(hfig, {{"Pointer", "custom"}, {"PointerShapeCData", img}});
  };
  // The button chooses the drag: "normal" moves, "extend" zooms and "alt" rotates. The texts come
  // back through stl and must match the names in actions.
  if (type == "normal") {
    hg::set(hfig, "WindowButtonMotionFcn", "stl('move')");
    pointer("PointerRZM");
  } else if (type == "extend") {
    hg::set(hfig, "WindowButtonMotionFcn", "stl('zoom')");
    pointer("PointerZoom");
  } else if (type == "alt") {
    pointer("PointerRZM");
    hg::set(hfig, "WindowButtonMotionFcn", "stl('rotate')");
  }
  hg::set(hfig, "WindowButtonUpFcn", "stl('endRZM')");
}

// UpdateModel sets visibility, edges and faces again from the record, which undoes the lighter
// picture of the drag. In other cases StartRZM changed nothing that needs restoring.
void EndRZM(hg::Handle hfig) {
  if (text_of(key(hfig, "current_function")).empty() && key(hfig, "speed3D").scalar() == 1)
    UpdateModel(hfig);
}

// --- the window ------------------------------------------------------------------------

struct Opening {
  StlMerged model;
  // NaN stands for no calling window, as it fails the ishandle tests.
  hg::Handle hcall = std::numeric_limits<double>::quiet_NaN();
  // True when the caller is the window tagged "Gnomara". The unit is then m instead of mm, and the
  // analysis is told as well.
  bool frommain = false;
  // The folder of the models, kept in the record under the same name.
  std::string reper;
};

// Builds in a fixed order: figure, controls, axes and model, then the analysis, then the record,
// and last the calls that read the record. It returns a complete window or throws after deleting
// the unfinished one.
hg::Handle buildwindow(const Opening& o) {
  const StlMerged& m = o.model;
  // Resizing stays off until the end, because the resize callback needs values that are not stored
  // yet.
  const hg::Handle fig = hg::figure({{"Visible", "on"},
                                     {"IntegerHandle", "off"},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"Units", "pixels"},
                                     {"Interruptible", "off"},
                                     {"WindowStyle", "normal"},
                                     {"Color", rgbrow(1, 1, 1)},
                                     {"Name", stlwindowname(m.name)},
                                     {"NumberTitle", "off"},
                                     {"Resize", "off"},
                                     {"Selected", "off"},
                                     {"BusyAction", "cancel"},
                                     {"Renderer", "opengl"},
                                     {"Tag", "STL"},
                                     {"Pointer", "arrow"},
                                     {"Position", Value::row({1, 1, 640, 480})},
                                     {"KeyPressFcn", "stl('keyboard')"},
                                     {"WindowButtonDownFcn", "stl('startRZM')"},
                                     {"CloseRequestFcn", "closereq"}});
  try {
    hg::movegui(fig, "center");
    const std::array<double, 3> colb = param_windowsbackgroundcolor();
    hg::set(fig, {{"DefaultUicontrolHorizontalAlignment", "left"},
                  {"DefaultUicontrolHitTest", "on"},
                  {"DefaultUicontrolFontName", "arial"},
                  {"DefaultUicontrolFontSize", 8.0},
                  {"DefaultUicontrolFontAngle", "normal"},
                  {"DefaultUicontrolFontWeight", "light"},
                  {"DefaultUicontrolForegroundColor", "k"},
                  {"DefaultUicontrolBackgroundColor", rgbrow(colb[0], colb[1], colb[2])},
                  {"DefaultUicontrolInterruptible", "off"},
                  {"DefaultUicontrolBusyAction", "cancel"},
                  {"DefaultUicontrolSelectionHighlight", "off"},
                  {"DefaultUicontrolUnits", "pixels"}});
    seticonfile(fig, "stl.ico");
    CreateToolBarSTL(fig, o.hcall);
    const auto [frame, info] = CreateFrame(fig);
    // The frame height sets the margin for the axes here. It is only a first layout, which Resize
    // replaces at the end.
    const double h = hg::get(frame, "Position").to_doubles().at(3);
    hg::set(info, "String", stlinfoline(m.faces, m.vertices, m.seconds));
    const hg::Handle ax = hg::axes(fig, {{"Units", "pixels"},
                                         {"Position", Value::row({h, h, 640 - 2 * h, 480 - 2 * h})},
                                         {"Tag", "axes"},
                                         {"NextPlot", "add"},
                                         {"Visible", "off"},
                                         {"HitTest", "off"},
                                         {"AmbientLightColor", rgbrow(1, 1, 1)}});
    hg::view(ax, 142, 30);
    hg::axis_equal(ax);
    // The surface is drawn with reversed vertex order, while the record keeps the order of
    // m.faces. Values given per corner must therefore go through cdatamodel to land on the right
    // corners.
    const hg::Handle model =
        patchopengl(stlrec::reversedfaces(m.faces).to_value(), m.vertices.to_value(), ax);
    hg::set(model, {{"FaceColor", rgbrow(243.0 / 255, 227.0 / 255, 139.0 / 255)},
                    {"EdgeColor", rgbrow(0, 0, 0)},
                    {"FaceLighting", "gouraud"},
                    {"BackFaceLighting", "reverselit"},
                    {"HitTest", "off"},
                    {"Tag", "model"},
                    {"AmbientStrength", 0.3},
                    {"DiffuseStrength", 0.8},
                    {"SpecularStrength", 0.0},
                    {"SpecularExponent", 10.0},
                    {"SpecularColorReflectance", 1.0}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A single NaN point draws nothing, but it gives the sharp edges an object whose handle can be
    // stored now and filled with data later.
    const hg::Handle sharp = hg::patch(ax, {{"XData", Value(nan)},
                                            {"YData", Value(nan)},
                                            {"ZData", Value(nan)},
                                            {"FaceColor", "none"},
                                            {"EdgeColor", rgbrow(0, 0, 0)},
                                            {"Tag", "sharp_edges"},
                                            {"HitTest", "off"}});
    const hg::Handle light = hg::light(ax, {{"Tag", "light"}, {"Style", "local"}});
    hg::camlight(light, "headlight");

    // Analysis, told step by step in the wait window.
    const auto closewait = [] {
      // Called after success and after failure, so that the wait window does not outlive the
      // analysis.
      hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", Value("WaitBar2")}}));
    };
    StlAnalysis a;
    try {
      a = analysestl(m.faces, m.vertices, m.fnormals, o.frommain,
                     [](const std::string& t) { waitbar2(t); });
    } catch (...) {
      closewait();
      throw;
    }
    closewait();
    // Without sharp edges the patch keeps its NaN point and stays invisible.
    if (!a.indav.empty())
      hg::set(sharp, {{"XData", col(a.Xav)}, {"YData", col(a.Yav)}, {"ZData", col(a.Zav)}});

    // The record.
    Value handles = Value::structure();
    for (const auto& [tag, hh] :
         std::vector<std::pair<const char*, hg::Handle>>{{"indicateur", info},
                                                         {"frame", frame},
                                                         {"axes", ax},
                                                         {"model", model},
                                                         {"sharp_edges", sharp},
                                                         {"light", light}})
      handles.set_field(tag, Value(hh));
    put(fig, "handles", handles);
    // Resize reads this height to keep the view above the frame.
    put(fig, "Hframe", Value(h));
    put(fig, "Sensitivity", Value(5.0));
    put(fig, "axes", Value(ax));
    put(fig, "light", Value(light));
    put(fig, "name", Value(m.name));
    put(fig, "file", m.file.empty() ? Value::empty_string() : Value(m.file));
    put(fig, "files", Value::cellstr(m.files));
    put(fig, "reper", Value(o.reper));
    put(fig, "faces", m.faces.to_value());
    put(fig, "vertices", m.vertices.to_value());
    put(fig, "normals", m.fnormals.to_value());
    // Also stores the angle settings and the empty selections that belong to this analysis.
    storeanalysis(fig, a);
    put(fig, "Alpha0_dom", Value(0.2));
    put(fig, "edge_show", Value(1.0));
    // Type 2 draws the sharp edges only, and type 1 draws the edges of the triangles. UpdateModel
    // interprets these codes.
    put(fig, "edge_type", Value(2.0));
    put(fig, "face_show", Value(1.0));
    // Type 1 is a single colour; UpdateModel knows the types 2 to 9, which colour by domain,
    // cluster or value.
    put(fig, "face_type", Value(1.0));
    put(fig, "edge_color", rgbrow(0, 0, 0));
    put(fig, "face_color", rgbrow(243.0 / 255, 227.0 / 255, 139.0 / 255));
    put(fig, "edge_alpha", Value(1.0));
    put(fig, "face_alpha", Value(1.0));
    put(fig, "back_face_lighting", Value("reverselit"));
    put(fig, "window_color", rgbrow(1, 1, 1));
    put(fig, "unit", Value(o.frommain ? "m" : "mm"));
    // From 50000 triangles on, drags show the lighter picture that StartRZM sets up.
    put(fig, "speed3D", Value(m.faces.rows >= kSpeed3DFaces ? 1.0 : 0.0));
    put(fig, "current_function", Value::empty_string());
    put(fig, "OldSelectionType", Value("normal"));
    put(fig, "ViewTransitions", Value(1.0));
    put(fig, "RotationAxis", Value("z"));
    put(fig, "SavedViews", Value());
    put(fig, "IndiceView", Value(0.0));
    put(fig, "AntiAliasing", Value(0.0));
    stlrec::putdimensions(fig, m.faces, m.vertices);
    put(fig, "PositionML", Value::row({45, 30}));
    put(fig, "DistanceML", Value(std::numeric_limits<double>::infinity()));
    // The limit is inclusive: a model of exactly 100000 triangles still starts with both lighting
    // options on.
    const bool lit = m.faces.rows <= kLightingFaces;
    put(fig, "UpdateML", Value(lit ? 1.0 : 0.0));
    put(fig, "ShowSphereML", Value(lit ? 1.0 : 0.0));
    put(fig, "NormalTypeML", Value(1.0));
    std::vector<double> centre(3, 0.0);
    for (std::size_t k = 0; k < 3; ++k) {
      const std::vector<double> c = m.vertices.col(k);
      // The middle of the bounding box and not the mean of the vertices: x values from 2 to 10
      // give 6, however they are spread. At least one vertex is needed, since the iterators are
      // dereferenced.
      centre[k] =
          (*std::min_element(c.begin(), c.end()) + *std::max_element(c.begin(), c.end())) / 2;
    }
    put(fig, "PointsDC", Value::row(centre));
    put(fig, "DistanceDC", Value());
    // An empty list has no smallest element to read, so both limits become 0 then.
    const double amin = a.tarea.empty() ? 0 : *std::min_element(a.tarea.begin(), a.tarea.end());
    const double amax = a.tarea.empty() ? 0 : *std::max_element(a.tarea.begin(), a.tarea.end());
    put(fig, "selection_min_area", Value(-amin));
    put(fig, "selection_max_area", Value(-amax));
    put(fig, "selection_elevation", Value::row({0, -90, 0, 90}));
    put(fig, "hcall", hg::ishandle(o.hcall) ? Value(o.hcall) : Value());
    put(fig, "plane_normal", Value::row({0, 0, 1}));
    put(fig, "plane_parameter", Value(0.5));
    put(fig, "plane_cut_side", Value(2.0));
    put(fig, "plane_cut_color", rgbrow(0.8, 0, 0));
    put(fig, "plane_cut_width", Value(2.0));
    // The built-in colour map is the default. A calling window that has its own map or
    // antialiasing setting passes it on, and empty values leave the defaults in place.
    Value cmap = rgb(256).to_value();
    if (hg::ishandle(o.hcall)) {
      const Value c = hg::getappdata(o.hcall, "ColorMap");
      if (!c.isempty()) cmap = c;
      const Value aa = hg::getappdata(o.hcall, "AntiAliasing");
      if (!aa.isempty()) put(fig, "AntiAliasing", aa);
    }
    put(fig, "ColorMap", cmap);
    hg::set(fig, "Colormap", cmap);
    const Value icons = loadiconlibrary();
    for (const auto& [k, icon] :
         {std::pair{"PointerRZM", "icon16_hand"}, std::pair{"PointerZoom", "icon16_loupe"}}) {
      // An icon that is missing or has no two dimensions leaves its key unset, and StartRZM then
      // keeps the normal pointer.
      if (!icons.is_struct() || !icons.has_field(icon)) continue;
      const Value img = icons.field(icon);
      const rt::Dims d = img.dims();
      if (d.size() < 2) continue;
      rt::Matrix p(d[0], d[1]);
      for (std::size_t i = 0; i < p.numel(); ++i) {
        const double v = img[i];
        // Pointer images use 1 for black, 2 for white and NaN for transparent, so the values 0 and
        // 1 are raised by one and NaN is passed through.
        p[i] = std::isnan(v) ? v : std::round(v) + 1;
      }
      put(fig, k, p.to_value());
    }

    // From here on the calls read the record, so the axes, the light, the tables and the display
    // settings must be stored by now.
    AxisSystem(fig);
    ResetAxes(fig);
    UpdateDistanceColoring(fig);
    hg::drawnow();
    UpdateModel(fig);
    // The callback is installed now that Hframe and axes exist. Resize is then called once
    // directly, because the layout must be right before the user changes the size.
    hg::set(fig, {{"Resize", "on"}, {"ResizeFcn", "stl('resize')"}});
    Resize(fig);
    return fig;
  } catch (...) {
    // Removes the half-built window, so that a failure does not leave one without a complete
    // record, and passes the error on.
    if (hg::ishandle(fig)) hg::delete_object(fig);
    throw;
  }
}

// With no value given, the user chooses the files in a dialog; a given list is used as it is. Each
// check that fails before buildwindow returns without a window.
void open(const std::optional<std::vector<std::string>>& given) {
  if (loadiconlibrary().isempty()) return;
  Opening o;
  o.hcall = hg::gcbf();
  o.frommain = hg::ishandle(o.hcall) && hg::get_string(o.hcall, "Tag") == "Gnomara";
  std::error_code ec;
  // The error code variant returns an empty path on failure instead of throwing.
  o.reper = fs::current_path(ec).string();
  if (o.frommain) {
    // The caller's own folder comes first, then the stored parameter. If the result is no folder,
    // the desktop is taken, or the current folder when the desktop is unknown.
    o.reper = text_of(hg::getappdata(o.hcall, "StlDirectory"));
    if (o.reper.empty()) o.reper = text_of(getparameters("StlPath"));
    if (!fs::is_directory(o.reper, ec)) {
      o.reper = fs::current_path(ec).string();
      const std::string desk = getwindowsuserfolders().Rdesk;
      if (!desk.empty()) o.reper = desk;
    }
  }
  std::vector<std::string> files;
  if (given) {
    files = *given;
    // The folder of the first file stands for the whole list.
    if (!files.empty()) o.reper = fs::path(files.front()).parent_path().string();
  } else {
    const FileChoice c = uigetfiles1(o.reper, Value("*.stl"), "Select one or several STL models");
    if (c.cancelled() || !c.folder.is_char()) return;
    o.reper = c.folder.str();
    // The dialog's pattern does not bind the user, so other extensions are dropped here: "a.STL"
    // stays, "a.txt" goes.
    for (const std::string& n : c.name.cellstr_items())
      if (lowerext(n) == ".stl") files.push_back(rt::fullfile(o.reper, n));
    if (files.empty()) return;
  }
  o.model = readstlmodels(files);
  if (o.model.faces.empty()) return;
  const hg::Handle fig = buildwindow(o);
  // Without a calling window the function returns at once and the STL window lives on by itself.
  // With one, it waits below until the STL window is closed.
  if (!hg::ishandle(o.hcall)) return;
  // Makes the new window known through the root while the caller waits, and the key is emptied
  // once the wait is over.
  put(hg::kRoot, "PendingWindow", Value(fig));
  hg::waitfor(fig);
  put(hg::kRoot, "PendingWindow", Value());
}

// Maps the word in a callback text such as stl('move') to its function. The table is built at the
// first call and then reused. A name changed here must also change in the callback texts that use
// it.
const std::map<std::string, std::function<void()>>& actions() {
  static const std::map<std::string, std::function<void()>> t = {
      {"startRZM", StartRZM},
      {"zoom", Zoom3D},
      {"rotate", Rotate3D},
      {"move", Move3D},
      {"endRZM",
       [] {
         const hg::Handle f = hg::gcf();
         // The motion callback is removed first, so that no further drag step runs while EndRZM
         // redraws the model.
         hg::set(f,
                 {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
         EndRZM(f);
       }},
      {"prepare_moveML",
       [] {
         const hg::Handle f = hg::gcf();
         // Only the left button drags the light; other presses leave the callbacks untouched.
         if (rt::lower(hg::get_string(f, "SelectionType")) != "normal") return;
         hg::set(f, {{"WindowButtonMotionFcn", "stl('moveML')"},
                     {"WindowButtonUpFcn", "stl('end_moveML')"},
                     {"Pointer", "fleur"}});
       }},
      {"moveML", [] { MoveML(hg::gcf()); }},
      {"end_moveML",
       [] {
         const hg::Handle f = hg::gcf();
         hg::set(f,
                 {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
         // The full update waits for the release, while the moves themselves go through MoveML.
         UpdateML(f);
       }},
      {"resize", [] { Resize(hg::gcf()); }},
      {"set", [] { SetSTL(hg::gcf()); }},
      {"set2", [] { SetSTL2(hg::ishandle(hg::gcbf()) ? hg::gcbf() : hg::gcf()); }},
      {"setSGS", SetSGS},
      {"setSA", SetSA},
      {"keyboard",
       [] {
         const hg::Handle f = hg::gcf();
         const rt::Value c = hg::get(f, "CurrentCharacter");
         // The character is not always text, so an empty string stands in and the key name still
         // reaches Keyboard.
         Keyboard(f, c.is_char() ? c.str() : std::string(), hg::get_string(f, "CurrentKey"));
       }},
  };
  return t;
}

}  // namespace

// Stores the results of one analysis as a set, because the tables refer to one another by face,
// domain or cluster number. The faces and normals are not part of it: the caller stores them, and
// they must be the ones analysed.
void storeanalysis(hg::Handle hfig, const StlAnalysis& a) {
  put(hfig, "vnormals", a.vnormals.to_value());
  put(hfig, "tabc", a.tabc.to_value());
  put(hfig, "adja", a.adja.to_value());
  put(hfig, "lmin", col(a.lmin));
  put(hfig, "lmax", col(a.lmax));
  put(hfig, "tarea", col(a.tarea));
  put(hfig, "aratio", col(a.aratio));
  put(hfig, "alphav", Value(a.alphav));
  put(hfig, "indav", col(a.indav));
  put(hfig, "Xav", col(a.Xav));
  put(hfig, "Yav", col(a.Yav));
  put(hfig, "Zav", col(a.Zav));
  put(hfig, "nbdom", Value(a.nbdom));
  put(hfig, "Indice_dom", col(a.Indice_dom));
  put(hfig, "Color_dom", a.Color_dom.to_value());
  put(hfig, "Colormap_dom", a.Colormap_dom.to_value());
  put(hfig, "Area_dom", col(a.Area_dom));
  put(hfig, "Alpha_dom", col(a.Alpha_dom));
  put(hfig, "nbclu", Value(a.nbclu));
  put(hfig, "Indice_cluster", col(a.Indice_cluster));
  put(hfig, "Color_cluster", a.Color_cluster.to_value());
  put(hfig, "Colormap_cluster", a.Colormap_cluster.to_value());
  put(hfig, "Area_cluster", col(a.Area_cluster));
  put(hfig, "Normal_cluster", a.Normal_cluster.to_value());
  // One zero per cluster means that none is selected. The old flags would not fit the new
  // numbering, so each analysis clears the selection of clusters and, below, of domains.
  put(hfig, "selected_clusters", col(std::vector<double>(static_cast<std::size_t>(a.nbclu), 0)));
  put(hfig, "select_cluster_angle", Value(a.select_cluster_angle));
  put(hfig, "select_cluster_method", Value(a.select_cluster_method));
  put(hfig, "selected_domains", col(std::vector<double>(static_cast<std::size_t>(a.nbdom), 0)));
}

std::string stlwindowname(const std::string& model) {
  // The name comes without its extension: "gear" gives "gear.stl - Triangle Mesh".
  return model + ".stl - Triangle Mesh";
}

void InfoSTL(hg::Handle hfig, const std::string& st) {
  const hg::Handle h = handle_of(hfig, "indicateur");
  if (hg::ishandle(h)) hg::set(h, "String", st);
}

void Resize(hg::Handle hfig) {
  const std::vector<double> p = hg::get(hfig, "Position").to_doubles();
  const double F = key(hfig, "Hframe").scalar();
  // The view takes the full width above the frame. In a window lower than the frame the difference
  // would be negative, so the height stays at 1 at least.
  hg::set(key(hfig, "axes").scalar(), "Position",
          Value::row({0, F, p[2], std::max(1.0, p[3] - F)}));
  // The slider of the section tool is placed along the right edge; in a window 640 wide it starts
  // at 625.
  if (key(hfig, "current_function").is_char() && key(hfig, "current_function").str() == "plane_cut")
    for (hg::Handle s : hg::findall(hfig, {{"Tag", Value("plane_cut_slider")}}))
      hg::set(s, "Position", Value::row({p[2] - 15, F, 16, std::max(1.0, p[3] - F)}));
}

// Copies the viewing direction of the main axes to the inset, so that its three lines show how the
// model is turned.
void UpdateAxisSystem(hg::Handle hfig) {
  const Value axsys = key(hfig, "axsys");
  // Nothing to do as long as the inset does not exist.
  if (!hg::ishandle(axsys)) return;
  const hg::Handle ins = axsys.scalar();
  for (hg::Handle l : hg::findall(ins, {{"Type", Value("light")}})) hg::camlight(l, "headlight");
  const hg::Handle ax = key(hfig, "axes").scalar();
  const std::vector<double> P = hg::get(ax, "CameraPosition").to_doubles(),
                            T = hg::get(ax, "CameraTarget").to_doubles(),
                            U = hg::get(ax, "CameraUpVector").to_doubles();
  const double n = std::hypot(P[0] - T[0], P[1] - T[1], P[2] - T[2]);
  // The direction is undefined when camera and target coincide. The negated test also catches NaN.
  if (!(n > 0)) return;
  // Divided by the distance, the camera always stands 1 away from the inset's origin, so zooming
  // or moving the main view does not change the size of the lines. A camera 10 away along y gives
  // (0, 1, 0).
  hg::set(ins, {{"CameraPosition",
                 Value::row({(P[0] - T[0]) / n, (P[1] - T[1]) / n, (P[2] - T[2]) / n})},
                {"CameraTarget", Value::row({0, 0, 0})},
                {"CameraUpVector", Value::row(U)}});
}

// Lets the platform choose a camera that shows the whole model and then freezes that choice.
void ResetAxes(hg::Handle hfig) {
  const hg::Handle ax = key(hfig, "axes").scalar();
  axistight(ax);
  hg::set(ax, {{"CameraViewAngleMode", "auto"},
               {"CameraPositionMode", "auto"},
               {"CameraTargetMode", "auto"}});
  // The redraw makes the automatic modes compute their values; switching to manual before it could
  // freeze the old camera.
  hg::drawnow();
  hg::set(ax, {{"CameraViewAngleMode", "manual"},
               {"CameraPositionMode", "manual"},
               {"CameraTargetMode", "manual"}});
  axistight(ax);
  const hg::Handle light = key(hfig, "light").scalar();
  if (hg::ishandle(light)) hg::camlight(light, "headlight");
  UpdateAxisSystem(hfig);
}

// Sets the look of the model from the record in layers: edges, faces, selection, colouring and
// last the opacity of the domains. Later layers overwrite earlier ones, so their order matters.
void UpdateModel(hg::Handle hfig) {
  const hg::Handle model = handle_of(hfig, "model"), sharp = handle_of(hfig, "sharp_edges");
  const auto num = [&](const char* k) { return key(hfig, k).scalar(); };
  const Value edge_color = key(hfig, "edge_color"), face_color = key(hfig, "face_color");
  const double edge_alpha = num("edge_alpha"), face_alpha = num("face_alpha");
  const Value back = key(hfig, "back_face_lighting");
  // Edges have three cases: those of the triangles on the model itself, the sharp edges on their
  // own patch, or none. Each case sets both objects, so nothing is left over from the previous
  // one.
  if (num("edge_show") == 1 && num("edge_type") == 1) {
    hg::set(model, {{"Visible", "on"}, {"EdgeColor", edge_color}, {"EdgeAlpha", edge_alpha}});
    hg::set(sharp, "Visible", "off");
  } else if (num("edge_show") == 1) {
    hg::set(model, {{"Visible", "on"}, {"EdgeColor", "none"}, {"EdgeAlpha", 1.0}});
    hg::set(sharp, {{"Visible", "on"}, {"EdgeColor", edge_color}, {"EdgeAlpha", edge_alpha}});
  } else {
    hg::set(model, {{"Visible", "on"}, {"EdgeColor", "none"}, {"EdgeAlpha", 1.0}});
    hg::set(sharp, "Visible", "off");
  }
  const bool faces_shown = num("face_show") == 1;
  if (faces_shown)
    hg::set(model, {{"FaceAlpha", face_alpha}, {"BackFaceLighting", back}});
  else
    hg::set(model, {{"FaceColor", "none"}, {"FaceAlpha", 1.0}});
  const Value cf = key(hfig, "current_function");
  const std::string tool = cf.is_char() ? cf.str() : "";
  // A true result means that the selection display has set the colours itself, and the colouring
  // below must not replace it.
  if (UpdateSelectionDisplay(hfig)) return;
  double mode = num("face_type");
  // Colouring by domain or cluster says nothing when there is just one, so the plain colour is
  // used instead. The stored type is not changed.
  if ((mode == 2 && num("nbdom") < 2) || (mode == 3 && num("nbclu") < 2)) mode = 1;
  hg::set(hfig, "Color", key(hfig, "window_color"));
  // The lighting tool colours the faces itself, so the colouring and opacity below are skipped.
  if (tool == "model_lighting") return;
  if (!faces_shown) {
    hg::set(model, {{"FaceColor", "none"}, {"FaceAlpha", 1.0}, {"FaceVertexCData", Value()}});
    return;
  }
  // Starts from the plain colour and removes the old colour data; the modes below then add their
  // own.
  hg::set(model, {{"FaceColor", face_color},
                  {"FaceAlpha", face_alpha},
                  {"FaceVertexCData", Value()},
                  {"BackFaceLighting", back}});
  const rt::Matrix faces = rt::Matrix::from_value(key(hfig, "faces"));
  if (mode == 1) {
    const std::vector<double> dim = key(hfig, "dim_model").to_doubles();
    const Value unit = key(hfig, "unit");
    // Dimensions are rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
    InfoSTL(hfig, rt::sprintf(" Model made of %i triangles, dimensions: %gx%gx%g [%s]",
                              {Value(double(faces.rows)), Value(std::round(dim[0] * 10) / 10),
                               Value(std::round(dim[1] * 10) / 10),
                               Value(std::round(dim[2] * 10) / 10), unit}));
  } else if (mode == 2 || mode == 3) {
    InfoSTL(hfig, mode == 2 ? rt::sprintf(" Model is made of %i unconnected domains.",
                                          {Value(num("nbdom"))})
                            : rt::sprintf(" Model is made of %i clusters.", {Value(num("nbclu"))}));
    hg::set(model, {{"FaceColor", "flat"},
                    {"FaceAlpha", face_alpha},
                    {"FaceVertexCData", key(hfig, mode == 2 ? "Color_dom" : "Color_cluster")}});
  } else if (mode >= 4 && mode <= 9) {
    // For each value mode, the key of its data and the text that shows the range.
    static const std::map<int, std::pair<const char*, const char*>> scalar = {
        {4, {"lmin", " Smallest triangle edge between %.2f and %.2f."}},
        {5, {"lmax", " Greatest triangle edge between %.2f and %.2f."}},
        {6, {"tarea", " Triangle area between %.2f and %.2f."}},
        {7, {"aratio", " Triangle aspect ratio between %.2f and %.2f."}},
        {8, {"vertices", " Altitude between %.2f and %.2f."}},
        {9, {"DistanceDC", " Nodal values between %.2f and %.2f."}}};
    const auto& [k, text] = scalar.at(static_cast<int>(mode));
    // The altitude is the z column of the vertices; the other modes store their values as a plain
    // list.
    std::vector<double> A =
        mode == 8 ? rt::Matrix::from_value(key(hfig, k)).col(2) : key(hfig, k).to_doubles();
    const auto [lo, hi] = A.empty() ? std::pair{0.0, 0.0}
                                    : std::pair{*std::min_element(A.begin(), A.end()),
                                                *std::max_element(A.begin(), A.end())};
    InfoSTL(hfig, rt::sprintf(text, {Value(lo), Value(hi)}));
    // Modes 8 and 9 have one value per vertex, blended across the faces and laid out by cdatamodel
    // to match the reversed corners. It throws if the list is shorter than the vertex numbers
    // need. Modes 4 to 7 have one value per face and need no such layout.
    if (mode >= 8) {
      const rt::Matrix C = cdatamodel(faces, A);
      hg::set(model, {{"FaceColor", "interp"},
                      {"FaceAlpha", face_alpha},
                      {"FaceVertexCData", Value()},
                      {"CData", C.to_value()}});
    } else {
      hg::set(model,
              {{"FaceColor", "flat"}, {"FaceAlpha", face_alpha}, {"FaceVertexCData", col(A)}});
    }
  }
  const std::vector<double> dom = key(hfig, "Indice_dom").to_doubles();
  if (!dom.empty()) {
    const std::vector<double> alpha = key(hfig, "Alpha_dom").to_doubles();
    std::vector<double> fa(dom.size());
    for (std::size_t f = 0; f < dom.size(); ++f)
      fa[f] = std::min(alpha.at(static_cast<std::size_t>(dom[f]) - 1), face_alpha);
    // Comes last because it replaces the single opacity set above. Without mapping, the values are
    // used directly as opacities from 0 to 1.
    hg::set(
        model,
        {{"FaceAlpha", "flat"}, {"FaceVertexAlphaData", col(fa)}, {"AlphaDataMapping", "none"}});
  }
}

// Turns by a given step without a pointer drag; the two numbers have the scale of dragstep.
void RotateFuncK(std::array<double, 2> d, hg::Handle hfig) {
  rotateby(hfig, d);
}

// Zooms by a given step on the same scale, where a negative step enlarges.
void ZoomFuncK(double d, hg::Handle hfig) {
  zoomby(hfig, d);
}

std::string SaveViewSTL(hg::Handle hfig) {
  const Value views = key(hfig, "SavedViews");
  // Before the first saved view the key holds no cell, which counts as zero rows.
  const std::size_t n = views.is_cell() ? views.rows() : 0;
  std::vector<std::string> used;
  for (std::size_t r = 0; r < n; ++r) used.push_back(text_of(views.cell_at(r)));
  std::string name = "view999";
  // Takes the lowest free number, so gaps are filled: with view001 and view003 in use, the new
  // view is view002.
  for (int i = 1; i <= 999; ++i) {
    const std::string c = rt::sprintf("view%03d", {Value(double(i))});
    if (std::find(used.begin(), used.end(), c) == used.end()) {
      name = c;
      break;
    }
  }
  const hg::Handle ax = mainaxes(hfig);
  // The order of these five columns is the one LoadViewSTL reads.
  const std::vector<Value> row = {Value(name), hg::get(ax, "CameraPosition"),
                                  hg::get(ax, "CameraTarget"), hg::get(ax, "CameraUpVector"),
                                  hg::get(ax, "CameraViewAngle")};
  Value out = Value::cell(n + 1, 5);
  // Cells are numbered column by column, so an additional row shifts the old entries. With two old
  // rows, row 1 of column 1 (both from 0) moves from 1 + 2 = 3 to 1 + 3 = 4.
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < 5; ++c) out.set_cell(r + c * (n + 1), views.cell_at(r + c * n));
  for (std::size_t c = 0; c < 5; ++c) out.set_cell(n + c * (n + 1), row[c]);
  put(hfig, "SavedViews", out);
  return name;
}

// Returns 0 when the view was found and applied, and 1 when no saved view has that name, in which
// case nothing changes.
int LoadViewSTL(hg::Handle hfig, const std::string& name) {
  const Value views = key(hfig, "SavedViews");
  const std::size_t n = views.is_cell() ? views.rows() : 0;
  for (std::size_t r = 0; r < n; ++r) {
    if (text_of(views.cell_at(r)) != name) continue;
    hg::set(mainaxes(hfig), {{"CameraPosition", views.cell_at(r + n)},
                             {"CameraTarget", views.cell_at(r + 2 * n)},
                             {"CameraUpVector", views.cell_at(r + 3 * n)},
                             {"CameraViewAngle", views.cell_at(r + 4 * n)}});
    // The stored row number counts from 1; 0, the starting value, stands for no view.
    put(hfig, "IndiceView", Value(double(r + 1)));
    headlight(hfig);
    UpdateAxisSystem(hfig);
    return 0;
  }
  return 1;
}

// Saves a picture of the window. An empty file name asks the user, with a folder and name proposed
// from the calling window or from the first model; a given name skips the dialog.
void PrintSTL(hg::Handle hfig, const std::string& file) {
  std::string folder, name;
  const Value hcall = key(hfig, "hcall");
  if (hg::ishandle(hcall)) {
    folder = text_of(getparameters("ApplicationPath"));
    if (hg::get_string(hcall.scalar(), "Tag") == "Gnomara")
      folder = text_of(hg::getappdata(hcall.scalar(), "Directory"));
    name = "Untitled";
  } else {
    const std::vector<std::string> files = key(hfig, "files").cellstr_items();
    if (!files.empty()) {
      const fs::path first(files.front());
      folder = first.parent_path().string();
      // The proposal takes the model's name without its extension: gear.stl proposes gear.png.
      name = first.stem().string();
    }
  }
  std::string target = file;
  if (target.empty()) {
    const FileChoice c = uiputfile(param_filtergraphicfiles(), "Print graphic file",
                                   rt::fullfile(folder, name + ".png"));
    if (c.cancelled() || !c.name.is_char()) return;
    target = rt::fullfile(text_of(c.folder), c.name.str());
  }
  const hg::Handle wait = waitbar2("Processing image.");
  std::vector<hg::Handle> hidden;
  // Only controls that are visible now are noted, so the ones that were hidden before stay hidden
  // afterwards.
  for (hg::Handle h : hg::allchild(hfig))
    if (hg::type_of(h) == "uicontrol" && hg::get_string(h, "Visible") == "on") hidden.push_back(h);
  hg::set(hidden, "Visible", "off");
  Value picture;
  try {
    // The redraw and the short pause let the controls disappear from the screen before the picture
    // is taken.
    hg::drawnow();
    hg::pause(0.1);
    const double aa = key(hfig, "AntiAliasing").isempty() ? 0 : key(hfig, "AntiAliasing").scalar();
    // A factor above 1 uses antialiasing. Otherwise the window is captured directly, with the wait
    // window hidden so that it cannot lie over the picture.
    if (aa > 1) {
      picture = antialiasing(hfig, aa);
    } else {
      hg::set(wait, "Visible", "off");
      picture = getframe(hfig);
      hg::set(wait, "Visible", "on");
    }
    // The controls come back before the file is written, so a slow write does not leave the window
    // bare.
    hg::set(hidden, "Visible", "on");
    writepicture(picture, target);
  } catch (...) {
    // On failure the controls and the wait window must be put right here as well, before the error
    // goes on to the caller.
    hg::set(hidden, "Visible", "on");
    if (hg::ishandle(wait)) hg::delete_object(wait);
    throw;
  }
  if (hg::ishandle(wait)) hg::delete_object(wait);
}

void InitSTL(const std::optional<std::vector<std::string>>& files) {
  open(files);
}

void InitSTL(const std::vector<rt::Value>& args) {
  // Refuses surplus arguments with the runtime's own error; no argument means the dialog, and one
  // is read as a list of file names.
  if (args.size() > 1) rt::throw_too_many_arguments("stl/InitSTL", 1, rt::ArgKind::Inputs, 72);
  if (args.empty()) {
    open(std::nullopt);
    return;
  }
  open(args.front().cellstr_items());
}

void register_stl() {
  // Callback texts such as stl('rotate') reach the function below through this entry, which
  // accepts up to two arguments.
  hg::register_dispatcher("stl", 2, [](const std::vector<rt::Value>& args) {
    stl(args);
    return rt::Value();
  });
}

void stl() {
  stl(std::vector<rt::Value>{});
}

// The single entry for users and callbacks. No argument opens the dialog, a cell is a list of
// files, and a text is an action or a file name.
void stl(const std::vector<rt::Value>& args) {
  // Registered before anything else, so that the callback texts of a window made by this call can
  // be run.
  register_stl();
  if (args.size() > 2) rt::throw_too_many_arguments("stl", 2);
  if (args.empty()) {
    // The type is written out to choose the overload that takes optional file names.
    InitSTL(std::optional<std::vector<std::string>>{});
    return;
  }
  const Value& arg = args.front();
  if (arg.is_cell()) {
    InitSTL(std::vector<rt::Value>{arg});
    return;
  }
  if (!arg.is_char()) return;
  const std::string a = arg.str();
  if (a == "load_colormap") {
    if (args.size() < 2) throw rt::RuntimeError("Run-time Error: Undefined input hfig.");
    // The colour map is passed through the root's "temp" key, and the second argument names the
    // window. An empty map or a closed window is ignored.
    const Value map = hg::getappdata(hg::kRoot, "temp");
    if (hg::ishandle(args[1]) && !map.isempty())
      LoadColormap(args[1].scalar(), rt::Matrix::from_value(map));
    return;
  }
  // Action names are tried before file names.
  const auto& t = actions();
  if (const auto it = t.find(a); it != t.end()) {
    it->second();
    return;
  }
  std::error_code ec;
  // Other text must name an existing file with the extension .stl in any case; anything else is
  // ignored without an error.
  if (fs::is_regular_file(a, ec) && lowerext(a) == ".stl") InitSTL(std::vector<std::string>{a});
}

}  // namespace gn
