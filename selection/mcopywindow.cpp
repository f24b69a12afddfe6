// The copy toolbar, the copy preview and the "Multiple Copy" window.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/generators.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"
#include "selection/copywindows.hpp"
#include "selection/multicopy.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "view3d/viewdragstart.hpp"

namespace gn {

namespace {

// Every control of the copy toolbar shares this one string; it comes back through the registered
// dispatcher to SetMC, which tells the controls apart by the tag of the object that fired.
constexpr const char* kMcopyCallback = "mcopy('Set')";

// One toolbar control as plain text, turned into a ToolbarControl by copytoolbar. The tag also
// serves as the key by which copysettingaction and showcopysettings find the setting.
struct ControlSpec {
  const char* style;
  const char* tag;
  // For an edit field this is only a width sample: buildtoolbar measures the control while it
  // shows this text, and showcopysettings then overwrites it. A longer run of nines gives a wider
  // field.
  const char* text;
  const char* tooltip;
};

// The measured groups of the copy toolbar, left to right.
const std::array<std::vector<ControlSpec>, 3> kCopyGroups = {{
    {{"text", "objects", "nr of copies: ", ""}, {"edit", "nbcopy", "999", "Number of copies"}},
    {{"checkbox", "translation", "translation: ", ""},
     {"edit", "dx", "999999", "Translation along X axis"},
     {"edit", "dy", "999999", "Translation along Y axis"},
     {"edit", "dz", "999999", "Translation along Z axis"}},
    {{"checkbox", "rotation", "rotation: ", ""},
     {"edit", "alpha", "9999", "Rotation angle in degrees"},
     {"edit", "xrot", "999999", "X coordinate of rotation center"},
     {"edit", "yrot", "999999", "Y coordinate of rotation center"}},
}};

// Falls back when the value is absent, not numeric or not a single number, so callers always get a
// usable scalar.
double mainnumber(hg::Handle hfig, const char* key, double fallback) {
  const rt::Value v = hg::getappdata(hfig, key);
  return v.is_numeric() && v.numel() == 1 ? v.scalar() : fallback;
}

rt::Value framecolour(hg::Handle hfig) {
  const rt::Value v = hg::getappdata(hfig, "FrameColor");
  std::array<double, 3> c = {0.8, 0.8, 0.8};
  if (v.is_numeric() && v.numel() >= 3)
    for (std::size_t k = 0; k < 3; ++k) c[k] = v[k];
  return rt::Value::row(
      {std::max(0.0, c[0] - 0.2), std::max(0.0, c[1] - 0.2), std::max(0.0, c[2] - 0.2)});
}

// HitTest is off so that the decoration doesn't take mouse clicks. A null tag leaves the frame
// untagged.
hg::Handle frame(hg::Handle fig, const hg::Rect& r, const rt::Value& colour, const char* tag) {
  const hg::Handle f = hg::uicontrol(fig, {{"Style", "frame"},
                                           {"Units", "pixels"},
                                           {"Position", rt::Value::row({r[0], r[1], r[2], r[3]})},
                                           {"HitTest", "off"},
                                           {"ForegroundColor", colour}});
  if (tag) hg::set(f, "Tag", tag);
  return f;
}

hg::Handle axes3Dof(hg::Handle fig) {
  return appnumber(fig, "axes3D");
}

// The stored list has NaN where a selected object had no 3D shape, so callers must test each entry
// with ishandle before using it.
std::vector<hg::Handle> previewcopies(hg::Handle fig) {
  return hg::handles_of(hg::getappdata(fig, "hobj"));
}

}  // namespace

// Draws from the operation stored on the figure, so a changed operation has to be stored before
// this is called.
void redrawpreview(hg::Handle fig) {
  drawcopypreview(axes3Dof(fig), previewcopies(fig), copyoperation(getappdata1(fig, "operation")));
}

namespace {

// Vertices of a patch moved by the copy step.
void stepvertices(hg::Handle h, const CopyOperation& op) {
  const rt::Matrix v = rt::Matrix::from_value(hg::get(h, "Vertices"));
  // The result always has three columns; a missing y or z column in the input counts as 0, so a
  // flat patch can still be moved along z.
  rt::Matrix out(v.rows, 3, 0.0);
  for (std::size_t r = 0; r < v.rows; ++r) {
    const std::array<double, 3> p =
        copystep(op, {v(r, 0), v.cols > 1 ? v(r, 1) : 0.0, v.cols > 2 ? v(r, 2) : 0.0});
    for (std::size_t c = 0; c < 3; ++c) out(r, c) = p[c];
  }
  hg::set(h, "Vertices", std::move(out).to_value());
}

// Longest side of the axes box, used to scale the centre marker and the axis lines. Limits that
// don't hold exactly two values are ignored, and the result is 0 if none do.
double largestspan(hg::Handle ax) {
  double d = 0;
  for (const char* lim : {"XLim", "YLim", "ZLim"}) {
    const rt::Value l = hg::get(ax, lim);
    if (l.numel() == 2) d = std::max(d, l[1] - l[0]);
  }
  return d;
}

// Tightens the limits first, because callers read the axes limits straight afterwards to size what
// they draw next.
void frameon(hg::Handle ax, const std::vector<hg::Handle>& items) {
  axistight(ax);
  hg::camlookat(ax, items);
}

void cameramodes(hg::Handle ax, const char* mode) {
  hg::set(
      ax,
      {{"CameraViewAngleMode", mode}, {"CameraPositionMode", mode}, {"CameraTargetMode", mode}});
}

}  // namespace

// Creates the window hidden; the caller shows it once its contents are complete. The dispatcher
// name is pasted into the callbacks, so "mcopy" yields "mcopy('Keyboard')" and that name must be
// registered by the time a key or click arrives.
hg::Handle copywindowfigure(const char* name, const char* tag, const char* style,
                            const std::string& dispatcher) {
  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"IntegerHandle", "off"},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"Units", "pixels"},
                                     {"Position", rt::Value::row({1, 1, 600, 600})},
                                     {"WindowStyle", style},
                                     {"Interruptible", "off"},
                                     {"BusyAction", "cancel"},
                                     {"Color", "w"},
                                     {"Name", name},
                                     {"NumberTitle", "off"},
                                     {"Resize", "off"},
                                     {"Renderer", "opengl"},
                                     {"Tag", tag},
                                     {"Pointer", "arrow"},
                                     {"KeyPressFcn", dispatcher + "('Keyboard')"},
                                     {"WindowButtonDownFcn", dispatcher + "('StartRZM')"},
                                     {"CloseRequestFcn", "closereq"}});
  hg::movegui(fig, "center");
  // copywindowaction falls back on the root's CurrentFigure when no callback figure is available.
  hg::set(hg::kRoot, "CurrentFigure", fig);
  hg::drawnow();
  return fig;
}

// Fills the window with 3D copies of the selected objects and stores the state that the other
// functions read back from the figure. It must run before showcopysettings, redrawpreview and
// finishcopy, which need "operation" or "hobj".
void buildcopypreview(hg::Handle fig, const rt::Value& hsel, hg::Handle hfig, double phase) {
  const hg::Handle ax = hg::axes(fig, {{"Units", "normalized"},
                                       {"Position", rt::Value::row({0.01, 0.01, 0.98, 0.98})},
                                       {"Tag", "axes3D"},
                                       {"NextPlot", "add"},
                                       {"Visible", "off"},
                                       {"HitTest", "off"},
                                       {"DataAspectRatio", rt::Value::row({1, 1, 1})}});
  hg::set(ax, "View", rt::Value::row({-37.5, 30}));
  const std::vector<hg::Handle> sel = hg::handles_of(hsel);
  std::vector<double> hobj;
  for (hg::Handle hs : sel) {
    const rt::Value h3 = hg::ishandle(hs) ? hg::getappdata(hs, "handle3D") : rt::Value();
    if (h3.numel() != 1 || !hg::ishandle(h3.scalar())) {
      // The NaN placeholder keeps hobj in step with the selection: entry k of hobj belongs to
      // entry k of sel.
      hobj.push_back(std::nan(""));
      continue;
    }
    const hg::Handle c = hg::copyobj(h3.scalar(), ax);
    // The copy loses its click callback and no longer takes hits, so a click in the preview isn't
    // handled as a click on the object itself.
    hg::set(c, {{"Visible", "on"}, {"ButtonDownFcn", ""}, {"HitTest", "off"}});
    // Mesh objects are shown as black wires without fill. drawcopypreview keeps a non-numeric face
    // colour, so their copies stay unfilled too.
    const std::string kind = hg::get_string(hs, "Tag");
    if (kind == "Hmesh" || kind == "Vmesh" || kind == "Smesh")
      hg::set(c, {{"EdgeColor", "k"}, {"FaceColor", "none"}});
    hobj.push_back(c);
  }
  // Context objects: grey, hidden copies of the unselected panels, prisms and STL shapes, kept
  // under "hoth".
  std::vector<hg::Handle> hoth;
  for (hg::Handle h : hg::handles_of(listobjects2d(hfig))) {
    const rt::Value t = hg::getappdata(h, "type");
    const std::string type = t.is_char() ? t.str() : std::string();
    if (type != "Hpanel" && type != "Vpanel" && type != "Prism" && type != "STL") continue;
    // Selected objects already have a copy in hobj and would otherwise appear twice.
    if (std::find(sel.begin(), sel.end(), h) != sel.end()) continue;
    const rt::Value h3 = hg::getappdata(h, "handle3D");
    if (h3.numel() != 1 || !hg::ishandle(h3.scalar())) continue;
    const hg::Handle c = hg::copyobj(h3.scalar(), ax);
    hg::set(c, {{"Visible", "off"},
                {"FaceColor", rt::Value::row({0.8, 0.8, 0.8})},
                {"HitTest", "off"},
                {"Tag", "Other"}});
    hoth.push_back(c);
  }
  hg::camlight(ax, "left");
  // In automatic mode the drawnow lets the camera settle on the new contents; manual mode then
  // freezes that result, so later drawing doesn't shift the view by itself. The order auto, draw,
  // manual matters.
  cameramodes(ax, "auto");
  hg::drawnow();
  cameramodes(ax, "manual");
  axistight(ax);
  hg::setappdata(fig, "axes3D", rt::Value(ax));
  hg::setappdata(fig, "handleGnomara", rt::Value(hfig));
  // Collects the tagged objects that exist at this moment, so the toolbar must be built before
  // this function for its controls to be included.
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "hsel", hsel);
  hg::setappdata(fig, "hobj", rt::Value::column(hobj));
  hg::setappdata(fig, "hoth", hg::handles_value(hoth));
  hg::setappdata(fig, "phase", rt::Value(phase));
  hg::setappdata(fig, "CurrentFunction", rt::Value());
  hg::setappdata(fig, "OldSelectionType", rt::Value("normal"));
  hg::setappdata(fig, "CameraMode", rt::Value("normal"));
  copyappdata(hfig, fig, {"PointerRZM", "PointerZoom"});
  // The window opens with the operation last stored in the main window. Passing it through
  // copyoperation and copyrecord stores it in the same form that later edits write.
  hg::setappdata(fig, "operation",
                 copyrecord(copyoperation(hg::getappdata(hfig, "LastCopyOperation"))));
}

// Closes the window and applies the stored operation to the main window's objects. Selected
// objects without a preview copy are left out, since the list is rebuilt from hobj.
void finishcopy(hg::Handle fig) {
  const hg::Handle hfig = appnumber(fig, "handleGnomara");
  const CopyOperation op = copyoperation(getappdata1(fig, "operation"));
  std::vector<hg::Handle> objects;
  for (hg::Handle c : previewcopies(fig))
    if (hg::ishandle(c)) {
      // Leads from the preview copy back to the object it stands for; a copy whose parent no
      // longer exists is skipped.
      const rt::Value p = hg::getappdata(c, "handleParent");
      if (p.numel() == 1 && hg::ishandle(p.scalar())) objects.push_back(p.scalar());
    }
  // The main handle, the operation and the object list were read above because they live on this
  // figure and go with it.
  hg::delete_object(fig);
  applycopies(hfig, objects, op);
  if (hg::ishandle(hfig)) hg::setappdata(hfig, "SaveStatus", rt::Value(0.0));
}

namespace {

// Handles all toolbar events of the "Multiple Copy" window.
void SetMC(hg::Handle fig) {
  const hg::Handle obj = hg::gcbo();
  if (!hg::ishandle(obj) || !hg::ishandle(fig)) return;
  const std::string tag = pressedtag(obj);
  // Must return at once: finishcopy deletes the figure, and the calls below would read settings
  // from it.
  if (tag == "finish2") {
    finishcopy(fig);
    return;
  }
  copysettingaction(fig, tag);
  // Runs after a refused entry as well. The stored operation is then unchanged, so the field
  // returns to its last accepted value.
  showcopysettings(fig);
}

}  // namespace

// Keys shared by the copy windows; the refresh argument lets each window update its own controls
// after visibility changes.
void copywindowkey(hg::Handle fig, const std::function<void()>& refresh) {
  const std::string c = hg::get_string(fig, "CurrentCharacter");
  if (c.empty()) return;
  // Character 27 is Escape: the window closes and the operation is dropped without being applied.
  if (c[0] == 27) {
    hg::delete_object(fig);
  } else if (c == "5") {
    // Key "5" points the camera at the visible selected objects. With none visible the view stays
    // as it is.
    std::vector<hg::Handle> items;
    for (hg::Handle h : previewcopies(fig))
      if (hg::ishandle(h) && hg::get_string(h, "Visible") == "on") items.push_back(h);
    if (items.empty()) return;
    const hg::Handle ax = axes3Dof(fig);
    // Only in phase 2, the value initMC passes, are the drawn copies included in the view as well.
    if (appnumber(fig, "phase") == 2)
      for (hg::Handle h : hg::findall(ax, {{"Tag", rt::Value("copyobject")}})) items.push_back(h);
    hg::camlookat(ax, items);
    hg::drawnow();
  } else if (c == "a") {
    // Key "a" shows all selected objects again, then lets the window bring its controls into line.
    for (hg::Handle h : previewcopies(fig))
      if (hg::ishandle(h)) hg::set(h, "Visible", "on");
    refresh();
  } else if (c == "G" && appnumber(fig, "phase") == 2) {
    rotationcentrefrommain(fig);
  }
}

namespace {

// The order matters: the dispatcher exists before callbacks name it, the toolbar before guihandles
// collects tags, and the stored operation before the settings and preview read it. The window is
// shown last, so it appears complete.
void initMC(const rt::Value& hsel, hg::Handle hfig) {
  register_mcopy();
  const hg::Handle fig = copywindowfigure("Multiple Copy", "MultipleCopy", "modal", "mcopy");
  copytoolbar(fig, hfig, kMcopyCallback);
  seticonfile(fig, "copy.ico");
  buildcopypreview(fig, hsel, hfig, 2);
  showcopysettings(fig);
  redrawpreview(fig);
  hg::set(fig, "Visible", "on");
}

}  // namespace

// Redraws everything that depends on the operation: the stepped copies, the rotation centre and
// the axis lines. The objects in hobj stay in place and only change opacity.
void drawcopypreview(hg::Handle ax, const std::vector<hg::Handle>& hobj, const CopyOperation& op) {
  // Removes the previous drawing by tag, otherwise every changed setting would add another set of
  // copies.
  for (const char* tag : {"copyobject", "rotationcenter", "XYZaxis"})
    hg::delete_objects(hg::findall(ax, {{"Tag", rt::Value(tag)}}));
  // With 0 copies one step is still drawn, and the original fades to 0.4 opacity below; with 1 or
  // more the original stays solid.
  const double n = std::max(op.nbcopy, 1.0);
  std::vector<hg::Handle> items;
  for (hg::Handle h : hobj)
    if (hg::ishandle(h)) {
      hg::set(h, "FaceAlpha", op.nbcopy == 0 ? 0.4 : 1.0);
      items.push_back(h);
    }
  // A separate list is needed because items grows inside the loop; walking items itself would
  // break the iteration and treat new copies as sources.
  const std::vector<hg::Handle> sources = items;
  for (hg::Handle h : sources) {
    rt::Value col = hg::get(h, "FaceColor");
    // Averages each channel with mid-grey to set copies apart from the original: red (1, 0, 0)
    // becomes (0.75, 0.25, 0.25). A colour given as text is passed on unchanged.
    if (col.is_numeric() && col.numel() == 3)
      col = rt::Value::row({(col[0] + 0.5) / 2, (col[1] + 0.5) / 2, (col[2] + 0.5) / 2});
    hg::Handle prev = h;
    for (int k = 0; k < static_cast<int>(n); ++k) {
      // Each copy starts from the one before, so a single step adds up: with dx = 2 and 3 copies,
      // the offsets are 2, 4 and 6. The colour is computed once per source, so it doesn't fade
      // along the chain.
      const hg::Handle c = hg::copyobj(prev, ax);
      hg::set(c, {{"Tag", "copyobject"}, {"FaceColor", col}, {"FaceAlpha", 1.0}});
      stepvertices(c, op);
      items.push_back(c);
      prev = c;
    }
  }
  frameon(ax, items);
  // Radius of the centre marker, tied to the scene size: a largest span of 160 gives a radius of
  // 2.
  const double d = largestspan(ax) / 80;
  const hg::Grid g = hg::sphere(40);
  rt::Matrix x = g.x, y = g.y, z = g.z;
  for (std::size_t i = 0; i < x.data.size(); ++i) {
    // Scales the unit sphere and moves it to (xrot, yrot) at height 0.
    x.data[i] = op.xrot + d * x.data[i];
    y.data[i] = op.yrot + d * y.data[i];
    z.data[i] = d * z.data[i];
  }
  items.push_back(hg::surface(ax, {{"XData", x.to_value()},
                                   {"YData", y.to_value()},
                                   {"ZData", z.to_value()},
                                   {"FaceColor", "k"},
                                   {"FaceLighting", "flat"},
                                   {"EdgeColor", "none"},
                                   {"Tag", "rotationcenter"},
                                   {"HitTest", "off"}}));
  // The marker may lie well outside the copies, so the limits are fitted again before the axis
  // lines take their length from them.
  frameon(ax, items);
  // With a span of 100, the x and y lines run from -50 to 50 through the origin and the z line
  // from 0 to 50.
  const double D = largestspan(ax) / 2;
  const std::array<std::array<double, 6>, 3> ends = {
      {{-D, D, 0, 0, 0, 0}, {0, 0, -D, D, 0, 0}, {0, 0, 0, 0, 0, D}}};
  const std::array<const char*, 3> colours = {"r", "g", "b"};
  for (std::size_t k = 0; k < 3; ++k)
    items.push_back(hg::line(ax, {{"XData", rt::Value::row({ends[k][0], ends[k][1]})},
                                  {"YData", rt::Value::row({ends[k][2], ends[k][3]})},
                                  {"ZData", rt::Value::row({ends[k][4], ends[k][5]})},
                                  {"Color", colours[k]},
                                  {"Tag", "XYZaxis"},
                                  {"HitTest", "off"}}));
  frameon(ax, items);
}

// Sets the five text members only; press, black and centred keep their defaults until the caller
// changes them.
ToolbarControl toolbarcontrol(std::string style, std::string tag, std::string text,
                              std::string tooltip, std::string callback) {
  ToolbarControl c;
  c.style = std::move(style), c.tag = std::move(tag), c.text = std::move(text);
  c.tooltip = std::move(tooltip), c.callback = std::move(callback);
  return c;
}

// Lays out the groups from left to right. Each control is created at a provisional size, measured,
// and then placed, since a frame's width is known only after all its controls are measured.
void buildtoolbar(hg::Handle fig, hg::Handle hfig, const std::vector<ToolbarGroup>& groups) {
  const double H0 = mainnumber(hfig, "ToolBarHeight", 25);
  // Each frame sits 3 pixels inside the bar and each control 1 pixel inside its frame: a bar of 25
  // gives frames of 19 and controls of 17.
  const double Hf = H0 - 6, Hb = Hf - 2, yf = 3, yb = 4;
  const rt::Value colour = framecolour(hfig);
  frame(fig, {0, 0, 3000, H0}, colour, "Bottom");
  double x = 2;
  for (const ToolbarGroup& group : groups) {
    // The width of 10 is provisional. The frame is created before its controls so that they lie on
    // top of it.
    const hg::Handle f = frame(fig, {x, yf, 10, Hf}, colour, nullptr);
    std::vector<hg::Handle> hs;
    std::vector<double> L;
    for (const ToolbarControl& c : group.controls) {
      const hg::Handle h = hg::uicontrol(fig, {});
      hg::set(h, {{"Units", "pixels"},
                  {"Enable", "on"},
                  {"HitTest", "on"},
                  {"FontSize", 8.0},
                  {"Style", c.style},
                  {"String", c.text},
                  {"Position", rt::Value::row({x + 2, yb, 96, Hb})}});
      if (!c.tag.empty()) hg::set(h, "Tag", c.tag);
      if (!c.tooltip.empty()) hg::set(h, "TooltipString", c.tooltip);
      if (!c.callback.empty()) hg::set(h, "Callback", rt::Value(c.callback));
      if (!c.press.empty()) hg::set(h, "ButtonDownFcn", rt::Value(c.press));
      // A Max no more than 1 above Min keeps an edit field to a single line.
      if (c.style == "edit")
        hg::set(h, {{"Min", 0.0},
                    {"Max", 0.1},
                    {"HorizontalAlignment", "center"},
                    {"BackgroundColor", "w"}});
      else if (c.style == "pushbutton" || (c.style == "text" && c.centred))
        hg::set(h, "HorizontalAlignment", "center");
      else
        hg::set(h, "HorizontalAlignment", "right");
      if (c.black) hg::set(h, "ForegroundColor", "k");
      hs.push_back(h);
      // Measured only after style, text and font size are set, as the width depends on them.
      L.push_back(sizeofuicontrol(h).L);
    }
    // Two pixels before, between and after the controls: widths of 40 and 30 give a frame of 76.
    double Lf = 2;
    for (double l : L) Lf += l + 2;
    if (group.width > 0) Lf = group.width;
    // A negative width stretches the group to 2 pixels from the window's right edge: in a 600
    // pixel window with x = 300, it is 298 wide. Such a group has to come last.
    if (group.width < 0) Lf = hg::pixel_position(fig)[2] - x - 2;
    hg::set(f, "Position", rt::Value::row({x, yf, Lf, Hf}));
    double xc = x + 2;
    for (std::size_t j = 0; j < hs.size(); ++j) {
      // A lone control in a group of set width fills its frame, less 2 pixels on each side;
      // several controls keep their measured widths.
      const double w = group.width != 0 && hs.size() == 1 ? Lf - 4 : L[j];
      hg::set(hs[j], "Position", rt::Value::row({xc, yb, w, Hb}));
      xc += L[j] + 2;
    }
    x += Lf + 3;
  }
}

// The callback is a parameter, so another window can use the same controls with its own
// dispatcher.
void copytoolbar(hg::Handle fig, hg::Handle hfig, const std::string& callback) {
  std::vector<ToolbarGroup> groups;
  for (const std::vector<ControlSpec>& g : kCopyGroups) {
    ToolbarGroup group;
    for (const ControlSpec& c : g)
      group.controls.push_back(toolbarcontrol(c.style, c.tag, c.text, c.tooltip, callback));
    groups.push_back(group);
  }
  ToolbarControl finish = toolbarcontrol("pushbutton", "finish2", " finish > ",
                                         "Apply changes and return to Gnomara", callback);
  finish.black = true;
  // Width -1 gives the finish button the rest of the row.
  groups.push_back({-1, {finish}});
  buildtoolbar(fig, hfig, groups);
}

// Writes the stored operation into the toolbar; it only displays and never changes the operation.
void showcopysettings(hg::Handle fig) {
  const CopyOperation op = copyoperation(getappdata1(fig, "operation"));
  const auto field = [fig](const char* tag) { return handleof(fig, tag); };
  hg::set(field("nbcopy"), "String", rt::sprintf("%i", {rt::Value(op.nbcopy)}));
  const auto group = [&](const char* flag, bool on,
                         const std::array<std::pair<const char*, const char*>, 3>& fields,
                         const std::array<double, 3>& values) {
    hg::set(field(flag), "Value", on ? 1.0 : 0.0);
    for (std::size_t k = 0; k < 3; ++k) {
      const hg::Handle h = field(fields[k].first);
      if (on)
        hg::set(h, {{"String", rt::sprintf(fields[k].second, {rt::Value(values[k])})},
                    {"Enable", "on"},
                    {"BackgroundColor", "w"}});
      else
        hg::set(h, {{"String", ""}, {"Enable", "inactive"}});
    }
  };
  group("translation", op.translation == 1, {{{"dx", "%6.2f"}, {"dy", "%6.2f"}, {"dz", "%6.2f"}}},
        {op.dx, op.dy, op.dz});
  group("rotation", op.rotation == 1, {{{"alpha", "%5.1f"}, {"xrot", "%6.2f"}, {"yrot", "%6.2f"}}},
        {op.alpha, op.xrot, op.yrot});
}

// Applies one toolbar control to the stored operation. The result says whether the tag is a copy
// setting, so it is true even for a refused entry and false only for a tag the caller must handle
// itself.
bool copysettingaction(hg::Handle fig, const std::string& tag) {
  CopyOperation op = copyoperation(getappdata1(fig, "operation"));
  if (tag == "translation" || tag == "rotation") {
    double& flag = tag == "translation" ? op.translation : op.rotation;
    // Toggles between 0 and 1 through the reference, which changes op directly; the checkbox's own
    // value isn't read.
    flag = 1 - flag;
  } else if (tag == "nbcopy" || tag == "dx" || tag == "dy" || tag == "dz" || tag == "alpha" ||
             tag == "xrot" || tag == "yrot") {
    // A refused entry returns before anything is stored or redrawn.
    if (!copyentry(op, tag, hg::get_string(handleof(fig, tag), "String"))) return true;
  } else {
    return false;
  }
  hg::setappdata(fig, "operation", copyrecord(op));
  redrawpreview(fig);
  return true;
}

// Takes the rotation centre from the main window and switches rotation on. If fewer than two
// numbers are stored there, rotation is still switched on with the old centre.
void rotationcentrefrommain(hg::Handle fig) {
  const hg::Handle hfig = appnumber(fig, "handleGnomara");
  const rt::Value c = getappdata1(hfig, "absoluteCentreRotation");
  CopyOperation op = copyoperation(getappdata1(fig, "operation"));
  op.rotation = 1;
  if (c.numel() >= 2) op.xrot = c[0], op.yrot = c[1];
  hg::setappdata(fig, "operation", copyrecord(op));
  showcopysettings(fig);
  redrawpreview(fig);
}

void mcopy(const rt::Value& hsel, hg::Handle hfig) {
  initMC(hsel, hfig);
}

// Returns the tag of the fired control and also releases its keyboard focus.
std::string pressedtag(hg::Handle obj) {
  if (hg::type_of(obj) == "uicontrol" && hg::get_string(obj, "Style") != "slider") {
    // Disabling and re-enabling the control takes the focus off it, so that later key presses
    // reach the window's KeyPressFcn. Sliders are left alone.
    hg::set(obj, "Enable", "off");
    hg::set(obj, "Enable", "on");
  }
  return hg::get_string(obj, "Tag");
}

// Common entry for the callback strings of the copy windows; each window supplies its own set and
// refresh functions. Unknown action names do nothing.
void copywindowaction(const rt::Value& action, const std::function<void(hg::Handle)>& set,
                      const std::function<void(hg::Handle)>& refresh) {
  if (!action.is_char()) return;
  const std::string a = action.str();
  // Handled before the figure lookup, since startrzm is given only the view name.
  if (a == "StartRZM") {
    startrzm("3D");
    return;
  }
  const hg::Handle cb = hg::gcbf();
  const hg::Handle fig =
      hg::ishandle(cb) ? cb : hg::Handle(hg::get(hg::kRoot, "CurrentFigure").scalar());
  if (!hg::ishandle(fig)) return;
  if (a == "Set")
    set(fig);
  else if (a == "Keyboard")
    copywindowkey(fig, [&refresh, fig] { refresh(fig); });
}

void registercopywindow(const char* name, void (*open)(const rt::Value&, hg::Handle),
                        void (*act)(const rt::Value&)) {
  // Opening the window again finds the name taken and leaves the first registration in place.
  if (!hg::has_dispatcher(name))
    hg::register_dispatcher(name, 2, [open, act](const std::vector<rt::Value>& args) -> rt::Value {
      // The argument count picks the call: one is an action such as 'Set', two are the selection
      // and the main window. Other counts are ignored.
      if (args.size() == 1)
        act(args[0]);
      else if (args.size() == 2 && args[1].numel() == 1)
        open(args[0], args[1].scalar());
      return {};
    });
}

void mcopy(const rt::Value& action) {
  copywindowaction(action, SetMC, showcopysettings);
}

// The same name is passed twice; the differing pointer types select the opening overload first and
// the action overload second.
void register_mcopy() {
  registercopywindow("mcopy", mcopy, mcopy);
}

}  // namespace gn
