/*
 * Builds the default records as nested values. Each public function hands a braced list of name
 * and value pairs to one shared builder and returns a new structure, so a caller can change its
 * copy of the defaults through set_field without touching a later call's. The colour helpers
 * supply three-number rows, and the one state kept between calls is the colour table.
 */
#include "app/subrecords.hpp"

#include <initializer_list>
#include <string>
#include <utility>

#include "colormaps/colortables.hpp"

namespace gn {

namespace {

using Field = std::pair<const char*, rt::Value>;

// Sets the fields one by one in list order, so moving a pair in a caller's list moves the field in
// the record.
rt::Value record(std::initializer_list<Field> fields) {
  rt::Value s = rt::Value::structure();
  for (const Field& f : fields) s.set_field(f.first, f.second);
  return s;
}

// Packs three numbers unchanged, without scaling or clamping, so colours must already be in 0..1.
rt::Value rgb(double r, double g, double b) {
  return rt::Value::row({r, g, b});
}

// Row `k` (1-based) of the colour circle, scaled to 0..1.
rt::Value itten_row(std::size_t k) {
  // Being static, the table is fetched on the first call only and then reused.
  static const rt::Matrix table = itten();
  // `k` must be at least 1: it is unsigned, so 0 would wrap to a huge index. Row 2, for instance,
  // reads index 1, and a component of 255 becomes 1.
  return rgb(table(k - 1, 0) / 255, table(k - 1, 1) / 255, table(k - 1, 2) / 255);
}

}  // namespace

rt::Value colorbarproperties_default() {
  return record({{"ColorBarPosition", "UL"},
                 {"ColorBarMargin", 4},
                 {"ColorBarLabels", 9},
                 {"ColorBarTitle", "hours"},
                 {"ColorBarFontSize", 10},
                 {"ColorBarFontName", "arial"},
                 {"ColorBarFontAngle", "normal"},
                 {"ColorBarFontWeight", "normal"},
                 {"ColorBarMatch", 0},
                 {"ColorBarFlip", 0},
                 {"ColorBarWidth", 20},
                 {"ColorBarMaximiseHeight", 0},
                 {"ColorBarCLim", rt::Value()},
                 {"ColorBarCLim0", rt::Value()},
                 {"ColorBarVerticalSpacing", 4},
                 {"ColorBarDiscrete", 0}});
}

rt::Value period_default() {
  // Both dates are equal and the hours run from 0 to 24, so the default covers a single date in
  // full.
  return record({{"date1", 182}, {"date2", 182}, {"hour1", 0}, {"hour2", 24}});
}

rt::Value isochronalproperties_default() {
  // `period` is the plain number 0 here, not a structure like the one period_default() builds.
  return record({{"grid", 1}, {"sunheight", 1}, {"nightcolor", rgb(0.4, 0.4, 0.4)}, {"period", 0}});
}

rt::Value energyevolutionproperties_default(const rt::Matrix& colormap) {
  return record({{"type", 11},
                 {"mode", 1},
                 {"selected", rt::Value()},
                 {"night", 1},
                 {"nightcolor", rgb(0.4, 0.4, 0.4)},
                 {"aspect", 2},
                 {"real_color_curve", itten_row(2)},
                 {"real_color_surf", itten_row(4)},
                 {"max_color_curve", itten_row(11)},
                 {"max_color_surf", itten_row(9)},
                 {"vmax", 1},
                 {"grid", 1},
                 {"colormap", colormap.to_value()}});
}

rt::Value lastcopyoperation_default() {
  return record({{"nbcopy", 1},
                 {"translation", 1},
                 {"dx", 10},
                 {"dy", 10},
                 {"dz", 0},
                 {"rotation", 0},
                 {"alpha", 90},
                 {"xrot", 0},
                 {"yrot", 0}});
}

rt::Value perspectiveproperties_default() {
  // The `.0` keeps the divisions in floating point: 128.0 / 255 is about 0.502, where 128 / 255
  // would give 0. `Position` goes through rgb() merely as a row of three numbers, which is why
  // 1.65 may exceed 1.
  return record({{"GroundColor", rgb(128.0 / 255, 128.0 / 255, 64.0 / 255)},
                 {"DisplayGround", 1},
                 {"SkyColor", rgb(112.0 / 255, 182.0 / 255, 252.0 / 255)},
                 {"DisplaySky", 1},
                 {"DisplayHorizon", 0},
                 {"ViewAngle", 60},
                 {"View", rt::Value::row({90, 0})},
                 {"Position", rgb(0, 0, 1.65)},
                 {"SensitivityD", 1},
                 {"SensitivityA", 1}});
}

}  // namespace gn
