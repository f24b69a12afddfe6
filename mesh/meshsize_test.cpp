/*
 * Checks the diagonal and size limits of each kind of object, the errors for unusable records, and
 * that a record and a plan patch holding the same data give the same result. Most inputs are right
 * triangles with whole-number sides, so the expected diagonals can be worked out by hand.
 */
#include "mesh/meshsize.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matrix.hpp"

namespace {

// Builds an object record from name and value pairs, so a test can leave out a key on purpose.
rt::Value record(std::initializer_list<std::pair<const char*, rt::Value>> keys) {
  rt::Value r = rt::Value::structure();
  for (const auto& [k, v] : keys) r.set_field(k, v);
  return r;
}

TEST(MeshSize, DiagonalOfEachKind) {
  // A 30 by 40 box, whose diagonal is 50; the limits are then 50 / 300 and 50 / 10.
  const rt::Value box = rt::Matrix({{0, 0}, {30, 0}, {30, 40}, {0, 40}}).to_value();
  const gn::MeshSize h = gn::computemeshsize("Hmesh", record({{"polygone", box}}));
  EXPECT_DOUBLE_EQ(h.s, 50);
  EXPECT_NEAR(h.smin, 0.16667, 5e-6);
  EXPECT_DOUBLE_EQ(h.smax, 5);

  // The wall is 4 long in plan and 3 high, which gives 5.
  const gn::MeshSize v = gn::computemeshsize(
      "Vmesh", record({{"polygone", rt::Matrix({{1, 1}, {1, 5}}).to_value()}, {"height", 3}}));
  EXPECT_DOUBLE_EQ(v.s, 5);
  EXPECT_NEAR(v.smin, 0.0166667, 1e-7);
  EXPECT_DOUBLE_EQ(v.smax, 0.5);

  // The margin comes off both ends: 2 - 0.1 = 1.9 and 1 - 0.1 = 0.9. The much larger polygone must
  // have no influence.
  const gn::MeshSize p = gn::computemeshsize(
      "Spanel", record({{"polygone", box}, {"width", 2}, {"height", 1}, {"retrait", 0.05}}));
  EXPECT_DOUBLE_EQ(p.s, std::hypot(1.9, 0.9));

  // Only the vertices that a face uses widen the box.
  const rt::Value vertices =
      rt::Matrix({{0, 0, 0}, {1, 0, 0}, {1, 2, 2}, {100, 100, 100}}).to_value();
  // The face spans 1, 2 and 2, so the diagonal is sqrt(1 + 4 + 4) = 3. Counting the fourth vertex
  // would give about 173.
  const gn::MeshSize s =
      gn::computemeshsize("Smesh", record({{"polygone", box},
                                           {"tri0", rt::Matrix({{1, 2, 3}}).to_value()},
                                           {"vertices0", vertices}}));
  EXPECT_DOUBLE_EQ(s.s, 3);
}

TEST(MeshSize, MissingKeyOrNoExtentIsAnError) {
  EXPECT_THROW(gn::computemeshsize("Hmesh", rt::Value::structure()), rt::RuntimeError);
  // The polygone is valid here, so the error can only come from the absent height.
  EXPECT_THROW(
      gn::computemeshsize("Vmesh", record({{"polygone", rt::Matrix({{0, 0}, {1, 0}}).to_value()}})),
      rt::RuntimeError);
  // Three equal points have zero extent in x and y. The exception is caught by hand because its
  // text is checked too, and ADD_FAILURE makes the test fail if nothing is thrown.
  try {
    gn::computemeshsize("Hmesh",
                        record({{"polygone", rt::Matrix({{2, 3}, {2, 3}, {2, 3}}).to_value()}}));
    ADD_FAILURE() << "no error";
  } catch (const rt::RuntimeError& e) {
    EXPECT_STREQ(e.what(), "object of zero extent");
  }
}

TEST(MeshSize, KindFromTheRecordOrFromThePlanPatch) {
  hg::HeadlessApp app;
  const rt::Value box = rt::Matrix({{0, 0}, {30, 0}, {30, 40}, {0, 40}}).to_value();
  const rt::Value wall = rt::Matrix({{1, 1}, {1, 5}}).to_value();
  struct Case {
    const char* type;
    double s;
  };
  // One record read as each kind: the `type` alone decides which keys count.
  for (const Case& c : {Case{"Hmesh", 50}, {"Spanel", std::hypot(1.9, 0.9)}}) {
    const rt::Value r = record({{"type", rt::Value(c.type)},
                                {"polygone", box},
                                {"width", 2},
                                {"height", 1},
                                {"retrait", 0.05}});
    EXPECT_DOUBLE_EQ(gn::computemeshsize(r).s, c.s) << c.type;
    // The same keys are stored on a patch, so the handle route must return the value that the
    // record gave.
    const hg::Handle patch = hg::patch(hg::axes(hg::figure()));
    for (const char* k : {"type", "polygone", "width", "height", "retrait"})
      hg::setappdata(patch, k, r.field(k));
    EXPECT_DOUBLE_EQ(gn::computemeshsize(rt::Value(patch)).s, c.s) << c.type;
  }
  EXPECT_DOUBLE_EQ(
      gn::computemeshsize(record({{"type", rt::Value("Vmesh")}, {"polygone", wall}, {"height", 3}}))
          .smax,
      0.5);
  // No kind, or a handle that names nothing: an error, not a guess.
  EXPECT_THROW(gn::computemeshsize(record({{"polygone", box}})), rt::RuntimeError);
  const hg::Handle gone = hg::figure();
  hg::delete_object(gone);
  EXPECT_THROW(gn::computemeshsize(rt::Value(gone)), rt::RuntimeError);
}

}  // namespace
