/*
 * Ends a model or the windows around it, working from what the main window's application data
 * records. Clearing a model runs in a fixed order: a possible save question, removal of the
 * objects, then a reset of the file identity, the triangles, the scene and the menu. Closing
 * windows goes through the recorded handles, skips dead ones and asks once about the separate
 * windows. Both work on the same main window, but neither calls the other.
 */
#include "app/newmodel.hpp"

#include <string>
#include <vector>

#include "app/controlsrefresh.hpp"
#include "app/datafileidentity.hpp"
#include "app/mainlayout.hpp"
#include "app/modelfile.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "app/startup.hpp"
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
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "results/evolutionwindow.hpp"
#include "scene/modelfile.hpp"
#include "scene/objectkinds.hpp"
#include "scene/scenetriangles.hpp"
#include "sunchart/slidersrefresh.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

double reinit(hg::Handle hfig, bool noquestion) {
  // Taken before the question, because a model without plan objects has nothing worth saving and
  // is cleared without asking.
  const std::vector<double> hobj = listallobjects2d(hfig).to_doubles();
  const rt::Value status = hg::getappdata(hfig, "SaveStatus");
  // An absent, empty or non-numeric SaveStatus counts as nothing to save; only a numeric 0 leads
  // to the question.
  if (!noquestion && !hobj.empty() && status.is_numeric() && !status.isempty() &&
      status.scalar() == 0) {
    // Nothing has been changed up to here, so returning 1 leaves the model as it was.
    if (!savebefore(hfig, "Save model before initializing?", "Save model")) return 1;
  }
  // The selection is dropped while its object still exists; the deletions follow.
  unselectobject(hfig);
  std::vector<double> all = hobj;
  const std::vector<double> h3 = listobjects3d(hfig).to_doubles();
  all.insert(all.end(), h3.begin(), h3.end());
  // Each handle is tested just before its deletion, so one that is already gone is skipped.
  for (double h : all)
    if (hg::ishandle(h)) hg::delete_object(h);
  hg::setappdata(hfig, "DataFile", rt::Value::empty_string());
  forgetdatafile(hfig);
  emptytriangles(hfig);
  updatescene(hfig);
  updateobjectsmenu(hfig);
  // Set after the refreshes above, so that the empty model ends as saved whatever they did to the
  // flag.
  hg::setappdata(hfig, "SaveStatus", rt::Value(1.0));
  hg::set(hfig, {{"Name", figurename("Untitled.gnomara", hfig)}, {"Pointer", "arrow"}});
  return 0;
}

void deleteallwindows(hg::Handle hfig, bool keepmain) {
  // The evolution windows show maps of this model and read their settings from this window.
  closeevolutionwindows(hfig);
  for (const char* k :
       {"handleFigureIsochronal", "handleFigurePerspective", "handleFigureMapColoring"}) {
    const rt::Value h = hg::getappdata(hfig, k);
    if (hg::ishandle(h)) hg::delete_object(h.scalar());
    // The entry is emptied even if its handle was stale, so no dead number stays behind.
    hg::setappdata(hfig, k, rt::Value());
  }
  std::vector<hg::Handle> hh;
  for (const char* k : {"handlesGnomara1D", "handlesGnomara2D", "handlesGnomara3D"}) {
    const rt::Value list = hg::getappdata(hfig, k);
    if (!list.is_numeric()) continue;
    for (double h : list.to_doubles())
      if (hg::ishandle(h) && hg::get_string(h, "Type") == "figure") hh.push_back(h);
  }
  if (!hh.empty()) {
    const std::string opened = hh.size() == 1
                                   ? std::string(
                                         "There is 1 external window (projection, plan view or 3D "
                                         "view) opened.")
                                   : rt::sprintf(
                                         "There are %i external windows (projection, plan view "
                                         "and/or 3D view) opened.",
                                         {rt::Value(static_cast<double>(hh.size()))});
    const std::string answer =
        questiondialog(rt::Value(opened), "--- External windows", {"Close", "Keep"}, "Close");
    // Any answer other than Close keeps the windows. Handles are tested again because a window may
    // have gone while the question was open.
    if (rt::lower(answer) == "close")
      for (hg::Handle h : hh)
        if (hg::ishandle(h)) hg::delete_object(h);
  }
  if (!keepmain && hg::ishandle(hfig)) hg::delete_object(hfig);
}

}  // namespace gn
