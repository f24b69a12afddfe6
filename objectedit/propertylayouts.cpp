/*
 * Builds the property dialogs from fixed pixel positions: a Layout opens the window, stacks framed
 * bands downward from its top edge and places controls on them. Each builder chooses the window
 * height and then passes the shared row helpers the distance of each band from the top, so heights
 * and distances have to be changed together. Tags, UserData and the stored line_y are what later
 * code relies on: the refresh finds controls through them, and scrollselectionlines moves the rows
 * of an STL model with them. The main window and the object are only read here.
 */
#include "objectedit/propertylayouts.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "colormaps/colortables.hpp"
#include "colormaps/colourdialog.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

using rt::Value;

constexpr const char* kSet = "gnomara('SetESO')";
constexpr double kW = 245;
// Height of a one-line frame. Rows follow every 30 pixels, which leaves a gap of 2: the frame
// whose lower edge is 60 below the top begins at 32, just under the one that ends at 30.
constexpr double kBand = 28;

// The columns of a row of two values, each a label and its read-out: a read-out holds a length
// of five digits before the point with its unit ("99999.99 [m]", 63 pixels in 8 point arial)
// on one line, so the unit never wraps onto a second line that the control cuts off.
struct Column {
  double x, w;
};
// The first pair covers 5 to 122 and the second 122 to 235 of the 245 pixel window, so widening a
// column means moving those to its right.
constexpr Column kLabel1{5, 47}, kValue1{54, 68}, kLabel2{122, 41}, kValue2{165, 70};
// The angle read-outs beside their sliders ("    360 [°]").
constexpr Column kAngle{145, 60};

Value row(std::initializer_list<double> v) {
  return Value::row(std::vector<double>(v));
}

// One dialog under construction: its window, size and the icon library.
struct Layout {
  hg::Handle fig = 0;
  double W = kW, H = 0;
  // May be something other than a struct, so icon() tests it before looking up a picture.
  Value icons;

  Layout(const char* name, double h) : H(h) {
    fig = colourdialog(name, "EditSelectedObject", W, H, "", "cancel");
    // The default font size reaches only controls created afterwards, so it is set before the
    // first band or label exists.
    hg::set(fig, {{"IntegerHandle", "off"}, {"Selected", "off"}, {"DefaultUicontrolFontSize", 8}});
    icons = loadiconlibrary();
  }

  // A band whose frame's lower edge lies `bottom` pixels below the window's top; gives the
  // lower edge in window coordinates.
  double band(double bottom, double height = kBand) const {
    // Window coordinates grow upward: in a window 193 high, a band with bottom 30 runs from 163 to
    // 191. Callers create the band before the controls on it, because later controls lie on top of
    // earlier ones.
    const double y = H - bottom;
    hg::uicontrol(fig, {{"Style", "frame"}, {"Position", row({2, y, W - 4, height})}});
    return y;
  }

  hg::Handle control(hg::PropList props) const { return hg::uicontrol(fig, props); }

  // Callers usually pass a band's lower edge plus 6, which centres the 16 high text in a 28 high
  // frame (6 + 16 + 6). The tag is needed only for labels that the refresh changes or disables.
  hg::Handle label(const char* text, double x, double y, double w, const char* align = "right",
                   const char* tag = "") const {
    return control({{"Style", "text"},
                    {"Tag", tag},
                    {"String", text},
                    {"HorizontalAlignment", align},
                    {"Position", row({x, y, w, 16})}});
  }
  // A read-out whose value is typed after a right click on it.
  hg::Handle readout(const char* tag, const char* text, double x, double y, double w,
                     const char* tooltip, const char* align = "center", bool typed = true) const {
    hg::PropList p{{"Style", "text"},          {"Tag", tag},
                   {"String", text},           {"HorizontalAlignment", align},
                   {"TooltipString", tooltip}, {"Position", row({x, y, w, 16})}};
    // Without the callback the text is display only, as for the name of a surface mesh or a height
    // that cannot be set.
    if (typed) p.emplace_back("ButtonDownFcn", kSet);
    return control(p);
  }
  // Also makes check boxes and radio buttons, since the style is passed through. They differ from
  // a read-out in using Callback, which runs on a normal press.
  hg::Handle button(const char* style, const char* tag, const char* text, double x, double y,
                    double w, const char* tooltip, double h = 16) const {
    return control({{"Style", style},
                    {"Tag", tag},
                    {"String", text},
                    {"TooltipString", tooltip},
                    {"Position", row({x, y, w, h})},
                    {"Callback", kSet}});
  }
  // A 20 x 20 picture button; without the icon library it is a plain button that still works.
  hg::Handle icon(const char* tag, const char* picture, double x, double y,
                  const char* tooltip) const {
    const hg::Handle b = button("pushbutton", tag, "", x, y, 20, tooltip, 20);
    // The struct test comes first because a field can only be looked up in a struct.
    if (icons.is_struct() && icons.has_field(picture)) hg::set(b, "CData", icons.field(picture));
    return b;
  }
  // The steps are fractions of the range, not values: small is for a click on an arrow, big for a
  // click in the trough. The value has to lie within lo and hi, or the slider is not drawn.
  hg::Handle slider(const char* tag, double x, double y, double w, double lo, double hi,
                    double value, double small, double big, const char* tooltip) const {
    return control({{"Style", "slider"},
                    {"Tag", tag},
                    {"Position", row({x, y, w, 12})},
                    {"Min", lo},
                    {"Max", hi},
                    {"Value", value},
                    {"SliderStep", row({small, big})},
                    {"TooltipString", tooltip},
                    {"Callback", kSet}});
  }
  hg::Handle colourbutton(double y) const {
    const hg::Handle b = button("pushbutton", "color", "", W - 26, y, 16, "Object color");
    // Red is only a starting colour, which the refresh replaces with that of the object.
    hg::set(b, "BackgroundColor", "r");
    return b;
  }

  // The three palettes: the colour wheel, the user's palette and the Windows colours.
  void palettes(hg::Handle hfig) const {
    // This frame is 68 high, so it reaches from 100 up to 32 below the top, directly under the
    // name row. The three lines of buttons stand 19 apart inside it.
    const double y = band(100, 68);
    // The wheel has components from 0 to 255 and the two stored palettes from 0 to 1, hence the
    // scale of each line: a background colour needs 0 to 1.
    const rt::Matrix wheel = itten();
    // The stored palettes belong to the main window, not to the dialog being built.
    const rt::Matrix user = rt::Matrix::from_value(getappdata1(hfig, "ColorMapColors"));
    const rt::Matrix windows = rt::Matrix::from_value(getappdata1(hfig, "WindowsColors"));
    struct Line {
      const rt::Matrix* colours;
      double scale, dy;
      const char* tooltip;
    };
    for (const Line& l : {Line{&wheel, 255, 46, "Predefined object color (Itten like palette)"},
                          Line{&user, 1, 27, "Predefined object color (user palette)"},
                          Line{&windows, 1, 8, "Predefined object color (Windows)"}})
      for (std::size_t i = 0; i < 12 && i < l.colours->rows; ++i) {
        // At most twelve buttons fit: the last starts at 10 + 19 * 11 = 219, in line with the
        // colour button above. A shorter table leaves the rest of its line empty. The palette
        // buttons share one tag, so it is the background that tells them apart.
        const hg::Handle b =
            button("pushbutton", "pcolor", "", 10 + 19.0 * i, y + l.dy, 16, l.tooltip);
        const rt::Matrix& c = *l.colours;
        hg::set(b, "BackgroundColor",
                row({c(i, 0) / l.scale, c(i, 1) / l.scale, c(i, 2) / l.scale}));
      }
  }

  // Elevation and height; `height` says whether the height can be typed.
  void elevation(double bottom, bool height, const char* align = "right",
                 const char* tooltip = "Object elevation (right mouse button to modify)") const {
    // The alignment applies to the elevation label alone; the height label stays right aligned
    // against its read-out.
    const double y = band(bottom) + 6;
    label("elevation:", kLabel1.x, y, kLabel1.w, align, "altitudeT");
    readout("altitude", "", kValue1.x, y, kValue1.w, tooltip);
    const hg::Handle t = label("height:", kLabel2.x, y, kLabel2.w, "right", "heightT");
    const hg::Handle v = readout("height", " ", kValue2.x, y, kValue2.w,
                                 "Object height (right mouse button to modify)", "center", height);
    // The label is greyed with its read-out. The refresh can change this state later through the
    // two tags.
    if (!height) hg::set(std::vector<hg::Handle>{t, v}, "Enable", "off");
  }

  void visibility(double bottom, bool image = false) const {
    const double y = band(bottom) + 6;
    const hg::Handle a = button("checkbox", "active", "active", 10, y, 55,
                                "Set object active/inactive (stereography, shadows, ...)");
    // An image keeps the box so that the row looks the same, but cannot use it.
    if (image) hg::set(a, "Enable", "off");
    button("checkbox", "show2D", "show (2D)", 75, y, 75,
           image ? "Hide/show image in 2D view" : "Hide/show object in 2D view");
    button("checkbox", "show3D", "show (3D)", 160, y, 70,
           image ? "Hide/show image in 3D view" : "Hide/show object in 3D view");
  }

  // Map type, evolution and the element size and offset of a mesh: `mapbottom` is the map
  // row's frame, `meshbottom` the mesh frame's (48 high).
  void maprow(double bottom, bool stereography) const {
    const double y = band(bottom);
    // The label spans the whole row and runs beneath the check box and the button, which must
    // therefore be created after it.
    label("Map type: ", 10, y + 6, W - 20, "left", "maptype");
    const hg::Handle e = button("checkbox", "evol", "evolution ", W - 108, y + 6, 80,
                                "Compute evolution of solar energy along time (over a day, "
                                "over the complete year, ...)");
    // Hidden rather than left out, so the tag exists in each projection and the refresh needs no
    // special case.
    if (!stereography) hg::set(e, "Visible", "off");
    icon("mapoptions", "icon16_properties", W - 28, y + 4, "Options for map computation");
  }
  void meshframe(double bottom, const char* sizetag) const {
    // Two lines share this frame, at 26 and 6 above its lower edge. The size label gets a tag only
    // from the solar panel layout, where the refresh disables it along with the other map
    // controls.
    const double y = band(bottom, 48);
    label("size:", 5, y + 26, 25, "right", sizetag);
    // These limits last only until the refresh sets those of the object. The steps stay fractions,
    // so 0.02 is about 0.1 over the range 0.1 to 5 and adapts to a new range.
    slider("meshsizeS", 35, y + 29, 45, 0.1, 5, 0.1, 0.02, 0.1, "Size of mesh elements");
    // The size read-out holds a size of five digits before the point, the offset one of its
    // range (0 to 0.1 m).
    readout("meshsizeT", "150", 82, y + 26, kValue1.w - 2, "", "left");
    label("offset:", 148, y + 26, 32, "right", "retraitT");
    readout("retrait", "0", 182, y + 26, W - 186, "Mesh offset (right mouse button to modify)",
            "left");
    label("nodes: 235", 15, y + 6, W - 20, "left", "nodesfaces");
  }
  // The top of the layouts of solid objects: the name row with the focus and colour buttons
  // (an STL model's reload button before them), the palettes, elevation and visibility.
  void solidtop(hg::Handle hfig, bool height, bool reload = false) const {
    // The rows end at 30, 100, 130 and 160 below the top, so whatever a builder adds next has to
    // start at 162 or lower. With a reload button the name read-out is 20 narrower and ends at
    // 165, before the button at 175.
    const double y = band(30);
    readout("name", "", 10, y + 6, W - (reload ? 90 : 70), "", "left");
    if (reload)
      icon("update", "icon16_refresh", W - 70, y + 4, "Update STL model by reading STL file again");
    icon("focus", "icon16_loupe", W - 48, y + 4, "Focus in 3D view");
    colourbutton(y + 6);
    palettes(hfig);
    elevation(130, height);
    visibility(160);
  }
  // The faces frame below the visibility row, `lines` lines under its "meshes:" line with the
  // buttons that delete and create every mesh; gives the lower edge of the "meshes:" line.
  double meshesframe(std::size_t lines, const char* none, const char* all, const char* what) const {
    // The extra line is the "meshes:" line itself. Adding the frame's height to the 162 keeps its
    // upper edge fixed while it grows downward: two lines give a frame 84 high with its lower edge
    // at 246.
    const double n = static_cast<double>(lines + 1);
    band(162 + kBand * n, kBand * n);
    // Line i below this one is expected at y0 - 28 * i, which the callers compute themselves.
    const double y0 = H - 184;
    label("meshes:", 20, y0, 45);
    button("pushbutton", none, "none", 70, y0, 50,
           (std::string("Delete all meshes on ") + what).c_str());
    button("pushbutton", all, "all", 130, y0, 50,
           (std::string("Create meshes on all ") + what).c_str());
    return y0;
  }
  hg::Handle evolutionbutton(double x, double y, bool stereography) const {
    const hg::Handle b =
        icon("eevol", "icon16_curve_blue", x, y, "Display evolution of solar energy along time");
    if (!stereography) hg::set(b, "Visible", "off");
    return b;
  }
};

bool stereography(hg::Handle hfig) {
  // The match is exact, so "stereography2" does not count and gets no controls for solar energy.
  return getappdata1(hfig, "ProjectionType").str() == "stereography";
}

hg::Handle quickmenu(hg::Handle fig, hg::Handle target, const char* tag,
                     const std::vector<std::pair<std::string, std::string>>& items) {
  // The menu belongs to the same window as its target, which a context menu requires; it opens on
  // a right click once it is attached.
  const hg::Handle cm = hg::uicontextmenu(fig, {{"Tag", tag}});
  for (const auto& [text, itemtag] : items)
    hg::uimenu(cm, {{"Label", text}, {"Tag", itemtag}, {"Callback", kSet}});
  hg::set(target, "UIContextMenu", cm);
  return cm;
}

std::vector<std::pair<std::string, std::string>> steps(double from, double to, double by,
                                                       const char* format, const char* tag) {
  // The entries share one tag, so a choice can be told only by its label text.
  std::vector<std::pair<std::string, std::string>> v;
  // Rounding the count keeps the last entry when the division falls just short of a whole number.
  // From 1 to 6 by 0.5 gives n = 10 and eleven entries, "1.0 m" to "6.0 m" with the width format.
  const auto n = static_cast<int>(std::lround((to - from) / by));
  for (int i = 0; i <= n; ++i) v.emplace_back(rt::sprintf(format, {Value(from + i * by)}), tag);
  return v;
}

hg::Handle panel(hg::Handle hfig, bool vertical) {
  // The last band ends at 190, which leaves 3 pixels below it.
  Layout L("Object properties", 193);
  L.solidtop(hfig, vertical);
  const double y = L.band(190) + 6;
  L.label("mesh:", 20, y, 45);
  // The two radio buttons are independent controls: nothing here makes them exclude each other,
  // the refresh sets them to opposite values.
  L.button("radiobutton", "mesh_create", "yes", 80, y, 55, "Create mesh");
  L.button("radiobutton", "mesh_delete", "no", 135, y, 55, "Delete mesh");
  if (vertical) L.button("pushbutton", "mesh_flip_normal", "flip", L.W - 65, y, 55, "Flip normal");
  return L.fig;
}

hg::Handle mesh(hg::Handle hfig, bool surface) {
  const bool stereo = stereography(hfig);
  // A surface mesh has no elevation row, so its window is 30 lower and its visibility row moves up
  // from 170 to 140.
  Layout L("Object properties", surface ? 143 : 173);
  const double y = L.band(30);
  const hg::Handle name = L.readout("name", "", 10, y + 6, L.W - 70, "", "left", !surface);
  if (surface) hg::set(name, "Enable", "off");
  L.evolutionbutton(L.W - 68, y + 4, stereo);
  L.icon("focus", "icon16_loupe", L.W - 48, y + 4, "Focus in 3D view");
  L.icon("updatemap", "icon16_refresh", L.W - 28, y + 4, "Update map");
  L.maprow(60, stereo);
  // The frame is 48 high and so begins at 62, just under the map row that ends at 60.
  L.meshframe(110, "");
  if (surface) {
    L.visibility(140);
  } else {
    L.elevation(140, true);
    L.visibility(170);
  }
  return L.fig;
}

}  // namespace

SliderRange sliderrange(double lo, double hi) {
  // The lower end is repaired first, because the upper one may be derived from it.
  if (!std::isfinite(lo)) lo = 0;
  // Written as a negation so that a NaN upper end is caught too: (2, 2) gives 2 to 3 and (0, NaN)
  // gives 0 to 1. Callers rely on this to divide by the span and to clamp.
  if (!(hi > lo)) hi = lo + 1;
  return {lo, hi};
}

hg::Handle InitESO12(hg::Handle hfig, hg::Handle) {
  return panel(hfig, false);
}

hg::Handle InitESO13(hg::Handle hfig, hg::Handle) {
  return panel(hfig, true);
}

hg::Handle InitESO2(hg::Handle hfig) {
  return mesh(hfig, false);
}

hg::Handle InitESO22(hg::Handle hfig) {
  return mesh(hfig, true);
}

hg::Handle InitESO3(hg::Handle) {
  Layout L("Image properties", 123);
  double y = L.band(30) + 6;
  L.readout("name", "", 10, y, L.W - 40, "", "left");
  y = L.band(60) + 6;
  L.label("transparency:", 10, y, 80, "left", "transparency");
  // The range is 0.8 wide, so the steps of 0.0625 and 0.125 amount to 0.05 and 0.1 in
  // transparency.
  L.slider("transparencyS", 90, y + 3, 80, 0.2, 1, 1, 0.0625, 0.125, "Set image transparency");
  L.label("0.95", 175, y, L.W - 185, "left", "transparencyT");
  // This has to run before the search for the tag "height" that follows, since front() needs at
  // least one match.
  L.elevation(90, false, "left", "Image elevation (right mouse button to modify)");
  // The disabled height still carries its callback, which a disabled control never runs.
  hg::set(hg::findobj(L.fig, {{"Tag", Value("height")}}).front(), "ButtonDownFcn", kSet);
  L.visibility(120, true);
  return L.fig;
}

hg::Handle InitESO4(hg::Handle hfig, hg::Handle ho) {
  // Objects without stored limits get an inclination from 0 to 89.
  const Value phimin = hg::getappdata(ho, "phimin"), phimax = hg::getappdata(ho, "phimax");
  const SliderRange inclination =
      sliderrange(phimin.isempty() ? 0 : phimin.scalar(), phimax.isempty() ? 89 : phimax.scalar());
  const bool stereo = stereography(hfig);
  Layout L("Object properties", 363);
  double y = L.band(30);
  L.readout("name", "", 10, y + 6, L.W - 70, "", "left");
  L.evolutionbutton(L.W - 92, y + 4, stereo);
  L.icon("updatemap", "icon16_refresh", L.W - 70, y + 4, "Update map");
  L.icon("focus", "icon16_loupe", L.W - 48, y + 4, "Focus in 3D view");
  L.colourbutton(y + 6);
  L.palettes(hfig);

  y = L.band(130) + 6;
  // The presets hang on the label, while the read-out beside it takes a typed value, so a right
  // click does something different on each.
  quickmenu(L.fig, L.label("width:", kLabel1.x, y, kLabel1.w, "right", "widthT"),
            "SolarPanelWidths",
            steps(1, 6, 0.5, "%.1f m", "preSPW"));
  L.readout("width", "", kValue1.x, y, kValue1.w, "Panel width (right mouse button to modify)");
  quickmenu(L.fig, L.label("height:", kLabel2.x, y, kLabel2.w, "right", "heightT"),
            "SolarPanelHeights",
            steps(1, 10, 0.5, "%.1f m", "preSPH"));
  L.readout("height", " ", kValue2.x, y, kValue2.w,
            "Panel height (right mouse button to modify)");

  y = L.band(160) + 6;
  L.label("elevation:", kLabel1.x, y, kLabel1.w, "right", "altitudeT");
  L.readout("altitude", "", kValue1.x, y, kValue1.w,
            "Object elevation (right mouse button to modify)");

  y = L.band(190) + 6;
  // The number in each tag is the bearing in the slider's own scale, where 180 is south.
  quickmenu(L.fig, L.label("azimuth:", 5, y, 60), "SolarPanelOrientations",
            {{"Facing North", "preSPA0"},
             {"Facing East", "preSPA90"},
             {"Facing South", "preSPA180"},
             {"Facing West", "preSPA270"}});
  L.slider("azimuthS", 70, y + 3, 70, 0, 360, 180, 5.0 / 360, 10.0 / 360,
           "Azimuthal angle (180° is South)");
  L.readout("azimuthT", "360°", kAngle.x, y, kAngle.w, "", "left");

  y = L.band(220) + 6;
  quickmenu(L.fig, L.label("inclination:", 5, y, 60), "SolarPanelInclinations",
            steps(0, 80, 10, "%i°", "preSPI"));
  // sliderrange makes the span positive, so the divisions are defined. They turn degrees into
  // fractions: over 0 to 89, 1/89 moves by one degree and 5/89 by five.
  const double span = inclination.max - inclination.min;
  L.slider("elevationS", 70, y + 3, 70, inclination.min, inclination.max, inclination.min, 1 / span,
           5 / span, "Inclination angle (90° for a vertical panel)");
  L.readout("elevationT", "360°", kAngle.x, y, kAngle.w, "", "left");

  L.visibility(250);
  L.maprow(280, stereo);
  L.meshframe(330, "tsize");
  // Shares the lower line of the mesh frame with the node count, whose label is wider than its
  // text; created later, the box lies over it.
  L.button("checkbox", "mapSP", "map", 180, L.H - 322, 45, "Map solar panel");
  y = 2;
  // This last frame is placed from the window's bottom. It covers 2 to 30, and the mesh frame
  // above begins at 363 - 330 = 33.
  L.control({{"Style", "frame"}, {"Position", row({2, y, L.W - 4, kBand})}});
  L.label("Energy:", 10, y + 6, L.W - 14, "left", "result");
  return L.fig;
}

hg::Handle InitESO11(hg::Handle hfig, hg::Handle ho) {
  const rt::Matrix P = rt::Matrix::from_value(getappdata1(ho, "polygone"));
  // There is one side per polygon row plus the roof, and four boxes per line, rounded up: six
  // sides make 7 faces and (7 + 3) / 4 = 2 lines.
  const std::size_t n = P.rows, faces = n + 1, m = (faces + 3) / 4;
  Layout L("Object properties", 193 + kBand * static_cast<double>(m));
  L.solidtop(hfig, true);
  const double y0 = L.meshesframe(m, "mesh_none", "mesh_all", "prism faces");
  // Four boxes with gaps of 2 fill 10 to 235: each is 54.75 wide and the last starts at 180.25.
  const double b = (L.W - 26) / 4;
  for (std::size_t k = 1; k <= faces; ++k) {
    const std::size_t i = (k - 1) / 4 + 1, j = (k - 1) % 4 + 1;
    const double x = 10 + static_cast<double>(j - 1) * (b + 2);
    const double yl = y0 - kBand * static_cast<double>(i);
    const bool roof = k == faces;
    // The number's text is a temporary that lives to the end of this statement, so it has to be
    // made inside the call and not kept in a pointer beforehand.
    const hg::Handle c = L.button(
        "checkbox", roof ? "mesh_roof" : "mesh_side", roof ? "roof" : std::to_string(k).c_str(), x,
        yl, b, roof ? "Create/delete mesh on prism roof" : "Create/delete mesh on prism side");
    // UserData is the one-based place of the face in mesh_handles, where the roof comes first:
    // side 3 carries 4. The refresh ticks the boxes by this number.
    hg::set(c, "UserData", Value(roof ? 1.0 : static_cast<double>(k + 1)));
  }
  return L.fig;
}

hg::Handle InitESO1(hg::Handle hfig, hg::Handle ho) {
  const Value sel = getappdata1(ho, "mesh_selection");
  const std::size_t n = sel.isempty() ? 0 : sel.rows();
  // The fourth element of ScreenSize is the screen's height.
  const double screen = hg::get(hg::kRoot, "ScreenSize")[3];
  const double wanted = 193 + kBand * static_cast<double>(n);
  // Without regions the window ends after the visibility row. With 40 regions 1313 pixels are
  // wanted, and a screen 1080 high limits the window to 1026.
  const double H = n == 0 ? 163 : std::min(wanted, std::floor(0.95 * screen));
  Layout L("Object properties", H);
  L.solidtop(hfig, false, true);
  if (n == 0) return L.fig;
  const double y0 = L.meshesframe(n, "mesh_none2", "mesh_all2", "STL faces");
  // Lines that the window cannot show scroll: the lines make room for a bar at the right.
  const bool scrolled = wanted > H;
  const double room = scrolled ? 20 : 0;
  for (std::size_t i = 1; i <= n; ++i) {
    const double yl = y0 - kBand * static_cast<double>(i);
    // The first column of the cell array holds the names. A selection that is not a cell still
    // gets its lines, without text.
    const Value name = sel.is_cell() ? sel.cell_at(i - 1) : Value();
    const hg::Handle c =
        L.button("checkbox", "mesh_selection", name.is_char() ? name.str().c_str() : "", 10, yl,
                 L.W - 20 - room, "Create/delete mesh on STL face");
    const hg::Handle b =
        L.button("pushbutton", "selection_color", "", L.W - 26 - room, yl, 16, "STL face color");
    hg::set(b, "BackgroundColor", "r");
    // Both controls of a line carry its number, by which the refresh finds them, and their
    // unscrolled position, from which each scroll starts afresh.
    for (const hg::Handle h : {c, b}) {
      hg::set(h, "UserData", Value(static_cast<double>(i)));
      hg::setappdata(h, "line_y", Value(yl));
    }
  }
  if (scrolled) {
    // Greater than zero here, so it can divide the steps below. The slider is taller than wide and
    // so stands upright with its maximum at the top, which is why it starts at its maximum. With
    // 280 pixels hidden an arrow click moves 28 / 280 = 0.1, one line; min keeps the step at 1 or
    // less when under one line is hidden.
    const double hidden = wanted - H;
    L.control(
        {{"Style", "slider"},
         {"Tag", "selection_scroll"},
         {"Position", row({L.W - 24, 4, 16, L.H - 164 - 6})},
         {"Min", 0},
         {"Max", hidden},
         {"Value", hidden},
         {"SliderStep", row({std::min(1.0, kBand / hidden), std::min(1.0, 4 * kBand / hidden)})},
         {"TooltipString", "Scroll the faces"},
         {"Callback", kSet}});
    // Run once at the start to hide the lines that lie below the window's edge.
    scrollselectionlines(L.fig, hidden);
  }
  return L.fig;
}

void scrollselectionlines(hg::Handle dlg, double value) {
  const std::vector<hg::Handle> bars = hg::findobj(dlg, {{"Tag", Value("selection_scroll")}});
  // No bar means that the lines fit, and they stay where the builder put them.
  if (bars.empty()) return;
  const double hidden = hg::get_double(bars.front(), "Max");
  // The top of the bar gives no shift and its bottom the full one, which brings the last line to 9
  // pixels above the window's lower edge for any number of lines.
  const double shift = hidden - std::clamp(value, 0.0, hidden);
  const double top = hg::pixel_position(dlg)[3] - 184 - 16;  // below the "meshes:" line
  for (const char* tag : {"mesh_selection", "selection_color"})
    for (const hg::Handle h : hg::findobj(dlg, {{"Tag", Value(tag)}})) {
      // Starting from the stored position instead of the current one keeps repeated scrolling from
      // adding up.
      const double yl = getappdata1(h, "line_y").scalar() + shift;
      rt::Value p = hg::get(h, "Position");
      // Index 1 counts from zero: it is the y of x, y, width and height.
      p.set(1, yl);
      hg::set(h, {{"Position", p}, {"Visible", yl >= 2 && yl <= top ? "on" : "off"}});
    }
}

}  // namespace gn
