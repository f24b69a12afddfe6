/*
 * Defines four 3D view calls with empty bodies, which ignore their arguments and change nothing.
 */
#include "view3d/view3d_placeholder_30a.hpp"

namespace gn {

void rotatefunck3d(const std::array<double, 2>&, hg::Handle) {}
void changemaptype(hg::Handle, double, double) {}
void applyview(const std::string&, hg::Handle, int, hg::Handle) {}
void savecustomview(hg::Handle, const std::string&, hg::Handle) {}

}  // namespace gn
