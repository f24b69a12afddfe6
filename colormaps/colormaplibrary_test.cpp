#include "colormaps/colormaplibrary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "colormaps/colormaps_testutil.hpp"
#include "config/dialoghooks.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"

namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

struct Library : gn::testing::ColourTest {
  std::string db;
  std::vector<std::string> boxes;
  void SetUp() override {
    ColourTest::SetUp();
    db = gn::getpathtext("DBFile");
    gn::set_errordialog_hook([this](const std::string& m) { boxes.push_back(m); });
  }
  void TearDown() override { gn::set_errordialog_hook({}); }
  static rt::Value twomaps() {
    rt::Value C = rt::Value::structure();
    C.set_field("Cold", rt::Matrix({{0.1, 0.5}, {0.1, 0.8}, {0.1, 1}}).to_value());
    C.set_field("Summer", rt::Matrix({{1, 1}, {0, 1}, {0, 0}}).to_value());
    return C;
  }
};

TEST_F(Library, ReadsTheDefaultLibraryAndSaysWhyWhenItCannot) {
  const rt::Value C = gn::loadcolormaps();
  EXPECT_EQ(C.field_names(), (Strings{"Brown", "Blue2red", "Cold", "GrayLevels", "Init", "Itten",
                                      "Pink", "RedOrange", "Summer", "Yellow"}));

  struct Case {
    const char* what;
    std::function<void()> make;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"no ColorMaps",
       [&] {
         rt::matfile::save(db, {{"Towns", rt::Value::cell(0, 8)}, {"Version", rt::Value(2601)}});
       },
       "No colormaps found in database " + db + ".\n"},
      {"not a MAT-file", [&] { std::ofstream(db) << "not a database"; },
       "Empty database " + db + ".\n"},
      {"missing", [&] { fs::remove(db); }, "Database " + db + " not found.\n"},
  };
  for (const Case& c : cases) {
    c.make();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(gn::loadcolormaps().isempty()) << c.what;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line) << c.what;
  }
}

TEST_F(Library, EntriesThatAreNoMapsAreLeftOutByNameAndKeptOnSave) {
  const gn::testing::HostileLibrary h;
  ASSERT_EQ(gn::savecolormaps(h.maps), 0);
  ::testing::internal::CaptureStdout();
  const rt::Value C = gn::loadcolormaps();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(C.field_names(), (Strings{"Cold", "Summer", "Widest"}));
  for (const std::string& name : h.bad)
    EXPECT_NE(out.find("Colormap " + name + " of database " + db + " left out: "),
              std::string::npos)
        << name << "\n"
        << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<long>(h.bad.size()));

  // A save of what was read (one map replaced, one added) keeps the entries left out.
  rt::Value edited = gn::setfield1(C, "Cold", rt::Matrix({{0, 1}, {0, 1}, {0, 1}}).to_value());
  edited = gn::setfield1(edited, "Added", rt::Matrix({{1, 0}, {1, 0}, {1, 0}}).to_value());
  ASSERT_EQ(gn::savecolormaps(edited), 0);
  const rt::Value stored = gn::load1(db).field("ColorMaps");
  for (const std::string& name : h.bad) EXPECT_EQ(stored.field(name), h.maps.field(name)) << name;
  EXPECT_EQ(stored.field("Cold"), edited.field("Cold"));
  EXPECT_EQ(stored.field("Added"), edited.field("Added"));
  // A record of maps that is no single record gives no library.
  rt::matfile::save(db, {{"ColorMaps", rt::Value::cell(1, 2)},
                         {"Towns", rt::Value::cell(0, 8)},
                         {"Version", rt::Value(2601)}});
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(gn::loadcolormaps().isempty());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "No colormaps found in database " + db + ".\n");
}

TEST_F(Library, SavingKeepsTownsAndVersionAndDropsTheRest) {
  const rt::Value towns = rt::Value::cellstr({"Paris", "Lyon"});
  rt::matfile::save(db, {{"Towns", towns}, {"Version", rt::Value(2601)}, {"X", rt::Value(7)}});
  const rt::Value C =
      gn::setfield1(twomaps(), "Test", rt::Matrix({{0, 1}, {0, 1}, {0, 1}}).to_value());
  EXPECT_EQ(gn::savecolormaps(C), 0);
  const rt::Value back = gn::load1(db);
  EXPECT_EQ(back.field_names(), (Strings{"ColorMaps", "Towns", "Version"}));
  EXPECT_EQ(back.field("Towns"), towns);
  EXPECT_EQ(back.field("Version"), rt::Value(2601));
  EXPECT_EQ(gn::loadcolormaps(), C);
  EXPECT_TRUE(boxes.empty());

  // A library with every map deleted is stored and read back as a record without fields.
  EXPECT_EQ(gn::savecolormaps(rt::Value::structure()), 0);
  const rt::Value none = gn::loadcolormaps();
  EXPECT_TRUE(none.is_struct());
  EXPECT_TRUE(none.field_names().empty());
}

TEST_F(Library, NothingIsWrittenWithoutADatabaseOrItsTowns) {
  fs::remove(db);
  EXPECT_EQ(gn::savecolormaps(twomaps()), 1);
  EXPECT_FALSE(fs::exists(db));
  EXPECT_EQ(boxes, Strings{"Color maps not saved in database " + db + " (it is missing)."});
  boxes.clear();

  // A database without its town table is left as it is, and the user is told.
  rt::matfile::save(db, {{"ColorMaps", twomaps()}, {"Version", rt::Value(2601)}});
  EXPECT_EQ(gn::savecolormaps(rt::Value::structure()), 1);
  EXPECT_EQ(gn::load1(db).field("ColorMaps"), twomaps());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(db), std::string::npos);
}

TEST_F(Library, AFailedWriteIsReportedAndTheTownsAreKept) {
  const rt::Value before = gn::load1(db);
  // A value the file format cannot hold: the write stops before the file is touched.
  rt::Value deep = rt::Value(1.0);
  for (int i = 0; i < 100; ++i) deep = rt::Value::cell_row({deep});
  rt::Value C = twomaps();
  C.set_field("Deep", deep);
  const int status = gn::savecolormaps(C);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("not saved"), std::string::npos);
  EXPECT_EQ(gn::load1(db), before);
}

// One map saved or deleted by name over the library the file holds when writing: the other
// maps, those the read leaves out included, the towns and the version stay as the file holds
// them.
TEST_F(Library, OneMapIsSavedOrDeletedByNameOverTheLibraryTheFileHolds) {
  const gn::testing::HostileLibrary h;
  const rt::Value towns = rt::Value::cellstr({"Paris"});
  rt::matfile::save(db, {{"ColorMaps", h.maps}, {"Towns", towns}, {"Version", rt::Value(2601)}});
  const rt::Value grey = rt::Matrix({{0, 1}, {0, 1}, {0, 1}}).to_value();
  EXPECT_EQ(gn::savecolormap("Cold", grey), 0);   // replaced where it stands
  EXPECT_EQ(gn::savecolormap("Added", grey), 0);  // added last
  EXPECT_EQ(gn::deletecolormap("Summer"), 0);
  EXPECT_EQ(gn::deletecolormap("Summer"), 0);  // gone already: nothing to remove
  EXPECT_THROW(gn::savecolormap("2bad", grey), rt::RuntimeError);
  const rt::Value back = gn::load1(db);
  rt::Value expected = h.maps;
  expected.set_field("Cold", grey);
  expected.set_field("Added", grey);
  expected.remove_field("Summer");
  EXPECT_EQ(back.field("ColorMaps"), expected);
  EXPECT_EQ(back.field("Towns"), towns);
  EXPECT_EQ(back.field("Version"), rt::Value(2601));
  EXPECT_TRUE(boxes.empty());

  // A file without colour maps gets its first one; one whose colour maps are no single
  // record is left as it is.
  rt::matfile::save(db, {{"Towns", towns}, {"Version", rt::Value(2601)}});
  EXPECT_EQ(gn::savecolormap("First", grey), 0);
  EXPECT_EQ(gn::load1(db).field("ColorMaps").field_names(), Strings{"First"});
  rt::matfile::save(
      db, {{"ColorMaps", rt::Value::cell(1, 2)}, {"Towns", towns}, {"Version", rt::Value(2601)}});
  EXPECT_EQ(gn::savecolormap("First", grey), 1);
  EXPECT_EQ(gn::deletecolormap("First"), 1);
  EXPECT_EQ(gn::load1(db).field("ColorMaps"), rt::Value::cell(1, 2));
  EXPECT_EQ(boxes, Strings(2, "Color maps not saved in database " + db +
                                  " (its color maps cannot be read). The database is unchanged."));
}

// Two programs sharing the configuration each save 60 maps, at the same moment: every map of
// both is kept, with the library's own maps and the towns.
TEST_F(Library, MapsSavedByTwoProgramsAtTheSameMomentAreAllKept) {
  const rt::testing::SaveLockWait wait(60);  // none gives up on a busy machine
  const rt::Value before = gn::load1(db);
  Strings wanted = before.field("ColorMaps").field_names();
  std::vector<Strings> added(2);
  for (int program = 0; program < 2; ++program)
    for (int i = 0; i < 60; ++i) {
      added[program].push_back("Program" + std::to_string(program) + "Map" + std::to_string(i));
      wanted.push_back(added[program].back());
    }
  const auto save = [&](int program) {
    for (const std::string& name : added[program])
      if (gn::savecolormap(name, rt::Matrix({{0, 1}, {0, 1}, {0, 1}}).to_value()) != 0)
        return false;
    return true;
  };
  ASSERT_TRUE(rt::testing::at_once_in_processes(2, save)) << "a save failed";
  const rt::Value after = gn::load1(db);
  const Strings kept = after.field("ColorMaps").field_names();
  Strings lost;
  std::copy_if(wanted.begin(), wanted.end(), std::back_inserter(lost), [&](const std::string& n) {
    return std::find(kept.begin(), kept.end(), n) == kept.end();
  });
  EXPECT_EQ(lost, Strings{});
  EXPECT_EQ(after.field("Towns"), before.field("Towns"));
}

TEST(Setfield1, ReplacesInPlaceAddsLastAndRefusesBadNames) {
  rt::Value C = rt::Value::structure();
  C.set_field("A", rt::Value(1));
  C.set_field("B", rt::Value(2));
  const rt::Value replaced = gn::setfield1(C, "A", rt::Value(3));
  EXPECT_EQ(replaced.field_names(), (Strings{"A", "B"}));
  EXPECT_EQ(replaced.field("A"), rt::Value(3));
  EXPECT_EQ(gn::setfield1(C, "a", rt::Value(4)).field_names(), (Strings{"A", "B", "a"}));
  for (const char* bad : {"", "1map", "my map", "map-2", "_x"})
    EXPECT_THROW(gn::setfield1(C, bad, rt::Value(5)), rt::RuntimeError) << bad;
}

}  // namespace
