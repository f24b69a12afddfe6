/*
 * Keeps both lists as one set of parallel columns with a mark per object, so that moving an object
 * between them only changes its mark. The toggles and the present-kind flags share the order of
 * `kListKinds`, and kindindex turns a name into that position. Erasing shifts later positions, so
 * those held by a caller must then be read again.
 */
#include "selection/selectionlists.hpp"

#include <algorithm>

#include "ui/filelists.hpp"

namespace gn {

namespace {

bool among(std::string_view kind, std::initializer_list<std::string_view> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

int kindindex(std::string_view kind) {
  for (std::size_t k = 0; k < kListKinds.size(); ++k)
    if (kind == kListKinds[k]) return static_cast<int>(k);
  return -1;
}

}  // namespace

bool issolidkind(std::string_view kind) {
  return among(kind, {"Hpanel", "Vpanel", "Prism", "STL"});
}
bool isuncolouredkind(std::string_view kind) {
  return among(kind, {"Hmesh", "Vmesh", "Smesh", "Image"});
}

// Members are set up in the order of their declaration, so `names` is filled before its size is
// used for the marks; the parameter has been moved from by then.
SelectionList::SelectionList(std::vector<std::string> n, std::vector<std::string> t)
    : names(std::move(n)), types(std::move(t)), isel(names.size(), 0) {
  for (const std::string& type : types)
    if (const int k = kindindex(type); k >= 0) istype[static_cast<std::size_t>(k)] = 1;
}

bool SelectionList::offered(std::string_view k) const {
  const int i = kindindex(k);
  return i >= 0 && kind[static_cast<std::size_t>(i)] && istype[static_cast<std::size_t>(i)];
}

std::vector<std::size_t> SelectionList::available() const {
  std::vector<bool> pass(names.size(), true);
  // The filter is run over all names, not just the offered ones, so `pass` lines up with the other
  // columns.
  if (!filter.empty()) pass = filternames(names, filter);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!isel[i] && offered(types[i]) && pass[i]) out.push_back(i);
  return out;
}

std::vector<std::size_t> SelectionList::selected() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < isel.size(); ++i)
    if (isel[i]) out.push_back(i);
  return out;
}

void SelectionList::addall() {
  set(available(), 1);
}

void SelectionList::set(const std::vector<std::size_t>& positions, int value) {
  // The checked access throws on a position outside the list instead of writing past it.
  for (std::size_t i : positions) isel.at(i) = value;
}

void SelectionList::removeall() {
  std::fill(isel.begin(), isel.end(), 0);
}

bool SelectionList::togglekind(std::string_view k) {
  const int i = kindindex(k);
  if (i < 0) return false;
  kind[static_cast<std::size_t>(i)] = 1 - kind[static_cast<std::size_t>(i)];
  return true;
}

void SelectionList::erase(const std::vector<std::size_t>& positions) {
  std::vector<std::size_t> sorted = positions;
  // Largest first, so that removing one entry does not shift those still to go: {1, 3, 1} is
  // worked off as 3, then 1.
  std::sort(sorted.rbegin(), sorted.rend());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (std::size_t i : sorted) {
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
    types.erase(types.begin() + static_cast<std::ptrdiff_t>(i));
    isel.erase(isel.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace gn
