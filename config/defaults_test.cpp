/*
 * Checks the default values after a round trip through real files. A helper saves both sets of
 * defaults in a scratch folder and loads them again with load1, and the tests look at field order,
 * shapes and sample values before comparing with freshly built defaults. The last test skips the
 * files and compares the record with the separate members.
 */
#include "config/defaults.hpp"

#include <gtest/gtest.h>

#include "config/envguard_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "config/load1.hpp"

namespace {

// A configuration file and a database file as the creation writes them, read back.
struct WrittenDefaults {
  // The scratch folder is declared first, so it exists before the constructor body writes into it.
  // The loaded values are held in memory.
  gn::testing::ScratchDir dir;
  rt::Value config, db;
  WrittenDefaults() {
    const auto cfg = dir.path() / "gnomara.2601.config";
    const auto dbf = dir.path() / "gnomara.2601.db";
    // Each named variable saved here comes back as a field of the structure that load1 returns.
    rt::matfile::save(cfg,
                      {{"Version", rt::Value(2601.0)}, {"param", gn::param_configparameters()}});
    const gn::DatabaseDefaults d = gn::param_databaseparameters();
    rt::matfile::save(
        dbf, {{"ColorMaps", d.ColorMaps}, {"Towns", d.Towns}, {"Version", rt::Value(2601.0)}});
    config = gn::load1(cfg.string());
    db = gn::load1(dbf.string());
  }
};

TEST(Defaults, ConfigurationRecordHasItsFourFieldsInOrder) {
  WrittenDefaults w;
  ASSERT_TRUE(w.config.is_struct());
  EXPECT_EQ(w.config.field("Version"), rt::Value(2601.0));
  const rt::Value& p = w.config.field("param");
  // Comparing whole vectors checks the order of the fields as well as their names.
  EXPECT_EQ(p.field_names(),
            (std::vector<std::string>{"ApplicationPath", "ImagePath", "StlPath", "Video"}));
  for (const char* f : {"ApplicationPath", "ImagePath", "StlPath"}) {
    // Being empty is not enough: the paths must come back as text, not as an empty value of
    // another type.
    EXPECT_TRUE(p.field(f).is_char()) << f;
    EXPECT_TRUE(p.field(f).isempty()) << f;
  }
  EXPECT_EQ(p.field("Video"),
            rt::Value::cell_row({rt::Value("None"), rt::Value(15.0), rt::Value(100.0)}));
  EXPECT_EQ(p, gn::param_configparameters());
}

TEST(Defaults, DatabaseHoldsTenMapsAndTwentyFourTowns) {
  WrittenDefaults w;
  ASSERT_TRUE(w.db.is_struct());
  const rt::Value& maps = w.db.field("ColorMaps");
  EXPECT_EQ(maps.field_names(),
            (std::vector<std::string>{"Brown", "Blue2red", "Cold", "GrayLevels", "Init", "Itten",
                                      "Pink", "RedOrange", "Summer", "Yellow"}));
  // The numbers run column by column, one key after another, already divided by 255.
  EXPECT_EQ(maps.field("RedOrange"),
            rt::Value::matrix(3, 2, {128.0 / 255, 0, 0, 1, 192.0 / 255, 0}));
  EXPECT_EQ(maps.field("Init").cols(), 12u);
  EXPECT_EQ(maps.field("Itten").cols(), 10u);
  // Indices start at 0: row 1 is green and column 4 the fifth key, so 255 / 255 gives 1.
  EXPECT_DOUBLE_EQ(maps.field("Blue2red").at(1, 4), 1.0);  // (92,255,92)
  // Row 2 is blue and column 9 the last key, (187,1,13).
  EXPECT_DOUBLE_EQ(maps.field("Itten").at(2, 9), 13.0 / 255);

  const rt::Value& towns = w.db.field("Towns");
  ASSERT_EQ(towns.rows(), 24u);
  ASSERT_EQ(towns.cols(), 8u);
  EXPECT_EQ(towns.cell_at(0).str(), "Baghdad");
  EXPECT_EQ(towns.cell_at(9).str(), "Hanoï");
  EXPECT_EQ(towns.cell_at(14).str(), "Liège");
  EXPECT_EQ(towns.cell_at(23).str(), "Tokyo");
  // A cell index is row + column * 24, so this is column 1, row 6. The tag is compared as a cell
  // row because it is stored wrapped.
  EXPECT_EQ(towns.cell_at(24 + 6), rt::Value::cell_row({rt::Value("Africa")}));  // Cape Town
  EXPECT_EQ(towns.cell_at(3 * 24 + 19), rt::Value(48.8667));                     // Paris
  EXPECT_EQ(towns.cell_at(3 * 24 + 5), rt::Value(-35.2833));                     // Canberra
  // These are the columns the builder never sets; they must still be empty after loading.
  for (std::size_t r = 0; r < 24; ++r)
    for (std::size_t c : {2u, 4u, 5u, 6u, 7u})
      EXPECT_TRUE(towns.cell_at(r + c * 24).isempty()) << r << "," << c;
  // The sample cells above pin the layout; this comparison covers the rest of the table.
  EXPECT_EQ(towns, gn::param_databaseparameters().Towns);
}

TEST(Defaults, DatabaseRecordHoldsBothDefaults) {
  const gn::DatabaseDefaults d = gn::param_databaseparameters();
  EXPECT_EQ(d.record.field_names(), (std::vector<std::string>{"ColorMaps", "Towns"}));
  EXPECT_EQ(d.record.field("ColorMaps"), d.ColorMaps);
  EXPECT_EQ(d.record.field("Towns"), d.Towns);
}

}  // namespace
