#include "maps/refresh_placeholder.hpp"

namespace gn {

void updateshadows(hg::Handle, const std::string&) {}
void updatemasks(hg::Handle, const std::string&, hg::Handle) {}
void updatemesh0(hg::Handle, const std::string&) {}
void resetvalues(hg::Handle) {}
void resetmaps(hg::Handle) {}
void createvalueatpoint(hg::Handle, double, double, const rt::Value&, const std::string&) {}

}  // namespace gn
