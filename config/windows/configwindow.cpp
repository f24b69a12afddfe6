/*
 * Shows a window that edits three working folders and passes the database import, the export and
 * the file association to helpers. The record being edited lives on the figure as "Parameters",
 * beside an untouched copy, "ParametersAtOpening". Controls, menu items, tools and keys all call
 * back with config('set'): setCFG takes the record from the figure, act changes it according to
 * the tag of the object used, and UpdateButtons redraws from what was stored back. The
 * configuration file is written only in closeCFG, which merges the differences between the two
 * records into what the file holds by then.
 */
#include "config/windows/configwindow.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "config/dialoghooks.hpp"
#include "config/existence.hpp"
#include "config/fileassociation.hpp"
#include "config/filehelpers.hpp"
#include "config/load1.hpp"
#include "config/lockedsave.hpp"
#include "config/parameters.hpp"
#include "config/paths.hpp"
#include "config/startupcheck.hpp"
#include "config/upgrade.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matfile.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/filechoosers.hpp"
#include "ui/icons.hpp"

namespace gn {

namespace {

// Command text run by the callback router, so "config" must be registered before a control is
// used. It is the same for every control, and the tag of the calling object tells them apart.
const char* const kCallback = "config('set')";

// A missing field and one that is not text both come back as an empty string, so a damaged record
// shows a blank edit field.
std::string text_field(const rt::Value& param, std::string_view name) {
  const rt::Value v = param.field_or(name, rt::Value());
  return v.is_char() ? v.str() : std::string();
}

rt::Value parameters(hg::Handle fig) {
  return getappdata1(fig, "Parameters");
}

// --- the three folders -----------------------------------------------------------------------

struct Folder {
  const char* field;    // of the record
  const char* edit;     // tag of the edit field
  const char* search;   // tag of the Search button
  const char* fixed;    // tag of the user-folder menu items
  const char* chooser;  // title of the folder chooser
};

// The application folder must stay first: set_folder and act recognise it as kFolders[0], and
// initCFG lays the rows out by index.
constexpr std::array<Folder, 3> kFolders{{
    {"ApplicationPath", "applicationpath", "applicationpathS", "preFOS",
     "Select GNOMARA application folder"},
    {"ImagePath", "imagepath", "imagepathS", "preIFO", "Select image folder"},
    {"StlPath", "stlpath", "stlpathS", "preSFO", "Select STL folder"},
}};

const char* const kRemembered = "ListOfApplicationFolders";

// A value that is not a cell, such as the empty one standing for a missing field, gives no items.
std::vector<rt::Value> items_of(const rt::Value& list) {
  std::vector<rt::Value> items;
  for (std::size_t i = 0; list.is_cell() && i < list.numel(); ++i) items.push_back(list.cell_at(i));
  return items;
}

// Exact equality: "/data" and "/data/" count as two different folders.
bool holds(const std::vector<rt::Value>& items, const rt::Value& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// Adds a folder to the remembered application folders unless it is there (exact comparison).
void remember(rt::Value& param, const rt::Value& folder) {
  std::vector<rt::Value> items = items_of(param.field_or(kRemembered, rt::Value()));
  if (holds(items, folder)) return;
  items.push_back(folder);
  param.set_field(kRemembered, rt::Value::cell_row(items));
}

// The application folder also joins the list of remembered folders.
void set_folder(rt::Value& param, const Folder& f, const std::string& folder) {
  param.set_field(f.field, rt::Value(folder));
  // This compares addresses, not characters. It works because callers pass the elements of
  // kFolders themselves; a Folder built elsewhere might not match even with the same field name.
  if (f.field == kFolders[0].field && !folder.empty()) remember(param, rt::Value(folder));
}

// --- refresh -------------------------------------------------------------------------------

void UpdateButtons(hg::Handle fig) {
  // Everything is redrawn from the stored record, so text that act refused is replaced by the
  // folder still in force.
  const rt::Value param = parameters(fig);
  for (const Folder& f : kFolders)
    hg::set(handleof(fig, f.edit), "String", text_field(param, f.field));
  const hg::Handle menu = handleof(fig, "ListOfApplicationFolders");
  // Only the remembered items carry the tag "preFO". The user-folder items above them are tagged
  // "preFOS" and survive the refresh.
  for (hg::Handle h : hg::findall(menu, {{"Tag", rt::Value("preFO")}})) hg::delete_object(h);
  const rt::Value list = param.field_or("ListOfApplicationFolders", rt::Value());
  bool first = true;
  // Runs from the last entry to the first, so the newest folder comes on top; testing before
  // decrementing lets the unsigned index stop at 0. With {a, b, gone}, where gone no longer
  // exists, i takes 2, 1, 0 and the menu gets b, then a.
  for (std::size_t i = list.is_cell() ? list.numel() : 0; i-- > 0;) {
    const rt::Value& entry = list.cell_at(i);
    // A folder that is absent now is only left out of the menu. It stays in the record and shows
    // again once it exists.
    if (!entry.is_char() || !is_folder(entry.str())) continue;
    hg::uimenu(menu, {{"Label", entry.str()},
                      {"Tag", "preFO"},
                      {"Callback", kCallback},
                      {"Separator", first ? "on" : "off"}});
    first = false;
  }
}

// --- the configuration file ----------------------------------------------------------------

// A record with the list of remembered folders, empty when it had none.
rt::Value with_remembered_list(rt::Value param) {
  // Giving both a stored and a fresh record the list means that the list alone never looks like an
  // edit when the window closes.
  if (!param.has_field(kRemembered)) param.set_field(kRemembered, rt::Value::cell(0, 0));
  return param;
}

// The record the configuration file holds now; nullopt when it holds none that can be read.
std::optional<rt::Value> stored_parameters() {
  const rt::Value param = load1(getpathtext("ConfigFile")).field_or("param", rt::Value());
  if (!param.is_struct()) return std::nullopt;
  return with_remembered_list(param);
}

// The window's edits over `param`: the fields that differ between the record read at opening
// and the window's one, and the folders the window added to the remembered ones. Another
// program sharing the configuration folder may have written the file meanwhile: what it
// wrote to other fields stays.
rt::Value with_edits(rt::Value param, const rt::Value& opened, const rt::Value& edited) {
  for (const std::string& name : edited.field_names()) {
    const rt::Value& value = edited.field(name);
    // A field absent at opening is compared as an empty value. Only the fields of the edited
    // record are visited, so a field missing from it is not removed from the file.
    const rt::Value before = opened.field_or(name, rt::Value());
    if (value == before) continue;
    if (name != kRemembered) {
      param.set_field(name, value);
      continue;
    }
    // The list is merged rather than replaced. Opened with {a}, edited to {a, c}, and with the
    // file now holding {a, b}, only c is new to the window and the result is {a, b, c}. Replacing
    // the list would lose b.
    const std::vector<rt::Value> known = items_of(before);
    for (const rt::Value& folder : items_of(value))
      if (!holds(known, folder)) remember(param, folder);
  }
  return param;
}

// --- closing -------------------------------------------------------------------------------

// Writes the window's edits, when it made any, over the record the file then holds (the one
// read at opening when the file holds none any more).
void closeCFG(hg::Handle fig) {
  const rt::Value param = parameters(fig);
  const rt::Value opened = getappdata1(fig, "ParametersAtOpening");
  // An unchanged window leaves the file alone, so closing it cannot undo what another window
  // saved.
  if (!(param == opened)) {
    const std::string file = getpathtext("ConfigFile");
    try {
      // Read again and written while no other save of the file runs.
      savelocked(file, [&] {
        // The merge has to happen inside this callback. Reading the file before the lock is held
        // would let another program's save slip in between and be overwritten.
        return rt::matfile::Variables{
            {"param", with_edits(stored_parameters().value_or(opened), opened, param)},
            {"Version", rt::Value(getversion().version_number)}};
      });
    } catch (const std::exception& e) {
      show_errordialog(
          rt::sprintf("Unable to save GNOMARA configuration file %s (%s): the changes are lost.",
                      {file, e.what()}));
    }
  }
  // Reached after a failed save too, since the exception is caught above: the window closes and
  // its edits go with it. An exception escaping earlier would leave the window open.
  hg::delete_object(fig);
}

// --- the database --------------------------------------------------------------------------

std::string database_start(const UserFolders& u) {
  // The first folder known wins: Rdesk, then Rdoc, then Ruser.
  if (!u.Rdesk.empty()) return u.Rdesk;
  if (!u.Rdoc.empty()) return u.Rdoc;
  return u.Ruser;
}

// Case is ignored, so "mydb.DB" passes as well as "mydb.db".
bool has_db_extension(const std::string& name) {
  return rt::lower(rt::fileparts(name).ext) == ".db";
}

void import_database(const UserFolders& u) {
  const FileChoice c = uigetfile(rt::Value("*.db"), "Select Gnomara database", database_start(u));
  if (c.cancelled()) return;
  const std::string name = c.name.str();
  // The "*.db" filter does not settle what name the dialog returns, so the extension is checked
  // again before the file is touched.
  if (!has_db_extension(name)) {
    show_errordialog(rt::sprintf("File %s is not an Gnomara database.", {name}));
    return;
  }
  const std::string path = rt::fullfile(c.folder.str(), name);
  bool written = false;
  std::string refused;
  // Success needs both a zero result and the written flag. The reason, when one was given, is
  // added in brackets to the message.
  if (updatefiledb(path, written, &refused) != 0 || !written)
    show_errordialog(refused.empty() ? rt::sprintf("Unable to import Gnomara database %s.", {path})
                                     : rt::sprintf("Unable to import Gnomara database %s (%s).",
                                                   {path, refused}));
  else
    show_infodialog(rt::sprintf("Gnomara database %s imported successfuly.", {path}));
}

void export_database(const UserFolders& u) {
  const std::string db = getpathtext("DBFile");
  // Checked before the dialog opens, so the user is not asked for a target when there is nothing
  // to copy.
  if (!is_file(db)) {
    show_errordialog(rt::sprintf("Gnomara database %s not found.", {db}));
    return;
  }
  const FileChoice c = uiputfile(rt::Value("*.db"), "Export Gnomara database", database_start(u));
  if (c.cancelled()) return;
  const std::string path = rt::fullfile(c.folder.str(), c.name.str());
  // Any nonzero result is a failure; the variable why outlives the condition and is still in scope
  // in both branches.
  if (std::string why; copyfile2(db, path, why) != 0)
    show_errordialog(
        why.empty()
            ? rt::sprintf("Unable to copy Gnomara database under %s ...", {path})
            : rt::sprintf("Unable to copy Gnomara database under %s (%s) ...", {path, why}));
  else
    show_infodialog(rt::sprintf("Gnomara database copied under %s ...", {path}));
}

// --- events --------------------------------------------------------------------------------

std::string search_start(const rt::Value& param, const Folder& f, const UserFolders& u) {
  const std::string current = text_field(param, f.field);
  // An empty or vanished folder cannot be a starting point, so the chooser then opens in Ruser.
  return is_folder(current) ? current : u.Ruser;
}

// One control, menu item or tool; false for the actions that end without a refresh.
bool act(hg::Handle obj, rt::Value& param) {
  // The tag alone selects the action. The first three actions leave the record as it is and return
  // false, which spares setCFG the store and the refresh.
  const std::string tag = hg::get_string(obj, "Tag");
  const UserFolders u = getwindowsuserfolders();
  if (tag == "assoc") {
    SetGnomaraAssocREGEDIT();
    return false;
  }
  if (tag == "dbimport") {
    import_database(u);
    return false;
  }
  if (tag == "dbexport") {
    export_database(u);
    return false;
  }
  for (const Folder& f : kFolders) {
    if (tag == f.edit) {
      const std::vector<std::string> lines = rt::to_strings(hg::get(obj, "String"));
      const std::string text = lines.empty() ? std::string() : lines.front();
      // An empty text clears the folder, while a text naming no existing folder leaves the record
      // unchanged. Returning true all the same makes the refresh put the old folder back in the
      // field.
      if (text.empty() || is_folder(text)) set_folder(param, f, text);
    } else if (tag == f.search) {
      const std::string chosen = uigetfolder(f.chooser, search_start(param, f, u));
      // An empty answer means the chooser was cancelled.
      if (!chosen.empty()) set_folder(param, f, chosen);
    } else if (tag == f.fixed || (tag == "preFO" && f.field == kFolders[0].field)) {
      const std::string label = hg::get_string(obj, "Label");
      // The label is the path itself, tested again because the folder may have gone since the menu
      // was built. The field is set directly, not through set_folder, so picking from the menu
      // adds nothing to the remembered list.
      if (is_folder(label)) param.set_field(f.field, rt::Value(label));
    }
  }
  return true;
}

void setCFG() {
  const hg::Handle obj = hg::gcbo();
  const hg::Handle fig = hg::gcbf();
  // Outside a callback there is no such figure, so a direct config("set") does nothing.
  if (!hg::ishandle(fig) || hg::get_string(fig, "Tag") != "GnomaraConfig") return;
  // The figure itself is the calling object only for a key press: Escape closes the window and "l"
  // prints the record to standard output.
  if (obj == fig) {
    const std::string c = hg::get(fig, "CurrentCharacter").str();
    if (c == "\x1b") {
      closeCFG(fig);
    } else if (c == "l") {
      std::fputs(parameters(fig).display("Parameters").c_str(), stdout);
      std::fflush(stdout);
    }
    return;
  }
  rt::Value param = parameters(fig);
  // The figure is tested again because the record must not be stored on a window that went away
  // during the action.
  if (!act(obj, param) || !hg::ishandle(fig)) return;
  // Must precede UpdateButtons, which reads the record back from the figure.
  hg::setappdata(fig, "Parameters", param);
  UpdateButtons(fig);
}

// --- building ------------------------------------------------------------------------------

rt::Value picture(const rt::Value& library, const char* name) {
  // Without the library or the icon the result is an empty value, which folder_row turns into a
  // "..." label.
  return library.is_struct() && library.has_field(name) ? library.field(name) : rt::Value();
}

void createTB3D(hg::Handle fig, const rt::Value& library) {
  const hg::Handle bar = hg::uitoolbar(fig, {{"Tag", "MainToolBar"}});
  hg::setappdata(fig, "handleMainToolBar", rt::Value(bar));
  struct Tool {
    const char *tag, *tooltip, *icon;
    bool separator;
  };
  for (const Tool& t : {Tool{"dbimport", "Import Gnomara database", "icon16_open2", false},
                        Tool{"dbexport", "Export Gnomara database", "icon16_save2", false},
                        Tool{"help", "Help on Gnomara configuration", "icon16_help", true}})
    hg::uipushtool(bar, {{"Tag", t.tag},
                         {"TooltipString", t.tooltip},
                         {"CData", picture(library, t.icon)},
                         {"ClickedCallback", kCallback},
                         {"Separator", t.separator ? "on" : "off"}});
}

void user_folder_items(hg::Handle menu, const char* tag, const UserFolders& u) {
  std::vector<std::string> folders{u.Ruser};
  // When Rdoc is empty the menu offers Ruser alone.
  if (!u.Rdoc.empty()) folders.insert(folders.end(), {u.Rdoc, u.Rdesk});
  for (const std::string& f : folders)
    hg::uimenu(menu, {{"Label", f}, {"Tag", tag}, {"Callback", kCallback}});
}

void folder_row(hg::Handle fig, const Folder& f, double y, const char* title, const char* tooltip,
                const char* menu_tag, const rt::Value& library, const UserFolders& u) {
  // A row takes 36 pixels from y: 20 for the edit field and button, 16 for the title above. With y
  // at 159, 119 and 79 the rows are 40 apart, leaving 4 between them.
  hg::uicontrol(fig, {{"Style", "text"},
                      {"Tag", std::string(f.edit) + "T"},
                      {"Position", rt::Value::row({10, y + 20, 280, 16})},
                      {"String", title},
                      {"FontAngle", "italic"},
                      {"HorizontalAlignment", "center"}});
  // The application row passes a tag so that UpdateButtons can find its menu and append the
  // remembered folders; the other two menus are never changed and have an empty tag.
  const hg::Handle menu = hg::uicontextmenu(fig, {{"Tag", menu_tag}});
  user_folder_items(menu, f.fixed, u);
  hg::uicontrol(fig, {{"Style", "edit"},
                      {"Tag", f.edit},
                      {"Position", rt::Value::row({10, y, 260, 20})},
                      {"BackgroundColor", rt::Value::row({1, 1, 1})},
                      {"TooltipString", tooltip},
                      {"UIContextMenu", menu},
                      {"Callback", kCallback}});
  const rt::Value icon = picture(library, "icon16_open");
  hg::uicontrol(fig, {{"Style", "pushbutton"},
                      {"Tag", f.search},
                      {"Position", rt::Value::row({270, y, 20, 20})},
                      {"CData", icon},
                      {"String", icon.isempty() ? "..." : ""},
                      {"TooltipString", "Search"},
                      {"Callback", kCallback}});
}

void initCFG() {
  // A failed start-up check ends here, before any window exists.
  if (checkgnomara() != 0) return;
  const rt::Value param =
      stored_parameters().value_or(with_remembered_list(rt::Value::structure()));
  const rt::Value library = loadiconlibrary();
  const std::array<double, 3> bg = param_windowsbackgroundcolor();
  // Each colour component is raised by 0.05 and capped at 1, the highest value allowed: 0.80
  // becomes 0.85, and 0.98 becomes 1.
  const rt::Value colb = rt::Value::row(
      {std::min(bg[0] + 0.05, 1.0), std::min(bg[1] + 0.05, 1.0), std::min(bg[2] + 0.05, 1.0)});
  // Created hidden, so it appears only when filled and centred. With Interruptible off and
  // BusyAction cancel, a figure callback arriving while another runs is dropped instead of nested.
  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"Name", "GNOMARA configuration"},
                                     {"Tag", "GnomaraConfig"},
                                     {"Units", "pixels"},
                                     {"Position", rt::Value::row({1, 1, 300, 203})},
                                     {"Resize", "off"},
                                     {"WindowStyle", "normal"},
                                     {"Color", colb},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"NumberTitle", "off"},
                                     {"Selected", "off"},
                                     {"BusyAction", "cancel"},
                                     {"Interruptible", "off"},
                                     {"Renderer", "zbuffer"},
                                     {"IntegerHandle", "off"},
                                     {"KeyPressFcn", kCallback},
                                     {"CloseRequestFcn", "config('close')"}});
  // Set before the first control, as figure defaults reach only objects created afterwards.
  hg::set(fig, dialog_control_defaults(colb, 8, "queue"));
  const UserFolders u = getwindowsuserfolders();
  hg::uicontrol(fig, {{"Style", "frame"}, {"Position", rt::Value::row({2, 2, 296, 199})}});
  folder_row(fig, kFolders[0], 159, "Application folder",
             "Application folder (right-click for menu)", "ListOfApplicationFolders", library, u);
  folder_row(fig, kFolders[1], 119, "Image folder", "Image folder (right-click for menu)", "",
             library, u);
  folder_row(fig, kFolders[2], 79, "STL folder", "STL folder (right-click for menu)", "", library,
             u);
  hg::uicontrol(fig, {{"Style", "pushbutton"},
                      {"Tag", "assoc"},
                      {"Position", rt::Value::row({10, 7, 60, 20})},
                      {"String", ".gnomara"},
                      {"HorizontalAlignment", "center"},
                      {"TooltipString", "Associate .gnomara files with current version of Gnomara"},
                      {"Callback", kCallback}});
  createTB3D(fig, library);
  // Collected once the tagged controls exist. The "preFO" items come later, so UpdateButtons
  // searches for those instead.
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "Parameters", param);
  // Stays as read for the life of the window; closeCFG measures the edits against it.
  hg::setappdata(fig, "ParametersAtOpening", param);
  UpdateButtons(fig);
  hg::movegui(fig, "center");
  hg::set(fig, "Visible", "on");
  seticonfile(fig, "config.ico");
}

}  // namespace

void register_config() {
  // Every entry point calls this, so it has to be harmless when repeated.
  if (!hg::has_dispatcher("config"))
    hg::register_dispatcher("config", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
      if (args.empty())
        config();
      else
        config(args[0].is_char() ? args[0].str() : args[0].display(""));
      return {};
    });
}

void config() {
  // Registered first because the controls about to be created call back by the name "config".
  register_config();
  initCFG();
}

void config(const std::string& action) {
  register_config();
  const std::string a = rt::lower(action);
  if (a == "set") {
    setCFG();
  } else if (a == "close") {
    const hg::Handle fig = hg::gcbf();
    // The tag check keeps a close request coming from another figure, or from no callback at all,
    // from deleting the wrong window.
    if (hg::ishandle(fig) && hg::get_string(fig, "Tag") == "GnomaraConfig") closeCFG(fig);
  } else {
    // Prints the action as it was given, not the lowercase copy used for matching.
    rt::fprintf(stdout, "Unknown argument %s for function config ...\n", {action});
    std::fflush(stdout);
  }
}

}  // namespace gn
