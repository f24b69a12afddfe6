/*
 * Runs the upgrade on real files in a scratch per-user folder. The Upgrade fixture sets the
 * environment and collects the information boxes, while captured gathers the console lines, so a
 * test can check status, messages and saved file together. Older files are built from old_param,
 * old_towns and two_towns, imported, and read back with load1 from the running version's path. The
 * expected numbers and texts take 2601, shown as 2.6-01, as the running version. Failure tests
 * also check that the running version's file was not created or not changed.
 */
#include "config/upgrade.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <optional>

#include "config/defaults.hpp"
#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "config/towndb.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/savefaults_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// A per-user folder of its own, and the information boxes collected.
class Upgrade : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("GNOMARA", (root_.path() / "sun").string())
        .set("APPDATA", (root_.path() / "ad").string());
    // The same folder that getpathtext derives from APPDATA, so files put here are where the
    // upgrade looks for them.
    dir_ = root_.path() / "ad" / "Gnomara2";
    fs::create_directories(dir_);
    gn::set_infodialog_hook([this](const std::string& m) { boxes_.push_back(m); });
  }
  // The hook points to this fixture, so it is taken off before the fixture goes.
  void TearDown() override { gn::set_infodialog_hook({}); }

  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  // The single letter makes a file that exists but cannot be loaded as a database or
  // configuration. Missing folders on the way are created.
  void touch(const fs::path& p) const {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  // Asked anew at each call, so the path follows the environment as it is set at that moment.
  std::string config_file() const { return gn::getpathtext("ConfigFile"); }
  std::string db_file() const { return gn::getpathtext("DBFile"); }

  gn::testing::ScratchDir root_;
  gn::testing::EnvGuard env_;
  fs::path dir_;
  std::vector<std::string> boxes_;
};

// Returns what `f` printed. The code under test writes through C stdio, so the buffer is flushed
// before the captured text is fetched.
std::string captured(const std::function<void()>& f) {
  ::testing::internal::CaptureStdout();
  f();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// The default settings with one value of the user's and two fields that the upgrade has to take
// out. The version stands inside the record here, not beside it.
rt::Value old_param() {
  rt::Value p = gn::param_configparameters();
  p.set_field("ApplicationPath", rt::Value("/models"));
  p.set_field("Version", rt::Value(2501.0));
  p.set_field("FirstRun", rt::Value(0.0));
  return p;
}

// The town record of versions before 2502.
rt::Value old_towns(double continent_of_last = 2) {
  // The dates are out of order on purpose, so that sorting moves every town: Dakar (10), Quito
  // (20), Oslo (30). A last continent outside 1 to 6 makes the conversion fail.
  rt::Value t = rt::Value::structure();
  t.set_field("name", rt::Value::cellstr({"Oslo", "Dakar", "Quito"}));
  t.set_field("latitude", rt::Value::column({59.9, 14.7, -0.2}));
  t.set_field("continent", rt::Value::column({3, 1, continent_of_last}));
  t.set_field("date", rt::Value::column({30, 10, 20}));
  return t;
}

// The 2601 file carries the running version's own number and must not be chosen, since only
// smaller numbers count.
TEST_F(Upgrade, PredecessorIsTheNewestOlderFileDirectlyInTheFolder) {
  for (const char* n : {"gnomara.2501.config", "gnomara.2502.config", "gnomara.2601.config",
                        "gnomara.2501.db", "gnomara.2502.db"})
    touch(dir_ / n);
  EXPECT_EQ(gn::lastconfigfile(), file("gnomara.2502.config"));
  EXPECT_EQ(gn::lastdbfile(), file("gnomara.2502.db"));
}

TEST_F(Upgrade, NamesWithoutANumberNewerVersionsAndSubfoldersAreIgnored) {
  // Each name fails for its own reason: no number, a word in its place, a capital letter, a
  // version above the running one, or another extension.
  for (const char* n : {"gnomara.config", "gnomara.backup.config", "Gnomara.2502.config",
                        "gnomara.2700.config", "gnomara.2700.db", "gnomara.2502.config.bak"})
    touch(dir_ / n);
  touch(dir_ / "old" / "gnomara.2502.config");
  EXPECT_EQ(gn::lastconfigfile(), "");
  EXPECT_EQ(gn::lastdbfile(), "");
  // An older file directly in the folder is found although a newer one lies below it.
  touch(dir_ / "gnomara.2501.config");
  EXPECT_EQ(gn::lastconfigfile(), file("gnomara.2501.config"));
  // Without GNOMARA there is no per-user folder to search, and the result is empty rather than an
  // error.
  env_.unset("GNOMARA");
  EXPECT_EQ(gn::lastconfigfile(), "");
}

TEST_F(Upgrade, ConfigurationOf2501LosesVersionAndFirstRunAndGetsTheNewVideo) {
  const std::string old = file("gnomara.2501.config");
  // Nothing but the record is stored, so the version has to come from inside it: 2501, which is
  // below step 2502.
  rt::matfile::save(old, {{"param", old_param()}});
  const std::string out = captured([&] { EXPECT_EQ(gn::updatefileconfig(old), 0); });
  // The text names the step reached, while the file itself is stamped 2601.
  EXPECT_EQ(out, "Configuration imported from version 2.5-02.\n");
  const rt::Value saved = gn::load1(config_file());
  ASSERT_TRUE(saved.is_struct());
  EXPECT_EQ(saved.field_names(), (std::vector<std::string>{"Version", "param"}));
  EXPECT_EQ(saved.field("Version"), rt::Value(2601.0));
  const rt::Value& p = saved.field("param");
  // Version and FirstRun are gone, and the user's own path below has survived.
  EXPECT_EQ(p.field_names(),
            (std::vector<std::string>{"ApplicationPath", "ImagePath", "StlPath", "Video"}));
  EXPECT_EQ(p.field("ApplicationPath"), rt::Value("/models"));
  EXPECT_EQ(p.field("Video"),
            rt::Value::cell_row({rt::Value("None"), rt::Value(5.0), rt::Value(100.0)}));
}

TEST_F(Upgrade, ConfigurationOfTheRunningVersionOrUnreadableChangesNothing) {
  const std::string same = file("same.config");
  rt::matfile::save(same,
                    {{"Version", rt::Value(2601.0)}, {"param", gn::param_configparameters()}});
  // A file already at the running version returns before the save: status 0, no console line, no
  // file.
  EXPECT_EQ(captured([&] { EXPECT_EQ(gn::updatefileconfig(same), 0); }), "");
  EXPECT_FALSE(fs::exists(config_file()));

  touch(dir_ / "broken.config");
  // A file that cannot be loaded and one without the record both give 1 silently. Only errors
  // thrown during the import are reported on the console.
  EXPECT_EQ(captured([&] { EXPECT_EQ(gn::updatefileconfig(file("broken.config")), 1); }), "");
  const std::string noparam = file("noparam.config");
  rt::matfile::save(noparam, {{"Version", rt::Value(2501.0)}});
  EXPECT_EQ(captured([&] { EXPECT_EQ(gn::updatefileconfig(noparam), 1); }), "");
  EXPECT_FALSE(fs::exists(config_file()));

  // A record that is no record is an error of the import, reported on the console.
  const std::string bad = file("bad.config");
  rt::matfile::save(bad, {{"param", rt::Value(3.0)}});
  EXPECT_EQ(captured([&] { EXPECT_EQ(gn::updatefileconfig(bad), 1); }),
            "Unable to update from configuration file " + bad + ".\n");
  EXPECT_FALSE(fs::exists(config_file()));
}

TEST_F(Upgrade, OldDatabaseGetsRedOrangeAndATownTableSortedByDate) {
  // Neither the name nor the content gives a version, so it counts as 0 and both steps run.
  const std::string old = file("gnomara.db");
  rt::Value maps = rt::Value::structure();
  maps.set_field("Cold", rt::Value::matrix(3, 2, {0, 0, 0, 1, 1, 1}));
  maps.set_field("RedOrange", rt::Value::matrix(3, 2, {0, 0, 0, 0, 0, 0}));  // replaced
  rt::matfile::save(old, {{"ColorMaps", maps}, {"Towns", old_towns()}});
  const std::string out = captured([&] { EXPECT_EQ(gn::updatefiledb(old), 0); });
  EXPECT_EQ(out,
            "Adding RedOrange colormap ...\nUpdating town database ...\nDatabase imported from "
            "version 2.5-02.\n");

  // Loaded from the running version's path, not from the old file, which is only read.
  const rt::Value db = gn::load1(db_file());
  ASSERT_TRUE(db.is_struct());
  EXPECT_EQ(db.field_names(), (std::vector<std::string>{"ColorMaps", "Towns", "Version"}));
  EXPECT_EQ(db.field("Version"), rt::Value(2601.0));
  EXPECT_EQ(db.field("ColorMaps").field_names(), (std::vector<std::string>{"Cold", "RedOrange"}));
  EXPECT_EQ(db.field("ColorMaps").field("RedOrange"),
            rt::Value::matrix(3, 2, {128.0 / 255, 0, 0, 1, 192.0 / 255, 0}));
  const rt::Value& t = db.field("Towns");
  ASSERT_EQ(t.rows(), 3u);
  ASSERT_EQ(t.cols(), 8u);
  EXPECT_EQ(t.cell_at(0).str(), "Dakar");  // date 10
  EXPECT_EQ(t.cell_at(1).str(), "Quito");  // date 20
  EXPECT_EQ(t.cell_at(2).str(), "Oslo");   // date 30
  // With three rows, cells 3 to 5 are the continents in the new order. Asia belongs to Quito only
  // because old_towns gives it the number 2.
  EXPECT_EQ(t.cell_at(3), rt::Value::cell_row({rt::Value("Africa")}));
  EXPECT_EQ(t.cell_at(4), rt::Value::cell_row({rt::Value("Asia")}));
  EXPECT_EQ(t.cell_at(5), rt::Value::cell_row({rt::Value("Europe")}));
  // Cell 9 is 0 + 3 * 3, the latitude of the first row, so Dakar took its value along when the
  // rows were sorted.
  EXPECT_EQ(t.cell_at(9), rt::Value(14.7));
  // The columns that the old record had no values for stay empty.
  for (std::size_t c : {2u, 4u, 5u, 6u, 7u}) EXPECT_TRUE(t.cell_at(c * 3).isempty());
}

TEST_F(Upgrade, DatabaseOf2501KeepsItsMapsAndTakesMissingDefaults) {
  const std::string old = file("gnomara.2501.db");
  rt::Value maps = rt::Value::structure();
  maps.set_field("Mine", rt::Value::matrix(3, 2, {0, 0, 0, 1, 1, 1}));
  // 2501 is not below step 2501, so only the town step runs and the maps gain no RedOrange.
  rt::matfile::save(old, {{"ColorMaps", maps}, {"Version", rt::Value(2501.0)}});
  EXPECT_EQ(captured([&] { EXPECT_EQ(gn::updatefiledb(old), 0); }),
            "Updating town database ...\nDatabase imported from version 2.5-02.\n");
  const rt::Value db = gn::load1(db_file());
  EXPECT_EQ(db.field("ColorMaps"), maps);
  // The missing towns come from the defaults. These already have the new layout, so the town step
  // returns them unchanged.
  EXPECT_EQ(db.field("Towns"), gn::param_databaseparameters().Towns);
}

TEST_F(Upgrade, FailedDatabaseImportKeepsTheRunningFile) {
  const gn::DatabaseDefaults d = gn::param_databaseparameters();
  rt::matfile::save(
      db_file(), {{"ColorMaps", d.ColorMaps}, {"Towns", d.Towns}, {"Version", rt::Value(2601.0)}});
  // Taken before both failing imports, so that any write to the file in between can show.
  const auto before = fs::last_write_time(db_file());
  const std::string bad = file("gnomara.2501.db");
  rt::matfile::save(bad, {{"Towns", old_towns(7)}, {"Version", rt::Value(2501.0)}});  // continent 7
  // The line of the step is printed before the conversion throws, so the console shows both it and
  // the failure.
  EXPECT_EQ(captured([&] { EXPECT_EQ(gn::updatefiledb(bad), 1); }),
            "Updating town database ...\nUnable to update from database " + bad + ".\n");
  // Same version, shapes the program cannot use.
  const std::string wrong = file("wrong.db");
  rt::matfile::save(
      wrong,
      {{"ColorMaps", rt::Value("text")}, {"Towns", d.Towns}, {"Version", rt::Value(2601.0)}});
  // No step line here: at the running version the file is only checked and copied, and the check
  // refuses it.
  EXPECT_EQ(captured([&] { EXPECT_EQ(gn::updatefiledb(wrong), 1); }),
            "Unable to update from database " + wrong + ".\n");
  EXPECT_EQ(fs::last_write_time(db_file()), before);
  EXPECT_EQ(gn::load1(db_file()).field("Towns"), d.Towns);
}

TEST_F(Upgrade, DatabaseOfTheRunningVersionIsCopiedOnlyWhenWhole) {
  const gn::DatabaseDefaults d = gn::param_databaseparameters();
  const std::string partial = file("partial.db");
  // The towns are missing. At the running version they are not filled in from the defaults.
  rt::matfile::save(partial, {{"ColorMaps", d.ColorMaps}, {"Version", rt::Value(2601.0)}});
  EXPECT_EQ(captured([&] { EXPECT_EQ(gn::updatefiledb(partial), 0); }), "");
  EXPECT_FALSE(fs::exists(db_file()));
  // Starts as true, so that false afterwards proves the call reset it.
  bool written = true;
  EXPECT_EQ(gn::updatefiledb(partial, written), 0);
  EXPECT_FALSE(written);  // counted as imported, yet nothing was saved
  const std::string whole = file("whole.db");
  rt::Value towns = rt::Value::cell(1, 8);
  towns.set_cell(0, rt::Value("Hanoï"));
  // In a table of one row the index equals the column, so cell 3 is the latitude.
  towns.set_cell(3, rt::Value(21.0167));
  rt::matfile::save(whole,
                    {{"Towns", towns}, {"ColorMaps", d.ColorMaps}, {"Version", rt::Value(2601.0)}});
  // A plain copy at the running version prints nothing.
  EXPECT_EQ(captured([&] { EXPECT_EQ(gn::updatefiledb(whole, written), 0); }), "");
  EXPECT_TRUE(written);
  const rt::Value db = gn::load1(db_file());
  // The records come back in the order the import writes them, not in that of the source file.
  EXPECT_EQ(db.field_names(), (std::vector<std::string>{"ColorMaps", "Towns", "Version"}));
  EXPECT_EQ(db.field("Towns"), towns);
}

// Two towns as the user's Octave session left them: Lyon's latitude changed by `latitude`,
// Paris's altitude by `altitude`.
rt::Value two_towns(rt::Value latitude = rt::Value(45.76), rt::Value altitude = rt::Value(35.0)) {
  // With two rows cells 6 and 7 are the latitudes and cell 8 is the altitude of Paris. Cell 9, the
  // altitude of Lyon, stays empty.
  rt::Value t = rt::Value::cell(2, 8);
  t.set_cell(0, rt::Value("Paris"));
  t.set_cell(1, rt::Value("Lyon"));
  t.set_cell(6, rt::Value(48.85));
  t.set_cell(7, std::move(latitude));
  t.set_cell(8, std::move(altitude));
  return t;
}

// The import takes exactly what the readers of the database take (config/databasecheck): a
// database they would refuse is refused with the reason, whatever its version, and the user's
// database stays byte for byte; every other one is imported. The town lookups read each
// imported table.
TEST_F(Upgrade, ADatabaseItsReadersRefuseIsNotImportedAndTheUsersIsKept) {
  const gn::DatabaseDefaults d = gn::param_databaseparameters();
  rt::Value name_number = two_towns();
  name_number.set_cell(1, rt::Value(7.0));
  rt::Value narrow = rt::Value::cell(2, 7);
  narrow.set_cell(0, rt::Value("Paris"));
  // A bad entry inside an otherwise sound record does not stop the import, unlike maps that are no
  // record at all.
  rt::Value odd_maps = d.ColorMaps;  // an entry that is no map: the library leaves it out
  odd_maps.set_field("Broken", rt::Value("text"));
  struct Case {
    const char* what;
    double version;                        // 0: none stored
    // An optional keeps a record that is absent apart from one stored as []: the first writes
    // nothing at version 2601, the second is imported.
    std::optional<rt::Value> maps, towns;  // nullopt: not stored
    std::string refused;                   // "" when imported
  };
  // Cell faults are tried at the running version and in older files, since both paths have to
  // check before they save. The two cases without a record use 2601 because an older file would
  // get the defaults instead.
  const std::vector<Case> cases = {
      {"a latitude stored as text", 2601, d.ColorMaps, two_towns(rt::Value("abc")),
       "the latitude of its town 2 (Lyon) is no number"},
      {"an altitude stored as text", 2601, d.ColorMaps,
       two_towns(rt::Value(45.76), rt::Value("35 m")),
       "the altitude of its town 1 (Paris) is no number"},
      {"a latitude of two numbers", 2601, d.ColorMaps, two_towns(rt::Value::row({45, 46})),
       "the latitude of its town 2 (Lyon) is no number"},
      {"a complex latitude", 2601, d.ColorMaps, two_towns(rt::Value(std::complex<double>(45, 1))),
       "the latitude of its town 2 (Lyon) is no number"},
      {"a name that is a number", 2601, d.ColorMaps, name_number,
       "the name of its town 2 is no text"},
      {"towns of seven columns", 2601, d.ColorMaps, narrow, "its towns are no table of 8 columns"},
      {"towns as text", 2601, d.ColorMaps, rt::Value("Paris"),
       "its towns are no table of 8 columns"},
      {"colour maps as text", 2601, rt::Value("text"), two_towns(),
       "its color maps are no single record"},
      {"no towns", 2601, d.ColorMaps, std::nullopt, "it holds no towns"},
      {"no colour maps", 2601, std::nullopt, two_towns(), "it holds no color maps"},
      {"a latitude as text in an older version", 2502, d.ColorMaps, two_towns(rt::Value("abc")),
       "the latitude of its town 2 (Lyon) is no number"},
      {"a latitude as text without a version", 0, d.ColorMaps, two_towns(rt::Value("abc")),
       "the latitude of its town 2 (Lyon) is no number"},
      {"a sound database", 2601, d.ColorMaps, two_towns(), ""},
      {"towns without latitude or altitude", 2601, d.ColorMaps,
       two_towns(rt::Value(), rt::Value::empty_string()), ""},
      {"no towns, stored as []", 2601, d.ColorMaps, rt::Value(), ""},
      {"a colour map the library leaves out", 2601, odd_maps, two_towns(), ""},
      {"a sound older database", 2502, d.ColorMaps, two_towns(), ""},
  };
  const std::string imported = file("imported.db");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a sound database of the user's, so damage left by one case cannot hide
    // in the next.
    rt::matfile::save(
        db_file(),
        {{"ColorMaps", d.ColorMaps}, {"Towns", d.Towns}, {"Version", rt::Value(2601.0)}});
    // The bytes are compared rather than the time, so a rewrite that changes the content is caught
    // however quickly it follows.
    const std::string before = rt::testing::read_all(db_file());
    rt::matfile::Variables vars;
    if (c.maps) vars.emplace_back("ColorMaps", *c.maps);
    if (c.towns) vars.emplace_back("Towns", *c.towns);
    if (c.version != 0) vars.emplace_back("Version", rt::Value(c.version));
    rt::matfile::save(imported, vars);
    bool written = false;
    // These start with values that no case expects, so a pass means that the call set them itself.
    std::string refused = "unset";
    int status = -1;
    const std::string said =
        captured([&] { status = gn::updatefiledb(imported, written, &refused); });
    // Holds for the files that lack a record too: the reason is given although the status is 0.
    EXPECT_EQ(refused, c.refused);
    if (!c.refused.empty()) {
      EXPECT_FALSE(written);
      if (c.maps && c.towns) {
        EXPECT_EQ(status, 1);
        // Only the end is compared, because an older file first prints the lines of its upgrade
        // steps.
        EXPECT_TRUE(said.ends_with("Unable to update from database " + imported + ".\n")) << said;
      } else {
        EXPECT_EQ(status, 0);  // a file of this version without a record writes nothing
      }
      // Compared inside EXPECT_TRUE so that a failure prints the short message and not the raw
      // bytes of both files.
      EXPECT_TRUE(rt::testing::read_all(db_file()) == before) << "the user's database changed";
      continue;
    }
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(written);
    const rt::Value db = gn::load1(db_file());
    // None of the accepted older files has the old town record or is below version 2501 with maps
    // to extend, so both records come through unchanged.
    EXPECT_EQ(db.field("Towns"), *c.towns);
    EXPECT_EQ(db.field("ColorMaps"), *c.maps);
    std::vector<std::string> boxes;
    // The hook refers to a variable of this round of the loop, so it is taken off again before the
    // round ends.
    gn::set_errordialog_hook([&](const std::string& m) { boxes.push_back(m); });
    // Empty latitude cells and a [] in place of the table must be readable without an error box.
    // The latter gives a list of no towns.
    EXPECT_EQ(gn::loadtowndb().town.size(), c.towns->rows());
    gn::set_errordialog_hook({});
    EXPECT_EQ(boxes, std::vector<std::string>{});
  }
}

TEST_F(Upgrade, RunReportsSuccessOnlyWhenNothingFailed) {
  // The folder holds no older file, and having nothing to import counts as success.
  EXPECT_EQ(gn::updateconfiggnomara(), 0);
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "Your configuration files were correctly updated to version 2.6-01."}));

  boxes_.clear();
  // The 2502 in the name only serves to find the file. The version used for the steps is the 2501
  // inside the record.
  rt::matfile::save(file("gnomara.2502.config"), {{"param", old_param()}});
  touch(dir_ / "gnomara.2502.db");  // unreadable
  // Captured only to keep the console lines out of the test's own output.
  captured([&] { EXPECT_EQ(gn::updateconfiggnomara(), 0); });
  // This is the one box: the failed database also keeps the message of success from appearing.
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Unable to update your GNOMARA database file (" +
                                              db_file() + ") to version 2.6-01."}));
  // The configuration was imported before the database failed, and it stays.
  EXPECT_TRUE(fs::exists(config_file()));

  boxes_.clear();
  env_.unset("GNOMARA");
  // Without GNOMARA the run stops before it looks for files, and the user sees no box.
  EXPECT_EQ(gn::updateconfiggnomara(), 999);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(Upgrade, RunImportsOnlyTheFilesAskedFor) {
  rt::matfile::save(file("gnomara.2502.config"), {{"param", old_param()}});
  // Stores neither a version nor colour maps, so both steps run and the maps start from the
  // defaults.
  rt::matfile::save(file("gnomara.2502.db"), {{"Towns", old_towns()}});
  captured([&] { EXPECT_EQ(gn::updateconfiggnomara(false, true), 0); });
  // The older configuration was there to be found, so its absence here shows that the first
  // argument was obeyed.
  EXPECT_FALSE(fs::exists(config_file()));
  EXPECT_TRUE(fs::exists(db_file()));
}

}  // namespace
