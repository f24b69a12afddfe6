/*
 * Builds a modal bar that remeshes a main window's map objects to a common element size and
 * recomputes their maps. Opening it collects the objects, stores them with the size range and
 * current size as the window's app data, and then waits until the window closes. Clicks and key
 * presses come back through one callback string to a dispatcher, which acts on that stored state.
 * A new size goes through remeshing first, then into the stored "smean", then into the controls,
 * which are redrawn from it. Computing the maps is a separate series that survives single failures
 * and ends early on a stop.
 */
#include "maps/meshupdatewindow.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "config/texthelpers.hpp"
#include "maps/mapoptions.hpp"
#include "maps/objectmap.hpp"
#include "maps/periodrules.hpp"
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
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "ui/modalwindow.hpp"
#include "ui/progresswindows.hpp"
#include "ui/stopnotice.hpp"
#include "ui/tempedit.hpp"

namespace gn {

namespace {

// Shared by the controls and by the window's key presses; SetUM tells them apart by the calling
// object and its tag.
constexpr const char* kCallback = "updatemeshes('set')";
constexpr const char* kTag = "UpdateMeshes";

// Works only once InitUM has stored "handles", which it does after the controls exist.
hg::Handle tagged(hg::Handle fig, std::string_view tag) {
  return getfield1(getappdata1(fig, "handles"), tag)[0];
}
hg::Handle mainwindow(hg::Handle fig) { return getappdata1(fig, "gnomara").scalar(); }
std::vector<hg::Handle> objectsof(hg::Handle fig) {
  return hg::handles_of(getappdata1(fig, "handleMeshes"));
}
std::string nameof(hg::Handle m) { return getappdata1(m, "nom").str(); }
// A key that was never set reads as empty and counts as false.
bool flagof(hg::Handle m, std::string_view key) {
  const rt::Value v = hg::getappdata(m, key);
  return !v.isempty() && v.scalar() != 0;
}

// The result keeps the order of M, so callers can pair range i with object i or size i.
std::vector<MeshSize> rangesof(const std::vector<hg::Handle>& M) {
  std::vector<MeshSize> r;
  for (hg::Handle m : M) r.push_back(computemeshsize(rt::Value(m)));
  return r;
}

// The pointer of the main window shows "watch" while the maps are computed, whatever ends it.
struct WatchPointer {
  hg::Handle fig;
  explicit WatchPointer(hg::Handle f) : fig(f) { hg::set(fig, "Pointer", "watch"); }
  // The main window may have been closed while the maps ran, and then there is no pointer left to
  // put back.
  ~WatchPointer() {
    if (hg::ishandle(fig)) hg::set(fig, "Pointer", "arrow");
  }
  // A copy would set the arrow back when it is destroyed, while the series is still running.
  WatchPointer(const WatchPointer&) = delete;
  WatchPointer& operator=(const WatchPointer&) = delete;
};

// What a stopped series says, once: what its stopped map said (held while the series ran),
// then the maps it did not reach, which keep what they showed.
StopNotice seriesstop(const std::vector<StopNotice>& said,
                      const std::vector<std::string>& notreached) {
  // The first held notice serves as the base and keeps its own text; the general sentence appears
  // only when nothing was held.
  StopNotice n =
      said.empty() ? StopNotice{{}, "The update of the maps was stopped.", {}} : said.front();
  n.title = "Update stopped";
  // Starts at 1 because notice 0 is already the base; later ones are flattened into lines of its
  // kept list.
  for (std::size_t i = 1; i < said.size(); ++i) {
    const std::vector<std::string> lines = stoplines(said[i]);
    n.kept.insert(n.kept.end(), lines.begin(), lines.end());
  }
  if (!notreached.empty()) {
    n.kept.push_back(
        "The update was stopped before the map of these objects, which keep what "
        "they showed:");
    n.kept.insert(n.kept.end(), notreached.begin(), notreached.end());
  }
  return n;
}

// --- the window ------------------------------------------------------------------------------

hg::Handle control(hg::Handle fig, const hg::PropList& props) {
  // For controls that answer to "Callback". The size read-out is created without it, since it
  // reacts through "ButtonDownFcn" instead.
  const hg::Handle h = hg::uicontrol(fig, props);
  hg::set(h, "Callback", kCallback);
  return h;
}

void CreateControlsUM(hg::Handle fig, bool any) {
  hg::uicontrol(fig, {{"Style", "text"},
                      {"Position", rt::Value::row({5, 4, 25, 16})},
                      {"String", "size:"},
                      {"HorizontalAlignment", "right"}});
  // The limits and value given here are provisional: InitUM replaces them once the objects' ranges
  // are known.
  const hg::Handle slider =
      control(fig, {{"Style", "slider"},
                    {"Tag", "meshsizeS"},
                    {"Position", rt::Value::row({35, 6, 60, 12})},
                    {"Min", 0},
                    {"Max", 1000},
                    {"Value", 0.1},
                    {"SliderStep", rt::Value::row({0.02, 0.1})},
                    {"TooltipString", "Element size for all active meshes"}});
  const hg::Handle text =
      hg::uicontrol(fig, {{"Style", "text"},
                          {"Tag", "meshsizeT"},
                          {"Position", rt::Value::row({100, 4, 50, 16})},
                          {"String", "10.001 [m]"},
                          {"TooltipString", "Element size for all active meshes (right-clic)"},
                          {"ButtonDownFcn", kCallback}});
  const rt::Value icons = loadiconlibrary();
  hg::PropList options{{"Style", "pushbutton"},
                       {"Tag", "mapoptions"},
                       {"Position", rt::Value::row({155, 2, 20, 20})},
                       {"TooltipString", "Set options for map computation (use <RETURN> key)"}};
  // Without this icon in the library the button is still created, only without a picture.
  if (icons.is_struct() && icons.has_field("icon16_properties"))
    options.emplace_back("CData", icons.field("icon16_properties"));
  control(fig, options);
  const hg::Handle info =
      control(fig, {{"Style", "pushbutton"},
                    {"Tag", "info"},
                    {"Position", rt::Value::row({180, 4, 45, 16})},
                    {"String", "info"},
                    {"HorizontalAlignment", "center"},
                    {"TooltipString", "Detailed information on active meshes (use <i> key)"}});
  const hg::Handle update =
      control(fig, {{"Style", "pushbutton"},
                    {"Tag", "update"},
                    {"Position", rt::Value::row({230, 4, 45, 16})},
                    {"String", "update"},
                    {"HorizontalAlignment", "center"},
                    {"TooltipString", "Update active meshes (use <SPACE> key)"}});
  // Without map objects the size, info and update controls are switched off, while the options
  // button stays usable. The slider gets the same 0 to 1 range and value 0 that meshsizerange
  // returns for an empty list.
  if (any) return;
  hg::set(slider, {{"Enable", "off"}, {"Min", 0}, {"Max", 1}, {"Value", 0}});
  hg::set(text, {{"Enable", "off"}, {"ButtonDownFcn", ""}});
  hg::set(info, "Enable", "off");
  hg::set(update, "Enable", "off");
}

// Reads "smean" back from the window, so a new size must be stored there before this is called. It
// also sets the colour bar title in the main window, to follow the projection and map type current
// at that moment.
void UpdateButtonsUM(hg::Handle fig) {
  const double smean = appnumber(fig, "smean");
  hg::set(tagged(fig, "meshsizeS"), "Value", smean);
  hg::set(tagged(fig, "meshsizeT"), "String", rt::sprintf("%5.2f [m]", {smean}));
  const hg::Handle hhel = mainwindow(fig);
  std::string title = "%";
  // Outside the stereographic projection the title stays "%"; within it, map type 1 gives hours
  // and other types give kWh/m².
  if (getappdata1(hhel, "ProjectionType").str() == "stereography")
    title = appnumber(hhel, "IsochronalMapType") == 1 ? "hours" : "kWh/m²";
  rt::Value props = getappdata1(hhel, "ColorBarProperties");
  props.field_ref("ColorBarTitle") = rt::Value(title);
  hg::setappdata(hhel, "ColorBarProperties", props);
}

// The order matters: the controls must exist before guihandles collects them, "handles" must be
// stored before tagged is used, and "smean" before UpdateButtonsUM reads it. The window is made
// visible only after its controls are filled, and waitfor then holds the call until it is closed.
void InitUM() {
  // Taken before the modal window is created, while the main window is still the current figure.
  const hg::Handle hhel = hg::gcf();
  const hg::Handle ax2 = getappdata1(hhel, "axes2D").scalar();
  // Asks whether any mesh or panel exists at all, mapped or not, so that the console can tell an
  // empty model from one without active objects. An empty model prints both lines.
  bool anymesh = false;
  for (const char* kind : {"Hmesh", "Vmesh", "Smesh", "Spanel"})
    anymesh = anymesh || !hg::findobj(ax2, {{"Tag", rt::Value(kind)}}).empty();
  const std::vector<hg::Handle> M = mapobjects(hhel);
  if (!anymesh) rt::fprintf(stdout, "No mesh found ...\n");
  if (M.empty()) rt::fprintf(stdout, "No active mesh to update ...\n");
  std::fflush(stdout);

  const rt::Value colour = rt::Value::row({0.8314, 0.8157, 0.7843});
  const hg::Handle fig = modalwindow("Update active meshes", kTag, 280, 24, colour,
                                     {{"Renderer", "zbuffer"}, {"KeyPressFcn", kCallback}});
  hg::set(fig, dialog_control_defaults(colour, 8, "cancel"));
  CreateControlsUM(fig, !M.empty());
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "gnomara", rt::Value(hhel));
  hg::setappdata(fig, "handleMeshes", hg::handles_value(M));
  // Built in the order of M, as rangesof is, because meshsizerange pairs the two lists by index.
  std::vector<double> sizes;
  for (hg::Handle m : M) sizes.push_back(appnumber(m, "size"));
  const MeshSizeRange r = meshsizerange(rangesof(M), sizes);
  hg::setappdata(fig, "smin", r.smin);
  hg::setappdata(fig, "smax", r.smax);
  hg::setappdata(fig, "smean", r.smean);
  hg::set(tagged(fig, "meshsizeS"), {{"Min", r.smin}, {"Max", r.smax}, {"Value", r.smean}});
  UpdateButtonsUM(fig);
  seticonfile(fig, "edit.ico");
  hg::movegui(fig, "center");
  hg::set(fig, "Visible", "on");
  hg::waitfor(fig);
}

// Every object meshed again at the requested size, each within its own range; the mean size.
double ChangeUM(hg::Handle fig, double va) {
  const hg::Handle hhel = mainwindow(fig);
  const std::vector<hg::Handle> M = objectsof(fig);
  // The sizes are settled for the whole list before the first object is remeshed, so they rest on
  // the ranges as they were at the request.
  const std::vector<double> ss = meshsizesfor(va, rangesof(M));
  double vm = 0;
  hg::Handle wait = waitbar2("Updating meshes");
  for (std::size_t i = 0; i < M.size(); ++i) {
    wait = waitbar2(rt::sprintf("Updating mesh %s. Please wait ...", {nameof(M[i])}));
    updateselectedobject(M[i], "size", rt::Value(ss[i]), hhel);
    // Adds each object's share of the mean: sizes 1.5 and 2 for two objects give 0.75 + 1 = 1.75.
    // Without objects the result is 0.
    vm += ss[i] / static_cast<double>(M.size());
  }
  if (hg::ishandle(wait)) hg::delete_object(wait);
  hg::drawnow();
  return vm;
}

void InfoUM(hg::Handle fig) {
  std::vector<std::string> lines{"Current characteristics of actives meshes", " "};
  for (hg::Handle m : objectsof(fig)) {
    const MeshSize s = computemeshsize(rt::Value(m));
    // A solar panel's map mesh is read from "Xm" and "trim", the other kinds' from "X" and "tri".
    const bool panel = getappdata1(m, "type").str() == "Spanel";
    const rt::Value X = getappdata1(m, panel ? "Xm" : "X");
    const rt::Value tri = getappdata1(m, panel ? "trim" : "tri");
    lines.push_back(rt::sprintf("%s  /  size: %0.2f (%0.2f | %0.2f)  /  %i points  /  %i elements",
                                {nameof(m), appnumber(m, "size"), s.smin, s.smax,
                                 static_cast<double>(X.numel()), static_cast<double>(tri.rows())}));
  }
  infodialog(rt::Value::cellstr(lines));
}

void UpdateUM(hg::Handle fig) { updateallmaps(mainwindow(fig), objectsof(fig), updatemap); }

void keyUM(hg::Handle fig) {
  const std::string c = hg::get_string(fig, "CurrentCharacter");
  // A key that yields no character becomes code 0, which matches no branch.
  const int code = c.empty() ? 0 : static_cast<unsigned char>(c[0]);
  if (code == 27) {
    hg::delete_object(fig);
  } else if (code == ' ') {
    UpdateUM(fig);
    // Computing maps can take long, and the window may be gone by the time it ends.
    if (hg::ishandle(fig)) hg::delete_object(fig);
  } else if (code == 'i') {
    InfoUM(fig);
  } else if (code == 13) {
    setmapcomputationoptions(mainwindow(fig));
  }
}

// The size typed over the size read-out, brought into the slider's range.
void typedsizeUM(hg::Handle fig) {
  const double smin = appnumber(fig, "smin"), smax = appnumber(fig, "smax"),
               smean = appnumber(fig, "smean");
  const std::optional<std::string> t =
      typedvalue(fig, tagged(fig, "meshsizeT"), rt::num2str(smean));
  const std::optional<double> a = t ? readtypednumber(*t) : std::nullopt;
  // No typed text, text that is no number, or a window closed during typing leaves the meshes and
  // the stored size as they are.
  if (!a || !hg::ishandle(fig)) return;
  // With a range of 0.5 to 4, a typed 10 becomes 4; if the size is 4 already, nothing is remeshed.
  const double v = std::min(std::max(*a, smin), smax);
  if (v == smean) return;
  hg::drawnow();
  ChangeUM(fig, v);
  hg::setappdata(fig, "smean", v);
  UpdateButtonsUM(fig);
}

// The calling object decides: the window itself means a key press, anything else is told by its
// tag.
void SetUM() {
  const hg::Handle fig = hg::gcbf();
  const hg::Handle h = hg::gcbo();
  if (!hg::ishandle(fig)) return;
  if (h == fig) {
    keyUM(fig);
    return;
  }
  // Stays 0 for callers that are not controls; only the slider's branch uses it.
  double va = 0;
  if (hg::type_of(h) == "uicontrol") {
    va = hg::get_double(h, "Value");
    // Hidden and shown again, the control gives the keys back to the window.
    hg::set(h, {{"Visible", "off"}, {"Visible", "on"}});
  }
  const std::string ta = hg::get_string(h, "Tag");
  if (ta == "info") {
    InfoUM(fig);
  } else if (ta == "update") {
    UpdateUM(fig);
    if (hg::ishandle(fig)) hg::delete_object(fig);
  } else if (ta == "meshsizeS") {
    ChangeUM(fig, va);
    hg::drawnow();
    hg::setappdata(fig, "smean", va);
    UpdateButtonsUM(fig);
  } else if (ta == "meshsizeT") {
    typedsizeUM(fig);
  } else if (ta == "mapoptions") {
    setmapcomputationoptions(mainwindow(fig));
    // The colour bar title depends on settings of the main window, so it is refreshed after the
    // options dialog.
    if (hg::ishandle(fig)) UpdateButtonsUM(fig);
  }
}

}  // namespace

std::vector<hg::Handle> mapobjects(hg::Handle hhel) {
  const hg::Handle ax2 = getappdata1(hhel, "axes2D").scalar();
  std::vector<hg::Handle> M;
  for (const char* kind : {"Hmesh", "Vmesh", "Smesh", "Spanel"}) {
    // A solar panel carries a map when it says so, whether it is active or not.
    const char* key = std::string_view(kind) == "Spanel" ? "ismap" : "active";
    // findobj also returns patches nested deeper under the axes; the parent test keeps only its
    // direct children.
    for (hg::Handle m : hg::findobj(ax2, {{"Tag", rt::Value(kind)}}))
      if (hg::get_double(m, "Parent") == ax2 && flagof(m, key)) M.push_back(m);
  }
  return M;
}

// The range is the union of the objects' ranges, so a size inside it may still lie outside a
// single object's own. Ranges 0.2 to 1 and 0.5 to 4 with sizes 0.6 and 2 give 0.2 to 4 and a mean
// of 1.3. The sizes list must be at least as long as the ranges, as it is indexed without a check.
MeshSizeRange meshsizerange(const std::vector<MeshSize>& ranges,
                            const std::vector<double>& sizes) {
  if (ranges.empty()) return {};
  // Infinite starting limits let the first object's range replace them in the loop.
  MeshSizeRange r{std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity(), 0};
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    r.smin = std::min(r.smin, ranges[i].smin);
    r.smax = std::max(r.smax, ranges[i].smax);
    r.smean += sizes[i] / static_cast<double>(ranges.size());
  }
  // Current sizes may lie outside the ranges, and a slider's value has to stay between its limits:
  // one object with range 1 to 2 and size 3 gives 2.
  r.smean = std::min(std::max(r.smean, r.smin), r.smax);
  return r;
}

// A request of 2 against ranges 0.5 to 1.5, 1 to 4 and 3 to 5 yields 1.5, 2 and 3. The upper limit
// is applied last, so it wins if a range has its limits crossed.
std::vector<double> meshsizesfor(double va, const std::vector<MeshSize>& ranges) {
  std::vector<double> ss;
  for (const MeshSize& s : ranges) ss.push_back(std::min(std::max(va, s.smin), s.smax));
  return ss;
}

void updateallmaps(hg::Handle hhel, const std::vector<hg::Handle>& M,
                   const MapComputation& compute) {
  std::vector<std::string> failed, notreached;
  std::vector<StopNotice> stops;  // what the stopped map said, said once with the series
  bool stopped = false;
  std::size_t computed = 0;
  {
    const WatchPointer watch(hhel);
    // Must live while the maps are computed, so that a stopped map's notice is gathered here and
    // told together with the maps not reached.
    HeldStops held;
    const auto start = std::chrono::steady_clock::now();
    hg::Handle wait = waitbar2("Updating", WaitStop::offered);
    for (std::size_t i = 0; i < M.size(); ++i) {
      wait = waitbar2(rt::sprintf("Updating map %s. Please wait ...", {nameof(M[i])}),
                      WaitStop::offered);
      // The result is tested before the stop request: a map that returned 0 counts as computed
      // even if a stop was asked meanwhile. Only a map without values needs stopasked, to tell a
      // stop from a failure.
      if (compute(M[i]) == 0) {
        ++computed;
      } else if (stopasked(wait)) {
        // The stopped map is no failure; those after it are not run.
        stopped = true;
        // With five objects and a stop during the second (i = 1), the third to fifth are listed.
        // The second is left out, as its own notice speaks for it.
        for (std::size_t j = i + 1; j < M.size(); ++j) notreached.push_back(nameof(M[j]));
        break;
      } else {
        failed.push_back(nameof(M[i]));
      }
    }
    // Taken out before the block ends, because held is destroyed there and the notices are needed
    // below.
    stops = held.take();
    const std::chrono::duration<double> t = std::chrono::steady_clock::now() - start;
    if (hg::ishandle(wait)) hg::delete_object(wait);
    hg::drawnow();
    rt::fprintf(stdout, "Total time: %.1f sec.\n", {t.count()});
    std::fflush(stdout);
    // A map whose computation failed kept its former values: nothing of it changed.
    if (computed > 0) hg::setappdata(hhel, "SaveStatus", rt::Value(0.0));
  }
  // The boxes come after the block, when the pointer is an arrow again and notices are no longer
  // held. A series with failures before its stop shows both boxes.
  if (!failed.empty()) {
    std::vector<std::string> lines{"The map of these objects could not be computed:"};
    lines.insert(lines.end(), failed.begin(), failed.end());
    errordialog(rt::Value::cellstr(lines), "Update active meshes");
  }
  if (stopped) saystopped(seriesstop(stops, notreached));
}

void register_updatemeshes() {
  // Both entry points call this each time, so a repeated registration has to be skipped.
  if (hg::has_dispatcher("updatemeshes")) return;
  hg::register_dispatcher("updatemeshes", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
    if (args.empty())
      updatemeshes();
    else
      updatemeshes(args[0].is_char() ? args[0].str() : std::string());
    return {};
  });
}

void updatemeshes() {
  // Registered before the window opens, as its callback strings are resolved through this
  // dispatcher.
  register_updatemeshes();
  InitUM();
}

void updatemeshes(const std::string& action) {
  register_updatemeshes();
  if (action == "set") SetUM();
}

}  // namespace gn
