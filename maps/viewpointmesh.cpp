#include "maps/viewpointmesh.hpp"

#include "maps/mapkeys.hpp"
#include "mesh/viewpointcut.hpp"
#include "platform/graphics/graphics.hpp"

namespace gn {

void updatemesh0(hg::Handle hfig, const std::string& mode) {
  if (mode.empty() && maps::flag(hfig, "NoUpdates")) return;
  const CutMesh cut = cutmesh(maps::doubles(hfig, "ViewPointPosition"), maps::doubles(hfig, "X"),
                              maps::doubles(hfig, "Y"), maps::doubles(hfig, "Z"),
                              maps::matrix(hfig, "Faces"), maps::matrix(hfig, "Fnormals"),
                              maps::matrix(hfig, "Indices"));
  hg::setappdata(hfig, "X0", rt::Value::column(cut.X));
  hg::setappdata(hfig, "Y0", rt::Value::column(cut.Y));
  hg::setappdata(hfig, "Z0", rt::Value::column(cut.Z));
  hg::setappdata(hfig, "Faces0", cut.Faces.to_value());
  hg::setappdata(hfig, "Fnormals0", cut.Fnormals.to_value());
  hg::setappdata(hfig, "FaceColors0", cut.FaceColors.to_value());
}

}  // namespace gn
