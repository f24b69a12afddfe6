// What the architect's evening sets in its model, shared by the window test that sets it
// through the program and the test that reads the saved model with another program.
#pragma once

#include <array>
#include <vector>

#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn::testing::evening {

using Points = std::vector<std::array<double, 2>>;

inline constexpr const char* kTown = "Stockholm";
// The 21st of June, day 172 of the year.
inline constexpr const char* kMonth = "Jun";
inline constexpr int kDay = 21;
inline constexpr double kDayNumber = 172;
// Half past ten in solar time: 22.5 degrees before noon.
inline constexpr const char* kHour = "10:30";
inline constexpr double kHourAngle = -22.5;

// The prism and the horizontal panel (counter-clockwise), the wall's segment.
inline const Points kPrism = {{-2, -2}, {3, -2}, {3, 2}, {-2, 2}};
inline const Points kPanel = {{6, -8}, {12, -8}, {12, -3}, {6, -3}};
inline const Points kWall = {{-6, 6}, {2, 6}};
// The STL model: a tetrahedron of these sides (metres) at this corner.
inline constexpr std::array<double, 3> kStlSides = {4, 3, 5};
inline constexpr std::array<double, 3> kStlCorner = {-12, -10, 0};
// The week of the maps: solar hours and days counted from the 21st of December.
inline constexpr double kHour1 = 6, kHour2 = 18, kDate1 = 0, kDate2 = 6;
// The view point of the value and of the sky mask, on the panel.
inline constexpr std::array<double, 2> kViewPoint = {9, -5.5};

inline rt::Value outline(const Points& p) {
  rt::Matrix m(p.size(), 2);
  for (std::size_t i = 0; i < p.size(); ++i) m(i, 0) = p[i][0], m(i, 1) = p[i][1];
  return m.to_value();
}

}  // namespace gn::testing::evening
