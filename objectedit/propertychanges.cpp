/*
 * Turns each event of the property dialog into a change of the selected object. `SetESO` finds the
 * calling control, gathers dialog, main window, object and control value into a `Context`, and
 * `act` picks the branch by the control's tag. The helpers read typed text, menu labels or the
 * control's value, then either run an edit operation or write a key of the object's record. Their
 * bool result travels back to `SetESO`, which refreshes the dialog's controls only on true, so a
 * cancelled or unchanged entry ends without a refresh.
 */
#include "objectedit/propertychanges.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/texthelpers.hpp"
#include "mesh/meshsize.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/meshoffset.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/propertydialog.hpp"
#include "objectedit/propertylayouts.hpp"
#include "objectedit/propertyrefresh.hpp"
#include "objectedit/propertyservices.hpp"
#include "objectedit/stlreload.hpp"
#include "objectedit/usedvalues.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "results/evolutionwindow.hpp"
#include "scene/objectkinds.hpp"
#include "scene/realobjectmeshes.hpp"
#include "ui/appdata.hpp"
#include "ui/controlsizing.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/questiondialog.hpp"
#include "ui/stopnotice.hpp"
#include "ui/tempedit.hpp"

namespace gn {

namespace {

using rt::Value;

// Stands for no upper bound: clamping with min against it leaves any finite value as it is.
constexpr double kInf = std::numeric_limits<double>::infinity();

// What one call works on.
struct Context {
  // `dlg` is the dialog, `hfig` the main window it belongs to, `ho` the selected object and
  // `caller` the control or menu item. `itype` is the layout number that `InitESO` stored in the
  // dialog.
  hg::Handle dlg, hfig, ho, caller;
  int itype;
  std::string tag;
  // Filled only when the caller is a uicontrol; for a menu item it stays 0, so branches for menu
  // items read the label or the tag instead.
  double value = 0;

  Value key(const char* k) const { return getappdata1(ho, k); }
  double num(const char* k) const { return appnumber(ho, k); }
  // Writes the record only and redraws nothing, so a branch using it must also set the graphics
  // properties that depend on the key.
  void store(const char* k, Value v) const { hg::setappdata(ho, k, std::move(v)); }
  void edit(const char* op, const Value& v) const { updateselectedobject(ho, op, v, hfig); }
};

// Takes a double so that it can test list entries directly, including the NAN that `meshof`
// returns for an empty cell.
bool live(double h) {
  return hg::ishandle(h);
}

// The text typed over a read-out: nothing when the field was left empty or cancelled.
std::optional<std::string> typed(const Context& c, const std::string& shown) {
  return typedvalue(c.dlg, c.caller, shown);
}

// The limits come from the caller's tag, so this works only for tags known to `typedlimits`. The
// comparison with the old value follows the clamping: with a height of 0.01, typing 0.005 is
// raised to 0.01 and counts as no change.
std::optional<double> typednum(const Context& c, double old) {
  const std::optional<std::string> t = typed(c, rt::num2str(old));
  const std::optional<TypedLimits> l = typedlimits(c.tag);
  if (!t || !l) return std::nullopt;
  const std::optional<double> v = typednumber(*t, l->lo, l->hi);
  if (!v || *v == old) return std::nullopt;
  return v;
}

// The number in a menu item's label, with a unit taken off.
std::optional<double> labelnumber(hg::Handle item, std::string_view unit) {
  // The label is the only carrier of the value: "2.50 m" with the unit " m" becomes "2.50" and
  // yields 2.5.
  return rt::firstfinite(rt::strrep(hg::get_string(item, "Label"), unit, ""));
}

// Does nothing unless the colour has three components and at least one differs from the record. An
// old value without three components counts as different.
bool recolour(const Context& c, const Value& col) {
  if (col.numel() != 3) return false;
  const Value old = c.key("couleur");
  bool same = old.numel() == 3;
  for (std::size_t i = 0; same && i < 3; ++i) same = old[i] == col[i];
  if (same) return false;
  c.edit("color", Value::row({col[0], col[1], col[2]}));
  return true;
}

// The record keeps the absolute orientation, not the sum of the turns that led to it.
void orientation(const Context& c, double azimuth) {
  const double alpha = 180 - azimuth;
  // `turnobject` takes a relative turn, so the old alpha must be read before the new one is
  // stored. With azimuth 200 alpha becomes -20; from a recorded alpha of 10 the object turns by
  // -30.
  turnobject(c.ho, alpha - c.num("alpha"), c.hfig);
  c.store("alpha", Value(alpha));
}

// Unlike `orientation`, this passes the angle itself and not a difference. The record is written
// after the edit, so an edit that throws leaves the old phi in place.
void inclination(const Context& c, double phi) {
  c.edit("rotatex", Value(phi));
  c.store("phi", Value(phi));
}

// A backslash anywhere in the typed text applies the offset to all meshes. It is removed before
// the number is read: "0.5\" becomes "0.5", is clamped to 0.1 and goes to every mesh, while "0.5"
// changes this one alone.
bool offset(const Context& c) {
  std::optional<std::string> t = typed(c, rt::num2str(c.num("retrait")));
  if (!t) return false;
  const bool all = t->find('\\') != std::string::npos;
  if (all) t = rt::strrep(*t, "\\", "");
  const std::optional<double> v = typednumber(*t, 0, 0.1);
  if (!v || *v == c.num("retrait")) return false;
  if (all)
    modifyallmeshesoffset(*v, c.hfig);
  else
    c.edit("retrait", Value(*v));
  return true;
}

bool rename(const Context& c) {
  const std::string old = c.key("nom").str();
  const std::optional<std::string> t = typed(c, old);
  if (!t) return false;
  const std::string st = rt::strtrim(*t);
  if (st.empty() || st == old) return false;
  // An empty answer to "check" is taken to mean that the name is in use. The test comes before any
  // write, so a refused name leaves everything unchanged.
  if (newname(c.hfig, st, Value("check")).isempty()) {
    errordialog(Value(rt::sprintf("The name %s is already used by another object: the name is "
                                  "not changed.",
                                  {Value(st)})),
                "Object name");
    return false;
  }
  // The name is held in three places that must agree: the record, the plan object's UserData and,
  // where the main window has such a control, its "object" text.
  c.store("nom", Value(st));
  hg::set(c.ho, "UserData", Value(st));
  const Value handles = hg::getappdata(c.hfig, "handles");
  if (handles.is_struct() && handles.has_field("object"))
    hg::set(handles.field("object").scalar(), "String", st);
  return true;
}

// Any answer other than "Yes" counts as a refusal; `no` only sets the label of the second button.
bool asked(const std::string& question, const std::string& title, const char* no) {
  return questiondialog(Value(question), title, {"Yes", no}, "Yes") == "Yes";
}

std::vector<double> handlesof(const Value& v) {
  return v.isempty() ? std::vector<double>{} : v.to_doubles();
}

// Entry j - 1 of "mesh_handles" belongs to face j. Face 1 is the roof and the polygon has one side
// per row, so a prism with 4 corners has faces 1 to 5.
bool prismmeshes(const Context& c) {
  const std::vector<double> m = handlesof(c.key("mesh_handles"));
  const std::size_t n = rt::Matrix::from_value(c.key("polygone")).rows;
  if (c.tag == "mesh_none") {
    if (m.empty()) return true;
    // The list may hold handles of meshes that no longer exist; only live ones are counted, and
    // with none left the lists are cleared without a question.
    const auto count = std::count_if(m.begin(), m.end(), live);
    if (count > 0 &&
        !asked(rt::sprintf("Delete %i meshes on prism faces?", {Value(static_cast<double>(count))}),
               "Delete meshes", "No"))
      return false;
    // `m` was read before the first deletion, so the loop does not depend on what a deletion does
    // to the record. Each handle is tested again just before its turn.
    for (const double h : m)
      if (live(h)) deleteobject(h, c.hfig);
    // Handles and names are cleared together, as entries of one list describe those of the other.
    c.store("mesh_handles", Value());
    c.store("mesh_names", Value());
  } else if (c.tag == "mesh_all") {
    if (m.empty()) {
      createmeshonprism(c.hfig, c.ho);
    } else {
      // Only the missing faces are filled in. The list is read anew on each pass because the
      // creation before it may have changed the record, and a face beyond the end of the list
      // counts as missing.
      for (std::size_t j = 1; j <= n + 1; ++j) {
        const std::vector<double> now = handlesof(c.key("mesh_handles"));
        if (j > now.size() || !live(now[j - 1]))
          createmeshonprism(c.hfig, c.ho, static_cast<int>(j));
      }
    }
  } else {
    const auto j =
        static_cast<std::size_t>(c.tag == "mesh_roof" ? 1 : hg::get_double(c.caller, "UserData"));
    // The lower bound is tested first: j is unsigned, so for 0 the index j - 1 would wrap to a
    // huge number.
    const bool has = j >= 1 && j <= m.size() && live(m[j - 1]);
    // Acts only where the checkbox and the actual state differ, so a repeated callback neither
    // creates a second mesh nor deletes a missing one.
    if (c.value == 1 && !has) createmeshonprism(c.hfig, c.ho, static_cast<int>(j));
    if (c.value == 0 && has) deleteobject(m[j - 1], c.hfig);
  }
  return true;
}

// A panel has at most one mesh here, the first entry of "mesh_handles". Creating does nothing
// while that mesh is live, and deleting clears the lists even if the handle is already dead.
bool panelmesh(const Context& c) {
  const std::vector<double> m = handlesof(c.key("mesh_handles"));
  const bool has = !m.empty() && live(m[0]);
  if (c.tag == "mesh_create") {
    if (!has) {
      if (c.itype == 12)
        createmeshonhpanel(c.hfig, c.ho);
      else
        createmeshonvpanel(c.hfig, c.ho);
    }
  } else if (c.tag == "mesh_delete") {
    if (has) deleteobject(m[0], c.hfig);
    c.store("mesh_handles", Value());
    c.store("mesh_names", Value());
  } else {
    // Reverses the side by changing the sign: 1 becomes -1, and the next call brings back 1.
    c.store("mesh_normal", Value(-c.num("mesh_normal")));
  }
  return true;
}

// "mesh_selection" is a cell table with one row per selected face, addressed column by column.
// With n rows, the colour of face i is at i - 1 + 3n and its mesh handle at i - 1 + 4n: for n =
// 60, face 1 has them at 180 and 240.
bool stlmeshes(const Context& c) {
  Value sel = c.key("mesh_selection");
  // A value that is not a cell gives n = 0, so the loops below do nothing and every face number is
  // out of range.
  const std::size_t n = sel.is_cell() ? sel.rows() : 0;
  auto meshof = [&](std::size_t i) {
    const Value& h = sel.cell_at(i + 4 * n);
    return h.isempty() ? NAN : h.scalar();
  };
  if (c.tag == "selection_color" || c.tag == "mesh_selection") {
    const auto i = static_cast<std::size_t>(hg::get_double(c.caller, "UserData"));
    if (i < 1 || i > n) return false;
    if (c.tag == "mesh_selection") {
      // One button serves as a toggle: a live mesh is deleted, otherwise one is created on that
      // face.
      if (live(meshof(i - 1)))
        deleteobject(meshof(i - 1), c.hfig);
      else
        createmeshonstlface(c.hfig, c.ho, static_cast<int>(i));
      return true;
    }
    const Value col = hg::uisetcolor(sel.cell_at(i - 1 + 3 * n), "Select STL face color");
    sel.set_cell(i - 1 + 3 * n, col);
    const hg::Handle ax3 = getappdata1(c.hfig, "axes3D").scalar();
    // The coloured patches in the 3D view carry their face number in UserData, so only those of
    // face i are repainted.
    for (const hg::Handle p : hg::findobj(ax3, {{"Tag", Value("stl_temp")}}))
      if (hg::get_double(p, "UserData") == static_cast<double>(i)) hg::set(p, "FaceColor", col);
    // `sel` is this function's own value; without storing it the new colour would be lost once the
    // function returns.
    c.store("mesh_selection", sel);
    return true;
  }
  if (c.tag == "mesh_none2") {
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += live(meshof(i)) ? 1 : 0;
    if (count == 0) return true;
    if (!asked(rt::sprintf("Delete %i meshes on STL faces?", {Value(static_cast<double>(count))}),
               "Delete meshes", "No"))
      return false;
    for (std::size_t i = 0; i < n; ++i)
      if (live(meshof(i))) deleteobject(meshof(i), c.hfig);
    return true;
  }
  // The table is read again for each face, because creating a mesh may have changed it since `sel`
  // was taken.
  for (std::size_t i = 0; i < n; ++i) {  // mesh_all2
    const Value now = c.key("mesh_selection");
    const Value& h = now.cell_at(i + 4 * n);
    if (h.isempty() || !live(h.scalar()))
      createmeshonstlface(c.hfig, c.ho, static_cast<int>(i + 1));
  }
  return true;
}

// Both questions come before the first change, so a refusal leaves the object, its meshes and its
// selection untouched. An object without a file name is not reloaded at all.
bool reloadstl(const Context& c) {
  if (c.key("file").isempty()) return false;
  const Value sel = c.key("mesh_selection");
  // Remembered now because the selection is cleared below, while the clean-up of controls and
  // patches still depends on it.
  const bool had = !sel.isempty();
  if (islinkedobject(c.ho) == 1) {
    if (!asked("STL has one or more linked maps. These maps will be deleted. Update anyway?",
               "Confirm update", "Cancel"))
      return false;
    const std::size_t n = sel.rows();
    for (std::size_t i = 0; i < n; ++i) {
      const Value& h = sel.cell_at(i + 4 * n);
      if (!h.isempty() && live(h.scalar())) deleteobject(h.scalar(), c.hfig);
    }
    c.store("mesh_selection", Value());
  } else if (had) {
    if (!asked("STL has one or more plane surfaces selected. These selections will be deleted. "
               "Update anyway?",
               "Confirm update", "Cancel"))
      return false;
    c.store("mesh_selection", Value());
  }
  // The dialog keeps the layout built for the old selection, so the controls of its faces are
  // disabled; `SetESO` ignores disabled controls. The patches drawn for the old faces leave the 3D
  // view as well.
  if (had) {
    for (const char* tag : {"selection_color", "mesh_selection", "mesh_all2", "mesh_none2"})
      for (const hg::Handle h : hg::findobj(c.dlg, {{"Tag", Value(tag)}}))
        hg::set(h, "Enable", "off");
    const hg::Handle ax3 = getappdata1(c.hfig, "axes3D").scalar();
    for (const hg::Handle p : hg::findobj(ax3, {{"Tag", Value("stl_temp")}})) hg::delete_object(p);
  }
  updateobjectstlfromfile(c.hfig, c.ho);
  return true;
}

// Esc closes the dialog. Characters 28 to 31, and F1 and F2, which are recognised by key name when
// no character comes with them, go on to the main window's keyboard function. Other keys do
// nothing.
void keypress(const Context& c) {
  const std::string cc = hg::get_string(c.dlg, "CurrentCharacter");
  const std::string ck = hg::get_string(c.dlg, "CurrentKey");
  if (cc == "\x1b") {
    EndESO();
  } else if (cc.size() == 1 && cc[0] >= 28 && cc[0] <= 31) {
    property_services().keyboardfunction(cc, ck, c.hfig);
  } else if (cc.empty() && (ck == "f1" || ck == "f2")) {
    property_services().keyboardfunction(cc, ck, c.hfig);
  }
}

// The action of one tag; false when the dialog is not to be refreshed.
bool act(Context& c) {
  const std::string& t = c.tag;
  if (t == "focus") {
    hg::camlookat(getappdata1(c.hfig, "axes3D").scalar(), {c.key("handle3D").scalar()});
    return false;
  }
  if (t == "name") return rename(c);
  if (t == "transparencyS") {
    c.store("transparency", Value(c.value));
    // The plan shape and its 3D counterpart are separate graphics objects, so both need the new
    // value.
    hg::set(c.ho, "FaceAlpha", c.value);
    hg::set(c.key("handle3D").scalar(), "FaceAlpha", c.value);
  } else if (t == "mapoptions") {
    property_services().setmapcomputationoptions(c.hfig);
  } else if (t == "meshsizeS") {
    c.store("size", Value(c.value));
    c.edit("size", Value(c.value));
  } else if (t == "meshsizeT") {
    const std::optional<std::string> typedtext = typed(c, rt::num2str(c.num("size")));
    if (!typedtext) return false;
    // The bounds depend on the object, so `typedlimits` has no entry for this tag. The typed size
    // is held to the same range that `sliderrange` gives for the object's smallest and largest
    // mesh size.
    const MeshSize m = computemeshsize(Value(c.ho));
    const SliderRange r = sliderrange(m.smin, m.smax);
    const std::optional<double> v = typednumber(*typedtext, r.min, r.max);
    if (!v || *v == c.num("size")) return false;
    c.edit("size", Value(*v));
  } else if (t == "evol") {
    c.store("ievol", Value(1 - c.num("ievol")));
  } else if (t == "eevol") {
    if (!c.key("eevol").isempty()) eevol(c.ho);
    return false;
  } else if (t == "updatemap") {
    const hg::Handle w = waitbar2(rt::sprintf("Updating map %s. Please wait ...", {c.key("nom")}),
                                  WaitStop::offered);
    std::vector<StopNotice> stops;  // said once the window is closed
    try {
      // Holds back the stop notices raised during the update, so that they can be shown after the
      // wait window is gone and not beneath it.
      HeldStops held;
      property_services().updatemap(c.ho);
      stops = held.take();
    } catch (...) {
      // Without this a failed update would leave the wait window on the screen. The handle is
      // tested because the window may already be closed.
      if (hg::ishandle(w)) hg::delete_object(w);
      throw;
    }
    if (hg::ishandle(w)) hg::delete_object(w);
    hg::drawnow();
    for (const StopNotice& n : stops) saystopped(n);
  } else if (t == "color") {
    return recolour(c, hg::uisetcolor(c.key("couleur"), "Set object color"));
  } else if (t == "pcolor") {
    return recolour(c, hg::get(c.caller, "BackgroundColor"));
  } else if (t == "altitude") {
    const std::optional<double> v = typednum(c, c.num("altitude"));
    if (!v) return false;
    c.edit("lift", Value(*v));
    // Only typed altitudes and heights are noted as used; picks from the quick menus, which offer
    // such values, are not.
    addtousedvalues(c.hfig, "elevation", *v);
  } else if (t == "preElevation") {
    const std::optional<double> v = labelnumber(c.caller, "");
    if (!v) return false;
    c.edit("lift", Value(*v));
  } else if (t == "preE0") {
    c.edit("lift", Value(0.0));
  } else if (t == "preE00") {
    const std::vector<double> Z = c.key("Z").to_doubles();
    if (Z.empty()) return false;
    // The height of the lowest vertex above the object's own base. With altitude 2 and a lowest Z
    // of 1.5 it is -0.5, so the object is lifted to 0.5 and its lowest vertex comes to rest at 0.
    const double zmin = *std::min_element(Z.begin(), Z.end()) - c.num("altitude");
    c.edit("lift", Value(-zmin));
  } else if (t == "height") {
    const std::optional<double> v = typednum(c, c.num("height"));
    if (!v) return false;
    c.edit("height", Value(*v));
    addtousedvalues(c.hfig, "height", *v);
  } else if (t == "preHeight" || t == "preSPH") {
    const std::optional<double> v = labelnumber(c.caller, t == "preSPH" ? " m" : "");
    if (!v) return false;
    c.edit("height", Value(*v));
  } else if (t == "width") {
    const std::optional<double> v = typednum(c, c.num("width"));
    if (!v) return false;
    c.edit("width", Value(*v));
  } else if (t == "preSPW") {
    const std::optional<double> v = labelnumber(c.caller, " m");
    if (!v) return false;
    c.edit("width", Value(*v));
  } else if (t == "azimuthS") {
    orientation(c, c.value);
  } else if (t.starts_with("preSPA")) {
    // The azimuth is part of the tag itself: "preSPA90" leaves "90" after its first six
    // characters.
    const std::optional<double> a = rt::firstfinite(t.substr(6));
    if (!a) return false;
    orientation(c, *a);
  } else if (t == "elevationS") {
    inclination(c, c.value);
  } else if (t == "preSPI") {
    const std::optional<double> v = labelnumber(c.caller, "°");
    if (!v) return false;
    inclination(c, *v);
  } else if (t == "retrait") {
    return offset(c);
  } else if (t == "show2D") {
    // Only noted here: the object stays visible in the plan while it is being edited, and `EndESO`
    // applies the choice when the dialog closes.
    c.store("visible2D", Value(c.value));
  } else if (t == "show3D") {
    c.store("visible3D", Value(c.value));
    hg::set(c.key("handle3D").scalar(), "Visible", c.value == 1 ? "on" : "off");
  } else if (t == "active") {
    c.store("active", Value(c.value));
    // An inactive object is outlined with dashes in the plan.
    hg::set(c.ho, "LineStyle", c.value == 1 ? "-" : "--");
  } else if (t == "mesh_none" || t == "mesh_all" || t == "mesh_roof" || t == "mesh_side") {
    return prismmeshes(c);
  } else if (t == "mesh_create" || t == "mesh_delete" || t == "mesh_flip_normal") {
    return panelmesh(c);
  } else if (t == "selection_color" || t == "mesh_selection" || t == "mesh_none2" ||
             t == "mesh_all2") {
    return stlmeshes(c);
  } else if (t == "update") {
    return reloadstl(c);
  } else if (t == "mapSP") {
    c.store("ismap", Value(c.value));
  } else if (t == "selection_scroll") {
    // Scrolling moves the lines of the dialog and changes nothing in the object, so no refresh
    // follows.
    scrollselectionlines(c.dlg, c.value);
    return false;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::optional<TypedLimits> typedlimits(std::string_view tag) {
  // These bounds hold for typed values only. The quick menu's "preE00" does not pass through them
  // and can set an altitude below 0.
  if (tag == "altitude") return TypedLimits{0, kInf};
  if (tag == "height") return TypedLimits{0.01, kInf};
  if (tag == "width") return TypedLimits{0.2, kInf};
  if (tag == "retrait") return TypedLimits{0, 0.1};
  return std::nullopt;
}

std::optional<double> typednumber(std::string_view text, double lo, double hi) {
  const std::optional<double> v = readtypednumber(text);
  if (!v) return std::nullopt;
  // Out-of-range input is pulled to the nearest bound and not rejected: 5 within [0, 0.1] gives
  // 0.1.
  return std::min(std::max(*v, lo), hi);
}

void SetESO() {
  const hg::Handle caller = hg::gcbo();
  if (!hg::ishandle(caller)) return;
  const hg::Handle dlg = hg::ancestor_figure(caller);
  // The rest relies on data that `InitESO` stored in the dialog, so a caller in any other figure
  // is turned away.
  if (!hg::ishandle(dlg) || hg::get_string(dlg, "Tag") != "EditSelectedObject") return;
  Context c{dlg,    getappdata1(dlg, "gnomara").scalar(),      NAN,
            caller, static_cast<int>(appnumber(dlg, "itype")), {}};
  // Read from the main window at each call, since the dialog itself keeps no handle of the object.
  c.ho = getappdata1(c.hfig, "SelectedObject").scalar();
  // The dialog's key presses use the same callback as its controls, with the figure as caller. No
  // refresh follows, as Esc may have deleted the dialog.
  if (rt::lower(hg::type_of(caller)) == "figure") {
    keypress(c);
    return;
  }
  c.tag = hg::get_string(caller, "Tag");
  if (hg::type_of(caller) == "uicontrol") {
    // A right click reaches a disabled read-out all the same: a locked value does nothing.
    if (hg::get_string(caller, "Enable") == "off") return;
    const Value v = hg::get(caller, "Value");
    c.value = v.isempty() ? 0 : v.scalar();
    // Hidden for a moment it loses the keyboard focus and keeps its Enable, which the typed
    // values test next: a locked read-out stays locked.
    hg::set(caller, {{"Visible", "off"}, {"Visible", "on"}});
  }
  bool changed = false;
  try {
    changed = act(c);
  } catch (const hg::WouldBlock&) {
    throw;
  } catch (const rt::RuntimeError& e) {
    // The edit operations check before they write: the object is as it was, and the user,
    // not only the console, learns why.
    errordialog(Value(e.what()), "Error");
    // A refresh is needed after a failure too: a slider or checkbox has already moved and must
    // show the record's value again.
    changed = true;
  }
  // The action may have closed the dialog, so its handle is tested before the refresh.
  if (changed && hg::ishandle(dlg)) UpdateButtonsESO(dlg);
}
}  // namespace gn
