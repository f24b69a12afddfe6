/*
 * Opens the modal property window for the selected object and closes it again. `InitESO` chooses a
 * layout by the object's type, builds it, stores the main window and layout number in the dialog's
 * app data, adds quick menus and then waits until the dialog is deleted. Meanwhile the controls,
 * menus and keys call `SetESO`, which finds its way back through that stored data. `EndESO` ends
 * the wait by deleting the dialog and removes the temporary drawings from the main window.
 */
#include "objectedit/propertydialog.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "objectedit/editservices.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/propertychanges.hpp"
#include "objectedit/propertylayouts.hpp"
#include "objectedit/propertyrefresh.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

using rt::Value;

// `SetESO` compares the figure's tag with the same text, so the two must change together.
constexpr const char* kTag = "EditSelectedObject";
constexpr const char* kSet = "gnomara('SetESO')";
constexpr const char* kQuickTip = "Right click for quick menu";

// The cases are the numbers given by `propertylayout`. `InitESO` turns 0 away beforehand, so from
// there the default is not reached.
hg::Handle buildlayout(int itype, hg::Handle hfig, hg::Handle ho) {
  switch (itype) {
    case 1:
      return InitESO1(hfig, ho);
    case 11:
      return InitESO11(hfig, ho);
    case 12:
      return InitESO12(hfig, ho);
    case 13:
      return InitESO13(hfig, ho);
    case 2:
      return InitESO2(hfig);
    case 22:
      return InitESO22(hfig);
    case 3:
      return InitESO3(hfig);
    case 4:
      return InitESO4(hfig, ho);
    default:
      return NAN;
  }
}

hg::Handle tagged(hg::Handle dlg, const char* tag) {
  const std::vector<hg::Handle> h = hg::findobj(dlg, {{"Tag", Value(tag)}});
  return h.empty() ? NAN : h.front();
}

void quickmenus(hg::Handle dlg, hg::Handle hfig, int itype) {
  // Heights and elevations share one list, so a value used as either is offered in both menus.
  const std::vector<double> used = usedvalues(hfig);
  auto item = [](hg::Handle cm, const std::string& label, const char* tag, bool sep = false) {
    hg::uimenu(
        cm,
        {{"Label", label}, {"Tag", tag}, {"Callback", kSet}, {"Separator", sep ? "on" : "off"}});
  };
  if (itype == 2 || itype == 11 || itype == 13) {
    const hg::Handle cm = hg::uicontextmenu(dlg, {{"Tag", "ListOfHeights"}});
    // The label is also the value applied, since `SetESO` reads the number back from it: a stored
    // 2.346 is shown, and set, as 2.35.
    for (const double v : used) item(cm, rt::sprintf("%.2f", {Value(v)}), "preHeight");
    hg::set(tagged(dlg, "heightT"), {{"UIContextMenu", cm}, {"TooltipString", kQuickTip}});
  }
  if (itype != 22) {
    const hg::Handle cm = hg::uicontextmenu(dlg, {{"Tag", "ListOfElevations"}});
    item(cm, "ground (z=0)", "preE0");
    // Only an STL object gets this entry, which brings its lowest vertex to 0 and not its base.
    if (itype == 1) item(cm, "ground (zmin=0)", "preE00");
    bool first = true;
    for (const double v : used) {
      // The separator is drawn above the first used value only, setting the list apart from the
      // ground entries.
      item(cm, rt::sprintf("%.2f", {Value(v)}), "preElevation", first);
      first = false;
    }
    hg::set(tagged(dlg, "altitudeT"), {{"UIContextMenu", cm}, {"TooltipString", kQuickTip}});
  }
}

// The numbers of a prism's sides at their midpoints in the plan.
void sidenumbers(hg::Handle ax2, hg::Handle ho) {
  // Earlier numbers are removed first, so that a repeated call does not stack texts on each other.
  for (const hg::Handle h : hg::findobj(ax2, {{"Tag", Value("prisme_temp")}})) hg::delete_object(h);
  const rt::Matrix P = rt::Matrix::from_value(getappdata1(ho, "polygone"));
  const double z = 2 * planlevel("HSelectedobject");
  for (std::size_t k = 0; k < P.rows; ++k) {
    // The last side runs back to the first corner: with 4 corners, side 4 joins corners 4 and 1.
    const std::size_t k2 = k + 1 < P.rows ? k + 1 : 0;
    hg::text(ax2,
             {{"Units", "data"},
              {"Position", Value::row({(P(k, 0) + P(k2, 0)) / 2, (P(k, 1) + P(k2, 1)) / 2, z})},
              {"String", rt::sprintf(" %i ", {Value(static_cast<double>(k + 1))})},
              {"Tag", "prisme_temp"},
              {"FontSize", 8},
              {"BackgroundColor", Value::row({1, 1, 0.5})},
              {"HorizontalAlignment", "center"},
              {"VerticalAlignment", "middle"}});
  }
}

// The dialog's top-left corner on the sky chart's, then pulled onto the screen.
void place(hg::Handle dlg, hg::Handle hfig) {
  const hg::Rect f = hg::pixel_position(hfig);
  const hg::Rect a = hg::pixel_position(getappdata1(hfig, "axesS").scalar());
  const hg::Rect d = hg::pixel_position(dlg);
  // Positions count from the bottom left, so the chart's top edge is f[1] + a[1] + a[3], and
  // subtracting the dialog's height aligns the tops. With 100, 50 and 300 and a dialog 400 high,
  // its bottom is at 50.
  hg::set(dlg, {{"Visible", "on"},
                {"Position", Value::row({f[0] + a[0], f[1] + a[1] + a[3] - d[3], d[2], d[3]})}});
  hg::movegui(dlg, "onscreen");
}

// The current figure wins if it is a property dialog; otherwise the first one found is taken, or
// NAN when none is open.
hg::Handle opendialog() {
  const std::vector<hg::Handle> d = hg::findall(hg::kRoot, {{"Tag", Value(kTag)}});
  const hg::Handle f = hg::gcf();
  if (hg::get_string(f, "Tag") == kTag) return f;
  return d.empty() ? NAN : d.front();
}

}  // namespace

int propertylayout(std::string_view type) {
  if (type == "STL") return 1;
  if (type == "Prism") return 11;
  if (type == "Hpanel") return 12;
  if (type == "Vpanel") return 13;
  if (type == "Hmesh" || type == "Vmesh") return 2;
  if (type == "Smesh") return 22;
  if (type == "Image") return 3;
  if (type == "Spanel") return 4;
  return 0;
}

std::vector<double> usedvalues(hg::Handle hfig) {
  std::vector<double> v = hg::getappdata(hfig, "UsedHeights").to_doubles();
  const std::vector<double> e = hg::getappdata(hfig, "UsedElevations").to_doubles();
  v.insert(v.end(), e.begin(), e.end());
  // Values that are not finite go before the sort, because NaN has no place in an ordering.
  // Sorting must precede `unique`, which drops only neighbouring duplicates: 3, 1 and 3, NaN end
  // as 1, 3.
  std::erase_if(v, [](double x) { return !std::isfinite(x); });
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

void editselectedobject(const std::string& action) {
  if (action == "init")
    InitESO();
  else if (action == "set")
    SetESO();
  else if (action == "end")
    EndESO();
}

void InitESO() {
  // The main window must be the current figure when this is called, because everything else is
  // looked up from it.
  const hg::Handle hfig = hg::gcf();
  const Value selected = getappdata1(hfig, "SelectedObject");
  if (!hg::ishandle(selected)) return;  // nothing selected: no dialog
  const hg::Handle ho = selected.scalar();
  const int itype = propertylayout(getappdata1(ho, "type").str());
  if (itype == 0) return;
  const hg::Handle dlg = buildlayout(itype, hfig, ho);
  try {
    hg::setappdata(dlg, "handles", hg::guihandles(dlg));
    // `SetESO` and `EndESO` read "gnomara" to find the main window, so it must be stored before
    // any callback can run.
    hg::setappdata(dlg, "gnomara", Value(hfig));
    hg::setappdata(dlg, "itype", Value(static_cast<double>(itype)));
    quickmenus(dlg, hfig, itype);
    if (itype == 11) sidenumbers(getappdata1(hfig, "axes2D").scalar(), ho);
    UpdateButtonsESO(dlg);
  } catch (...) {
    // A dialog that fails while being filled is deleted here, since nothing would be waiting for
    // it or closing it.
    hg::delete_object(dlg);
    throw;
  }
  seticonfile(dlg, "edit.ico");
  place(dlg, hfig);
  // Closing by the window's own button also goes through `EndESO`, so the temporary drawings are
  // removed that way too.
  hg::set(dlg, {{"CloseRequestFcn", "gnomara('EndESO')"}, {"KeyPressFcn", kSet}});
  hg::drawnow();
  // Blocks until the dialog is deleted, while its callbacks keep running; this is what makes the
  // call return only after editing ends.
  hg::waitfor(dlg);
  // The main window may have been closed in the meantime. If it is still there, its menu is
  // brought up to date with edits such as a new name.
  if (hg::ishandle(hfig)) edit_services().updateobjectsmenu(hfig);
}

void EndESO() {
  const hg::Handle dlg = opendialog();
  if (!hg::ishandle(dlg)) return;
  // The main window is known only through the dialog's app data, so it must be read before the
  // dialog is deleted.
  const hg::Handle hfig = getappdata1(dlg, "gnomara").scalar();
  const hg::Handle ho = getappdata1(hfig, "SelectedObject").scalar();
  // Applies the "show2D" choice, which `SetESO` only recorded. A missing object counts as shown,
  // so nothing is unselected for it below.
  const bool shown = !hg::ishandle(ho) || appnumber(ho, "visible2D") != 0;
  if (hg::ishandle(ho)) hg::set(ho, "Visible", shown ? "on" : "off");
  hg::delete_object(dlg);
  hg::drawnow();
  const hg::Handle ax2 = getappdata1(hfig, "axes2D").scalar();
  const hg::Handle ax3 = getappdata1(hfig, "axes3D").scalar();
  for (const auto& [ax, tag] : std::array<std::pair<hg::Handle, const char*>, 4>{
           {{ax2, "normal_temp"}, {ax2, "prisme_temp"}, {ax3, "stl_temp"}, {ax3, "mapSP_temp"}}})
    for (const hg::Handle h : hg::findobj(ax, {{"Tag", Value(tag)}})) hg::delete_object(h);
  // An object hidden in the plan does not stay selected.
  if (!shown) unselectobject(hfig);
}

}  // namespace gn
