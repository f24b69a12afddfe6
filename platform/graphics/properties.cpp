/*
 * Builds, for each graphics object type, the table of its properties (name, kind of value,
 * default, allowed words), and looks up names and checks values against it. Small builders turn
 * lists such as "on|{off}" into rows, and table() puts the shared rows first and the type's own
 * after them. On first use all_types() wraps the tables in TypeInfo objects, whose constructor
 * makes a hash index for find(). A caller takes a TypeInfo from type_info() or type_by_name(), a
 * row from find() or index(), and passes a new value through checked_value(), which returns the
 * form to store or throws.
 */
#include "platform/graphics/properties.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>

#include "platform/graphics/colormaps.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

namespace {

// Names and words are ASCII; other bytes (parts of UTF-8 characters) are kept as they are,
// as the C library's tolower keeps them in the UTF-8 locale.
char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Folds both sides as it goes and makes no copy, since find() calls it at each filled slot it
// probes. The length test also keeps b[i] in range.
bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

namespace {

using rt::Value;

Value row(std::initializer_list<double> v) {
  return Value::row(std::vector<double>(v));
}
Value none() {
  return Value();
}
Value text(const char* s) {
  return Value(s);
}

// "a|{b}|c": the words, the one in braces is the default.
PropDef words(std::string name, Kind kind, std::string_view list) {
  PropDef p{std::move(name), kind, {}, {}, false, false, {}};
  std::size_t start = 0;
  // The last word has no bar after it: bar then becomes the list's size and start ends one past
  // it, which stops the loop. An empty list makes one pass over an empty word and adds nothing.
  while (start <= list.size()) {
    std::size_t bar = list.find('|', start);
    if (bar == std::string_view::npos) bar = list.size();
    std::string_view w = list.substr(start, bar - start);
    // With "on|{off}" the second word is "{off}": the braces are cut, "off" becomes the default,
    // and the values end up as on, off. A list with no braces leaves the default an empty Value,
    // unless the builder sets one afterwards as C() does.
    if (w.size() >= 2 && w.front() == '{' && w.back() == '}') {
      w = w.substr(1, w.size() - 2);
      p.def = Value(w);
    }
    // The word "{}" sets an empty text as the default without making it an accepted word, as the
    // WaitStatus row does.
    if (!w.empty()) p.values.emplace_back(w);
    start = bar + 1;
  }
  return p;
}

PropDef E(std::string n, std::string_view list) {
  return words(std::move(n), Kind::Enum, list);
}
// The two spellings differ only in which word carries the braces; a `def` other than "on" gives
// off.
PropDef OnOff(std::string n, const char* def) {
  return E(std::move(n), std::string_view(def) == std::string_view("on") ? "{on}|off" : "on|{off}");
}
// `extra` names the words accepted beside RGB triples and colour names. The default is set after
// words() has run, so it replaces one given in braces; a default that is a word, such as "flat",
// should be spelled as in `extra`, since nothing checks it here.
PropDef C(std::string n, Value def, std::string_view extra = "") {
  PropDef p = words(std::move(n), Kind::Color, extra);
  p.def = std::move(def);
  return p;
}
// For a colour whose default is itself a word: it comes from the braces, as "{auto}" does for
// MarkerEdgeColor.
PropDef Cw(std::string n, std::string_view list) {
  return words(std::move(n), Kind::Color, list);
}
// A command given here is kept twice: in `command`, and as the default value of the row. Without
// one the default is an empty text.
PropDef F(std::string n, std::string cmd = {}) {
  PropDef p{std::move(n), Kind::Callback, Value::empty_string(), {}, false, false, {}};
  p.command = std::move(cmd);
  if (!p.command.empty()) p.def = Value(p.command);
  return p;
}
PropDef N(std::string n, Value def) {
  return {std::move(n), Kind::Number, std::move(def), {}, false, false, {}};
}
PropDef A(std::string n, Value def) {
  return {std::move(n), Kind::Any, std::move(def), {}, false, false, {}};
}
PropDef T(std::string n, const char* def = "") {
  return {std::move(n), Kind::Text, Value(def), {}, false, false, {}};
}
PropDef H(std::string n) {
  return {std::move(n), Kind::Handle, none(), {}, false, false, {}};
}
// Takes a finished row and returns it marked, so it wraps another builder, as in
// RO(H("CallbackObject")). The mark is only data here: checked_value() does not look at it, so
// whoever sets a property must.
PropDef RO(PropDef p) {
  p.read_only = true;
  return p;
}
PropDef Hidden(PropDef p) {
  p.hidden = true;
  return p;
}

// The three unit lists hold much the same words but mark different defaults, so a row must take
// the one whose braces suit its type.
const char* kUnits = "inches|centimeters|normalized|points|{pixels}|characters";
const char* kUnitsNormalized = "inches|centimeters|{normalized}|points|pixels|characters";
const char* kFontUnits = "inches|centimeters|normalized|{points}|pixels";
const char* kFontWeight = "light|{normal}|demi|bold";
const char* kFontAngle = "{normal}|italic|oblique";
// One word may begin another: "-" begins "--" and "-.". It can still be chosen because
// checked_value() looks for a whole word before it tries beginnings.
const char* kLineStyle = "{-}|--|:|-.|none";
// Long and short spellings are separate words and are not merged: "square" is stored as "square"
// and "s" as "s", so code that reads a marker has to know both.
const char* kMarker = "+|o|*|.|x|square|s|diamond|d|v|^|>|<|pentagram|p|hexagram|h|{none}";
const char* kEraseMode = "{normal}|background|xor|none";
const char* kPointer =
    "crosshair|fullcrosshair|{arrow}|ibeam|watch|topl|topr|botl|botr|left|top|right|bottom|"
    "circle|cross|fleur|custom|hand";

// The system's 3-D face colour: windows and controls take it by default.
Value face_grey() {
  return row({0.8314, 0.8157, 0.7843});
}

// The numbers run column by column, one source line each for red, green and blue. The first colour
// is thus the first number of each line, 0, 0, 1 (blue), and the second is 0, 0.5, 0.
Value color_order() {
  return Value::matrix(7, 3, {0, 0,   1, 0,    0.75, 0.75, 0.25,  //
                              0, 0.5, 0, 0.75, 0,    0.75, 0.25,  //
                              1, 0,   0, 0.75, 0.75, 0,    0.25});
}

// These rows open the table of each type, so a shared property has the same row number everywhere.
// The order matters: table() reaches one of them through the constant prop::Visible, so a row
// added or moved ahead of Visible must go with a change of that constant.
std::vector<PropDef> common() {
  return {
      RO(T("Type")),
      H("Parent"),
      A("Children", none()),
      T("Tag"),
      A("UserData", none()),
      OnOff("Visible", "on"),
      E("HandleVisibility", "{on}|callback|off"),
      OnOff("HitTest", "on"),
      OnOff("Interruptible", "on"),
      E("BusyAction", "cancel|{queue}"),
      F("ButtonDownFcn"),
      F("CreateFcn"),
      F("DeleteFcn"),
      OnOff("Selected", "off"),
      OnOff("SelectionHighlight", "on"),
      H("UIContextMenu"),
      OnOff("Clipping", "on"),
      RO(OnOff("BeingDeleted", "off")),
      Hidden(A("ApplicationData", Value::structure())),
  };
}

// Rows shared by the lit surface-like objects.
void add_lit(std::vector<PropDef>& t) {
  // The loop variable is a copy because the elements of an initializer list are const; the copy
  // can then be moved into the table. FaceLighting is not among these rows: patch and surface each
  // add it themselves.
  for (PropDef p : {N("AmbientStrength", 0.3),
                    N("DiffuseStrength", 0.6),
                    N("SpecularStrength", 0.9),
                    N("SpecularExponent", 10.0),
                    N("SpecularColorReflectance", 1.0),
                    E("BackFaceLighting", "unlit|lit|{reverselit}"),
                    E("EdgeLighting", "{none}|flat|gouraud|phong"),
                    A("VertexNormals", none()),
                    E("NormalMode", "{auto}|manual"),
                    A("EdgeAlpha", 1.0),
                    A("FaceAlpha", 1.0),
                    E("AlphaDataMapping", "none|{scaled}|direct"),
                    A("CData", none()),
                    E("CDataMapping", "direct|{scaled}"),
                    E("LineStyle", kLineStyle),
                    N("LineWidth", 0.5),
                    E("Marker", kMarker),
                    N("MarkerSize", 6.0),
                    Cw("MarkerEdgeColor", "none|{auto}|flat"),
                    Cw("MarkerFaceColor", "{none}|auto|flat"),
                    E("EraseMode", kEraseMode),
                    A("XData", none()),
                    A("YData", none()),
                    A("ZData", none())})
    t.push_back(std::move(p));
}

// Row numbers are positions in the vector returned here, so the order of rows within a type is
// part of what callers of find() see. A name should occur once: when it is repeated, the name
// search finds only the first row, so adding a second row does not change a shared default.
std::vector<PropDef> table(Type type) {
  std::vector<PropDef> t = common();
  auto add = [&t](std::initializer_list<PropDef> rows) {
    for (const PropDef& p : rows) t.push_back(p);
  };
  // There is no default branch: a type without a case of its own would get the shared rows alone.
  switch (type) {
    case Type::Root:
      add({RO(H("CallbackObject")), H("CurrentFigure"), OnOff("Diary", "off"),
           T("DiaryFile", "diary"), OnOff("Echo", "off"), T("ErrorMessage"),
           T("FixedWidthFontName", "Courier"),
           E("Format", "{short}|long|shortE|longE|shortG|longG|hex|bank|+|rational"),
           E("FormatSpacing", "{loose}|compact"), T("Language", "english"),
           N("PointerLocation", row({0, 0})), RO(N("PointerWindow", 0.0)),
           N("RecursionLimit", 500.0), RO(N("ScreenDepth", 32.0)), N("ScreenPixelsPerInch", 96.0),
           N("ScreenSize", row({1, 1, 1920, 1080})), OnOff("ShowHiddenHandles", "off"),
           E("Units", kUnits)});
      break;
    case Type::Figure:
      add({A("Alphamap", none()),
           OnOff("BackingStore", "on"),
           F("CloseRequestFcn", "closereq"),
           C("Color", face_grey()),
           N("Colormap", jet(64).to_value()),
           H("CurrentAxes"),
           A("CurrentCharacter", Value::empty_string()),
           A("CurrentKey", Value::empty_string()),
           A("CurrentModifier", Value::cell(1, 0)),
           H("CurrentObject"),
           N("CurrentPoint", row({0, 0})),
           OnOff("DoubleBuffer", "on"),
           T("FileName"),
           A("FixedColors", none()),
           OnOff("IntegerHandle", "on"),
           OnOff("InvertHardcopy", "on"),
           F("KeyPressFcn"),
           F("KeyReleaseFcn"),
           E("MenuBar", "none|{figure}"),
           N("MinColormap", 64.0),
           T("Name"),
           E("NextPlot", "new|{add}|replace|replacechildren"),
           OnOff("NumberTitle", "on"),
           E("PaperOrientation", "{portrait}|landscape|rotated"),
           N("PaperPosition", row({0.25, 2.5, 8, 6})),
           E("PaperPositionMode", "auto|{manual}"),
           N("PaperSize", row({8.5, 11})),
           T("PaperType", "usletter"),
           E("PaperUnits", "{inches}|centimeters|normalized|points"),
           E("Pointer", kPointer),
           N("PointerShapeCData", Value::zeros({16, 16})),
           N("PointerShapeHotSpot", row({1, 1})),
           N("Position", row({560, 528, 560, 420})),
           E("Renderer", "{painters}|zbuffer|opengl|None"),
           E("RendererMode", "{auto}|manual"),
           OnOff("Resize", "on"),
           F("ResizeFcn"),
           E("SelectionType", "{normal}|open|alt|extend"),
           OnOff("ShareColors", "on"),
           E("ToolBar", "none|{auto}|figure"),
           E("Units", kUnits),
           F("WindowButtonDownFcn"),
           F("WindowButtonMotionFcn"),
           F("WindowButtonUpFcn"),
           F("WindowKeyPressFcn"),
           F("WindowScrollWheelFcn"),
           E("WindowStyle", "{normal}|modal|docked"),
           Hidden(E("WaitStatus", "waiting|inactive|{}"))});
      break;
    case Type::Axes:
      // Many rows here come in pairs, such as XLim and XLimMode. The TypeInfo constructor pairs
      // them by name alone, so a property and its mode row must keep the same stem, and the mode
      // row must be an Enum.
      add({N("ALim", row({0, 1})),
           E("ALimMode", "{auto}|manual"),
           C("AmbientLightColor", row({1, 1, 1})),
           OnOff("Box", "off"),
           N("CameraPosition", row({0.5, 0.5, 9.16025})),
           E("CameraPositionMode", "{auto}|manual"),
           N("CameraTarget", row({0.5, 0.5, 0.5})),
           E("CameraTargetMode", "{auto}|manual"),
           N("CameraUpVector", row({0, 1, 0})),
           E("CameraUpVectorMode", "{auto}|manual"),
           N("CameraViewAngle", 6.60861),
           E("CameraViewAngleMode", "{auto}|manual"),
           N("CLim", row({0, 1})),
           E("CLimMode", "{auto}|manual"),
           C("Color", row({1, 1, 1}), "none"),
           N("ColorOrder", color_order()),
           RO(N("CurrentPoint", Value::zeros({2, 3}))),
           N("DataAspectRatio", row({1, 1, 1})),
           E("DataAspectRatioMode", "{auto}|manual"),
           E("DrawMode", "{normal}|fast"),
           E("FontAngle", kFontAngle),
           T("FontName", "Helvetica"),
           N("FontSize", 10.0),
           E("FontUnits", kFontUnits),
           E("FontWeight", kFontWeight),
           E("GridLineStyle", "-|--|{:}|-.|none"),
           E("Layer", "{bottom}|top"),
           A("LineStyleOrder", text("-")),
           N("LineWidth", 0.5),
           E("MinorGridLineStyle", "-|--|{:}|-.|none"),
           E("NextPlot", "new|add|{replace}|replacechildren"),
           N("OuterPosition", row({0, 0, 1, 1})),
           N("PlotBoxAspectRatio", row({1, 1, 1})),
           E("PlotBoxAspectRatioMode", "{auto}|manual"),
           N("Position", row({0.13, 0.11, 0.775, 0.815})),
           E("Projection", "{orthographic}|perspective"),
           E("TickDir", "{in}|out"),
           E("TickDirMode", "{auto}|manual"),
           N("TickLength", row({0.01, 0.025})),
           H("Title"),
           E("Units", kUnitsNormalized),
           N("View", row({0, 90})),
           C("XColor", row({0, 0, 0})),
           E("XDir", "{normal}|reverse"),
           OnOff("XGrid", "off"),
           H("XLabel"),
           E("XAxisLocation", "{bottom}|top"),
           N("XLim", row({0, 1})),
           E("XLimMode", "{auto}|manual"),
           OnOff("XMinorGrid", "off"),
           OnOff("XMinorTick", "off"),
           E("XScale", "{linear}|log"),
           N("XTick", row({0, 0.2, 0.4, 0.6, 0.8, 1})),
           A("XTickLabel", Value::char_rows({"0", "0.2", "0.4", "0.6", "0.8", "1"})),
           E("XTickLabelMode", "{auto}|manual"),
           E("XTickMode", "{auto}|manual"),
           C("YColor", row({0, 0, 0})),
           E("YDir", "{normal}|reverse"),
           OnOff("YGrid", "off"),
           H("YLabel"),
           E("YAxisLocation", "{left}|right"),
           N("YLim", row({0, 1})),
           E("YLimMode", "{auto}|manual"),
           OnOff("YMinorGrid", "off"),
           OnOff("YMinorTick", "off"),
           E("YScale", "{linear}|log"),
           N("YTick", row({0, 0.2, 0.4, 0.6, 0.8, 1})),
           A("YTickLabel", Value::char_rows({"0", "0.2", "0.4", "0.6", "0.8", "1"})),
           E("YTickLabelMode", "{auto}|manual"),
           E("YTickMode", "{auto}|manual"),
           C("ZColor", row({0, 0, 0})),
           E("ZDir", "{normal}|reverse"),
           OnOff("ZGrid", "off"),
           H("ZLabel"),
           N("ZLim", row({0, 1})),
           E("ZLimMode", "{auto}|manual"),
           OnOff("ZMinorGrid", "off"),
           OnOff("ZMinorTick", "off"),
           E("ZScale", "{linear}|log"),
           N("ZTick", row({0, 0.5, 1})),
           A("ZTickLabel", Value::empty_string()),
           E("ZTickLabelMode", "{auto}|manual"),
           E("ZTickMode", "{auto}|manual")});
      break;
    case Type::Line:
      add({C("Color", row({0, 0, 1})), E("EraseMode", kEraseMode), E("LineStyle", kLineStyle),
           N("LineWidth", 0.5), E("Marker", kMarker), N("MarkerSize", 6.0),
           Cw("MarkerEdgeColor", "none|{auto}"), Cw("MarkerFaceColor", "{none}|auto"),
           N("XData", row({0, 1})), N("YData", row({0, 1})), N("ZData", none()), T("DisplayName")});
      break;
    case Type::Patch:
      // The lit rows go in before the patch's own, so an added row in add_lit() shifts the numbers
      // of the rows that follow it in both patch and surface.
      add_lit(t);
      add({C("EdgeColor", row({0, 0, 0}), "none|flat|interp"),
           C("FaceColor", row({0, 0, 0}), "none|flat|interp|texturemap"),
           E("FaceLighting", "none|{flat}|gouraud|phong"), N("Faces", none()),
           N("Vertices", none()), A("FaceVertexCData", none()), A("FaceVertexAlphaData", none()),
           N("FaceOffsetBias", 0.0), N("FaceOffsetFactor", 0.0), T("DisplayName")});
      break;
    case Type::Surface:
      add_lit(t);
      // Differs from the patch in its face default: "flat" here, black there. The edge default is
      // black in both.
      add({C("EdgeColor", row({0, 0, 0}), "none|flat|interp"),
           C("FaceColor", Value("flat"), "none|flat|interp|texturemap"),
           E("FaceLighting", "none|{flat}|gouraud|phong"), A("AlphaData", 1.0),
           E("MeshStyle", "{both}|row|column"), T("DisplayName")});
      break;
    case Type::Text:
      add({C("BackgroundColor", Value("none"), "none"),
           C("Color", row({0, 0, 0})),
           C("EdgeColor", Value("none"), "none"),
           OnOff("Editing", "off"),
           E("EraseMode", kEraseMode),
           RO(N("Extent", row({0, 0, 0, 0}))),
           E("FontAngle", kFontAngle),
           T("FontName", "Helvetica"),
           N("FontSize", 10.0),
           E("FontUnits", kFontUnits),
           E("FontWeight", kFontWeight),
           E("HorizontalAlignment", "{left}|center|right"),
           E("Interpreter", "{tex}|none|latex"),
           E("LineStyle", kLineStyle),
           N("LineWidth", 0.5),
           N("Margin", 2.0),
           N("Position", row({0, 0, 0})),
           N("Rotation", 0.0),
           A("String", Value::empty_string()),
           E("Units", "inches|centimeters|normalized|points|pixels|characters|{data}"),
           E("VerticalAlignment", "top|cap|{middle}|baseline|bottom")});
      break;
    case Type::Light:
      add({C("Color", row({1, 1, 1})), N("Position", row({1, 0, 1})),
           E("Style", "{infinite}|local")});
      break;
    case Type::Image:
      // The image does not use add_lit(): its mapping rows have other defaults, "none" for
      // AlphaDataMapping and "direct" for CDataMapping, where the lit objects have "scaled" for
      // both.
      add({A("AlphaData", 1.0), E("AlphaDataMapping", "{none}|scaled|direct"), A("CData", none()),
           E("CDataMapping", "{direct}|scaled"), E("EraseMode", kEraseMode),
           N("XData", row({1, 1})), N("YData", row({1, 1}))});
      break;
    case Type::UIControl:
      add({C("BackgroundColor", face_grey()),
           F("Callback"),
           A("CData", none()),
           E("Enable", "{on}|inactive|off"),
           RO(N("Extent", row({0, 0, 0, 0}))),
           E("FontAngle", kFontAngle),
           T("FontName", "arial"),
           N("FontSize", 8.0),
           E("FontUnits", kFontUnits),
           E("FontWeight", kFontWeight),
           C("ForegroundColor", row({0, 0, 0})),
           E("HorizontalAlignment", "left|{center}|right"),
           F("KeyPressFcn"),
           N("ListboxTop", 1.0),
           N("Max", 1.0),
           N("Min", 0.0),
           N("Position", row({20, 20, 60, 20})),
           N("SliderStep", row({0.01, 0.1})),
           A("String", Value::empty_string()),
           E("Style",
             "{pushbutton}|togglebutton|radiobutton|checkbox|edit|text|slider|frame|listbox|"
             "popupmenu"),
           T("TooltipString"),
           E("Units", kUnits),
           N("Value", 0.0)});
      break;
    case Type::UIMenu:
      add({T("Accelerator"), F("Callback"), OnOff("Checked", "off"), E("Enable", "{on}|off"),
           C("ForegroundColor", row({0, 0, 0})), T("Label"), N("Position", 1.0),
           OnOff("Separator", "off")});
      break;
    // The shared Visible row is overwritten where it stands. A second Visible row added at the end
    // would never be found by name, and the default would stay "on".
    case Type::UIContextMenu:
      // Shown at Position (figure pixels) when made visible.
      t[prop::Visible] = OnOff("Visible", "off");
      add({F("Callback"), N("Position", row({0, 0}))});
      break;
    case Type::UIToolbar:
      // A toolbar has no rows beyond the shared ones.
      break;
    case Type::UIPushTool:
      add({A("CData", none()), F("ClickedCallback"), E("Enable", "{on}|off"),
           OnOff("Separator", "off"), T("TooltipString")});
      break;
    case Type::UIToggleTool:
      add({A("CData", none()), F("ClickedCallback"), E("Enable", "{on}|off"), F("OffCallback"),
           F("OnCallback"), OnOff("Separator", "off"), E("State", "on|{off}"), T("TooltipString")});
      break;
  }
  return t;
}

// The position of a name is the number of its Type, since make() in all_types() uses one index for
// both. A new type needs its name at the matching place and one more make() call.
const std::array<const char*, kTypeCount> kTypeNames = {
    "root",    "figure",        "axes",      "line",       "patch",
    "surface", "text",          "light",     "image",      "uicontrol",
    "uimenu",  "uicontextmenu", "uitoolbar", "uipushtool", "uitoggletool"};

// The tables are built once, on the first call, and C++ makes that safe when several threads call
// at the same time. They are const and last until the program ends, so references and pointers to
// a TypeInfo can be kept.
const std::array<TypeInfo, kTypeCount>& all_types() {
  static const std::array<TypeInfo, kTypeCount> types = [] {
    auto make = [](int i) {
      const Type t = static_cast<Type>(i);
      return TypeInfo(t, kTypeNames[static_cast<std::size_t>(i)], table(t));
    };
    return std::array<TypeInfo, kTypeCount>{make(0),  make(1),  make(2),  make(3),  make(4),
                                            make(5),  make(6),  make(7),  make(8),  make(9),
                                            make(10), make(11), make(12), make(13), make(14)};
  }();
  return types;
}

// Components lie in [0, 1], the same range checked_value() asks of a numeric colour.
struct NamedColor {
  const char* short_name;
  const char* long_name;
  double r, g, b;
};
constexpr NamedColor kColors[] = {{"y", "yellow", 1, 1, 0}, {"m", "magenta", 1, 0, 1},
                                  {"c", "cyan", 0, 1, 1},   {"r", "red", 1, 0, 0},
                                  {"g", "green", 0, 1, 0},  {"b", "blue", 0, 0, 1},
                                  {"w", "white", 1, 1, 1},  {"k", "black", 0, 0, 0}};

// Being noreturn, it can end a branch of checked_value() with no return after it. A message reads,
// for example: Bad value for line property 'LineWidth': a number is expected.
[[noreturn]] void bad_value(const TypeInfo& t, const PropDef& p, std::string_view why) {
  throw rt::RuntimeError("Bad value for " + t.name() + " property '" + p.name +
                         "': " + std::string(why));
}

// Joins the accepted words for an error message: "on | off" for an on/off property.
std::string words_list(const PropDef& p) {
  std::string s;
  for (const std::string& w : p.values) s += (s.empty() ? "" : " | ") + w;
  return s;
}

}  // namespace

namespace {

// FNV-1a of the lower-case name.
std::size_t name_hash(std::string_view name) {
  // Letters are folded before they are hashed because find() compares without regard to case:
  // "xlim" and "XLim" must start at the same slot, or the search could stop at an empty one and
  // miss the row. The product wraps at 32 bits, which unsigned arithmetic defines.
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(ascii_lower(c))) * 16777619u;
  return h;
}

}  // namespace

// Members are initialized in the order the class declares them, not the order written here, so
// name_ must be declared before name_value_, which is made from it.
TypeInfo::TypeInfo(Type type, std::string name, std::vector<PropDef> rows)
    : type_(type), name_(std::move(name)), props_(std::move(rows)), name_value_(name_) {
  // At most half the slots full, so that every search meets an empty one.
  slots_.assign(std::bit_ceil(2 * props_.size() + 1), -1);
  // The slot count is a power of two, so `& mask` does the work of a remainder. The 19 rows of a
  // uitoolbar ask for 2 * 19 + 1 = 39 slots, rounded up to 64, and the mask is 63.
  const std::size_t mask = slots_.size() - 1;
  // find() is already used while the index is being filled. That works because slots_ starts out
  // as -1 throughout and is never more than half full, so a search for a name not yet entered ends
  // at an empty slot.
  for (std::size_t i = 0; i < props_.size(); ++i) {
    if (find(props_[i].name) >= 0) continue;  // the first row of a name wins
    // On a collision the row takes the next free slot, wrapping round at the end. find() has to
    // step in the same way, or it would not reach the rows that were moved on.
    std::size_t s = name_hash(props_[i].name) & mask;
    while (slots_[s] >= 0) s = (s + 1) & mask;
    slots_[s] = static_cast<int>(i);
  }
  // Needs the finished index, because a mode row often comes after the property it belongs to.
  for (const PropDef& p : props_) {
    // XLim finds XLimMode and records its row number; Tag finds no TagMode and records -1. One
    // entry is pushed per row, so mode_of_ runs parallel to props_.
    const int m = find(p.name + "Mode");
    mode_of_.push_back(m >= 0 && props_[static_cast<std::size_t>(m)].kind == Kind::Enum ? m : -1);
  }
}

// Returns the row number, or -1 when the name is unknown. The name must be whole, in either case:
// beginnings of names are not resolved here. The loop has no end test of its own and relies on the
// empty slots the constructor leaves.
int TypeInfo::find(std::string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = name_hash(name) & mask;; s = (s + 1) & mask) {
    const int i = slots_[s];
    // The sign is tested first, so props_ is never indexed with the -1 of an empty slot; that same
    // -1 is the answer for an unknown name.
    if (i < 0 || iequals(props_[static_cast<std::size_t>(i)].name, name)) return i;
  }
}

// The throwing form of find(), for callers to whom an unknown name is an error; its result is
// always a valid row number.
int TypeInfo::index(std::string_view name) const {
  const int i = find(name);
  if (i < 0)
    throw rt::RuntimeError("There is no '" + std::string(name) + "' property in the '" + name_ +
                           "' class.");
  return i;
}

// The type is used as an array index without a check, so it must be one of the declared types.
const TypeInfo& type_info(Type t) {
  return all_types()[static_cast<std::size_t>(t)];
}

// Compares whole names without regard to case: "Figure" finds the figure type, "fig" gives null.
// The caller must test for null.
const TypeInfo* type_by_name(std::string_view name) {
  for (const TypeInfo& t : all_types())
    if (iequals(t.name(), name)) return &t;
  return nullptr;
}

// Returns the value in the form to be stored, which may differ from `v`: words take the table's
// spelling, colours become RGB rows, empty texts and handles become one standard empty value. A
// value that does not fit throws, so nothing is half accepted. Ranges and sizes are mostly left to
// the caller.
rt::Value checked_value(const TypeInfo& t, const PropDef& p, const rt::Value& v) {
  switch (p.kind) {
    case Kind::Any:
    case Kind::Callback:
      return v;
    case Kind::Number:
      // Logical values pass, and so does an empty value of any sort but a struct, which lets a
      // property be cleared. The number of elements is not tested: a scalar given for a
      // four-element Position gets through.
      if (!v.is_numeric() && !v.is_logical() && !(v.isempty() && !v.is_struct()))
        bad_value(t, p, "a number is expected");
      return v;
    case Kind::Text:
      if (!v.is_char() && !v.isempty()) bad_value(t, p, "a text is expected");
      // Whatever its type, an empty value is stored as an empty text, so a reader of a Text
      // property always finds text.
      return v.isempty() ? rt::Value::empty_string() : v;
    case Kind::Handle:
      if (!v.isempty() && !(v.is_numeric() && v.is_scalar()))
        bad_value(t, p, "a graphics handle is expected");
      // Only the shape was checked, a numeric scalar; whether the handle names a living object is
      // not known here.
      return v.isempty() ? rt::Value() : rt::Value(v.scalar());
    case Kind::Enum:
    case Kind::Color: {
      // Each path through this block returns or throws. The order is whole word, then beginning of
      // a word, then colour name, so a word added to a colour's list can hide a colour: one
      // starting with "r" would take over the short name "r" for red.
      if (v.is_char()) {
        const std::string s = v.str();
        // A row spelled as the table spells the word is stored as it came (no new value).
        for (const std::string& w : p.values)
          if (iequals(w, s)) return w == s && v.rows() == 1 ? v : rt::Value(w);
        // An unambiguous beginning of a word stands for it ("texture" for "texturemap").
        const std::string* only = nullptr;
        // Among the figure's Units, "pi" begins only "pixels" and is accepted, while "p" begins
        // both "points" and "pixels", gives 2 and is refused. An empty text is kept out because it
        // begins every word: where "none" is the only one, it would silently select it.
        int matches = 0;
        for (const std::string& w : p.values)
          if (!s.empty() && w.size() > s.size() &&
              iequals(std::string_view(w).substr(0, s.size()), s))
            only = &w, ++matches;
        if (matches == 1) return rt::Value(*only);
        // Colour names must be whole, short or long: "r" and "red" both give 1, 0, 0, but "re" is
        // refused.
        if (p.kind == Kind::Color)
          for (const NamedColor& c : kColors)
            if (iequals(s, c.short_name) || iequals(s, c.long_name)) return row({c.r, c.g, c.b});
        if (p.kind == Kind::Enum) bad_value(t, p, "'" + s + "' is not one of " + words_list(p));
        bad_value(t, p, "'" + s + "' is not a colour");
      }
      // Three numbers in a row or a column are both stored as a row, so readers meet one shape.
      if (p.kind == Kind::Color && v.is_numeric() && v.numel() == 3) {
        std::vector<double> rgb = v.to_doubles();
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        for (double c : rgb)
          if (!(c >= 0.0 && c <= 1.0)) bad_value(t, p, "colour components lie in [0, 1]");
        return rt::Value::row(rgb);
      }
      if (p.kind == Kind::Enum) bad_value(t, p, "one of " + words_list(p) + " is expected");
      bad_value(t, p, "a colour is expected");
    }
  }
  // Reached only for a kind the switch does not list, since each case above returns or throws.
  return v;
}

}  // namespace hg
