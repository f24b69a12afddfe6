// What every scene object shares: the kind names, the plan levels, the lists of objects of a
// main window, the naming of new objects and the test for objects tied to measuring meshes.
// An object is a plan patch in the main window's `axes2D` (its application data are the
// object record) linked to a 3D patch in `axes3D`.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Level of a plan layer ("Hobjects" -> 300); [] for an unknown name.
rt::Value getdefaultvalue(std::string_view name);
// The record of all 18 plan levels, in their order.
rt::Value getdefaultvalue();
// The level of a plan layer as a number; rt::RuntimeError for an unknown name.
double planlevel(std::string_view name);

// Objects of the main window, kind by kind (within a kind as the axes list their children);
// [] when there is none. Without an argument the current figure is the main window.
rt::Value listobjects2d(hg::Handle hfig);
rt::Value listobjects3d(hg::Handle hfig);
rt::Value listallobjects2d(hg::Handle hfig);
rt::Value listobjects2d();
rt::Value listobjects3d();
rt::Value listallobjects2d();

// Objects made again from records listed as listobjects2d lists them and a model file stores
// them: kind by kind, each kind front first. Each object made is put in front of those made
// before, so each kind's records are made from its last: its first ends in front, and the
// plan shows the objects of a kind in their order. The kinds are made in the order listed, as
// before (later kinds in front: the prisms drawn on a ground panel stay over it).
void remakefrontfirst(const std::vector<rt::Value>& records,
                      const std::function<void(const rt::Value& record)>& make);

// The first of base0001, base0002, ... that no object of the plan view bears. Past base9999
// the count goes on (base10000, base10001, ...) until a free name is found.
std::string newname(hg::Handle hfig, const std::string& base);

class PlanNames;

// Names given out for many objects named in a row (copies): a name given out is held as
// taken until this ends, whether or not an object bears it by then.
class TakenNames {
 public:
  explicit TakenNames(hg::Handle hfig);
  ~TakenNames();
  TakenNames(const TakenNames&) = delete;
  TakenNames& operator=(const TakenNames&) = delete;
  // newname's name, taken.
  std::string newname(const std::string& base);
  // The first name(k), k = 1 .. last, that is free, taken; "" when none is. `series` names
  // the series (the names of one series must differ from those of any other).
  std::string firstfree(const std::string& series, const std::function<std::string(int)>& name,
                        int last);

 private:
  std::string take(std::string name);
  PlanNames* names_;
  std::unique_ptr<PlanNames> own_;  // a window without a plan view: names of its own
  hg::Handle ax_ = 0;
  std::vector<std::string> held_;
};
// With the "check" form: base itself when no object bears it, else [].
rt::Value newname(hg::Handle hfig, const std::string& base, const rt::Value& keep);

// 1 when the object of plan patch ho is tied to a measuring mesh, else 0.
double islinkedobject(hg::Handle ho);

}  // namespace gn
