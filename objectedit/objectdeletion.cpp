#include "objectedit/objectdeletion.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "objectedit/editservices.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

using rt::Value;

bool live(const Value& h) {
  return !h.isempty() && h.is_numeric() && hg::ishandle(h.scalar());
}

bool oneof(const std::string& k, std::initializer_list<const char*> kinds) {
  for (const char* x : kinds)
    if (k == x) return true;
  return false;
}

// A mesh on a panel or prism leaves an empty slot in the carrier's lists, which keep their
// length so that the other meshes keep their places.
void freeslot(hg::Handle ho) {
  const Value hreal = hg::getappdata(ho, "hreal");
  if (!live(hreal)) return;
  const hg::Handle carrier = hreal.scalar();
  const Value type = hg::getappdata(carrier, "type");
  if (!type.is_char() || !oneof(type.str(), {"Hpanel", "Vpanel", "Prism"})) return;
  Value handles = hg::getappdata(carrier, "mesh_handles");
  Value names = hg::getappdata(carrier, "mesh_names");
  if (handles.isempty()) return;
  std::vector<double> h = handles.to_doubles();
  for (std::size_t i = 0; i < h.size(); ++i) {
    if (h[i] != ho) continue;
    h[i] = NAN;
    if (names.is_cell() && i < names.numel()) names.set_cell(i, Value::empty_string());
  }
  hg::setappdata(carrier, "mesh_handles", Value::matrix(handles.rows(), handles.cols(), h));
  hg::setappdata(carrier, "mesh_names", names);
}

// A surface mesh frees its cell in the STL model's face selections.
void freeselection(hg::Handle ho) {
  const Value hreal = hg::getappdata(ho, "hreal");
  if (!live(hreal)) return;
  const hg::Handle carrier = hreal.scalar();
  Value sel = hg::getappdata(carrier, "mesh_selection");
  const auto row = static_cast<std::size_t>(appnumber(ho, "ireal")) - 1;
  if (!sel.is_cell() || row >= sel.rows()) return;
  sel.set_cell(row + 4 * sel.rows(), Value(NAN));
  hg::setappdata(carrier, "mesh_selection", sel);
}

// What a deletion changed, for the refreshes that follow it.
struct Removal {
  bool selected = false;  // the selected object went (its triangles were not in the set)
  hg::Handle ho = NAN;    // the selected object that went
  bool any = false;       // anything went
  std::vector<hg::Handle> triangles;  // the objects of the scene triangle set that went

  bool scene() const { return !triangles.empty(); }
  void add(const Removal& r) {
    if (r.selected) selected = true, ho = r.ho;
    any = any || r.any;
    triangles.insert(triangles.end(), r.triangles.begin(), r.triangles.end());
  }
};

// Deletes ho and the measuring meshes it carries; what follows from it for the whole scene
// (the triangle set, the drag outlines, the refreshes) is left to `finish`, once per batch.
Removal detach(hg::Handle ho, hg::Handle hfig, bool ask, bool thesel) {
  if (std::isnan(ho) || !hg::ishandle(ho)) return {};
  const std::string kind = getappdata1(ho, "type").str();
  if (ask) {
    const std::string q = "Delete object " + getappdata1(ho, "nom").str() + "?";
    if (rt::lower(questiondialog(Value(q), "Delete", {"Yes", "No"}, "Yes")) != "yes") return {};
  }
  Removal out;
  out.any = true;
  const Value sel = hg::getappdata(hfig, "SelectedObject");
  const bool bycompare = !thesel && !sel.isempty() && sel.scalar() == ho;
  if (thesel || bycompare) {
    hg::setappdata(hfig, "SelectedObject", Value());
    clearselectionmarks(hfig);
    hg::set(hfig, "Pointer", "arrow");
  }
  const Value h3 = hg::getappdata(ho, "handle3D");
  if (kind == "STL") {
    const Value fr = hg::getappdata(ho, "handleFR");
    if (live(fr)) hg::delete_object(fr.scalar());
  }
  if (oneof(kind, {"Hpanel", "Vpanel", "Prism"})) {
    const Value meshes = hg::getappdata(ho, "mesh_handles");
    for (std::size_t i = 0; i < meshes.numel(); ++i)
      if (!std::isnan(meshes[i]) && hg::ishandle(meshes[i]))
        out.add(detach(meshes[i], hfig, false, false));
  } else if (kind == "Hmesh" || kind == "Vmesh") {
    freeslot(ho);
  } else if (kind == "Smesh") {
    freeselection(ho);
  }
  const bool real = oneof(kind, {"STL", "Spanel", "Hpanel", "Vpanel", "Prism"});
  hg::delete_object(ho);
  if (live(h3)) hg::delete_object(h3.scalar());
  if (real && bycompare) out.selected = true, out.ho = ho;
  else if (real) out.triangles.push_back(ho);
  return out;
}

// After deletions: their triangles out of the set and the drag outlines gone, in one pass
// each; then the scene's refreshes once, the objects menu once.
void finish(hg::Handle hfig, const Removal& r) {
  if (!r.any) return;
  removetriangles(hfig, r.triangles);
  const hg::Handle ax = getappdata1(hfig, "axes2D").scalar();
  deletemarks(ax, "shadowcopy");
  const EditServices& s = edit_services();
  if (r.scene()) s.updatemesh0(hfig);
  if (r.scene() || r.selected) {
    s.updateshadows(hfig);
    s.updatemasks(hfig, "exact", r.scene() ? NAN : r.ho);
  }
  s.updateobjectsmenu(hfig);
  hg::setappdata(hfig, "SaveStatus", Value(0.0));
}

}  // namespace

void deleteobject(hg::Handle ho, hg::Handle hfig) {
  const hg::Handle f = std::abs(hfig);
  finish(f, detach(ho, f, hfig < 0, false));
}

void deleteobjects(const std::vector<hg::Handle>& objects, hg::Handle hfig) {
  Removal all;
  for (hg::Handle ho : objects) all.add(detach(ho, hfig, false, false));
  finish(hfig, all);
}

void deleteobject() {
  const hg::Handle hfig = hg::gcf();
  const Value sel = hg::getappdata(hfig, "SelectedObject");
  if (sel.isempty()) return;
  finish(hfig, detach(sel.scalar(), hfig, true, true));
}

}  // namespace gn
