// The hand-over of the STL window's model to the scene of the main window that opened it:
// the "Update Gnomara" dialog, then one STL object per chosen part.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "mesh/planoutline.hpp"
#include "mesh/trianglegeometry.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/runtime/format.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/stlobject.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlviewhelpers.hpp"
#include "ui/axesfit.hpp"
#include "ui/buttonframes.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;
using rt::Value;
using namespace stlrec;

// One set of callbacks for the whole program, held in a function-local static so that it exists
// from its first use, whatever the order in which other statics are built. ImportModel reads it
// and set_stl_handover_services replaces it.
StlHandOverServices& services() {
  static StlHandOverServices s;
  return s;
}

// The radio buttons' tags, in dialog order: askimport gives entry k to button k and returns k + 1,
// and Import2Gnomara branches on that number. Labels, tips and the `off` flags follow the same
// order, so a new choice has to be inserted in each of them.
constexpr const char* kChoices[] = {"model_all", "model_sep_all", "model_one_sel", "model_sep_sel",
                                    "nothing"};

// Changes the first match and leaves the text as it is when `from` does not occur.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const std::size_t i = s.find(from);
  if (i != std::string::npos) s.replace(i, from.size(), to);
  return s;
}

// Turns one flag per domain into domain numbers counted from 1, in ascending order: flags {0, 1,
// 1} give {2, 3}.
std::vector<double> selecteddomains(hg::Handle hstl) {
  std::vector<double> d;
  const std::vector<double> flags = list(hstl, "selected_domains");
  for (std::size_t k = 0; k < flags.size(); ++k)
    if (flags[k] != 0) d.push_back(double(k + 1));
  return d;
}

// Builds the dialog and waits for it; the chosen radio button (1 to 5) and the action.
std::pair<int, double> askimport(hg::Handle hstl) {
  const double nbdom = num(hstl, "nbdom");
  // Flags are counted only when the model has domains, so nsel is 0 for a model without any,
  // whatever the flags hold.
  const double nsel = nbdom != 0 ? double(selecteddomains(hstl).size()) : 0;
  const std::array<double, 3> c = param_windowsbackgroundcolor();
  const Value colour = Value::row({c[0], c[1], c[2]});
  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"IntegerHandle", "off"},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"Units", "pixels"},
                                     {"Resize", "off"},
                                     {"WindowStyle", "normal"},
                                     {"Color", colour},
                                     {"Name", "Update Gnomara"},
                                     {"NumberTitle", "off"},
                                     {"Selected", "off"},
                                     {"BusyAction", "cancel"},
                                     {"Interruptible", "off"},
                                     {"Renderer", "zbuffer"},
                                     {"Tag", "Import2Gnomara"},
                                     {"CloseRequestFcn", "stl('set2')"}});
  hg::set(fig, dialog_control_defaults(colour, 10, "cancel"));
  std::string third = "selected domains as one STL", fourth = "selected domains as separated STLs",
              second = "all domains as separated STLs";
  // With three selected domains the label becomes "selected domains (3) as one STL"; with one it
  // becomes "selected domain as one STL". With none it stays as written, on a disabled button.
  if (nsel > 1) {
    const std::string n = rt::sprintf("domains (%i) ", {Value(nsel)});
    third = replaced(third, "domains ", n);
    fourth = replaced(fourth, "domains ", n);
  } else if (nsel == 1) {
    third = replaced(third, "domains ", "domain ");
    fourth = replaced(fourth, "domains ", "domain ");
  }
  if (nbdom > 1)
    second = replaced(second, "domains ", rt::sprintf("domains (%i) ", {Value(nbdom)}));
  const Value styles = Value::cellstr(std::vector<std::string>(5, "radiobutton"));
  const Value strings = Value::cellstr({"model as one STL", second, third, fourth, "nothing"});
  const Value bartexts = Value::cell_row({Value("Proceed and exit"), Value("Proceed")});
  const FrameSize group = measurebuttongroup(fig, "import", styles, strings);
  const FrameSize bar = measurebuttonbar(fig, bartexts);
  // The choices and the button bar share one window: it takes the wider width and the sum of the
  // heights. A group of 300 by 150 with a bar of 200 by 40 gives 300 by 190.
  const double W = std::max(group.Ltot, bar.Ltot), H = group.Htot + bar.Htot;
  hg::set(fig, "Position", Value::row({1, 1, W, H}));
  const BarHandles b = buildbuttonbar(fig, bartexts);
  const GroupHandles g = buildbuttongroup(fig, bar.Htot, group.Htot, "import", styles, strings, 0);
  hg::set(b.hbut[0],
          {{"Tag", "action1"},
           {"Callback", "stl('set2')"},
           {"TooltipString", "Perform selected operation and return to Gnomara main window"}});
  hg::set(b.hbut[1],
          {{"Tag", "action2"},
           {"Callback", "stl('set2')"},
           {"TooltipString", "Perform selected operation and return to STL Import window"}});
  static const char* tips[] = {
      "Import whole model in Gnomara", "Import all domains as separated STLs in Gnomara",
      "Import selected domains as one single STL in Gnomara",
      "Import selected domains as separated STLs in Gnomara", "Import nothing in Gnomara"};
  // The rules add up. One selected domain disables "separated", since choices 3 and 4 would then
  // make the same single object; a model with one domain has nothing to separate. The first and
  // last choices stay enabled, so the default button can always be used.
  std::vector<bool> off(5, false);
  if (nsel == 0) off[2] = off[3] = true;
  if (nsel == 1) off[3] = true;
  if (nbdom == 0) off[1] = off[2] = off[3] = true;
  if (nbdom == 1) off[1] = true;
  for (std::size_t k = 0; k < 5; ++k)
    hg::set(g.hbut[k], {{"Tag", kChoices[k]},
                        {"Callback", "stl('set2')"},
                        {"TooltipString", tips[k]},
                        {"Value", k == 0 ? 1.0 : 0.0},
                        {"Enable", off[k] ? "off" : "on"}});
  // An invisible control that exists only to be waited on. SetSTL2 deletes it to end the wait,
  // while the figure survives long enough for the action and the radio buttons to be read.
  const hg::Handle tempo = hg::uicontrol(fig, {{"Visible", "off"}, {"Tag", "tempo"}});
  Value handles = Value::structure();
  for (hg::Handle h : hg::findall(fig, {}))
    if (h != fig && !hg::get_string(h, "Tag").empty())
      handles.set_field(hg::get_string(h, "Tag"), Value(h));
  put(fig, "handles", handles);
  put(fig, "handleSTL", Value(hstl));
  // Zero means cancelled: closing the window ends the wait without writing an action, so this
  // value is what askimport then returns.
  put(fig, "action", Value(0.0));
  seticonfile(fig, "earth2.ico");
  const std::vector<double> p = hg::get(hstl, "Position").to_doubles();
  const double t = double(hg::findall(hstl, {{"Type", Value("uitoolbar")}}).size());
  // Puts the dialog left of the STL window, 7 pixels away, with its top raised by 31 pixels per
  // tool bar. For a window at {500, 100, 800, 600} with one tool bar, a 300 by 200 dialog goes to
  // {193, 532}. The left edge can come out negative, hence the move on screen that follows.
  hg::set(fig, "Position", Value::row({p[0] - 7 - W, p[1] + p[3] - H + 1 + 31 * t, W, H}));
  hg::movegui(fig, "onscreen");
  hg::set(fig, "Visible", "on");
  hg::waitfor(tempo);
  // The wait also ends when the whole figure is destroyed, because the hidden control goes with
  // it. There is then nothing left to read, and the result counts as a cancel.
  if (!hg::ishandle(fig)) return {0, 0};
  const double action = num(fig, "action");
  int choice = 0;
  // Read before the figure is deleted, since the buttons go with it. If no button is set, the
  // choice stays 0 and no object is imported.
  for (std::size_t k = 0; k < 5; ++k)
    if (hg::get(g.hbut[k], "Value").scalar() == 1) choice = int(k) + 1;
  hg::delete_object(fig);
  return {choice, action};
}

}  // namespace

// Replaces the whole set: a callback left empty in `s` is cleared, not kept from the earlier set.
void set_stl_handover_services(StlHandOverServices s) {
  services() = std::move(s);
}

// Callback of the dialog's buttons and of its close request, told apart by the tag of the object
// that fired. It runs while askimport is still waiting and passes its result through the figure's
// data.
void SetSTL2(hg::Handle hfig) {
  const hg::Handle obj = hg::gcbo();
  if (!hg::ishandle(obj)) return;
  if (hg::type_of(obj) == "uicontrol") {
    hg::set(obj, "Visible", "off");
    hg::set(obj, "Visible", "on");
  }
  const std::string tag = hg::get_string(obj, "Tag");
  const auto release = [&] { hg::delete_objects(hg::findall(hfig, {{"Tag", Value("tempo")}})); };
  if (tag == "action1" || tag == "action2") {
    // The action has to be stored before the release: askimport goes on once the hidden control is
    // gone and reads the action then.
    put(hfig, "action", Value(tag == "action1" ? 1.0 : 2.0));
    release();
  } else if (tag == "Import2Gnomara") {
    // On a close request the figure itself is the calling object, hence its own tag here. The
    // action stays 0, which cancels the import.
    release();
  } else {
    // Makes the radio buttons exclusive. Clearing the whole group first and then setting the
    // clicked one also keeps a button chosen when it is clicked a second time.
    for (const char* k : kChoices)
      for (hg::Handle r : hg::findall(hfig, {{"Tag", Value(k)}})) hg::set(r, "Value", 0.0);
    hg::set(obj, "Value", 1.0);
  }
}

void Import2Gnomara(hg::Handle hstl) {
  // Taken before anything else because the STL window, which holds this handle, may be deleted
  // below before the handle is used.
  const hg::Handle hcall = num(hstl, "hcall");
  const auto [choice, action] = askimport(hstl);
  if (action == 0) return;
  // Read after the dialog has closed, so the import follows the flags as they are now, not as they
  // were counted for the labels.
  const std::vector<double> sel = selecteddomains(hstl);
  if (choice == 1) {
    ImportModel(hstl);
  } else if (choice == 2) {
    // One call per domain number, hence one scene object each; with nbdom 0 the loop does not run.
    for (double d = 1; d <= num(hstl, "nbdom"); ++d) ImportModel(hstl, {d});
  } else if (choice == 3) {
    if (!sel.empty()) ImportModel(hstl, sel);
  } else if (choice == 4) {
    for (double d : sel) ImportModel(hstl, {d});
  }
  // "Proceed and exit" closes the STL window even when "nothing" was chosen, and brings the main
  // window forward if it still exists. "Proceed" leaves the STL window open for another import.
  if (action == 1) {
    hg::delete_object(hstl);
    if (hg::ishandle(hcall)) hg::figure(hcall);
  }
}

// Sends one object to the main window. An empty `id` means the whole model, one number a single
// domain, and several numbers those domains merged into one object. Returns without a message when
// the main window is gone or no face belongs to the domains asked for.
void ImportModel(hg::Handle hstl, const std::vector<double>& id) {
  const hg::Handle hcall = num(hstl, "hcall");
  if (!hg::ishandle(hcall)) return;
  const Value axes3D = hg::getappdata(hcall, "axes3D");
  const std::string file = text(hstl, "file"), reper = text(hstl, "reper"),
                    unit = text(hstl, "unit");
  rt::Matrix faces = matrix(hstl, "faces"), vertices = matrix(hstl, "vertices"),
             normals = matrix(hstl, "normals");
  // Factor to metres; a unit other than km, cm or mm counts as metres. A coordinate of 2500 in mm
  // becomes 2.5. The record still carries the original unit's name beside the scaled coordinates.
  const double scale = unit == "km" ? 1000 : unit == "cm" ? 0.01 : unit == "mm" ? 0.001 : 1;
  for (double& v : vertices.data) v *= scale;
  Value colour;
  std::vector<std::size_t> kept;
  if (!id.empty()) {
    const std::vector<double> dom = list(hstl, "Indice_dom");
    if (num(hstl, "nbdom") == 0 || dom.empty()) return;
    // Zero-based rows of the faces whose domain is in `id`. The same rows are taken from the
    // normals below, so that face and normal stay paired, and they restrict the clusters further
    // down.
    kept = rows(facesin(dom, id), dom.size());
    if (kept.empty()) return;
    const FacesVertices fv = removeunusedvertices(faces.rows_of(kept), vertices);
    // Faces and vertices are replaced together, because the new face table goes with the reduced
    // vertex table and not with the full one.
    faces = fv.faces;
    vertices = fv.vertices;
    normals = normals.rows_of(kept);
    // The colour of the first kept face stands for the domain. With several domains no single
    // colour fits, and it is cleared again below.
    colour = Value::row(matrix(hstl, "Color_dom").row_values(kept.front()));
  }
  // Computed after the scaling and the cut, so that the outline is in metres and covers just the
  // faces that are handed over.
  const PlanOutline outline = frontieresxy(faces, vertices);
  const std::string base = file.empty() ? std::string() : fs::path(file).stem().string();
  std::string name = base;
  // A model merged from several files has no file: its domains take the model's own name
  // ("untitled"), since an empty text would leave the name's format without its first value.
  const Value domainbase(base.empty() ? text(hstl, "name") : base);
  if (id.size() == 1) {
    // Domain 7 of "part.stl" is named "part_domain00007".
    name = rt::sprintf("%s_domain%05i", {domainbase, Value(id.front())});
  } else if (id.size() > 1) {
    // Three merged domains of "part.stl" are named "part_3domains".
    name = rt::sprintf("%s_%idomains", {domainbase, Value(double(id.size()))});
    colour = Value();
  }
  std::vector<double> clusters;
  const std::vector<double> flags = list(hstl, "selected_clusters");
  for (std::size_t k = 0; k < flags.size(); ++k)
    if (flags[k] != 0) clusters.push_back(double(k + 1));
  Value selection;
  if (!clusters.empty()) {
    // The cluster numbers are cut down to the kept faces, so that the positions found below count
    // in the new object's face table. If faces 4 and 7 are kept, the cluster of face 7 becomes the
    // second entry.
    std::vector<double> clu = list(hstl, "Indice_cluster");
    if (!id.empty()) {
      std::vector<double> restricted;
      for (std::size_t f : kept)
        if (f < clu.size()) restricted.push_back(clu[f]);
      clu = std::move(restricted);
    }
    std::vector<Value> lists;
    for (double c : clusters) {
      const std::vector<double> in = facesin(clu, {c});
      // A part drops a selected cluster that has no face in it; the whole model keeps its entry
      // even when it is empty.
      if (!id.empty() && in.empty()) continue;
      lists.push_back(Value::column(in));
    }
    if (!lists.empty()) selection = Value::cell_row(lists);
  }
  Value rec = Value::structure();
  rec.set_field("name", name.empty() ? Value::empty_string() : Value(name));
  // Only a whole model refers to its file: the file holds more than a part does, so a part gets an
  // empty text.
  rec.set_field("file", id.empty() && !file.empty() ? Value(file) : Value::empty_string());
  rec.set_field("unit", Value(unit));
  rec.set_field("faces", faces.to_value());
  rec.set_field("vertices", vertices.to_value());
  rec.set_field("normals", normals.to_value());
  rec.set_field("Xfr", Value::column(outline.Xfr));
  rec.set_field("Yfr", Value::column(outline.Yfr));
  rec.set_field("selection", selection);
  rec.set_field("color", colour);
  if (double(faces.rows) > param_maxfacenumberstl()) {
    // A large object would make every later change recompute the whole scene: the
    // automatic updates stop, and the user is told what changed.
    std::vector<std::string> lines = {
        rt::sprintf("Object %s has %i triangles (more than %i).",
                    {Value(name), Value(double(faces.rows)), Value(param_maxfacenumberstl())})};
    // Asked before the updates are switched off, so that the line is added only when this import
    // is what changes the setting.
    if (!updatesoff(hcall))
      lines.push_back("Automatic updates of shadows, sky masks and cut mesh are turned off.");
    setnoupdates(hcall, Value(1.0));
    const Value mp = hg::getappdata(hcall, "MaskPrecision");
    // A main window without a precision counts as 3 and is left alone. A value of 5 is lowered to
    // 3 and reported, and a value of 2 stays.
    const double before = mp.isempty() ? 3 : mp.scalar();
    if (before > 3) {
      hg::setappdata(hcall, "MaskPrecision", Value(3.0));
      lines.push_back(rt::sprintf("Mask precision lowered from %g to 3.", {Value(before)}));
    }
    // The first line alone means that no setting changed, so no dialog appears. When several large
    // domains are imported in a row, the later ones thus pass without a message.
    if (lines.size() > 1) infodialog(Value::cellstr(lines), "Update Gnomara", true);
  }
  hg::setappdata(hcall, "SaveStatus", Value(0.0));
  // The object has to exist before the objects menu and the axes limits are refreshed, as both
  // follow the scene's content.
  createstl(hcall, rec, "create");
  if (services().updateobjectsmenu) services().updateobjectsmenu(hcall);
  if (hg::ishandle(axes3D)) axistight(axes3D.scalar());
  hg::setappdata(hcall, "StlDirectory", Value(reper));
}

}  // namespace gn
