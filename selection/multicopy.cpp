/*
 * Applies copy settings to plan objects, either changing the objects themselves or building a
 * chain of copies from them. Settings pass between records, typed text and CopyOperation through
 * two tables, one of field names and one of limits. copystep does the arithmetic on a bare point,
 * while applycopies reaches the same geometry by driving the edit operations of the selection
 * services, so a change to one needs the same change in the other. The refreshes are held back
 * during the edits and run once the holds are released.
 */
#include "selection/multicopy.hpp"

#include <algorithm>
#include <cmath>

#include "config/texthelpers.hpp"
#include "maps/masks.hpp"
#include "objectedit/objectselection.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/generators.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"
#include "scene/plannames.hpp"
#include "scene/sceneevents.hpp"
#include "scene/scenetriangles.hpp"
#include "selection/listselection.hpp"
#include "ui/appdata.hpp"
#include "ui/progresswindows.hpp"

namespace gn {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Field {
  const char* name;
  double CopyOperation::*member;
};
// Reading, writing and typed entry all look fields up here, so a new setting is lost from records
// until it is listed.
const std::array<Field, 9> kFields = {{{"nbcopy", &CopyOperation::nbcopy},
                                       {"translation", &CopyOperation::translation},
                                       {"dx", &CopyOperation::dx},
                                       {"dy", &CopyOperation::dy},
                                       {"dz", &CopyOperation::dz},
                                       {"rotation", &CopyOperation::rotation},
                                       {"alpha", &CopyOperation::alpha},
                                       {"xrot", &CopyOperation::xrot},
                                       {"yrot", &CopyOperation::yrot}}};

struct Range {
  const char* tag;
  double lo, hi;
  bool whole;
};
// The two switches, translation and rotation, have no range, which is why copyentry refuses them.
const std::array<Range, 7> kRanges = {{{"nbcopy", 0, 100, true},
                                       {"dx", -100, 100, false},
                                       {"dy", -100, 100, false},
                                       {"dz", -100, 100, false},
                                       {"alpha", -3600, 3600, false},
                                       {"xrot", -100, 100, false},
                                       {"yrot", -100, 100, false}}};

double& fieldof(CopyOperation& op, const std::string& tag) {
  for (const Field& f : kFields)
    if (tag == f.name) return op.*f.member;
  throw rt::RuntimeError("copy settings: no field " + tag);
}

// The turn of the step as the row-vector matrix of the edit operation "rotate".
rt::Value turnmatrix(double alpha) {
  // With row vectors the positive sine stands top right: 90 degrees gives {0, 1}, {-1, 0}, which
  // takes (10, 0) to (0, 10), the same turn as in copystep.
  const double a = alpha * kPi / 180, c = std::cos(a), s = std::sin(a);
  return rt::Matrix({{c, s}, {-s, c}}).to_value();
}

// One step on an object through the edit operations, as a user would make it: the object
// selected, moved, lifted, turned about the rotation centre, and left. The edit operations
// leave the scene triangle set to the selection; while a drawing tool runs, which refuses the
// selection, the object's triangles leave the set and come back here.
void editstep(hg::Handle hfig, hg::Handle hs, const CopyOperation& op) {
  const SelectionServices& S = selection_services();
  S.setmodeobject(hs, hfig);
  const bool refused = hg::getappdata(hfig, "SelectedObject") != rt::Value(hs);
  if (refused) takeoutofscene(hfig, hs);
  if (op.translation == 1) {
    if (op.dx != 0 || op.dy != 0)
      S.updateselectedobject(hs, "move", rt::Value::row({op.dx, op.dy}), hfig);
    if (op.dz != 0) {
      const rt::Value alt = hg::getappdata(hs, "altitude");
      // The lift takes the new altitude, not the difference: altitude 3 with dz 2 passes 5. A
      // missing or non-numeric altitude counts as 0.
      const double z0 = alt.numel() > 0 && alt.is_numeric() ? alt.scalar() : 0.0;
      S.updateselectedobject(hs, "lift", rt::Value(z0 + op.dz), hfig);
    }
  }
  if (op.rotation == 1 && op.alpha != 0) {
    // The copy's centre is lent to the object for this one edit and its own centre is set again
    // afterwards. The angle in "alpha" is meant to stay changed, so it adds up along a chain of
    // copies.
    const rt::Value c0 = hg::getappdata(hs, "centreRotation");
    const rt::Value a0 = hg::getappdata(hs, "alpha");
    const double alpha0 = a0.numel() > 0 && a0.is_numeric() ? a0.scalar() : 0.0;
    hg::setappdata(hs, "alpha", rt::Value(alpha0 + op.alpha));
    hg::setappdata(hs, "centreRotation", rt::Value::row({op.xrot, op.yrot}));
    S.updateselectedobject(hs, "rotate", turnmatrix(op.alpha), hfig);
    hg::setappdata(hs, "centreRotation", c0);
  }
  S.unselectobject(hfig);
  if (refused) putbackinscene(hfig, hs);
}

// The new object of a record, by the creator of its kind; NaN for a kind without one.
hg::Handle createfromrecord(hg::Handle hfig, const std::string& type, const rt::Value& record,
                            const std::string& name) {
  if (!createobject(hfig, type, record)) return std::nan("");
  // Found by its name among the plan's, not by a reading of every object of the plan.
  const rt::Value named(name);
  if (PlanNames* names = PlanNames::of(hfig))
    for (hg::Handle h : names->bearers(name))
      if (hg::get_string(h, "Tag") == type && hg::getappdata(h, "nom") == named) return h;
  return std::nan("");
}

std::string textof(const rt::Value& v) {
  return v.is_char() ? v.str() : std::string();
}

}  // namespace

CopyOperation copyoperation(const rt::Value& record) {
  CopyOperation op;
  if (!record.is_struct()) return op;
  for (const Field& f : kFields)
    if (record.has_field(f.name)) {
      const rt::Value& v = record.field(f.name);
      if (v.is_numeric() && v.numel() > 0 && std::isfinite(v.scalar())) op.*f.member = v.scalar();
    }
  return op;
}

rt::Value copyrecord(const CopyOperation& op) {
  rt::Value r = rt::Value::structure();
  for (const Field& f : kFields) r.set_field(f.name, rt::Value(op.*f.member));
  return r;
}

bool copyentry(CopyOperation& op, const std::string& tag, const std::string& text) {
  const auto range =
      std::find_if(kRanges.begin(), kRanges.end(), [&](const Range& r) { return tag == r.tag; });
  if (range == kRanges.end()) return false;
  const std::optional<double> v = readtypednumber(text);
  if (!v) return false;
  // Both limits of nbcopy are whole numbers, so rounding after the clamp cannot leave the range.
  double x = std::clamp(*v, range->lo, range->hi);
  if (range->whole) x = std::round(x);
  fieldof(op, tag) = x;
  return true;
}

std::array<double, 3> copystep(const CopyOperation& op, std::array<double, 3> p) {
  // The turn acts on the moved point: with dx 10, dy 0 and 90 degrees about the origin, (0, 0, 0)
  // goes to (10, 0, 0) and then to (0, 10, 0).
  if (op.translation == 1) p = {p[0] + op.dx, p[1] + op.dy, p[2] + op.dz};
  if (op.rotation == 1) {
    const double a = op.alpha * kPi / 180, c = std::cos(a), s = std::sin(a);
    const double x = p[0] - op.xrot, y = p[1] - op.yrot;
    p = {op.xrot + x * c - y * s, op.yrot + x * s + y * c, p[2]};
  }
  return p;
}

std::vector<hg::Handle> applycopies(hg::Handle hfig, const std::vector<hg::Handle>& objects,
                                    const CopyOperation& op) {
  const SelectionServices& S = selection_services();
  // The selection is dropped even when the settings then turn out to ask for nothing.
  if (!getappdata1(hfig, "SelectedObject").isempty()) S.unselectobject(hfig);
  std::vector<hg::Handle> made;
  if (op.translation != 1 && op.rotation != 1) return made;
  ScopedWaitWindow wait("Updating model. Please wait ...");
  {
    // These holds end with the inner block, before the refreshes below, and also when an edit
    // throws.
    const UpdatesHeld quiet(hfig);
    const Held3d fit(hfig);
    TakenNames names(hfig);
    for (hg::Handle hs : objects) {
      if (!hg::ishandle(hs)) continue;
      if (op.nbcopy == 0) {
        editstep(hfig, hs, op);
        continue;
      }
      const std::string type = textof(hg::getappdata(hs, "type"));
      const std::string name0 = textof(hg::getappdata(hs, "nom"));
      hg::Handle from = hs;
      // Each copy starts from the one before and takes a single step, so dx 5 gives offsets 5, 10
      // and 15. The name is still built from the source's name0, which gives Copy0002OfTower and
      // not a name derived from the first copy.
      for (int k = 0; k < static_cast<int>(op.nbcopy); ++k) {
        rt::Value record = hg::getappdata(from);
        if (type == "Spanel")
          for (const char* key : {"cdata", "cdata1", "cdata2"}) record.set_field(key, rt::Value());
        const std::string name = copyname(names, name0, type);
        record.set_field("nom", rt::Value(name));
        const hg::Handle h = createfromrecord(hfig, type, record, name);
        // Without a new object there is nothing to continue the chain from, so this source gets no
        // further copies; the next source is still handled.
        if (!hg::ishandle(h)) break;
        editstep(hfig, h, op);
        made.push_back(h);
        from = h;
      }
    }
  }
  S.updatemesh0(hfig, "");
  S.updatemasks(hfig, "exact");
  S.updateshadows(hfig, "");
  // With nbcopy 0 no object was added, so the menu is left alone.
  if (op.nbcopy != 0) S.updateobjectsmenu(hfig);
  return made;
}

}  // namespace gn
