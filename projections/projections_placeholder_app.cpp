/*
 * Lets the window openers return without effect and answers NaN for the factor.
 */
#include "projections/projections_placeholder_app.hpp"

#include <cmath>

namespace gn {

void viewprojection3d(hg::Handle) {}
void gnomonicprojection() {}
void sphereprojection() {}
double computefactorbypixels(hg::Handle) {
  return NAN;
}

}  // namespace gn
