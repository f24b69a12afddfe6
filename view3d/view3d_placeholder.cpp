#include "view3d/view3d_placeholder.hpp"

namespace gn {

void applyview(const std::string&, hg::Handle) {}
void savecustomview() {}

void rotatefunck3d(const std::array<double, 2>&, hg::Handle) {}
void changemaptype(hg::Handle, double, double) {}
void applyview(const std::string&, hg::Handle, int, hg::Handle) {}
void savecustomview(hg::Handle, const std::string&, hg::Handle) {}

void displaysharpedges(hg::Handle) {}
void updateshadows3d(hg::Handle) {}
void updaterealmeshes3d(hg::Handle) {}
void removemeshtriangles3d(hg::Handle) {}
void updatetitle3d(hg::Handle) {}
void keyboardfunction3d() {}
void keyboardfunction3d(const std::string&, const std::string&, hg::Handle) {}
void colorbar3d(hg::Handle, const std::string&) {}

}  // namespace gn
