/*
 * Stores and restores named views as rows of a seven-column cell array kept in a window's
 * SavedViews. Every save ends in SaveAuto, which rebuilds the array with one more row; the name
 * comes either from the modal dialog run by ask() or straight from NewNameSCV. The applyview
 * overloads find a row by name or number and pass it to apply(), which sets the plan limits, the
 * camera or both. Empty cells mark a part that was not saved. The window that stores the views and
 * the one whose axes are read or changed may differ.
 */
#include "view3d/savedviews.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "config/paths.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

constexpr std::size_t kColumns = 7;
// In the order of columns 1 to 4 of a row: SaveAuto puts kCamera[k] into column k + 1 and apply()
// reads it back from there, so reordering the list would mix up views already saved.
constexpr const char* kCamera[] = {"CameraPosition", "CameraTarget", "CameraViewAngle",
                                   "CameraUpVector"};

// One shared instance for the program. Its functions are empty until set_savedview_services fills
// them, so callers test each one before calling it.
SavedViewServices& services() {
  static SavedViewServices s;
  return s;
}

// A window without saved views, or with something other than a cell array, counts as zero rows, so
// searches and appends need no case of their own for it.
std::size_t rowsof(const rt::Value& S) {
  return S.is_cell() && S.cols() >= 1 ? S.rows() : 0;
}

// Cells are numbered down the columns: in an array of 3 rows, row 2 of column 5 is cell 2 + 5 * 3
// = 17. Nothing is checked here; r and c must lie inside S.
const rt::Value& at(const rt::Value& S, std::size_t r, std::size_t c) {
  return S.cell_at(r + c * S.rows());
}

std::string nameat(const rt::Value& S, std::size_t r) {
  const rt::Value& n = at(S, r, 0);
  return n.is_char() ? n.str() : std::string();
}

// Gives NAN when the window has no such axes or the stored handle is dead, so callers test the
// result with ishandle.
hg::Handle axesof(hg::Handle fig, const char* key) {
  const rt::Value a = hg::getappdata(fig, key);
  return a.numel() == 1 && hg::ishandle(a.scalar()) ? a.scalar() : NAN;
}

// Two finite increasing numbers.
bool limits(const rt::Value& v) {
  if (!v.is_numeric() || v.numel() != 2) return false;
  const std::vector<double> d = v.to_doubles();
  return std::isfinite(d[0]) && std::isfinite(d[1]) && d[0] < d[1];
}

void apply(const rt::Value& S, std::size_t r, hg::Handle hfig, const std::vector<int>& ivue) {
  const auto holds = [&](int k) { return std::find(ivue.begin(), ivue.end(), k) != ivue.end(); };
  // A narrower array has no plan limit columns, and reading them would run past its cells.
  if (S.cols() < kColumns) return;
  const rt::Value &xl = at(S, r, 5), &yl = at(S, r, 6), &pos = at(S, r, 1);
  // The x limits stand for the whole plan part: when they are empty the y limits are not looked
  // at.
  if (!xl.isempty() && holds(2)) {
    const hg::Handle ax = axesof(hfig, "axes2D");
    if (hg::ishandle(ax)) {
      // Limits read from a model file may be unusable: those are left as they are.
      for (const auto& [prop, lim] : {std::pair{"XLim", xl}, std::pair{"YLim", yl}})
        if (limits(lim)) hg::set(ax, prop, lim);
      // Comes after the new limits, so that the plan is redrawn to them.
      if (services().updateplanaxes) services().updateplanaxes(hfig);
    }
  }
  // The camera position stands for the whole camera part; the four properties are then set in a
  // single call.
  if (!pos.isempty() && holds(3)) {
    const hg::Handle ax = axesof(hfig, "axes3D");
    if (hg::ishandle(ax))
      hg::set(ax, {{kCamera[0], pos},
                   {kCamera[1], at(S, r, 2)},
                   {kCamera[2], at(S, r, 3)},
                   {kCamera[3], at(S, r, 4)}});
  }
}

// Compares exactly, case included, and returns the first match counted from 0.
std::optional<std::size_t> rowbyname(const rt::Value& S, const std::string& name) {
  for (std::size_t r = 0; r < rowsof(S); ++r)
    if (nameat(S, r) == name) return r;
  return std::nullopt;
}

// --- the dialog ---------------------------------------------------------------------------

constexpr const char* kPrefix = "delete(findobj('tag','temp','parent',gcbf));";

// Ends the wait of the dialog with `action`.
hg::Callback ending(const char* action) {
  // Deleting the hidden "temp" control is what releases the waitfor in ask(); the stored action
  // tells ask() why it woke up.
  return hg::Callback(
      [action] {
        const hg::Handle fig = hg::gcbf();
        if (!hg::ishandle(fig)) return;
        for (hg::Handle t : hg::findall(fig, {{"Tag", rt::Value("temp")}})) hg::delete_object(t);
        hg::setappdata(fig, "action", rt::Value(action));
      },
      std::string(kPrefix) + "setappdata(gcf,'action','" + action + "')");
}

// Builds and shows the window without waiting for it; ask() does the waiting. Closing goes through
// ending("quit") too, so the figure outlives the click and ask() deletes it.
hg::Handle dialog(const std::string& proposed) {
  const double H = 64, L = 200;
  const rt::Value grey = rt::Value::row({212.0 / 255, 208.0 / 255, 200.0 / 255});
  const hg::Handle fig = hg::figure({{"Position", rt::Value::row({1, 1, L, H})},
                                     {"Visible", "on"},
                                     {"IntegerHandle", "off"},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"Resize", "off"},
                                     {"WindowStyle", "modal"},
                                     {"Color", grey},
                                     {"Name", "Save current view"},
                                     {"NumberTitle", "off"},
                                     {"BusyAction", "cancel"},
                                     {"Interruptible", "off"},
                                     {"Renderer", "zbuffer"},
                                     {"Tag", "SaveCustomView"},
                                     {"CloseRequestFcn", ending("quit")},
                                     {"KeyPressFcn", ending("key")}});
  seticonfile(fig, "eye.ico");
  hg::movegui(fig, "center");
  const hg::PropList common = {{"HorizontalAlignment", "left"},
                               {"HitTest", "on"},
                               {"FontName", "arial"},
                               {"FontSize", 8},
                               {"FontAngle", "normal"},
                               {"FontWeight", "light"},
                               {"ForegroundColor", rt::Value::row({0, 0, 0})},
                               {"BackgroundColor", grey},
                               {"Interruptible", "off"},
                               {"BusyAction", "cancel"}};
  const auto control = [&](hg::PropList props) {
    props.insert(props.begin(), common.begin(), common.end());
    return hg::uicontrol(fig, props);
  };
  // Positions count from the bottom: with H = 64 this frame spans 34 to 62 and holds the radio
  // buttons, and the lower one spans 4 to 32 and holds the name.
  control({{"Style", "frame"}, {"Position", rt::Value::row({2, H - 30, L - 4, 28})}});
  // Makes the three buttons exclusive: all are cleared, then the clicked one is set, so clicking
  // the chosen button again leaves it chosen.
  const hg::Callback radio(
      [] {
        const hg::Handle f = hg::gcbf();
        for (hg::Handle b : hg::findall(f, {{"Style", rt::Value("radiobutton")}}))
          hg::set(b, "Value", 0);
        hg::set(hg::gcbo(), "Value", 1);
      },
      "hb=findobj('type','uicontrol','style','radiobutton','parent',gcbf);set(hb,'value',0);"
      "set(gco,'value',1)");
  struct Radio {
    const char *tag, *text, *tip;
    double x, w, value;
  };
  // The tags double as the kind of view: ask() returns the tag of the chosen button and SaveAuto
  // compares it in lower case.
  for (const Radio& r : {Radio{"view2D", "2D only", "Save only 2D view", 10, 60, 0},
                         {"view3D", "3D only", "Save only 3D view", 80, 60, 1},
                         {"both", "both", "Save both 2D & 3D views", 150, 40, 0}})
    control({{"Style", "radiobutton"},
             {"Tag", r.tag},
             {"Position", rt::Value::row({r.x, H - 24, r.w, 16})},
             {"String", r.text},
             {"TooltipString", r.tip},
             {"Value", r.value},
             {"Callback", radio}});
  control({{"Style", "frame"}, {"Position", rt::Value::row({2, H - 60, L - 4, 28})}});
  const hg::Handle edit = control({{"Style", "edit"},
                                   {"Tag", "name"},
                                   {"Position", rt::Value::row({6, H - 56, L - 12, 20})},
                                   {"String", proposed},
                                   {"TooltipString", "Type the name of current view"},
                                   {"Callback", ending("save")}});
  hg::give_focus(edit);
  return fig;
}

// The dialog's answer: the kind and the name to save, or nothing.
std::optional<std::pair<std::string, std::string>> ask(const rt::Value& S) {
  const std::string proposed = NewNameSCV(S);
  const hg::Handle fig = dialog(proposed);
  const hg::Handle edit = hg::findall(fig, {{"Tag", rt::Value("name")}}).front();
  for (;;) {
    // Each round needs a new control to wait on, since the callback that ended the previous round
    // deleted the old one.
    const hg::Handle temp = hg::uicontrol(fig, {{"Visible", "off"}, {"Tag", "temp"}});
    hg::waitfor(temp);
    // The window may have been deleted by other means than its own buttons; that counts as a
    // refusal, and its controls can no longer be read.
    if (!hg::ishandle(fig)) return std::nullopt;
    const std::string name = hg::get_string(edit, "String");
    std::string action = hg::getappdata(fig, "action").str();
    if (action == "key") {
      const rt::Value c = hg::get(fig, "CurrentCharacter");
      // A key without a character gives 0, which matches neither Escape (27) nor the space bar
      // (32), so the dialog keeps waiting.
      const int code = c.is_char() && !c.isempty() ? c.chars()[0] : 0;
      if (code == 27)
        action = "quit";
      else if (code == 32)
        action = "save";
      else
        continue;
    }
    if (action == "quit") {
      hg::delete_object(fig);
      return std::nullopt;
    }
    if (action != "save") continue;
    // The taken name is overwritten with the proposal and the dialog stays open with its chosen
    // button unchanged, so a second Enter saves under the free name.
    if (!CheckSCV(name, S)) {
      hg::set(edit, "String", proposed);
      continue;
    }
    // The kind is read before the figure and its buttons are deleted; 3D is the answer if no
    // button is set.
    std::string type = "view3D";
    for (hg::Handle b : hg::findall(fig, {{"Style", rt::Value("radiobutton")}}))
      if (hg::get_double(b, "Value") == 1) type = hg::get_string(b, "Tag");
    hg::delete_object(fig);
    return std::make_pair(type, name);
  }
}

}  // namespace

void set_savedview_services(SavedViewServices s) {
  services() = std::move(s);
}

std::string NewNameSCV(const rt::Value& S) {
  // Past View9999 the numbers grow wider, so a free name is always found.
  for (int i = 1;; ++i) {
    const std::string name = rt::sprintf("View%04i", {rt::Value(double(i))});
    if (CheckSCV(name, S)) return name;
  }
}

bool CheckSCV(const std::string& name, const rt::Value& S) {
  return !rowbyname(S, name).has_value();
}

// Does not check that `name` is free: within these functions it comes from NewNameSCV or from
// ask(), which has passed it through CheckSCV. A repeated name would add a row that a search by
// name never reaches.
void SaveAuto(hg::Handle hhel, const std::string& type0, const std::string& name, hg::Handle cfig) {
  const rt::Value S = hg::getappdata(hhel, "SavedViews");
  const std::string type = rt::lower(type0);
  // All cells start empty; a part not asked for, or whose axes are missing, stays so and apply()
  // skips it.
  std::vector<rt::Value> row(kColumns);
  row[0] = rt::Value(name);
  std::string label;
  if (type == "view2d" || type == "both") {
    const hg::Handle ax = axesof(cfig, "axes2D");
    if (hg::ishandle(ax)) row[5] = hg::get(ax, "XLim"), row[6] = hg::get(ax, "YLim");
    label = "2D";
  }
  if (type == "view3d" || type == "both") {
    const hg::Handle ax = axesof(cfig, "axes3D");
    if (hg::ishandle(ax))
      for (std::size_t k = 0; k < 4; ++k) row[k + 1] = hg::get(ax, kCamera[k]);
    label = label.empty() ? "3D" : label + "/3D";
  }
  const std::size_t n = rowsof(S);
  rt::Value T = rt::Value::cell(n + 1, kColumns);
  // The old rows are copied cell by cell because a cell's number depends on the row count: growing
  // from 2 rows to 3 moves row 1 of column 5 from cell 1 + 5 * 2 = 11 to 1 + 5 * 3 = 16.
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < kColumns && c < S.cols(); ++c)
      T.set_cell(r + c * (n + 1), at(S, r, c));
  for (std::size_t c = 0; c < kColumns; ++c) T.set_cell(n + c * (n + 1), row[c]);
  hg::setappdata(hhel, "SavedViews", T);
  // Only "2D/3D" is longer than two characters, so only a save of both parts reads "views".
  const std::string word = label.size() > 2 ? "views" : "view";
  std::printf("%s\n",
              ("Current " + label + " " + word + " saved in database under: " + name).c_str());
  std::fflush(stdout);
  if (hg::get_string(hhel, "Tag") == "Gnomara" && services().updateviewmenu)
    services().updateviewmenu(hhel);
}

void savecustomview() {
  const hg::Handle hhel = hg::gcf();
  const std::optional<std::pair<std::string, std::string>> answer =
      ask(getappdata1(hhel, "SavedViews"));
  if (answer) SaveAuto(hhel, answer->first, answer->second, hhel);
}

// Reads the views of hhel to choose the name and the axes of cfig for the content, so a 3D window
// can save its camera into the main window.
void savecustomview(hg::Handle hhel, const std::string& type, hg::Handle cfig) {
  SaveAuto(hhel, type, NewNameSCV(getappdata1(hhel, "SavedViews")), cfig);
}

void applyview(const std::string& name) {
  applyview(name, hg::gcf());
}

void applyview(const std::string& name, hg::Handle hfig) {
  applyview(name, hfig, {2, 3}, hfig);
}

void applyview(const std::string& name, hg::Handle hfig, int ivue, hg::Handle hhel) {
  applyview(name, hfig, std::vector<int>{ivue}, hhel);
}

void applyview(const std::string& name, hg::Handle hfig, const std::vector<int>& ivue,
               hg::Handle hhel) {
  const rt::Value S = hg::getappdata(hhel, "SavedViews");
  if (const std::optional<std::size_t> r = rowbyname(S, name)) apply(S, *r, hfig, ivue);
}

void applyview(int row, hg::Handle hfig, const std::vector<int>& ivue, hg::Handle hhel) {
  const rt::Value S = hg::getappdata(hhel, "SavedViews");
  // Row 0 must be refused before the subtraction, which would wrap it round to a huge index.
  if (row >= 1 && static_cast<std::size_t>(row) <= rowsof(S))
    apply(S, static_cast<std::size_t>(row) - 1, hfig, ivue);
}

}  // namespace gn
