// The version check and upgrade of model files written by other program versions.
#include "scene/modelupgrade.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"
#include "platform/runtime/testdata/matfile_shapes.hpp"
#include "scene/modelwindow_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// Without a transparency argument the field is absent, not empty, so a test can tell a field that
// the step adds from one that it overwrites.
rt::Value record(const char* type, std::optional<double> transparency = std::nullopt) {
  rt::Value r = rt::Value::structure();
  r.set_field("type", rt::Value(type));
  r.set_field("nom", rt::Value(std::string(type) + "0001"));
  if (transparency) r.set_field("transparency", rt::Value(*transparency));
  return r;
}

// The differing x keeps prop2D, prop3D and propS unequal, so a mix-up between them would show in a
// comparison.
rt::Value axesrecord(double x) {
  rt::Value r = rt::Value::structure();
  r.set_field("XLim", rt::Value::row({0, x}));
  return r;
}

// A model file as an older program wrote it; no Version variable when version is empty.
rt::matfile::Variables oldmodel(std::optional<double> version, const rt::Value& objects) {
  rt::Value propF = rt::Value::structure();
  propF.set_field("DataFile", rt::Value("/elsewhere/old.gnomara"));
  propF.set_field("Latitude", rt::Value(45.0));
  // The order matters: tests reach these by position, with propOBJ at index 1 and propS at index
  // 4, and one test compares the order of the names after the upgrade.
  rt::matfile::Variables v{{"propF", propF},
                           {"propOBJ", objects},
                           {"prop2D", axesrecord(1)},
                           {"prop3D", axesrecord(2)},
                           {"propS", axesrecord(3)}};
  if (version) v.emplace_back("Version", rt::Value(*version));
  return v;
}

// Covers the three cases of step 2503: an Image whose transparency is overwritten, a Prism that
// must keep its 0.25, and an Image that has no transparency yet.
rt::Value twoimagesandaprism(double transparency) {
  return rt::Value::cell_row(
      {record("Image", transparency), record("Prism", 0.25), record("Image")});
}

// Binary mode keeps the content exact, so equal strings mean that the file was not changed by a
// single byte.
std::string bytes(const std::string& file) {
  std::stringstream ss;
  ss << std::ifstream(file, std::ios::binary).rdbuf();
  return ss.str();
}

// Gives each test its own folder and a headless application for the message boxes. tmp must stay
// declared before file, whose initialiser uses it. A test that expects a box calls closeBoxes
// before the check and looks at boxes afterwards.
struct ModelUpgrade : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::TempFolder tmp;
  std::string file = tmp.file("old.gnomara");
  std::vector<std::string> boxes;
  void closeBoxes() { gn::testing::closemessagebox(app, boxes); }
  // Runs updategnomaramodel; returns the console output.
  std::string update(double& status) {
    ::testing::internal::CaptureStdout();
    // The status goes out through the reference because the return value is the console text.
    status = gn::updategnomaramodel(file);
    return ::testing::internal::GetCapturedStdout();
  }
};

TEST_F(ModelUpgrade, Version2500IsConvertedAndWrittenBack) {
  const rt::matfile::Variables vars = oldmodel(2500, twoimagesandaprism(0.5));
  rt::matfile::save(file, vars);
  double status = -1;
  // The whole console text is compared, so the order of the messages counts as well. The step
  // reports 2.5-03 while the last line gives the program's version, 2.6-01.
  EXPECT_EQ(update(status), "\nChecking file " + file + " ...\nVersion is 2.5-00 ... Updating.\n" +
                                "Updated to version 2.5-03 ...\nFile " + file +
                                " updated correctly to version 2.6-01.\n");
  EXPECT_EQ(status, 0);
  const rt::Value S = rt::matfile::load(file);
  // Version was last in the old file and must still be last: the upgrade replaces its value and
  // neither adds, drops nor reorders variables.
  EXPECT_EQ(S.field_names(),
            (std::vector<std::string>{"propF", "propOBJ", "prop2D", "prop3D", "propS", "Version"}));
  EXPECT_EQ(S.field("Version"), rt::Value(2601.0));
  const rt::Value& obj = S.field("propOBJ");
  EXPECT_EQ(obj.cell_at(0).field("transparency"), rt::Value(1.0));
  EXPECT_EQ(obj.cell_at(1), record("Prism", 0.25));
  EXPECT_EQ(obj.cell_at(2).field("transparency"), rt::Value(1.0));
  // Index 1 is left out because it is propOBJ, the one variable converted; the other four must
  // come back equal to what was saved.
  for (std::size_t i : {0u, 2u, 3u, 4u}) EXPECT_EQ(S.field(vars[i].first), vars[i].second);
}

// The cases 2502 and 2503 lie on either side of the step's number, where a wrong comparison would
// show. No Version at all must act like version 0.
TEST_F(ModelUpgrade, OlderVersionsRunOnlyTheStepsAboveThem) {
  struct Case {
    std::optional<double> version;
    bool stepRuns;
  };
  for (const Case& c :
       {Case{std::nullopt, true}, {0, true}, {2502, true}, {2503, false}, {2600, false}}) {
    rt::matfile::save(file, oldmodel(c.version, twoimagesandaprism(0.5)));
    double status = -1;
    const std::string out = update(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.find("Updated to version 2.5-03") != std::string::npos, c.stepRuns)
        << c.version.value_or(-1);
    const rt::Value S = rt::matfile::load(file);
    // Holds for 2600 too, where no step runs: the file is still written back with the new version.
    EXPECT_EQ(S.field("Version"), rt::Value(2601.0));
    // The first Image starts at 0.5, so 1 proves that the step ran and 0.5 that it did not.
    EXPECT_EQ(S.field("propOBJ").cell_at(0).field("transparency"),
              rt::Value(c.stepRuns ? 1.0 : 0.5));
  }
}

// The transparency of 0.5 would become 1 if the step ran by mistake, and any rewriting could
// change the bytes.
TEST_F(ModelUpgrade, CurrentFileIsReadAsItIs) {
  rt::matfile::save(file, oldmodel(2601, twoimagesandaprism(0.5)));
  const std::string before = bytes(file);
  double status = -1;
  EXPECT_EQ(update(status), "\nFile " + file + " is up-to-date ...\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bytes(file), before);
}

TEST_F(ModelUpgrade, NewerOrIncompleteFilesAreRefusedUnchanged) {
  struct Case {
    rt::matfile::Variables vars;
    std::string box;
  };
  rt::matfile::Variables incomplete = oldmodel(2500, twoimagesandaprism(0.5));
  // propS stands at index 4 of oldmodel. Without it upgraded throws before the first step, which
  // gives the "Unable to update" box.
  incomplete.erase(incomplete.begin() + 4);  // no propS
  for (const Case& c :
       {Case{oldmodel(2700, twoimagesandaprism(0.5)),
             "GNOMARA version (2.6-01) is older than the last version installed (2.7-00). "
             "Please re-install at least version 2.7-00."},
        {incomplete, "Unable to update file " + file + " to version 2.6-01 ... Aborting."}}) {
    rt::matfile::save(file, c.vars);
    const std::string before = bytes(file);
    boxes.clear();
    // Called anew for each case, since each one opens a box of its own; boxes is cleared first so
    // that it holds that one text only.
    closeBoxes();
    double status = -1;
    update(status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(boxes, std::vector<std::string>{c.box});
    // Both refusals return before writemodel is reached, so the file must be untouched.
    EXPECT_EQ(bytes(file), before);
  }
}

// For these files checkmodelfile only fills in why and leaves the telling to its caller, so
// neither console text nor a box may appear.
TEST_F(ModelUpgrade, UnreadableFilesAreRefusedSilently) {
  std::ofstream(tmp.file("empty.gnomara"));
  std::ofstream(tmp.file("text.gnomara")) << "not a model\n";
  for (const char* name : {"missing.gnomara", "empty.gnomara", "text.gnomara"}) {
    file = tmp.file(name);
    double status = -1;
    EXPECT_EQ(update(status), "") << name;  // and no box: the headless loop fails on one
    EXPECT_EQ(status, 1) << name;
  }
}

TEST_F(ModelUpgrade, ReadOnlyOlderFileIsConvertedInMemoryOnly) {
  rt::matfile::save(file, oldmodel(2500, twoimagesandaprism(0.5)));
  // Reading stays allowed and only writing is refused, so the check gets as far as the conversion
  // and fails at writing back.
  fs::permissions(file, fs::perms::owner_read);
  const std::string before = bytes(file);
  closeBoxes();
  ::testing::internal::CaptureStdout();
  const gn::ModelCheck check = gn::checkmodelfile(file);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(check.outcome, gn::ModelCheck::Outcome::InMemory);
  // The lines of the box arrive joined by blanks, which is why "is read-only" runs straight into
  // "The model". The middle part is the text of the exception from writemodel.
  EXPECT_EQ(boxes,
            std::vector<std::string>{"File " + file +
                                     " could not be rewritten in version 2.6-01: the file " + file +
                                     " is read-only The model is read from memory; "
                                     "the file itself is not updated."});
  EXPECT_EQ(check.model.field("Version"), rt::Value(2601.0));
  // This Image had no transparency when saved, so the value shows that the returned model is the
  // converted one although the file is not.
  EXPECT_EQ(check.model.field("propOBJ").cell_at(2).field("transparency"), rt::Value(1.0));
  EXPECT_EQ(bytes(file), before);
}

// Only a damaged file is called damaged: a sound file the reader does not read, or one too
// large for this computer, is refused for what it is.
TEST_F(ModelUpgrade, AnUnreadableFileSaysWhy) {
  std::ofstream(tmp.file("text.gnomara")) << "not a model\n";
  // Written in binary mode so that no byte is translated as a line end.
  const auto withbytes = [this](const char* name, const gn_test::matshape::Bytes& b) {
    std::ofstream(tmp.file(name), std::ios::binary).write(b.data(), std::streamsize(b.size()));
  };
  withbytes("v73.gnomara", gn_test::matshape::mat73());
  // 2^40 doubles declared in a few bytes: more than any computer of now can hold.
  withbytes("toolarge.gnomara", gn_test::matshape::declared_only(1 << 20, 1 << 20));
  const auto withversion = [this](const char* name, double v) {
    rt::matfile::save(tmp.file(name), oldmodel(v, twoimagesandaprism(0.5)));
  };
  // These four miss the valid range of 0 to 99999 in different ways: Inf and 1e300 lie above it,
  // -1 lies below it, and NaN fails every comparison.
  withversion("inf.gnomara", INFINITY);
  withversion("huge.gnomara", 1e300);
  withversion("nan.gnomara", NAN);
  withversion("negative.gnomara", -1);
  struct Case {
    const char* name;
    std::string why;
  };
  for (const Case& c :
       {Case{"missing.gnomara", "it is missing, damaged or no MAT-file."},
        {"text.gnomara", "it is damaged or no MAT-file (too short for a MAT-file)."},
        {"v73.gnomara",
         "it is a MAT 7.3 file, which is not read; saved with -v7 or -v6 (in Octave or MATLAB) "
         "it can be read."},
        {"toolarge.gnomara", ""},  // more than can be read: the memory free is named
        {"inf.gnomara", "its version number (Inf) is not valid."},
        {"huge.gnomara", "its version number (1e+300) is not valid."},
        {"nan.gnomara", "its version number (NaN) is not valid."},
        {"negative.gnomara", "its version number (-1) is not valid."}}) {
    ::testing::internal::CaptureStdout();
    // Calls checkmodelfile directly because updategnomaramodel returns only 0 or 1 and drops the
    // reason.
    const gn::ModelCheck check = gn::checkmodelfile(tmp.file(c.name));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.name;
    EXPECT_EQ(check.outcome, gn::ModelCheck::Outcome::Unreadable) << c.name;
    // An empty why marks the message that names an amount of free memory. That number differs
    // between computers, so only the text around it is compared.
    if (c.why.empty())
      EXPECT_TRUE(rt::testing::free_mb_named(check.why, "it holds more data than can be read in ",
                                             "."))
          << check.why;
    else
      EXPECT_EQ(check.why, c.why) << c.name;
  }
  // File permissions do not stop the super-user from reading, so the check below could not fail as
  // expected. It stands last so that the cases above run for every user.
  if (::geteuid() == 0) GTEST_SKIP() << "the super-user may read any file";
  // Version 2601 would make this file current, so the missing permission is the only reason left
  // to refuse it.
  withversion("denied.gnomara", 2601);
  fs::permissions(tmp.file("denied.gnomara"), fs::perms::none);
  EXPECT_EQ(gn::checkmodelfile(tmp.file("denied.gnomara")).why,
            "permission denied: it may not be read.");
}

TEST_F(ModelUpgrade, OlderFileTheDiskCannotTakeIsNotClaimedUpdated) {
  rt::matfile::Variables vars = oldmodel(2500, twoimagesandaprism(0.5));
  // 1000 doubles take 8000 bytes, more than the 4096 allowed below, so the upgraded file cannot
  // fit. The old file is saved before the limit is set.
  vars[0].second.set_field("Notes", rt::Value::matrix(1, 1000, std::vector<double>(1000, 1.0)));
  rt::matfile::save(file, vars);
  const std::string before = bytes(file);
  closeBoxes();
  gn::ModelCheck check;
  ::testing::internal::CaptureStdout();
  {
    // The inner block confines the limit to the check itself, so the output and the file are
    // examined without it.
    const rt::testing::FileSizeLimit full(4096);  // the disk takes the first 4 kB only
    check = gn::checkmodelfile(file);
  }
  const std::string console = ::testing::internal::GetCapturedStdout();
  // Only the closing message is ruled out: the conversion itself succeeds, so the line of the step
  // may well be printed.
  EXPECT_EQ(console.find("updated correctly"), std::string::npos) << console;
  EXPECT_EQ(check.outcome, gn::ModelCheck::Outcome::InMemory);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("could not be rewritten"), std::string::npos) << boxes[0];
  // The write broke off part of the way, yet the old content must still be there in full.
  EXPECT_EQ(bytes(file), before);
}

}  // namespace
