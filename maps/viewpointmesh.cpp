#include "maps/viewpointmesh.hpp"

#include <utility>

#include "maps/mapkeys.hpp"
#include "mesh/viewpointcut.hpp"
#include "platform/graphics/graphics.hpp"

namespace gn {

void updatemesh0(hg::Handle hfig, const std::string& mode) {
  if (mode.empty() && maps::flag(hfig, "NoUpdates")) return;
  CutMesh cut = cutmesh(maps::doubles(hfig, "ViewPointPosition"), maps::doubles(hfig, "X"),
                        maps::doubles(hfig, "Y"), maps::doubles(hfig, "Z"),
                        maps::matrix(hfig, "Faces"), maps::matrix(hfig, "Fnormals"),
                        maps::matrix(hfig, "Indices"));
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
