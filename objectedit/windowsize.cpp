/*
 * Builds a modal dialog that sketches one opening and edits the record kept in the UserData of the
 * opening's patch. Opening it stores the handles of the editor and the patch with the dialog, and
 * later callbacks find the record through them. The controls share one callback, which tells them
 * apart by tag, changes a copy of the record, stores it in the patch and then has the texts,
 * sliders and outline redrawn from it. Along each axis the record's position holds a given
 * distance on one side and NaN on the other, whose distance is worked out from the face size.
 */
#include "objectedit/windowsize.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "config/texthelpers.hpp"
#include "objectedit/panelwindows.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/num.hpp"
#include "scene/openings.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/tempedit.hpp"

namespace gn {

namespace {

// The figure's key press, the texts, sliders and buttons all use this callback, so setswp has to
// look at the callback object to know what happened.
constexpr const char* kSet = "gnomara('SetSWP')";
// Marks the side of an opening that is not given, and also serves as the handle that bytag returns
// for no match.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kWindowLevel = 10;
// These tags follow the order of the record's position and of WindowPlace's posi: 0 and 1 are the
// two sides across, 2 and 3 the two sides up. Changing the order would put numbers on the wrong
// texts.
const char* const kDistances[] = {"xg", "xd", "yb", "yh"};

struct Target {
  hg::Handle editor = 0, patch = 0;
  double Lp = 0, Hp = 0;
};

// Looks everything up again on each call, so initswp must have stored both handles first. The
// upper limits of the editor's axes serve as the face size, which relies on the face starting at
// 0.
Target target(hg::Handle dlg) {
  Target t;
  t.editor = appnumber(dlg, "targetfig");
  t.patch = appnumber(dlg, "window");
  const hg::Handle ax = appnumber(t.editor, "axes");
  t.Lp = hg::get(ax, "XLim")[1], t.Hp = hg::get(ax, "YLim")[1];
  return t;
}

// Gives NaN when the dialog has no object with this tag, and the first one when there are several.
hg::Handle bytag(hg::Handle dlg, const char* tag) {
  const std::vector<hg::Handle> h = hg::findobj(dlg, {{"Tag", rt::Value(tag)}});
  return h.empty() ? kNaN : h.front();
}

// Rounds for display only, the record keeps its full value: 2.347 becomes 234.7, then 235, then
// 2.35.
std::string twodecimals(double v) {
  return rt::num2str(rt::num::round(100 * v) / 100);
}

// The tag is also the first string shown, until updateswp puts the number in its place. The text
// itself is what the user clicks to type a value.
hg::Handle valuetext(hg::Handle ax, double x, double y, const char* tag, const char* ha,
                     const char* va) {
  return hg::text(ax, {{"Position", rt::Value::row({x, y, 0})},
                       {"String", tag},
                       {"Tag", tag},
                       {"Color", "k"},
                       {"BackgroundColor", "w"},
                       {"HorizontalAlignment", ha},
                       {"VerticalAlignment", va},
                       {"Units", "data"},
                       {"ButtonDownFcn", kSet}});
}

// With HitTest off a line never takes a click meant for the text that lies over it.
void sketchline(hg::Handle ax, std::vector<double> x, std::vector<double> y) {
  hg::line(ax, {{"XData", rt::Value::row(x)},
                {"YData", rt::Value::row(y)},
                {"Color", "k"},
                {"HitTest", "off"}});
}

// Refreshes the dialog and the editor's patch from the stored record without changing the record,
// so a caller has to store its changes in UserData before calling.
void updateswp(hg::Handle dlg) {
  const Target t = target(dlg);
  const rt::Value r = hg::get(t.patch, "UserData");
  if (iscirclewindow(r)) {
    const double n = r.field("npoint").scalar(), s = r.field("start").scalar();
    hg::set(bytag(dlg, "nT"), "String", rt::num2str(n) + " edges");
    hg::set(bytag(dlg, "nS"), "Value", n);
    hg::set(bytag(dlg, "tT"), "String", rt::num2str(s) + "\xc2\xb0");
    hg::set(bytag(dlg, "tS"), "Value", s);
    hg::set(bytag(dlg, "R"), "String", twodecimals(r.field("radius").scalar()));
  } else {
    hg::set(bytag(dlg, "L"), "String", twodecimals(r.field("L").scalar()));
    hg::set(bytag(dlg, "H"), "String", twodecimals(r.field("H").scalar()));
  }
  // Supplies a number for all four distances, including those that are NaN in the record.
  const WindowPlace p = windowposition(r, t.Lp, t.Hp);
  const std::vector<double> pos = r.field("position").to_doubles();
  for (std::size_t i = 0; i < 4; ++i) {
    const hg::Handle h = bytag(dlg, kDistances[i]);
    hg::set(h, "String", twodecimals(p.posi[i]));
    // Grey marks a distance that follows from the others, black one that is given. The test reads
    // the record, since the computed distances no longer tell which side was given.
    hg::set(h, "Color",
            std::isnan(pos[i]) ? rt::Value::row({0.65, 0.65, 0.65}) : rt::Value::row({0, 0, 0}));
  }
  // The matrix starts filled with the level, so the third column is already right and the loop
  // writes x and y only.
  rt::Matrix v(p.outline.size(), 3, kWindowLevel);
  for (std::size_t i = 0; i < p.outline.size(); ++i)
    v(i, 0) = p.outline.x[i], v(i, 1) = p.outline.y[i];
  // Faces and vertices go in one call because another number of edges changes both, and a face
  // must not refer to a vertex that is not there.
  hg::set(t.patch, {{"Faces", rt::Value::row(p.faces())}, {"Vertices", std::move(v).to_value()}});
}

void initswp() {
  // The current figure and the callback object are read before the dialog is created, since a new
  // figure becomes the current one.
  const hg::Handle editor = hg::gcf();
  const hg::Handle patch = hg::gcbo();
  const rt::Value icons = loadiconlibrary();
  const hg::Handle dlg = hg::figure({{"Tag", "EditSelectedObject"},
                                     {"Name", "Window size & position"},
                                     {"NumberTitle", "off"},
                                     {"Units", "pixels"},
                                     {"Position", rt::Value::row({1, 1, 250, 250})},
                                     {"WindowStyle", "modal"},
                                     {"Resize", "off"},
                                     {"Color", "w"},
                                     {"Visible", "off"},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"IntegerHandle", "off"},
                                     {"Selected", "off"},
                                     {"Interruptible", "off"},
                                     {"BusyAction", "cancel"},
                                     {"Renderer", "zbuffer"},
                                     {"KeyPressFcn", kSet}});
  setcontroldefaults(dlg);
  // The sketch is a scheme and not to scale: whatever its real size, the opening is drawn 1 wide
  // and 1 high in the middle of a square from -1 to 1, which leaves 0.5 on each side for the
  // distance lines.
  const hg::Handle ax = hg::axes(dlg, {{"Units", "normalized"},
                                       {"Position", rt::Value::row({0.02, 0.02, 0.96, 0.96})},
                                       {"Color", "w"},
                                       {"XLim", rt::Value::row({-1, 1})},
                                       {"YLim", rt::Value::row({-1, 1})},
                                       {"XTick", rt::Value()},
                                       {"YTick", rt::Value()},
                                       {"Box", "on"},
                                       {"XColor", "k"},
                                       {"YColor", "k"},
                                       {"DataAspectRatio", rt::Value::row({1, 1, 1})},
                                       {"NextPlot", "add"},
                                       {"HitTest", "off"},
                                       {"Tag", "axes"}});
  hg::set(ax, "View", rt::Value::row({0, 90}));
  // The kind of opening decides which tagged objects are created, and updateswp makes the same
  // choice when it fills them. The two have to stay in step.
  const rt::Value r = hg::get(patch, "UserData");
  const double s2 = std::sqrt(2.0);
  if (!iscirclewindow(r)) {
    hg::patch(
        ax,
        {{"Vertices",
          rt::Matrix({{-0.5, -0.5, 1}, {0.5, -0.5, 1}, {0.5, 0.5, 1}, {-0.5, 0.5, 1}}).to_value()},
         {"Faces", rt::Value::row({1, 2, 3, 4})},
         {"FaceColor", "none"},
         {"EdgeColor", "k"},
         {"HitTest", "off"}});
    valuetext(ax, -0.2, -0.48, "L", "center", "bottom");
    valuetext(ax, -0.45, 0.2, "H", "left", "middle");
  } else {
    // One vertex per degree from 0 to 360, the last one falling on the first, gives a circle of
    // radius 0.5.
    rt::Matrix v(361, 3, 1.0);
    std::vector<double> f(361);
    for (std::size_t k = 0; k <= 360; ++k) {
      const double a = static_cast<double>(k) * std::numbers::pi / 180;
      v(k, 0) = 0.5 * std::cos(a), v(k, 1) = 0.5 * std::sin(a);
      // Faces count vertices from 1, so vertex k of the loop is k + 1.
      f[k] = static_cast<double>(k + 1);
    }
    hg::patch(ax, {{"Vertices", std::move(v).to_value()},
                   {"Faces", rt::Value::row(f)},
                   {"FaceColor", "none"},
                   {"EdgeColor", "k"},
                   {"HitTest", "off"}});
    hg::line(ax, {{"XData", 0.0},
                  {"YData", 0.0},
                  {"Marker", "."},
                  {"MarkerSize", 12.0},
                  {"Color", "k"},
                  {"HitTest", "off"}});
    // The radius line ends on the circle at 45 degrees: 0.5 * cos(45) is sqrt(2) / 4, about 0.354.
    // Its text stands outside the circle, at a distance of 0.6 from the centre.
    sketchline(ax, {0, s2 / 4}, {0, s2 / 4});
    valuetext(ax, 0.3 * s2, 0.3 * s2, "R", "left", "middle");
    // Steps are fractions of the range, here 36 - 3 = 33, so the arrows change the count by one
    // edge and a click in the trough by two. The starting value gives way to the record's in
    // updateswp.
    hg::uicontrol(dlg, {{"Style", "slider"},
                        {"Units", "pixels"},
                        {"Position", rt::Value::row({250 - 8 - 80, 10, 80, 12})},
                        {"Min", 3.0},
                        {"Max", 36.0},
                        {"Value", 10.0},
                        {"SliderStep", rt::Value::row({1.0 / 33, 2.0 / 33})},
                        {"TooltipString", "Window edges"},
                        {"Tag", "nS"},
                        {"Callback", kSet}});
    hg::set(valuetext(ax, 0.98, -0.85, "nT", "right", "bottom"), "String", "2 edges");
    // The range of 120 makes an arrow step 1 degree and a trough step 10 degrees.
    hg::uicontrol(dlg, {{"Style", "slider"},
                        {"Units", "pixels"},
                        {"Position", rt::Value::row({250 - 8 - 80, 250 - 10 - 12, 80, 12})},
                        {"Min", 0.0},
                        {"Max", 120.0},
                        {"Value", 10.0},
                        {"SliderStep", rt::Value::row({1.0 / 120, 10.0 / 120})},
                        {"TooltipString", "Starting angle"},
                        {"Tag", "tS"},
                        {"Callback", kSet}});
    hg::set(valuetext(ax, 0.98, 0.85, "tT", "right", "top"), "String", "0\xc2\xb0");
  }
  // Each text is created after its line, and its white background interrupts the line behind the
  // number.
  sketchline(ax, {-1, -0.5}, {0, 0});
  valuetext(ax, -0.75, 0, "xg", "center", "middle");
  sketchline(ax, {1, 0.5}, {0, 0});
  valuetext(ax, 0.75, 0, "xd", "center", "middle");
  sketchline(ax, {0, 0}, {-1, -0.5});
  valuetext(ax, 0, -0.75, "yb", "center", "middle");
  sketchline(ax, {0, 0}, {1, 0.5});
  valuetext(ax, 0, 0.75, "yh", "center", "middle");
  // The tags are the words setswp compares, while x is the left edge in pixels; 20 pixel wide
  // buttons at 10, 30 and 50 stand side by side.
  struct Button {
    const char *tag, *icon, *tooltip;
    double x;
  };
  for (const Button& b :
       {Button{"centerx", "icon16_centrerx", "Center window horizontally", 10},
        Button{"centery", "icon16_centrery", "Center window vertically", 30},
        Button{"centerxy", "icon16_centrerxy", "Center window horizontally and vertically", 50}}) {
    hg::PropList p = {{"Style", "pushbutton"},
                      {"Units", "pixels"},
                      {"Position", rt::Value::row({b.x, 10, 20, 20})},
                      {"TooltipString", b.tooltip},
                      {"Tag", b.tag},
                      {"Callback", kSet}};
    // Without the icon library the buttons keep their place and tooltips, unpictured.
    if (icons.is_struct() && icons.has_field(b.icon)) p.emplace_back("CData", icons.field(b.icon));
    hg::uicontrol(dlg, p);
  }
  // Both handles must be in place before updateswp runs below and before any control is used,
  // since target reads them.
  hg::setappdata(dlg, "targetfig", rt::Value(editor));
  hg::setappdata(dlg, "window", rt::Value(patch));
  seticonfile(dlg, "windows.ico");
  const hg::Rect e = hg::pixel_position(editor);
  // Puts the dialog 6 pixels to the right of the editor with their tops level: an editor at (100,
  // 100) of 800 by 600 gives left 906 and bottom 450. Where that runs off the screen, movegui
  // brings it back.
  hg::set_pixel_position(dlg, {e[0] + e[2] + 6, e[1] + e[3] - 250, 250, 250});
  hg::movegui(dlg, "onscreen");
  hg::set(dlg, "Visible", "on");
  updateswp(dlg);
}

// The value typed over the clicked text, in a field 40 by 20 pixels at the pointer.
std::optional<double> typedswp(hg::Handle dlg, hg::Handle text) {
  hg::setappdata(dlg, "temp", rt::Value());
  const rt::Value p = hg::get(dlg, "CurrentPoint");
  // Half the field's width and height are taken off the pointer position, which centres the field
  // on the click.
  const std::optional<std::string> t = typedvalueat(
      dlg, rt::Value::row({p[0] - 20, p[1] - 10, 40, 20}), hg::get_string(text, "String"));
  if (!t) return std::nullopt;
  return readtypednumber(*t);
}

// Works on a copy of the record and stores it at the end, so each early return leaves the opening
// as it was.
void setswp() {
  const hg::Handle dlg = hg::gcf();
  const hg::Handle obj = hg::gcbo();
  // The dialog itself is the callback object for a key press. Character 27 is Escape and closes
  // it; other keys do nothing.
  if (obj == dlg) {
    const rt::Value ch = hg::get(dlg, "CurrentCharacter");
    if (ch.is_char() && !ch.isempty() && ch.str()[0] == 27) hg::request_close(dlg);
    return;
  }
  const Target t = target(dlg);
  rt::Value r = hg::get(t.patch, "UserData");
  std::vector<double> pos = r.field("position").to_doubles();
  // A control that no longer exists gives an empty tag, which matches no branch below, and the
  // record is stored unchanged.
  const std::string tag = hg::ishandle(obj) ? hg::get_string(obj, "Tag") : std::string();
  const bool typed = tag == "xg" || tag == "xd" || tag == "yb" || tag == "yh" || tag == "L" ||
                     tag == "H" || tag == "R";
  if (typed) {
    // One typed entry at a time: a click on another value while one is open is ignored.
    if (tempeditopen(dlg)) return;
    const std::optional<double> v = typedswp(dlg, obj);
    // The dialog or the editor may have been closed while the field was open, so both handles are
    // checked again before the record is used.
    if (!v || !hg::ishandle(dlg) || !hg::ishandle(t.patch)) return;
    // Index of the first side of the pair, 0 across and 2 up. Typing 0.8 over xd makes position[0]
    // NaN and position[1] 0.8: giving one side releases the other, as both together with the size
    // would overdetermine the place.
    const std::size_t i = tag == "xg" || tag == "xd" ? 0 : 2;
    if (tag == "xg" || tag == "yb") {
      pos[i] = *v, pos[i + 1] = kNaN;
    } else if (tag == "xd" || tag == "yh") {
      pos[i] = kNaN, pos[i + 1] = *v;
    } else {
      // An opening keeps its least size: a smaller typed size is ignored.
      if (!(*v * (tag == "R" ? 2 : 1) >= kLeastWindowSize)) return;
      // For a radius the diameter was compared with the least size, and the negated test also
      // turns NaN away. The given distances stay, so a new size moves the side that is not given.
      r.set_field(tag == "R" ? "radius" : tag, rt::Value(*v));
    }
    r.set_field("position", rt::Value::row(pos));
  } else if (tag == "centerx" || tag == "centery" || tag == "centerxy") {
    // Each test excludes the other axis alone, so centerxy passes both and centres both ways.
    r = centredwindow(r, tag != "centery", tag != "centerx", t.Lp, t.Hp);
  } else if (tag == "nS") {
    // A dragged slider stops between whole numbers, but a count of edges has to be whole.
    r.set_field("npoint", rt::Value(rt::num::round(hg::get_double(obj, "Value"))));
  } else if (tag == "tS") {
    // Keeps tenths of a degree: 12.34 becomes 123.4, then 123, then 12.3.
    r.set_field("start", rt::Value(rt::num::round(10 * hg::get_double(obj, "Value")) / 10));
  }
  // Has to come before updateswp, which reads the record back from the patch.
  hg::set(t.patch, "UserData", r);
  updateswp(dlg);
}

}  // namespace

// Changes a copy and leaves an axis that is not asked for as it was. The middle is the mean of the
// two present distances: 1 and 3 become 2 on each side, with the size unchanged.
rt::Value centredwindow(const rt::Value& record, bool x, bool y, double Lp, double Hp) {
  rt::Value r = record;
  std::vector<double> pos = r.field("position").to_doubles();
  const WindowPlace p = windowposition(r, Lp, Hp);
  for (std::size_t i : {std::size_t(0), std::size_t(2)}) {
    if ((i == 0 && !x) || (i == 2 && !y)) continue;
    const double m = (p.posi[i] + p.posi[i + 1]) / 2;
    // NaN on the first side means the second one is given, so the mean goes there. Otherwise the
    // first side takes it and the second is released.
    if (std::isnan(pos[i]))
      pos[i + 1] = m;
    else
      pos[i] = m, pos[i + 1] = kNaN;
  }
  r.set_field("position", rt::Value::row(pos));
  return r;
}

// The name check matters because setswp takes the current figure for the dialog and reads the
// stored handles from it.
void setwindowposition(const std::string& action) {
  if (action == "init")
    initswp();
  else if (action == "set" && hg::get_string(hg::gcf(), "Name") == "Window size & position")
    setswp();
}

}  // namespace gn
