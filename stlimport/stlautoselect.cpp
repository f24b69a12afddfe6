// The automatic selection dialog of the STL window: finds the domains or clusters whose area
// (and, for clusters, the elevation of whose normal) meet the criteria, then selects, exports,
// deletes or keeps them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "mesh/stlwriters.hpp"
#include "config/texthelpers.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/runtime/format.hpp"
#include "stlimport/stldialogs.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "stlimport/stlwindowtools.hpp"
#include "ui/buttonframes.hpp"
#include "ui/controlsizing.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"

namespace gn {

namespace {

using namespace stlrec;
using rt::Value;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The cell array is filled column by column, hence r + k * nr. The column count comes from the
// first row, so there must be at least one row and no later row may be shorter.
Value grid(const std::vector<std::vector<std::string>>& rows) {
  const std::size_t nr = rows.size(), nc = rows.front().size();
  Value c = Value::cell(nr, nc);
  for (std::size_t r = 0; r < nr; ++r)
    for (std::size_t k = 0; k < nc; ++k) c.set_cell(r + k * nr, Value(rows[r][k]));
  return c;
}

// Finds a control by its Tag in the "handles" structure that InitSA stores, so it works only after
// that step. An unknown tag gives NaN instead of a handle.
hg::Handle control(hg::Handle hdlg, const char* tag) {
  const Value h = hg::getappdata(hdlg, "handles");
  return h.is_struct() && h.has_field(tag) ? h.field(tag).scalar()
                                           : std::numeric_limits<double>::quiet_NaN();
}

hg::Handle stlof(hg::Handle hdlg) {
  return hg::getappdata(hdlg, "handleSTL").scalar();
}

bool domainmode(hg::Handle hstl) {
  return tool_is(hstl, "select_domain");
}

// The list holds one flag per group: 0 is unselected, 2 is marked by a search, and the select
// button turns every non-zero flag into 1.
const char* listkey(hg::Handle hstl) {
  return domainmode(hstl) ? "selected_domains" : "selected_clusters";
}

// Group areas of the mode: of the domains (one domain: the whole model), of the clusters, or
// of the triangles when there are no clusters.
std::vector<double> groupareas(hg::Handle hstl) {
  if (domainmode(hstl)) {
    std::vector<double> a = list(hstl, "Area_dom");
    // Without domain areas the model counts as one domain, whose area is the sum of its triangles'
    // areas.
    if (a.empty()) {
      const std::vector<double> t = list(hstl, "tarea");
      double s = 0;
      for (double x : t) s += x;
      a = {s};
    }
    return a;
  }
  const std::vector<double> a = list(hstl, "Area_cluster");
  return a.empty() ? list(hstl, "tarea") : a;
}

// The group of each triangle: all in group 1 for a single domain.
std::vector<double> groupoftriangles(hg::Handle hstl) {
  std::vector<double> g = list(hstl, domainmode(hstl) ? "Indice_dom" : "Indice_cluster");
  if (g.empty()) g.assign(matrix(hstl, "faces").rows, 1.0);
  return g;
}

// 1-based triangles whose group is marked (entry 2) or, with `marked` false, is not.
std::vector<double> triangles(hg::Handle hstl, bool marked) {
  const std::vector<double> flags = list(hstl, listkey(hstl)), g = groupoftriangles(hstl);
  std::vector<double> t;
  for (std::size_t f = 0; f < g.size(); ++f) {
    // Groups are numbered from 1 and flags from 0. A group without a flag counts as unmarked, and
    // so does one with flag 1, since only 2 is a mark.
    const auto k = static_cast<std::size_t>(g[f]) - 1;
    const bool m = k < flags.size() && flags[k] == 2;
    if (m == marked) t.push_back(static_cast<double>(f + 1));
  }
  return t;
}

// Marks (2) the unselected groups that pass `keep`; every earlier mark is cleared first.
void search(hg::Handle hdlg, const char* tag, const char* found,
            const std::function<bool(std::size_t)>& keep) {
  const hg::Handle hstl = stlof(hdlg);
  hg::delete_objects(tagged(axes(hstl), tag));
  std::vector<double> flags = list(hstl, listkey(hstl));
  double n = 0;
  for (std::size_t g = 0; g < flags.size(); ++g) {
    // The old mark is cleared before the test, so a group marked by the previous search is judged
    // anew. Groups with flag 1 are neither tested nor counted.
    if (flags[g] == 2) flags[g] = 0;
    if (flags[g] == 0 && keep(g)) {
      flags[g] = 2;
      ++n;
    }
  }
  put(hstl, listkey(hstl), Value::column(flags));
  // SetSA reads this count to decide whether export and delete have anything to work on.
  hg::setappdata(hdlg, "is_selection", Value(n));
  InfoSTL(hstl, rt::sprintf(found, {Value(n)}));
}

// The sign of a stored limit is its switch: a negative one is off and leaves that side open.
// Limits of -5 and 20 give the range from minus infinity to 20.
std::pair<double, double> arearange(hg::Handle hstl) {
  const double a = num(hstl, "selection_min_area"), b = num(hstl, "selection_max_area");
  return {a < 0 ? -kInf : a, b < 0 ? kInf : b};
}

// Writes the marked triangles to a chosen file. Faces and normals are cut down to the same rows,
// so they stay paired, while the vertices are passed whole because the faces still index the full
// list.
void exportmarked(hg::Handle hstl) {
  const std::vector<double> t = triangles(hstl, true);
  std::vector<std::size_t> rows;
  for (double f : t) rows.push_back(static_cast<std::size_t>(f) - 1);
  const FileChoice c = uiputfile(Value("*.stl"), "Select STL output", text(hstl, "reper"));
  if (c.cancelled() || !c.name.is_char() || !c.folder.is_char()) return;
  const MeshFileStatus s = mesh_createstl(
      matrix(hstl, "faces").rows_of(rows), matrix(hstl, "vertices"),
      matrix(hstl, "normals").rows_of(rows), rt::fullfile(c.folder.str(), c.name.str()));
  if (s.status != 0 && !s.message.empty()) errordialog(Value(s.message));
}

// Deleting the figure is what ends the wait in InitSA, which then settles the marks that are left.
void closedialog(hg::Handle hdlg) {
  if (hg::ishandle(hdlg)) hg::delete_object(hdlg);
}

// The entry menus of the elevation boxes: round values from -90 to 90 degrees.
void elevationmenu(hg::Handle hdlg, hg::Handle edit, const char* menutag, const char* itemtag) {
  const hg::Handle menu = hg::uicontextmenu(hdlg, {{"Tag", menutag}});
  // The end values stop just short of the vertical; the label is rounded, so 89.99 is shown as
  // 90°.
  std::vector<double> values = {-89.99};
  for (int v = -80; v <= 80; v += 10) values.push_back(v);
  values.push_back(89.99);
  for (double v : values)
    hg::uimenu(menu, {{"Label", rt::sprintf("%i°", {Value(std::round(v))})},
                      {"Tag", itemtag},
                      {"Callback", "stl('setSA')"},
                      {"UserData", Value(v)}});
  hg::set(edit, "UIContextMenu", Value(menu));
}

// Each preset holds four numbers laid out as in selection_elevation: minimum on, minimum, maximum
// on, maximum. SetSA copies them over the stored criteria in one step.
void presetmenu(hg::Handle hdlg, hg::Handle title) {
  struct Preset {
    const char* label;
    std::vector<double> e;
    bool separator;
  };
  // The criteria describe the triangles that stay, not those the label removes: {1, -89, 0, 90}
  // makes a search mark clusters at -89° or above, leaving out the ones that face the ground, and
  // the keep button then drops those.
  const Preset presets[] = {
      {"Remove horizontal triangles facing ground (e<-89°)", {1, -89, 0, 90}, false},
      {"Remove all triangles facing ground (e<0°)", {1, -0.01, 0, 90}, false},
      {"Remove horizontal triangles facing sky (e>89°)", {0, -90, 1, 89}, true},
      {"Remove all triangles facing sky (e>0°)", {0, -90, 1, 0.01}, false},
      {"Only vertical triangles (|e|<1°)", {1, -1, 1, 1}, true}};
  const hg::Handle menu = hg::uicontextmenu(hdlg);
  for (const Preset& p : presets)
    hg::uimenu(menu, {{"Label", p.label},
                      {"Tag", "preE"},
                      {"Callback", "stl('setSA')"},
                      {"UserData", Value::row(p.e)},
                      {"Separator", p.separator ? "on" : "off"}});
  hg::set(title, "UIContextMenu", Value(menu));
}

}  // namespace

// Builds the dialog, then blocks until it is closed. Meanwhile its controls call SetSA, which
// works on flags and criteria stored with the STL window; the dialog itself holds the control
// handles, the STL window's handle, the number of marked groups and the extreme areas.
void InitSA(hg::Handle hstl) {
  const bool domains = domainmode(hstl);
  const hg::Handle fig =
      stldialog("Automatic selection", "STL_Select_Auto", "stl('setSA')", "lightning.ico");
  const Value bStyles =
      grid({{"pushbutton", "pushbutton", "pushbutton", "pushbutton", "pushbutton"}});
  const Value bStrings = grid({{" search ", " select ", " export ", " keep ", " delete "}});
  const Value cStyles = grid({{"checkbox", "edit", "text"}, {"checkbox", "edit", "text"}});
  const Value cStrings = grid({{"min: ", c79(6), c79(6)}, {"max: ", c79(6), c79(6)}});
  const FrameSize sb = measurebuttongroup(fig, "", bStyles, bStrings);
  const FrameSize se = measurebuttongroup(fig, "elevation angle", cStyles, cStrings);
  const FrameSize sa = measurebuttongroup(fig, "area", cStyles, cStrings);
  // The figure is as wide as its widest group and as high as the three together, which are stacked
  // from the bottom: buttons, elevation, area.
  hg::set(fig, "Position",
          Value::row({1, 1, std::max({sb.Ltot, se.Ltot, sa.Ltot}), sb.Htot + se.Htot + sa.Htot}));
  const GroupHandles gb = buildbuttongroup(fig, 0, sb.Htot, "", bStyles, bStrings, 0);
  const GroupHandles ge =
      buildbuttongroup(fig, sb.Htot, se.Htot, "elevation angle", cStyles, cStrings, 0);
  const GroupHandles ga =
      buildbuttongroup(fig, sb.Htot + se.Htot, sa.Htot, "area", cStyles, cStrings, 0);
  struct Spec {
    const char *tag, *tooltip;
  };
  const auto label = [&](const Value& hbut, std::size_t rows, std::size_t r, std::size_t c,
                         const Spec& s, bool callback) {
    // The handles come column by column: with 2 rows, row 0 of column 2 is at index 4.
    const hg::Handle h = hbut[r + c * rows];
    hg::set(h, {{"Tag", s.tag}});
    if (s.tooltip[0]) hg::set(h, "TooltipString", s.tooltip);
    if (callback) hg::set(h, "Callback", "stl('setSA')");
    return h;
  };
  const Spec buttons[] = {{"search", "Search objects with selected criteria"},
                          {"select", "Select objects"},
                          {"export", "Export selection to STL model"},
                          {"keep", "Keep selection and delete non-selected objects"},
                          {"delete", "Delete selection and keep non-selected objects"}};
  for (std::size_t c = 0; c < 5; ++c) label(gb.hbut, 1, 0, c, buttons[c], true);
  const Spec elev[2][3] = {{{"emin", "Set a minimum elevation angle criterion for selection"},
                            {"emin_edit", "Minimum elevation angle"},
                            {"emin_text", ""}},
                           {{"emax", "Set a maximum elevation angle for selection"},
                            {"emax_edit", "Maximum elevation angle"},
                            {"emax_text", ""}}};
  const Spec area[2][3] = {{{"amin", "Set a minimum area criterion for selection"},
                            {"amin_edit", "Minimum area"},
                            {"amin_text", "Smallest area"}},
                           {{"amax", "Set a maximum area for selection"},
                            {"amax_edit", "Maximum area"},
                            {"amax_text", "Greatest area"}}};
  for (std::size_t r = 0; r < 2; ++r)
    for (std::size_t c = 0; c < 3; ++c) {
      const hg::Handle e = label(ge.hbut, 2, r, c, elev[r][c], c < 2);
      if (c == 2) hg::set(e, "String", "°");
      // The domain search looks at areas alone, so the elevation controls are switched off in that
      // mode.
      if (domains) hg::set(e, "Enable", "off");
      const hg::Handle a = label(ga.hbut, 2, r, c, area[r][c], true);
      if (c == 2) hg::set(a, "ForegroundColor", Value::row({1.0 / 255, 140.0 / 255, 193.0 / 255}));
    }
  if (!domains) {
    presetmenu(fig, ge.htit);
    elevationmenu(fig, ge.hbut[1], "menuE1", "preE1");
    elevationmenu(fig, ge.hbut[3], "menuE2", "preE2");
  }
  const std::vector<double> areas = groupareas(hstl);
  // The tags must be set by now, because guihandles names its fields after them. UpdateButtonsSA
  // needs these handles, handleSTL, vmin and vmax, so all are stored before it is called.
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "handleSTL", Value(hstl));
  hg::setappdata(fig, "is_selection", Value(0.0));
  // An empty list has no smallest element to dereference, so both extremes fall back to 0.
  hg::setappdata(fig, "vmin",
                 Value(areas.empty() ? 0 : *std::min_element(areas.begin(), areas.end())));
  hg::setappdata(fig, "vmax",
                 Value(areas.empty() ? 0 : *std::max_element(areas.begin(), areas.end())));
  UpdateButtonsSA(fig);
  showbeside(fig, hstl);
  // The action is emptied before the wait so that a value left from earlier is not taken for one
  // set while this dialog was open.
  hg::setappdata(hg::kRoot, "action", Value::empty_string());
  hg::waitfor(fig);
  // The STL window may have been closed during the wait, and its data would be gone with it.
  if (!hg::ishandle(hstl)) return;
  std::vector<double> flags = list(hstl, listkey(hstl));
  // With no action recorded, marks that were not acted on go back to 0. The select button has
  // already turned its marks into 1, so they survive this.
  if (hg::getappdata(hg::kRoot, "action").isempty()) {
    for (double& e : flags)
      if (e == 2) e = 0;
    put(hstl, listkey(hstl), Value::column(flags));
  }
  if (domains) UpdateModel(hstl);
}

// Shows the stored criteria in the controls. It reads nothing back from them, so a rejected entry
// is overwritten by the value still in force.
void UpdateButtonsSA(hg::Handle hdlg) {
  const hg::Handle hstl = stlof(hdlg);
  const std::array<double, 3> bg = param_windowsbackgroundcolor();
  const Value dialogcolour = Value::row({bg[0], bg[1], bg[2]}), white = Value::row({1, 1, 1});
  const auto f2 = [](double v) { return rt::sprintf("%.2f", {Value(v)}); };
  const double amin = num(hstl, "selection_min_area"), amax = num(hstl, "selection_max_area");
  // The sign is only the on/off switch, so the size is shown: -12.5 appears as 12.50 beside a
  // cleared check box.
  hg::set(control(hdlg, "amin_edit"), "String", f2(std::abs(amin)));
  hg::set(control(hdlg, "amax_edit"), "String", f2(std::abs(amax)));
  hg::set(control(hdlg, "amin_text"), "String", f2(std::abs(num(hdlg, "vmin"))));
  hg::set(control(hdlg, "amax_text"), "String", f2(std::abs(num(hdlg, "vmax"))));
  const auto criterion = [&](const char* box, const char* edit, bool on) {
    hg::set(control(hdlg, box), "Value", on ? 1.0 : 0.0);
    hg::set(control(hdlg, edit),
            {{"Enable", on ? "on" : "off"}, {"BackgroundColor", on ? white : dialogcolour}});
  };
  criterion("amin", "amin_edit", !(amin < 0));
  criterion("amax", "amax_edit", !(amax < 0));
  std::vector<double> e = list(hstl, "selection_elevation");
  // A missing or short list is filled up with zeros, which reads as both elevation criteria off.
  e.resize(4, 0.0);
  hg::set(control(hdlg, "emin_edit"), "String", f2(e[1]));
  hg::set(control(hdlg, "emax_edit"), "String", f2(e[3]));
  criterion("emin", "emin_edit", e[0] != 0);
  criterion("emax", "emax_edit", e[2] != 0);
  // This has to follow the criterion calls, which would otherwise enable the edit boxes again when
  // a stored elevation criterion is on.
  if (domainmode(hstl))
    for (const char* t : {"emin_edit", "emax_edit"})
      hg::set(control(hdlg, t), {{"Enable", "off"}, {"BackgroundColor", dialogcolour}});
}

// Single callback of the dialog, its controls and its menus; the Tag of the calling object picks
// the branch. Most branches change local copies of the criteria, which are stored and shown again
// at the end. Select, keep and delete close the dialog and return before that.
void SetSA() {
  const hg::Handle hdlg = hg::gcf(), obj = hg::gcbo();
  const hg::Handle hstl = stlof(hdlg);
  // The dialog itself as caller means a key press: Escape closes it, and other characters go on to
  // the STL window's own key handler.
  if (obj == hdlg || !hg::ishandle(obj)) {
    const Value c = hg::get(hdlg, "CurrentCharacter");
    const std::string cc = c.is_char() ? c.str() : std::string();
    if (cc == "\x1b")
      closedialog(hdlg);
    else if (!cc.empty())
      Keyboard(hstl, cc, "");
    return;
  }
  const std::string tag = hg::get_string(obj, "Tag");
  // Only the criteria's edit boxes hold a typed number; a button's or check box's String is
  // its label.
  std::optional<double> number;
  if (hg::type_of(obj) == "uicontrol") {
    const Value s = hg::get(obj, "String");
    if (hg::get_string(obj, "Style") == "edit" && s.is_char()) number = readtypednumber(s.str());
    refocus(obj);
  }
  double amin = num(hstl, "selection_min_area"), amax = num(hstl, "selection_max_area");
  std::vector<double> e = list(hstl, "selection_elevation");
  e.resize(4, 0.0);
  const double vmin = num(hdlg, "vmin");
  const double nsel = num(hdlg, "is_selection");
  // Flipping the sign switches a limit without losing its size: 12.5 becomes -12.5 and then 12.5
  // again.
  const auto toggle = [](double v) { return v < 0 ? -v : -std::abs(v); };
  if (tag == "preE") {
    const std::vector<double> u = hg::get(obj, "UserData").to_doubles();
    if (u.size() == 4) e = u;
  } else if (tag == "emin") {
    e[0] = 1 - e[0];
  } else if (tag == "emax") {
    e[2] = 1 - e[2];
  } else if ((tag == "emin_edit" || tag == "preE1") && (number || tag == "preE1")) {
    double x = tag == "preE1" ? hg::get(obj, "UserData").scalar() : *number;
    // An active maximum keeps the minimum at least 1° below it: with a maximum of 30, an entry of
    // 50 becomes 29. The floor of -90 is applied last and wins.
    if (e[2] != 0) x = std::min(x, e[3] - 1);
    e[1] = std::max(x, -90.0);
    // Picking a value from the menu also switches the criterion on; typing one leaves the switch
    // alone.
    if (tag == "preE1") e[0] = 1;
  } else if (tag == "emax_edit" || tag == "preE2") {
    if (number || tag == "preE2") {
      double x = std::min(tag == "preE2" ? hg::get(obj, "UserData").scalar() : *number, 90.0);
      // The mirror case: an active minimum of -10 turns an entry of -20 into -9.
      if (e[0] != 0) x = std::max(x, e[1] + 1);
      e[3] = x;
      if (tag == "preE2") e[2] = 1;
    }
  } else if (tag == "amin") {
    amin = toggle(amin);
  } else if (tag == "amax") {
    amax = toggle(amax);
  } else if (tag == "amin_edit") {
    // Text that is not a number changes nothing, and the refresh at the end puts the old value
    // back in the box.
    if (number) {
      double x = *number;
      // An active maximum of 100 turns an entry of 150 into 99. The smallest area present is then
      // the lower bound, even where that ends above the maximum less 1.
      if (amax > 0) x = std::min(x, amax - 1);
      amin = std::max(x, vmin);
    }
  } else if (tag == "amax_edit") {
    // The maximum is held at least 1 above an active minimum, or else at no less than the smallest
    // area present.
    if (number) amax = amin > 0 ? std::max(*number, amin + 1) : std::max(*number, vmin);
  } else if (tag == "search") {
    if (domainmode(hstl))
      SearchDomainsSA(hdlg);
    else
      SearchClustersSA(hdlg);
    UpdateModel(hstl);
  } else if (tag == "select") {
    std::vector<double> flags = list(hstl, listkey(hstl));
    // Marks and earlier selections become alike. The flags are stored before the dialog closes,
    // because InitSA reads them again once its wait ends.
    for (double& v : flags)
      if (v != 0) v = 1;
    put(hstl, listkey(hstl), Value::column(flags));
    closedialog(hdlg);
    return;
  } else if (tag == "export") {
    if (nsel == 0) return;
    exportmarked(hstl);
  } else if (tag == "delete" || tag == "keep") {
    if (tag == "delete" && nsel == 0) return;
    // Both buttons end in a deletion: delete lists the marked triangles, keep the unmarked ones.
    // The list is made before the dialog closes, since InitSA may clear the marks afterwards.
    const std::vector<double> t = triangles(hstl, tag == "delete");
    closedialog(hdlg);
    DeleteSelectionSTL(hstl, t);
    return;
  }
  put(hstl, "selection_min_area", Value(amin));
  put(hstl, "selection_max_area", Value(amax));
  put(hstl, "selection_elevation", Value::row(e));
  if (hg::ishandle(hdlg)) UpdateButtonsSA(hdlg);
}

// Marks the domains whose area lies within the limits, both ends included. A flag without a
// matching area is never marked.
void SearchDomainsSA(hg::Handle hdlg) {
  const hg::Handle hstl = stlof(hdlg);
  const std::vector<double> area = groupareas(hstl);
  const auto [lo, hi] = arearange(hstl);
  search(hdlg, "selected_domain", " Found %i domain(s) meeting selected criteria",
         [&](std::size_t g) { return g < area.size() && lo <= area[g] && area[g] <= hi; });
}

// Marks the clusters that meet the area limits and, when one is on, the elevation limits of their
// normal. A criterion that is off becomes an infinite bound, so one comparison serves all cases.
void SearchClustersSA(hg::Handle hdlg) {
  const hg::Handle hstl = stlof(hdlg);
  const std::vector<double> area = groupareas(hstl);
  const rt::Matrix n = matrix(hstl, "Normal_cluster");
  std::vector<double> e = list(hstl, "selection_elevation");
  e.resize(4, 0.0);
  const bool useelev = e[0] != 0 || e[2] != 0;
  const auto [lo, hi] = arearange(hstl);
  const double emin = e[0] != 0 ? e[1] : -kInf, emax = e[2] != 0 ? e[3] : kInf;
  search(hdlg, "selected_plane", " Found %i cluster(s) meeting selected criteria",
         [&](std::size_t g) {
           double el = 0;
           // With no elevation criterion the normals are not read, and el stays 0, which passes
           // the infinite bounds. With one, a cluster that has no normal is rejected.
           if (useelev) {
             if (g >= n.rows) return false;
             const double len = std::hypot(n(g, 0), n(g, 1), n(g, 2));
             // The elevation is the arcsine of the normal's z over its length: (1, 0, 1) gives
             // 45°, (0, 0, -2) gives -90°. The lower bound on the length avoids dividing by zero,
             // so a zero normal counts as 0°, and the clamp keeps a rounding error from taking
             // asin out of its domain.
             el = std::asin(std::clamp(n(g, 2) / std::max(len, 1e-6), -1.0, 1.0)) * 180 /
                  std::numbers::pi;
           }
           return g < area.size() && lo <= area[g] && area[g] <= hi && emin <= el && el <= emax;
         });
}

}  // namespace gn
