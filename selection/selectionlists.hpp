// The two lists of the "Select objects" window as plain data: the listed objects' names and
// kinds, which are selected, which kinds are offered and the name filter. Objects are named
// by their position in the listing; every list action acts on positions.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "scene/scenetriangles.hpp"

namespace gn {

// The kinds of the window's toggles, in their order.
inline constexpr std::array<const char*, 9> kListKinds = {
    "Hpanel", "Vpanel", "Prism", "STL", "Spanel", "Hmesh", "Vmesh", "Smesh", "Image"};

// The kinds with a plain colour that can be meshed; the kinds drawn without a plain colour.
// (The kinds of the scene triangle set: isrealkind, scene/scenetriangles.hpp.)
bool issolidkind(std::string_view kind);
bool isuncolouredkind(std::string_view kind);

struct SelectionList {
  std::vector<std::string> names, types;
  std::vector<int> isel;                               // 1: selected
  std::array<int, 9> kind{1, 1, 1, 1, 1, 1, 1, 1, 1};  // 1: offered when present
  std::array<int, 9> istype{};                         // 1: some listed object has that kind
  std::string filter;

  // istype from the kinds; nothing selected.
  SelectionList(std::vector<std::string> names, std::vector<std::string> types);
  SelectionList() = default;

  // Whether the toggle of a kind is on and some object has it.
  bool offered(std::string_view kind) const;
  // Positions of the available list: not selected, kind offered, name passing the filter.
  std::vector<std::size_t> available() const;
  // Positions of the selected list, whatever the toggles and the filter.
  std::vector<std::size_t> selected() const;
  void addall();
  void set(const std::vector<std::size_t>& positions, int value);
  void removeall();
  // Switches the toggle of a kind; false for a name that is no kind.
  bool togglekind(std::string_view kind);
  // Drops the given positions from every column.
  void erase(const std::vector<std::size_t>& positions);
};

}  // namespace gn
