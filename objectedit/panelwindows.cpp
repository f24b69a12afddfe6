/*
 * Runs a modal figure in which the openings of one panel are patches that can be dragged, copied,
 * resized and deleted. Each patch carries its record in UserData, and those records, not the drawn
 * outlines, are read back for the panel. A press on a window selects it and arms motion and
 * button-up callbacks; the drag then advances from the stored point "lastcp". The selection, the
 * signed grid spacing and the control handles are application data of the figure, so
 * initialization has to run before the other actions.
 */
#include "objectedit/panelwindows.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "config/texthelpers.hpp"
#include "mesh/verticalpanel.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/windowsize.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/num.hpp"
#include "scene/objectkinds.hpp"
#include "scene/openings.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/inputdialog.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

constexpr const char* kSet = "gnomara('SetPW')";
// Marks an unused distance in a window's position, whose four entries run from the left, right,
// bottom and top edges of the face.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Heights in the top view: control points lie above the windows, and updatepw puts the face at 1,
// below both.
constexpr double kWindowLevel = 10, kControlLevel = 20;
// Centimetres, as the menu labels show them; GridSize itself is in metres.
const double kPresets[] = {10, 25, 50, 100, 200};

hg::Handle faceaxes(hg::Handle fig) {
  return appnumber(fig, "axes");
}

// The upper axes limits double as the face size, because updatepw sets the limits to [0, Lp] and
// [0, Hp]. Before that call the result means nothing.
std::array<double, 2> facesize(hg::Handle ax) {
  return {hg::get(ax, "XLim")[1], hg::get(ax, "YLim")[1]};
}

// Looks in the handle table taken once by initpw, so a control created after that moment is not
// found here.
hg::Handle tagged(hg::Handle fig, const char* tag) {
  return getfield1(getappdata1(fig, "handles"), tag).scalar();
}

// The sign carries the grid's state: a negative spacing is a hidden grid that remembers its value.
// Zero stands for a missing or non-scalar entry.
double gridsize(hg::Handle fig) {
  const rt::Value g = hg::getappdata(fig, "GridSize");
  return g.is_numeric() && g.numel() == 1 ? g.scalar() : 0;
}

// The window patches and control points of the face axes, in the order they were made.
std::vector<hg::Handle> oldestfirst(hg::Handle ax, const char* tag) {
  // The search lists the newest object first, hence the reversal. Both the order of the saved
  // records and the side numbers of the control points depend on it.
  std::vector<hg::Handle> h = hg::findobj(ax, {{"Tag", rt::Value(tag)}});
  std::reverse(h.begin(), h.end());
  return h;
}

// Draws the outline as one face whose indices count from 1: four points give the face 1 2 3 4. The
// vertices keep the outline's order, which movedwindow relies on.
void setoutline(hg::Handle h, const PlanPolygon& o) {
  rt::Matrix v(o.size(), 3, kWindowLevel);
  for (std::size_t i = 0; i < o.size(); ++i) v(i, 0) = o.x[i], v(i, 1) = o.y[i];
  std::vector<double> f(o.size());
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<double>(i + 1);
  hg::set(h, {{"Faces", rt::Value::row(f)}, {"Vertices", std::move(v).to_value()}});
}

struct Points {
  std::vector<double> x, y;
};
Points outlineof(hg::Handle h) {
  const rt::Matrix v = rt::Matrix::from_value(hg::get(h, "Vertices"));
  return {v.col(0), v.col(1)};
}

// The pointer on the face axes: clamped to the face during a drag, then snapped.
std::array<double, 2> pointer(hg::Handle fig, bool clamped) {
  const hg::Handle ax = faceaxes(fig);
  const rt::Value cp = hg::get(ax, "CurrentPoint");
  // The first row holds x, y and z of the pointer's line through the axes; in the top view x and y
  // are the same along that whole line.
  double x = cp.at(0, 0), y = cp.at(0, 1);
  if (clamped) {
    const rt::Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
    x = std::clamp(x, xl[0], xl[1]);
    y = std::clamp(y, yl[0], yl[1]);
  }
  // With a hidden or missing grid the spacing is not positive and the point comes back unsnapped.
  return snaptogrid(x, y, gridsize(fig));
}

void arm(hg::Handle fig, const char* motion, const char* up) {
  hg::set(fig, {{"WindowButtonMotionFcn", motion}, {"WindowButtonUpFcn", up}});
}

// ---- windows ------------------------------------------------------------------------------

void unselectwindows(hg::Handle fig) {
  const hg::Handle ax = faceaxes(fig);
  // Callers that still need the selection, such as endmovepw and deleteselected, must read it
  // before calling this.
  hg::setappdata(fig, "SelectedWindow", rt::Value());
  for (hg::Handle h : hg::findobj(ax, {{"Tag", rt::Value("window")}})) hg::set(h, "LineWidth", 0.5);
  hg::delete_objects(hg::findobj(ax, {{"Tag", rt::Value("controlpoint")}}));
}

// Does not clear an earlier selection, so unselectwindows has to run first, or a second set of
// control points would upset the numbering in movecp.
void selectwindow(hg::Handle fig, hg::Handle hw) {
  const hg::Handle ax = faceaxes(fig);
  hg::set(hw, "LineWidth", 2.0);
  hg::setappdata(fig, "SelectedWindow", rt::Value(hw));
  const rt::Value r = hg::get(hw, "UserData");
  // A circle gets no control points: it can be dragged as a whole, but has no sides to pull.
  if (iscirclewindow(r)) return;
  const auto [Lp, Hp] = facesize(ax);
  const PlanPolygon o = windowposition(r, Lp, Hp).outline;
  // One point goes at the middle of each edge, in the order bottom, right, top, left. A rectangle
  // from (0.5, 1) to (1.5, 2.5) gets (1, 1), (1.5, 1.75), (1, 2.5) and (0.5, 1.75). movecp
  // recovers the side from this creation order, so it must match the cases of sidedwindow.
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t n = (k + 1) % 4;
    hg::line(ax, {{"XData", (o.x[k] + o.x[n]) / 2},
                  {"YData", (o.y[k] + o.y[n]) / 2},
                  {"ZData", kControlLevel},
                  {"Marker", "s"},
                  {"MarkerSize", 6.0},
                  {"MarkerFaceColor", "k"},
                  {"Color", "k"},
                  {"LineStyle", "none"},
                  {"Tag", "controlpoint"},
                  {"ButtonDownFcn", "gnomara('preparemoveCPWIN')"}});
  }
}

// Takes either a finished record or a word asking for a default window centred on the face; any
// word but "rectangle" gives a circle.
hg::Handle addwindow(hg::Handle fig, const rt::Value& arg) {
  const hg::Handle ax = faceaxes(fig);
  const auto [Lp, Hp] = facesize(ax);
  rt::Value r = arg;
  if (arg.is_char()) {
    if (rt::lower(arg.str()) == "rectangle") {
      // On a face 3 by 6 this gives a window 1 by 2 with left distance 1 and bottom distance 2.
      const double L = Lp / 3, H = Hp / 3;
      r = rectanglewindow(L, H, {Lp / 2 - L / 2, kNaN, Hp / 2 - H / 2, kNaN});
    } else {
      // R is a radius, so the circle spans two thirds of the smaller side: on a face 3 by 6, R is
      // 1, the left distance 0.5 and the bottom distance 2.
      const double R = std::min(Lp / 3, Hp / 3);
      r = circlewindow(R, 8, 22.5, {Lp / 2 - R, kNaN, Hp / 2 - R, kNaN});
    }
  }
  const hg::Handle h = hg::patch(ax, {{"Tag", "window"},
                                      {"FaceColor", "w"},
                                      {"EdgeColor", "k"},
                                      {"LineWidth", 0.5},
                                      {"UserData", r},
                                      {"ButtonDownFcn", kSet}});
  setoutline(h, windowposition(r, Lp, Hp).outline);
  return h;
}

rt::Value windowrecords(hg::Handle fig) {
  std::vector<rt::Value> list;
  // Creation order keeps unchanged windows in the panel's own order; otherwise endpw would take a
  // mere reordering for an edit.
  for (hg::Handle h : oldestfirst(faceaxes(fig), "window")) list.push_back(hg::get(h, "UserData"));
  return windowlist(list);
}

// ---- face, grid, tool bar -----------------------------------------------------------------

void updatepw(hg::Handle fig) {
  const hg::Handle ax = faceaxes(fig);
  const hg::Handle hs = appnumber(fig, "handleObject");
  const rt::Matrix P = rt::Matrix::from_value(getappdata1(hs, "polygone"));
  double Lp = 0, Hp = 0;
  PlanPolygon face;
  if (hg::get_string(hs, "Tag") == "Hpanel") {
    // A horizontal panel is worked on in its turned frame, shifted by its least x and y so that
    // the face starts at (0, 0) like a wall's.
    const PanelFace f = hpanelface(P, appnumber(hs, "alpha"));
    Lp = f.Lp, Hp = f.Hp;
    for (std::size_t i = 0; i < P.rows; ++i) {
      face.x.push_back(f.turned(i, 0) - f.xmin);
      face.y.push_back(f.turned(i, 1) - f.ymin);
    }
  } else {
    Lp = wallframe(P).L, Hp = appnumber(hs, "height");
    face.x = {0, Lp, Lp, 0};
    face.y = {0, 0, Hp, Hp};
  }
  // The limits must be set before the windows are added below, since addwindow reads the face size
  // from them.
  hg::set(ax, {{"XLim", rt::Value::row({0, Lp})},
               {"YLim", rt::Value::row({0, Hp})},
               {"XTick", rt::Value::row({0, Lp})},
               {"YTick", rt::Value::row({0, Hp})},
               {"Color", rt::Value::row({0.7, 0.7, 0.7})}});
  const hg::Handle outline = tagged(fig, "Plimits");
  setoutline(outline, face);
  rt::Matrix v = rt::Matrix::from_value(hg::get(outline, "Vertices"));
  // setoutline placed the face at the windows' level; lowering it to 1 keeps it from covering
  // them.
  for (std::size_t i = 0; i < v.rows; ++i) v(i, 2) = 1;
  // With hit testing off, a press on the bare face goes to the axes, which setpw answers by
  // clearing the selection.
  hg::set(outline, {{"Vertices", std::move(v).to_value()},
                    {"FaceColor", getappdata1(hs, "couleur")},
                    {"EdgeColor", "k"},
                    {"HitTest", "off"}});
  const rt::Value windows = getappdata1(hs, "windows");
  for (std::size_t i = 0; i < windowcount(windows); ++i) addwindow(fig, windowrecord(windows, i));
  rt::Value g = getappdata1(hs, "gsize");
  // A panel without a spacing gets one here, stored on the panel as well, so that the next opening
  // finds it.
  if (g.isempty()) {
    g = rt::Value(firstgridspacing(Lp, Hp));
    hg::setappdata(hs, "gsize", g);
  }
  hg::setappdata(fig, "GridSize", g);
}

void updatebuttonspw(hg::Handle fig) {
  // The absolute value keeps the preset checked while the grid is hidden: -0.25 m still matches
  // the label 25. A spacing of 0.3 m matches no preset and clears all the checks.
  const double g = std::abs(gridsize(fig)) * 100;
  for (hg::Handle h : hg::findobj(fig, {{"Tag", rt::Value("preG")}})) {
    const std::optional<double> v = rt::firstfinite(hg::get_string(h, "Label"));
    hg::set(h, "Checked", v && *v == g ? "on" : "off");
  }
}

// The grid values 0 + g k within [0, limit]; nothing when more than `most` steps are needed.
std::optional<std::vector<double>> gridvalues(hg::Handle fig, const rt::Value& lim, double g,
                                              double most) {
  // Enough steps are counted to reach the farther limit, and the loop then drops what lies
  // outside. Limits [0, 4] with g = 0.5 give n = 9, tries from -4.5 to 4.5, and the nine values 0
  // to 4.
  const double d = std::max(std::abs(lim[0]), std::abs(lim[1]));
  const double n = std::ceil(d / g) + 1;
  if (n > most) {
    std::cout << " Grid size too small (" << rt::num2str(g) << ") compared to"
              << " view area length (" << rt::num2str(d) << ") ... Not displaying grid."
              << std::endl;
    // The star tells the user that the grid is on but too dense to draw. GridSize is left alone,
    // so snapping goes on.
    hg::set(tagged(fig, "grid"), "String", "ON*");
    return std::nullopt;
  }
  std::vector<double> out;
  for (double k = -n; k <= n; ++k)
    if (g * k >= lim[0] && g * k <= lim[1]) out.push_back(g * k);
  return out;
}

void updategridpw(hg::Handle fig) {
  const hg::Handle ax = faceaxes(fig);
  // The old dots go before the early returns below, so a hidden or too dense grid leaves none
  // behind.
  hg::delete_objects(hg::findobj(ax, {{"Tag", rt::Value("grille")}}));
  const double g = gridsize(fig);
  if (!(g > 0)) {
    hg::set(tagged(fig, "grid"), "String", "OFF");
    return;
  }
  hg::set(tagged(fig, "grid"), "String", "ON");
  // Below one metre the label is in centimetres: 0.25 reads 25.0 [cm], while 1.5 reads 1.50 [m].
  hg::set(tagged(fig, "gridS"), "String",
          g < 1 ? rt::sprintf("%4.1f [cm]", {rt::Value(g * 100)})
                : rt::sprintf("%5.2f [m]", {rt::Value(g)}));
  // The step limits bound the number of dots, since the crossings multiply the two counts.
  const auto xs = gridvalues(fig, hg::get(ax, "XLim"), g, 200);
  if (!xs) return;
  const auto ys = gridvalues(fig, hg::get(ax, "YLim"), g, 100);
  if (!ys) return;
  // The crossings all go into a single line object showing only its markers, which spares one
  // object per dot.
  std::vector<double> x, y;
  for (double yv : *ys)
    for (double xv : *xs) x.push_back(xv), y.push_back(yv);
  hg::line(ax, {{"XData", rt::Value::row(x)},
                {"YData", rt::Value::row(y)},
                {"ZData", rt::Value::row(std::vector<double>(x.size(), planlevel("Hgrille")))},
                {"LineStyle", "none"},
                {"Marker", "."},
                {"Color", "k"},
                {"MarkerSize", 2.0},
                {"HitTest", "off"},
                {"Tag", "grille"}});
}

void createtoolbarpw(hg::Handle fig, hg::Handle hfig) {
  const rt::Value C = getappdata1(hfig, "FrameColor");
  const double T = appnumber(hfig, "ToolBarHeight");
  std::vector<double> border = C.to_doubles();
  // The border is the frame colour darkened by 0.2, held at 0 so that each component stays a valid
  // colour.
  for (double& c : border) c = std::max(0.0, c - 0.2);
  hg::uicontrol(fig, {{"Style", "frame"},
                      {"Units", "pixels"},
                      {"Position", rt::Value::row({0, 0, 3000, T})},
                      {"ForegroundColor", C},
                      {"HitTest", "off"}});
  struct Item {
    double w;
    const char *tag, *text, *tooltip;
    bool clickable;
  };
  // Labels run from left to right with gaps of 3 pixels: the first starts at 3, the second at 3 +
  // 50 + 3 = 56, the third at 109.
  double x = 3;
  for (const Item& it :
       {Item{50, "grid", "ON*", "Hide/show grid", true},
        Item{50, "gridS", "1.0 [m]", "Grid spacing (right-clic for menu)", false},
        Item{18, "Rwindow", "R", "Create rectangular window", true},
        Item{18, "Cwindow", "C", "Create circular window", true},
        Item{50, "indicateur1", "--", "", false}, Item{50, "indicateur2", "--", "", false},
        Item{50, "update", "update", "Update panel", true}}) {
    hg::uicontrol(fig, {{"Style", "frame"},
                        {"Units", "pixels"},
                        {"Position", rt::Value::row({x, 3, it.w, T - 6})},
                        {"ForegroundColor", rt::Value::row(border)},
                        {"HitTest", "off"}});
    // The two readouts only show the size during a resize, so they ignore the pointer.
    const bool readout = std::string(it.tag).rfind("indicateur", 0) == 0;
    // A left press on an enabled text reaches no callback of the platform: the clickable
    // labels are inactive, which takes the press to their button-down callback.
    hg::PropList p = {{"Style", "text"},
                      {"Units", "pixels"},
                      {"Position", rt::Value::row({x + 2, 4, it.w - 4, T - 8})},
                      {"FontSize", 8.0},
                      {"HorizontalAlignment", "center"},
                      {"ForegroundColor", rt::Value::row({0.4, 0.4, 0.4})},
                      {"String", it.text},
                      {"Tag", it.tag},
                      {"HitTest", readout ? "off" : "on"},
                      {"Enable", it.clickable ? "inactive" : "on"}};
    if (*it.tooltip) p.emplace_back("TooltipString", it.tooltip);
    if (it.clickable) p.emplace_back("ButtonDownFcn", kSet);
    const hg::Handle h = hg::uicontrol(fig, p);
    if (std::string(it.tag) == "gridS") {
      const hg::Handle menu = hg::uicontextmenu(fig);
      hg::uimenu(menu, {{"Label", "Grid spacing:"}});
      hg::uimenu(
          menu,
          {{"Label", "set spacing"}, {"Tag", "gsize"}, {"Callback", kSet}, {"Separator", "on"}});
      bool first = true;
      // The label is the data here: setpw and updatebuttonspw parse the number back out of it, so
      // it must stay a plain number in centimetres.
      for (double v : kPresets) {
        hg::uimenu(menu, {{"Label", rt::num2str(v)},
                          {"Tag", "preG"},
                          {"Callback", kSet},
                          {"Separator", first ? "on" : "off"}});
        first = false;
      }
      hg::set(h, "UIContextMenu", rt::Value(menu));
    }
    x += it.w + 3;
  }
}

// ---- actions ------------------------------------------------------------------------------

void initpw() {
  const hg::Handle hfig = hg::gcf();
  const rt::Value sel = hg::getappdata(hfig, "SelectedObject");
  // Without exactly one live selected object, and that a panel, no editor opens.
  if (sel.numel() != 1 || !hg::ishandle(sel.scalar())) return;
  const hg::Handle hs = sel.scalar();
  const std::string kind = hg::get_string(hs, "Tag");
  if (kind != "Hpanel" && kind != "Vpanel") return;
  const hg::Handle fig =
      hg::figure({{"Tag", "PanelWindows"},
                  {"Name", "Edit windows for panel \"" + getappdata1(hs, "nom").str() + "\""},
                  {"NumberTitle", "off"},
                  {"WindowStyle", "modal"},
                  {"Resize", "off"},
                  {"Units", "pixels"},
                  {"Position", rt::Value::row({1, 1, 600, 400})},
                  {"Color", "w"},
                  {"MenuBar", "none"},
                  {"ToolBar", "none"},
                  {"Visible", "off"},
                  {"IntegerHandle", "off"},
                  {"Selected", "off"},
                  {"Interruptible", "off"},
                  {"BusyAction", "cancel"},
                  {"Renderer", "zbuffer"},
                  {"CloseRequestFcn", "gnomara('EndPW')"},
                  {"KeyPressFcn", kSet}});
  hg::setappdata(fig, "gnomara", rt::Value(hfig));
  // These defaults reach only controls created later, so they come before the tool bar.
  setcontroldefaults(fig);
  const hg::Handle ax = hg::axes(fig, {{"Units", "pixels"},
                                       {"Position", rt::Value::row({30, 50, 560, 340})},
                                       {"Box", "on"},
                                       {"XColor", "k"},
                                       {"YColor", "k"},
                                       {"ZColor", "k"},
                                       {"DataAspectRatio", rt::Value::row({1, 1, 1})},
                                       {"TickLength", rt::Value::row({0, 0})},
                                       {"NextPlot", "add"},
                                       {"Color", rt::Value::row({0.7, 0.7, 0.7})},
                                       {"Tag", "axes"},
                                       {"ButtonDownFcn", kSet}});
  // Seen straight from above, z only decides what covers what.
  hg::set(ax, "View", rt::Value::row({0, 90}));
  hg::patch(ax, {{"Tag", "Plimits"}, {"HitTest", "off"}});
  createtoolbarpw(fig, hfig);
  hg::setappdata(fig, "handleObject", rt::Value(hs));
  hg::setappdata(fig, "axes", rt::Value(ax));
  // This may still be empty, which gridsize reads as 0; updatepw puts the final spacing in.
  hg::setappdata(fig, "GridSize", getappdata1(hs, "gsize"));
  hg::setappdata(fig, "SelectedWindow", rt::Value());
  // Taken after the outline patch and the tool bar exist, because tagged finds nothing that is
  // missing from this table.
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  seticonfile(fig, "windows.ico");
  hg::movegui(fig, "northwest");
  hg::set(fig, "Visible", "on");
  // The order matters: updatepw sets the limits and the spacing that the menu checks and the grid
  // are then built from.
  updatepw(fig);
  updatebuttonspw(fig);
  updategridpw(fig);
}

void endpw(hg::Handle fig) {
  const hg::Handle hs = appnumber(fig, "handleObject");
  const hg::Handle hfig = appnumber(fig, "gnomara");
  // The sign is kept, so a grid hidden now is hidden at the next opening. It is saved apart from
  // the windows and does not count as a change to them.
  hg::setappdata(hs, "gsize", rt::Value(gridsize(fig)));
  // An editor closed without a change leaves the panel's mesh as it is.
  const rt::Value list = windowrecords(fig);
  // Two empty lists may differ in kind and compare unequal, so emptiness on both sides is tested
  // separately.
  if (!(list == getappdata1(hs, "windows") ||
        (list.isempty() && getappdata1(hs, "windows").isempty()))) {
    updateselectedobject(hs, "windows", list, hfig);
    hg::setappdata(hs, "windows", list);
  }
  // The records live in the patches, so the figure may go only after they have been read.
  hg::delete_object(fig);
  // Makes the main window current again, since the actions find their figure through gcf; it may
  // itself have been closed.
  if (hg::ishandle(hfig)) hg::set(hg::kRoot, "CurrentFigure", rt::Value(hfig));
}

void deleteselected(hg::Handle fig) {
  const rt::Value sel = hg::getappdata(fig, "SelectedWindow");
  if (sel.numel() != 1 || !hg::ishandle(sel.scalar())) return;
  const std::string a =
      questiondialog(rt::Value("Delete window ?"), "Confirm", {"Yes", "No"}, "Yes");
  // The editor can disappear while the question is open, so its handle is tested again before use.
  if (rt::lower(a) != "yes" || !hg::ishandle(fig)) return;
  // Clears the selection and its control points first, so neither refers to a deleted window; sel
  // is a copy read earlier.
  unselectwindows(fig);
  hg::delete_object(sel.scalar());
}

void setgridfromdialog(hg::Handle fig) {
  const rt::Value answer =
      inputdialog(rt::Value("Grid spacing (cm):"), "Grid spacing", rt::Value(1.0),
                  rt::Value::cell_row({rt::Value(rt::num2str(std::abs(gridsize(fig)) * 100))}));
  // Covers an editor closed during the dialog as well as a cancelled or empty answer.
  if (!hg::ishandle(fig) || !answer.is_cell() || answer.isempty()) return;
  const std::optional<double> v = readtypednumber(answer.cell_at(0).str());
  if (!v) return;
  // The sign is dropped and the spacing held to at least 0.1 cm: -5 gives 0.05 m and 0 gives 0.001
  // m. The result is positive, so an accepted entry also shows a hidden grid.
  hg::setappdata(fig, "GridSize", rt::Value(std::max(std::abs(*v), 0.1) / 100));
  updategridpw(fig);
}

void setpw() {
  const hg::Handle fig = hg::gcf();
  const hg::Handle obj = hg::gcbo();
  // The figure itself as callback object means a key press; the other cases are told apart by the
  // object's tag.
  if (obj == fig) {
    const rt::Value ch = hg::get(fig, "CurrentCharacter");
    // A key without a character, such as a lone modifier, counts as 0 and does nothing.
    const int c = ch.is_char() && !ch.isempty() ? static_cast<unsigned char>(ch.str()[0]) : 0;
    // Escape closes the editor and applies the windows. The figure no longer exists afterwards, so
    // nothing below may touch it.
    if (c == 27) endpw(fig);
    if (c == 127) deleteselected(fig);
    return;
  }
  const std::string tag = hg::ishandle(obj) ? hg::get_string(obj, "Tag") : std::string();
  if (tag == "axes") {
    unselectwindows(fig);
  } else if (tag == "window") {
    unselectwindows(fig);
    const std::string st = hg::get_string(fig, "SelectionType");
    // A right press opens the size dialog and returns before a drag is armed.
    if (st == "alt") {
      setwindowposition("init");
      return;
    }
    if (st != "normal" && st != "extend") return;
    // The copy stays where it is and the pressed window is the one dragged. Copying before
    // selectwindow gives the copy the thin unselected outline.
    if (st == "extend") hg::copyobj(obj, faceaxes(fig));
    selectwindow(fig, obj);
    const auto p = pointer(fig, false);
    // Drag steps are differences of snapped points: at spacing 0.1, a press at 0.52 and a move to
    // 0.68 count as 0.5 and 0.7, shifting the window by 0.2. A window lying off the grid keeps its
    // offset.
    hg::setappdata(fig, "lastcp", rt::Value::row({p[0], p[1]}));
    arm(fig, "gnomara('moveWIN')", "gnomara('endmoveWIN')");
  } else if (tag == "gsize") {
    setgridfromdialog(fig);
    if (!hg::ishandle(fig)) return;
  } else if (tag == "grid") {
    // Negating toggles the display without losing the spacing: 0.5 becomes -0.5 and back.
    hg::setappdata(fig, "GridSize", rt::Value(-gridsize(fig)));
    updategridpw(fig);
  } else if (tag == "preG") {
    const std::optional<double> v = rt::firstfinite(hg::get_string(obj, "Label"));
    // A preset is positive, so choosing one also shows a hidden grid.
    if (v) hg::setappdata(fig, "GridSize", rt::Value(*v / 100));
    updategridpw(fig);
  } else if (tag == "update") {
    updateselectedobject(appnumber(fig, "handleObject"), "windows", windowrecords(fig),
                         appnumber(fig, "gnomara"));
  } else if (tag == "Rwindow" || tag == "Cwindow") {
    unselectwindows(fig);
    addwindow(fig, rt::Value(tag == "Rwindow" ? "rectangle" : "circle"));
  }
  updatebuttonspw(fig);
}

// The offset of the pointer since the last step, the pointer then being the last point.
std::array<double, 2> step(hg::Handle fig, std::array<double, 2>& p) {
  // "lastcp" is not advanced here but by the callers, so that movecp can refuse a step without
  // losing its displacement.
  p = pointer(fig, true);
  const rt::Value last = getappdata1(fig, "lastcp");
  return {p[0] - last[0], p[1] - last[1]};
}

void movepw() {
  const hg::Handle fig = hg::gcf();
  const hg::Handle ax = faceaxes(fig);
  // The points are not moved along with the window, so they are hidden until endmovepw replaces
  // them.
  hg::set(hg::findobj(ax, {{"Tag", rt::Value("controlpoint")}}), "Visible", rt::Value("off"));
  const hg::Handle h = hg::gco();
  if (!hg::ishandle(h) || hg::get_string(h, "Tag") != "window") return;
  std::array<double, 2> p{};
  const auto d = step(fig, p);
  hg::setappdata(fig, "lastcp", rt::Value::row({p[0], p[1]}));
  rt::Matrix v = rt::Matrix::from_value(hg::get(h, "Vertices"));
  // Only the drawn vertices change during the drag; the record keeps the old position until
  // endmovepw.
  for (std::size_t i = 0; i < v.rows; ++i) v(i, 0) += d[0], v(i, 1) += d[1];
  hg::set(h, "Vertices", std::move(v).to_value());
}

void endmovepw() {
  const hg::Handle fig = hg::gcf();
  const hg::Handle h = hg::gco();
  if (hg::ishandle(h) && hg::get_string(h, "Tag") == "window") {
    const auto [Lp, Hp] = facesize(faceaxes(fig));
    const Points o = outlineof(h);
    // Turns the dragged outline back into a record; without this the move would be missing from
    // the list given to the panel.
    hg::set(h, "UserData", movedwindow(hg::get(h, "UserData"), o.x, o.y, Lp, Hp));
  }
  // Read before unselectwindows empties it; selecting again then puts fresh control points on the
  // moved outline.
  const rt::Value sel = hg::getappdata(fig, "SelectedWindow");
  unselectwindows(fig);
  if (sel.numel() == 1 && hg::ishandle(sel.scalar())) selectwindow(fig, sel.scalar());
}

void movecp() {
  const hg::Handle fig = hg::gcf();
  const hg::Handle ax = faceaxes(fig);
  const rt::Value sel = hg::getappdata(fig, "SelectedWindow");
  const hg::Handle cp = hg::gco();
  if (sel.numel() != 1 || !hg::ishandle(sel.scalar()) || !hg::ishandle(cp)) return;
  const hg::Handle hs = sel.scalar();
  const std::vector<hg::Handle> cps = oldestfirst(ax, "controlpoint");
  const auto it = std::find(cps.begin(), cps.end(), cp);
  if (it == cps.end()) return;
  // The place in creation order, counted from 1, is the side number: 1 bottom, 2 right, 3 top, 4
  // left.
  const int k = static_cast<int>(it - cps.begin()) + 1;
  const auto [Lp, Hp] = facesize(ax);
  std::array<double, 2> p{};
  const auto d = step(fig, p);
  const std::optional<rt::Value> r =
      sidedwindow(hg::get(hs, "UserData"), k, p[0], p[1], d[0], d[1], Lp, Hp);
  if (!r) return;  // the opening would fall below its least size: this step is refused
  // Advanced only for an accepted step. After a refusal the next displacement still counts from
  // the last accepted point, so the size stays in step with the pointer.
  hg::setappdata(fig, "lastcp", rt::Value::row({p[0], p[1]}));
  hg::set(cp, {{"XData", p[0]}, {"YData", p[1]}});
  // Record and outline change together at each step, unlike in movepw, so endmovecp has no record
  // to work out.
  hg::set(hs, "UserData", *r);
  setoutline(hs, windowposition(*r, Lp, Hp).outline);
  const std::array<double, 2> size = windowsize(*r);
  // Rounded to two decimals for display only: 1.234 shows as 1.23 while the record keeps its full
  // value.
  hg::set(tagged(fig, "indicateur1"), "String", rt::num2str(rt::num::round(100 * size[0]) / 100));
  hg::set(tagged(fig, "indicateur2"), "String", rt::num2str(rt::num::round(100 * size[1]) / 100));
}

void endmovecp() {
  const hg::Handle fig = hg::gcf();
  const rt::Value sel = hg::getappdata(fig, "SelectedWindow");
  unselectwindows(fig);
  // Selecting again puts all four control points at the middles of the resized edges; during the
  // drag only the held one followed.
  if (sel.numel() == 1 && hg::ishandle(sel.scalar())) selectwindow(fig, sel.scalar());
  hg::set(tagged(fig, "indicateur1"), "String", "--");
  hg::set(tagged(fig, "indicateur2"), "String", "--");
}

}  // namespace

void setcontroldefaults(hg::Handle fig) {
  hg::set(fig, {{"DefaultUIControlHorizontalAlignment", "left"},
                {"DefaultUIControlHitTest", "on"},
                {"DefaultUIControlFontName", "arial"},
                {"DefaultUIControlFontSize", 8.0},
                {"DefaultUIControlFontAngle", "normal"},
                {"DefaultUIControlFontWeight", "light"},
                {"DefaultUIControlForeGroundColor", "k"},
                {"DefaultUIControlBackGroundColor",
                 rt::Value::row({212.0 / 255, 208.0 / 255, 200.0 / 255})},
                {"DefaultUIControlInterruptible", "off"},
                {"DefaultUIControlBusyAction", "cancel"}});
}

double firstgridspacing(double Lp, double Hp) {
  const double m = std::min(Lp, Hp);
  for (double g : {0.1, 0.05, 0.025, 0.0125})
    if (g < m) return g;
  return m / 10;
}

std::array<double, 2> snaptogrid(double x, double y, double g) {
  if (!(g > 0)) return {x, y};
  // With g = 0.1 the point (0.26, 0.31) becomes (0.3, 0.3).
  return {g * rt::num::round(x / g), g * rt::num::round(y / g)};
}

rt::Value movedwindow(const rt::Value& record, const std::vector<double>& X,
                      const std::vector<double>& Y, double Lp, double Hp) {
  rt::Value r = record;
  std::vector<double> pos = r.field("position").to_doubles();
  double left, bottom, right, top;
  if (iscirclewindow(r)) {
    const double R = r.field("radius").scalar();
    // The mean of the points is the centre only because they are spread evenly around it; a
    // repeated closing point would shift it.
    double xc = 0, yc = 0;
    for (double v : X) xc += v / static_cast<double>(X.size());
    for (double v : Y) yc += v / static_cast<double>(Y.size());
    left = xc - R, right = xc + R, bottom = yc - R, top = yc + R;
  } else {
    // Relies on the outline's order: point 0 is bottom left, point 1 bottom right, and point 2
    // lies on the top edge.
    left = X[0], right = X[1], bottom = Y[0], top = Y[2];
  }
  // A NaN left distance means the window hangs on the right edge: on a face 4 wide, a right side
  // at 3.5 gives 0.5. Otherwise the left distance is renewed and the right one cleared, even if
  // both were set. Bottom and top work alike below.
  if (std::isnan(pos[0]))
    pos[1] = Lp - right;
  else
    pos[0] = left, pos[1] = kNaN;
  if (std::isnan(pos[2]))
    pos[3] = Hp - top;
  else
    pos[2] = bottom, pos[3] = kNaN;
  r.set_field("position", rt::Value::row(pos));
  return r;
}

std::optional<rt::Value> sidedwindow(const rt::Value& record, int k, double x, double y, double dx,
                                     double dy, double Lp, double Hp) {
  rt::Value r = record;
  std::vector<double> pos = r.field("position").to_doubles();
  double L = r.field("L").scalar(), H = r.field("H").scalar();
  // The moved side takes its new distance from the face edge, and the size changes by the
  // displacement. On a face 4 wide, pulling side 2 by 0.2 to x = 1.7 turns L = 1 into 1.2 and the
  // right distance into 2.3; pulling side 4 by 0.2 gives L = 0.8. The opposite distance is left
  // alone, so both may be set afterwards.
  switch (k) {
    case 1:
      pos[2] = y, H -= dy;
      break;
    case 3:
      pos[3] = Hp - y, H += dy;
      break;
    case 2:
      pos[1] = Lp - x, L += dx;
      break;
    case 4:
      pos[0] = x, L -= dx;
      break;
    default:
      return std::nullopt;
  }
  // Written as negated comparisons so that NaN is refused too; a size exactly at the least value
  // is accepted.
  if (!(L >= kLeastWindowSize) || !(H >= kLeastWindowSize)) return std::nullopt;
  r.set_field("position", rt::Value::row(pos));
  r.set_field("L", rt::Value(L));
  r.set_field("H", rt::Value(H));
  return r;
}

void panelwindows(const std::string& action) {
  // Handled before the tag test, because at this point the current figure is the main window, not
  // the editor.
  if (action == "init") {
    initpw();
    return;
  }
  const hg::Handle fig = hg::gcf();
  // The handlers below take gcf for the editor and read its application data, so a call arriving
  // while another figure is current must stop here.
  if (hg::get_string(fig, "Tag") != "PanelWindows") return;
  if (action == "set")
    setpw();
  else if (action == "end")
    endpw(fig);
  else if (action == "move")
    movepw();
  else if (action == "endmove")
    endmovepw();
  else if (action == "moveCP")
    movecp();
  else if (action == "endmoveCP")
    endmovecp();
}

}  // namespace gn
