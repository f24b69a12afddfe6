// The STL window's tool-bar handler and the framework of its five interactive tools: at most
// one tool runs, its name in `current_function`, its button the only one pressed.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/runtime/format.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

using rt::Value;
using namespace stlrec;

// Each name serves as the button's tag, the command's tag and the value of `current_function`, so
// a new entry also needs its branch in StartFunction and StopFunction.
constexpr std::array<const char*, 5> kTools = {"plane_cut", "create_triangle", "model_lighting",
                                               "select_domain", "select_cluster"};

// The tool-bar toggle of a tool: the record names it, else the window's object of that tag.
hg::Handle toolbutton(hg::Handle hfig, const char* tag) {
  const hg::Handle h = handle(hfig, tag);
  if (hg::ishandle(h)) return h;
  // Other kinds of object may share the tag; only a toggle is returned, because the callers set
  // its "State".
  for (hg::Handle b : hg::findall(hfig, {{"Tag", Value(tag)}}))
    if (hg::type_of(b) == "uitoggletool") return b;
  // NaN is no handle, so callers must test the result with ishandle before using it.
  return std::numeric_limits<double>::quiet_NaN();
}

void buttonsoff(hg::Handle hfig) {
  for (const char* t : kTools) {
    const hg::Handle b = toolbutton(hfig, t);
    if (hg::ishandle(b)) hg::set(b, "State", "off");
  }
}

void deletewindowtagged(hg::Handle hfig, const char* tag) {
  hg::delete_objects(hg::findall(hfig, {{"Tag", Value(tag)}}));
}

bool yes(const std::string& answer) {
  // Case is ignored, and every answer but "yes", an empty one included, counts as a refusal.
  return rt::lower(answer) == "yes";
}

// "reset_selection" and "select_all" of a running selection tool; false when nothing changed.
bool selectioncommand(hg::Handle hfig, const std::string& tag) {
  const std::string t = tool(hfig);
  if (t != "select_domain" && t != "select_cluster") return false;
  const bool dom = t == "select_domain";
  const char* k = dom ? "selected_domains" : "selected_clusters";
  const double n = num(hfig, dom ? "nbdom" : "nbclu");
  double s = 0;
  // Counts the groups whose flag is not zero instead of adding the flags up, so a flag of 2 still
  // counts as one group.
  for (double f : list(hfig, k)) s += f != 0;
  const char* what = dom ? "domains" : "clusters";
  // A negative count is raised to 0 first, since converting a negative double to an unsigned type
  // is undefined.
  const auto count = static_cast<std::size_t>(std::max(n, 0.0));
  if (tag == "reset_selection") {
    if (s == 0) return false;
    // Only a partial selection is confirmed: with 2 of 5 groups selected the user is asked, with 5
    // of 5 the selection is dropped at once.
    if (s != n &&
        !yes(questiondialog(
            Value(rt::sprintf(std::string("%i ") + what + " selected. Unselect them?", {Value(s)})),
            "Reset selection", {"Yes", "No"}, "No")))
      return false;
    putlist(hfig, k, std::vector<double>(count, 0.0));
    // The line told of the last group picked, which is no longer selected.
    InfoSelectionTool(hfig, dom);
    return true;
  }
  // Also ends here when there are no groups at all, as both numbers are then 0.
  if (s == n) return false;
  // With nothing selected yet there is no choice to lose, so the question is left out.
  if (s > 0 &&
      !yes(questiondialog(
          Value(rt::sprintf(std::string("%i ") + what + " selected. Continue?", {Value(s)})),
          std::string("Select all ") + what, {"Yes", "No"}, "No")))
    return false;
  putlist(hfig, k, std::vector<double>(count, 1.0));
  return true;
}

void predefinedview(hg::Handle hfig, hg::Handle item) {
  const std::vector<double> v = hg::get(item, "UserData").to_doubles();
  const hg::Handle ax = axes(hfig);
  // The item's "UserData" must hold at least the two view angles; otherwise the camera stays as it
  // is.
  if (v.size() < 2 || !hg::ishandle(ax)) return;
  hg::set(ax, "CameraUpVectorMode", "auto");
  hg::view(ax, v[0], v[1]);
  hg::set(ax, {{"CameraTargetMode", "auto"}, {"CameraViewAngleMode", "auto"}});
  // The draw has to come between the two settings: the automatic modes let the axes work out the
  // camera for the new angles, and the manual modes below then freeze that result.
  hg::drawnow();
  hg::set(ax, {{"CameraPositionMode", "manual"},
               {"CameraTargetMode", "manual"},
               {"CameraViewAngleMode", "manual"},
               {"CameraUpVectorMode", "manual"}});
  const Value light = get(hfig, "light");
  // A headlight is placed from the camera, so it is set again once the camera has moved.
  if (hg::ishandle(light)) hg::camlight(light.scalar(), "headlight");
  UpdateAxisSystem(hfig);
}

bool istool(const std::string& tag) {
  for (const char* t : kTools)
    if (tag == t) return true;
  return false;
}

bool among(const std::string& tag, std::initializer_list<const char*> tags) {
  for (const char* t : tags)
    if (tag == t) return true;
  return false;
}

// Carries out the command of `tag`; false when the handler stops without its redraw.
bool command(hg::Handle hfig, hg::Handle obj, const std::string& tag, double value) {
  // A command returning false may well have done its work; the value only tells SetSTL to leave
  // out its final UpdateModel.
  if (tag == "open") {
    OpenSTL(hfig);
    return false;
  }
  if (tag == "save") {
    SaveSTL(hfig);
    return false;
  }
  if (tag == "print") {
    PrintSTL(hfig, {});
  } else if (tag == "graphic_settings") {
    InitSGS(hfig);
    return false;
  } else if (tag == "center_view") {
    Keyboard(hfig, "5", "");
  } else if (istool(tag)) {
    // The name is read before StopFunction clears it. Pressing the running tool's own button
    // therefore just stops it, while pressing plane_cut during select_domain stops the selection
    // and then starts the cut.
    const std::string running = tool(hfig);
    if (running.empty()) {
      StartFunction(hfig, tag);
    } else {
      StopFunction(hfig);
      if (tag != running) StartFunction(hfig, tag);
    }
  } else if (tag == "select_auto") {
    const std::string t = tool(hfig);
    if (t != "select_domain" && t != "select_cluster") return false;
    const std::vector<double> flags =
        list(hfig, t == "select_domain" ? "selected_domains" : "selected_clusters");
    // An empty flag list leaves this true, so InitSA is called only when at least one group is
    // still unselected.
    bool all = true;
    for (double f : flags) all = all && f != 0;
    if (all) return false;
    InitSA(hfig);
  } else if (tag == "reset_selection" || tag == "select_all") {
    if (!selectioncommand(hfig, tag)) return false;
  } else if (tag == "union_domains") {
    UnionDomains(hfig);
  } else if (tag == "flip_normals") {
    FlipNormalsSTL(hfig);
  } else if (tag == "change_triangle_order") {
    FlipTriangleDefinition(hfig);
  } else if (tag == "compute_normals") {
    ComputeNormalsSTL(hfig);
    return false;
  } else if (tag == "export") {
    ExportSTL(hfig);
  } else if (tag == "delete_triangles") {
    DeleteSelectionSTL(hfig);
  } else if (tag == "gnomara") {
    Import2Gnomara(hfig);
    return false;
  } else if (tag == "help") {
    Keyboard(hfig, "?", "");
    return false;
  } else if (tag == "axsys_predefined") {
    predefinedview(hfig, obj);
  } else if (among(tag, {"updateML", "trianglenormalsML", "vertexnormalsML", "sphereML",
                         "setpositionML", "setdistanceML", "infiniteML", "localML"})) {
    if (!SetModelLightingMenu(hfig, tag)) return false;
  } else if (among(tag, {"plane_cut_slider", "plane_cut_xcste", "plane_cut_ycste",
                         "plane_cut_zcste", "plane_cut_side1", "plane_cut_side2", "plane_cut_both",
                         "plane_cut_hide", "plane_cut_view", "plane_cut_position",
                         "plane_cut_color", "plane_cut_width1", "plane_cut_width2"})) {
    if (!SetPlaneCutControl(hfig, tag, value)) return false;
  } else if (tag == "plane_cut_export") {
    ExportCutSTL(hfig);
  } else {
    // An unknown tag is printed and still leads to the redraw; so does the empty tag SetSTL passes
    // when there is no callback object.
    std::fputs((tag + "\n").c_str(), stdout);
    std::fflush(stdout);
  }
  return true;
}

}  // namespace

void SetSTL(hg::Handle hfig) {
  const hg::Handle obj = hg::gcbo();
  const std::string tag = hg::ishandle(obj) ? hg::get_string(obj, "Tag") : std::string();
  double value = 0;
  if (hg::ishandle(obj) && hg::type_of(obj) == "uicontrol") {
    const Value v = hg::get(obj, "Value");
    // An empty "Value" is passed on as 0, since there is no scalar to take from it.
    value = v.isempty() ? 0 : v.scalar();
    // The control always ends visible, even if it was hidden before.
    hg::set(obj, "Visible", "off");
    hg::set(obj, "Visible", "on");
  }
  if (!command(hfig, obj, tag, value)) return;
  // The command may have closed the window, so the handle is tested before the record is read.
  // While plane_cut runs, this general redraw is left out.
  if (hg::ishandle(hfig) && tool(hfig) != "plane_cut") UpdateModel(hfig);
}

void StartFunction(hg::Handle hfig, const std::string& staf) {
  // A tool already running is not stopped here; the caller has to call StopFunction first, as
  // `command` does.
  buttonsoff(hfig);
  const hg::Handle b = toolbutton(hfig, staf.c_str());
  if (hg::ishandle(b)) hg::set(b, "State", "on");
  // Stored before the tool's own start function, which can then already find its name in the
  // record.
  put(hfig, "current_function", Value(staf));
  deletetagged(hfig, "temp");
  if (staf == "plane_cut") {
    StartPlaneCut(hfig);
  } else if (staf == "create_triangle") {
    StartCreateTriangles(hfig);
  } else if (staf == "model_lighting") {
    StartModelLighting(hfig);
  } else if (staf == "select_cluster") {
    StartSelectCluster(hfig);
  } else if (staf == "select_domain") {
    // Without domain indices there is nothing to select, so the name and the button set above are
    // taken back and no tool is left running.
    if (get(hfig, "Indice_dom").isempty()) {
      put(hfig, "current_function", Value::empty_string());
      buttonsoff(hfig);
      return;
    }
    StartSelectDomain(hfig);
  }
}

void StopFunction(hg::Handle hfig) {
  // The information line and the buttons are reset even when no tool runs; the rest needs a tool
  // name.
  InfoSTL(hfig, " ... ");
  buttonsoff(hfig);
  const std::string t = tool(hfig);
  if (t.empty()) return;
  // Cleared before the clean-up, so the functions called below, UpdateModel among them, see no
  // running tool; `t` keeps the name for the branches.
  put(hfig, "current_function", Value::empty_string());
  if (t == "plane_cut") {
    for (const char* k : {"plane_cut_contour", "model_copy", "sharp_edges_copy"})
      deletetagged(hfig, k);
    for (const char* k : {"plane_cut_slider", "plane_cut_menu"}) deletewindowtagged(hfig, k);
  } else if (t == "create_triangle") {
    // Runs while the temp_node and temp_face objects still exist; they are deleted only
    // afterwards.
    AddNewTriangles(hfig);
    for (const char* k : {"temp_node", "temp_face"}) deletetagged(hfig, k);
  } else if (t == "model_lighting") {
    for (const char* k : {"sphere1", "sphere2", "parallel", "meridian"}) deletetagged(hfig, k);
    // The face type is put back only if an earlier one was stored; otherwise the current one
    // stays.
    if (!get(hfig, "old_face_type").isempty()) put(hfig, "face_type", get(hfig, "old_face_type"));
    const hg::Handle model = handle(hfig, "model");
    if (hg::ishandle(model)) hg::set(model, "FaceLighting", "flat");
    if (hg::ishandle(axes(hfig))) hg::set(axes(hfig), "CLimMode", "auto");
  } else if (t == "select_domain" || t == "select_cluster") {
    const bool dom = t == "select_domain";
    const char* k = dom ? "selected_domains" : "selected_clusters";
    std::vector<double> flags = list(hfig, k);
    // Any nonzero flag becomes 1, so {0, 2, 1} is stored as {0, 1, 1}.
    for (double& f : flags)
      if (f != 0) f = 1;
    putlist(hfig, k, flags);
    deletetagged(hfig, dom ? "patch_select_domain" : "patch_select_cluster");
  }
  UpdateModel(hfig);
}

}  // namespace gn
