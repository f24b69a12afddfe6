// The graphic settings dialog of the STL window: edges, faces, units and window settings,
// each change written into the STL window's record at once and the model redrawn.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>

#include "colormaps/colormapchooser.hpp"
#include "mesh/triangletables.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "stlimport/stldialogs.hpp"
#include "stlimport/stlmodel.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlviewhelpers.hpp"
#include "stlimport/stlwindow.hpp"
#include "stlimport/stlwindowtools.hpp"
#include "ui/buttonframes.hpp"
#include "ui/colours.hpp"
#include "ui/progresswindows.hpp"

namespace gn {

namespace {

using namespace stlrec;
using rt::Value;

struct Mode {
  const char *label, *tag, *tooltip;
};
// The face-colouring modes 1 to 9.
const Mode kModes[9] = {{"single color", "face_single", "Single color"},
                        {"domains", "face_domain", "One color per disconnected domain"},
                        {"clusters", "face_cluster", "One color per cluster"},
                        {"Lmin", "face_lmin", "Lowest triangle edge length"},
                        {"Lmax", "face_lmax", "Greatest triangle edge length"},
                        {"area", "face_area", "Triangle area"},
                        {"aspect ratio", "face_aratio", "Triangle aspect ratio"},
                        {"Z", "face_Z", "Altitude (maps)"},
                        {"distance", "face_D", "Distance from given point(s)"}};

struct Cell {
  std::string style, string, tag, tooltip;
};
using Rows = std::vector<std::vector<Cell>>;

Value cells(const Rows& rows, bool styles) {
  const std::size_t nr = rows.size(), nc = rows.front().size();
  Value c = Value::cell(nr, nc);
  for (std::size_t r = 0; r < nr; ++r)
    for (std::size_t k = 0; k < nc; ++k)
      c.set_cell(r + k * nr, Value(styles ? rows[r][k].style : rows[r][k].string));
  return c;
}

struct Group {
  std::string title, grouptag;
  Rows rows;
};

std::vector<Group> groups() {
  const auto radio = [](int m) {
    const Mode& x = kModes[m - 1];
    return Cell{"radiobutton", x.label, x.tag, x.tooltip};
  };
  const Cell none{"", "", "", ""};
  return {
      {"edges",
       "edge_buttons",
       {{{"checkbox", "show", "edge_show", "Hide/show edges"},
         {"pushbutton", "color", "edge_color", "Edge color"}},
        {{"radiobutton", "all edges", "edge_all", "Show all triangle edges"},
         {"radiobutton", "sharp edges", "edge_sharp", "Show sharp edges only"}},
        {{"text", "transparency:", "", ""}, {"slider", "80", "edge_alpha", "Edge transparency"}},
        {{"text", "sharp angle:", "", ""}, {"slider", "80", "edge_alpha_sharp", ""}}}},
      {"faces",
       "face_buttons",
       {{{"checkbox", "show", "face_show", "Hide/show faces"},
         {"pushbutton", "color", "face_color", "Face color"}},
        {radio(1), none},
        {radio(2), radio(3)},
        {radio(4), radio(5)},
        {radio(6), radio(7)},
        {radio(8), radio(9)},
        {{"text", "transparency:", "", ""}, {"slider", "80", "face_alpha", "Face transparency"}}}},
      {"units",
       "",
       {{{"radiobutton", "km", "kilometers", "Model defined in kilometers"},
         {"radiobutton", "m", "meters", "Model defined in meters"},
         {"radiobutton", "cm", "centimeters", "Model defined in centimeters"},
         {"radiobutton", "mm", "millimeters", "Model defined in millimeters"}}}},
      {"other",
       "",
       {{{"text", "window:", "", ""},
         {"pushbutton", "color", "window_color", "Window color"},
         {"checkbox", "speed", "speed3d", "Display only sharp edges during moves (faster)"}},
        {{"text", "lighting:", "", ""},
         {"radiobutton", "single", "unlit", "Lit only extern side of triangles"},
         {"radiobutton", "both", "reverselit", "Lit both sides of triangles"}}}}};
}

hg::Handle ctl(hg::Handle hdlg, const char* tag) {
  const std::vector<hg::Handle> h = tagged(hdlg, tag);
  return h.empty() ? std::numeric_limits<double>::quiet_NaN() : h.front();
}

void enable(const std::vector<hg::Handle>& hs, bool on) {
  for (hg::Handle h : hs) hg::set(h, "Enable", on ? "on" : "off");
}

Value rgb(const std::array<double, 3>& c) {
  return Value::row({c[0], c[1], c[2]});
}

void distancemenu(hg::Handle hdlg, hg::Handle radio) {
  const hg::Handle menu = hg::uicontextmenu(hdlg);
  const auto item = [](hg::Handle parent, const std::string& label, const char* tag, bool sep) {
    return hg::uimenu(parent, {{"Label", label},
                               {"Tag", tag},
                               {"Callback", "stl('setSGS')"},
                               {"Separator", sep ? "on" : "off"}});
  };
  item(menu, "Load colormap", "colormapDC", false);
  item(menu, "Set point coordinates", "point_coordinatesDC", true);
  const hg::Handle random = hg::uimenu(menu, {{"Label", "Random points"}, {"Separator", "on"}});
  for (int n = 1; n <= 10; ++n)
    hg::set(item(random, n == 1 ? std::string("1 point") : rt::sprintf("%i points", {Value(n)}),
                 "random_pointsDC", false),
            "UserData", Value(double(n)));
  item(menu, "Bounding box corners", "bounding_boxDC", false);
  hg::set(radio, "UIContextMenu", Value(menu));
}

// The sharp edges found again at the angle of the slider.
void sharpedges(hg::Handle hstl, double value) {
  const double alphav = std::round(value);
  put(hstl, "alphav", Value(alphav));
  const hg::Handle wait = waitbar2("Computing sharp edges.");
  const StlSharpEdges e = stlsharpedges(matrix(hstl, "tabc"), matrix(hstl, "normals"),
                                        matrix(hstl, "vertices"), alphav);
  hg::set(handle(hstl, "sharp_edges"), {{"XData", Value::column(e.Xav)},
                                        {"YData", Value::column(e.Yav)},
                                        {"ZData", Value::column(e.Zav)}});
  put(hstl, "indav", Value::column(e.indav));
  put(hstl, "Xav", Value::column(e.Xav));
  put(hstl, "Yav", Value::column(e.Yav));
  put(hstl, "Zav", Value::column(e.Zav));
  if (hg::ishandle(wait)) hg::delete_object(wait);
}

}  // namespace

void InitSGS(hg::Handle hstl) {
  const hg::Handle fig =
      stldialog("Graphic Settings", "STL_Graphic_Settings", "stl('setSGS')", "edit.ico");
  const std::vector<Group> gs = groups();
  std::vector<FrameSize> sizes;
  double W = 0, H = 0;
  for (const Group& g : gs) {
    sizes.push_back(measurebuttongroup(fig, g.title, cells(g.rows, true), cells(g.rows, false)));
    W = std::max(W, sizes.back().Ltot);
    H += sizes.back().Htot;
  }
  hg::set(fig, "Position", Value::row({1, 1, W, H}));
  double y = 0;
  for (std::size_t k = gs.size(); k-- > 0;) {
    const Group& g = gs[k];
    const GroupHandles h = buildbuttongroup(fig, y, sizes[k].Htot, g.title, cells(g.rows, true),
                                            cells(g.rows, false), 0);
    y += sizes[k].Htot;
    const std::size_t nr = g.rows.size();
    for (std::size_t r = 0; r < nr; ++r)
      for (std::size_t c = 0; c < g.rows[r].size(); ++c) {
        const Cell& cell = g.rows[r][c];
        if (cell.style.empty()) continue;
        const hg::Handle b = h.hbut[r + c * nr];
        if (!g.grouptag.empty()) hg::set(b, "Tag", g.grouptag);
        if (cell.tag.empty()) continue;
        hg::set(b, {{"Tag", cell.tag}, {"Callback", "stl('setSGS')"}});
        if (!cell.tooltip.empty()) hg::set(b, "TooltipString", cell.tooltip);
      }
  }
  for (const char* t : {"edge_alpha", "face_alpha"})
    hg::set(ctl(fig, t),
            {{"Min", 0.1}, {"Max", 1.0}, {"Value", 1.0}, {"SliderStep", Value::row({0.05, 0.1})}});
  hg::set(ctl(fig, "edge_alpha_sharp"), {{"Min", 1.0},
                                         {"Max", 90.0},
                                         {"Value", 20.0},
                                         {"SliderStep", Value::row({1.0 / 89, 5.0 / 89})}});
  distancemenu(fig, ctl(fig, "face_D"));
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "handleSTL", Value(hstl));
  UpdateButtonsSGS(fig);
  showbeside(fig, hstl);
  hg::waitfor(fig);
}

void UpdateButtonsSGS(hg::Handle hdlg) {
  const hg::Handle hstl = hg::getappdata(hdlg, "handleSTL").scalar();
  const double alphav = std::round(num(hstl, "alphav"));
  const bool hasdom = !get(hstl, "Indice_dom").isempty(),
             hasclu = !get(hstl, "Indice_cluster").isempty();
  double mode = num(hstl, "face_type");
  if ((!hasdom && mode == 2) || (!hasclu && mode == 3)) {
    mode = 1;
    put(hstl, "face_type", Value(1.0));
  }
  const bool edges = num(hstl, "edge_show") == 1, faces = num(hstl, "face_show") == 1;
  // Edges.
  hg::set(ctl(hdlg, "edge_color"), "ForegroundColor", get(hstl, "edge_color"));
  hg::set(ctl(hdlg, "edge_alpha"), "Value", std::clamp(num(hstl, "edge_alpha"), 0.1, 1.0));
  hg::set(ctl(hdlg, "edge_alpha_sharp"),
          {{"Value", std::clamp(alphav, 1.0, 90.0)},
           {"TooltipString",
            rt::sprintf("Minimum angle for sharp edge detection (%i°)", {Value(alphav)})}});
  hg::set(ctl(hdlg, "edge_all"), "Value", num(hstl, "edge_type") == 1 ? 1.0 : 0.0);
  hg::set(ctl(hdlg, "edge_sharp"), "Value", num(hstl, "edge_type") == 1 ? 0.0 : 1.0);
  hg::set(ctl(hdlg, "edge_show"), "Value", edges ? 1.0 : 0.0);
  std::vector<hg::Handle> edgeparts = tagged(hdlg, "edge_buttons");
  for (const char* t : {"edge_color", "edge_all", "edge_sharp", "edge_alpha", "edge_alpha_sharp"})
    edgeparts.push_back(ctl(hdlg, t));
  enable(edgeparts, edges);
  // Faces.
  const Value fc = get(hstl, "face_color");
  hg::set(ctl(hdlg, "face_color"),
          {{"BackgroundColor", fc}, {"ForegroundColor", rgb(foregroundcolor(fc))}});
  for (int m = 1; m <= 9; ++m)
    hg::set(ctl(hdlg, kModes[m - 1].tag), "Value", mode == m ? 1.0 : 0.0);
  hg::set(ctl(hdlg, "face_alpha"), "Value", std::clamp(num(hstl, "face_alpha"), 0.1, 1.0));
  hg::set(ctl(hdlg, "face_show"), "Value", faces ? 1.0 : 0.0);
  std::vector<hg::Handle> faceparts = tagged(hdlg, "face_buttons");
  for (const char* t : {"face_color", "face_alpha"}) faceparts.push_back(ctl(hdlg, t));
  for (int m = 1; m <= 9; ++m)
    if ((m != 2 || hasdom) && (m != 3 || hasclu)) faceparts.push_back(ctl(hdlg, kModes[m - 1].tag));
  enable(faceparts, faces);
  if (!hasdom) hg::set(ctl(hdlg, "face_domain"), "Enable", "off");
  if (!hasclu) hg::set(ctl(hdlg, "face_cluster"), "Enable", "off");
  // Units and other settings.
  const std::string unit = text(hstl, "unit");
  for (const auto& [tag, u] : {std::pair{"kilometers", "km"}, std::pair{"meters", "m"},
                               std::pair{"centimeters", "cm"}, std::pair{"millimeters", "mm"}}) {
    const bool on =
        unit == u || (std::string(u) == "m" && unit != "km" && unit != "cm" && unit != "mm");
    hg::set(ctl(hdlg, tag), "Value", on ? 1.0 : 0.0);
  }
  const Value wc = get(hstl, "window_color");
  hg::set(ctl(hdlg, "window_color"),
          {{"BackgroundColor", wc}, {"ForegroundColor", rgb(foregroundcolor(wc))}});
  hg::set(ctl(hdlg, "speed3d"), "Value", num(hstl, "speed3D"));
  const bool unlit = text(hstl, "back_face_lighting") == "unlit";
  hg::set(ctl(hdlg, "unlit"), "Value", unlit ? 1.0 : 0.0);
  hg::set(ctl(hdlg, "reverselit"), "Value", unlit ? 0.0 : 1.0);
  const std::string tool = text(hstl, "current_function");
  if (tool == "plane_cut" || tool == "create_triangle" || tool == "select_domain" ||
      tool == "select_cluster")
    for (const char* t : {"edge_alpha_sharp", "face_single", "face_domain", "face_lmin",
                          "face_lmax", "face_area", "face_aratio", "face_Z", "face_D"})
      hg::set(ctl(hdlg, t), "Enable", "off");
}

void SetSGS() {
  const hg::Handle hdlg = hg::gcf(), obj = hg::gcbo();
  const hg::Handle hstl = hg::getappdata(hdlg, "handleSTL").scalar();
  if (!hg::ishandle(hstl)) return;
  if (obj == hdlg || !hg::ishandle(obj)) {
    const Value c = hg::get(hdlg, "CurrentCharacter");
    const std::string cc = c.is_char() ? c.str() : std::string();
    if (cc == "\x1b") {
      hg::delete_object(hdlg);
    } else if (cc.size() == 1 && std::string("\x1c\x1d\x1e\x1f"
                                             "5qs")
                                         .find(cc) != std::string::npos) {
      Keyboard(hstl, cc, "");
    }
    return;
  }
  const std::string tag = hg::get_string(obj, "Tag");
  double value = 0;
  if (hg::type_of(obj) == "uicontrol") {
    value = hg::get(obj, "Value").isempty() ? 0 : hg::get(obj, "Value").scalar();
    refocus(obj);
  }
  const auto colour = [&](const char* k, const char* title) {
    put(hstl, k, hg::uisetcolor(get(hstl, k), title));
  };
  static const std::pair<const char*, const char*> units[] = {
      {"kilometers", "km"}, {"meters", "m"}, {"centimeters", "cm"}, {"millimeters", "mm"}};
  bool handled = false;
  for (const auto& [t, u] : units)
    if (tag == t) {
      put(hstl, "unit", Value(u));
      handled = true;
    }
  for (int m = 1; m <= 9; ++m)
    if (tag == kModes[m - 1].tag) {
      put(hstl, "face_type", Value(double(m)));
      handled = true;
    }
  if (handled) {
  } else if (tag == "edge_show" || tag == "face_show") {
    put(hstl, tag.c_str(), Value(value));
  } else if (tag == "edge_color") {
    colour("edge_color", "Edge color");
  } else if (tag == "edge_all" || tag == "edge_sharp") {
    put(hstl, "edge_type", Value(tag == "edge_all" ? 1.0 : 2.0));
  } else if (tag == "edge_alpha" || tag == "face_alpha") {
    put(hstl, tag.c_str(), Value(value));
  } else if (tag == "edge_alpha_sharp") {
    sharpedges(hstl, value);
  } else if (tag == "face_color") {
    colour("face_color", "Face color");
    put(hstl, "face_type", Value(1.0));
  } else if (tag == "speed3d") {
    put(hstl, "speed3D", Value(value));
  } else if (tag == "window_color") {
    colour("window_color", "Window color");
  } else if (tag == "unlit" || tag == "reverselit") {
    put(hstl, "back_face_lighting", Value(tag));
  } else if (tag == "colormapDC") {
    put(hstl, "face_type", Value(9.0));
    UpdateButtonsSGS(hdlg);
    selectcmap(hstl);
    return;
  } else if (tag == "bounding_boxDC" || tag == "random_pointsDC") {
    put(hstl, "face_type", Value(9.0));
    const rt::Matrix box = getaxisboundingbox(axes(hstl));
    if (tag == "bounding_boxDC") {
      put(hstl, "PointsDC", box.to_value());
    } else {
      static std::mt19937 gen{std::random_device{}()};
      std::uniform_real_distribution<double> u(0.0, 1.0);
      const auto n = static_cast<std::size_t>(std::max(0.0, hg::get(obj, "UserData").scalar()));
      rt::Matrix p(n, 3);
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = 0; k < 3; ++k) p(i, k) = box(0, k) + (box(6, k) - box(0, k)) * u(gen);
      put(hstl, "PointsDC", p.to_value());
    }
    UpdateDistanceColoring(hstl);
  } else {
    std::cout << tag << std::endl;
  }
  if (hg::ishandle(hdlg)) UpdateButtonsSGS(hdlg);
  if (tool_is(hstl, "plane_cut"))
    UpdatePlaneCut(hstl, true);
  else
    UpdateModel(hstl);
}

}  // namespace gn
