/*
 * Finds the scene faces a map must ignore because it lies on them, with the normal of that
 * surface. The entry point goes from the map object to its carrier, looks up the carrier's face
 * range in the window's "Indices" table, and branches on the carrier's type. Prism and STL
 * carriers number their faces from 1 within the object, so these are shifted by the first scene
 * face minus one; panels give up their whole range.
 */
#include "maps/excludedfaces.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "maps/mapkeys.hpp"
#include "platform/graphics/graphics.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

// NaN compares unequal even to itself, so this result has to be recognised with isnan.
const rt::Value kRefused(NAN);

// The defaults make range() return an empty row and make the offset first - 1 zero.
struct FaceRange {
  double first = 1, last = -1;  // empty when the carrier has no row
};

std::optional<FaceRange> scenerange(hg::Handle hfig, hg::Handle carrier) {
  const rt::Matrix ind = maps::matrix(hfig, "Indices");
  // Column 10 holds the object handle, columns 3 and 4 its first and last face. A table with fewer
  // columns counts as having no match.
  for (std::size_t r = 0; !ind.empty() && ind.cols >= 10 && r < ind.rows; ++r)
    if (ind(r, 9) == carrier) return FaceRange{ind(r, 2), ind(r, 3)};
  return std::nullopt;
}

rt::Value range(double first, double last, double offset = 0) {
  std::vector<double> v;
  for (double k = first; k <= last; ++k) v.push_back(k + offset);
  return rt::Value::row(v);
}

// Returns a 1-based position. NaN entries equal nothing, so unused slots are passed over.
std::optional<std::size_t> position(const std::vector<double>& v, double x) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] == x) return i + 1;
  return std::nullopt;
}

// The faces of the roof or of one wall of a prism, as scene face numbers.
ExcludedFaces prismfaces(hg::Handle carrier, hg::Handle hm, double offset) {
  const std::optional<std::size_t> p = position(maps::doubles(carrier, "mesh_handles"), hm);
  // A mesh its prism does not list: leave the map as it is.
  if (!p) return {kRefused, rt::Value::empty()};
  std::optional<PrismPlace> place = prismplacefaces(carrier, *p);
  if (!place) return {kRefused, rt::Value::empty()};
  for (double& f : place->faces) f += offset;
  const auto& n = place->normal;
  return {rt::Value::row(place->faces), rt::Value::row({n[0], n[1], n[2]})};
}

ExcludedFaces vpanelfaces(hg::Handle carrier, const FaceRange& fr) {
  const rt::Matrix P = maps::matrix(carrier, "polygone");
  const double dx = P(1, 0) - P(0, 0), dy = P(1, 1) - P(0, 1), dd = std::hypot(dx, dy);
  // The sign picks the side of the wall. For a wall from (0,0) to (2,0), dx = 2 and dy = 0, so +1
  // gives the normal (0, 1, 0) and -1 gives (0, -1, 0).
  const double s = maps::doubles(carrier, "mesh_normal").at(0);
  return {range(fr.first, fr.last), rt::Value::row({-s * dy / dd, s * dx / dd, 0})};
}

ExcludedFaces stlfaces(hg::Handle carrier, hg::Handle hm, const FaceRange& fr) {
  const rt::Value sel = getappdata1(carrier, "mesh_selection");
  const double ireal = maps::doubles(hm, "ireal").at(0);
  // Written as !(ireal >= 1) so that NaN is refused as well.
  if (!sel.is_cell() || !(ireal >= 1) || ireal > double(sel.rows()))
    return {kRefused, rt::Value::empty()};
  const std::size_t r = static_cast<std::size_t>(ireal) - 1, n = sel.rows();
  // Cells are stored column by column: with n rows, r + n is column 2 (the faces) and r + 2n is
  // column 3 (the normal).
  std::vector<double> faces = sel.cell_at(r + n).to_doubles();
  // With a first scene face of 101, the model's face 5 becomes 105.
  for (double& f : faces) f += fr.first - 1;
  return {rt::Value::row(faces), rt::Value::row(sel.cell_at(r + 2 * n).to_doubles())};
}

}  // namespace

ExcludedFaces facestoremovefromrealobjects(hg::Handle hfig, hg::Handle hm) {
  const rt::Value hreal = getappdata1(hm, "hreal");
  const hg::Handle selected = maps::selectedobject(hfig);
  const std::string kind = maps::text(hm, "type");
  // The handle test must precede scalar() and the property reads: a deleted carrier is treated
  // like none at all.
  if (hreal.isempty() || !hg::ishandle(hreal)) return {};
  const hg::Handle carrier = hreal.scalar();
  if (!maps::flag(carrier, "active")) return {kRefused, rt::Value::empty()};
  const std::optional<FaceRange> row = scenerange(hfig, carrier);
  // Without a scene row, only a solar panel goes on, and only if it is the selected object or
  // nothing is selected.
  if (!row && (kind != "Spanel" || (!std::isnan(selected) && selected != hm)))
    return {kRefused, rt::Value::empty()};
  const FaceRange fr = row.value_or(FaceRange{});
  const std::string type = maps::text(carrier, "type");
  if (type == "Prism") return prismfaces(carrier, hm, fr.first - 1);
  if (type == "Spanel") {
    const rt::Matrix vnor = maps::matrix(hm, "vnor");
    const rt::Value n = rt::Value::row({vnor(0, 0), vnor(0, 1), vnor(0, 2)});
    // Checked before the range, so a selected panel gets [0 0] whether or not it has a scene row.
    if (selected == hm) return {rt::Value::row({0, 0}), n};
    return {range(fr.first, fr.last), n};
  }
  if (type == "Hpanel") return {range(fr.first, fr.last), rt::Value::row({0, 0, 1})};
  if (type == "Vpanel") return vpanelfaces(carrier, fr);
  if (type == "STL") return stlfaces(carrier, hm, fr);
  // A carrier of a kind that carries no map: leave the map as it is.
  return {kRefused, rt::Value::empty()};
}

}  // namespace gn
