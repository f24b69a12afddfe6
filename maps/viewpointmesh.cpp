#include "maps/viewpointmesh.hpp"

#include <utility>

#include "maps/mapkeys.hpp"
#include "mesh/viewpointcut.hpp"
#include "platform/graphics/graphics.hpp"

namespace gn {

namespace {

// The storage of a table of the cut before, taken off the figure (the key is left as []):
// the new cut is written over it, in pages the process already has.
std::vector<double> takencut(hg::Handle hfig, const char* key) {
  std::vector<double> out;
  if (hg::isappdata(hfig, key))
    hg::changeappdata(hfig, key, [&](rt::Value& v) { out = std::move(v).take_storage(); });
  return out;
}

// A scene coordinate copied into the storage of the cut's own before.
std::vector<double> coordinate(hg::Handle hfig, const char* key, std::vector<double> into) {
  const rt::Value v = maps::table(hfig, key);
  const std::span<const double> c = rt::MatrixView::of(v).elements();
  into.assign(c.begin(), c.end());
  return into;
}

}  // namespace

void updatemesh0(hg::Handle hfig, const std::string& mode) {
  if (mode.empty() && maps::flag(hfig, "NoUpdates")) return;
  // The scene's tables are read where the figure keeps them.
  const rt::Value faces = maps::table(hfig, "Faces"), normals = maps::table(hfig, "Fnormals");
  CutMesh spare;
  spare.Faces.data = takencut(hfig, "Faces0");
  spare.Fnormals.data = takencut(hfig, "Fnormals0");
  spare.FaceColors.data = takencut(hfig, "FaceColors0");
  std::vector<double> X = coordinate(hfig, "X", takencut(hfig, "X0")),
                      Y = coordinate(hfig, "Y", takencut(hfig, "Y0")),
                      Z = coordinate(hfig, "Z", takencut(hfig, "Z0"));
  CutMesh cut = cutmesh(maps::doubles(hfig, "ViewPointPosition"), std::move(X), std::move(Y),
                        std::move(Z), rt::MatrixView::of(faces), rt::MatrixView::of(normals),
                        maps::matrix(hfig, "Indices"), std::move(spare));
  // The cut's tables become the keys' values as they are: a large scene is not copied again.
  for (auto [key, v] : {std::pair{"X0", &cut.X}, {"Y0", &cut.Y}, {"Z0", &cut.Z}}) {
    const std::size_t n = v->size();
    hg::setappdata(hfig, key, rt::Value::matrix(n, 1, std::move(*v)));
  }
  hg::setappdata(hfig, "Faces0", std::move(cut.Faces).to_value());
  hg::setappdata(hfig, "Fnormals0", std::move(cut.Fnormals).to_value());
  hg::setappdata(hfig, "FaceColors0", std::move(cut.FaceColors).to_value());
}

}  // namespace gn
