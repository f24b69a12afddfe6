/*
 * Runs the start-up check against scratch folders and compares its status, the files on disk, the
 * console text and the boxes shown. The fixture points the environment at those folders and
 * replaces the dialogs with hooks that record messages and take answers from a queue. A test
 * prepares the files, queues an answer for each question it expects, calls check() and then reads
 * the records. Several tests run the check more than once, so the recorded lists grow across runs
 * unless they are cleared. The folder-making function is tested apart, without the fixture.
 */
#include "config/startupcheck.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/defaults.hpp"
#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/savefaults_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// An installation (GNOMARA), a per-user folder under a private APPDATA, the message boxes
// recorded and the question boxes answered by script.
class StartupCheck : public ::testing::Test {
 protected:
  // The environment is set before any check runs, so the paths it computes fall inside the scratch
  // folders. USER gives the name expected on the closing console line.
  void SetUp() override {
    env.set("GNOMARA", install.str()).set("APPDATA", appdata.str()).set("USER", "ana");
    gn::set_infodialog_hook([this](const std::string& m) { infos.push_back(m); });
    gn::set_errordialog_hook([this](const std::string& m) { errors.push_back(m); });
    gn::set_questiondialog_hook([this](const std::string& question, const std::string&,
                                       const std::vector<std::string>& buttons,
                                       const std::string&) {
      asked.push_back(question);
      // A question that no answer was queued for fails the test. The empty text returned counts as
      // a refusal, so the check stops instead of replacing a file.
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << question;
        return std::string();
      }
      const std::string a = answers.front();
      answers.erase(answers.begin());
      // The queued answer must be one of the buttons offered, so a renamed button shows up as a
      // failure here.
      EXPECT_NE(std::find(buttons.begin(), buttons.end(), a), buttons.end()) << a;
      // Counts only the questions that were answered from the queue, whereas `asked` holds the
      // unexpected ones too.
      ++questions;
      return a;
    });
  }
  void TearDown() override {
    // The hooks capture `this`, so they are taken out before the fixture is destroyed; a later
    // dialog would otherwise call into a dead object.
    gn::set_infodialog_hook({});
    gn::set_errordialog_hook({});
    gn::set_questiondialog_hook({});
  }
  fs::path dir() const { return appdata.path() / "Gnomara2"; }
  // The file name carries the same number, 2601, that the files store as Version.
  std::string configFile() const { return (dir() / "gnomara.2601.config").string(); }
  std::string dbFile() const { return (dir() / "gnomara.2601.db").string(); }
  int check() {
    ::testing::internal::CaptureStdout();
    // The status is kept in a local because the captured text has to be collected before
    // returning. Each run replaces `out`, so it holds the latest run only.
    const int status = gn::checkgnomara();
    out = ::testing::internal::GetCapturedStdout();
    return status;
  }
  // The next question box is answered with `button`.
  void answer(const std::string& button) { answers.push_back(button); }
  static void save(const std::string& file, const rt::matfile::Variables& vars) {
    rt::matfile::save(file, vars);
  }
  // A minimal param with one recognisable path, enough to tell whose settings a file holds after a
  // check.
  static rt::Value param(const std::string& app) {
    rt::Value p = rt::Value::structure();
    p.set_field("ApplicationPath", rt::Value(app));
    return p;
  }

  gn::testing::ScratchDir install;
  gn::testing::ScratchDir appdata;
  gn::testing::EnvGuard env;
  // `answers` is used up from the front; the other three are appended to in the order the boxes
  // appear.
  std::vector<std::string> infos, errors, answers, asked;
  std::string out;
  int questions = 0;
};

// The exact console text also fixes the order of creation: folder, configuration, database.
TEST_F(StartupCheck, FirstRunCreatesTheFolderAndBothFilesThenSecondRunAsksNothing) {
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(out, "Configuration folder (" + dir().string() + ") created.\n" +
                     "Configuration file (" + configFile() + ") created.\n" + "Database (" +
                     dbFile() + ") created.\n");
  EXPECT_EQ(infos, std::vector<std::string>{
                       "Your configuration files were correctly created (version 2.6-01)."});
  const rt::Value config = rt::matfile::load(configFile());
  EXPECT_EQ(config.field_names(), (std::vector<std::string>{"Version", "param"}));
  EXPECT_EQ(config.field("Version"), rt::Value(2601.0));
  const rt::Value db = rt::matfile::load(dbFile());
  EXPECT_EQ(db.field_names(), (std::vector<std::string>{"ColorMaps", "Towns", "Version"}));
  EXPECT_EQ(db.field("Towns").rows(), 24u);

  // Cleared so that the test for emptiness below speaks of the second run alone.
  infos.clear();
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(out, "GNOMARA configuration up-to-date for user ana.\n");
  EXPECT_TRUE(infos.empty());
  EXPECT_EQ(questions, 0);
  EXPECT_TRUE(errors.empty());
}

// A disk that takes the configuration file but not the whole database: the first start says
// so and claims nothing; the database is not left cut.
TEST_F(StartupCheck, FirstRunOnADiskThatRefusesTheDatabaseSaysSo) {
  // A full first run serves to measure both files. The limit is then set 64 bytes above the
  // configuration's size, and the assertion makes sure that this is still below the database's, so
  // only the database can hit it.
  ASSERT_EQ(check(), 0);
  const std::uintmax_t config = fs::file_size(configFile()), db = fs::file_size(dbFile());
  ASSERT_LT(config + 64, db);
  fs::remove_all(dir());
  infos.clear();
  int status = 0;
  {
    // The inner block ends the limit's life before the results are examined.
    const rt::testing::FileSizeLimit full(config + 64);
    status = check();
  }
  EXPECT_NE(status, 0);
  EXPECT_TRUE(infos.empty());
  EXPECT_EQ(errors,
            std::vector<std::string>{"Failed to create your database file (" + dbFile() + ")."});
  EXPECT_EQ(out.find("Database ("), std::string::npos) << out;
  // No partial database may remain: the next start would find a file, take it for a damaged one
  // and ask about it. The configuration, saved first, is complete.
  EXPECT_FALSE(fs::exists(dbFile()));
  EXPECT_EQ(rt::matfile::load(configFile()).field("Version"), rt::Value(2601.0));
}

// Both entry points return 999 before they touch the disk, so not even the per-user folder
// appears.
TEST_F(StartupCheck, WithoutGnomaraNothingIsExaminedOrShown) {
  env.unset("GNOMARA");
  EXPECT_EQ(check(), 999);
  EXPECT_EQ(gn::createconfiggnomara(), 999);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(infos.empty() && errors.empty());
  EXPECT_FALSE(fs::exists(dir()));
}

// A plain file holds the folder's path, so the folder test fails and the creation is tried and
// refused. The file must survive, and no success message may follow the error box.
TEST_F(StartupCheck, AFileInPlaceOfTheFolderStops) {
  std::ofstream(dir()) << "not a folder";
  EXPECT_EQ(check(), 1);
  EXPECT_EQ(errors, std::vector<std::string>{"Unable to create configuration folder " +
                                             dir().string() + " ... Aborting."});
  EXPECT_TRUE(infos.empty());
  EXPECT_TRUE(fs::is_regular_file(dir()));
}

// The two versions store different paths, "/mine" and "/old", so the path found afterwards tells
// whether the surviving configuration was wrongly overwritten by an import.
TEST_F(StartupCheck, OnlyTheMissingFileIsCreatedAndImported) {
  fs::create_directories(dir());
  // This version's configuration survived; the database is missing; version 2502 left both.
  save(configFile(), {{"Version", rt::Value(2601.0)}, {"param", param("/mine")}});
  save((dir() / "gnomara.2502.config").string(),
       {{"Version", rt::Value(2502.0)}, {"param", param("/old")}});
  // One town row of eight columns with only its name filled in, and one colour map under a name of
  // its own, give the old database contents that can be recognised.
  rt::Value towns = rt::Value::cell(1, 8);
  towns.set_cell(0, rt::Value("Sunville"));
  rt::Value maps = rt::Value::structure();
  maps.set_field("Mine", rt::Value::zeros({3, 2}));
  save((dir() / "gnomara.2502.db").string(),
       {{"ColorMaps", maps}, {"Towns", towns}, {"Version", rt::Value(2502.0)}});

  EXPECT_EQ(check(), 0);
  EXPECT_EQ(rt::matfile::load(configFile()).field("param").field("ApplicationPath"),
            rt::Value("/mine"));
  const rt::Value db = rt::matfile::load(dbFile());
  // "Mine" can only have come from the 2502 database, while the Version stored beside it must be
  // the running one.
  EXPECT_TRUE(db.field("ColorMaps").has_field("Mine"));
  EXPECT_EQ(db.field("Version"), rt::Value(2601.0));
  EXPECT_EQ(infos, std::vector<std::string>{
                       "Your configuration files were correctly updated to version 2.6-01."});
  EXPECT_EQ(out.find("Configuration imported"), std::string::npos);
  EXPECT_NE(out.find("Database (" + dbFile() + ") created.\n"), std::string::npos);
}

// Both current files are missing, so the defaults are written first and the import then meets an
// old configuration it cannot read. The check still returns 0, since the defaults are usable, but
// the message must not claim an update.
TEST_F(StartupCheck, AFailedImportIsNotReportedAsAnUpdate) {
  fs::create_directories(dir());
  std::ofstream(dir() / "gnomara.2502.config") << "not a MAT-file";
  EXPECT_EQ(check(), 0);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], "Unable to update your GNOMARA configuration file (" + configFile() +
                          ") to version 2.6-01.");
  // The defaults written just before stay.
  EXPECT_EQ(rt::matfile::load(configFile()).field("param"), gn::param_configparameters());
}

// Each damaged file is met with "Cancel" first, which must return 1 and leave the stored contents
// as they were.
TEST_F(StartupCheck, DamagedFilesAreReplacedOnlyWhenTheUserAgrees) {
  EXPECT_EQ(check(), 0);
  out.clear();
  // A configuration of another version under this version's name: code 14.
  save(configFile(), {{"Version", rt::Value(2502.0)}, {"param", param("/x")}});
  answer("Cancel");
  EXPECT_EQ(check(), 1);
  EXPECT_EQ(rt::matfile::load(configFile()).field("Version"), rt::Value(2502.0));
  answer("Yes");
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(rt::matfile::load(configFile()).field("Version"), rt::Value(2601.0));
  // Two lines and no more: the file is recreated from the defaults, then the check goes on to its
  // normal end.
  EXPECT_EQ(out, "Configuration file (" + configFile() + ") created.\n" +
                     "GNOMARA configuration up-to-date for user ana.\n");
  EXPECT_EQ(questions, 2);

  // A database without Version: code 23; Cancel changes nothing.
  save(dbFile(), {{"Towns", rt::Value::cell(0, 8)}});
  answer("Cancel");
  EXPECT_EQ(check(), 1);
  EXPECT_FALSE(rt::matfile::load(dbFile()).has_field("Version"));
  EXPECT_EQ(questions, 3);
}

// Four damaged configurations are refused in turn, and the codes are read back from the recorded
// questions afterwards.
TEST_F(StartupCheck, QuestionTextsCarryTheErrorCode) {
  EXPECT_EQ(check(), 0);
  const auto ask = [&] { answer("Cancel"); };
  struct Case {
    rt::matfile::Variables vars;
    bool config;
  };
  // Old layout (version inside param) of this version: accepted.
  rt::Value old = param("/a");
  // This file must raise no question. Since `asked` is not cleared, a question about it would make
  // five entries instead of the four expected below.
  old.set_field("Version", rt::Value(2601.0));
  save(configFile(), {{"param", old}});
  EXPECT_EQ(check(), 0);
  for (const Case& c :
       {Case{{{"Version", rt::Value(2601.0)}}, true},                             // no param: 12
        Case{{{"param", param("/a")}}, true},                                     // no version: 13
        Case{{{"Version", rt::Value("2601")}, {"param", param("/a")}}, true}}) {  // 14
    save(configFile(), c.vars);
    ask();
    EXPECT_EQ(check(), 1);
  }
  // Bytes that are no MAT-file load as nothing, which gives the code for an empty result.
  std::ofstream(configFile(), std::ios::trunc) << "garbage";  // 11
  ask();
  EXPECT_EQ(check(), 1);
  EXPECT_EQ(asked.size(), 4u);
  // The digits are the expected codes in pairs: i = 0 takes characters 0 and 1 for 12, i = 2 takes
  // characters 4 and 5 for 14, and i = 3 ends with 11.
  for (std::size_t i = 0; i < asked.size(); ++i)
    EXPECT_NE(asked[i].find(std::string("error code ") + "12131411"[2 * i] + "12131411"[2 * i + 1]),
              std::string::npos)
        << asked[i];
}

// A database of this version whose records its readers refuse (config/databasecheck) is
// corrupted: the question says why, "Cancel" keeps it byte for byte, "Yes" puts the defaults in
// its place.
TEST_F(StartupCheck, ADatabaseItsReadersRefuseIsCorrupted) {
  EXPECT_EQ(check(), 0);
  const gn::DatabaseDefaults d = gn::param_databaseparameters();
  const rt::Value version(2601.0);
  // Cell 3 of the row is the latitude, and text there must be refused. The row has index 0, but
  // the message counts towns from 1.
  rt::Value lyon = rt::Value::cell(1, 8);
  lyon.set_cell(0, rt::Value("Lyon"));
  lyon.set_cell(3, rt::Value("abc"));
  struct Case {
    const char* what;
    rt::matfile::Variables vars;
    std::string why;
  };
  for (const Case& c :
       {Case{"a latitude stored as text",
             {{"ColorMaps", d.ColorMaps}, {"Towns", lyon}, {"Version", version}},
             "the latitude of its town 1 (Lyon) is no number"},
        Case{"no towns", {{"ColorMaps", d.ColorMaps}, {"Version", version}}, "it holds no towns"},
        Case{"colour maps that are no record",
             {{"ColorMaps", rt::Value(1.0)}, {"Towns", d.Towns}, {"Version", version}},
             "its color maps are no single record"}}) {
    SCOPED_TRACE(c.what);
    save(dbFile(), c.vars);
    // The raw bytes are kept, because comparing loaded values would miss a file that was rewritten
    // with the same contents.
    const std::string before = rt::testing::read_all(dbFile());
    // Emptied for each case, so that the comparison below sees exactly one question.
    asked.clear();
    answer("Cancel");
    EXPECT_EQ(check(), 1);
    EXPECT_EQ(asked, std::vector<std::string>{"Database corrupted (error code 25: " + c.why +
                                              "). Load default database?"});
    EXPECT_TRUE(rt::testing::read_all(dbFile()) == before) << "the database changed";
  }
  // The last case's database is still in place, since "Cancel" kept it, so this run has a damaged
  // file to replace.
  answer("Yes");
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(rt::matfile::load(dbFile()).field("Towns"), d.Towns);
}

// A folder that exists already counts as success, and one call makes both missing levels of "a/b".
TEST(MakeDir, MakesFoldersInsideTheirParentOnly) {
  gn::testing::ScratchDir d;
  EXPECT_EQ(gn::makedir(d.str()), 0);
  EXPECT_EQ(gn::makedir((d.path() / "a" / "b").string()), 0);
  EXPECT_TRUE(fs::is_directory(d.path() / "a" / "b"));
  EXPECT_EQ(gn::makedir(d.str(), "model files"), 0);
  EXPECT_TRUE(fs::is_directory(d.path() / "model files"));
  // A plain file at the wanted path must give a failure, although something exists there.
  std::ofstream(d.path() / "f") << "x";
  EXPECT_NE(gn::makedir((d.path() / "f").string()), 0);
  // These would climb out of the parent, name an absolute path or name nothing; all are refused
  // before a folder is made, as the absence of "out" beside the scratch folder confirms.
  for (const char* bad : {"..", "../out", "a/../../x", "/tmp/x", ""})
    EXPECT_EQ(gn::makedir(d.str(), bad), 1) << bad;
  EXPECT_FALSE(fs::exists(d.path().parent_path() / "out"));
}

}  // namespace
