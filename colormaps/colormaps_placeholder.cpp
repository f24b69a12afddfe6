#include "colormaps/colormaps_placeholder.hpp"

namespace gn {

void cbproperties(const std::string&) {}
void gnomaracolorbar(const std::string&) {}
void selectcolor(const std::string&) {}

}  // namespace gn
