#include "scene/modelopen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

#include "app/controlsrefresh.hpp"
#include "app/mainlayout.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "app/slidersrefresh.hpp"
#include "app/startup.hpp"
#include "commands/keyboard.hpp"
#include "config/parameters.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/objectedit_placeholder.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "results/realmeshlinks.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelupgrade.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "scene/objectrestore.hpp"
#include "scene/scenetriangles.hpp"
#include "settings/settings_placeholder.hpp"
#include "sunchart/chartdisplay.hpp"
#include "sunchart/compass.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/sunchart.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/view3d_placeholder.hpp"

namespace gn {
namespace {

const char* const kShadowEntries[] = {"maskSL",     "SSolidshadows3D", "Solidshadows3D",
                                      "Sshadows3D", "shadows3D",       "Sshadows2D",
                                      "shadows2D",  "Smasks",          "masks"};
// A tie read from a file, before its mesh is found by name: names no object.
constexpr double kPendingTie = std::numeric_limits<double>::infinity();

void print(std::string_view fmt, const std::vector<rt::Value>& args = {}) {
  rt::fprintf(stdout, fmt, args);
}

bool numberlike(const rt::Value& v) {
  return v.is_numeric() || v.is_logical();
}

// The object list of a file: [] (no object) or a list of single records.
std::vector<rt::Value> storedrecords(const rt::Value& propOBJ) {
  std::vector<rt::Value> out;
  if (numberlike(propOBJ) && propOBJ.isempty()) return out;
  if (!propOBJ.is_cell()) throw rt::RuntimeError("its object list (propOBJ) is no list");
  for (std::size_t i = 0; i < propOBJ.numel(); ++i) {
    const rt::Value& rec = propOBJ.cell_at(i);
    if (!rec.is_struct() || rec.numel() != 1)
      throw rt::RuntimeError("element " + std::to_string(i + 1) +
                             " of its object list is no record");
    out.push_back(rec);
  }
  return out;
}

// The background picture of older files becomes an image object.
rt::Value backgroundimage(const rt::Value& M, const rt::Value& scale) {
  rt::Value r = rt::Value::structure();
  r.set_field("type", rt::Value("Image"));
  r.set_field("nom", rt::Value("Image0001"));
  r.set_field("alpha", rt::Value(0.0));
  r.set_field("M", M);
  r.set_field("scale", scale);
  r.set_field("Pref", rt::Value::row({1, 1}));
  r.set_field("position", rt::Value::row({0, 0}));
  r.set_field("altitude", rt::Value(0.0));
  r.set_field("modes", textlist({"move", "rescale", "rotate", "lift"}));
  r.set_field("mode", rt::Value("move"));
  r.set_field("centreRotation", rt::Value::row({0, 0}));
  r.set_field("indiceCentreRotation", rt::Value(0.0));
  r.set_field("visible2D", rt::Value(1.0));
  r.set_field("visible3D", rt::Value(1.0));
  r.set_field("group", rt::Value());
  return r;
}

// The handle numbers of the writing program, which must never reach a live object of this one:
// the creation gives new handles and the ties of measuring meshes are made again by name. A
// stored tie becomes Inf (to be remade; NaN keeps meaning "no mesh"), a mesh's carrier NaN (a
// tie to be remade: its 3D frame is made as a tied one's, and counts as untied until tied).
rt::Value withoutstoredhandles(rt::Value rec) {
  for (const char* k : {"handle3D", "handleFR"})
    if (rec.has_field(k)) rec.set_field(k, rt::Value());
  if (rec.has_field("hreal") && !rec.field("hreal").isempty())
    rec.set_field("hreal", rt::Value(std::nan("")));
  const auto pending = [](double h) { return std::isnan(h) ? h : kPendingTie; };
  if (rec.has_field("mesh_handles")) {
    rt::Value& v = rec.field_ref("mesh_handles");
    if (v.is_numeric() && !v.is_complex()) {
      std::vector<double> d = v.to_doubles();
      for (double& h : d) h = pending(h);
      v = rt::Value::matrix(v.rows(), v.cols(), d);
    } else {
      v = rt::Value();
    }
  }
  if (rec.has_field("mesh_selection")) {
    rt::Value& sel = rec.field_ref("mesh_selection");
    if (sel.is_cell() && sel.ndims() == 2 && sel.cols() >= 5)
      for (std::size_t r = 0; r < sel.rows(); ++r) {
        const rt::Value& h = sel.cell_at(r + 4 * sel.rows());
        const bool none = h.is_numeric() && h.numel() == 1 && std::isnan(h.scalar());
        sel.set_cell(r + 4 * sel.rows(), rt::Value(none ? std::nan("") : kPendingTie));
      }
  }
  return rec;
}

// Older forms of a record, and its handle numbers.
rt::Value convertedrecord(rt::Value rec) {
  const rt::Value type = rec.field_or("type", rt::Value());
  const std::string kind = type.is_char() ? type.str() : "";
  if (kind == "Pbuilding") rec.set_field("type", rt::Value("Prism"));
  if ((kind == "Hmesh" || kind == "Vmesh") && !rec.has_field("cdata1"))
    for (const char* k : {"cdata", "cdata1", "cdata2"}) rec.set_field(k, rt::Value());
  if (kind == "ValueAtPoint" && !rec.has_field("value1"))
    for (const char* k : {"value1", "value2"}) rec.set_field(k, rt::Value(std::nan("")));
  return withoutstoredhandles(rec);
}

// The period is kept within the year: N days centred on date1 must not start before day 0
// nor end after day 364.
void keepperiodinyear(rt::Value& keys) {
  const rt::Value N0 = keys.field_or("OneDayPeriod", rt::Value());
  const rt::Value period = keys.field_or("Period", rt::Value());
  if (!numberlike(N0) || N0.numel() != 1 || !period.is_struct() || period.numel() != 1 ||
      !period.has_field("date1") || !period.has_field("date2"))
    return;
  double N = N0.scalar();
  if (N == 0) return;
  if (N > 91) {
    N = 1;
    keys.set_field("OneDayPeriod", rt::Value(1.0));
  }
  const double h = std::floor(N / 2);
  const double date1 = period.field("date1").scalar(), date2 = period.field("date2").scalar();
  rt::Value p = period;
  const auto both = [&](double d) {
    p.set_field("date1", rt::Value(d));
    p.set_field("date2", rt::Value(d));
    keys.set_field("Period", p);
  };
  if (date1 - h < 0) both(h);
  if (date2 + h > 364) both(364 - h);
}

// The named graphics objects of the window (`handles`) that are alive.
hg::Handle namedobject(hg::Handle hfig, const char* name) {
  const rt::Value handles = hg::getappdata(hfig, "handles");
  if (!handles.is_struct() || handles.numel() != 1 || !handles.has_field(name)) return std::nan("");
  const rt::Value h = handles.field(name);
  return hg::ishandle(h) ? h.scalar() : std::nan("");
}

void deleteobjects(hg::Handle hfig) {
  unselectobject(hfig);
  std::vector<double> all = listallobjects2d(hfig).to_doubles();
  const std::vector<double> h3 = listobjects3d(hfig).to_doubles();
  all.insert(all.end(), h3.begin(), h3.end());
  for (double h : all)
    if (hg::ishandle(h)) hg::delete_object(h);
  for (const char* entry : kShadowEntries) {
    const hg::Handle h = namedobject(hfig, entry);
    if (!std::isnan(h)) hg::set(h, {{"Faces", rt::Value()}, {"Vertices", rt::Value()}});
  }
}

// Every record recreated under NoUpdates, then one forced refresh of the whole scene.
void recreateobjects(hg::Handle hfig, const std::vector<rt::Value>& records) {
  const rt::Value noupdates = hg::getappdata(hfig, "NoUpdates");
  emptytriangles(hfig);
  hg::setappdata(hfig, "NoUpdates", rt::Value(1.0));
  for (const rt::Value& rec : records) restoreobject(hfig, rec);
  flushtriangles(hfig);
  updateshadows(hfig, "force");
  updatemesh0(hfig, "force");
  hg::setappdata(hfig, "NoUpdates", noupdates);
}

// The ties of the recreated scene made again by name; the console says which could not be.
// A mesh left without its carrier counts as untied: its 3D frame takes clicks again.
void relinkmeshes(hg::Handle hfig) {
  for (const UnmadeTie& t : updaterealmeshes(hfig))
    print("Measuring mesh %s of object %s not found (no single mesh bears this name): tie "
          "dropped.\n",
          {rt::Value(t.mesh), rt::Value(t.object)});
  for (double h : listobjects2d(hfig).to_doubles()) {
    const std::string kind = keytext(h, "type");
    if (kind != "Hmesh" && kind != "Vmesh") continue;
    const rt::Value h3 = hg::getappdata(h, "handle3D");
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

void showmodel(hg::Handle hfig, const ModelRestore& m) {
  deleteobjects(hfig);
  hg::set(hfig, "Pointer", "watch");
  for (const std::string& k : m.keys.field_names()) hg::setappdata(hfig, k, m.keys.field(k));
  const hg::Handle vp = namedobject(hfig, "viewpoint");
  const rt::Value pos = hg::getappdata(hfig, "ViewPointPosition");
  if (!std::isnan(vp) && pos.is_numeric() && pos.numel() >= 2)
    hg::set(vp, {{"XData", rt::Value(pos[0])}, {"YData", rt::Value(pos[1])}});
  refreshwindow(hfig);
  recreateobjects(hfig, m.records);
  changeprojection(hfig, hg::getappdata(hfig, "ProjectionType").str());
  relinkmeshes(hfig);
  illuminationmodele3d(hfig, hg::getappdata(hfig, "IlluminationModele3D").str());
  const rt::Value renderer = hg::getappdata(hfig, "Renderer");
  if (renderer.is_string() && !renderer.isempty()) hg::set(hfig, "Renderer", renderer);
  updateobjectsmenu(hfig);
  updateviewmenu(hfig);
  changebackgroundcolor(hfig, hg::getappdata(hfig, "BackGroundColor"));
  updategrid(hfig);
  if (m.keys.has_field("ColorMap")) hg::set(hfig, "Colormap", m.keys.field("ColorMap"));
}

// The window as it was before a failed read: its keys (those the file added removed) and its
// objects recreated from their records.
struct WindowState {
  rt::Value keys;
  std::vector<rt::Value> records;
  rt::Value pointer;
};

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
  recreateobjects(hfig, s.records);
  relinkmeshes(hfig);
  hg::set(hfig, "Pointer", s.pointer);
}

void cannotread(const std::string& file, const std::string& why) {
  errordialog(rt::Value::cellstr({"Unable to read model file " + file + ":", why}));
}

}  // namespace

const std::vector<std::string>& excludedmodelkeys() {
  static const std::vector<std::string> k{"SaveStatus",
                                          "VersionNumber",
                                          "SelectedObject",
                                          "temp",
                                          "BackGroundImage",
                                          "Scale",
                                          "handleMainToolBar",
                                          "axesS",
                                          "axes2D",
                                          "axes3D",
                                          "patch1D",
                                          "patch2D",
                                          "handles",
                                          "handleFigureIsochronal",
                                          "handleFigurePerspective",
                                          "handleFigureMapColoring",
                                          "StereoHandles",
                                          "Decalage",
                                          "xlimS",
                                          "ylimS",
                                          "handlesGnomara1D",
                                          "handlesGnomara2D",
                                          "handlesGnomara3D",
                                          "IsochronalMapUnit",
                                          "lastcp"};
  return k;
}

ModelRestore modelrestore(const rt::Value& model, const rt::Value& defaults) {
  const rt::Value propF = model.field_or("propF", rt::Value());
  if (!propF.is_struct() || propF.numel() != 1)
    throw rt::RuntimeError("it holds no window record (propF)");
  if (!model.has_field("propOBJ")) throw rt::RuntimeError("it holds no object list (propOBJ)");
  ModelRestore m;
  m.records = storedrecords(model.field("propOBJ"));
  if (propF.has_field("Scale") && propF.has_field("BackGroundImage") &&
      !propF.field("BackGroundImage").isempty())
    m.records.push_back(backgroundimage(propF.field("BackGroundImage"), propF.field("Scale")));
  for (rt::Value& rec : m.records) rec = convertedrecord(rec);

  const std::vector<std::string>& excluded = excludedmodelkeys();
  m.keys = rt::Value::structure();
  for (const std::string& name : propF.field_names()) {
    if (std::find(excluded.begin(), excluded.end(), name) != excluded.end()) continue;
    rt::Value v = propF.field(name);
    if (name == "BackGroundColor" && v.is_char()) {
      print("Change BackGroundColor properties ...\n");
      v = rt::lower(v.str()) == "w" ? rt::Value::row({1, 1, 1}) : rt::Value::row({0, 0, 0});
    }
    const KeyFit fit = defaults.is_struct() && defaults.has_field(name)
                           ? windowkeyfit(name, v, defaults.field(name))
                           : KeyFit::Fits;
    if (fit == KeyFit::Misfit)
      print("Key %s of the model file does not fit (%s %s): default value used.\n",
            {rt::Value(name), rt::Value(v.class_name()),
             rt::Value(std::to_string(v.rows()) + "x" + std::to_string(v.cols()))});
    if (fit != KeyFit::Fits) v = defaults.field(name);
    m.keys.set_field(name, v);
  }
  m.keys.set_field("Fortran", rt::Value(1.0));
  keepperiodinyear(m.keys);
  return m;
}

double gnomaraopen(hg::Handle hfig) {
  std::string folder = keytext(hfig, "Directory");
  if (folder.empty()) folder = getparameters("ApplicationPath").str();
  const FileChoice c = uigetfile(rt::Value(rt::fullfile(folder, "*.gnomara")), "Open model");
  if (c.cancelled()) return 1;
  const std::string file = rt::fullfile(c.folder.str(), c.name.str());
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
    m = modelrestore(check.model, mainwindowdefaults());
  } catch (const std::exception& e) {
    cannotread(file, e.what());
    return 1;
  }
  const WindowState before = windowstate(hfig);
  const hg::Handle wait =
      waitbar2(rt::sprintf("Loading model %s. Please wait ...", {rt::Value(parts.name)}));
  const auto closewait = [wait] {
    if (hg::ishandle(wait)) hg::delete_object(wait);
  };
  try {
    showmodel(hfig, m);
  } catch (const std::exception& e) {
    std::string why = e.what();
    try {
      restorewindow(hfig, before);
    } catch (const std::exception& e2) {
      why += std::string(" The scene could not be restored: ") + e2.what();
      hg::setappdata(hfig, "NoUpdates", before.keys.field_or("NoUpdates", rt::Value(0.0)));
      hg::set(hfig, "Pointer", before.pointer);
    }
    closewait();
    cannotread(file, why);
    return 1;
  }
  hg::setappdata(hfig, "Directory", rt::Value(parts.path));
  hg::setappdata(hfig, "DataFile", rt::Value(file));
  hg::setappdata(hfig, "SaveStatus", rt::Value(1.0));
  hg::set(hfig, "Name", figurename(parts.name + ".gnomara", hfig));
  hg::set(hfig, "Pointer", "arrow");
  closewait();
  keyboardfunction("6", "", hfig);
  keyboardfunction("5", "", hfig);
  return 0;
}

rt::Value updatefigureproperties(const rt::Value& prop, const rt::Value& defaults) {
  rt::Value out = prop;
  for (const std::string& k : defaults.field_names())
    if (!out.has_field(k)) out.set_field(k, defaults.field(k));
  return out;
}

rt::Value updatefigureproperties(const rt::Value& prop) {
  return updatefigureproperties(prop, mainwindowdefaults());
}

}  // namespace gn
