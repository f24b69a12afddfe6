#include "scene/openings_placeholder.hpp"

namespace gn {

// Gives no outline yet: placing openings is not built.
PlanPolygon windowposition(const rt::Value& /*w*/, double /*Lp*/, double /*Hp*/) {
  return {};
}

// Gives no outline yet: placing openings is not built.
std::vector<PlanPolygon> windowspolygon(const rt::Matrix& /*P*/, double /*alpha*/,
                                        const rt::Value& /*windows*/) {
  return {};
}

}  // namespace gn
