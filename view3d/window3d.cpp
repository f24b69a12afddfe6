/*
 * Builds and drives the 3D view window. A window starts as a Snapshot, read from a live main
 * window or from a model's keys; build() makes a hidden figure for it, and buildwindow() fills
 * that figure, fits the camera and shows it. The figure's callbacks are strings such as
 * "gnomara3d('Close')", which come back through the registered dispatcher and are looked up in the
 * action table. State is kept in application data: handlesGnomara3D on the main window lists its
 * 3D windows, and handleGnomara on a 3D window points back, empty when the window came from a
 * model file.
 */
#include "view3d/window3d.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>

#include "colormaps/colorbar.hpp"
#include "config/load1.hpp"
#include "config/parameters.hpp"
#include "config/paths.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/modelopen.hpp"
#include "scene/modelupgrade.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"
#include "ui/dispatchguard.hpp"
#include "ui/filechoosers.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/commands3d.hpp"
#include "view3d/copies3d.hpp"
#include "view3d/keys3d.hpp"
#include "view3d/maptype3d.hpp"
#include "view3d/shadows3d.hpp"
#include "view3d/sharpedges3d.hpp"
#include "view3d/title3d.hpp"
#include "view3d/viewdragstart.hpp"

namespace gn {

namespace {

// Close3D finds the key list dialog by this exact window name, so the two must stay equal.
constexpr const char* kKeyList = "Available keys for 3D view window";
// These names serve twice: as properties of the axes and as field names in a model's prop3D.
constexpr const char* kCameraKeys[] = {"CameraPosition", "CameraTarget", "CameraViewAngle",
                                       "CameraUpVector"};

// The window the root holds as current; NaN when there is none (never creates one).
hg::Handle currentwindow() {
  const rt::Value f = hg::get(hg::kRoot, "CurrentFigure");
  return (!f.isempty() && hg::ishandle(f.scalar())) ? f.scalar() : NAN;
}

// The window whose callback runs, else the current one.
hg::Handle callbackwindow() {
  const hg::Handle f = hg::gcbf();
  return hg::ishandle(f) ? f : currentwindow();
}

// A value that is not text reads as "", so a missing or wrongly typed field needs no check of its
// own at the callers.
std::string text(const rt::Value& v) {
  return v.is_char() ? v.str() : std::string();
}

// Only the path's extension is lowered, so `ext` must be given in lower case with its dot:
// "SITE.GNOMARA" matches ".gnomara".
bool hasext(const std::string& path, const char* ext) {
  return rt::lower(rt::fileparts(path).ext) == ext;
}

// The error_code form makes a path that cannot be examined count as no file instead of throwing. A
// folder is no file either.
bool isfile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void unabletoload(const std::string& file, const std::string& why = {}) {
  std::string msg = rt::sprintf("Unable to load Gnomara model %s.", {rt::Value(file)});
  if (!why.empty()) msg += "\n" + why;
  errordialog(rt::Value(msg));
}

// What a 3D window is built from.
struct Snapshot {
  hg::Handle main = NAN;           // the main window, NaN for a model file
  rt::Value propF;                 // the main property record
  std::vector<rt::Value> records;  // the object records
  // For a model file some keys may be missing; setcamera() then leaves those properties as the
  // fitted view has them.
  rt::Value camera;                // a struct of the camera keys it holds
  // Empty when the main window holds no DataFile text; build() then calls the window "untitled".
  std::string file;
};

Snapshot frommainwindow(hg::Handle hhel) {
  Snapshot s;
  s.main = hhel;
  s.propF = hg::getappdata(hhel);
  // The order of listobjects2d() becomes the record order that drawcopies() works through.
  for (double h : listobjects2d(hhel).to_doubles()) s.records.push_back(hg::getappdata(h));
  s.camera = rt::Value::structure();
  const hg::Handle ax = getappdata1(hhel, "axes3D").scalar();
  for (const char* k : kCameraKeys) s.camera.set_field(k, hg::get(ax, k));
  s.file = text(s.propF.field_or("DataFile", rt::Value()));
  return s;
}

// `main` stays NaN here. That is what later makes build() skip the registration and buildwindow()
// gather the triangles.
Snapshot frommodel(const std::string& file, const rt::Value& model) {
  Snapshot s;
  s.file = file;
  // The file's keys checked against a new main window's record, the older forms converted,
  // then every key it lacks added.
  const ModelRestore m = modelrestore(model, mainwindowdefaults());
  s.propF = updatefigureproperties(m.keys);
  s.records = m.records;
  s.camera = rt::Value::structure();
  // Anything but a single struct leaves the camera without keys, and the window keeps the view
  // fitted to its objects.
  const rt::Value prop3D = model.field_or("prop3D", rt::Value());
  if (prop3D.is_struct() && prop3D.numel() == 1)
    for (const char* k : kCameraKeys)
      if (prop3D.has_field(k)) s.camera.set_field(k, prop3D.field(k));
  return s;
}

// A camera value that can be applied: 3 finite numbers, or one finite angle in (0, 180).
bool usable(const char* key, const rt::Value& v) {
  if (!v.is_numeric() || v.is_complex()) return false;
  // An empty value gets through the finite test, having no number to fail it, and is refused by
  // the size tests below: 0 is neither 1 nor 3.
  const std::vector<double> d = v.to_doubles();
  for (double x : d)
    if (!std::isfinite(x)) return false;
  // The key is made a std::string because == on two char pointers would compare addresses, not
  // letters.
  if (std::string(key) == "CameraViewAngle") return d.size() == 1 && d[0] > 0 && d[0] < 180;
  return d.size() == 3;
}

// Each key is judged alone: a camera with a target of {0, 0, NaN} still has its position, angle
// and up vector applied.
void setcamera(hg::Handle ax, const rt::Value& camera) {
  for (const char* k : kCameraKeys)
    if (camera.has_field(k) && usable(k, camera.field(k))) hg::set(ax, k, camera.field(k));
}

// Does nothing when the main window is NaN or already deleted, so build() can call it for a model
// file's window too.
void unregister(hg::Handle main, hg::Handle fig) {
  if (!hg::ishandle(main)) return;
  const rt::Value row = hg::getappdata(main, "handlesGnomara3D");
  std::vector<double> kept;
  for (double h : row.to_doubles())
    if (h != fig) kept.push_back(h);
  // Taking 5 from {5, 7} stores {7}; taking the last handle stores an empty value rather than a
  // row of no numbers.
  hg::setappdata(main, "handlesGnomara3D", kept.empty() ? rt::Value() : rt::Value::row(kept));
}

// Every patch drawn in the first pass (measuring meshes) or in the second (the rest); a
// record of another kind gets no copy. Returns the copies of the real objects, in record order.
std::vector<hg::Handle> drawcopies(hg::Handle fig, hg::Handle ax, std::vector<rt::Value>& records) {
  std::vector<hg::Handle> real;
  // With the records mesh, prism, mesh the copies are made in the order 1, 3, 2. Both passes keep
  // the record order among their own kinds.
  for (int pass = 0; pass < 2; ++pass)
    for (rt::Value& rec : records) {
      const std::string type = text(rec.field_or("type", rt::Value()));
      if (ismeshkind(type) != (pass == 0)) continue;
      const Create3D create = creation3d(type);
      if (!create) continue;
      // cdata1 stands for all three colour keys: where it is missing they are all set empty, even
      // a cdata the record already holds. The record is changed in place, before create() reads
      // it, which is why the list is not const.
      if (pass == 0 && !rec.has_field("cdata1"))
        for (const char* k : {"cdata", "cdata1", "cdata2"}) rec.set_field(k, rt::Value());
      const hg::Handle h = create(fig, ax, rec);
      hg::set(h, {{"ButtonDownFcn", hg::Callback("gnomara3d('EditObject')")}, {"HitTest", "on"}});
      if (isrealkind(type)) real.push_back(h);
    }
  return real;
}

// A model file does not store the scene triangle set: the window gathers it from its copies of
// the real objects (each holding its completed record), in record order. A copy stands for its
// object in Indices.
void gathertriangles(hg::Handle fig, const std::vector<hg::Handle>& real) {
  emptytriangles(fig);
  // The guard lives to the end of the function, so it covers the joining of every object and not
  // just one.
  const UpdatesHeld held(fig);
  for (hg::Handle h : real) {
    // A record without the keys of the set (a hand-made or older one) stays drawn, outside it.
    const rt::Value rec = hg::getappdata(h);
    bool whole = true;
    for (const char* k : {"active", "X", "Y", "Z", "tri", "tabc", "vnor"})
      whole = whole && rec.has_field(k);
    if (whole) joinscene(fig, h, rec, false);
  }
}

// The number of maps shown; mesh copies without one are hidden.
double countmaps(hg::Handle ax) {
  // Two mesh copies, one of them without CData, and a visible "Spanel" with CData give 2, and the
  // mesh without CData is hidden. A "Spanel" without CData is not counted but stays as it is.
  double n = 0;
  for (hg::Handle h : hg::findall(ax, {{"Type", rt::Value("patch")}})) {
    const std::string tag = hg::get_string(h, "Tag");
    const bool mesh = ismeshkind(tag);
    if (!mesh && tag != "Spanel") continue;
    if (!hg::get(h, "CData").isempty() && hg::get_string(h, "Visible") == "on")
      ++n;
    else if (mesh)
      hg::set(h, "Visible", "off");
  }
  return n;
}

// The first match, or NaN when no object has the tag, so callers test the result with ishandle().
hg::Handle tool(hg::Handle fig, const char* tag) {
  const std::vector<hg::Handle> t = hg::findall(fig, {{"Tag", rt::Value(tag)}});
  return t.empty() ? NAN : t.front();
}

// The window built after it exists: steps 11 to 35 of its making.
void buildwindow(hg::Handle fig, Snapshot& s, const std::string& reper) {
  seticonfile(fig, "gnomara.ico");
  const hg::Handle ax = createaxes3d(fig);
  hg::set(ax, {{"Units", "normalized"}, {"Position", rt::Value::row({0, 0, 1, 1})}});
  const rt::Value size = s.propF.field("FigureSize3D");
  // Only the size matters here: {800, 600} gives the position {1, 1, 800, 600}, and movegui() then
  // moves the window. Centring before this would place the window by its provisional 500 by 500
  // size.
  hg::set(fig, {{"Position", rt::Value::row({1, 1, size[0], size[1]})},
                {"WindowButtonDownFcn", "gnomara3d('StartRZM')"},
                {"KeyPressFcn", "gnomara3d('Keyboard')"},
                {"Renderer", s.propF.field("Renderer")},
                {"Colormap", s.propF.field("ColorMap")},
                {"CloseRequestFcn", "gnomara3d('Close')"}});
  hg::movegui(fig, "center");

  // The main record goes in before the window's own keys, so that the values set below win where
  // both hold a key, such as DataFile.
  setappdata2(fig, s.propF);
  const rt::Value none;
  hg::setappdata(fig, "axes3D", rt::Value(ax));
  // An empty value marks the window of a model file; Close3D chooses its clean-up by it.
  hg::setappdata(fig, "handleGnomara", hg::ishandle(s.main) ? rt::Value(s.main) : none);
  hg::setappdata(fig, "CameraMode", rt::Value("normal"));
  hg::setappdata(fig, "Directory", rt::Value(reper));
  hg::setappdata(fig, "DataFile", rt::Value(s.file));
  hg::setappdata(fig, "Renderer", s.propF.field("Renderer"));
  hg::setappdata(fig, "oldrenderer", none);
  hg::setappdata(fig, "CurrentFunction", none);
  hg::setappdata(fig, "ColorMap", s.propF.field("ColorMap"));
  hg::setappdata(fig, "ShowTitle", rt::Value(1.0));
  hg::setappdata(fig, "ComputeVisibility", rt::Value(0.0));

  const std::vector<hg::Handle> real = drawcopies(fig, ax, s.records);
  if (!hg::ishandle(s.main)) gathertriangles(fig, real);
  displaysharpedges(fig);
  // The colour bar's settings are collected in propcb, changed in the steps below and stored just
  // before the bar is drawn or removed.
  rt::Value propcb = s.propF.field("ColorBarProperties");
  createTB3D(fig);

  // Hidden until the title panel's writer places and shows them.
  const rt::Value inactive("inactive");
  const hg::Handle frame = hg::uicontrol(fig, {{"Style", "frame"},
                                               {"Visible", "off"},
                                               {"Tag", "Title"},
                                               {"ButtonDownFcn", "gnomara3d('Title')"},
                                               {"Enable", inactive}});
  const hg::Handle menu = hg::uicontextmenu(fig, {{"Tag", "TitleMenu"}});
  const hg::Handle label = hg::uicontrol(fig, {{"Style", "text"},
                                               {"Visible", "off"},
                                               {"Tag", "Title"},
                                               {"ButtonDownFcn", "gnomara3d('Title')"},
                                               {"Enable", inactive},
                                               {"UIContextMenu", rt::Value(menu)}});
  // Taken once the toolbar and the title controls exist, so that their tags can be found in it.
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "title", rt::Value::row({frame, label}));

  updatelight(fig);
  updateshadows3d(fig);
  showviewpoint3d(fig);
  // A stereography window is set up with the stored map type and mean. For other projections the
  // bar's title becomes "%", which is cleared again below if no map is shown.
  if (text(s.propF.field("ProjectionType")) == "stereography")
    changemaptype(fig, s.propF.field("IsochronalMapType").scalar(),
                  s.propF.field("IsochronalMapMean").scalar());
  else if (propcb.is_struct())
    propcb.set_field("ColorBarTitle", rt::Value("%"));

  // Besides counting, this hides the mesh copies without a map. The count itself is stored as
  // ismesh, so it can be more than 1; 0 means that no map is shown.
  const double ismesh = countmaps(ax);
  hg::setappdata(fig, "ismesh", rt::Value(ismesh));
  if (ismesh != 0) {
    // With a map shown the shadow patches are emptied, not deleted: they can still be found by
    // tag. Faces and vertices go in one call, so no face is left pointing at a missing vertex.
    for (const char* tag : {"shadows3D", "Solidshadows3D"})
      for (hg::Handle h : hg::findall(ax, {{"Tag", rt::Value(tag)}}))
        hg::set(h, {{"Faces", none}, {"Vertices", none}});
  } else {
    // Without a map there are no colours to label or edit: the title is cleared and the colour map
    // button disabled.
    if (propcb.is_struct()) propcb.set_field("ColorBarTitle", rt::Value::empty_string());
    const hg::Handle cm = tool(fig, "editcolormap");
    if (hg::ishandle(cm)) hg::set(cm, "Enable", "off");
  }
  // Limits carried over from the main record are dropped before the bar is made for this window's
  // maps.
  if (propcb.is_struct()) propcb.set_field("ColorBarCLim", none);
  hg::setappdata(fig, "ColorBarProperties", propcb);
  if (ismesh != 0)
    gnomaracolorbar(fig);
  else
    gnomaracolorbar("delete", fig);
  updatetitle3d(fig);

  const std::vector<double> objects = listobjects3d(fig).to_doubles();
  // Fits the camera to the drawn objects. A model without objects skips this and has nothing to
  // look at.
  if (!objects.empty()) hg::camlookat(ax, std::vector<hg::Handle>(objects.begin(), objects.end()));
  axistight(ax);
  hg::drawnow();
  updaterealmeshes3d(fig);
  removemeshtriangles3d(fig);

  // Set only now, so that the size changes made while building cannot call UpdateFigure on a
  // half-filled window.
  hg::set(fig, "ResizeFcn", "gnomara3d('UpdateFigure')");
  hg::set(fig, "Visible", "on");
  // The stored camera comes after camlookat() and axistight(), which would otherwise replace the
  // view it restores. The closing update then works with the final camera.
  setcamera(ax, s.camera);
  updatefigure3d(fig);
}

// The snapshot is taken by value because drawcopies() completes its records while drawing.
void build(Snapshot s) {
  const hg::Handle progress = waitbar2("Creating 3D window. Please wait ...");
  const auto closeprogress = [progress] {
    // The progress window may be gone already by the time this runs, hence the test.
    if (hg::ishandle(progress)) hg::delete_object(progress);
  };
  // A result other than 0 ends the work before any figure or registration exists, so only the
  // progress window has to go.
  if (checkgnomara() != 0) {
    closeprogress();
    return;
  }
  std::string name = "untitled", reper;
  if (!s.file.empty()) {
    // "/models/site.gnomara" gives the directory "/models" and the name "site"; the extension is
    // put back in the window's title.
    const rt::FileParts p = rt::fileparts(s.file);
    reper = p.path;
    name = p.name;
  } else {
    reper = text(getparameters("ApplicationPath"));
  }
  // Created hidden with a provisional size and renderer; buildwindow() sets the real ones and
  // shows the window near its end.
  const hg::Handle fig = hg::figure({{"Visible", "off"},
                                     {"IntegerHandle", "off"},
                                     {"MenuBar", "none"},
                                     {"ToolBar", "none"},
                                     {"Units", "pixels"},
                                     {"Color", s.propF.field("BackGroundColor")},
                                     {"Name", figurename3d(name + ".gnomara")},
                                     {"NumberTitle", "off"},
                                     {"Selected", "off"},
                                     {"BusyAction", "cancel"},
                                     {"Interruptible", "off"},
                                     {"Renderer", "opengl"},
                                     {"Tag", "Gnomara3D"},
                                     {"Pointer", "arrow"},
                                     {"Position", rt::Value::row({1, 1, 500, 500})}});
  // Registered before it is filled, so the failure path below has to take the handle out again.
  if (hg::ishandle(s.main)) {
    std::vector<double> row = hg::getappdata(s.main, "handlesGnomara3D").to_doubles();
    row.push_back(fig);
    hg::setappdata(s.main, "handlesGnomara3D", rt::Value::row(row));
  }
  try {
    buildwindow(fig, s, reper);
  } catch (...) {
    // Nothing half-built stays behind: no hidden window, no registration, no progress window.
    unregister(s.main, fig);
    if (hg::ishandle(fig)) hg::delete_object(fig);
    closeprogress();
    // The error goes on to the caller; for a model file readandopen() turns it into an error box.
    throw;
  }
  closeprogress();
}

// The path itself, or for an existing ".gnomara3d" file the ".gnomara" model of the same name
// beside it (the launcher file is never read).
std::string modelpath(const std::string& arg) {
  // "/models/site.gnomara3d" gives "/models/site.gnomara". Whether that model exists is not tested
  // here, so callers check the result. An action word such as "Set" that names no file comes back
  // unchanged.
  if (!isfile(arg) || !hasext(arg, ".gnomara3d")) return arg;
  const rt::FileParts p = rt::fileparts(arg);
  return rt::fullfile(p.path, p.name + ".gnomara");
}

// The read and the window of a model file, each failure told in a box.
void readandopen(const std::string& file) {
  const rt::Value model = load1(file);
  // An empty value from load1() counts as a failed read, with no reason to show.
  if (model.isempty()) {
    unabletoload(file);
    return;
  }
  try {
    // The content is passed along, so Init3D does not read the file a second time.
    Init3D(file, model);
  } catch (const std::exception& e) {
    unabletoload(file, e.what());
  }
}

// A model path: the upgrade, then the read and the window.
void openmodel(const std::string& file) {
  // The upgrade comes before the read, so that the window is built from the upgraded model. A
  // result other than 0 stops here, with nothing opened.
  if (updategnomaramodel(file) != 0) {
    errordialog(rt::Value(rt::sprintf("Unable to update Gnomara model %s.", {rt::Value(file)})));
    return;
  }
  readandopen(file);
}

void chooseandopen() {
  const FileChoice c =
      uigetfile(rt::Value("*.gnomara"), "Open model", text(getparameters("ApplicationPath")));
  // A cancelled dialog, or a name that is not a single text, ends quietly without a box.
  if (c.cancelled() || !c.name.is_char()) return;
  const std::string file = rt::fullfile(text(c.folder), c.name.str());
  if (!hasext(file, ".gnomara")) return;
  readandopen(file);
}

using Action = std::function<void()>;
// The table is made at the first call and kept. UpdateFigure asks for the window whose callback
// runs, because a resize can reach a window that is not the current one.
const std::map<std::string, Action>& actions() {
  static const std::map<std::string, Action> t = {
      {"StartRZM", [] { startrzm("3D"); }},
      {"Set", [] { setfunction3d(currentwindow()); }},
      {"Title", [] { updatetitle3d(currentwindow()); }},
      {"UpdateFigure", [] { updatefigure3d(callbackwindow()); }},
      {"EditObject", [] { editobject3d(); }},
      {"Keyboard", [] { keyboardfunction3d(); }},
      {"Help", [] { keyboardfunction3d("?", "", currentwindow()); }},
      {"Close", [] { Close3D(); }},
  };
  return t;
}

}  // namespace

std::string figurename3d(const std::string& name) {
  return name + " (3D View)  -  GNOMARA " + stversion(getversion().version_number);
}

void createTB3D(hg::Handle hfig) {
  struct Tool {
    const char *tag, *tooltip, *icon, *callback;
    bool separator;
  };
  // The buttons appear in this order. buildwindow() finds "editcolormap" by its tag to disable it,
  // so the tag must not change on one side only.
  static const Tool tools[] = {
      {"print", "Print", "icon16_print", "gnomara3d('Set')", false},
      {"editcolormap", "Edit color map", "icon16_colorbar", "gnomara3d('Set')", true},
      {"help", "Help on 3D window", "icon16_help", "gnomara3d('Help')", true}};
  const rt::Value icons = loadiconlibrary();
  const hg::Handle bar = hg::uitoolbar(hfig, {{"Tag", "MainToolBar"}});
  hg::setappdata(hfig, "handleMainToolBar", rt::Value(bar));
  for (const Tool& t : tools) {
    hg::PropList props = {{"Tag", t.tag},
                          {"TooltipString", t.tooltip},
                          {"ClickedCallback", t.callback},
                          {"Separator", t.separator ? "on" : "off"}};
    // If the icon library or a picture is missing, the button is still made, with its tooltip and
    // callback but no picture.
    if (icons.is_struct() && icons.has_field(t.icon))
      props.emplace_back("CData", icons.field(t.icon));
    hg::uipushtool(bar, props);
  }
}

// Expects a main window to be current; gnomara3d() checks its tag before calling.
void Init3D() {
  build(frommainwindow(currentwindow()));
}

void Init3D(const std::string& file, const rt::Value& model) {
  build(frommodel(file, model.isempty() ? load1(file) : model));
}

void Close3D() {
  const hg::Handle fig = currentwindow();
  if (!hg::ishandle(fig)) return;
  const rt::Value main = hg::getappdata(fig, "handleGnomara");
  // No main window means a model file's window. Name, type and tag must all match, so other help
  // dialogs stay open.
  if (main.isempty()) {
    for (hg::Handle h : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")},
                                                {"Name", rt::Value(kKeyList)},
                                                {"Tag", rt::Value("HelpDialog")}}))
      hg::delete_object(h);
  } else if (main.numel() == 1 && hg::ishandle(main.scalar())) {
    unregister(main.scalar(), fig);
  }
  hg::delete_object(fig);
}

void gnomara3d() {
  gnomara3d(std::vector<rt::Value>{});
}

void gnomara3d(const std::vector<rt::Value>& args) {
  if (args.empty()) {
    const hg::Handle cur = currentwindow();
    // The whole tag is compared, so a current "Gnomara3D" window does not count as a main window
    // and leads to the open dialog.
    if (hg::ishandle(cur) && hg::get_string(cur, "Tag") == "Gnomara")
      Init3D();
    else
      chooseandopen();
    return;
  }
  const std::string arg = text(args[0]);
  const std::string path = modelpath(arg);
  // Files are tried before action words: an existing model path is opened even while another 3D
  // window is current. An argument that is not text becomes "" and matches neither.
  if (isfile(path) && hasext(path, ".gnomara")) {
    openmodel(path);
    return;
  }
  const hg::Handle cur = currentwindow();
  // When the guard answers true for the current window, the action is dropped. Opening a model,
  // handled above, does not pass through it.
  if (hg::ishandle(cur) && tempedit_guard(cur)) return;
  const auto& t = actions();
  if (const auto it = t.find(arg); it != t.end()) it->second();
}

void register_gnomara3d() {
  hg::register_dispatcher("gnomara3d", 1, [](const std::vector<rt::Value>& args) {
    gnomara3d(args);
    return rt::Value();
  });
}

void gnomara3d_program(const std::vector<std::string>& args) {
  // Registered before any window is built, since the windows' callback strings reach this code
  // through the dispatcher.
  register_gnomara3d();
  if (args.empty()) {
    gnomara3d();
    return;
  }
  // On the command line a text that is no model is not taken for an action word: the user
  // is told, and no window opens.
  const std::string path = modelpath(args.front());
  if (!isfile(path) || !hasext(path, ".gnomara")) {
    // The box shows the path as the user typed it: for a launcher without its model it names the
    // ".gnomara3d" path, not the ".gnomara" one looked for.
    errordialog(rt::Value(rt::sprintf("Model file %s not found.", {rt::Value(args.front())})));
    return;
  }
  openmodel(path);
}

}  // namespace gn
