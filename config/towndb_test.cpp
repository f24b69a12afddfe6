/*
 * Checks the latitude texts in both directions and the town lookups against real database files.
 * The TownDb fixture points the environment at a scratch folder, asks getpathtext where the
 * database belongs there and collects the error boxes through a hook. A lookup test writes a table
 * to that path, calls loadtowndb and compares both the result and the exact box texts. The boxes
 * pile up over calls, so a test that goes through several cases clears them in between.
 */
#include "config/towndb.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "config/defaults.hpp"
#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"
#include "config/paths.hpp"
#include "platform/runtime/matfile.hpp"

namespace {

namespace fs = std::filesystem;

TEST(Latitude, TextOfADecimalLatitude) {
  struct Case {
    double a;
    const char* text;
  };
  // Naming Case in the first element is enough for the type of the list to be deduced. The last
  // two values lie on either side of half a minute: 0.0083333 * 60 is 0.499998 and rounds to 0,
  // 0.00834 * 60 is 0.5004 and rounds to 1.
  for (const Case& c : {Case{0, "0° 0' N"},
                        {-0.5, "0° 30' S"},
                        {45.5, "45° 30' N"},
                        {45.9999, "46° 0' N"},
                        {89.999, "90° 0' N"},
                        {100, "90° 0' N"},
                        {-100, "90° 0' S"},
                        {48.85, "48° 51' N"},
                        {-33.87, "33° 52' S"},
                        {10.0083333, "10° 0' N"},
                        {10.00834, "10° 1' N"}})
    EXPECT_EQ(gn::convertl2dmh(c.a), c.text) << c.a;
  EXPECT_EQ(gn::convertl2dmh(std::nullopt), "");
}

TEST(Latitude, ReadingALatitudeText) {
  struct Case {
    const char* text;
    double a;
  };
  // The hemisphere letter may stand before or after the numbers, a minus sign does not make the
  // latitude south, and values beyond a pole are cut to 90 on their own side.
  for (const Case& c : {Case{"32°45'S", -32.75},
                        {"32 45 s", -32.75},
                        {"S 32 45", -32.75},
                        {"45°30'", 45.5},
                        {"N45°30'", 45.5},
                        {"100 0", 90},
                        {"-45°30'", 45.5},
                        {"10 75", 11.25},
                        {"45°30'W", 45.5},
                        {"100 0 S", -90},
                        {"48° 51' N", 48.85}}) {
    const std::optional<double> a = gn::convertdmh2l(c.text);
    ASSERT_TRUE(a.has_value()) << c.text;
    EXPECT_NEAR(*a, c.a, 1e-12) << c.text;
  }
  // None of these yields exactly two whole numbers: "45 30 15" gives three, the texts with a
  // decimal point stop after one, and "E 45 30" stops before the first.
  for (const char* refused : {"", "45", "45 30 15", "32.75S", "-32.75", "E 45 30", "abc"})
    EXPECT_FALSE(gn::convertdmh2l(refused).has_value()) << refused;
}

TEST(Latitude, TextReadsBackAsTheLatitudeToTheMinute) {
  // 180 steps make a degree, so 5400 * 3 = 16200 steps reach 90 degrees on either side of the
  // equator.
  for (int k = -5400 * 3; k <= 5400 * 3; ++k) {  // every 20 seconds of arc
    const double a = k / 180.0;
    const std::optional<double> back = gn::convertdmh2l(gn::convertl2dmh(a));
    ASSERT_TRUE(back.has_value()) << a;
    // Step k lies at k / 3 minutes, which is never a half, so the result does not hang on how
    // halves are rounded: k = 1 gives 0 minutes and k = 2 gives 1.
    const double minutes = std::round(std::fabs(a) * 60 + 1e-9);
    // copysign puts the expected value back on the side of the equator that fabs removed.
    EXPECT_NEAR(*back, std::copysign(minutes / 60, a), 1e-9) << a;
  }
}

// A database file in a per-user folder of its own, and the error boxes collected.
class TownDb : public ::testing::Test {
 protected:
  // The environment has to be set before getpathtext is asked, or file_ would not lie in the
  // scratch folder. The folder is made here so that a test can write its database straight away.
  void SetUp() override {
    env_.set("GNOMARA", (root_.path() / "sun").string())
        .set("APPDATA", (root_.path() / "ad").string());
    fs::create_directories(root_.path() / "ad" / "Gnomara2");
    file_ = gn::getpathtext("DBFile");
    gn::set_errordialog_hook([this](const std::string& m) { boxes_.push_back(m); });
  }
  // The hook holds a pointer to this fixture and must not outlive it.
  void TearDown() override { gn::set_errordialog_hook({}); }
  void write(const rt::matfile::Variables& vars) { rt::matfile::save(file_, vars); }
  // Writes the program's own default colour maps and towns, stamped with version 2601.
  void write_defaults() {
    const gn::DatabaseDefaults d = gn::param_databaseparameters();
    write({{"ColorMaps", d.ColorMaps}, {"Towns", d.Towns}, {"Version", rt::Value(2601.0)}});
  }

  gn::testing::ScratchDir root_;
  gn::testing::EnvGuard env_;
  std::string file_;
  std::vector<std::string> boxes_;
};

TEST_F(TownDb, LooksATownUpByItsExactName) {
  write_defaults();
  const std::optional<gn::Town> paris = gn::loadtowndb("Paris");
  ASSERT_TRUE(paris.has_value());
  EXPECT_EQ(paris->town, "Paris");
  EXPECT_EQ(paris->latitude, 48.8667);
  // The default table stores no altitudes, so this 0 comes from the rule for empty cells.
  EXPECT_EQ(paris->altitude, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(gn::loadtowndb("Hanoï")->latitude, 21.0167);

  // Names are compared with their case, so the lower-case form misses and the box repeats it as it
  // was asked for.
  EXPECT_FALSE(gn::loadtowndb("paris").has_value());
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Town paris not in Gnomara database (" + file_ +
                                              ") ... Aborting."}));
}

TEST_F(TownDb, ListsEveryTownInTableOrder) {
  write_defaults();
  const gn::TownList all = gn::loadtowndb();
  // The sizes are asserted first because the lines below index into the lists.
  ASSERT_EQ(all.town.size(), 24u);
  ASSERT_EQ(all.latitude.size(), 24u);
  ASSERT_EQ(all.altitude.size(), 24u);
  EXPECT_EQ(all.town.front(), "Baghdad");
  EXPECT_EQ(all.town[14], "Liège");
  EXPECT_EQ(all.latitude[5], rt::Value(-35.2833));
  // The list hands over the empty cells themselves, where the lookup of a single town would turn
  // them into 0.
  for (const rt::Value& alt : all.altitude) EXPECT_TRUE(alt.isempty());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TownDb, StoredAltitudeAndEmptyLatitude) {
  // With two rows the fourth column is cells 6 and 7 and the fifth is cells 8 and 9. Cell 7, the
  // latitude of the second town, is left empty.
  rt::Value towns = rt::Value::cell(2, 8);
  towns.set_cell(0, rt::Value("Quito"));
  towns.set_cell(6, rt::Value(-0.22));
  towns.set_cell(8, rt::Value(2850.0));
  towns.set_cell(1, rt::Value("Nowhere"));  // latitude cleared in the editor
  write({{"Towns", towns}});
  EXPECT_EQ(gn::loadtowndb("Quito")->altitude, 2850);
  EXPECT_EQ(gn::loadtowndb("Nowhere")->latitude, 0);
}

// A database from elsewhere may hold an altitude no site can take: the town is refused with
// the range named rather than giving the site an altitude its model would lose.
TEST_F(TownDb, ATownLiesBetweenTheLowestAndTheHighestAltitudeOfASite) {
  struct Case {
    const char* town;
    double altitude;
    const char* refused;  // the altitude as the box shows it; nullptr when the town is taken
  };
  // Both ends of the range are allowed and the values just beyond them are not. NaN and an
  // infinite altitude are refused as well.
  const Case cases[] = {{"Baku", -28, nullptr},        {"Shore", -500, nullptr},
                        {"Summit", 10000, nullptr},    {"Trench", -501, "-501"},
                        {"Orbit", 10000.5, "10000.5"}, {"Unknown", NAN, "NaN"},
                        {"Nowhere", -INFINITY, "-Inf"}};
  const std::size_t n = std::size(cases);
  rt::Value towns = rt::Value::cell(n, 8);
  for (std::size_t r = 0; r < n; ++r) {
    towns.set_cell(r, rt::Value(cases[r].town));
    // A latitude any site can take, so that the altitude alone decides the outcome.
    towns.set_cell(r + 3 * n, rt::Value(40.4));
    towns.set_cell(r + 4 * n, rt::Value(cases[r].altitude));
  }
  write({{"Towns", towns}});
  for (const Case& c : cases) {
    boxes_.clear();
    const std::optional<gn::Town> t = gn::loadtowndb(c.town);
    // Ends the test when outcome and case disagree, so the branch below never builds a text from a
    // null `refused`.
    ASSERT_EQ(t.has_value(), !c.refused) << c.town;
    if (t) {
      EXPECT_EQ(t->altitude, c.altitude) << c.town;
      EXPECT_TRUE(boxes_.empty()) << c.town;
    } else {
      EXPECT_EQ(boxes_,
                std::vector<std::string>{"Town " + std::string(c.town) + " in Gnomara database (" +
                                         file_ + ") lies at " + c.refused +
                                         " m, outside -500 to 10000 m ... Aborting."})
          << c.town;
    }
  }
  // The list does no range check, so towns that the single lookup refuses still appear in it.
  EXPECT_EQ(gn::loadtowndb().town.size(), n) << "the list keeps every town";
}

// A database written by the editor of an older version, which took any number, may hold a
// latitude beyond a pole (1000 typed for 10.00): the town is refused with the range named
// rather than giving the site a latitude its model would lose.
TEST_F(TownDb, ATownLiesBetweenThePoles) {
  struct Case {
    const char* town;
    double latitude;
    const char* refused;  // the latitude as the box shows it; nullptr when the town is taken
  };
  // The poles themselves are allowed. The altitude cells stay empty, which reads as 0 and is
  // within range, so a refusal can only come from the latitude.
  const Case cases[] = {{"South Pole", -90, nullptr}, {"North Pole", 90, nullptr},
                        {"Quito", -0.22, nullptr},    {"Typo", 1000, "1000"},
                        {"Beyond", -90.5, "-90.5"},   {"Over", 91, "91"},
                        {"Under", -91, "-91"},        {"Unknown", NAN, "NaN"}};
  const std::size_t n = std::size(cases);
  rt::Value towns = rt::Value::cell(n, 8);
  for (std::size_t r = 0; r < n; ++r) {
    towns.set_cell(r, rt::Value(cases[r].town));
    towns.set_cell(r + 3 * n, rt::Value(cases[r].latitude));
  }
  write({{"Towns", towns}});
  for (const Case& c : cases) {
    boxes_.clear();
    const std::optional<gn::Town> t = gn::loadtowndb(c.town);
    ASSERT_EQ(t.has_value(), !c.refused) << c.town;
    if (t) {
      EXPECT_EQ(t->latitude, c.latitude) << c.town;
      EXPECT_TRUE(boxes_.empty()) << c.town;
    } else {
      EXPECT_EQ(boxes_,
                std::vector<std::string>{"Town " + std::string(c.town) + " in Gnomara database (" +
                                         file_ + ") lies at latitude " + c.refused +
                                         "°, outside -90° to 90° ... Aborting."})
          << c.town;
    }
  }
  EXPECT_EQ(gn::loadtowndb().town.size(), n) << "the list keeps every town";
}

// Goes through the stages of reading in order: no file, a file that cannot be loaded, a missing or
// misshapen town table, and a table without rows.
TEST_F(TownDb, EachFailureHasItsMessageAndGivesNothing) {
  EXPECT_TRUE(gn::loadtowndb().town.empty());
  EXPECT_FALSE(gn::loadtowndb("Paris").has_value());
  const std::string missing = "Gnomara database (" + file_ + ") not found ... Aborting.";
  // Two calls give two boxes, since a failure is reported anew each time.
  EXPECT_EQ(boxes_, (std::vector<std::string>{missing, missing}));

  boxes_.clear();
  // The stream is a temporary and closes at the end of this statement, so the text is in the file
  // before the next call reads it.
  std::ofstream(file_) << "not a MAT-file";
  EXPECT_TRUE(gn::loadtowndb().town.empty());
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Unable to load Gnomara database (" + file_ +
                                              ") ... Aborting."}));

  const std::string no_towns =
      "Unable to load towns in Gnomara database (" + file_ + ") ... Aborting.";
  boxes_.clear();
  write({{"Version", rt::Value(2601.0)}});
  EXPECT_TRUE(gn::loadtowndb().town.empty());
  // Three columns fail the shape check although the name looked for is there, with the same
  // message as a file without towns.
  rt::Value narrow = rt::Value::cell(1, 3);  // not a town table
  narrow.set_cell(0, rt::Value("Paris"));
  write({{"Towns", narrow}});
  EXPECT_FALSE(gn::loadtowndb("Paris").has_value());
  EXPECT_EQ(boxes_, (std::vector<std::string>{no_towns, no_towns}));

  boxes_.clear();
  // A table without rows is no failure: both forms give nothing, and no box appears.
  write({{"Towns", rt::Value::cell(0, 8)}});
  EXPECT_TRUE(gn::loadtowndb().town.empty());
  EXPECT_FALSE(gn::loadtowndb("Paris").has_value());
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
