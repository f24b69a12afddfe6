/*
 * Holds the drawing levels of the plan, lists the objects drawn in a window, finds free names for
 * new ones and tells whether an object is tied to a mesh. The lists are found through the axes
 * stored in the window's data and sorted by the tags of the children, so an object without a
 * listed tag does not appear. Names come from the PlanNames of the window; TakenNames also holds
 * the names it gives out until it is destroyed, so that several can be chosen before their objects
 * exist.
 */
#include "scene/objectkinds.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "scene/plannames.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

// Heights in the plan view: an image at 0 lies below objects at 300, and these below a selected
// object at 350. The order of the pairs is also the field order of the record that
// getdefaultvalue() builds.
const std::vector<std::pair<const char*, double>> kLevels{{"Hfond", -1000},
                                                          {"Himage", 0},
                                                          {"Hshadow", 270},
                                                          {"Hgrille", 500},
                                                          {"Htext", 800},
                                                          {"Haxes", 950},
                                                          {"HShadowCopy", 200},
                                                          {"Hmesh", 250},
                                                          {"Hobjects", 300},
                                                          {"Hgroups", 220},
                                                          {"HSelectedobject", 350},
                                                          {"Hcopieobjet", 400},
                                                          {"Hboussole", 900},
                                                          {"Hpointdevue", 1000},
                                                          {"Hcentrerotation", 1200},
                                                          {"Hpointdecontrole", 1300},
                                                          {"Hconstruction", 1500},
                                                          {"Hgluepoint", 2000}};

// The order of the kinds is the order of the resulting list, so moving an entry changes what
// callers receive first.
const std::vector<std::string> kList2d{"Hpanel", "Vpanel", "Prism", "STL",   "Spanel",
                                       "Hmesh",  "Vmesh",  "Smesh", "Image", "ValueAtPoint"};
const std::vector<std::string> kList3d{"Hpanel", "Vpanel", "Prism", "STL",  "Spanel",
                                       "Hmesh",  "Vmesh",  "Smesh", "Image"};
// Adds to the plan kinds the two companion tags, STLfrontier and ValueAtPointText, which
// listobjects2d() leaves out.
const std::vector<std::string> kListAll2d{
    "Hpanel", "Vpanel", "Prism", "STL",   "STLfrontier",  "Spanel",
    "Hmesh",  "Vmesh",  "Smesh", "Image", "ValueAtPoint", "ValueAtPointText"};

// The children of an axes of the kinds listed, kind by kind, each kind newest first. Each
// child's tag is read once, however many kinds are listed.
std::vector<hg::Handle> tagged(hg::Handle ax, const std::vector<std::string>& kinds) {
  std::vector<std::vector<hg::Handle>> bykind(kinds.size());
  // Children arrive newest first and keep that order in their group. With Prism B, Hpanel A, Prism
  // A as children, the result is Hpanel A, Prism B, Prism A.
  for (hg::Handle h : hg::allchild(ax)) {
    const auto kind = std::find(kinds.begin(), kinds.end(), hg::get_string(h, "Tag"));
    if (kind != kinds.end()) bykind[static_cast<std::size_t>(kind - kinds.begin())].push_back(h);
  }
  std::vector<hg::Handle> out;
  for (const std::vector<hg::Handle>& hs : bykind) out.insert(out.end(), hs.begin(), hs.end());
  return out;
}

rt::Value list_of(hg::Handle hfig, std::string_view axesKey,
                  const std::vector<std::string>& kinds) {
  const rt::Value ax = getappdata1(hfig, axesKey);
  // A window without live axes gives an empty value and not an error.
  if (!hg::ishandle(ax)) return rt::Value();
  return hg::handles_value(tagged(ax.scalar(), kinds));
}

// Pads to at least four digits: 7 gives base0007, and 10000 gives base10000 without being cut.
std::string numbered(const std::string& base, int k) {
  return base + rt::sprintf("%04i", {rt::Value(k)});
}

// The first free of base0001, base0002, ... (there are fewer names than objects: it ends).
std::string freenumbered(PlanNames& names, const std::string& base) {
  return names.firstfree(base + "%04i", [&](int k) { return numbered(base, k); },
                         std::numeric_limits<int>::max());
}

// A handle stored in a record that still names a live object.
bool live(const rt::Value& v) {
  // The order of the tests matters: scalar() is reached only for a numeric value that has an
  // element.
  return v.is_numeric() && !v.isempty() && hg::ishandle(v.scalar());
}

// One live handle is enough; deleted ones in the same list are passed over.
bool any_live(const rt::Value& handles) {
  if (!handles.is_numeric()) return false;
  for (double h : handles.to_doubles())
    if (hg::ishandle(h)) return true;
  return false;
}

}  // namespace

rt::Value getdefaultvalue() {
  rt::Value rec = rt::Value::structure();
  for (const auto& [name, level] : kLevels) rec.set_field(name, rt::Value(level));
  return rec;
}

// An unknown name gives an empty value, which planlevel() turns into an error for callers that
// need a number.
rt::Value getdefaultvalue(std::string_view name) {
  for (const auto& [n, level] : kLevels)
    if (name == n) return rt::Value(level);
  return rt::Value();
}

double planlevel(std::string_view name) {
  const rt::Value v = getdefaultvalue(name);
  if (v.isempty()) throw rt::RuntimeError("Unknown plan level " + std::string(name) + ".");
  return v.scalar();
}

rt::Value listobjects2d(hg::Handle hfig) {
  return list_of(hfig, "axes2D", kList2d);
}
rt::Value listobjects3d(hg::Handle hfig) {
  return list_of(hfig, "axes3D", kList3d);
}
rt::Value listallobjects2d(hg::Handle hfig) {
  return list_of(hfig, "axes2D", kListAll2d);
}
rt::Value listobjects2d() {
  return listobjects2d(hg::gcf());
}
rt::Value listobjects3d() {
  return listobjects3d(hg::gcf());
}
rt::Value listallobjects2d() {
  return listallobjects2d(hg::gcf());
}

// A newly made object becomes the newest of its axes, so each run is made backwards to restore its
// order. Records P1, P2, H1 are made as P2, P1, H1, and the lists then show P1 before P2 again.
void remakefrontfirst(const std::vector<rt::Value>& records,
                      const std::function<void(const rt::Value& record)>& make) {
  // A record that is no structure, or has no text as its type, counts as kind "", so neighbours of
  // that sort form one run.
  const auto kind = [](const rt::Value& r) {
    const rt::Value t = r.is_struct() ? r.field_or("type", rt::Value()) : rt::Value();
    return t.is_char() ? t.str() : std::string();
  };
  // Each run of records of one kind, from its last.
  for (std::size_t first = 0; first < records.size();) {
    std::size_t end = first + 1;
    while (end < records.size() && kind(records[end]) == kind(records[first])) ++end;
    // Counting from end down to first + 1 keeps the unsigned index from wrapping below 0 when the
    // run starts at record 0.
    for (std::size_t r = end; r > first; --r) make(records[r - 1]);
    first = end;
  }
}

// Uses the names of the plan if the window has them, and otherwise a private set that lives as
// long as this object. The axes handle is kept so that the destructor can tell whether the plan
// still exists.
TakenNames::TakenNames(hg::Handle hfig) : names_(PlanNames::of(hfig)) {
  if (names_) {
    ax_ = getappdata1(hfig, "axes2D").scalar();
  } else {
    own_ = std::make_unique<PlanNames>();
    names_ = own_.get();
  }
}

TakenNames::~TakenNames() {
  // The plan may have gone meanwhile (its names with it).
  if (own_ || !hg::ishandle(ax_)) return;
  for (const std::string& n : held_) names_->release(n);
}

// Holding the name at once makes the next search skip it: two calls of newname("Prism") in an
// empty plan give Prism0001 and Prism0002. An empty name is passed on without being held.
std::string TakenNames::take(std::string name) {
  if (!name.empty()) {
    names_->hold(name);
    held_.push_back(name);
  }
  return name;
}

std::string TakenNames::firstfree(const std::string& series,
                                  const std::function<std::string(int)>& name, int last) {
  return take(names_->firstfree(series, name, last));
}

std::string TakenNames::newname(const std::string& base) {
  return take(freenumbered(*names_, base));
}

// The name is not held here, so create the object before asking for another name. A window without
// plan names gets number 1.
std::string newname(hg::Handle hfig, const std::string& base) {
  PlanNames* names = PlanNames::of(hfig);
  return names ? freenumbered(*names, base) : numbered(base, 1);
}

// The third argument only selects this form, which tries the base itself without a number and
// gives an empty value if it is taken.
rt::Value newname(hg::Handle hfig, const std::string& base, const rt::Value& /*keep*/) {
  const PlanNames* names = PlanNames::of(hfig);
  if (names && names->taken(base)) return rt::Value();
  return rt::Value(base);
}

double islinkedobject(hg::Handle ho) {
  const std::string type = getappdata1(ho, "type").str();
  if (type == "Hpanel" || type == "Vpanel" || type == "Prism")
    return any_live(getappdata1(ho, "mesh_handles")) ? 1 : 0;
  if (type == "STL") {
    const rt::Value sel = getappdata1(ho, "mesh_selection");
    if (!sel.is_cell() || sel.cols() < 5) return 0;
    // Cells are stored column by column, so the fifth column starts at 4 * rows: with 3 rows, its
    // handles are cells 12 to 14.
    for (std::size_t i = 0; i < sel.rows(); ++i)
      if (live(sel.cell_at(i + 4 * sel.rows()))) return 1;
    return 0;
  }
  // These meshes count as linked while the object named by their hreal key is alive; an Smesh
  // counts as linked without such a check.
  if (type == "Hmesh" || type == "Vmesh") return live(getappdata1(ho, "hreal")) ? 1 : 0;
  if (type == "Smesh") return 1;
  return 0;
}

}  // namespace gn
