// End-to-end runs of the built energymap program on job files written here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tools/common/le_file.hpp"
#include "tools/common/tool_test_support.hpp"

namespace {

namespace tl = gn::tools;
using tl::testing::read_bytes;
using tl::testing::run_tool;
using tl::testing::TempDir;
using tl::testing::write_bytes;

// The build supplies this path as a macro, so the tests run the built executable as a separate
// process.
const std::filesystem::path kProgram = GN_ENERGYMAP_EXE;

// The header counts are not derived from the vectors. A test that changes the faces, vertices or
// points must set them to match, or leave them wrong on purpose to make an inconsistent file.
struct EnergyJob {
  std::vector<std::int32_t> header;  // nv nf np nbg1 nbg2
  std::vector<std::int32_t> faces;
  std::vector<double> vertices, points;
  double altitude = 0;
  double hour1 = 11.5, hour2 = 12.5;
};

// The zenith job: noon of day 0 (21 June) at latitude 23.5, one point at the origin.
EnergyJob zenith() {
  // No vertices and no faces, one point, one step on one day. The single step runs from 11.5 to
  // 12.5 and its sun is taken at the middle, hour 12.
  return {{0, 0, 1, 1, 1}, {}, {}, {0, 0, 0}, 0};
}

// Serialises a job in the order the reader takes it; a field moved here or in read_energymap_body
// must move in both. After the points come 120 bytes of fixed fields, so the zenith job is 20 + 24
// + 120 = 164 bytes.
std::vector<std::byte> bytes_of(const EnergyJob& j) {
  std::vector<std::byte> b;
  for (std::int32_t v : j.header) tl::append_int32(b, v);
  for (std::int32_t v : j.faces) tl::append_int32(b, v);
  for (double v : j.vertices) tl::append_real8(b, v);
  for (double v : j.points) tl::append_real8(b, v);
  for (double v : {j.hour1, j.hour2}) tl::append_real8(b, v);
  // day1 and day2, then latitude, icut, altitude, isobj (free points) and the nine axes of an
  // identity frame.
  for (std::int32_t v : {0, 0}) tl::append_int32(b, v);
  tl::append_real8(b, 23.5);
  tl::append_int32(b, 6);
  tl::append_real8(b, j.altitude);
  tl::append_int32(b, 0);
  for (double v : {1, 0, 0, 0, 1, 0, 0, 0, 1}) tl::append_real8(b, v);
  return b;
}

// Reads values of a result file in order.
struct Cursor {
  // Held by reference: the byte vector must outlive the cursor.
  const std::vector<std::byte>& b;
  std::size_t at = 0;
  template <class T>
  T next() {
    T v{};
    // Copied with memcpy because values are packed without alignment: the first double of an
    // evolution record starts at byte 12. Past the end the value stays zero while the position
    // still advances, so a short file would satisfy checks for 0; the tests therefore assert the
    // file size first.
    if (at + sizeof v <= b.size()) std::memcpy(&v, b.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
};

TEST(EnergymapTool, ZenithJobWritesTheEvolutionAndTheTotals) {
  TempDir dir;
  struct Case {
    double altitude, irradiance, tolerance;
  };
  // At sea level the zenith sun crosses an air mass of 1, which gives 1.38 * 0.7 = 0.966.
  for (const Case& c : {Case{0, 0.966, 1e-12}, {8200, 1.2103022479535863, 1e-15}}) {
    EnergyJob job = zenith();
    job.altitude = c.altitude;
    write_bytes(dir / "job", bytes_of(job));
    const auto run = run_tool(kProgram, {(dir / "job").string(), "-evol"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, " Running energymap.exe\n Return code 0\n");
    const auto bytes = read_bytes(dir / "job.maps");
    // 4 for the evolution flag, 40 for the one lit record (three int32, three doubles and one
    // point flag), 4 for the terminator, 24 for the three totals and 16 for the point.
    ASSERT_EQ(bytes.size(), 88u);
    Cursor r{bytes};
    EXPECT_EQ(r.next<std::int32_t>(), 1);  // evol
    EXPECT_EQ(r.next<std::int32_t>(), 1);  // j
    EXPECT_EQ(r.next<std::int32_t>(), 1);  // k
    EXPECT_EQ(r.next<double>(), 0);        // day
    EXPECT_EQ(r.next<double>(), 12);       // hour
    EXPECT_EQ(r.next<std::int32_t>(), 1);  // sun up
    EXPECT_NEAR(r.next<double>(), c.irradiance, c.tolerance);
    EXPECT_EQ(r.next<std::int32_t>(), 0);   // the point is sunlit
    EXPECT_EQ(r.next<std::int32_t>(), -1);  // terminator
    EXPECT_EQ(r.next<double>(), 1);         // ttot
    EXPECT_EQ(r.next<double>(), 1);         // tday
    // The step lasts one hour, so the energy in kWh/m2 has the same number as the irradiance.
    EXPECT_NEAR(r.next<double>(), c.irradiance, c.tolerance);
    EXPECT_EQ(r.next<double>(), 1);  // sunny hours
    EXPECT_NEAR(r.next<double>(), c.irradiance, c.tolerance);
  }
}

// Started without a console (`<&- >&- 2>&-`), it writes the same result.
TEST(EnergymapTool, WritesTheSameResultWithoutAConsole) {
  TempDir dir;
  write_bytes(dir / "job", bytes_of(zenith()));
  gn::tools::testing::expect_same_result_without_console(
      kProgram, {(dir / "job").string(), "-evol", "-print"}, dir / "job.maps");
}

TEST(EnergymapTool, ShadingTriangleAndPrintedLines) {
  TempDir dir;
  EnergyJob job = zenith();
  job.header = {3, 1, 1, 1, 1};
  job.faces = {1, 2, 3};
  // The triangle lies 4 m above the origin and the sun is at the zenith, so its shadow falls
  // straight down over the point.
  job.vertices = {-1, -1, 4, 1, -1, 4, 0, 1, 4};
  write_bytes(dir / "job", bytes_of(job));
  const auto run = run_tool(kProgram, {(dir / "job").string(), "-printout"});
  EXPECT_EQ(run.status, 0);
  // Etot is the energy of an unshaded receiver, so it stays 0.966 although the point itself gets
  // none.
  EXPECT_EQ(run.output,
            " Running energymap.exe\n vertices:  3\n faces:     1\n points:    1\n"
            " grid:      1 1\n Reading data ...\n day1:       0\n day2:       0\n"
            " hour1:      11.5\n hour2:      12.5\n Shifting ...\n Computing ...\n"
            " total:      1 hours\n daylight:   1 hours\n Etot:   0.966\n Time:     0 sec\n"
            " Return code 0\n");
  const auto bytes = read_bytes(dir / "job.maps");
  // Without evolution there are no records and no terminator: the flag, three totals, then two
  // doubles for the point.
  ASSERT_EQ(bytes.size(), 4u + 24u + 16u);
  Cursor r{bytes};
  EXPECT_EQ(r.next<std::int32_t>(), 0);  // no evolution
  // Skips ttot, tday and etot.
  r.at += 24;
  EXPECT_EQ(r.next<double>(), 0);  // no sun
  EXPECT_EQ(r.next<double>(), 0);  // no energy
}

TEST(EnergymapTool, UsageMissingAndBadJobs) {
  TempDir dir;
  const auto none = run_tool(kProgram, {});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.output, " energymap name [-print][-d][-evol]\n Return code 1\n");
  // Too many arguments end with the same code as none.
  EXPECT_EQ(run_tool(kProgram, std::vector<std::string>(11, "x")).status, 1);

  const auto missing = run_tool(kProgram, {(dir / "nojob").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.output, " Running energymap.exe\n Input file not found ...\n Return code 2\n");

  auto zen = bytes_of(zenith());
  // 16 bytes hold four of the five header counts, so the run fails on the header with code 4;
  // errors in the body give 99.
  write_bytes(dir / "short", {zen.begin(), zen.begin() + 16});
  const auto header = run_tool(kProgram, {(dir / "short").string()});
  EXPECT_EQ(header.status, 4);
  EXPECT_EQ(header.output, " Running energymap.exe\n read errors ...\n Return code 4\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "short.maps"));

  EnergyJob lying = zenith();
  lying.header = {0, 0, 1'000'000'000, 1, 1};  // far more points than the file holds
  EnergyJob bad_vertex = zenith();
  bad_vertex.header = {3, 1, 1, 1, 1};
  // Vertex numbers run from 1 to 3 here, so 4 is out of range.
  bad_vertex.faces = {1, 2, 4};
  bad_vertex.vertices = {0, 0, 1, 1, 0, 1, 0, 1, 1};
  // Drops the last frame axis, the final 8 bytes of the file.
  std::vector<std::byte> cut_short(zen.begin(), zen.end() - 8);
  for (const auto& body : {bytes_of(lying), bytes_of(bad_vertex), cut_short}) {
    write_bytes(dir / "bad", body);
    const auto run = run_tool(kProgram, {(dir / "bad").string(), "-evol"});
    EXPECT_EQ(run.status, 99);
    EXPECT_EQ(run.output, " Running energymap.exe\n read errors ...\n Return code 99\n");
    // A refused job must leave no result file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.maps"));
  }
}

// Jobs that once ran forever or crashed: time grids with no step or beyond what the window
// program writes, and map points at extreme coordinates. Each ends at once.
TEST(EnergymapTool, HostileJobsEndWithReadErrors) {
  TempDir dir;
  struct Case {
    const char* what;
    EnergyJob job;
  };
  auto grid = [](std::int32_t nbg1, std::int32_t nbg2) {
    EnergyJob j = zenith();
    j.header[3] = nbg1;
    j.header[4] = nbg2;
    return j;
  };
  // Takes the point count from the coordinates, so these jobs are consistent and are refused for
  // their values alone.
  auto points = [](std::vector<double> p) {
    EnergyJob j = zenith();
    j.header = {3, 1, static_cast<std::int32_t>(p.size() / 3), 4, 2};
    j.faces = {1, 2, 3};
    j.vertices = {0, 0, 5, 10, 0, 5, 0, 10, 5};
    j.points = std::move(p);
    return j;
  };
  const double inf = INFINITY;
  // The grid cases fail in time_grid_ok, before the scene is read; the others have a valid grid
  // and fail on a coordinate or on the hours.
  const Case cases[] = {
      {"no step per day", grid(0, 1)},
      {"negative day count", grid(1, -1)},
      {"no day", grid(1, 0)},
      {"2^31 - 1 steps", grid(2147483647, 1)},
      {"2^31 - 1 days", grid(1, 2147483647)},
      {"steps under a minute", grid(24 * 60 + 1, 1)},
      {"more than a year", grid(1, 367)},
      {"infinite points", points({inf, inf, 0, -inf, -inf, 0})},
      {"point at z = -inf", points({1, 1, -inf, 2, 2, 0})},
      {"NaN point", points({NAN, 1, 0})},
      {"infinite vertex", [&] {
         EnergyJob j = points({1, 1, 0});
         j.vertices[4] = inf;
         return j;
       }()},
      {"vertex at 1e155", [&] {
         EnergyJob j = points({1, 1, 0});
         // Finite, so a finiteness check alone would let it through; it is refused for lying
         // beyond the scene bound. Its square, 1e310, no longer fits a double.
         j.vertices[3] = 1e155;
         return j;
       }()},
      {"last hour before the first", [] {
         EnergyJob j = zenith();
         j.hour1 = 13;
         j.hour2 = 11;
         return j;
       }()},
      {"hours whose span overflows", [] {
         EnergyJob j = zenith();
         // Both hours are finite and in order, but their difference, 2e308, overflows to infinity.
         j.hour1 = -1e308;
         j.hour2 = 1e308;
         return j;
       }()},
  };
  for (const Case& c : cases) {
    write_bytes(dir / "bad", bytes_of(c.job));
    for (const char* option : {"-evol", "-d"}) {
      const auto run = run_tool(kProgram, {(dir / "bad").string(), option});
      EXPECT_EQ(run.status, 99) << c.what << option;
      EXPECT_EQ(run.output, " Running energymap.exe\n read errors ...\n Return code 99\n")
          << c.what << option;
    }
  }
}

TEST(EnergymapTool, PointsAtHugeFiniteExtentsAreComputed) {
  TempDir dir;
  EnergyJob far = zenith();
  far.header = {3, 1, 2, 4, 2};
  far.faces = {1, 2, 3};
  far.vertices = {0, 0, 5, 10, 0, 5, 0, 10, 5};
  // The same magnitudes are accepted for points as long as they are finite, unlike the vertex at
  // 1e155 above.
  far.points = {1e308, 1e308, 0, -1e308, -1e308, 0};
  write_bytes(dir / "job", bytes_of(far));
  for (const char* option : {"-print", "-d"}) {
    const auto run = run_tool(kProgram, {(dir / "job").string(), option});
    EXPECT_EQ(run.status, 0) << option << run.output;
    // The flag, the three totals and 16 bytes for each of the two points: 60 bytes.
    EXPECT_EQ(read_bytes(dir / "job.maps").size(), 4u + 24 + 16 * 2);
  }
}

}  // namespace
