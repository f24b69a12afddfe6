/*
 * Draws the model's outline from the scene triangles stored in the window, and thins out the drawn
 * real objects where a mesh shows a map over them. The outline is one patch, refilled on each call
 * with line segments parted by NaN. The thinning reads the mesh ties stored on each object's copy,
 * so the ties have to be current before faces are removed. Face and node numbers in the stored
 * tables start at 1 and are shifted at each C++ index.
 */
#include "view3d/sharpedges3d.hpp"

#include <cmath>
#include <cstddef>
#include <set>

#include "mesh/triangletables.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "results/realmeshlinks.hpp"
#include "scene/prism.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

hg::Handle axes3d(hg::Handle hfig) { return appnumber(hfig, "axes3D"); }

// The result follows the order of the tags given, not the order of the objects in the axes.
std::vector<hg::Handle> tagged(hg::Handle ax, std::initializer_list<const char*> tags) {
  std::vector<hg::Handle> out;
  for (const char* tag : tags)
    for (hg::Handle h : hg::findall(ax, {{"Tag", rt::Value(tag)}})) out.push_back(h);
  return out;
}

// A mesh that shows a map over its real object: alive, coloured and visible.
bool showsmap(double h) {
  // NaN stands for no linked mesh, and a handle may outlive its object, so both are ruled out
  // before any property is read.
  if (std::isnan(h) || !hg::ishandle(h)) return false;
  return !hg::get(h, "CData").isempty() && hg::get_string(h, "Visible") == "on";
}

// Both ends are included; a range from 1 to 0, as for an object without faces, adds nothing.
void addrange(std::set<double>& out, std::size_t first, std::size_t last) {
  for (std::size_t f = first; f <= last; ++f) out.insert(static_cast<double>(f));
}

}  // namespace

hg::Handle displaysharpedges(hg::Handle hfig) {
  const hg::Handle ax = axes3d(hfig);
  const std::vector<hg::Handle> found = tagged(ax, {"sharp_edges"});
  const rt::Value none;
  hg::Handle hav = found.empty() ? hg::Handle(NAN) : found.front();
  // Made only when the axes hold none, so repeated calls refill one patch instead of stacking
  // outlines.
  if (found.empty())
    hav = hg::patch(ax, {{"XData", rt::Value(NAN)},
                         {"YData", rt::Value(NAN)},
                         {"ZData", rt::Value(NAN)},
                         {"FaceColor", "none"},
                         {"EdgeColor", "k"},
                         {"Tag", "sharp_edges"},
                         {"HitTest", "off"}});
  const rt::Value faces = getappdata1(hfig, "Faces");
  const rt::Value normals = getappdata1(hfig, "Fnormals");
  const std::vector<double> X = getappdata1(hfig, "X").to_doubles(),
                            Y = getappdata1(hfig, "Y").to_doubles(),
                            Z = getappdata1(hfig, "Z").to_doubles();
  const double alpha = appnumber(hfig, "SharpEdgeAngle");
  // An empty scene leaves before the edge table is built and clears the old outline, which would
  // otherwise stay on screen.
  if (faces.isempty()) {
    hg::set(hav, {{"XData", none}, {"YData", none}, {"ZData", none}});
    return hav;
  }
  const rt::Matrix tabc = mesh_edgetabletri(rt::Matrix::from_value(faces));
  const std::vector<double> rows =
      mesh_findsharpedges(tabc, rt::Matrix::from_value(normals), alpha, 1);
  std::vector<double> x, y, z;
  x.reserve(3 * rows.size());
  y.reserve(3 * rows.size());
  z.reserve(3 * rows.size());
  for (const double r : rows) {
    // The selected rows are numbered from 1, as are the nodes in the first two columns of the edge
    // table.
    const std::size_t e = static_cast<std::size_t>(r) - 1;
    for (const std::size_t c : {std::size_t{0}, std::size_t{1}}) {
      const std::size_t v = static_cast<std::size_t>(tabc(e, c)) - 1;
      x.push_back(X.at(v));
      y.push_back(Y.at(v));
      z.push_back(Z.at(v));
    }
    // The break keeps one edge from being joined to the next. With X = 0, 1, 0, 0.5, the edges 1-2
    // and 2-4 give 0, 1, NaN, 1, 0.5, NaN.
    x.push_back(NAN);
    y.push_back(NAN);
    z.push_back(NAN);
  }
  if (x.empty())
    hg::set(hav, {{"XData", none}, {"YData", none}, {"ZData", none}});
  else
    hg::set(hav, {{"XData", rt::Value::column(x)},
                  {"YData", rt::Value::column(y)},
                  {"ZData", rt::Value::column(z)}});
  // Set on each filling, not just at creation, since the background may have changed since then.
  const std::array<double, 3> fg = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  hg::set(hav, "EdgeColor", rt::Value::row({fg[0], fg[1], fg[2]}));
  return hav;
}

void updaterealmeshes3d(hg::Handle hfig) { relinkmeshes(axes3d(hfig)); }

std::vector<double> facestoremovefromrealobjects3d(hg::Handle, hg::Handle hs) {
  // A set, because several meshes may cover the same face; it also returns the numbers in
  // ascending order.
  std::set<double> out;
  const std::string tag = hg::get_string(hs, "Tag");
  const std::size_t nf = rt::Matrix::from_value(getappdata1(hs, "tri")).rows;
  if (tag == "STL") {
    const rt::Value sel = hg::getappdata(hs, "mesh_selection");
    if (sel.is_cell() && sel.cols() >= 5)
      for (std::size_t r = 0, n = sel.rows(); r < n; ++r) {
        // The cell array is stored column by column, so column 5, the mesh handle, is at r + 4n
        // and column 2, the face list, at r + n. With n = 2 and r = 1 these are cells 9 and 3.
        const rt::Value m = sel.cell_at(r + 4 * n);
        if (m.is_numeric() && m.numel() == 1 && showsmap(m.scalar()))
          for (double f : sel.cell_at(r + n).to_doubles()) out.insert(f);
      }
  } else {
    const std::vector<double> meshes = hg::getappdata(hs, "mesh_handles").to_doubles();
    for (std::size_t j = 0; j < meshes.size(); ++j) {
      // Hidden or missing meshes are skipped in place, since for a prism the position in the list
      // tells which part the mesh lies on.
      if (!showsmap(meshes[j])) continue;
      if (tag != "Prism") {
        // One shown mesh takes every face of a panel, so the remaining meshes can't add more.
        addrange(out, 1, nf);
        break;
      }
      if (const std::optional<PrismPlace> p = prismplacefaces(hs, j + 1))
        out.insert(p->faces.begin(), p->faces.end());
    }
  }
  return {out.begin(), out.end()};
}

void removemeshtriangles3d(hg::Handle hfig) {
  for (hg::Handle h : tagged(axes3d(hfig), {"Hpanel", "Vpanel", "Prism", "STL"})) {
    const std::vector<double> gone = facestoremovefromrealobjects3d(hfig, h);
    if (gone.empty()) continue;
    // Starts from the full stored table, not from what is drawn, so calling this again doesn't
    // build on an earlier removal.
    const rt::Matrix tri = rt::Matrix::from_value(getappdata1(h, "tri"));
    const std::set<double> drop(gone.begin(), gone.end());
    std::vector<std::vector<double>> kept;
    for (std::size_t f = 0; f < tri.rows; ++f)
      if (!drop.count(static_cast<double>(f + 1))) kept.push_back({tri(f, 0), tri(f, 1), tri(f, 2)});
    const std::vector<double> X = getappdata1(h, "X").to_doubles(),
                              Y = getappdata1(h, "Y").to_doubles(),
                              Z = getappdata1(h, "Z").to_doubles();
    // All vertices are passed on, even those no kept face uses, because dropping some would shift
    // the node numbers in the faces.
    rt::Matrix v(X.size(), 3);
    for (std::size_t i = 0; i < X.size(); ++i) {
      v(i, 0) = X[i];
      v(i, 1) = Y.at(i);
      v(i, 2) = Z.at(i);
    }
    rt::Matrix f(kept.size(), 3);
    for (std::size_t r = 0; r < kept.size(); ++r)
      for (std::size_t c = 0; c < 3; ++c) f(r, c) = kept[r][c];
    patchopengl(f.to_value(), v.to_value(), h);
  }
}

}  // namespace gn
