// The names the objects of a main window's plan view bear, kept in step with every change of
// the plan's children (made, renamed, retagged, moved, deleted, a model opened), so that a
// free name is found without reading every object. A name is borne by a child of the plan
// axes tagged with a named kind whose UserData is its name.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

class PlanNames {
 public:
  // The names of the plan view (axes2D) of window hfig; nullptr when it has none.
  static PlanNames* of(hg::Handle hfig);

  bool taken(const std::string& name) const { return count_.contains(name); }
  // The first name(k), k = 1 .. last, that is free (neither borne nor held); "" when none is.
  // `series` names the series: the names of one series differ from those of any other, and
  // a series is always asked with the same `name` and `last`.
  std::string firstfree(const std::string& series, const std::function<std::string(int)>& name,
                        int last);
  // A name held as taken though no object bears it yet, and let go.
  void hold(const std::string& name) { add(name); }
  void release(const std::string& name) { remove(name); }
  // The names borne, sorted, one per bearer (names held are not listed).
  std::vector<std::string> borne() const;
  // The objects bearing `name`, the last to take it first.
  std::vector<hg::Handle> bearers(const std::string& name) const;

  // Kept in step by the watch of the plan's children (plannames.cpp).
  void bear(hg::Handle h, std::string name);
  void unbear(hg::Handle h);

 private:
  void add(const std::string& name);
  void remove(const std::string& name);

  // A series' numbers below `front` are all taken but those in `freed`.
  struct Series {
    int front = 1;
    std::set<int> freed;
  };
  std::unordered_map<std::string, int> count_;  // bearers and holds of each name
  std::unordered_map<hg::Handle, std::string> bearers_;
  std::unordered_map<std::string, std::vector<hg::Handle>> byname_;  // in the order they took it
  std::unordered_map<std::string, Series> series_;
  std::unordered_map<std::string, std::pair<Series*, int>> passed_;  // a front went past it
};

}  // namespace gn
