/*
 * Rebuilds the two-way ties between meshes and real objects by comparing names. relinkmeshes first
 * indexes the meshes of the axes in a MeshNames, then passes it to relinkobject for panels and
 * prisms and to relinkstl for STL models. Both write the found handle into the object's list and
 * the object into the mesh's hreal, and both add failed names to one shared list that is returned.
 * The index must be complete before the first lookup, since a later duplicate makes a name
 * ambiguous.
 */
#include "results/realmeshlinks.hpp"

#include <cmath>
#include <map>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

// Names compare as equal texts, trailing blanks not significant.
std::string namekey(const rt::Value& v) {
  // A value that is not text gives the empty key.
  return v.is_char() ? rt::deblank(v.str()) : std::string();
}

// The meshes of the plan by name; a name several meshes bear answers none of them.
class MeshNames {
 public:
  explicit MeshNames(hg::Handle ax) {
    for (const char* tag : {"Hmesh", "Vmesh", "Smesh"})
      for (hg::Handle h : hg::findobj(ax, {{"Tag", rt::Value(tag)}})) {
        auto [it, added] = byname_.emplace(namekey(getappdata1(h, "nom")), h);
        // The name stays in the map with NaN as its handle, so a third mesh of that name is still
        // seen as a duplicate.
        if (!added) it->second = std::nan("");
        // Duplicates count too: a scene whose meshes all share one name is not empty, and its ties
        // are dropped rather than left alone.
        ++count_;
      }
  }
  bool empty() const { return count_ == 0; }
  // The one mesh named `name`, NaN when none or several are.
  hg::Handle find(const rt::Value& name) const {
    // Without this test a missing name would become the empty key and could match a mesh that has
    // no text as its name.
    if (!name.is_char()) return std::nan("");
    const auto it = byname_.find(namekey(name));
    return it == byname_.end() ? std::nan("") : it->second;
  }

 private:
  std::map<std::string, hg::Handle> byname_;
  std::size_t count_ = 0;
};

bool isnanentry(const rt::Value& v) {
  return v.is_numeric() && v.numel() == 1 && std::isnan(v.scalar());
}

std::string objectname(hg::Handle h) {
  return namekey(getappdata1(h, "nom"));
}

void relinkobject(hg::Handle h, const MeshNames& meshes, std::vector<UnmadeTie>& unmade) {
  rt::Value handles = getappdata1(h, "mesh_handles");
  if (handles.isempty()) return;
  rt::Value names = getappdata1(h, "mesh_names");
  int linked = 0;
  for (std::size_t j = 0; j < handles.numel(); ++j) {
    // NaN is a slot that never had a mesh, so it is neither looked up nor reported.
    if (std::isnan(handles[j])) continue;
    // A list of names shorter than the handles gives an empty name, which find answers with NaN.
    const rt::Value name =
        names.is_cell() && j < names.numel() ? names.cell_at(j) : rt::Value();
    const hg::Handle m = meshes.find(name);
    if (!std::isnan(m)) {
      handles.set(j, m);
      hg::setappdata(m, "hreal", rt::Value(h));
      ++linked;
      continue;
    }
    handles.set(j, std::nan(""));
    unmade.push_back({objectname(h), namekey(name)});
    if (names.is_cell() && j < names.numel()) names.set_cell(j, rt::Value());
  }
  // With no tie left both lists are emptied, so a later run stops at the isempty test above.
  if (linked == 0) {
    handles = rt::Value();
    names = rt::Value();
  }
  hg::setappdata(h, "mesh_handles", handles);
  hg::setappdata(h, "mesh_names", names);
}

void relinkstl(hg::Handle h, const MeshNames& meshes, std::vector<UnmadeTie>& unmade) {
  rt::Value sel = getappdata1(h, "mesh_selection");
  if (sel.isempty() || !sel.is_cell() || sel.cols() < 5) return;
  const std::size_t n = sel.rows();
  for (std::size_t r = 0; r < n; ++r) {
    // A row without a mesh is skipped; an empty cell is not NaN and is looked up.
    if (isnanentry(sel.cell_at(r + 4 * n))) continue;
    // The mesh name is derived from the group name in column 1: "roof" looks for "roof_mesh".
    const std::string name = namekey(sel.cell_at(r)) + "_mesh";
    const hg::Handle m = meshes.find(rt::Value(name));
    // Stored even when NaN, so a failed row is skipped next time while its group stays in the
    // selection.
    sel.set_cell(r + 4 * n, rt::Value(m));
    if (!std::isnan(m))
      hg::setappdata(m, "hreal", rt::Value(h));
    else
      unmade.push_back({objectname(h), name});
  }
  hg::setappdata(h, "mesh_selection", sel);
}

}  // namespace

std::vector<UnmadeTie> relinkmeshes(hg::Handle ax) {
  std::vector<UnmadeTie> unmade;
  const MeshNames meshes(ax);
  // Leaves before the lists are touched; otherwise each entry would fail and be erased.
  if (meshes.empty()) return unmade;
  for (const char* tag : {"Hpanel", "Vpanel", "Prism"})
    for (hg::Handle h : hg::findobj(ax, {{"Tag", rt::Value(tag)}}))
      relinkobject(h, meshes, unmade);
  for (hg::Handle h : hg::findobj(ax, {{"Tag", rt::Value("STL")}})) relinkstl(h, meshes, unmade);
  return unmade;
}

std::vector<UnmadeTie> updaterealmeshes(hg::Handle hfig) {
  return relinkmeshes(appnumber(hfig, "axes2D"));
}

}  // namespace gn
