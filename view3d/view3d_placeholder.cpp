/*
 * Gives the 3D view's entry points empty bodies, so that calls return at once with nothing
 * changed.
 */
#include "view3d/view3d_placeholder.hpp"

namespace gn {

void applyview(const std::string&, hg::Handle) {}
void savecustomview() {}

void rotatefunck3d(const std::array<double, 2>&, hg::Handle) {}
void applyview(const std::string&, hg::Handle, int, hg::Handle) {}
void savecustomview(hg::Handle, const std::string&, hg::Handle) {}

void updatetitle3d(hg::Handle) {}
void colorbar3d(hg::Handle, const std::string&) {}
void visibility3d(hg::Handle) {}
// A program can link either this or the definition in view3d/valuelabels3d.cpp, not both, as their
// signatures match.
void updatedisplayvalues3d(hg::Handle, const std::string&) {}
void getframerate3d(hg::Handle) {}
void copyproperties3d(hg::Handle) {}

}  // namespace gn
