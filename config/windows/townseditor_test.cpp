/*
 * Runs the town editor as a user would, in a headless application: a test scripts the clicks, keys
 * and typing, then checks the fields shown, the name returned, the boxes raised and the database
 * file left behind. The steps have to be queued before gn::towns() is called, because that call
 * returns only once the window has closed, and the steps themselves must close it. Edits are
 * checked in the file after closing, since that is when the editor writes them. Town tables are
 * addressed column by column, so the cell at row r and column c has index r + c * rows; names are
 * column 0, tags 1, latitudes 3 and altitudes 4.
 */
#include "config/windows/townseditor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/defaults.hpp"
#include "config/dialoghooks.hpp"
#include "config/envguard_testutil.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "config/startupcheck.hpp"
#include "config/towndb.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/savefaults_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// The installed program (icons), a per-user folder holding the default database, the error
// boxes recorded and the question boxes answered by script.
class TownEditor : public ::testing::Test {
 protected:
  // The order matters: the folders are set first, so that checkgnomara() works on the scratch
  // folder, and the hooks come last. Its console output is captured and dropped.
  void SetUp() override {
    env.set("GNOMARA", GN_STAGE_DIR).set("APPDATA", appdata.str());
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(gn::checkgnomara(), 0);
    ::testing::internal::GetCapturedStdout();
    // Both hooks capture the fixture by `this`, so they must be removed before it is destroyed;
    // TearDown does that.
    gn::set_errordialog_hook([this](const std::string& m) { errors.push_back(m); });
    gn::set_questiondialog_hook([this](const std::string& q, const std::string&,
                                       const std::vector<std::string>&, const std::string&) {
      // The reply is whatever `answer` holds when the box is raised, so a step has to set it
      // before the click or key that leads to the question.
      questions.push_back(q);
      return answer;
    });
  }
  void TearDown() override {
    gn::set_errordialog_hook({});
    gn::set_questiondialog_hook({});
  }

  std::string dbFile() const { return gn::getpathtext("DBFile"); }
  // Reads the file again on each call, so a test sees what has been written and not what an open
  // editor holds in memory.
  rt::Value storedTowns() const { return gn::load1(dbFile()).field("Towns"); }
  // Indices 0 to rows() - 1 cover the first column, the names, in the order of the file. The list
  // in the window is sorted and may differ from it.
  static std::vector<std::string> names(const rt::Value& towns) {
    std::vector<std::string> out;
    for (std::size_t r = 0; r < towns.rows(); ++r) out.push_back(towns.cell_at(r).str());
    return out;
  }
  // Looks the control up anew each time rather than keeping a handle, so the helpers built on it
  // also work when a second editor opens or the first is left alone again.
  hg::Handle tagged(const char* tag) const { return app.byTag(tag); }
  std::vector<std::string> listed() const {
    return rt::to_strings(hg::get(tagged("liste"), "String"));
  }
  std::string field(const char* tag) const { return hg::get_string(tagged(tag), "String"); }
  std::vector<std::string> menuLabels(const char* menu) const {
    std::vector<std::string> out;
    for (hg::Handle h : hg::allchild(tagged(menu))) out.push_back(hg::get_string(h, "Label"));
    std::reverse(out.begin(), out.end());  // children are listed newest first
    return out;
  }
  // Runs the editor; `steps` acts on the open window and must close it.
  std::string run(const std::function<void(hg::Handle)>& steps) {
    // `steps` is copied into the queued callback, which runs from inside the gn::towns() call
    // below, while that call waits for the window.
    app.whenWaiting([this, steps] { steps(tagged("TownDatabase")); });
    ::testing::internal::CaptureStdout();
    // The name is kept in a variable because the console capture has to be ended between the
    // editor's return and this function's own.
    const std::string chosen = gn::towns();
    console = ::testing::internal::GetCapturedStdout();
    return chosen;
  }

  // Members are destroyed in reverse order, so the application, declared first, outlives the
  // others.
  hg::HeadlessApp app;
  gn::testing::EnvGuard env;
  gn::testing::ScratchDir appdata;
  std::vector<std::string> errors, questions;
  // "No" by default: a test that expects a deletion, or a close without saving, has to say "Yes"
  // itself.
  std::string answer = "No", console;
};

TEST_F(TownEditor, OpensOnTheDefaultTableSortedAndFiltersByTags) {
  // The table and the file time are taken before the window opens, to show afterwards that
  // filtering and closing without an edit leave the file untouched.
  const rt::Value before = storedTowns();
  const auto modified = fs::last_write_time(dbFile());
  const std::string chosen = run([&](hg::Handle fig) {
    const std::vector<std::string> all = listed();
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all.front(), "Baghdad");
    EXPECT_EQ(all.back(), "Tokyo");
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_EQ(hg::get_double(tagged("liste"), "Value"), 1);
    EXPECT_EQ(field("name"), "");
    // With no town selected the name is empty and cannot be typed into; "new" is what enables it.
    EXPECT_EQ(hg::get_string(tagged("name"), "Enable"), "off");
    const std::vector<std::string> continents{"Africa",        "Asia",    "Europe",
                                              "North-America", "Oceania", "South-America"};
    EXPECT_EQ(menuLabels("ListOfTags"), continents);
    EXPECT_EQ(menuLabels("ListOfExistingTags"), continents);

    // What is typed into the filter, how many towns are then listed, and which tags stay in the
    // field.
    struct Case {
      const char* typed;
      std::size_t shown;
      const char* kept;
    };
    // Several tags widen the filter: "Europe" lists 9 towns and "Europe Asia" 15, so Asia brings 6
    // more. The kept tags are put in order, unknown ones are dropped, and a filter left with no
    // known tag lists all 24 towns.
    for (const Case& c :
         {Case{"Europe", 9, "Europe"}, Case{"Europe Asia", 15, "Asia Europe"},
          Case{"Atlantis Europe", 9, "Europe"}, Case{"Atlantis", 24, ""}, Case{"", 24, ""}}) {
      app.typeInto(tagged("tags"), c.typed);
      EXPECT_EQ(listed().size(), c.shown) << c.typed;
      EXPECT_EQ(field("tags"), c.kept) << c.typed;
    }
    // Children are listed newest first, so back() is the entry created first, at the top of the
    // menu.
    app.click(hg::allchild(tagged("ListOfTags")).back());  // "Africa" from the menu
    EXPECT_EQ(field("tags"), "Africa");
    app.click(tagged("deletetags"));
    EXPECT_EQ(listed().size(), 24u);
    // Key 27 is Escape, which closes the editor without choosing a town.
    app.key(fig, 27);
  });
  EXPECT_EQ(chosen, "");
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("TownDatabase")}}).empty());
  // Nothing changed: the file is not written.
  EXPECT_EQ(fs::last_write_time(dbFile()), modified);
  EXPECT_EQ(storedTowns(), before);
  EXPECT_EQ(console, "");
}

// Two refused saves come before the good one. A refusal leaves the new town open for editing, so
// the steps go on typing into the same fields without pressing "new" again.
TEST_F(TownEditor, NewTownsAreCheckedSavedAndShown) {
  const std::string chosen = run([&](hg::Handle fig) {
    app.typeInto(tagged("tags"), "Asia");
    app.click(tagged("new"));
    EXPECT_EQ(hg::get_string(tagged("name"), "Enable"), "on");
    EXPECT_EQ(field("name"), "New");
    // The name is still the placeholder "New", which is refused like an empty one.
    app.click(tagged("save"));  // the name was never typed
    app.typeInto(tagged("name"), "Paris");
    app.click(tagged("save"));
    // Accepted although "Paris" exists, since names are compared with regard to case. The trailing
    // blanks are cut, as the list and the file both show "paris".
    app.typeInto(tagged("name"), "paris  ");
    app.typeInto(tagged("tag"), "Europe  Capital");
    app.typeInto(tagged("latitude"), "48°51'N");
    app.typeInto(tagged("altitude"), "35");
    app.click(tagged("save"));
    // The filter is cleared and the new town is shown, highlighted and no longer renamable.
    EXPECT_EQ(field("tags"), "");
    EXPECT_EQ(listed().size(), 25u);
    const std::vector<std::string> all = listed();
    // The list's Value counts from 1, so 1 is subtracted to index the vector.
    EXPECT_EQ(all[static_cast<std::size_t>(hg::get_double(tagged("liste"), "Value")) - 1], "paris");
    EXPECT_EQ(hg::get_string(tagged("name"), "Enable"), "off");
    EXPECT_EQ(field("tag"), "Europe Capital");
    // The text is read into degrees and written out again in the editor's own form, here with a
    // blank after the degree sign. The stored number is 48 + 51/60 = 48.85.
    EXPECT_EQ(field("latitude"), "48° 51' N");
    app.close(fig);
  });
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(errors, (std::vector<std::string>{"Type in a valid name to save the town",
                                              "Town Paris already in database. Select another "
                                              "name."}));
  const rt::Value towns = storedTowns();
  ASSERT_EQ(towns.rows(), 25u);
  EXPECT_EQ(names(towns).back(), "paris");
  // The new town is row 24 of 25, so its tags are at 24 + 25 = 49, its latitude at 24 + 75 = 99
  // and its altitude at 24 + 100 = 124. Column 2, which the window does not fill, stays empty.
  EXPECT_EQ(towns.cell_at(24 + 25),
            rt::Value::cell_row({rt::Value("Europe"), rt::Value("Capital")}));
  EXPECT_NEAR(towns.cell_at(24 + 3 * 25).scalar(), 48.85, 1e-12);
  EXPECT_EQ(towns.cell_at(24 + 4 * 25), rt::Value(35.0));
  EXPECT_TRUE(towns.cell_at(24 + 2 * 25).isempty());
  EXPECT_EQ(console, "Saving towns in database " + dbFile() + " ...\n");
}

TEST_F(TownEditor, LatitudeAndAltitudeTextsAreReadWithoutEvaluation) {
  const std::string no_latitude =
      "' is not a latitude: type a number of degrees from -90 to 90, or degrees and minutes "
      "(45°30'N).";
  const std::string no_altitude =
      "' is not an altitude: type a number of metres from -500 to 10000.";
  // One text is typed into both fields, and a refused one leaves the value from an earlier row
  // showing. The rows therefore depend on each other: inserting or moving one changes what the
  // next should expect.
  struct Case {
    const char* typed;
    const char* latitude;  // shown after the edit
    const char* altitude;
    bool latitude_refused, altitude_refused;  // said so in an error box, the old value kept
  };
  run([&](hg::Handle fig) {
    app.select(tagged("liste"), "Paris");
    EXPECT_EQ(field("latitude"), "48° 52' N");
    // -32.75 is shown as 32° 45' S, as 0.75 * 60 = 45 minutes. The next row types that form into
    // both fields: it is a latitude but no altitude, so the altitude keeps -32.75 from the row
    // before.
    for (const Case& c : {Case{"-32.75", "32° 45' S", "-32.75", false, false},
                          Case{"32°45'S", "32° 45' S", "-32.75", false, true},
                          Case{"abc", "32° 45' S", "-32.75", true, true},
                          Case{"45 30", "45° 30' N", "-32.75", false, true},  // degrees, minutes
                          Case{"1e3", "45° 30' N", "1000", true, false},      // beyond a pole
                          Case{"2*3", "6° 0' N", "6", false, false},          // plain arithmetic
                          Case{"exit", "6° 0' N", "6", true, true},           // never run as code
                          Case{"0x10", "6° 0' N", "6", true, true}}) {        // decimal only
      errors.clear();
      app.typeInto(tagged("latitude"), c.typed);
      app.typeInto(tagged("altitude"), c.typed);
      EXPECT_EQ(field("latitude"), c.latitude) << c.typed;
      EXPECT_EQ(field("altitude"), c.altitude) << c.typed;
      // The latitude message comes first because that field is typed into first.
      std::vector<std::string> said;
      if (c.latitude_refused) said.push_back("'" + std::string(c.typed) + no_latitude);
      if (c.altitude_refused) said.push_back("'" + std::string(c.typed) + no_altitude);
      EXPECT_EQ(errors, said) << c.typed;
    }
    // A town keeps both: emptied fields are refused and show the old values again.
    errors.clear();
    app.typeInto(tagged("latitude"), "");
    app.typeInto(tagged("altitude"), "  ");
    EXPECT_EQ(field("latitude"), "6° 0' N");
    EXPECT_EQ(field("altitude"), "6");
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Nothing typed: type a number of degrees from -90 to 90, or degrees "
                          "and minutes (45°30'N).",
                          "Nothing typed: type a number of metres from -500 to 10000."}));
    // Clicking another town drops the unsaved edits.
    app.select(tagged("liste"), "Tokyo");
    app.select(tagged("liste"), "Paris");
    EXPECT_EQ(field("latitude"), "48° 52' N");
    // Saved after an emptied field, the town keeps its latitude and altitude.
    const rt::Value before = storedTowns();
    // Emptied fields are refused, so this save writes the old values back. The whole table must
    // equal the earlier one, which also shows that rewriting a town leaves its row in place.
    app.typeInto(tagged("latitude"), "");
    app.typeInto(tagged("altitude"), "");
    app.click(tagged("save"));
    app.key(fig, 27);
    EXPECT_EQ(storedTowns(), before);
  });
}

// Towns lie below the sea as well as high up: the field takes every altitude a model of the
// site keeps, and refuses one beyond, naming the range.
TEST_F(TownEditor, AltitudesBelowTheSeaAreTakenUpToTheRangeAModelKeeps) {
  const std::string beyond = "' is not an altitude: type a number of metres from -500 to 10000.";
  struct Case {
    const char* typed;
    const char* shown;  // after the edit
    bool refused;
  };
  run([&](hg::Handle fig) {
    app.select(tagged("liste"), "Paris");
    // Both limits belong to the range: -500 and 10000 are taken, -500.5 and 10000.5 are not. A
    // refused row shows the last accepted value, so -1e4 still shows 10000. The last row, -430, is
    // the one saved and looked up in the file.
    for (const Case& c : {Case{"-28", "-28", false}, Case{"-500", "-500", false},
                          Case{"-501", "-500", true}, Case{"-500.5", "-500", true},
                          Case{"10000", "10000", false}, Case{"10000.5", "10000", true},
                          Case{"-1e4", "10000", true}, Case{"-430", "-430", false}}) {
      errors.clear();
      app.typeInto(tagged("altitude"), c.typed);
      EXPECT_EQ(field("altitude"), c.shown) << c.typed;
      EXPECT_EQ(errors, c.refused ? std::vector<std::string>{"'" + std::string(c.typed) + beyond}
                                  : std::vector<std::string>{})
          << c.typed;
    }
    app.click(tagged("save"));
    app.key(fig, 27);
  });
  const rt::Value towns = storedTowns();
  const std::vector<std::string> stored = names(towns);
  // The row is searched by name, so the test does not depend on where the defaults place Paris.
  const std::size_t paris =
      static_cast<std::size_t>(std::find(stored.begin(), stored.end(), "Paris") - stored.begin());
  ASSERT_LT(paris, stored.size());
  EXPECT_EQ(towns.cell_at(paris + 4 * towns.rows()), rt::Value(-430.0));
}

// A town lies between the poles: the field takes every latitude a model of the site keeps and
// refuses one beyond, naming the range (a typo of 1000 for 10.00 was kept, shown as 90° 0' N
// and its model opened at 0°). Degrees and minutes are limited to the poles as they are read.
TEST_F(TownEditor, LatitudesAreTakenUpToThePolesAModelKeeps) {
  const std::string beyond =
      "' is not a latitude: type a number of degrees from -90 to 90, or degrees and minutes "
      "(45°30'N).";
  struct Case {
    const char* typed;
    const char* shown;  // after the edit
    bool refused;
  };
  run([&](hg::Handle fig) {
    app.select(tagged("liste"), "Paris");
    // A plain number beyond a pole is refused, while degrees and minutes are limited: "91" keeps
    // 10° 0' N but "91 0" becomes 90° 0' N. The row "10" comes before the large numbers so that a
    // value wrongly limited to 90 would show up as a change.
    for (const Case& c : {Case{"-90", "90° 0' S", false}, Case{"-90.5", "90° 0' S", true},
                          Case{"-91", "90° 0' S", true}, Case{"10", "10° 0' N", false},
                          Case{"1000", "10° 0' N", true}, Case{"91", "10° 0' N", true},
                          Case{"90.0001", "10° 0' N", true}, Case{"-1e9", "10° 0' N", true},
                          Case{"91 0", "90° 0' N", false}, Case{"90", "90° 0' N", false}}) {
      errors.clear();
      app.typeInto(tagged("latitude"), c.typed);
      EXPECT_EQ(field("latitude"), c.shown) << c.typed;
      EXPECT_EQ(errors, c.refused ? std::vector<std::string>{"'" + std::string(c.typed) + beyond}
                                  : std::vector<std::string>{})
          << c.typed;
    }
    app.click(tagged("save"));
    app.key(fig, 27);
  });
  const rt::Value towns = storedTowns();
  const std::vector<std::string> stored = names(towns);
  const std::size_t paris =
      static_cast<std::size_t>(std::find(stored.begin(), stored.end(), "Paris") - stored.begin());
  ASSERT_LT(paris, stored.size());
  EXPECT_EQ(towns.cell_at(paris + 3 * towns.rows()), rt::Value(90.0));
}

TEST_F(TownEditor, DoubleClickChoosesTheTownAndMovesItLast) {
  // The double click both chooses the town and closes the window, so no key follows.
  const std::string chosen = run([&](hg::Handle) { app.doubleClick(tagged("liste"), "Paris"); });
  EXPECT_EQ(chosen, "Paris");
  const std::vector<std::string> stored = names(storedTowns());
  // Still 24 towns with one Paris: the row is moved to the end, not copied there. Choosing a town
  // rewrites the file even though no town was edited.
  ASSERT_EQ(stored.size(), 24u);
  EXPECT_EQ(stored.back(), "Paris");
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "Paris"), 1);
  const rt::Value db = gn::load1(dbFile());
  // Writing the towns has to keep the other variables of the file as well.
  EXPECT_EQ(db.field_names(), (std::vector<std::string>{"ColorMaps", "Towns", "Version"}));
  EXPECT_EQ(db.field("ColorMaps"), gn::param_databaseparameters().ColorMaps);
}

// Two editors open at once, as two programs sharing the per-user folder have them: the
// first opened, then the second, which is edited and closed before the first is; meanwhile
// a colour-map save rewrites the file's ColorMaps. Each close writes only its own edits.
class TwoTownEditors : public TownEditor {
 protected:
  using Steps = std::function<void()>;
  // The calls are nested: while the first editor waits, its step opens the second, whose own step
  // rewrites the colour maps and then runs `second`. Both editors have read the file by then, so
  // one that wrote its whole loaded copy back would lose the "Added" map.
  void runTwo(const Steps& second, const Steps& first) {
    run([&](hg::Handle one) {
      app.whenWaiting([&] {
        // With both windows open the tag lookup finds the newer one, which is why the same helpers
        // serve `second` and, later, `first`.
        EXPECT_NE(tagged("TownDatabase"), one);
        rt::Value db = gn::load1(dbFile());
        rt::Value maps = db.field("ColorMaps");
        maps.set_field("Added", rt::Value::matrix(3, 2, {0, 0, 0, 1, 1, 1}));
        db.set_field("ColorMaps", maps);
        rt::matfile::save(dbFile(), rt::matfile::variables_of(db));
        second();
      });
      // Returns once `second` has closed its window. From here on, the tag lookups find the first
      // editor.
      gn::towns();
      first();
    });
  }
  // Creates a town with no tags or latitude typed. "save" puts it in the editor's own table; the
  // file gets it when the window closes.
  void add(const char* town, const char* altitude) {
    app.click(tagged("new"));
    app.typeInto(tagged("name"), town);
    app.typeInto(tagged("altitude"), altitude);
    app.click(tagged("save"));
  }
  void edit(const char* town, const char* altitude) {
    app.select(tagged("liste"), town);
    app.typeInto(tagged("altitude"), altitude);
    app.click(tagged("save"));
  }
  // The reply must be "Yes" before the click, as the question is answered during it. It stays
  // "Yes" for later steps.
  void remove(const char* town) {
    answer = "Yes";
    app.select(tagged("liste"), town);
    app.click(tagged("delete"));
  }
  void close() { app.key(tagged("TownDatabase"), 27); }
  // The altitude of each town named: 0 for none, -1 for a town not in the file.
  std::vector<double> altitudes(const std::vector<std::string>& towns) const {
    const rt::Value stored = storedTowns();
    const std::vector<std::string> all = names(stored);
    std::vector<double> out;
    for (const std::string& t : towns) {
      const auto at = std::find(all.begin(), all.end(), t);
      if (at == all.end()) {
        out.push_back(-1);
        continue;
      }
      const rt::Value& a =
          stored.cell_at(static_cast<std::size_t>(at - all.begin()) + 4 * stored.rows());
      // An empty cell and a stored 0 give the same result, so a case that checks an edit uses an
      // altitude other than 0.
      out.push_back(a.isempty() ? 0 : a.scalar());
    }
    return out;
  }
};

TEST_F(TwoTownEditors, EachCloseWritesItsOwnEditsTownByTown) {
  // Kept in memory so that the cases can start from the same file, whatever the one before wrote.
  const rt::matfile::Variables original = rt::matfile::variables_of(gn::load1(dbFile()));
  const std::vector<std::string> towns{"Oslo", "Quito", "Paris", "Tokyo"};
  struct Case {
    const char* what;
    std::function<void()> second, first;  // the second editor closes first
    std::vector<double> altitudes;        // of `towns`
    std::size_t count;
    const char* last;  // the town last in the file
  };
  // The default file holds 24 towns, and the counts follow from that: two additions give 26, a
  // deletion 23. The last town shows the order of writing: additions go to the end in the order of
  // closing, while edited towns keep their row.
  const std::vector<Case> cases = {
      {"both add a town",
       [&] {
         add("Oslo", "23");
         close();
       },
       [&] {
         add("Quito", "2850");
         close();
       },
       {23, 2850, 0, 0},
       26,
       "Quito"},
      {"one deletes a town, the other edits another",
       [&] {
         remove("Paris");
         close();
       },
       [&] {
         edit("Tokyo", "50");
         close();
       },
       {-1, -1, -1, 50},
       23,
       "Tokyo"},
      {"one edits a town, the other deletes it later",
       [&] {
         // The later close decides: the deletion also removes the town that the other editor has
         // just changed, so Paris counts as missing and 23 towns are left.
         edit("Paris", "99");
         close();
       },
       [&] {
         remove("Paris");
         close();
       },
       {-1, -1, -1, 0},
       23,
       "Tokyo"},
      // The file no longer holds it: it comes back last.
      {"one deletes a town, the other edits it later",
       [&] {
         remove("Paris");
         close();
       },
       [&] {
         edit("Paris", "7");
         close();
       },
       {-1, -1, 7, 0},
       24,
       "Paris"},
      {"both edit one town: the later close wins",
       [&] {
         // The second editor changes two towns, and the first, closing later, only Paris. Paris
         // ends at 2, but Tokyo keeps 5, because the first editor did not touch it and must not
         // write its older copy over it.
         edit("Paris", "1");
         edit("Tokyo", "5");
         close();
       },
       [&] {
         edit("Paris", "2");
         close();
       },
       {-1, -1, 2, 5},
       24,
       "Tokyo"},
      {"one adds a town, the other chooses one",
       [&] {
         // The chosen town is moved behind the one just added by the other editor, so Paris, not
         // Oslo, is last of the 25.
         add("Oslo", "23");
         close();
       },
       [&] { app.doubleClick(tagged("liste"), "Paris"); },
       {23, -1, 0, 0},
       25,
       "Paris"},
  };
  for (const Case& c : cases) {
    // Restoring the file also removes the "Added" map, so the check at the end of the loop proves
    // something for each case.
    rt::matfile::save(dbFile(), original);
    runTwo(c.second, c.first);
    // Both windows must be gone; one left open would be found by the tag lookups of the next case.
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).empty()) << c.what;
    EXPECT_EQ(altitudes(towns), c.altitudes) << c.what;
    EXPECT_EQ(storedTowns().rows(), c.count) << c.what;
    EXPECT_EQ(names(storedTowns()).back(), c.last) << c.what;
    EXPECT_TRUE(gn::load1(dbFile()).field("ColorMaps").has_field("Added")) << c.what;
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(TownEditor, DeletionAsksFirst) {
  run([&](hg::Handle fig) {
    // The town stays selected after a refused deletion, so the next click asks about Paris again
    // without a new selection.
    app.select(tagged("liste"), "Paris");
    answer = "No";
    app.click(tagged("delete"));
    EXPECT_EQ(listed().size(), 24u);
    answer = "";  // the box closed
    app.click(tagged("delete"));
    EXPECT_EQ(listed().size(), 24u);
    answer = "Yes";
    app.click(tagged("delete"));
    EXPECT_EQ(listed().size(), 23u);
    EXPECT_EQ(field("name"), "");
    app.click(tagged("delete"));  // nothing selected: nothing asked
    app.key(fig, 27);
  });
  // Three questions for four clicks: the replies "No", closed and "Yes". The last click, with no
  // town selected, adds none.
  EXPECT_EQ(questions, std::vector<std::string>(3, "Remove town Paris from database?"));
  const std::vector<std::string> stored = names(storedTowns());
  EXPECT_EQ(stored.size(), 23u);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "Paris"), 0);
}

TEST_F(TownEditor, UnreadableDatabaseAtClosingOffersToCloseWithoutSaving) {
  run([&](hg::Handle fig) {
    answer = "Yes";
    // Asks nothing although the reply is ready, so the first question recorded is the removal of
    // Paris.
    app.click(tagged("delete"));  // nothing selected
    app.select(tagged("liste"), "Paris");
    app.click(tagged("delete"));
    // The temporary stream is closed at the end of this statement, so the damaged text is on disk
    // before the editor tries to save.
    std::ofstream(dbFile(), std::ios::trunc) << "damaged";
    answer = "No";
    app.key(fig, 27);
    EXPECT_TRUE(hg::ishandle(fig));  // stays open, nothing written
    answer = "Yes";
    // A close request takes the same way as Escape: saving fails again and the question is
    // repeated. This time "Yes" lets the window go.
    app.close(fig);
    EXPECT_FALSE(hg::ishandle(fig));
  });
  // One question for the removal and one for each of the two attempts to close.
  ASSERT_EQ(questions.size(), 3u);
  EXPECT_TRUE(questions[1].starts_with("Unable to save the towns in Gnomara database " + dbFile() +
                                       " (it is damaged or no MAT-file ("))
      << questions[1];
  // The reason in the middle holds further detail that is not checked, so the text is compared at
  // its start and end.
  EXPECT_TRUE(questions[1].ends_with(")). Close without saving?")) << questions[1];
  std::ifstream in(dbFile());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "damaged");
}

// A database that cannot take the edits on closing (marked read-only by its user while the
// editor is open, gone, damaged, on a full disk) is left as it was, and the question says why.
TEST_F(TownEditor, ADatabaseThatCannotBeSavedIsLeftAsItWasAndTheQuestionSaysWhy) {
  const std::string db = dbFile();
  const std::string kept = db + ".kept";
  // The bytes of the file, not its loaded values, are compared at the end, so even a rewrite with
  // equal contents could be noticed.
  const std::string before = rt::testing::read_all(db);
  using Case = rt::testing::SaveFault;
  const std::vector<Case> cases = {
      {"marked read-only", [&] { fs::permissions(db, fs::perms(0444)); },
       [&] {
         // Checked before the mode is put back: a failed save must not have changed the
         // permissions either.
         EXPECT_EQ(fs::status(db).permissions() & fs::perms::all, fs::perms(0444));
         fs::permissions(db, fs::perms(0644));
       },
       "the file " + db + " is read-only)"},
      {"missing", [&] { fs::rename(db, kept); }, [&] { fs::rename(kept, db); }, "it is missing)"},
      {"damaged",
       [&] {
         // The copy keeps the good file aside; undoing the damage renames it over the damaged one.
         fs::copy_file(db, kept);
         std::ofstream(db) << "damaged";
       },
       [&] { fs::rename(kept, db); }, "it is damaged or no MAT-file ("},
      {"on a full disk", [] {}, [] {}, "cannot write " + db + ": File too large)", 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    questions.clear();
    run([&](hg::Handle fig) {
      answer = "Yes";
      app.select(tagged("liste"), "Paris");
      app.click(tagged("delete"));
      // The fault is made after the window has opened and a town has been deleted. Made earlier,
      // it could stop the editor from opening; without an edit, closing would have nothing to
      // save.
      c.make();
      {
        // The limit lasts for this inner block, so it affects the closing but not the comparison
        // of the file afterwards. A limit of 0 means that the case needs none.
        std::optional<rt::testing::FileSizeLimit> disk;
        if (c.disk != 0) disk.emplace(c.disk);
        app.key(fig, 27);
      }
      EXPECT_FALSE(hg::ishandle(fig));
    });
    ASSERT_EQ(questions.size(), 2u);
    const std::string& asked = questions[1];
    EXPECT_TRUE(
        asked.starts_with("Unable to save the towns in Gnomara database " + db + " (" + c.reason))
        << asked;
    EXPECT_TRUE(asked.ends_with("). Close without saving?")) << asked;
    c.undo();
    EXPECT_EQ(rt::testing::read_all(db), before);
  }
}

TEST_F(TownEditor, OpensBesideTheCallingWindow) {
  const hg::Handle caller =
      hg::figure({{"Units", "pixels"}, {"Position", rt::Value::row({700, 300, 400, 300})}});
  // The tool bar adds to the height of the caller's window above its drawing area, so the expected
  // top edge depends on it being there.
  hg::uitoolbar(caller);
  app.whenWaiting([&] {
    const hg::Handle fig = tagged("TownDatabase");
    const hg::Rect p = hg::pixel_position(fig);
    // Positions are left, bottom, width and height, measured upwards. The editor's right edge is
    // expected at 700 - 7 = 693 and its top at 300 + 300 + 1 + 31 = 632.
    EXPECT_DOUBLE_EQ(p[0] + p[2], 700 - 7);             // its right edge left of the caller
    EXPECT_DOUBLE_EQ(p[1] + p[3], 300 + 300 + 1 + 31);  // its top above the caller's tool bar
    app.key(fig, 27);
  });
  EXPECT_EQ(gn::towns(caller), "");
}

TEST_F(TownEditor, AnUnreadableDatabaseOpensNoWindow) {
  std::ofstream(dbFile(), std::ios::trunc) << "damaged";
  // No steps are queued, because the exception comes before any window could wait for them.
  EXPECT_THROW(gn::towns(), rt::RuntimeError);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).empty());
}

// The editor opens exactly the town tables the town lookups read (config/databasecheck): what
// it shows is what a pick chooses from.
TEST_F(TownEditor, OpensExactlyTheTablesTheTownLookupsRead) {
  const gn::DatabaseDefaults d = gn::param_databaseparameters();
  // The altered tables are copies: d.Towns itself is used again as the last case and has to stay
  // as it was.
  rt::Value text_latitude = d.Towns;
  // Row 1, column 3: a single wrong cell is enough for the whole table to be refused.
  text_latitude.set_cell(1 + 3 * d.Towns.rows(), rt::Value("abc"));
  rt::Value nameless = d.Towns;
  nameless.set_cell(0, rt::Value(1.0));
  struct Case {
    const char* what;
    rt::Value towns;
    bool read;
  };
  for (const Case& c :
       {Case{"a latitude stored as text", text_latitude, false},
        Case{"a name that is a number", nameless, false},
        Case{"seven columns", rt::Value::cell(1, 7), false},
        Case{"no towns, stored as []", rt::Value(), true}, Case{"the defaults", d.Towns, true}}) {
    SCOPED_TRACE(c.what);
    rt::matfile::save(
        dbFile(), {{"ColorMaps", d.ColorMaps}, {"Towns", c.towns}, {"Version", rt::Value(2601.0)}});
    errors.clear();
    // The lookups report an unreadable table in an error box while the editor throws, so the two
    // are checked in different ways against the same expectation.
    gn::loadtowndb();
    EXPECT_EQ(errors.empty(), c.read);
    if (!c.read) {
      EXPECT_THROW(gn::towns(), rt::RuntimeError);
      continue;
    }
    run([&](hg::Handle fig) {
      // A table stored as [] has no rows and opens as an empty list rather than being refused.
      EXPECT_EQ(listed().size(), c.towns.rows());
      app.key(fig, 27);
    });
  }
}

TEST(SaveTown, AppendsOrRewritesTheNamedRow) {
  // With a single row the index equals the column, so cells 0 to 7 are the eight columns of Oslo.
  rt::Value D = rt::Value::cell(1, 8);
  D.set_cell(0, rt::Value("Oslo"));
  D.set_cell(1, rt::Value::cell_row({rt::Value("Europe")}));
  D.set_cell(2, rt::Value("kept"));
  // An empty value for the tags clears the old ones, so the edit replaces the cell instead of
  // adding to it.
  const rt::Value edited =
      gn::SaveTownTOW(D, false, "Oslo", rt::Value(), rt::Value(59.9), rt::Value(23.0));
  ASSERT_EQ(edited.rows(), 1u);
  EXPECT_TRUE(edited.cell_at(1).isempty());
  EXPECT_EQ(edited.cell_at(2), rt::Value("kept"));  // columns the editor does not own stay
  EXPECT_EQ(edited.cell_at(3), rt::Value(59.9));
  // Appending has to work on a table with no rows yet; its 8 columns are already there.
  const rt::Value added =
      gn::SaveTownTOW(rt::Value::cell(0, 8), true, "Lima", rt::Value::empty_string(),
                      rt::Value(0.0), rt::Value(0.0));
  ASSERT_EQ(added.rows(), 1u);
  EXPECT_EQ(added.cell_at(0), rt::Value("Lima"));
  EXPECT_EQ(gn::Cell2StringTOW(rt::Value::cell_row({rt::Value("a"), rt::Value("b")})), "a b");
  EXPECT_EQ(gn::Cell2StringTOW(rt::Value()), "");
}

}  // namespace
