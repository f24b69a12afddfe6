/*
 * Holds the text of the key help window and a table that leads from character codes to actions on
 * the main window. expertkey looks a code up and runs its action only while specialkeys() is not
 * zero; isexpertkey asks the table alone, so a code can count as an expert key while pressing it
 * does nothing. The switching actions keep no flag of their own here: they read the present state
 * back from the window's application data or from a graphics property and set the opposite.
 */
#include "commands/keyhelp.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "config/paths.hpp"
#include "maps/resets.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "projections/gnomonicprojection.hpp"
#include "projections/pixelfactor.hpp"
#include "projections/skychart3d.hpp"
#include "projections/sphereprojection.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/sunchart.hpp"
#include "ui/appdata.hpp"
#include "ui/messageboxes.hpp"

namespace gn {
namespace {

// The parentheses matter: with braces, 57 and '-' would be taken as two characters of the string,
// not as a count and a character.
const std::string kSeparator = std::string(57, '-') + " ";

// The children of axes ax that carry one of the tags, tag by tag.
std::vector<hg::Handle> tagged_children(hg::Handle ax, std::initializer_list<const char*> tags) {
  // The tags form the outer loop, so the result is grouped in the order of the tags and keeps the
  // order of the children within a tag. A tag given twice would list its objects twice.
  std::vector<hg::Handle> found;
  const std::vector<hg::Handle> children = hg::allchild(ax);
  for (const char* tag : tags)
    for (const hg::Handle h : children)
      if (hg::get_string(h, "Tag") == tag) found.push_back(h);
  return found;
}

// The first child of axesS tagged "masks", or NaN when there is none; callers have to test the
// result with ishandle before they read a property from it.
hg::Handle scene_mask(hg::Handle hfig) {
  const std::vector<hg::Handle> m = tagged_children(getappdata1(hfig, "axesS").scalar(), {"masks"});
  return m.empty() ? NAN : m.front();
}

// "{": maps computed in the projection plane or in 3D space; the old maps and values go.
void switch_map_computation(hg::Handle hfig) {
  // 1 - value exchanges 0 and 1, so the stored setting has to be one of these two.
  const double inplane = 1 - getappdata1(hfig, "ComputeInProjection").scalar();
  hg::setappdata(hfig, "ComputeInProjection", rt::Value(inplane));
  std::fputs(inplane == 1 ? "Compute maps in projection plane.\n" : "Compute maps in 3D space.\n",
             stdout);
  std::fflush(stdout);
  resetmaps(hfig);
  resetvalues(hfig);
}

// "|": black edges on the masks and the 3D objects, or their own again (the masks' in the
// colour of their faces, the objects' none); the scene mask decides.
void switch_edges(hg::Handle hfig) {
  const hg::Handle mask = scene_mask(hfig);
  // Without a scene mask there is no edge colour to decide from, so the 3D objects stay as they
  // are too.
  if (!hg::ishandle(mask)) return;
  // Only edges that are exactly black go back to their own colour; any other colour turns black.
  // Masks and objects both follow this one answer, taken before either is set, so they end in step
  // even if they differed before.
  const bool black = hg::get(mask, "EdgeColor") == rt::Value::row({0, 0, 0});
  const std::vector<hg::Handle> masks =
      tagged_children(getappdata1(hfig, "axesS").scalar(), {"masks", "Smasks"});
  const std::vector<hg::Handle> objects = tagged_children(
      getappdata1(hfig, "axes3D").scalar(), {"Vpanel", "Hpanel", "Prism", "STL", "Spanel"});
  hg::set(masks, "EdgeColor", black ? kMaskEdges : "k");
  hg::set(objects, "EdgeColor", black ? "none" : "k");
}

// "}": the sizes of the scene and of its mask, on the console and in a box.
void mesh_report(hg::Handle hfig) {
  // The counts are numbers of rows: one face or one node to a row.
  const auto rows = [](const rt::Value& v) { return rt::Value(static_cast<double>(v.rows())); };
  const hg::Handle mask = scene_mask(hfig);
  // With no mask both of its counts are shown as 0, and no property is read from a NaN handle.
  const bool has_mask = hg::ishandle(mask);
  const std::string model = rt::sprintf(
      "%i faces and %i nodes", {rows(getappdata1(hfig, "Faces")), rows(getappdata1(hfig, "X"))});
  const std::string masks = rt::sprintf(
      "%i faces and %i nodes", {has_mask ? rows(hg::get(mask, "Faces")) : rt::Value(0.0),
                                has_mask ? rows(hg::get(mask, "Vertices")) : rt::Value(0.0)});
  std::printf(" \n  Mesh size\n  3D model: %s\n  Masks   : %s\n", model.c_str(), masks.c_str());
  std::fflush(stdout);
  infodialog(rt::Value::cellstr({"Mesh size", "3D model: " + model, "Masks: " + masks}));
}

// Built at the first call and shared from then on. The keys are int codes, so one outside ASCII
// such as 163 can stand in the table as a number beside the character literals.
const std::unordered_map<int, std::function<void(hg::Handle)>>& expertkeys() {
  static const std::unordered_map<int, std::function<void(hg::Handle)>> t = {
      {'@', [](hg::Handle f) { viewprojection3d(f); }},
      {'"', [](hg::Handle f) { gnomonicprojection(f); }},
      {'#', [](hg::Handle f) { sphereprojection(f); }},
      {163, [](hg::Handle f) { computefactorbypixels(f); }},  // the pound sign
      {'{', switch_map_computation},
      {'[',
       [](hg::Handle f) {
         // Anything other than "stereography2" goes to "stereography2", so a third projection type
         // lands there first as well.
         const bool second = getappdata1(f, "ProjectionType").str() == "stereography2";
         changeprojection(f, second ? "stereography" : "stereography2");
       }},
      {'|', switch_edges},
      {'}', mesh_report},
  };
  return t;
}

}  // namespace

const std::vector<std::string>& keyhelplines() {
  // An entry is a line of the window, not a key: a long description goes on in a further entry,
  // lined up with leading blanks.
  static const std::vector<std::string> lines = {
      kSeparator,
      "<F1> - Select a saved 3D view",
      "<F2> - Save current 3D view",
      "<F3> - Select a saved 2D view",
      "<F4> - Save current 2D view",
      "<F5> - Select colormap",
      "<F7> - Set options for maps (period, precision, ...)",
      "<F8> - Update all values at view point",
      "<F9> - Update all active meshes",
      "<F12> - Save model",
      kSeparator,
      "<1> - Separate window with the projection",
      "<2> - Separate window with the 2D view",
      "<3> - Separate window with the 3D view",
      "<4> - View whole model and shadows (3D view)",
      "<5> - View whole model (3D view)",
      "<6> - View whole model (2D view)",
      "<7> - Isochronal projection",
      "<8> - Perspective view",
      "<9> - Color objects with maps",
      kSeparator,
      "<CTRL> - Place center of rotation at object vertices",
      "<DEL> - Delete selected object",
      "<ESC> - Unselect current object or reset interactive mode",
      "<TAB> - Change mode for selected object",
      "<SPACE> - Update projection",
      kSeparator,
      "<a> - Set ground altitude (AMSL)",
      "<b> - Move object to background layer (2D view)",
      "<c> - Hide/show compass",
      "<C> - Change compass style",
      "<f> - Move object to foreground layer (2D view)",
      "<g> - Place center of rotation at object center of gravity",
      "<G> - Select absolute center of rotation",
      "<i> - Information about Gnomara and current model",
      "<k> - Isochronal maps in hours or in kWh/m²",
      "<m> - Diary mean for isochronal maps",
      "<p> - Change projection (stereography, equivalent or orthographic)",
      "<r> - Change renderer (Z-buffer or OpenGL for",
      "           transparent objects)",
      "<s> - Hide/show shadows on ground (3D view)",
      "<t> - Place view point in the middle of the plane view",
      "<u> - View from top, Y axis upward",
      "<v> - Compute value (sunny period, sun flux, sky factor",
      "           or view factor) at view point position",
      "<V> - Delete values",
      "<w> - Hide/show solid shadows (3D view)",
      "<$> - Create a link to insert in a MS PowerPoint document",
      kSeparator,
  };
  return lines;
}

void showkeyhelp() {
  helpdialog(rt::Value::cellstr(keyhelplines()), "Available keys");
}

bool isexpertkey(int code) {
  return expertkeys().contains(code);
}

void expertkey(int code, hg::Handle hfig) {
  const auto it = expertkeys().find(code);
  // The table is searched first, so specialkeys() is asked only for a code that has an action.
  if (it == expertkeys().end() || specialkeys() == 0) return;
  it->second(hfig);
}

}  // namespace gn
