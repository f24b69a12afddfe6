/*
 * Turns callback texts such as gnomara('moveSUN') into function calls: gnomara() looks its
 * argument up in the table of actions(), after two guards that may hold the call back. A drag
 * takes several such calls. Its press action installs a motion and a release callback from the
 * table of drags(), the motion action runs while the pointer moves, and the release action takes
 * them off and refreshes what depends on the result. Between calls the state lives in the app data
 * of windows, objects and the root. register_gnomara() has to run before callbacks can arrive.
 */
#include "app/dispatcher.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/controlsrefresh.hpp"
#include "app/mainlayout.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "app/startup.hpp"
#include "colormaps/colorbar.hpp"
#include "colormaps/colorbarproperties.hpp"
#include "colormaps/colorpicker.hpp"
#include "commands/keyboard.hpp"
#include "commands/markerdrags.hpp"
#include "commands/pointerreadout.hpp"
#include "commands/setfunction.hpp"
#include "commands/sundrags.hpp"
#include "commands/viewdrags.hpp"
#include "maps/mapoptions.hpp"
#include "maps/masks.hpp"
#include "maps/objectmap.hpp"
#include "maps/resets.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/editservices.hpp"
#include "objectedit/dragtools.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/measuringmeshedits.hpp"
#include "objectedit/meshoffset.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/prismconversion.hpp"
#include "objectedit/solarpaneledits.hpp"
#include "objectedit/usedvalues.hpp"
#include "objectedit/panelwindows.hpp"
#include "objectedit/windowsize.hpp"
#include "objectedit/propertydialog.hpp"
#include "objectedit/propertyservices.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "selection/listselection.hpp"
#include "selection/objectsunderpointer.hpp"
#include "settings/graphicsettings.hpp"
#include "settings/customviews.hpp"
#include "settings/palettes.hpp"
#include "settings/settingsservices.hpp"
#include "settings/skylineeditor.hpp"
#include "sunchart/chartdisplay.hpp"
#include "sunchart/compass.hpp"
#include "projections/isochronalwindow.hpp"
#include "projections/gnomonicprojection.hpp"
#include "projections/perspectivewindow.hpp"
#include "projections/sphereprojection.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/sunchart.hpp"
#include "ui/appdata.hpp"
#include "ui/dispatchguard.hpp"
#include "ui/renderers.hpp"
#include "ui/windowpictures.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/savedviews.hpp"
#include "view3d/viewdragstart.hpp"
#include "view3d/window3d.hpp"
#include "views/planwindow.hpp"
#include "views/skychartwindow.hpp"

namespace gn {

namespace {

// The motion callback of a window in which no drag runs. A drag replaces it, and restore_readout
// puts it back.
constexpr const char* kReadout = "gnomara('PointerPosition')";

// --- the window and object an action addresses ----------------------------------------------

hg::Handle cur() {
  return current_window();
}

// The object that was pressed: the one whose callback runs, else the current object.
hg::Handle pressed() {
  const hg::Handle o = hg::gcbo();
  return hg::ishandle(o) ? o : hg::gco();
}

// The window whose callback runs, else the current one.
hg::Handle callback_window() {
  const hg::Handle f = hg::gcbf();
  return hg::ishandle(f) ? f : cur();
}

std::string selection_type(hg::Handle fig) {
  return rt::lower(hg::get_string(fig, "SelectionType"));
}

hg::Handle selected_object(hg::Handle fig) {
  const rt::Value v = getappdata1(fig, "SelectedObject");
  // NAN stands for "no object" here, as it stands for "no window" in current_window.
  return v.isempty() ? NAN : v.scalar();
}

// --- drag callbacks ---------------------------------------------------------------------------

void install(hg::Handle fig, const std::string& motion, const std::string& release) {
  // Both callbacks are set in one call, so that the motion of one drag is not left beside the
  // release of another.
  hg::set(fig, {{"WindowButtonMotionFcn", motion}, {"WindowButtonUpFcn", release}});
}

// Every drag of the windows the dispatcher serves: its motion action and the release action
// that ends it, and whether the release first lets the last motion step be drawn. The press
// actions install their pairs from here and ESC ends a running drag through it. The rubber
// band of the multiple selection ends itself and has no release action.
struct DragEnd {
  const char* release;
  bool flush;
};
using DragTable = std::map<std::string, DragEnd, std::less<>>;

// Built at the first call and shared afterwards. Several view drags share one release action, so a
// motion leads to its release but not the other way round.
const DragTable& drags() {
  static const DragTable t = {
      {"moveSUN", {"endmoveSUN", true}},
      {"moveVP", {"endmoveVP", true}},
      {"liftVP", {"endliftVP", true}},
      {"moveCP", {"endmoveCP", false}},
      {"rotateOBJ", {"endrotateOBJ", false}},
      {"moveOBJ", {"endmoveOBJ", false}},
      {"liftOBJ", {"endliftOBJ", false}},
      {"heightOBJ", {"endheightOBJ", false}},
      {"moveRP", {"endmoveRP", false}},
      {"moveA", {"endmoveA", false}},
      {"moveCO", {"endmoveCO", false}},
      {"moveVPW", {"endmoveVPW", false}},
      {"moveWIN", {"endmoveWIN", false}},
      {"moveCPWIN", {"endmoveCPWIN", false}},
      {"moveESL", {"endmoveESL", false}},
      {"Move2D", {"EndZoomMove", false}},
      {"Zoom2D", {"EndZoomMove", false}},
      {"Move3D", {"EndRotateZoomMove", false}},
      {"Zoom3D", {"EndRotateZoomMove", false}},
      {"Rotate3D", {"EndRotateZoomMove", false}},
      {"TurnLeftRight", {"EndRotateZoomMove", false}},
      {"MoveForwardBackward", {"EndRotateZoomMove", false}},
      {"CameraAngle", {"EndRotateZoomMove", false}},
  };
  return t;
}

std::string command_of(std::string_view action) {
  return "gnomara('" + std::string(action) + "')";
}

// Installs the motion and release callbacks of the drag whose motion action is `motion`.
void install_drag(hg::Handle fig, std::string_view motion) {
  // The motion must be in the table, because the result of find is used unchecked. The press
  // actions pass fixed names, and installdrag tests the name before it comes here.
  const DragEnd& end = drags().find(motion)->second;
  // For moveSUN the release reads "drawnow;gnomara('endmoveSUN')"; for moveCP it is
  // "gnomara('endmoveCP')" without the drawing step.
  install(fig, command_of(motion), (end.flush ? "drawnow;" : "") + command_of(end.release));
}
// The motion callback becomes empty too, so the pointer read-out stays off until restore_readout
// is called.
void clear_drag(hg::Handle fig) {
  install(fig, "", "");
}
// Changes the motion callback alone; the release callback has to be cleared separately.
void restore_readout(hg::Handle fig) {
  hg::set(fig, "WindowButtonMotionFcn", kReadout);
}
void pointer(hg::Handle fig, const char* shape) {
  hg::set(fig, "Pointer", shape);
}
// A SaveStatus of 0 means that the model has changes not yet saved.
void mark_unsaved(hg::Handle fig) {
  hg::setappdata(fig, "SaveStatus", rt::Value(0.0));
}

// The platform's renderer is the same for every drag: startrzm never switches it (and keeps
// no `oldrenderer`), so the end of a view drag has nothing to restore.
void restore_renderer(hg::Handle) {}

// --- press actions ----------------------------------------------------------------------------

void preparemoveSUN() {
  const hg::Handle f = cur();
  const std::string st = selection_type(f);
  if (st == "normal") {
    install_drag(f, "moveSUN");
    pointer(f, "fleur");
  } else if (st == "alt") {
    const double on = getappdata1(f, "ActiveSun").scalar();
    // A value of 1 becomes 0, and any other value becomes 1.
    hg::setappdata(f, "ActiveSun", rt::Value(on == 1 ? 0.0 : 1.0));
    updatesun(f);
  }
}

void preparemoveVP() {
  const hg::Handle f = cur();
  if (!getappdata1(f, "CurrentFunction").isempty()) return;  // a drawing tool runs
  const std::string st = selection_type(f);
  if (st == "normal") {
    install_drag(f, "moveVP");
    pointer(f, "fleur");
  } else if (st == "extend") {
    // A plain press moves the view point in the plan; an "extend" press changes its height and
    // shows a pointer of its own for that.
    install_drag(f, "liftVP");
    hg::set(f, {{"Pointer", "custom"}, {"PointerShapeCData", getappdata1(f, "PointerLift")}});
    const rt::Value vp = getappdata1(f, "ViewPointPosition");
    // The height at the moment of the press is kept on the pressed object, apart from the window's
    // ViewPointPosition.
    hg::setappdata(pressed(), "z0", rt::Value(vp[2]));
  }
}

void preparemoveCP() {
  const hg::Handle f = cur();
  const std::string st = selection_type(f);
  if (st == "normal") {
    install_drag(f, "moveCP");
    // The control point is taken hold of for a plain press alone, the one case in which a drag
    // follows.
    grabcontrolpoint(pressed());
  }
  if (st == "normal" || st == "extend" || st == "alt" || st == "open") pointer(f, "fleur");
}

// The common form of a press action: other kinds of press, double clicks included, are ignored.
// Without a shape the pointer stays as it is.
void press_normal(const char* motion, const char* shape = nullptr) {
  const hg::Handle f = cur();
  if (selection_type(f) != "normal") return;
  install_drag(f, motion);
  if (shape) pointer(f, shape);
}

void preparemoveCO() {
  const hg::Handle f = cur();
  const std::string st = selection_type(f);
  const std::string tag = hg::get_string(pressed(), "Tag");
  // The two parts of the compass differ: compass1 can be dragged with a plain or an "extend"
  // press, compass2 with a plain one, and an "alt" press on compass2 calls setnorthangle instead.
  if ((tag == "compass1" && (st == "normal" || st == "extend")) ||
      (tag == "compass2" && st == "normal"))
    install_drag(f, "moveCO");
  else if (tag == "compass2" && st == "alt")
    setnorthangle(f);
}

// The pointer position in the editor's axes, snapped to its grid step when it has one.
void preparemoveCPWIN() {
  const hg::Handle f = cur();
  if (selection_type(f) != "normal") return;
  install_drag(f, "moveCPWIN");
  const hg::Handle ax = getappdata1(f, "axes").scalar();
  const double grid = getappdata1(f, "GridSize").scalar();
  const rt::Value cp = hg::get(ax, "CurrentPoint");
  const auto [x, y] = snaptogrid(cp.at(0, 0), cp.at(0, 1), grid);
  // The snapped start of the drag, stored before the first motion step can run.
  hg::setappdata(f, "lastcp", rt::Value::row({x, y}));
}

void prepareESL() {
  // The press belongs to the window whose callback runs, which need not be the current one. The
  // release looks the window up in the same way.
  const hg::Handle f = callback_window();
  if (selection_type(f) != "normal") return;
  install_drag(f, "moveESL");
}

// --- release actions --------------------------------------------------------------------------

void endmoveSUN() {
  const hg::Handle f = cur();
  // The callbacks come off before anything is drawn, so that a pointer move handled meanwhile
  // cannot move the sun once more. The read-out returns when the shadows are done.
  clear_drag(f);
  pointer(f, "arrow");
  hg::drawnow();
  updateshadows(f);
  restore_readout(f);
}

void endmoveVP() {
  const hg::Handle f = cur();
  clear_drag(f);
  hg::drawnow();
  // The watch pointer stays up during the shadows and the exact masks, and the arrow comes back
  // after them.
  pointer(f, "watch");
  updateshadows(f);
  updatemasks(f, "exact");
  showviewpoint3d(f);
  pointer(f, "arrow");
  restore_readout(f);
}

void endliftVP() {
  const hg::Handle f = cur();
  clear_drag(f);
  hg::drawnow();
  pointer(f, "watch");
  // A change of height needs more than a plain move: updatemesh0 runs before the shadows and
  // masks, resetvalues follows them, and the model is marked unsaved.
  updatemesh0(f);
  updateshadows(f);
  updatemasks(f, "exact");
  resetvalues(f);
  pointer(f, "arrow");
  restore_readout(f);
  mark_unsaved(f);
}

// The shared end of the object drags. The selected object is passed on to updatemasks, and is NAN
// when nothing is selected.
void refresh_after_object_drag(hg::Handle f) {
  updateshadows(f);
  updatemasks(f, "exact", selected_object(f));
  mark_unsaved(f);
}

void endmoveCP() {
  const hg::Handle f = cur();
  // Putting the read-out back already replaces the motion callback, so the release callback is the
  // one left to clear.
  restore_readout(f);
  hg::set(f, "WindowButtonUpFcn", "");
  pointer(f, "arrow");
  endmovecp();
  refresh_after_object_drag(f);
}

// A press on the selected object released without any motion finishes nothing and refreshes
// nothing, so that the second press of a double click comes at once.
bool released_unmoved() {
  // The root key reads "normal_wait" until a motion step overwrites it with "normal_ok" (see
  // moved). A key that is empty or not text counts as moved.
  const rt::Value state = hg::getappdata(hg::kRoot, "GnomaraSelectionType");
  return state.is_char() && state.str() == "normal_wait";
}

// Takes the closing function of the tool, so that rotating and moving share one ending.
void end_rotate_or_move(void (*end_tool)()) {
  const hg::Handle f = cur();
  restore_readout(f);
  hg::set(f, "WindowButtonUpFcn", "");
  pointer(f, "arrow");
  // Tested after the callbacks and the pointer are reset, because the drag has to end even when
  // the object never moved.
  if (released_unmoved()) return;
  end_tool();
  refresh_after_object_drag(f);
}

// Works like the ending above, but leaves the motion callback empty.
void end_lift_or_height(void (*end_tool)()) {
  const hg::Handle f = cur();
  clear_drag(f);
  pointer(f, "arrow");
  if (released_unmoved()) return;
  end_tool();
  refresh_after_object_drag(f);
}

void endmoveRP() {
  const hg::Handle f = cur();
  clear_drag(f);
  // Pending drawing is finished before the position of the marker is read.
  hg::drawnow();
  const hg::Handle marker = getfield1(getappdata1(f, "handles"), "rotatepoint").scalar();
  // The new centre is taken from the marker's own data, so the marker on the screen and the stored
  // point agree.
  const rt::Value xy = rt::Value::row({hg::get(marker, "XData")[0], hg::get(marker, "YData")[0]});
  const hg::Handle sel = selected_object(f);
  hg::setappdata(sel, "centreRotation", xy);
  // An index of -1 is the case in which the window keeps the point as well, beside the copy on the
  // object.
  if (getappdata1(sel, "indiceCentreRotation").scalar() == -1)
    hg::setappdata(f, "absoluteCentreRotation", xy);
  mark_unsaved(f);
}

void endmoveCO() {
  const hg::Handle f = cur();
  clear_drag(f);
  const hg::Handle measure = getfield1(getappdata1(f, "handles"), "indicateurM").scalar();
  // The measure shown during the drag gives way to a neutral text.
  hg::set(measure, "String", "--");
  // Only a drag of the needle turned the north direction. The window's own pressed object
  // decides, so that ending the drag from a key gives the same final state.
  const rt::Value part = hg::get(f, "CurrentObject");
  // The handle is checked before its tag is read, as the pressed object may be none or may have
  // been deleted.
  if (!part.isempty() && hg::ishandle(part.scalar()) &&
      hg::get_string(part.scalar(), "Tag") == "compass2" && selection_type(f) == "normal")
    northanglechanged(f, false);
  restore_readout(f);
  mark_unsaved(f);
}

// The editor marks the model modified itself, only when the outline changed.
void endmoveESL() {
  clear_drag(callback_window());
  editskyline("endmove");
}

// --- view navigation and window events ------------------------------------------------------

void doubleClic() {
  const hg::Handle f = cur();
  // The first press of a double click arrives as a single one and goes to startrzm; the second is
  // reported as "open" and enters the object mode.
  if (selection_type(f) != "open") {
    startrzm();
    return;
  }
  pointer(f, "arrow");
  setmodeobject();
}

void editObject3() {
  const hg::Handle f = cur();
  if (selection_type(f) != "open") {
    startrzm();
    return;
  }
  // The pressed object carries the handle of the object it stands for in handleParent. That one is
  // made visible and edited, not the pressed one.
  const hg::Handle ho = getappdata1(pressed(), "handleParent").scalar();
  hg::set(ho, "Visible", "on");
  setmodeobject(ho);
  // A double click reads "open" whichever button was used, so the button is taken from the type
  // kept before it. With "alt" the property dialog opens as well.
  if (rt::lower(getappdata1(f, "OldSelectionType").str()) == "alt") editselectedobject("init");
  mark_unsaved(f);
}

// Ends the drags of the plan and of the 3D view. Both get the pointer read-out back, but only the
// plan has its axes and grid updated, since moving or zooming changes the range they show.
void end_view_drag(bool plan) {
  const hg::Handle f = cur();
  clear_drag(f);
  restore_renderer(f);
  if (plan) restore_readout(f);
  pointer(f, "arrow");
  if (plan) {
    updatexyaxes(f);
    updategrid(f);
  } else {
    restore_readout(f);
  }
}

void printC() {
  const hg::Handle f = cur();
  // A single press has no effect.
  if (selection_type(f) == "open") gnomaraprint(f, "");
}

void endPW() {
  // Comes before the window is looked up, because cur() could still give the editor while that is
  // open.
  panelwindows("end");
  const hg::Handle f = cur();  // the main window again, once the editor is closed
  updateshadows(f);
  updatemasks(f, "exact", selected_object(f));
}

// A worker followed by marking the current window unsaved.
std::function<void()> then_unsaved(std::function<void()> fn) {
  return [fn = std::move(fn)] {
    fn();
    mark_unsaved(cur());
  };
}

// A motion step of an object drag: the first one tells the release that the object moved.
std::function<void()> moved(void (*tool)()) {
  return [tool] {
    hg::setappdata(hg::kRoot, "GnomaraSelectionType", rt::Value("normal_ok"));
    tool();
  };
}

using Table = std::map<std::string, std::function<void()>, std::less<>>;

// Maps the names used in callback texts to functions and is built once. Upper and lower case count
// in the names. The motion and release names in drags() need entries here too, or the drag would
// end in the "Unknown argument" message.
const Table& actions() {
  static const Table t = {
      // presses
      {"preparemoveSUN", preparemoveSUN},
      {"preparemoveVP", preparemoveVP},
      {"preparemoveCP", preparemoveCP},
      {"preparemoveRP", [] { press_normal("moveRP"); }},
      {"preparemoveA", [] { press_normal("moveA"); }},
      {"preparemoveCO", preparemoveCO},
      {"preparemoveVPW", [] { press_normal("moveVPW", "fleur"); }},
      {"preparemoveCPWIN", preparemoveCPWIN},
      {"prepareESL", prepareESL},
      // motions
      {"moveSUN", [] { movesun(); }},
      {"moveVP", [] { movevp(); }},
      {"liftVP", [] { liftvp(); }},
      {"moveRP", [] { moverp(); }},
      {"moveA", [] { movea(); }},
      {"moveCO", [] { moveco(); }},
      {"moveSGI", [] { movesgi(); }},
      {"moveCP", [] { movecp(); }},
      {"rotateOBJ", moved(rotateobj)},
      {"moveOBJ", moved(moveobj)},
      {"liftOBJ", moved(liftobj)},
      {"heightOBJ", moved(heightobj)},
      {"moveVPW", [] { panelwindows("moveVPW"); }},
      {"moveWIN", [] { panelwindows("move"); }},
      {"moveCPWIN", [] { panelwindows("moveCP"); }},
      {"moveESL", [] { editskyline("move"); }},
      // releases
      {"endmoveSUN", endmoveSUN},
      {"endmoveVP", endmoveVP},
      {"endliftVP", endliftVP},
      {"endmoveCP", endmoveCP},
      {"endrotateOBJ", [] { end_rotate_or_move(endrotateobj); }},
      {"endmoveOBJ", [] { end_rotate_or_move(endmoveobj); }},
      {"endliftOBJ", [] { end_lift_or_height(endliftobj); }},
      {"endheightOBJ", [] { end_lift_or_height(endheightobj); }},
      {"endmoveRP", endmoveRP},
      {"endmoveA",
       [] {
         // The drag is taken off first, so that no further motion step can run while the tool
         // finishes.
         clear_drag(cur());
         endmovea();
       }},
      {"endmoveCO", endmoveCO},
      {"endmoveVPW",
       [] {
         clear_drag(cur());
         pointer(cur(), "arrow");
       }},
      {"endmoveWIN",
       [] {
         clear_drag(cur());
         panelwindows("endmove");
       }},
      {"endmoveCPWIN",
       [] {
         // The window is fetched once at the start, so the one marked unsaved is the one whose
         // drag was cleared, whatever the editor makes current in between.
         const hg::Handle f = cur();
         clear_drag(f);
         panelwindows("endmoveCP");
         hg::drawnow();
         mark_unsaved(f);
       }},
      {"endmoveESL", endmoveESL},
      // view navigation and window events
      {"StartRZM", [] { startrzm(); }},
      {"StartRZM3", [] { startrzm("3D"); }},
      {"DoubleClic", doubleClic},
      {"EditObject3", editObject3},
      {"Move2D", [] { movefunc2d(); }},
      {"Zoom2D", [] { zoomfunc2d(); }},
      {"Rotate3D", [] { rotatefunc3d(); }},
      {"Zoom3D", [] { zoomfunc3d(); }},
      {"Move3D", [] { movefunc3d(); }},
      {"TurnLeftRight", [] { turnleftright(); }},
      {"MoveForwardBackward", [] { moveforwardbackward(); }},
      {"CameraAngle", [] { cameraangle(); }},
      {"EndZoomMove", [] { end_view_drag(true); }},
      {"EndRotateZoomMove", [] { end_view_drag(false); }},
      {"PointerPosition", [] { pointerposition(); }},
      {"PointerGlue", [] { pointerglue(); }},
      {"UpdateFigure", [] { updatefigure(callback_window()); }},
      {"ModifyObject", [] { modifyobject(); }},
      {"Keyboard", [] { keyboardfunction(); }},
      {"Version", [] { showversioninfo(cur()); }},
      {"Help", [] { keyboardfunction("?", {}, cur()); }},
      {"Set", [] { setfunction(); }},
      {"Close", [] { gnomaraclose(); }},
      {"printC", printC},
      {"rendererC", [] { switchrenderer(cur()); }},
      // dialogs and the colour bar
      {"SetColorBarProperties", [] { cbproperties("set"); }},
      {"PrepareMoveFCB", [] { gnomaracolorbar("preparemove"); }},
      {"MoveFCB", [] { gnomaracolorbar("move"); }},
      {"EndMoveFCB", [] { gnomaracolorbar("endmove"); }},
      {"SetSCO", then_unsaved([] { selectcolor("set"); })},
      {"KeyboardGS", [] { graphicsettings("keyboard"); }},
      {"SelectGS", [] { graphicsettings("select"); }},
      {"setEC", [] { editcolors("set"); }},
      {"endEC", [] { editcolors("end"); }},
      {"SetESO", then_unsaved([] { editselectedobject("set"); })},
      {"EndESO", [] { editselectedobject("end"); }},
      {"SetCV", [] { customviews("set"); }},
      {"EndCV", [] { customviews("end"); }},
      {"SetPW", then_unsaved([] { panelwindows("set"); })},
      {"EndPW", endPW},
      {"SetSWP", then_unsaved([] { setwindowposition("set"); })},
      {"EndSWP", [] { setwindowposition("end"); }},
      {"SetESL", [] { editskyline("set"); }},
      {"EndESL", [] { editskyline("end"); }},
  };
  return t;
}

// The STL import window makes the main window wait: every call only brings it forward.
bool pending_window() {
  // The stored handle may be empty or belong to a window closed since; the call is then dispatched
  // as usual. The type is checked too, so that only a figure is raised.
  const rt::Value w = hg::getappdata(hg::kRoot, "PendingWindow");
  if (w.isempty() || !w.is_numeric() || !hg::ishandle(w.scalar())) return false;
  const hg::Handle fig = w.scalar();
  if (hg::type_of(fig) != "figure") return false;
  hg::figure(fig);  // shown, current, and raised above the other windows
  return true;
}

// Gives the text used for the lookup and the message: 'Set' stays as it is, the number 3 becomes
// "3", and anything else becomes empty.
std::string argument_text(const rt::Value& a) {
  if (a.is_char()) return a.str();
  if (a.is_numeric() && a.is_scalar()) return rt::num2str(a.scalar());
  return "";
}

}  // namespace

// Leads from an installed motion callback to the action that ends its drag: "gnomara('moveSUN')"
// gives "endmoveSUN". The read-out callback has the same form but is not in the table, so it gives
// an empty text, meaning that no drag runs.
std::string dragreleaseaction(const std::string& motion) {
  hg::ParsedCommand c;
  // Anything but a gnomara command with exactly one text argument is turned down before that
  // argument is looked at.
  if (!hg::parse_command(motion, c) || c.name != "gnomara" || c.args.size() != 1 ||
      !c.args[0].is_char())
    return {};
  const auto it = drags().find(c.args[0].str());
  return it == drags().end() ? std::string() : it->second.release;
}

void installdrag(hg::Handle fig, const std::string& motion) {
  // Tells a caller outside this file about a wrong name with an error, since install_drag relies
  // on the name being there.
  if (!drags().contains(motion))
    throw rt::RuntimeError("No drag has the motion action " + motion + ".");
  install_drag(fig, motion);
}

hg::Handle current_window() {
  const rt::Value f = hg::get(hg::kRoot, "CurrentFigure");
  // A figure that was deleted counts as none. The result is then NAN, which callers test with
  // ishandle.
  return (!f.isempty() && hg::ishandle(f.scalar())) ? f.scalar() : NAN;
}

void gnomara(const std::vector<rt::Value>& args) {
  if (args.empty()) {
    init();
    return;
  }
  // Both guards come before the lookup, so they hold back motion and release actions as well as
  // menu commands. A call without arguments has already gone to init() and does not meet them.
  const hg::Handle f = current_window();
  if (hg::ishandle(f) && tempedit_guard(f)) return;
  if (pending_window()) return;
  // Calls with two arguments end here, after the guards have had their effect.
  if (args.size() == 2) return;

  const std::string action = argument_text(args[0]);
  // A number is never looked up and goes straight to the message below.
  if (args[0].is_char()) {
    const Table& t = actions();
    if (const auto it = t.find(action); it != t.end()) {
      it->second();
      return;
    }
    // The table is searched first, so an action name wins over a model file of the same name.
    if (ismodelfile(action)) {
      init(action);
      return;
    }
  }
  std::printf(" Unknown argument %s\n", action.c_str());
  std::fflush(stdout);
}

// Hands the other modules the functions they need from the main window, then registers the
// separate windows and last the dispatcher itself.
void register_gnomara() {
  set_view_drag_installer(installdrag);
  set_plan_pick([] { objectsunderpointer(); });
  // The functions are matched to the members of the services by position. Several have the same
  // signature, so two in the wrong order would still compile and redraw the wrong part.
  set_savedview_services({[](hg::Handle f) { updateviewmenu(f); },
                          [](hg::Handle f) {
                            updatexyaxes(f);
                            // The grid and its read-outs are the main window's.
                            if (hg::get_string(f, "Tag") == "Gnomara") updategrid(f);
                          }});
  // The "Select objects" window, whichever way it opens (list or rubber band), keeps this
  // window's objects menu and plan in step with what its actions change.
  SelectionServices selection;
  // These members are set by name, so their order does not matter.
  selection.updateobjectsmenu = [](hg::Handle f) { updateobjectsmenu(f); };
  selection.focusplan = [](hg::Handle f, const std::vector<hg::Handle>& hh) { frameplan(f, hh); };
  set_selection_services(std::move(selection));
  set_edit_services(
      {[](hg::Handle f) { updateshadows(f); },
       [](hg::Handle f, const std::string& m, hg::Handle ho) { updatemasks(f, m, ho); },
       [](hg::Handle f) { updatemesh0(f); }, [](hg::Handle f) { updateobjectsmenu(f); }});
  // The settings windows redraw these parts of the main window; each marks the model
  // modified itself when a setting changes.
  set_settings_services({[](hg::Handle f) { updatestereo(f); },
                         [](hg::Handle f) { compassm(f, "create"); },
                         [](hg::Handle f) { updatexyaxes(f); },
                         [](hg::Handle f) { updateviewmenu(f); },
                         [](hg::Handle f) { updateviewpoint(f); }});
  set_property_services({[](const std::string& cc, const std::string& ck, hg::Handle f) {
                           keyboardfunction(cc, ck, f);
                         },
                         [](hg::Handle hm) { return updatemap(hm); },
                         [](hg::Handle f) { setmapcomputationoptions(f); }});
  register_gnomara3d();  // the 3D windows the editor opens
  // The plan window is given the axes update as a function, unlike the other windows registered
  // here, which take no argument.
  register_gnomara2d([](hg::Handle f) { updatexyaxes(f); });
  register_gnomara1d();
  register_isochrone();
  register_perspective();
  register_sphereprojection();
  register_gnomonicprojection();
  // An action has no result, so an empty value is returned to the caller of the command.
  hg::register_dispatcher("gnomara", 2, [](const std::vector<rt::Value>& args) {
    gnomara(args);
    return rt::Value();
  });
}

}  // namespace gn
