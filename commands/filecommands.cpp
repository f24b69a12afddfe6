/*
 * Fills the command table with handlers for model files, exports, settings windows and selection
 * windows. Each handler receives a CommandContext, works on the figure in it or calls a window
 * function directly, and returns an After value to its caller. The handlers keep no state of their
 * own: file name, mesh arrays, save state and background colour are read from the figure's
 * application data at the moment a command runs. Only "new" and "windowcolor" return
 * After::Refresh; the others return After::Return.
 */
#include "commands/filecommands.hpp"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "app/newmodel.hpp"
#include "colormaps/colormapeditor.hpp"
#include "config/windows/configwindow.hpp"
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
#include "objectedit/rubberband.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "results/mapresults.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelopen.hpp"
#include "scene/objectkinds.hpp"
#include "scene/solarpanel.hpp"
#include "scene/verticalmesh.hpp"
#include "selection/listselection.hpp"
#include "settings/backgroundcolour.hpp"
#include "settings/colourpicker.hpp"
#include "settings/graphicsettings.hpp"
#include "settings/palettes.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/questiondialog.hpp"
#include "ui/windowpictures.hpp"

namespace gn {
namespace {

// Any value that is not text becomes an empty string, so callers can test with empty() instead of
// checking the type first.
std::string text_of(const rt::Value& v) {
  return v.is_char() ? v.str() : std::string();
}

After open_model(const CommandContext& c) {
  // SaveStatus 0 means unsaved changes. The question is asked only when the plan also holds
  // objects, and a false result from savebefore leaves the windows and the model as they are.
  const bool modified = getappdata1(c.hfig, "SaveStatus").scalar() == 0;
  if (modified && !listobjects2d(c.hfig).isempty() &&
      !savebefore(c.hfig, "Save model before?", "Open"))
    return After::Return;
  deleteallwindows(c.hfig, true);
  gnomaraopen(c.hfig);
  return After::Return;
}

// Gathers the mesh from the figure, asks for a target file and writes it. A figure without nodes
// ends the command before any dialog opens, and a cancelled dialog writes nothing.
After export_stl(const CommandContext& c) {
  unselectobject(c.hfig);
  const rt::Value X = getappdata1(c.hfig, "X");
  if (X.isempty()) return After::Return;
  const rt::Value Y = getappdata1(c.hfig, "Y");
  const rt::Value Z = getappdata1(c.hfig, "Z");
  const rt::Matrix faces = rt::Matrix::from_value(getappdata1(c.hfig, "Faces"));
  const rt::Matrix normals = rt::Matrix::from_value(getappdata1(c.hfig, "Fnormals"));
  const std::string model = text_of(getappdata1(c.hfig, "DataFile"));
  const std::string folder = text_of(getappdata1(c.hfig, "StlDirectory"));

  // The dialog starts in the STL folder. When the model has a file name, its base name is proposed
  // too: plans/house.dat gives house.stl in that folder, not in plans.
  std::string start = folder;
  if (!model.empty())
    start = (std::filesystem::path(folder) / (rt::fileparts(model).name + ".stl")).string();
  const FileChoice choice = uiputfile(rt::Value("*.stl"), "Export to STL", start);
  if (choice.cancelled()) return After::Return;
  const std::string file = rt::fullfile(text_of(choice.folder), text_of(choice.name));

  // One row per node, in the order of X, so node numbering is kept for the faces. The loop is
  // bounded by X alone; Y and Z must hold at least as many values.
  rt::Matrix vertices(X.numel(), 3);
  for (std::size_t i = 0; i < X.numel(); ++i) {
    vertices(i, 0) = X[i];
    vertices(i, 1) = Y[i];
    vertices(i, 2) = Z[i];
  }
  if (mesh_createstl(faces, vertices, normals, file).status == 0)
    infodialog(rt::Value(rt::sprintf("STL model %s created.", {rt::Value(file)})));
  return After::Return;
}

After window_colour(const CommandContext& c) {
  // Read before the picker opens, so that the colour chosen can be compared with the one it
  // replaces.
  const rt::Value before = hg::getappdata(c.hfig, "BackGroundColor");
  const rt::Value colour = setcolor(c.hfig);
  // An empty result leaves the stored colour and the window untouched.
  if (!colour.isempty()) {
    hg::setappdata(c.hfig, "BackGroundColor", colour);
    changebackgroundcolor(c.hfig, colour);
    // Closing the picker on the colour it opened with changes nothing.
    if (colour != before) markmodified(c.hfig);
  }
  return After::Refresh;
}

// A command that opens a window and marks the model modified, without the refresh.
Command opens_and_modifies(void (*open)()) {
  // The function pointer is captured by value, so the command stays valid in the table after this
  // function has returned.
  return [open](const CommandContext& c) {
    open();
    markmodified(c.hfig);
    return After::Return;
  };
}

}  // namespace

// Assigning through the index replaces a command already registered under the same name.
void addfilecommands(CommandTable& t) {
  t["new"] = [](const CommandContext& c) {
    reinit(c.hfig);
    return After::Refresh;
  };
  t["save"] = [](const CommandContext& c) {
    gnomarasave(c.hfig, text_of(getappdata1(c.hfig, "DataFile")));
    return After::Return;
  };
  t["saveas"] = [](const CommandContext& c) {
    // The empty name is passed even when DataFile is set, which is what distinguishes this command
    // from "save".
    gnomarasave(c.hfig, {});
    return After::Return;
  };
  t["open"] = open_model;
  t["print"] = [](const CommandContext& c) {
    gnomaraprint(c.hfig, {});
    return After::Return;
  };
  t["exportstl"] = export_stl;
  t["exportcsv"] = [](const CommandContext& c) {
    exportmapresults(c.hfig);
    return After::Return;
  };
  // The settings windows mark the model modified themselves, only when a setting changes.
  t["graphicsettings"] = [](const CommandContext&) {
    graphicsettings("init");
    return After::Return;
  };
  t["windowcolor"] = window_colour;
  t["editcolors"] = [](const CommandContext&) {
    editcolors({});
    return After::Return;
  };
  // The lambda captures nothing, so it converts to the plain function pointer that
  // opens_and_modifies expects.
  t["editcolormap"] = opens_and_modifies([] { ccolormap(); });
  // The configuration window edits the user's files, not the model.
  t["config"] = [](const CommandContext&) {
    config();
    return After::Return;
  };
  t["InteractiveMultiSelection"] = [](const CommandContext&) {
    // The callback turns the handles taken into a one-column matrix for listselection: three
    // handles give 3 rows by 1 column.
    interactivemultiselection([](const std::vector<hg::Handle>& taken) {
      listselection(
          rt::Value::matrix(taken.size(), 1, std::vector<double>(taken.begin(), taken.end())));
    });
    return After::Return;
  };
  t["ListSelection"] = [](const CommandContext&) {
    listselection();
    return After::Return;
  };
}

}  // namespace gn
