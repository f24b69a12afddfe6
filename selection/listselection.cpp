/*
 * Runs a modal window in which scene objects are moved between a list of available and a list of
 * selected ones, then acted upon. The window's application data is the shared state: a callback
 * reads it into a SelectionList, changes that, writes it back, and UpdateLSE redraws the controls
 * and the 3D preview from it. InitLSE builds the window and waits until it closes; meanwhile
 * callbacks arrive as words through the "listselection" dispatcher. Names, types, selection flags,
 * object handles and preview copies are parallel lists in one order, so an index found in one
 * holds in the others. Work on the scene itself goes through a table of replaceable functions.
 */
#include "selection/listselection.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "config/paths.hpp"
#include "maps/masks.hpp"
#include "maps/sceneupdate.hpp"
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
#include "platform/runtime/format.hpp"
#include "scene/objectkinds.hpp"
#include "selection/multicopy.hpp"
#include "selection/selectionwindow.hpp"
#include "ui/appdata.hpp"
#include "ui/buttonframes.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "ui/inputdialog.hpp"
#include "ui/axesfit.hpp"
#include "ui/modalwindow.hpp"
#include "view3d/viewdragstart.hpp"
#include "views/planaxes.hpp"

namespace gn {

namespace {

// One table for the whole program, filled on first use with calls to the program's own functions.
// Since it is returned by reference, what set_selection_services replaces is seen by later calls.
SelectionServices& services() {
  static SelectionServices s = [] {
    SelectionServices d;
    d.updatemesh0 = [](hg::Handle f, const std::string& m) { updatemesh0(f, m); };
    d.updatemasks = [](hg::Handle f, const std::string& m) { updatemasks(f, m); };
    d.updateshadows = [](hg::Handle f, const std::string& m) { updateshadows(f, m); };
    d.updatescene = [](hg::Handle f) { updatescene(f); };
    // Does nothing until set_selection_services supplies a function, so ChangeNameLSE can call it
    // without testing for one.
    d.updateobjectsmenu = [](hg::Handle) {};
    d.unselectobject = [](hg::Handle f) { unselectobject(f); };
    d.setmodeobject = [](hg::Handle h, hg::Handle) { setmodeobject(h); };
    d.updateselectedobject = [](hg::Handle h, const std::string& m, const rt::Value& v,
                                hg::Handle f) { updateselectedobject(h, m, v, f); };
    d.deleteobjects = [](const std::vector<hg::Handle>& hs, hg::Handle f) { deleteobjects(hs, f); };
    d.focusplan = [](hg::Handle f, const std::vector<hg::Handle>& hh) { focuson2d(f, hh); };
    d.mcopy = [](const rt::Value& h, hg::Handle f) { mcopy(h, f); };
    return d;
  }();
  return s;
}

rt::Value texts(const std::vector<std::string>& items) {
  return rt::Value::cellstr(items);
}

// A value that is not text gives "", so an object without a name or type still gets an entry and
// the parallel lists keep their length.
std::string text(const rt::Value& v) {
  return v.is_char() ? v.str() : std::string();
}

// A value that is not a list gives no items; readselection then sizes the selection flags to zero
// as well.
std::vector<std::string> textsof(const rt::Value& v) {
  return v.is_cell() ? v.cellstr_items() : std::vector<std::string>{};
}

// The 1-based highlighted positions of a list box.
std::vector<std::size_t> highlights(hg::Handle list) {
  std::vector<std::size_t> out;
  const rt::Value v = hg::get(list, "Value");
  // An empty or non-numeric Value means no highlight. Positions below 1 are dropped because
  // callers subtract 1 to index a vector.
  if (v.is_numeric())
    for (double d : v.to_doubles())
      if (d >= 1) out.push_back(static_cast<std::size_t>(d));
  return out;
}

// The listed objects at the highlighted positions of a list showing `shown`.
std::vector<std::size_t> highlighted(hg::Handle list, const std::vector<std::size_t>& shown) {
  // Turns positions in the displayed list into indices of the full object list: with shown = {2,
  // 5, 7}, highlights 1 and 3 give {2, 7}. Positions past the end of shown are dropped.
  std::vector<std::size_t> out;
  for (std::size_t p : highlights(list))
    if (p <= shown.size()) out.push_back(shown[p - 1]);
  return out;
}

// Application data copied from the main window to this one by InitLSE before the window is shown.
const std::array<const char*, 6> kNavigationKeys = {"PointerRZM",  "PointerLift",
                                                    "PointerZoom", "OldSelectionType",
                                                    "CameraMode",  "CurrentFunction"};

rt::Value greyed(const rt::Value& picture) {
  if (!picture.is_numeric() || picture.dims().size() < 3) return picture;
  rt::Value out = picture;
  const std::size_t plane = picture.dims()[0] * picture.dims()[1];
  for (std::size_t i = 0; i < plane; ++i) {
    const double m = (picture[i] + picture[i + plane] + picture[i + 2 * plane]) / 3;
    for (std::size_t c = 0; c < 3; ++c) out.set(i + c * plane, m);
  }
  return out;
}

// Columns 6 to 10 of a 16 x 16 x 3 picture.
rt::Value narrowed(const rt::Value& picture) {
  // Anything that is not a picture at least 10 columns wide is returned as it is, which keeps the
  // reads below within bounds.
  if (!picture.is_numeric() || picture.dims().size() < 3 || picture.dims()[1] < 10) return picture;
  const std::size_t rows = picture.dims()[0], cols = picture.dims()[1];
  std::vector<double> v;
  // Rows vary fastest, then columns, then colour planes: the column-major order in which the
  // 5-column array is filled.
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t j = 5; j < 10; ++j)
      for (std::size_t i = 0; i < rows; ++i) v.push_back(picture[i + j * rows + c * rows * cols]);
  return rt::Value::array({rows, 5, 3}, v);
}

// For each kind toggle: its tag, the end of its icon's name and the words of its tooltip. Row k is
// paired with istype[k], which UpdateLSE pairs with kListKinds[k], so the two tables must keep the
// same order.
const std::array<std::array<const char*, 3>, 9> kToggleWords = {{
    {"Hpanel", "horizontal_panel", "horizontal panels"},
    {"Vpanel", "vertical_panel", "vertical panels"},
    {"Prism", "prism", "prisms"},
    {"STL", "STLmodel", "STL models"},
    {"Spanel", "solar_panel", "Solar panels"},
    {"Hmesh", "hmesh", "horizontal meshes"},
    {"Vmesh", "vmesh", "vertical meshes"},
    {"Smesh", "smesh", "solid meshes"},
    {"Image", "background", "images"},
}};

// Adds exactly one entry to copies per call, NaN for an object without a 3D patch, so that copies
// stays aligned with the object list.
void previewcopy(hg::Handle fig, hg::Handle ax, hg::Handle h3, const std::string& type,
                 std::vector<double>& copies) {
  if (!hg::ishandle(h3)) {
    copies.push_back(std::nan(""));
    return;
  }
  const hg::Handle c = hg::copyobj(h3, ax);
  // Meshes are previewed as black edges without faces, and the colour data carried over from the
  // original is cleared.
  if (type == "Hmesh" || type == "Vmesh" || type == "Smesh")
    hg::set(c, {{"FaceColor", "none"},
                {"EdgeColor", "k"},
                {"CData", rt::Value()},
                {"FaceVertexCData", rt::Value()}});
  // The original's tag and press callback must not stay on the copy: a press here has to reach
  // UnselectLSE, which needs HitTest on. The copy starts visible because the axes are fitted round
  // it before InitLSE hides it.
  hg::set(c, {{"Visible", "on"},
              {"Tag", "none"},
              {"ButtonDownFcn", "listselection('unselect')"},
              {"HitTest", "on"}});
  (void)fig;
  copies.push_back(c);
}

void cameramodes(hg::Handle ax, const char* mode) {
  hg::set(
      ax,
      {{"CameraViewAngleMode", mode}, {"CameraPositionMode", mode}, {"CameraTargetMode", mode}});
}

// Automatic modes let the camera fit the present contents, drawnow makes that happen, and manual
// modes then freeze the result. Without the freeze the view would jump as copies are shown and
// hidden.
void reframe(hg::Handle ax) {
  cameramodes(ax, "auto");
  hg::drawnow();
  cameramodes(ax, "manual");
}

// The axes lie to the right of the controls, outside the window at its first width. With Lfig =
// 200 they span 200 to 600, and the "show_selection" button widens the window from 200 to 600 to
// uncover them.
hg::Handle buildpreview(hg::Handle fig, double Lfig, double Hfig) {
  const hg::Handle ax = hg::axes(fig, {{"Units", "pixels"},
                                       {"Position", rt::Value::row({Lfig, 0, 2 * Lfig, Hfig})},
                                       {"Tag", "axes3D"},
                                       {"NextPlot", "add"},
                                       {"XTick", rt::Value()},
                                       {"YTick", rt::Value()},
                                       {"ZTick", rt::Value()},
                                       {"Visible", "off"},
                                       {"HitTest", "off"},
                                       {"XColor", "w"},
                                       {"YColor", "w"},
                                       {"ZColor", "w"},
                                       {"DataAspectRatio", rt::Value::row({1, 1, 1})}});
  hg::set(ax, "View", rt::Value::row({-37.5, 30}));
  // Two dim lights at infinity, at azimuths 45 and -45 and 45 degrees high; camlight creates each
  // one and lightangle then gives it its direction.
  for (double az : {45.0, -45.0}) {
    const hg::Handle l = hg::camlight(ax, "left");
    hg::set(l,
            {{"Tag", "lightA"}, {"Style", "infinite"}, {"Color", rt::Value::row({0.3, 0.3, 0.3})}});
    hg::lightangle(l, az, 45);
  }
  return ax;
}

// Draws a square at z = 0, centred on the axes limits, its side the larger of the two extents.
// Limits 0 to 10 in x and 0 to 4 in y give centre (5, 2) and dd = 5, hence x from 0 to 10 and y
// from -3 to 7. The limits must already fit the copies, and need fitting again afterwards to take
// in the plate.
void groundplate(hg::Handle ax) {
  const rt::Value xl = hg::get(ax, "XLim"), yl = hg::get(ax, "YLim");
  const double x0 = (xl[0] + xl[1]) / 2, y0 = (yl[0] + yl[1]) / 2;
  const double dd = 0.5 * std::max(xl[1] - xl[0], yl[1] - yl[0]);
  hg::patch(ax, {{"XData", rt::Value::column({x0 - dd, x0 + dd, x0 + dd, x0 - dd})},
                 {"YData", rt::Value::column({y0 - dd, y0 - dd, y0 + dd, y0 + dd})},
                 {"ZData", rt::Value::column({0, 0, 0, 0})},
                 {"FaceColor", "w"},
                 {"EdgeColor", "k"},
                 {"HitTest", "off"},
                 {"FaceLighting", "none"}});
}

// The controls share one callback, so the tag is what tells SetLSE which was used; it is also the
// name by which selectioncontrol finds the control.
void dress(hg::Handle h, const char* tag, const char* tooltip) {
  hg::set(h, {{"Tag", tag}, {"TooltipString", tooltip}, {"Callback", kListSelectionCallback}});
}

// Opens the window on the given object handles, or on the main window's 2D objects when none are
// given, and returns once it is closed. The current figure must be the main window at the call.
// Without an icon library or without objects it returns before creating a window.
void InitLSE(const std::optional<rt::Value>& given) {
  register_listselection();
  // Taken before the new window is made, as creating a figure changes which one is current.
  const hg::Handle hfig = hg::gcf();
  const std::array<double, 3> bg = param_windowsbackgroundcolor();
  const rt::Value colour = rt::Value::row({bg[0], bg[1], bg[2]});
  const rt::Value library = loadiconlibrary();
  if (!library.is_struct()) return;

  std::vector<hg::Handle> objects = hg::handles_of(given ? *given : listobjects2d(hfig));
  if (objects.empty()) return;
  std::erase_if(objects, [](hg::Handle h) {
    return !hg::ishandle(h) || hg::get_string(h, "Tag") == "ValueAtPoint";
  });
  // The object being edited has its triangles out of the scene set: ending its edit first
  // keeps the actions here from adding them a second time.
  services().unselectobject(hfig);
  // Tested a second time because ending the edit may have deleted some of the handles gathered
  // above.
  std::erase_if(objects, [](hg::Handle h) { return !hg::ishandle(h); });

  std::vector<std::string> names, types;
  std::vector<hg::Handle> hobj3;
  for (hg::Handle h : objects) {
    // These three lists grow together, one entry per object; a missing 3D handle becomes NaN
    // rather than being skipped.
    types.push_back(text(hg::getappdata(h, "type")));
    names.push_back(text(hg::getappdata(h, "nom")));
    const rt::Value h3 = hg::getappdata(h, "handle3D");
    hobj3.push_back(h3.numel() == 1 ? h3.scalar() : std::nan(""));
  }
  SelectionList list(names, types);

  // The size given here is provisional: the window is resized once the button groups have been
  // measured.
  const hg::Handle fig = modalwindow(
      "Select objects", "ListSelection", 200, 265, colour,
      {{"IntegerHandle", "off"}, {"Renderer", "opengl"}, {"KeyPressFcn", kListSelectionCallback}});
  hg::set(fig, dialog_control_defaults(colour, 8, "cancel"));

  const ButtonFrameSpacing sp = param_buttonframe();
  const std::string O10 = c79(10);
  // The slider only reserves room for the kind toggles and is deleted when they are placed. Its
  // text counts nine buttons of 20 pixels and eight gaps, so a gap of 4 gives 212.
  const rt::Value stylesA = rt::Value::cell_row({rt::Value("slider"), rt::Value("edit")});
  const rt::Value stringsA =
      rt::Value::cell_row({rt::Value(rt::num2str(20 * 9 + sp.espab * 8)), rt::Value(O10)});
  const rt::Value stylesList = rt::Value::cell_row({rt::Value("listbox150")});
  const rt::Value stringsList = rt::Value::cell_row({rt::Value(O10)});
  const rt::Value stylesC = rt::Value::cell_row({rt::Value("slider")});
  const rt::Value stringsC = rt::Value::cell_row({rt::Value(rt::num2str(100 + 4 * sp.espab))});
  rt::Value stylesR = rt::Value::cell(2, 6), stringsR = rt::Value::cell(2, 6);
  const std::array<std::array<const char*, 6>, 2> rstyles = {
      {{"checkbox", "checkbox", "checkbox", "pushbutton", "pushbutton", ""},
       {"pushbutton", "pushbutton", "pushbutton", "pushbutton", "pushbutton", "pushbutton"}}};
  const std::array<std::array<const char*, 6>, 2> rtexts = {
      {{"active", "view2D", "view3D", "focus2D", "focus3D", ""},
       {"color", "colormap", "mesh", "STL", "copy", "delete"}}};
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t c = 0; c < 6; ++c) {
      // Cells are numbered down the columns, so with two rows the element at row 1, column 3 is 1
      // + 2 * 3 = 7. An empty style leaves the last place of the first row without a control.
      stylesR.set_cell(r + 2 * c,
                       rstyles[r][c][0] ? rt::Value(rstyles[r][c]) : rt::Value::empty_string());
      stringsR.set_cell(r + 2 * c, rt::Value(rtexts[r][c]));
    }
  const FrameSize A = measurebuttongroup(fig, "filters", stylesA, stringsA);
  const FrameSize B = measurebuttongroup(fig, "objects", stylesList, stringsList);
  const FrameSize C = measurebuttongroup(fig, "selection", stylesC, stringsC);
  const FrameSize D = measurebuttongroup(fig, "selected", stylesList, stringsList);
  const FrameSize R = measurebuttongroup(fig, "actions", stylesR, stringsR);
  // The groups are stacked, so the window is as wide as the widest and as high as their sum.
  const double Lfig = std::max({A.Ltot, B.Ltot, C.Ltot, D.Ltot, R.Ltot});
  const double Hfig = A.Htot + B.Htot + C.Htot + D.Htot + R.Htot;
  hg::set(fig, "Position", rt::Value::row({1, 1, Lfig, Hfig}));
  // A backing frame whose border has the window's colour; at twice the window's height, its top
  // edge falls outside.
  hg::uicontrol(fig, {{"Style", "frame"},
                      {"Position", rt::Value::row({0, 0, Lfig, 2 * Hfig})},
                      {"ForegroundColor", colour}});

  const hg::Handle ax = buildpreview(fig, Lfig, Hfig);
  std::vector<double> copies;
  // Follows the order of objects, which makes copies[i] the preview of objects[i].
  for (std::size_t i = 0; i < objects.size(); ++i) previewcopy(fig, ax, hobj3[i], types[i], copies);
  // The fit and the framing are done while the copies are all visible, so the view holds the whole
  // set whichever objects are shown later. The second fit takes in the ground plate, and the
  // copies are hidden only after it.
  axistight(ax);
  reframe(ax);
  groundplate(ax);
  axistight(ax);
  for (double c : copies)
    if (hg::ishandle(c)) hg::set(c, "Visible", "off");

  // The groups from the bottom up.
  const GroupHandles gR = buildbuttongroup(fig, 0, R.Htot, "actions", stylesR, stringsR, 0);
  // Same layout as the button texts above, but these words select the action: the button labelled
  // "STL" carries the tag "export".
  const std::array<std::array<const char*, 6>, 2> rtags = {
      {{"active", "view2D", "view3D", "focus2D", "focus3D", ""},
       {"color", "colormap", "mesh", "export", "copy", "delete"}}};
  const std::array<std::array<const char*, 6>, 2> rtips = {
      {{"Selected objects active/inactive", "Hide/show selected objects in 2D view",
        "Hide/show selected objects in 3D view", "Focus on selected objects in 2D view",
        "Focus on selected objects in 3D view", ""},
       {"Selected objects color", "Colorize selected objects whithin a colormap",
        "Mesh selected objects", "Export selected objects to STL model", "Copy selected objects",
        "Delete selected objects"}}};
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t c = 0; c < 6; ++c) {
      const double h = gR.hbut.at(r, c);
      if (rtags[r][c][0] && hg::ishandle(h)) dress(h, rtags[r][c], rtips[r][c]);
    }

  // The lists fill the width left between the frame and button margins on both sides: with espaf =
  // 5, espab = 3 and Lfig = 300, they start at 8 and are 284 wide.
  const double xl = sp.espaf + sp.espab, wl = Lfig - 2 * (sp.espaf + sp.espab);
  auto placelist = [&](double y0, double Htot, const char* title, const char* tag,
                       const char* tip) {
    const GroupHandles g = buildbuttongroup(fig, y0, Htot, title, stylesList, stringsList, 0);
    const hg::Handle l = g.hbut.at(0, 0);
    const hg::Rect p = hg::pixel_position(l);
    hg::set_pixel_position(l, {xl, p[1], wl, p[3]});
    dress(l, tag, tip);
    // A list box accepts several highlighted items only when Max exceeds Min by more than 1.
    hg::set(l, {{"Min", 1.0}, {"Max", 100.0}, {"Value", 1.0}, {"BackgroundColor", "w"}});
  };
  placelist(R.Htot, D.Htot, "selected", "selected", "Selected objects");

  const GroupHandles gC =
      buildbuttongroup(fig, R.Htot + D.Htot, C.Htot, "selection", stylesC, stringsC, 0);
  {
    // The placeholder slider has done its work once the group is laid out: its position is read,
    // it is deleted, and the 20-pixel buttons are centred on its mid-height.
    const hg::Handle ph = gC.hbut.at(0, 0);
    const hg::Rect p = hg::pixel_position(ph);
    hg::delete_object(ph);
    const double y = p[1] + p[3] / 2 - 10;
    const std::array<std::array<const char*, 3>, 4> arrows = {{
        {"add_all", "icon16_2flechesbas", "Add all items to selection"},
        {"add", "icon16_1flechebas", "Add highlighted items to selection"},
        {"remove1", "icon16_1flechehaut", "Remove highlighted items from selection"},
        {"remove_all", "icon16_2flecheshaut", "Remove all items from selection"},
    }};
    // Two pairs of buttons, centred on one quarter and three quarters of the width. With Lfig =
    // 400 and espab = 4 the left edges are 78, 102, 278 and 302, so the first pair spans 78 to 122
    // around 100.
    const std::array<double, 4> xs = {Lfig / 4 - sp.espab / 2 - 20, Lfig / 4 + sp.espab / 2,
                                      3 * Lfig / 4 - sp.espab / 2 - 20,
                                      3 * Lfig / 4 + sp.espab / 2};
    for (std::size_t k = 0; k < 4; ++k) {
      const hg::Handle b = hg::uicontrol(
          fig,
          {{"Style", "pushbutton"},
           {"Position", rt::Value::row({xs[k], y, 20, 20})},
           {"CData", library.has_field(arrows[k][1]) ? library.field(arrows[k][1]) : rt::Value()}});
      dress(b, arrows[k][0], arrows[k][2]);
    }
    const hg::Handle show = hg::uicontrol(
        fig,
        {{"Style", "pushbutton"}, {"Position", rt::Value::row({Lfig - sp.espaf - 10, y, 8, 20})}});
    dress(show, "show_selection", "Hide/show selection");
    const auto icon = [&](const char* n) {
      return library.has_field(n) ? narrowed(library.field(n)) : rt::Value();
    };
    // Both arrows are kept on the button itself, where UpdateLSE picks the one that suits the
    // state of the preview.
    hg::setappdata(show, "Aright", icon("icon16_extend_arrow_right"));
    hg::setappdata(show, "Aleft", icon("icon16_extend_arrow_left"));
    hg::set(show, "CData", hg::getappdata(show, "Aright"));
  }
  placelist(R.Htot + D.Htot + C.Htot, B.Htot, "objects", "objects", "Available objects");

  const GroupHandles gA = buildbuttongroup(fig, R.Htot + D.Htot + C.Htot + B.Htot, A.Htot,
                                           "filters", stylesA, stringsA, 0);
  dress(gA.hbut.at(0, 1), "filter", "Filter objects by name (ex: build*)");
  {
    const hg::Handle ph = gA.hbut.at(0, 0);
    const hg::Rect p = hg::pixel_position(ph);
    hg::delete_object(ph);
    for (std::size_t k = 0; k < kToggleWords.size(); ++k) {
      const std::string iconname = rt::sprintf("icon16_%s", {rt::Value(kToggleWords[k][1])});
      rt::Value picture = library.has_field(iconname) ? library.field(iconname) : rt::Value();
      // A kind that no listed object has gets a grey icon and a disabled toggle.
      if (!list.istype[k]) picture = greyed(picture);
      const hg::Handle t = hg::uicontrol(
          fig, {{"Style", "togglebutton"},
                {"Position", rt::Value::row({p[0] + static_cast<double>(k) * (20 + sp.espab),
                                             p[1] + p[3] / 2 - 10, 20, 20})},
                {"CData", picture},
                {"Enable", list.istype[k] ? "on" : "off"}});
      dress(t, kToggleWords[k][0], "");
      hg::set(t, "TooltipString",
              rt::sprintf("Select/unselect %s", {rt::Value(kToggleWords[k][2])}));
    }
  }

  // Collected by tag, so the controls must all have been created and dressed before this line.
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "handleGnomara", rt::Value(hfig));
  hg::setappdata(fig, "axes3D", rt::Value(ax));
  // hobj, hobj3 and hobj33 hold the objects, their 3D patches and the preview copies in the order
  // of the names; reordering one alone would make actions hit the wrong object.
  hg::setappdata(fig, "hobj", hg::handles_value(objects));
  hg::setappdata(fig, "hobj3", rt::Value::column(hobj3));
  hg::setappdata(fig, "hobj33", rt::Value::column(copies));
  hg::setappdata(fig, "filter", rt::Value::empty_string());
  std::vector<rt::Value> kinds;
  for (const char* k : kListKinds) kinds.emplace_back(k);
  hg::setappdata(fig, "ObjType", rt::Value::cell_row(kinds));
  // Has to come before UpdateLSE, which reads the selection back from the window.
  writeselection(fig, list);
  hg::setappdata(fig, "show_selection", rt::Value(0.0));
  copyappdata(hfig, fig, {kNavigationKeys.begin(), kNavigationKeys.end()});
  UpdateLSE(fig);
  seticonfile(fig, "selectionliste.ico");
  hg::set(fig, {{"Position", rt::Value::row({1, 1, Lfig, Hfig})},
                {"WindowButtonDownFcn", "listselection('StartRZM')"},
                {"Visible", "on"}});
  // Blocks until the window is deleted; its callbacks run during the wait.
  hg::waitfor(fig);
}

void showcopies(const std::vector<hg::Handle>& copies, const std::vector<std::size_t>& which,
                double alpha) {
  // Objects without a preview copy are passed over. UpdateLSE uses opacity 1 for selected objects
  // and 0.2 for those merely highlighted.
  for (std::size_t i : which)
    if (i < copies.size() && hg::ishandle(copies[i]))
      hg::set(copies[i], {{"Visible", "on"}, {"FaceAlpha", alpha}, {"EdgeAlpha", alpha}});
}

// --- the list actions --------------------------------------------------------------------

// The listbox's highlight becomes its first visible item.
void highlighttop(hg::Handle list) {
  // Items just added leave the available list, so the old positions would point at other objects.
  hg::set(list, "Value", hg::get(list, "ListboxTop"));
}

// Returns false when the tag belongs to none of the list controls, which lets SetLSE try the
// object actions. refresh is set to false where the window needs no redraw from the caller.
bool listaction(hg::Handle fig, hg::Handle obj, const std::string& tag, bool& refresh) {
  SelectionList L = readselection(fig);
  const hg::Handle objects = selectioncontrol(fig, "objects");
  const hg::Handle selected = selectioncontrol(fig, "selected");
  const std::string type = rt::lower(hg::get_string(fig, "SelectionType"));
  refresh = true;
  if (tag == "add_all") {
    L.addall();
    hg::set(objects, "Value", 1.0);
  } else if (tag == "add") {
    const std::vector<std::size_t> shown = L.available();
    if (!shown.empty() && !highlights(objects).empty()) {
      L.set(highlighted(objects, shown), 1);
      highlighttop(objects);
    }
  } else if (tag == "objects") {
    const rt::Value mods = hg::get(fig, "CurrentModifier");
    const std::string mod =
        mods.is_cell() && mods.numel() > 0 ? text(mods.cell_at(0)) : std::string();
    const std::vector<std::size_t> shown = L.available();
    // With Alt held, a click renames the item. ChangeNameLSE writes the record itself, so this
    // branch must return before the final writeselection, which would put the old name back from
    // L.
    if ((type == "normal" || type == "alt") && mod == "alt") {
      ChangeNameLSE(fig);
      refresh = false;
      return true;
    }
    // A double click ("open") adds the highlighted items. A plain click changes no flag but still
    // asks for a redraw, which shows the newly highlighted objects faintly in the preview; other
    // clicks are ignored.
    if (type == "open" && !shown.empty()) {
      L.set(highlighted(objects, shown), 1);
      highlighttop(objects);
    } else if (type != "normal") {
      refresh = false;
      return true;
    }
  } else if (tag == "selected") {
    const std::vector<std::size_t> shown = L.selected();
    // Only a double click on a non-empty list removes items; a single click just moves the
    // highlight.
    if (type != "open" || shown.empty()) {
      refresh = false;
      return true;
    }
    L.set(highlighted(selected, shown), 0);
  } else if (tag == "remove1") {
    const std::vector<std::size_t> shown = L.selected();
    if (!shown.empty()) L.set(highlighted(selected, shown), 0);
  } else if (tag == "remove_all") {
    L.removeall();
  } else if (tag == "filter") {
    L.filter = hg::get_string(obj, "String");
  } else if (tag == "show_selection") {
    // Switches between 0 and 1, and the width follows: 200 becomes 600 when the preview opens and
    // 200 again when it closes.
    const double show = 1 - appnumber(fig, "show_selection");
    hg::setappdata(fig, "show_selection", rt::Value(show));
    const hg::Rect p = hg::pixel_position(fig);
    hg::set_pixel_position(fig, {p[0], p[1], show == 1 ? 3 * p[2] : p[2] / 3, p[3]});
  } else if (!L.togglekind(tag)) {
    return false;
  }
  writeselection(fig, L);
  return true;
}

// Esc closes the window, which ends the wait in InitLSE; "5" frames the preview again and "r"
// renames the highlighted object.
void keypress(hg::Handle fig) {
  const std::string c = hg::get_string(fig, "CurrentCharacter");
  if (c.empty()) return;
  if (c[0] == 27) {
    hg::delete_object(fig);
  } else if (c == "5") {
    reframe(appnumber(fig, "axes3D"));
  } else if (c == "r") {
    ChangeNameLSE(fig);
  }
}

// Handles the "set" callback word. When the figure itself is the callback object, the event is a
// key press; otherwise the control's tag chooses the action.
void SetLSE() {
  const hg::Handle obj = hg::gcbo();
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(fig)) return;
  if (obj == fig) {
    keypress(fig);
    return;
  }
  const std::string tag = hg::get_string(obj, "Tag");
  if (hg::type_of(obj) == "uicontrol") {
    // Hiding and showing the control takes the keyboard focus off it, so that the next keys reach
    // the window.
    hg::set(obj, "Visible", "off");
    hg::set(obj, "Visible", "on");
  }
  bool refresh = false;
  // The list actions are tried first and the actions on selected objects only for a tag they do
  // not know; a tag unknown to both is printed.
  if (!listaction(fig, obj, tag, refresh) && !selectedobjectsaction(fig, tag, refresh)) {
    std::printf("%s\n", tag.c_str());
    return;
  }
  // The action may have closed the window, hence the second test of its handle.
  if (refresh && hg::ishandle(fig)) UpdateLSE(fig);
}

// Handles a press on a preview copy: a double click takes its object out of the selection, any
// other press starts the 3D navigation.
void UnselectLSE() {
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(fig)) return;
  if (rt::lower(hg::get_string(fig, "SelectionType")) != "open") {
    startrzm("3D");
    return;
  }
  const hg::Handle pressed = hg::gco();
  const std::vector<hg::Handle> copies = recordhandles(fig, "hobj33");
  SelectionList L = readselection(fig);
  // The position of the pressed copy is also its object's index in the selection. NaN entries
  // equal nothing, so objects without a copy never match.
  for (std::size_t i = 0; i < copies.size(); ++i)
    if (copies[i] == pressed && L.isel[i]) L.isel[i] = 0;
  writeselection(fig, L);
  UpdateLSE(fig);
}

}  // namespace

// Replaces only the functions that are set in s, so a caller may fill in just a few and leave the
// rest as they were.
void set_selection_services(SelectionServices s) {
  SelectionServices& d = services();
  if (s.updatemesh0) d.updatemesh0 = std::move(s.updatemesh0);
  if (s.updatemasks) d.updatemasks = std::move(s.updatemasks);
  if (s.updateshadows) d.updateshadows = std::move(s.updateshadows);
  if (s.updatescene) d.updatescene = std::move(s.updatescene);
  if (s.updateobjectsmenu) d.updateobjectsmenu = std::move(s.updateobjectsmenu);
  if (s.unselectobject) d.unselectobject = std::move(s.unselectobject);
  if (s.setmodeobject) d.setmodeobject = std::move(s.setmodeobject);
  if (s.updateselectedobject) d.updateselectedobject = std::move(s.updateselectedobject);
  if (s.deleteobjects) d.deleteobjects = std::move(s.deleteobjects);
  if (s.focusplan) d.focusplan = std::move(s.focusplan);
  if (s.mcopy) d.mcopy = std::move(s.mcopy);
}

const SelectionServices& selection_services() {
  return services();
}

// Rebuilds the selection from the window's application data. The result is a copy: changes are
// lost unless writeselection stores them.
SelectionList readselection(hg::Handle fig) {
  SelectionList L;
  L.names = textsof(getappdata1(fig, "names"));
  L.types = textsof(getappdata1(fig, "types"));
  for (double v : getappdata1(fig, "isel").to_doubles()) L.isel.push_back(v != 0);
  // Keeps one flag per name whatever length was stored; missing flags count as not selected.
  L.isel.resize(L.names.size(), 0);
  for (std::size_t k = 0; k < kListKinds.size(); ++k)
    L.kind[k] = appnumber(fig, kListKinds[k]) != 0;
  const std::vector<double> istype = getappdata1(fig, "istype").to_doubles();
  for (std::size_t k = 0; k < kListKinds.size() && k < istype.size(); ++k)
    L.istype[k] = istype[k] != 0;
  L.filter = text(getappdata1(fig, "filter"));
  return L;
}

// Stores what readselection reads, under the same keys. It touches no control, so UpdateLSE must
// follow for the change to be seen.
void writeselection(hg::Handle fig, const SelectionList& L) {
  for (std::size_t k = 0; k < kListKinds.size(); ++k)
    hg::setappdata(fig, kListKinds[k], rt::Value(static_cast<double>(L.kind[k])));
  std::vector<double> isel(L.isel.begin(), L.isel.end());
  hg::setappdata(fig, "isel", rt::Value::column(isel));
  hg::setappdata(fig, "names", texts(L.names));
  hg::setappdata(fig, "types", texts(L.types));
  hg::setappdata(fig, "istype",
                 rt::Value::row(std::vector<double>(L.istype.begin(), L.istype.end())));
  hg::setappdata(fig, "filter", L.filter.empty() ? rt::Value::empty_string() : rt::Value(L.filter));
}

// Handles are plain numbers here, so the NaN of an object without a 3D patch is kept and positions
// stay aligned.
std::vector<hg::Handle> recordhandles(hg::Handle fig, const char* key) {
  const std::vector<double> v = getappdata1(fig, key).to_doubles();
  return {v.begin(), v.end()};
}

hg::Handle selectioncontrol(hg::Handle fig, const char* tag) {
  return handleof(fig, tag);
}

// Redraws the lists, buttons and preview from the stored record without changing it. The copies
// are all hidden first, then the selected and highlighted ones are shown if the preview is open.
void UpdateLSE(hg::Handle fig) {
  const SelectionList L = readselection(fig);
  const std::vector<hg::Handle> hobj = recordhandles(fig, "hobj");
  const std::vector<hg::Handle> copies = recordhandles(fig, "hobj33");
  for (hg::Handle c : copies)
    if (hg::ishandle(c)) hg::set(c, "Visible", "off");
  const bool show = appnumber(fig, "show_selection") == 1;

  const std::vector<std::size_t> indsel = L.selected();
  std::vector<std::string> selnames;
  for (std::size_t i : indsel) selnames.push_back(L.names[i]);
  const hg::Handle sel = selectioncontrol(fig, "selected");
  const std::vector<std::size_t> hs = highlights(sel);
  // Keeps the first highlighted position unless the highlight now runs past the end, in which case
  // the last item is taken. With highlight 5 and four names left, v is 4; with highlights 2 and 3
  // it is 2; for an empty list it is 1.
  double v = 1;
  if (!hs.empty()) {
    const std::size_t top = *std::max_element(hs.begin(), hs.end());
    v = top > selnames.size() ? std::max<double>(1, static_cast<double>(selnames.size()))
                              : static_cast<double>(hs.front());
  }
  // Emptied with Value 1 before the new names go in, so the old highlight is never paired with a
  // shorter list.
  hg::set(sel, {{"String", rt::Value::empty_string()}, {"Value", 1.0}});
  hg::set(sel, {{"String", texts(selnames)}, {"Value", v}});

  std::array<double, 3> counts{};
  const std::array<const char*, 3> flags = {"active", "visible2D", "visible3D"};
  if (show) showcopies(copies, indsel, 1);
  for (std::size_t i : indsel)
    for (std::size_t k = 0; k < 3; ++k) {
      // An object deleted since the window opened gives an empty flag and is not counted.
      const rt::Value f = hg::ishandle(hobj[i]) ? hg::getappdata(hobj[i], flags[k]) : rt::Value();
      if (f.numel() == 1 && f.scalar() != 0) counts[k] += 1;
    }

  const hg::Handle showbutton = selectioncontrol(fig, "show_selection");
  hg::set(showbutton, "CData", hg::getappdata(showbutton, show ? "Aleft" : "Aright"));
  for (std::size_t k = 0; k < kListKinds.size(); ++k)
    hg::set(selectioncontrol(fig, kListKinds[k]), "Value",
            static_cast<double>(L.kind[k] * L.istype[k]));
  hg::set(selectioncontrol(fig, "filter"), "String", L.filter);

  const std::vector<std::size_t> avail = L.available();
  std::vector<std::string> availnames;
  for (std::size_t i : avail) availnames.push_back(L.names[i]);
  const hg::Handle objects = selectioncontrol(fig, "objects");
  // Highlights still within the shorter or filtered list are kept; if none remain, the first item
  // is highlighted.
  std::vector<double> keep;
  for (std::size_t p : highlights(objects))
    if (p <= availnames.size()) keep.push_back(static_cast<double>(p));
  if (keep.empty()) keep.push_back(1);
  // Read before the list is emptied, because the reset puts it back to 1 and the scroll position
  // would be lost.
  const rt::Value top = hg::get(objects, "ListboxTop");
  hg::set(objects, {{"String", rt::Value::empty_string()}, {"Value", 1.0}, {"ListboxTop", 1.0}});
  hg::set(objects,
          {{"String", texts(availnames)}, {"Value", rt::Value::row(keep)}, {"ListboxTop", top}});
  if (!avail.empty() && show) {
    std::vector<std::size_t> faint;
    // keep holds 1 even for an empty list, so positions are checked against avail before being
    // used as indices.
    for (double p : keep)
      if (p <= static_cast<double>(avail.size()))
        faint.push_back(avail[static_cast<std::size_t>(p) - 1]);
    showcopies(copies, faint, 0.2);
  }

  const double nsel = static_cast<double>(indsel.size());
  for (const char* tag : {"active", "view2D", "view3D", "focus2D", "focus3D", "color", "colormap",
                          "copy", "export", "delete", "mesh"})
    hg::set(selectioncontrol(fig, tag), "Enable", nsel == 0 ? "off" : "on");
  if (nsel > 0) {
    // Same order as flags above, so that counts[k] belongs to boxes[k].
    const std::array<const char*, 3> boxes = {"active", "view2D", "view3D"};
    for (std::size_t k = 0; k < 3; ++k) {
      const double n = counts[k];
      const hg::Handle box = selectioncontrol(fig, boxes[k]);
      // Some but not all selected objects have the flag: with 3 selected and 1 active, the box is
      // ticked but its text is grey. The count itself is left in UserData.
      const bool mixed = n > 0 && n < nsel;
      hg::set(box, {{"Value", n == 0 ? 0.0 : 1.0},
                    {"ForegroundColor", mixed ? rt::Value::row({0.5, 0.5, 0.5}) : rt::Value("k")},
                    {"UserData", n}});
    }
  }
}

// Returns "" once the name is changed, or the reason for refusing it, in which case nothing has
// been altered. An object tied to another through "hreal" also has its name changed in that
// carrier's lists.
std::string renameobject(hg::Handle hfig, hg::Handle ho, const std::string& name) {
  if (rt::strtrim(name).empty()) return "empty name";
  if (newname(hfig, name, rt::Value("check")).isempty()) return "name in use";
  const rt::Value hreal = hg::getappdata(ho, "hreal");
  const hg::Handle carrier =
      hreal.numel() == 1 && hg::ishandle(hreal) ? hreal.scalar() : std::nan("");
  if (hg::ishandle(carrier)) {
    // The tie is made again by name when the model is read: the carrier's list follows.
    const rt::Value sel = hg::getappdata(carrier, "mesh_selection");
    const rt::Value handles = hg::getappdata(carrier, "mesh_handles");
    rt::Value names = hg::getappdata(carrier, "mesh_names");
    if (sel.is_cell() && sel.cols() >= 5) {
      const std::string suffix = "_mesh";
      const std::size_t n = sel.rows();
      for (std::size_t r = 0; r < n; ++r) {
        // The table is stored by columns, so the fifth column of row r is element r + 4 * n; it
        // holds the mesh's handle, and the first column the selection's name.
        const rt::Value h = sel.cell_at(r + 4 * n);
        if (h.numel() != 1 || h.scalar() != ho) continue;
        // A face selection's mesh bears the selection's name with "_mesh".
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
          return "the mesh of a face selection ends with _mesh";
        rt::Value changed = sel;
        // The table keeps the name without its ending: a mesh renamed "roof_mesh" is listed as
        // "roof". The test above also refuses "_mesh" alone, which would leave an empty name.
        changed.set_cell(r, rt::Value(name.substr(0, name.size() - suffix.size())));
        hg::setappdata(carrier, "mesh_selection", changed);
      }
    } else if (handles.is_numeric() && names.is_cell()) {
      // mesh_handles and mesh_names are parallel lists; the shorter one bounds the loop.
      for (std::size_t j = 0; j < handles.numel() && j < names.numel(); ++j)
        if (handles[j] == ho) names.set_cell(j, rt::Value(name));
      hg::setappdata(carrier, "mesh_names", names);
    }
  }
  hg::setappdata(ho, "nom", rt::Value(name));
  hg::set(ho, "UserData", name);
  return {};
}

// Renames the one highlighted item of the available list; with none or several highlighted it does
// nothing. The dialog comes back after a refused name, and ends on cancel or on the unchanged
// name.
void ChangeNameLSE(hg::Handle fig) {
  const hg::Handle objects = selectioncontrol(fig, "objects");
  const std::vector<std::size_t> hs = highlights(objects);
  SelectionList L = readselection(fig);
  const std::vector<std::size_t> shown = L.available();
  if (hs.size() != 1 || hs[0] > shown.size()) return;
  // The highlight is a position in the filtered list, whereas names and handles are indexed by the
  // full one.
  const std::size_t i = shown[hs[0] - 1];
  const std::string name0 = L.names[i];
  const hg::Handle hfig = appnumber(fig, "handleGnomara");
  const hg::Handle ho = recordhandles(fig, "hobj")[i];
  if (!hg::ishandle(ho)) return;
  for (;;) {
    const rt::Value answer = inputdialog(rt::Value("New name:"), "Change object name",
                                         rt::Value(1.0), rt::Value::cell_row({rt::Value(name0)}));
    if (!answer.is_cell() || answer.isempty()) return;
    const std::string name = text(answer.cell_at(0));
    if (name == name0) return;
    if (renameobject(hfig, ho, name).empty()) {
      services().updateobjectsmenu(hfig);
      // The window holds its own copy of the names, so it has to follow the object's new name
      // before the redraw.
      L.names[i] = name;
      writeselection(fig, L);
      UpdateLSE(fig);
      return;
    }
  }
}

void listselection() {
  InitLSE(std::nullopt);
}

// A text is a callback word, and an unknown one does nothing. Any other value is taken as the
// handles of the objects to list; an empty one opens no window.
void listselection(const rt::Value& arg) {
  if (!arg.is_char()) {
    if (!arg.isempty()) InitLSE(arg);
    return;
  }
  const std::string action = arg.str();
  if (action == "StartRZM")
    startrzm("3D");
  else if (action == "set")
    SetLSE();
  else if (action == "unselect")
    UnselectLSE();
  else if (action == "cmap")
    ColormapLSE();
}

void register_listselection() {
  // InitLSE calls this at each opening, so an existing registration is left in place. The window's
  // callbacks are texts such as listselection('unselect') and find their code through this
  // dispatcher.
  if (!hg::has_dispatcher("listselection"))
    hg::register_dispatcher("listselection", 1,
                            [](const std::vector<rt::Value>& args) -> rt::Value {
                              if (args.empty())
                                listselection();
                              else
                                listselection(args[0]);
                              return {};
                            });
}

}  // namespace gn
