/*
 * Keeps, for each plan axes asked about, an index of the names its objects bear, and finds the
 * lowest free number of a series without rescanning. Watch turns child events into bear and
 * unbear; these and the holds meet in add and remove, which count the users of a name. When a
 * count leaves or reaches zero, passed_ leads to the series whose search already went past that
 * name, and its freed set is corrected. firstfree reserves nothing, so it repeats its answer until
 * that name is borne or held.
 */
#include "scene/plannames.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string_view>

#include "platform/graphics/childwatch.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

constexpr std::array<std::string_view, 9> kNamedKinds{"Hpanel", "Vpanel", "Prism", "Hmesh", "Vmesh",
                                                      "Smesh",  "Image",  "STL",   "Spanel"};

// The name child h bears: its UserData when it is tagged with a named kind.
bool bornename(hg::Handle h, std::string& name) {
  const std::string tag = hg::get_string(h, "Tag");
  if (std::find(kNamedKinds.begin(), kNamedKinds.end(), tag) == kNamedKinds.end()) return false;
  const rt::Value u = hg::get(h, "UserData");
  if (!u.is_char()) return false;
  name = u.str();
  return true;
}

// The names of every plan axes asked about, each kept from when it was first asked.
class Watch : public hg::ChildWatch {
 public:
  PlanNames& of(hg::Handle ax) {
    return *keptfor(names_, ax, [] { return std::make_unique<PlanNames>(); });
  }

 private:
  void joined(hg::Handle ax, hg::Handle h) override {
    std::string name;
    if (bornename(h, name)) names_.at(ax)->bear(h, std::move(name));
  }
  void left(hg::Handle ax, hg::Handle h) override { names_.at(ax)->unbear(h); }
  void childchanged(hg::Handle ax, hg::Handle h, std::string_view property) override {
    if (property != "Tag" && property != "UserData") return;
    // The old name is found by handle, as the changed property may no longer tell it; joined then
    // reads both properties afresh and bears nothing if the tag is no longer a named kind.
    left(ax, h);
    joined(ax, h);
  }
  void gone(hg::Handle ax) override { names_.erase(ax); }

  std::map<hg::Handle, std::unique_ptr<PlanNames>> names_;
};

}  // namespace

PlanNames* PlanNames::of(hg::Handle hfig) {
  static Watch watch;
  const rt::Value ax = getappdata1(hfig, "axes2D");
  if (!hg::ishandle(ax)) return nullptr;
  return &watch.of(ax.scalar());
}

std::string PlanNames::firstfree(const std::string& series,
                                 const std::function<std::string(int)>& name, int last) {
  Series& s = series_[series];
  if (!s.freed.empty()) return name(*s.freed.begin());
  for (; s.front <= last; ++s.front) {
    std::string n = name(s.front);
    if (!taken(n)) return n;
    // With numbers 1 and 2 taken, both are recorded here, front stops at 3 and name(3) is
    // returned; if 1 is then let go it enters freed and is given out next. The Series pointer
    // stays valid because unordered_map does not move its elements and series_ entries are not
    // erased.
    passed_.emplace(std::move(n), std::make_pair(&s, s.front));
  }
  return {};
}

std::vector<std::string> PlanNames::borne() const {
  std::vector<std::string> out;
  out.reserve(bearers_.size());
  for (const auto& [h, name] : bearers_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<hg::Handle> PlanNames::bearers(const std::string& name) const {
  const auto it = byname_.find(name);
  if (it == byname_.end()) return {};
  return {it->second.rbegin(), it->second.rend()};
}

void PlanNames::bear(hg::Handle h, std::string name) {
  // Dropping any earlier name first keeps each object to one name, so a rename cannot leave the
  // old count behind.
  unbear(h);
  add(name);
  byname_[name].push_back(h);
  bearers_.emplace(h, std::move(name));
}

void PlanNames::unbear(hg::Handle h) {
  const auto it = bearers_.find(h);
  if (it == bearers_.end()) return;
  // The name is read through the bearers_ entry down to the byname_ lookup, so that entry is
  // erased last.
  remove(it->second);
  const auto b = byname_.find(it->second);
  std::erase(b->second, h);
  if (b->second.empty()) byname_.erase(b);
  bearers_.erase(it);
}

void PlanNames::add(const std::string& name) {
  if (count_[name]++ > 0) return;
  if (const auto p = passed_.find(name); p != passed_.end())
    p->second.first->freed.erase(p->second.second);
}

void PlanNames::remove(const std::string& name) {
  const auto it = count_.find(name);
  // Other bearers or holds keep the name taken: with two objects of one name, deleting one frees
  // nothing.
  if (it == count_.end() || --it->second > 0) return;
  count_.erase(it);
  if (const auto p = passed_.find(name); p != passed_.end())
    p->second.first->freed.insert(p->second.second);
}

}  // namespace gn
