/*
 * Checks the colour choice on maps whose values name their own rows, so a returned colour tells
 * which row was taken. Fixed orders are compared exactly. Shuffled ones are seeded and checked
 * only by how often rows occur.
 */
#include "mesh/facecolours.hpp"

#include <gtest/gtest.h>
#include <map>
#include <set>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/num.hpp"

namespace {

using rt::Matrix;

Matrix ramp(std::size_t n) {
  Matrix m(n, 3);
  for (std::size_t r = 0; r < n; ++r) m(r, 0) = m(r, 1) = m(r, 2) = double(r + 1);
  return m;
}

std::vector<double> first_column(const Matrix& m) {
  return m.col(0);
}

TEST(FaceColours, Permute12TakesRowsFromBothEnds) {
  struct Case {
    std::size_t n;
    std::vector<double> order;
  };
  // Two rows or fewer come back unchanged; 5 and 4 cover an odd and an even count.
  for (const Case& c : {Case{5, {1, 5, 2, 4, 3}}, {4, {1, 4, 2, 3}}, {2, {1, 2}}, {1, {1}}})
    EXPECT_EQ(first_column(gn::permute12(ramp(c.n))), c.order) << c.n;
}

TEST(FaceColours, FixedReorderingGivesMapRows) {
  // The reordered map is 1, 5, 2, 4, 3, so groups 1, 2, 3, 2 read 1, 5, 2, 5.
  EXPECT_EQ(first_column(gn::onecolorperface(ramp(5), 3, {1, 2, 3, 2}, 1)),
            (std::vector<double>{1, 5, 2, 5}));
  // Groups counted from indi when their number is not given.
  EXPECT_EQ(first_column(gn::onecolorperface(ramp(5), std::nullopt, {3, 1}, 1)),
            (std::vector<double>{2, 1}));
}

TEST(FaceColours, ShuffledGroupsGetDistinctRowsWhileColoursLast) {
  rt::rand_seed(11);
  // One copy of the 64 rows covers 3 groups, so the shuffled list holds no row twice.
  const std::vector<double> c = first_column(gn::onecolorperface(ramp(64), 3, {1, 2, 3, 1}));
  EXPECT_EQ(std::set<double>(c.begin(), c.begin() + 3).size(), 3u);
  EXPECT_EQ(c[3], c[0]);
  // 128 groups on a 64-row map: every row exactly twice.
  std::vector<double> groups;
  for (double g = 1; g <= 128; ++g) groups.push_back(g);
  std::map<double, int> count;
  for (double x : first_column(gn::onecolorperface(ramp(64), 128, groups))) ++count[x];
  EXPECT_EQ(count.size(), 64u);
  for (const auto& [row, n] : count) EXPECT_EQ(n, 2) << row;
  // 100 groups: n2 = 2, no row more than twice.
  groups.resize(100);
  count.clear();
  for (double x : first_column(gn::onecolorperface(ramp(64), 100, groups))) ++count[x];
  for (const auto& [row, n] : count) EXPECT_LE(n, 2) << row;
}

TEST(FaceColours, ShuffledMapGivesEachGroupADifferentRow) {
  rt::rand_seed(5);
  const std::vector<double> c = first_column(gn::onecolorperface(ramp(5), 5, {1, 2, 3, 4, 5}, 2));
  EXPECT_EQ(std::set<double>(c.begin(), c.end()).size(), 5u);
}

TEST(FaceColours, GroupOutsideTheColourListIsAnError) {
  // Two groups on 4 rows make a list of 4, so group 5 is the first one refused.
  EXPECT_THROW(gn::onecolorperface(ramp(4), 2, {1, 5}, 1), rt::RuntimeError);
}

}  // namespace
