// The energy evolution record a model file may carry on a measuring mesh or solar panel.
#include "scene/evolutionrecord.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Finite cells throughout, so a table made here can only be refused for its shape.
rt::Value ones(std::size_t rows, std::size_t cols) {
  return rt::Value::matrix(rows, cols, std::vector<double>(rows * cols, 1.0));
}

// A record of 3 days of 4 steps of a quarter hour from 8:00, as the map computation writes it.
rt::Value evolution() {
  rt::Value e = rt::Value::structure();
  // Atot is not looked at by the check, so this record also shows that further fields are
  // accepted.
  for (const auto& [k, v] : {std::pair{"x1", 8.0},
                             {"x2", 9.0},
                             {"y1", 10.0},
                             {"y2", 12.0},
                             {"icut", 6.0},
                             {"ijour", 1.0},
                             {"iheure", 2.0},
                             {"nbg1", 4.0},
                             {"nbg2", 3.0},
                             {"alpha", 45.0},
                             {"Atot", 12.0}})
    e.set_field(k, rt::Value(v));
  // Rows are days and columns are steps: 3 matches nbg2 and 4 matches nbg1.
  e.set_field("V", rt::Value::zeros({3, 4}));
  e.set_field("E", ones(3, 4));
  return e;
}

// Starting from a valid record leaves the changed field as the only cause of a refusal.
rt::Value with(const char* key, const rt::Value& v) {
  rt::Value e = evolution();
  e.set_field(key, v);
  return e;
}

TEST(EvolutionRecord, TheComputedFormAndNoneFit) {
  EXPECT_EQ(gn::evolutionrecordproblem(evolution()), "");
  EXPECT_EQ(gn::evolutionrecordproblem(rt::Value()), "");
}

TEST(EvolutionRecord, RecordsTheWindowCannotShowAreNamed) {
  rt::Value nanV = rt::Value::zeros({3, 4});
  // One bad cell among the twelve must be enough to refuse the table.
  nanV.set(5, NAN);
  rt::Value noE = evolution();
  noE.remove_field("E");
  // Several cases rely on the order of the checks. An nbg1 of 5 is a valid whole number by itself,
  // so the mismatch shows up at V, which has 4 columns and is tested before E. The 3 by 4 cell
  // array has the right shape and so reaches the test of its contents.
  const struct {
    rt::Value e;
    const char* why;
  } cases[] = {
      {rt::Value(5.0), "is no single record"},
      {rt::Value::cell_row({evolution()}), "is no single record"},
      {with("nbg1", rt::Value(5.0)), "has a table V that is not nbg2 x nbg1"},
      {with("nbg2", rt::Value(2.0)), "has a table V that is not nbg2 x nbg1"},
      {with("E", ones(4, 3)), "has a table E that is not nbg2 x nbg1"},
      {with("V", rt::Value::zeros({3, 4, 2})), "has a table V that is not nbg2 x nbg1"},
      {with("nbg1", rt::Value(0.0)), "has no whole number nbg1"},
      {with("nbg2", rt::Value(2.5)), "has no whole number nbg2"},
      {with("nbg2", rt::Value(NAN)), "has no whole number nbg2"},
      {with("x1", rt::Value(INFINITY)), "has no finite number x1"},
      {with("x2", rt::Value("9")), "has no finite number x2"},
      {with("iheure", rt::Value::row({1, 2})), "has no finite number iheure"},
      {with("icut", rt::Value(13.0)), "has no month icut from 1 to 12"},
      {with("alpha", rt::Value(100.0)), "has no latitude alpha"},
      {with("V", nanV), "has a table V of other than finite numbers"},
      {with("V", rt::Value::cell(3, 4)), "has a table V of other than finite numbers"},
      {noE, "has no table E"},
  };
  for (const auto& c : cases) {
    const std::string why = gn::evolutionrecordproblem(c.e);
    // Only the start of the message is compared, so its wording may go on after the expected part.
    // An empty result still fails, since its prefix is empty too. The record is printed to tell
    // which case failed.
    EXPECT_EQ(why.substr(0, std::string(c.why).size()), c.why) << c.e.display("e");
  }
}

}  // namespace
