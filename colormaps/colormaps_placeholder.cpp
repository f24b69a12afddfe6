/*
 * These entry points ignore their arguments and change nothing; selectcolor returns an empty
 * value, meaning no colour.
 */
#include "colormaps/colormaps_placeholder.hpp"

namespace gn {

void cbproperties(const std::string&) {}
void gnomaracolorbar(const std::string&) {}
void selectcolor(const std::string&) {}

rt::Value selectcolor() {
  return {};
}
void ccolormap() {}

void selectcmap(hg::Handle) {}

}  // namespace gn
