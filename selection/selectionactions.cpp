// The actions of the "Select objects" window on its selected objects.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include "colormaps/colormapchooser.hpp"
#include "colormaps/colorpicker.hpp"
#include "colormaps/colortables.hpp"
#include "config/parameters.hpp"
#include "mesh/stlwriters.hpp"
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
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/num.hpp"
#include "scene/objectkinds.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/scenetriangles.hpp"
#include "selection/listselection.hpp"
#include "selection/objectactions.hpp"
#include "selection/selectionwindow.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

const char* const kUpdating = "Updating model. Please wait ...";

// What one action works on, read from the window's record. The three handle columns and the list's
// names and types run in parallel: position i means the same object in each, and `indsel` holds
// such positions in ascending order.
struct Selected {
  hg::Handle fig, hfig;
  SelectionList list;
  std::vector<hg::Handle> hobj, hobj3, hobj33;
  std::vector<std::size_t> indsel;
};

// The selected positions are taken here, once. They hold only as long as nothing is erased from
// the list, so an action that drops entries has to finish with `indsel` first.
Selected readselected(hg::Handle fig) {
  Selected s{fig,
             appnumber(fig, "handleGnomara"),
             readselection(fig),
             recordhandles(fig, "hobj"),
             recordhandles(fig, "hobj3"),
             recordhandles(fig, "hobj33"),
             {}};
  s.indsel = s.list.selected();
  return s;
}

// A flag that is absent, or is not a single number, reads as 0 and so counts as off.
double flag(hg::Handle h, const char* key) {
  const rt::Value v = hg::getappdata(h, key);
  return v.numel() == 1 ? v.scalar() : 0;
}

bool anysolid(const Selected& s) {
  return std::any_of(s.indsel.begin(), s.indsel.end(),
                     [&](std::size_t i) { return issolidkind(s.list.types[i]); });
}

// A two-way switch: n of the nsel selected objects have the property on.
bool switchon(hg::Handle fig, const char* tag, std::size_t nsel) {
  // The control's UserData carries the count of selected objects with the property on. Anything
  // short of all switches everything on: 2 of 3 gives 2 < 3, so on; 3 of 3 gives off. A missing
  // count is taken as 0.
  const rt::Value n = hg::get(selectioncontrol(fig, tag), "UserData");
  const double count = n.numel() == 1 ? n.scalar() : 0;
  return count < static_cast<double>(nsel);
}

// The selected objects (those of `which` when given), as the shared actions take them.
std::vector<ActedObject> acted(const Selected& s, const std::vector<std::size_t>& which) {
  std::vector<ActedObject> out;
  for (std::size_t i : which) out.push_back({s.hobj[i], s.list.types[i], s.hobj33[i]});
  return out;
}

void activeaction(Selected& s) {
  setobjectsactive(s.hfig, acted(s, s.indsel), switchon(s.fig, "active", s.indsel.size()), true);
}

// Sets one visibility flag on all selected objects to a common value. With `plan` the patch to
// show or hide is the object itself, otherwise its entry in `hobj3`.
void visibleaction(Selected& s, const char* tag, const char* key, bool plan) {
  const bool on = switchon(s.fig, tag, s.indsel.size());
  for (std::size_t i : s.indsel) {
    const hg::Handle h = s.hobj[i];
    // Objects already in the wanted state are passed over, which leaves their patches untouched.
    if (!hg::ishandle(h) || (flag(h, key) != 0) == on) continue;
    hg::setappdata(h, key, rt::Value(on ? 1.0 : 0.0));
    // The flag above is stored on the object even when it has no live 3D patch; only the drawing
    // is skipped then.
    const hg::Handle shown = plan ? h : s.hobj3[i];
    if (hg::ishandle(shown)) hg::set(shown, "Visible", on ? "on" : "off");
  }
  selection_services().updateobjectsmenu(s.hfig);
  hg::drawnow();
}

// Aims the 3D axes of the main window at the live 3D patches of the selection. With none alive the
// camera keeps its place, but its modes are still made manual below.
void focus3daction(Selected& s) {
  std::vector<hg::Handle> patches;
  for (std::size_t i : s.indsel)
    if (hg::ishandle(s.hobj3[i])) patches.push_back(s.hobj3[i]);
  const hg::Handle ax = appnumber(s.hfig, "axes3D");
  if (!patches.empty()) hg::camlookat(ax, patches);
  hg::drawnow();
  // Manual modes keep the axes from choosing view angle, position and target by themselves again,
  // which would lose the view just set.
  hg::set(ax, {{"CameraViewAngleMode", "manual"},
               {"CameraPositionMode", "manual"},
               {"CameraTargetMode", "manual"}});
}

// The result tells the caller whether to refresh. At least one solid object must be selected
// before the colour picker opens at all.
bool colouraction(Selected& s) {
  if (!anysolid(s)) return false;
  const rt::Value colour = selectcolor();
  // Anything but three components means no colour was picked, and nothing is changed.
  if (colour.numel() != 3) return false;
  hg::drawnow();
  std::vector<std::size_t> which;
  // The solid test above only opens the way; the kinds recoloured are wider. With a Prism, an
  // Spanel and an Hmesh selected, the first two take the colour and the Hmesh is left out.
  for (std::size_t i : s.indsel)
    if (!isuncolouredkind(s.list.types[i])) which.push_back(i);
  recolourobjects(s.hfig, acted(s, which), std::vector<rt::Value>(which.size(), colour), true);
  return true;
}

std::vector<std::size_t> realselected(const Selected& s) {
  std::vector<std::size_t> out;
  for (std::size_t i : s.indsel)
    if (isrealkind(s.list.types[i])) out.push_back(i);
  return out;
}

// Meshes the selected solid objects one after the other, each kind by its own function. Once a
// solid object is found the result is true, even if the loop then skips everything, so the window
// is refreshed.
bool meshaction(Selected& s) {
  if (!anysolid(s)) return false;
  withprogress("Meshing selected objects", [&] {
    for (std::size_t i : s.indsel) {
      const hg::Handle h = s.hobj[i];
      const std::string& type = s.list.types[i];
      // Linked objects are left out one by one here, while the copy action refuses the whole
      // selection for a single one.
      if (!hg::ishandle(h) || !issolidkind(type) || islinkedobject(h)) continue;
      waitbar2(rt::sprintf("Meshing object %s.", {rt::Value(s.list.names[i])}));
      if (type == "Prism") {
        createmeshonprism(s.hfig, h);
      } else if (type == "Hpanel") {
        createmeshonhpanel(s.hfig, h);
      } else if (type == "Vpanel") {
        createmeshonvpanel(s.hfig, h);
      } else {
        // The remaining solid kind is STL, which is meshed face by face. Its `mesh_selection` is a
        // cell table with one row per face and needs at least five columns.
        const rt::Value sel = hg::getappdata(h, "mesh_selection");
        if (!sel.is_cell() || sel.cols() < 5) continue;
        // Cells are stored column after column, so j + 4 * rows is the fifth column of row j: with
        // 3 rows, row 1 is cell 13. A live handle there means the face is skipped. The face number
        // passed on counts from 1.
        for (std::size_t j = 0; j < sel.rows(); ++j)
          if (!hg::ishandle(sel.cell_at(j + 4 * sel.rows())))
            createmeshonstlface(s.hfig, h, static_cast<int>(j + 1));
      }
    }
    waitbar2("Updating ...");
    selection_services().updateobjectsmenu(s.hfig);
    hg::drawnow();
  });
  return true;
}

// Hands the selected objects to the multiple copy window. The loop runs to its end before
// deciding, so that the message can name all linked objects and not just the first.
void copyaction(Selected& s) {
  std::vector<hg::Handle> patches;
  std::string linked;
  int nlinked = 0;
  for (std::size_t i : s.indsel) {
    patches.push_back(s.hobj[i]);
    if (hg::ishandle(s.hobj[i]) && islinkedobject(s.hobj[i])) {
      ++nlinked;
      linked = rt::sprintf("%s %s", {rt::Value(linked), rt::Value(s.list.names[i])});
    }
  }
  if (nlinked > 0) {
    errordialog(rt::Value(
        rt::sprintf("%i linked objects among selected ones. Unable to perform copy.\n\n%s",
                    {rt::Value(static_cast<double>(nlinked)), rt::Value(linked)})));
    return;
  }
  // The selection window goes before the copy window comes. Patches and main window handle were
  // read beforehand, because the record cannot be read once the figure is deleted.
  hg::delete_object(s.fig);
  hg::drawnow();
  selection_services().mcopy(hg::handles_value(patches), s.hfig);
}

// The STL export of the selected objects of the real kinds.
void exportaction(const Selected& s) {
  exportobjectsstl(s.hfig, acted(s, realselected(s)), "No object found to create an STL model.", {});
}

// Deletes the selected objects after a question, then cuts the window's record down to the
// survivors. `refresh` becomes true only on the path where the window is still there with entries
// left.
void deleteaction(Selected& s, bool& refresh) {
  refresh = false;
  if (questiondialog(rt::Value("Delete selected objects?"), "Delete", {"Yes", "No", "Cancel"},
                     "No") != "Yes")
    return;
  withprogress(kUpdating, [&] {
    std::vector<hg::Handle> objects;
    for (std::size_t i : s.indsel) objects.push_back(s.hobj[i]);
    for (std::size_t i : s.indsel)
      if (hg::ishandle(s.hobj33[i])) hg::delete_object(s.hobj33[i]);
    deleteselectedobjects(s.hfig, objects);
  });
  // Leaving: the selected objects, and every object deleted with them (meshes tied to a
  // deleted object, say), so that no entry names a dead object.
  std::vector<std::size_t> gone = s.indsel;
  // This scan has to come after the deletion, as only then do the handles of objects that went
  // along test as dead.
  for (std::size_t i = 0; i < s.hobj.size(); ++i)
    if (!hg::ishandle(s.hobj[i])) gone.push_back(i);
  // The selected objects are usually dead too and so appear twice: with 1 and 3 selected and 4
  // gone along, {1, 3, 1, 3, 4} becomes {1, 3, 4}. The binary search in `keep` relies on this
  // order.
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  for (std::size_t i : gone)
    if (hg::ishandle(s.hobj33[i])) hg::delete_object(s.hobj33[i]);
  s.list.erase(gone);
  // With nothing left to list the window closes; `refresh` is still false, so the caller does not
  // touch the deleted figure.
  if (s.list.names.empty()) {
    hg::delete_object(s.fig);
    return;
  }
  // The handle columns in `s` still have their old positions although the list is already
  // shortened, so `gone` applies to them unchanged.
  auto keep = [&](const std::vector<hg::Handle>& v) {
    std::vector<double> out;
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!std::binary_search(gone.begin(), gone.end(), i)) out.push_back(v[i]);
    return rt::Value::column(out);
  };
  // The three columns and the list are written back together; if one were left out, positions
  // would no longer name the same object across the record.
  hg::setappdata(s.fig, "hobj", keep(s.hobj));
  hg::setappdata(s.fig, "hobj3", keep(s.hobj3));
  hg::setappdata(s.fig, "hobj33", keep(s.hobj33));
  writeselection(s.fig, s.list);
  refresh = true;
}

}  // namespace

// Reads the record anew for each press. Copy, export and colour map leave `refresh` false, the
// colour, mesh and delete actions decide it themselves, and the rest ask for it.
bool selectedobjectsaction(hg::Handle fig, const std::string& tag, bool& refresh) {
  Selected s = readselected(fig);
  refresh = false;
  if (tag == "active") {
    activeaction(s);
    refresh = true;
  } else if (tag == "view2D") {
    visibleaction(s, "view2D", "visible2D", true);
    refresh = true;
  } else if (tag == "view3D") {
    visibleaction(s, "view3D", "visible3D", false);
    refresh = true;
  } else if (tag == "focus2D") {
    std::vector<hg::Handle> patches;
    for (std::size_t i : s.indsel) patches.push_back(s.hobj[i]);
    selection_services().focusplan(s.hfig, patches);
    refresh = true;
  } else if (tag == "focus3D") {
    focus3daction(s);
    refresh = true;
  } else if (tag == "color") {
    refresh = colouraction(s);
  } else if (tag == "colormap") {
    // Only opens the chooser; the colouring itself is done in ColormapLSE, which asks for the same
    // minimum of two objects.
    if (realselected(s).size() >= 2) selectcmap(fig);
  } else if (tag == "mesh") {
    refresh = meshaction(s);
  } else if (tag == "copy") {
    copyaction(s);
  } else if (tag == "export") {
    exportaction(s);
  } else if (tag == "delete") {
    deleteaction(s, refresh);
  } else {
    return false;
  }
  return true;
}

// Colours the window that the chooser was opened for. The selection is read again here rather than
// carried over from the button press.
void ColormapLSE() {
  const hg::Handle fig = colormapchoosertarget();
  if (!hg::ishandle(fig)) return;
  Selected s = readselected(fig);
  const std::vector<std::size_t> which = realselected(s);
  const std::size_t n = which.size();
  if (n < 2) return;
  hg::drawnow();
  const std::vector<rt::Value> colours = shuffledcolours(getappdata1(fig, "ColorMap"), n);
  // Each object gets its own colour, matched by position, so a list of another length is dropped
  // and the objects keep their colours.
  if (colours.size() == n) recolourobjects(s.hfig, acted(s, which), colours, false);
}

}  // namespace gn
