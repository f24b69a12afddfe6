/*
 * "force" takes the shadows past NoUpdates, which stops them only when the mode is empty.
 */
#include "maps/sceneupdate.hpp"

#include "maps/masks.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"

namespace gn {

void updatescene(hg::Handle hfig, bool masks) {
  updatemesh0(hfig, "force");
  updateshadows(hfig, "force");
  if (masks) updatemasks(hfig, "force");
}

}  // namespace gn
