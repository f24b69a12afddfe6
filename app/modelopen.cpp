/*
 * Opens a saved model in a main window, replacing the scene there, and puts the former scene back
 * if that fails partway. The file is checked and turned into keys and object records before the
 * window is touched, so a failure up to then needs no undoing. After that, the window's own keys
 * and records are captured, and the new ones are applied through the same deletion, recreation and
 * relinking helpers that a rollback uses. The window's application data is the shared state: the
 * refreshing calls get the window alone and depend on the keys being stored first. The file's path
 * and the saved status are recorded only once the scene is complete.
 */
#include "app/modelopen.hpp"

#include <cmath>
#include <exception>
#include <optional>

#include "app/controlsrefresh.hpp"
#include "app/datafileidentity.hpp"
#include "app/mainlayout.hpp"
#include "app/objectrestore.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "app/scenefollowers.hpp"
#include "app/startup.hpp"
#include "commands/keyboard.hpp"
#include "config/parameters.hpp"
#include "maps/sceneupdate.hpp"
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
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "results/realmeshlinks.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelopen.hpp"
#include "scene/modelupgrade.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "scene/scenetriangles.hpp"
#include "settings/backgroundcolour.hpp"
#include "settings/skyline.hpp"
#include "sunchart/chartdisplay.hpp"
#include "sunchart/compass.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/slidersrefresh.hpp"
#include "sunchart/sunchart.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "view3d/axes3d.hpp"
#include "ui/axesfit.hpp"

namespace gn {
namespace {

// Fields of `handles` whose graphics objects outlive a change of model: deleteobjects empties them
// instead of deleting them.
const char* const kShadowEntries[] = {"maskSL",     "SSolidshadows3D", "Solidshadows3D",
                                      "Sshadows3D", "shadows3D",       "Sshadows2D",
                                      "shadows2D",  "Smasks",          "masks"};

// The named graphics objects of the window (`handles`) that are alive.
hg::Handle namedobject(hg::Handle hfig, const char* name) {
  const rt::Value handles = hg::getappdata(hfig, "handles");
  // NaN stands for no object. Callers must test it with isnan, since NaN compares unequal even to
  // itself.
  if (!handles.is_struct() || handles.numel() != 1 || !handles.has_field(name)) return std::nan("");
  const rt::Value h = handles.field(name);
  return hg::ishandle(h) ? h.scalar() : std::nan("");
}

// Clears the scene but not the window. The selection goes first, while the selected object still
// exists, and the 2D and 3D lists are both taken before the first deletion. Each handle is tested
// again at its turn, so one that has already gone is skipped.
void deleteobjects(hg::Handle hfig) {
  unselectobject(hfig);
  std::vector<double> all = listallobjects2d(hfig).to_doubles();
  const std::vector<double> h3 = listobjects3d(hfig).to_doubles();
  all.insert(all.end(), h3.begin(), h3.end());
  for (double h : all)
    if (hg::ishandle(h)) hg::delete_object(h);
  for (const char* entry : kShadowEntries) {
    const hg::Handle h = namedobject(hfig, entry);
    // Without faces and vertices the object draws nothing, yet its handle stays valid for later
    // updates and for a `handles` key put back by restorewindow.
    if (!std::isnan(h)) hg::set(h, {{"Faces", rt::Value()}, {"Vertices", rt::Value()}});
  }
}

// Every record recreated under NoUpdates, then one forced refresh of the whole scene; `masks`
// false leaves the masks to the caller, which sets the projection next.
void recreateobjects(hg::Handle hfig, const std::vector<rt::Value>& records, bool masks) {
  emptytriangles(hfig);
  // This hold lasts to the end of the function, whereas the refit guard below ends with its inner
  // block. The refit guard is therefore released before updatescene runs, and the hold after it.
  const UpdatesHeld held(hfig);
  {
    const RefitOnce fit(hfig);
    remakefrontfirst(records, [hfig](const rt::Value& rec) { restoreobject(hfig, rec); });
  }
  updatescene(hfig, masks);
}

// The ties of the recreated scene made again by name; the console says which could not be.
// A mesh left without its carrier counts as untied: its 3D frame takes clicks again.
void relinkmeshes(hg::Handle hfig) {
  // Ties have to be settled before the loop below, which reads them through islinkedobject.
  for (const UnmadeTie& t : updaterealmeshes(hfig))
    rt::fprintf(stdout,
                "Measuring mesh %s of object %s not found (no single mesh bears this name): tie "
                "dropped.\n",
                {rt::Value(t.mesh), rt::Value(t.object)});
  for (double h : listobjects2d(hfig).to_doubles()) {
    const std::string kind = keytext(h, "type");
    if (kind != "Hmesh" && kind != "Vmesh") continue;
    const rt::Value h3 = hg::getappdata(h, "handle3D");
    // The 3D frame takes clicks only when the link count is 0; a mesh tied to a carrier gets
    // false. A mesh without a live 3D object is passed over.
    if (hg::ishandle(h3)) setmeshclickable(h3.scalar(), islinkedobject(h) == 0);
  }
}

void refreshwindow(hg::Handle hfig) {
  listoftowns(hfig);
  refreshlayoutandsun(hfig);
  updatebuttons(hfig);
  updatexyaxes(hfig);
  showviewpoint3d(hfig);
  updateviewpoint(hfig);
  compassm(hfig, "update");
}

// Applies a prepared model in a fixed order: old objects out, keys in, controls refreshed, objects
// recreated, then projection, ties and lighting. An exception leaves the window half changed, so
// the caller must hold a WindowState taken beforehand.
void showmodel(hg::Handle hfig, const ModelRestore& m) {
  deleteobjects(hfig);
  hg::set(hfig, "Pointer", "watch");
  for (const std::string& k : m.keys.field_names()) hg::setappdata(hfig, k, m.keys.field(k));
  const hg::Handle vp = namedobject(hfig, "viewpoint");
  const rt::Value pos = hg::getappdata(hfig, "ViewPointPosition");
  // The marker moves only if it is alive and the stored position has at least two numbers, x then
  // y.
  if (!std::isnan(vp) && pos.is_numeric() && pos.numel() >= 2)
    hg::set(vp, {{"XData", rt::Value(pos[0])}, {"YData", rt::Value(pos[1])}});
  refreshwindow(hfig);
  // Masks are left out here because changeprojection follows at once.
  recreateobjects(hfig, m.records, false);
  changeprojection(hfig, hg::getappdata(hfig, "ProjectionType").str());
  // Ties are found by name, so every object must already exist.
  relinkmeshes(hfig);
  illuminationmodele3d(hfig, hg::getappdata(hfig, "IlluminationModele3D").str());
  const rt::Value renderer = hg::getappdata(hfig, "Renderer");
  if (renderer.is_string() && !renderer.isempty()) hg::set(hfig, "Renderer", renderer);
  updateobjectsmenu(hfig);
  updateviewmenu(hfig);
  changebackgroundcolor(hfig, hg::getappdata(hfig, "BackGroundColor"));
  showopenedskyline(hfig);  // the file's outline, when the user set one
  updategrid(hfig);
  // A model without a colour map leaves the window's current one in place.
  if (m.keys.has_field("ColorMap")) hg::set(hfig, "Colormap", m.keys.field("ColorMap"));
}

// The window as it was before a failed read: its keys (those the file added removed) and its
// objects recreated from their records.
struct WindowState {
  rt::Value keys;
  std::vector<rt::Value> records;
  rt::Value pointer;
};

// Must run before showmodel, which deletes the objects and changes the pointer. Stored handles are
// stripped from the records because they would point to deleted objects by the time the records
// are used.
WindowState windowstate(hg::Handle hfig) {
  WindowState s{hg::getappdata(hfig), {}, hg::get(hfig, "Pointer")};
  for (double h : listobjects2d(hfig).to_doubles())
    s.records.push_back(withoutstoredhandles(hg::getappdata(h)));
  return s;
}

void restorewindow(hg::Handle hfig, const WindowState& s) {
  deleteobjects(hfig);
  const rt::Value now = hg::getappdata(hfig);
  for (const std::string& k : now.field_names())
    if (!s.keys.has_field(k)) hg::rmappdata(hfig, k);
  for (const std::string& k : s.keys.field_names()) hg::setappdata(hfig, k, s.keys.field(k));
  // Masks are included this time, as no projection change follows to redo them.
  recreateobjects(hfig, s.records, true);
  relinkmeshes(hfig);
  hg::set(hfig, "Pointer", s.pointer);
}

void cannotread(const std::string& file, const std::string& why) {
  errordialog(rt::Value::cellstr({"Unable to read model file " + file + ":", why}));
}

}  // namespace

double gnomaraopen(hg::Handle hfig) {
  std::string folder = keytext(hfig, "Directory");
  if (folder.empty()) folder = getparameters("ApplicationPath").str();
  const FileChoice c = uigetfile(rt::Value(rt::fullfile(folder, "*.gnomara")), "Open model");
  if (c.cancelled()) return 1;
  const std::string file = rt::fullfile(c.folder.str(), c.name.str());
  // The case of the extension is ignored: "A.GNOMARA" passes, while "a.mat" returns 1 without a
  // box.
  if (rt::lower(rt::fileparts(file).ext) != ".gnomara") return 1;
  return gnomaraopen(hfig, file);
}

double gnomaraopen(hg::Handle hfig, const std::string& file) {
  const rt::FileParts parts = rt::fileparts(file);
  const ModelCheck check = checkmodelfile(file);
  if (check.outcome == ModelCheck::Outcome::Unreadable) {
    cannotread(file, check.why);
    return 1;
  }
  if (!check.readable()) return 1;  // the check has said why
  ModelRestore m;
  try {
    // Works on the loaded data only, so on an exception the scene is still intact and an error box
    // is enough.
    m = modelrestore(check.model, mainwindowdefaults());
  } catch (const std::exception& e) {
    cannotread(file, e.what());
    return 1;
  }
  const WindowState before = windowstate(hfig);
  const hg::Handle wait =
      waitbar2(rt::sprintf("Loading model %s. Please wait ...", {rt::Value(parts.name)}));
  // Shared by the success and failure exits; the test allows for a wait box that has already gone.
  const auto closewait = [wait] {
    if (hg::ishandle(wait)) hg::delete_object(wait);
  };
  // The window draws the model once, opened and framed, not as its objects arrive.
  std::optional<hg::DrawingHold> held(std::in_place, hfig);
  try {
    showmodel(hfig, m);
  } catch (const std::exception& e) {
    std::string why = e.what();
    try {
      restorewindow(hfig, before);
    } catch (const std::exception& e2) {
      // Both reasons end up in one message, the opening's first.
      why += std::string(" The scene could not be restored: ") + e2.what();
      // restorewindow may have stopped before its last steps, so updates and the pointer are put
      // back by hand. A window that had no `NoUpdates` key gets 0.
      hg::setappdata(hfig, "NoUpdates", before.keys.field_or("NoUpdates", rt::Value(0.0)));
      hg::set(hfig, "Pointer", before.pointer);
    }
    closewait();
    held.reset();  // the window behind the error box shows the scene put back
    cannotread(file, why);
    return 1;
  }
  // For "/a/b/m.gnomara" this stores "/a/b", where the next open dialog starts, and the title
  // below is built from "m.gnomara".
  hg::setappdata(hfig, "Directory", rt::Value(parts.path));
  hg::setappdata(hfig, "DataFile", rt::Value(file));
  rememberdatafile(hfig, file, check.identity);
  // Set after the rebuild, so it overrides any status left by recreating the objects.
  hg::setappdata(hfig, "SaveStatus", rt::Value(1.0));
  hg::set(hfig, "Name", figurename(parts.name + ".gnomara", hfig));
  hg::set(hfig, "Pointer", "arrow");
  closewait();
  // The drawing hold is still active and ends only on return, so the effect of these two commands
  // belongs to the first drawing of the model.
  keyboardfunction("6", "", hfig);
  keyboardfunction("5", "", hfig);
  return 0;
}

}  // namespace gn
