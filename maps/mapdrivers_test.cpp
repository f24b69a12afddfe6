// The factor and sun map drivers against a recording stand-in of the tools: the job bytes,
// the arguments, the values read back, and results that must not be believed.
#include <gtest/gtest.h>

#include <cmath>

#include "maps/energymapdriver.hpp"
#include "maps/mapscene.hpp"
#include "maps/tooljob_testutil.hpp"
#include "maps/sunmapdriver.hpp"
#include "ui/appdata.hpp"
#include "ui/progresswindows.hpp"

namespace {

using gn::testing::Bytes;
using gn::testing::MapToolWindowTest;

// Reads n consecutive doubles and moves the job's read position past them, so the order of calls
// has to follow the layout of the job.
std::vector<double> reals(gn::testing::JobBytes& j, std::size_t n) {
  std::vector<double> v(n);
  for (double& x : v) x = j.r8();
  return v;
}

const std::vector<double> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Pins the whole layout of an energy job. The inputs are mostly distinct numbers, so a swapped
// field shows up as a wrong value.
TEST_F(MapToolWindowTest, EnergyJobOfAOneWeekPeriodAtOneFreePoint) {
  period(0, 24, 100, 100, 7);
  hg::setappdata(hfig, "Latitude", rt::Value(45.5));
  hg::setappdata(hfig, "Altitude", rt::Value(300.0));
  // The leading 0 announces no evolution records. Three totals follow, then one value per point
  // for V1 and one for V2; tjour is the second total.
  answer(Bytes().i32(0).r8s({8760, 4380, 1234.5}).r8(5.5).r8(12.25));
  const gn::SunMap m = gn::energymap(hfig, {1}, {2}, {3});

  // The job path is a temporary name that cannot be known beforehand, so it is compared with
  // itself here and only checked for being absolute below.
  EXPECT_EQ(args(), (std::vector<std::string>{"energymap", args().at(1), "-print"}));
  EXPECT_TRUE(std::filesystem::path(args().at(1)).is_absolute());
  gn::testing::JobBytes j = job();
  // Five integers (20 bytes), one point (24), two hours (16), two days (8), latitude (8), an
  // integer (4), altitude (8), the object flag (4) and nine matrix values (72) make 164.
  ASSERT_EQ(j.b.size(), 164u);
  EXPECT_EQ(j.i32(), 0);  // vertices
  EXPECT_EQ(j.i32(), 0);  // faces
  EXPECT_EQ(j.i32(), 1);  // points
  // Quarter-hour steps: 24 hours times 4.
  EXPECT_EQ(j.i32(), 96);
  EXPECT_EQ(j.i32(), 7);
  EXPECT_EQ(reals(j, 3), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(reals(j, 2), (std::vector<double>{0, 24}));
  // Seven days centred on day 100 run from 97 to 103.
  EXPECT_EQ(j.i32(), 97);
  EXPECT_EQ(j.i32(), 103);
  EXPECT_EQ(j.r8(), 45.5);
  EXPECT_EQ(j.i32(), 12);
  EXPECT_EQ(j.r8(), 300);
  EXPECT_EQ(j.i32(), 0);  // free points
  EXPECT_EQ(reals(j, 9), kIdentity);

  ASSERT_FALSE(m.failure);
  EXPECT_EQ(m.V1, std::vector<double>{5.5});
  EXPECT_EQ(m.V2, std::vector<double>{12.25});
  EXPECT_EQ(m.nbj, 7);
  EXPECT_EQ(m.tjour, 4380);
  EXPECT_TRUE(m.propE.isempty());
}

// Checks how hours and days become step and day counts. Hours 6 to 18 give 12 * 4 = 48 steps, and
// days 10 to 20 give 11 because both ends count. A oneday of 7 around 362 reaches 359..365, and an
// empty hour range still gives one step.
TEST_F(MapToolWindowTest, MapPeriods) {
  struct Case {
    const char* what;
    double h1, h2, d1, d2, oneday;
    double y1, y2, nbg1, nbg2, nbj;
  };
  const Case cases[] = {
      {"one day", 6, 18, 40, 40, 1, 40, 40, 48, 1, 1},
      {"the whole year", 0, 24, 0, 364, 0, 0, 364, 96, 365, 365},
      {"widened past the year's end", 0, 24, 362, 362, 7, 359, 365, 96, 7, 7},
      {"widened before day 0", 0, 24, 1, 1, 5, -1, 3, 96, 5, 5},
      {"no hours", 12, 12, 10, 20, 0, 10, 20, 1, 11, 11},
  };
  for (const Case& c : cases) {
    period(c.h1, c.h2, c.d1, c.d2, c.oneday);
    const gn::MapPeriod p = gn::mapperiod(hfig);
    EXPECT_EQ(std::vector<double>({p.y1, p.y2, p.nbg1, p.nbg2, p.nbj}),
              std::vector<double>({c.y1, c.y2, c.nbg1, c.nbg2, c.nbj}))
        << c.what;
  }
  // The job caps the last day at 364; the uncapped day stays in the evolution record.
  period(0, 24, 362, 362, 7);
  answer(Bytes().i32(0).r8s({0, 0, 0, 0, 0}));
  gn::energymap(hfig, {0}, {0}, {0});
  gn::testing::JobBytes j = job();
  // Skips the five integers, the single point and the two hours, which leaves the read position at
  // the first day.
  j.at = 20 + 24 + 16;
  EXPECT_EQ(j.i32(), 359);
  EXPECT_EQ(j.i32(), 364);
}

// A north angle of 90 turns (1, 0) into (0, 1) about the vertical and leaves the height alone. The
// turned coordinates are compared with a tolerance because the cosine of 90 degrees is not exactly
// 0 in floating point.
TEST_F(MapToolWindowTest, NorthTurnOfFreePoints) {
  hg::setappdata(hfig, "NorthAngle", rt::Value(90.0));
  answer(Bytes().i32(0).r8s({0, 0, 0, 0, 0}));
  gn::energymap(hfig, {1}, {0}, {2.5});
  gn::testing::JobBytes j = job();
  j.at = 20;
  const std::vector<double> p = reals(j, 3);
  EXPECT_NEAR(p[0], 0, 1e-12);
  EXPECT_NEAR(p[1], 1, 1e-12);
  EXPECT_EQ(p[2], 2.5);
}

// A unit square of two triangles at height 0, its corner 4 in the shade at step 1 of day 1.
TEST_F(MapToolWindowTest, EvolutionRecordFromTheToolsRecords) {
  // One hour in quarter-hour steps and two days, so the evolution matrices are 2 by 4: a row per
  // day, a column per step.
  period(0, 1, 10, 11, 0);
  hg::setappdata(hfig, "Latitude", rt::Value(48.0));
  hg::setappdata(hfig, "NorthAngle", rt::Value(10.0));
  const rt::Matrix tri{{1, 2, 3}, {1, 3, 4}};
  // After the leading 1 comes a record for day 1, step 1, with value 0.5 and one shade flag per
  // point, of which only the fourth is set. The record for day 2, step 3 has 0 where the first has
  // 1, and carries neither value nor flags. The -1 ends the records; three totals and four values
  // each for V1 and V2 follow.
  answer(Bytes()
             .i32(1)
             .i32(1)
             .i32(1)
             .r8(10)
             .r8(0.125)
             .i32(1)
             .r8(0.5)
             .i32(0)
             .i32(0)
             .i32(0)
             .i32(1)
             .i32(2)
             .i32(3)
             .r8(11)
             .r8(0.625)
             .i32(0)
             .i32(-1)
             .r8s({2, 1, 0.4})
             .r8s({1, 1, 1, 0.5})
             .r8s({0.4, 0.4, 0.4, 0.2}));
  const gn::SunMap m = gn::energymap(hfig, {0, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}, tri,
                                     rt::Value::row({0, 0}), {0, 0, 1}, 1);
  EXPECT_EQ(args(), (std::vector<std::string>{"energymap", args().at(1), "-d", "-print", "-evol"}));
  gn::testing::JobBytes j = job();
  // Header, four points, two hours, two days, latitude, an integer and altitude come before the
  // object flag.
  j.at = 20 + 4 * 24 + 16 + 8 + 8 + 4 + 8;
  EXPECT_EQ(j.i32(), 1) << "an object map";

  ASSERT_FALSE(m.failure);
  const rt::Value& e = m.propE;
  ASSERT_TRUE(e.is_struct());
  EXPECT_EQ(e.field_names(),
            (std::vector<std::string>{"Atot", "E", "V", "y1", "y2", "x1", "x2", "icut", "ijour",
                                      "iheure", "nbg1", "nbg2", "alphaN", "alpha", "altitude"}));
  EXPECT_NEAR(e.field("Atot").scalar(), 1, 1e-12);
  rt::Matrix E(2, 4), V(2, 4);
  E(0, 0) = 0.5;
  // The first triangle has all corners lit and counts with its full area of 0.5; the second has
  // two of three lit and counts with two thirds of it. Together that is 0.8333, times the value
  // 0.5. All other cells stay 0, including the one for day 2, step 3.
  V(0, 0) = 0.5 * (0.5 * 1 + 0.5 * 2.0 / 3);
  const rt::Matrix gotE = rt::Matrix::from_value(e.field("E")),
                   gotV = rt::Matrix::from_value(e.field("V"));
  ASSERT_EQ(gotE.rows, 2u);
  ASSERT_EQ(gotE.cols, 4u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(gotE[i], E[i], 1e-12) << i;
    EXPECT_NEAR(gotV[i], V[i], 1e-12) << i;
  }
  const std::vector<std::pair<const char*, double>> scalars = {
      {"y1", 10},    {"y2", 11},  {"x1", 0},   {"x2", 1},      {"icut", 12},  {"ijour", 1},
      {"iheure", 2}, {"nbg1", 4}, {"nbg2", 2}, {"alphaN", 10}, {"alpha", 48}, {"altitude", 0}};
  for (const auto& [k, v] : scalars) EXPECT_EQ(e.field(k).scalar(), v) << k;
  EXPECT_EQ(m.V2, (std::vector<double>{0.4, 0.4, 0.4, 0.2}));
}

// Starts from a result that is accepted and then damages one aspect at a time. Day and step are
// used as 1-based positions, so 0 and one past the end both have to be refused.
TEST_F(MapToolWindowTest, EvolutionResultsThatAreNotBelieved) {
  const rt::Matrix tri{{1, 2, 3}};
  const std::vector<double> areas{0.5};
  const auto record = [](std::int32_t j, std::int32_t k) {
    return Bytes().i32(j).i32(k).r8(0).r8(0).i32(1).r8(0.5).i32(0).i32(0).i32(1);
  };
  // Three totals and then two sets of values for the three points, nine doubles in all.
  const auto tail = [](Bytes b) { return b.r8s({1, 1, 1}).r8s({1, 1, 1}).r8s({1, 1, 1}); };
  const auto withrecord = [&](std::int32_t j, std::int32_t k) {
    Bytes b = Bytes().i32(1);
    const Bytes r = record(j, k);
    b.b.insert(b.b.end(), r.b.begin(), r.b.end());
    return tail(b.i32(-1));
  };
  const std::filesystem::path file = rt::sys::temp_name("result", ".maps");
  const auto read = [&](const Bytes& b, const rt::Matrix& t) {
    b.save(file);
    // Three points, four steps and two days, which makes day 2, step 4 the last valid record.
    return gn::readenergyresult(file.string(), 3, 4, 2, t, areas);
  };
  ASSERT_TRUE(read(withrecord(2, 4), tri)) << "the last day and step";
  const struct {
    const char* what;
    Bytes bytes;
    rt::Matrix tri;
  } bad[] = {
      {"day beyond the days", withrecord(3, 1), tri},
      {"step beyond the steps", withrecord(1, 5), tri},
      {"step 0", withrecord(1, 0), tri},
      {"day 0", withrecord(0, 1), tri},
      {"records without terminator",
       Bytes().i32(1).put(record(1, 1).b.data(), record(1, 1).b.size()), tri},
      {"map triangle naming point 4", withrecord(1, 1), rt::Matrix{{1, 2, 4}}},
      {"values cut short", Bytes().i32(0).r8s({1, 1, 1, 1, 1}), tri},
      {"a value that is not finite", Bytes().i32(0).r8s({1, 1, 1, NAN, 1, 1, 1, 1, 1}), tri},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(read(b.bytes, b.tri)) << b.what;
  }
  std::filesystem::remove(file);
}

// The heights 5, 1, 3 put the points in the job as 8, 9, 7. The tool's answers 10, 30, 50 follow
// that order, so the caller gets 50, 10, 30 for 7, 8, 9.
TEST_F(MapToolWindowTest, FreePointsGoByHeightAndComeBackInTheCallersOrder) {
  prism({{-2, -1}, {3, -1}, {3, 2}, {-2, 2}});
  hg::setappdata(hfig, "ProjectionType", rt::Value("equivalent"));
  const std::size_t nv = gn::getappdata1(hfig, "X").numel(),
                    nf = gn::getappdata1(hfig, "Faces").rows();
  answer(Bytes().r8s({10, 30, 50}).i32(0).i32(0));
  const gn::FactorMap m = gn::sunmap(hfig, "equivalent", {7, 8, 9}, {0, 0, 0}, {5, 1, 3});
  EXPECT_EQ(args(), (std::vector<std::string>{"sunmap_proj", args().at(1), "-equiv", "-print"}));
  gn::testing::JobBytes j = job();
  // Elements of a braced list are evaluated left to right, so these four reads follow the job's
  // order.
  EXPECT_EQ(std::vector<std::int32_t>({j.i32(), j.i32(), j.i32(), j.i32()}),
            std::vector<std::int32_t>({std::int32_t(nv), std::int32_t(nf), 3, 100}));
  // Three 4-byte indices per face and three doubles per vertex lie between the header and the
  // points.
  j.at += 12 * nf + 24 * nv;
  EXPECT_EQ(reals(j, 9), (std::vector<double>{8, 0, 1, 9, 0, 3, 7, 0, 5}));
  EXPECT_EQ(j.i32(), 0);
  EXPECT_EQ(reals(j, 9), kIdentity);
  // Nothing may follow the matrix.
  EXPECT_EQ(j.at, j.b.size());
  ASSERT_FALSE(m.failure);
  EXPECT_EQ(m.V, (std::vector<double>{50, 10, 30}));

  // With ComputeInProjection at 0 the plain tool is chosen instead of the projecting one. Only the
  // arguments are checked for this run.
  hg::setappdata(hfig, "ComputeInProjection", rt::Value(0.0));
  gn::sunmap(hfig, "stereography2", {7}, {0}, {5});
  EXPECT_EQ(args(), (std::vector<std::string>{"sunmap", args().at(1), "-stere", "-print"}));
}

TEST_F(MapToolWindowTest, ObjectMapInTheFrameOfItsSurface) {
  prism({{-2, -1}, {3, -1}, {3, 2}, {-2, 2}});
  const std::size_t nf = gn::getappdata1(hfig, "Faces").rows();
  answer(Bytes().r8s({1, 2}));
  gn::sunmap(hfig, "orthographic", {0, 1}, {0, 0}, {1, 2}, rt::Value::row({0, 0}), {0, -1, 0});
  EXPECT_EQ(args(),
            (std::vector<std::string>{"sunmap_proj", args().at(1), "-ortho", "-d", "-print"}));
  gn::testing::JobBytes j = job();
  j.i32();
  const std::int32_t kept = j.i32();
  EXPECT_LT(kept, std::int32_t(nf)) << "faces behind the map surface are left out";
  EXPECT_EQ(j.i32(), 2);
  // The number of faces kept is not fixed in advance, so the points are located from the end of
  // the job: two points, the flag and the matrix.
  j.at = j.b.size() - 4 - 72 - 48;
  const std::vector<double> p = reals(j, 6);
  // Normal -y: axx = [1 0 0], axy = n x axx = [0 0 1]; heights along -y, the highest at 0.
  EXPECT_EQ(p, (std::vector<double>{0, 1, 0, 1, 2, 0}));
  EXPECT_EQ(j.i32(), 1);
  EXPECT_EQ(reals(j, 9), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, -1, 0}));
}

// The rows of M are the two axes in the map plane and then the normal, with the second axis the
// cross product of the normal and the first. A normal along x cannot also have x as its first
// axis, so y takes that place.
TEST(MapFrame, NormalsGiveRightHandedFrames) {
  const struct {
    std::vector<double> n, M;
  } cases[] = {
      {{0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {{0, 0, -1}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
      {{1, 0, 0}, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    gn::MapScene s;
    s.norma = {c.n[0], c.n[1], c.n[2]};
    s.PX = {0};
    s.PY = {0};
    s.PZ = {0};
    gn::rotatecm(s);
    for (std::size_t i = 0; i < 9; ++i)
      EXPECT_NEAR(s.M[i], c.M[i], 1e-12) << c.n[0] << c.n[1] << c.n[2];
  }
}

// Goes through the ways a run can fail: a non-zero status despite a result file, no result file,
// too few values, and a tool directory that does not exist. Each must report a failure, and the
// number of temporary files must end where it began.
TEST_F(MapToolWindowTest, FailedRunsGiveNoValuesAndLeaveNoFiles) {
  const std::size_t files = temporaryfiles();
  answer(Bytes().r8s({1, 2, 3}), 3);
  gn::FactorMap m = gn::sunmap(hfig, "equivalent", {0}, {0}, {0});
  ASSERT_TRUE(m.failure);
  EXPECT_NE(m.failure->why.find("status 3"), std::string::npos) << m.failure->why;
  EXPECT_TRUE(m.V.empty());
  noanswer();
  // A status of 0 makes the absent result file the only reason for the failure. The unnamed stream
  // is closed at the end of the statement, before the run starts.
  std::ofstream(record() / "status") << 0;
  m = gn::sunmap(hfig, "equivalent", {0}, {0}, {0});
  EXPECT_TRUE(m.failure && m.V.empty()) << "no result file";
  answer(Bytes().r8(1));
  m = gn::sunmap(hfig, "equivalent", {0, 1}, {0, 0}, {0, 0});
  EXPECT_TRUE(m.failure && m.V.empty()) << "fewer values than points";
  const gn::SunMap e = gn::energymap(hfig, {0}, {0}, {0});
  EXPECT_TRUE(e.failure && e.V1.empty());
  // The day count comes from the period, not from the tool, so it is filled in even on failure.
  EXPECT_EQ(e.nbj, 1);
  EXPECT_EQ(temporaryfiles(), files);
  env.set("GNOMARA", (app.home() / "nowhere").string());
  m = gn::sunmap(hfig, "equivalent", {0}, {0}, {0});
  EXPECT_TRUE(m.failure && !m.failure->stopped);
  EXPECT_EQ(temporaryfiles(), files);
}

TEST_F(MapToolWindowTest, StopFromTheWaitWindowEndsTheRun) {
  std::ofstream(record() / "sleep") << 1;
  answer(Bytes().r8(1));
  const auto waitwindows = [] { return hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar2")}}); };
  int clicks = 0;
  app.post([&] {
    ASSERT_EQ(waitwindows().size(), 1u);
    ++clicks;
    app.click(waitwindows().at(0));
  });
  const std::size_t files = temporaryfiles();
  const gn::FactorMap m = gn::sunmap(hfig, "equivalent", {0}, {0}, {0});
  // An ASSERT inside the posted function leaves only that function, so the count shows that the
  // click was really made.
  EXPECT_EQ(clicks, 1);
  ASSERT_TRUE(m.failure);
  EXPECT_TRUE(m.failure->stopped);
  EXPECT_TRUE(waitwindows().empty());
  EXPECT_EQ(temporaryfiles(), files);
}

TEST_F(MapToolWindowTest, AStopAlreadyAskedInTheCallersWaitWindowSkipsTheRun) {
  const hg::Handle wait = gn::waitbar2("Updating map Hmesh0001. Please wait ...");
  hg::setappdata(wait, "Stop", rt::Value(1.0));
  answer(Bytes().r8(1));
  const gn::FactorMap m = gn::sunmap(hfig, "equivalent", {0}, {0}, {0});
  ASSERT_TRUE(m.failure);
  EXPECT_TRUE(m.failure->stopped);
  EXPECT_FALSE(std::filesystem::exists(record() / "args")) << "no tool was started";
  EXPECT_TRUE(hg::ishandle(wait)) << "the caller's window stays";
}

}  // namespace
