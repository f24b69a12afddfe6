/*
 * Runs the modal dialog that filters, applies, renames and deletes the saved views kept on the
 * main window. InitCV builds the controls, stores the dialog's state as appdata and then blocks
 * until the dialog is deleted. Meanwhile SetCV handles its events: it changes that state or the
 * SavedViews matrix, then calls UpdateButtonsCV, which sets the controls again from both. EndCV
 * deletes the dialog, and this lets InitCV return.
 */
#include "settings/customviews.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "colormaps/colourdialog.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "settings/settingsservices.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "view3d/savedviews.hpp"

namespace gn {

namespace {

// One row per view: the name in column 0, a camera if column 1 is filled, plan limits if column 5
// is.
constexpr std::size_t kColumns = 7;

// Cells are numbered down the columns, so with 4 rows, row 2 of column 5 is cell 2 + 5 * 4 = 22.
bool holds(const rt::Value& saved, std::size_t r, std::size_t c) {
  return !saved.cell_at(r + c * saved.rows()).isempty();
}

std::string nameof(const rt::Value& saved, std::size_t r) {
  return saved.cell_at(r).str();
}

// The check to make before indexing rows and columns. A matrix with no rows fails too, so deleting
// the last view leaves a value that counts as no list.
bool isviewlist(const rt::Value& saved) {
  return saved.is_cell() && saved.ndims() == 2 && saved.cols() == kColumns && saved.rows() > 0;
}

hg::Handle dialogof() {
  const hg::Handle f = hg::gcbf();
  return hg::ishandle(f) ? f : hg::gcf();
}

// The fields of `hs` are the Tags given in InitCV, so a renamed Tag must change here and in SetCV
// as well.
hg::Handle ctl(const rt::Value& hs, const char* tag) {
  return hs.field(tag).scalar();
}

// Needs the four appdata values set by InitCV. It rereads SavedViews from the main window, so a
// rename or deletion must be stored there before the call.
void UpdateButtonsCV(hg::Handle dlg) {
  const std::string current = getappdata1(dlg, "current").str();
  const int type = static_cast<int>(appnumber(dlg, "type"));
  const hg::Handle main = getappdata1(dlg, "gnomara").scalar();
  const rt::Value hs = getappdata1(dlg, "handles");
  const rt::Value saved = hg::getappdata(main, "SavedViews");

  hg::set(ctl(hs, "both"), "Value", type == 1);
  hg::set(ctl(hs, "view2D"), "Value", type == 2);
  hg::set(ctl(hs, "view3D"), "Value", type != 1 && type != 2);

  const std::vector<std::string> names = listedviews(saved, type);
  const hg::Handle list = ctl(hs, "liste");
  const rt::Value sel = hg::get(list, "Value");
  double row = sel.isempty() ? 1 : sel.scalar();
  // Keeps the selection inside a list that became shorter: row 3 of 2 names becomes row 2. With no
  // names this gives 0, which is not used, as the list then gets an empty Value.
  row = std::min(std::max(row, 1.0), static_cast<double>(names.size()));
  hg::set(list, "String", rt::Value::cellstr(names));
  hg::set(list, "Value", names.empty() ? rt::Value() : rt::Value(row));

  const hg::Handle edit = ctl(hs, "current"), del = ctl(hs, "delete");
  if (!current.empty()) {
    hg::set(edit, {{"String", current}, {"Enable", "on"}});
    hg::set(del, "Enable", "on");
    // Selects the current view by name, because a rename can move it in the sorted list. If the
    // filter hides it, the row chosen above stays.
    const auto it = std::find(names.begin(), names.end(), current);
    if (it != names.end()) hg::set(list, "Value", static_cast<double>(it - names.begin() + 1));
  } else {
    hg::set(edit, {{"String", ""}, {"Enable", "off"}});
    hg::set(del, "Enable", "off");
  }
  settings_services().updateviewmenu(main);
}

void EndCV() {
  const hg::Handle dlg = dialogof();
  if (hg::ishandle(dlg)) hg::delete_object(dlg);
  hg::drawnow();
}

// The saved views without the rows named `name`.
rt::Value without(const rt::Value& saved, const std::string& name) {
  // The kept rows are collected first because the new row count enters each target index. Dropping
  // row 1 of 4 moves cell 2 + 5 * 4 = 22 to 1 + 5 * 3 = 16.
  std::vector<std::size_t> keep;
  for (std::size_t r = 0; r < saved.rows(); ++r)
    if (nameof(saved, r) != name) keep.push_back(r);
  rt::Value out = rt::Value::cell(keep.size(), kColumns);
  for (std::size_t i = 0; i < keep.size(); ++i)
    for (std::size_t c = 0; c < kColumns; ++c)
      out.set_cell(i + c * keep.size(), saved.cell_at(keep[i] + c * saved.rows()));
  return out;
}

// Serves the controls and the keyboard alike: the callback object is the figure itself for a key,
// otherwise a control recognised by its Tag. Branches that return early skip the refresh at the
// end.
void SetCV() {
  const hg::Handle obj = hg::gcbo();
  const hg::Handle dlg = dialogof();
  if (!hg::ishandle(obj) || !hg::ishandle(dlg)) return;
  if (obj == dlg) {
    const std::string ch = hg::get(dlg, "CurrentCharacter").str();
    // 27 is Escape; other keys do nothing.
    if (!ch.empty() && ch[0] == 27) EndCV();
    return;
  }
  const hg::Handle main = getappdata1(dlg, "gnomara").scalar();
  rt::Value saved = hg::getappdata(main, "SavedViews");
  if (hg::type_of(obj) == "uicontrol") releasefocusuicontrol(obj);
  const std::string tag = hg::get_string(obj, "Tag");
  const std::string current = getappdata1(dlg, "current").str();

  if (tag == "view2D" || tag == "view3D" || tag == "both") {
    // The current view may not pass the new filter, so it is cleared, which also disables renaming
    // and deleting.
    hg::setappdata(dlg, "current", rt::Value::empty_string());
    hg::setappdata(dlg, "type", rt::Value(tag == "both" ? 1.0 : tag == "view2D" ? 2.0 : 3.0));
  } else if (tag == "liste") {
    // "normal" is a single click and "open" a double click. Both apply the view, but only "open"
    // makes it current; other kinds of click are ignored.
    const std::string how = hg::get_string(dlg, "SelectionType");
    if (how != "normal" && how != "open") return;
    const rt::Value names = hg::get(obj, "String");
    const rt::Value sel = hg::get(obj, "Value");
    if (!names.is_cell() || names.isempty() || sel.isempty()) return;
    // The list counts rows from 1, the cells from 0.
    const std::size_t row = static_cast<std::size_t>(sel.scalar());
    if (row < 1 || row > names.numel()) return;
    const std::string name = names.cell_at(row - 1).str();
    hg::setappdata(dlg, "current", how == "open" ? rt::Value(name) : rt::Value::empty_string());
    applyview(name, main);
  } else if (tag == "current") {
    const std::string wanted = hg::get_string(obj, "String");
    bool taken = false;
    // Compares with every stored name, including views the filter hides and the current one. When
    // the name is taken nothing is stored, and the refresh puts the current name back in the box.
    if (isviewlist(saved))
      for (std::size_t r = 0; r < saved.rows(); ++r) taken = taken || nameof(saved, r) == wanted;
    if (!taken && isviewlist(saved)) {
      for (std::size_t r = 0; r < saved.rows(); ++r)
        if (nameof(saved, r) == current) {
          // The name is in column 0, so the cell number equals the row number.
          saved.set_cell(r, rt::Value(wanted));
          break;
        }
      setmainkey(main, "SavedViews", saved);
      hg::setappdata(dlg, "current", rt::Value(wanted));
    }
  } else if (tag == "delete") {
    if (isviewlist(saved)) setmainkey(main, "SavedViews", without(saved, current));
    hg::setappdata(dlg, "current", rt::Value::empty_string());
  } else {
    return;
  }
  // The steps above call into other code, so the dialog is checked again before its appdata is
  // read.
  if (hg::ishandle(dlg)) UpdateButtonsCV(dlg);
}

void InitCV() {
  // Must be read before the dialog is created, since a new figure can become the current one.
  const hg::Handle main = hg::gcf();
  if (!isviewlist(hg::getappdata(main, "SavedViews"))) return;
  const rt::Value library = loadiconlibrary();
  const hg::Handle dlg =
      colourdialog("Custom views", "CustomViews", 200, 180, "gnomara('SetCV')", "cancel");
  hg::set(dlg, "CloseRequestFcn", "gnomara('EndCV')");
  const auto frame = [&](double y, double h) {
    hg::uicontrol(dlg, {{"Style", "frame"}, {"Position", rt::Value::row({2, y, 196, h})}});
  };
  // Takes the properties by value so that the callback can be added. Every control except the
  // frames is made here and so reports to SetCV.
  const auto control = [&](hg::PropList p) {
    p.emplace_back("Callback", "gnomara('SetCV')");
    return hg::uicontrol(dlg, p);
  };
  frame(150, 28);
  control({{"Style", "radiobutton"},
           {"Tag", "view2D"},
           {"String", "2D"},
           {"Position", rt::Value::row({10, 156, 50, 16})},
           {"TooltipString", "Display only 2D view"}});
  control({{"Style", "radiobutton"},
           {"Tag", "view3D"},
           {"String", "3D"},
           {"Position", rt::Value::row({70, 156, 50, 16})},
           {"TooltipString", "Display only 3D view"}});
  control({{"Style", "radiobutton"},
           {"Tag", "both"},
           {"String", "both"},
           {"Position", rt::Value::row({130, 156, 60, 16})},
           {"TooltipString", "Display only saved views with both 2D and 3D"}});
  frame(30, 118);
  // The text is a placeholder; UpdateButtonsCV replaces it with the view names.
  control({{"Style", "listbox"},
           {"Tag", "liste"},
           {"String", "liste"},
           {"Position", rt::Value::row({4, 32, 192, 114})},
           {"TooltipString", "Available custom views"}});
  frame(3, 25);
  control({{"Style", "edit"},
           {"Tag", "current"},
           {"String", " "},
           {"Position", rt::Value::row({4, 6, 170, 20})},
           {"TooltipString", "Rename current view"}});
  hg::PropList del = {{"Style", "pushbutton"},
                      {"Tag", "delete"},
                      {"Position", rt::Value::row({176, 6, 20, 20})},
                      {"TooltipString", "Delete current view from database"}};
  // Without the icon library the button says what it does in a letter.
  if (library.is_struct() && library.has_field("icon16_delete"))
    del.emplace_back("CData", library.field("icon16_delete"));
  else
    del.emplace_back("String", "X");
  control(del);

  // Comes after the last control, so that each tagged one is found. All four values must be set
  // before UpdateButtonsCV reads them.
  hg::setappdata(dlg, "handles", hg::guihandles(dlg));
  hg::setappdata(dlg, "gnomara", rt::Value(main));
  hg::setappdata(dlg, "current", rt::Value::empty_string());
  hg::setappdata(dlg, "type", rt::Value(3.0));
  UpdateButtonsCV(dlg);
  seticonfile(dlg, "eye.ico");
  hg::movegui(dlg, "northwest");
  hg::set(dlg, "Visible", "on");
  // Blocks until EndCV deletes the figure, whether through Escape or the close box.
  hg::waitfor(dlg);
}

}  // namespace

std::vector<std::string> listedviews(const rt::Value& saved, int type) {
  std::vector<std::string> names;
  if (!isviewlist(saved)) return names;
  for (std::size_t r = 0; r < saved.rows(); ++r) {
    const bool plan = holds(saved, r, 5), camera = holds(saved, r, 1);
    // A view with plan limits only is listed for type 2 alone; one with both parts is listed for
    // all three types. Any type other than 2 or 3 asks for both.
    if (type == 2 ? plan : type == 3 ? camera : (plan && camera)) names.push_back(nameof(saved, r));
  }
  // Upper case sorts before lower case: A, C, z.
  std::sort(names.begin(), names.end());
  return names;
}

// No handle is passed: "set" and "end" find the dialog through the running callback.
void customviews(const std::string& action) {
  if (action.empty())
    InitCV();
  else if (action == "set")
    SetCV();
  else if (action == "end")
    EndCV();
}

}  // namespace gn
