#include "config/databasefile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "config/upgrade.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/sys.hpp"

namespace {

namespace fs = std::filesystem;

// A per-user folder of its own, its database file holding `Version`, `Towns` and `ColorMaps`.
struct DatabaseFile : ::testing::Test {
  void SetUp() override {
    env.set("GNOMARA", (root.path() / "sun").string())
        .set("APPDATA", (root.path() / "ad").string());
    fs::create_directories(root.path() / "ad" / "Gnomara2");
    file = gn::getpathtext("DBFile");
  }

  gn::testing::ScratchDir root;
  gn::testing::EnvGuard env;
  std::string file;
};

// One record saved as the file stands at saving: the change sees the record the file holds,
// the others are written as the file holds them, in their order; what cannot be kept is not
// written, and the reason says why.
TEST_F(DatabaseFile, SavesOneRecordOverWhatTheFileHolds) {
  const rt::testing::SaveLockWait wait(0.1);
  const rt::Value towns = rt::Value::cellstr({"Paris"});
  const rt::matfile::Variables whole{
      {"Version", rt::Value(2601.0)}, {"Towns", towns}, {"ColorMaps", rt::Value(1.0)}};
  const auto plus_one = [](const rt::Value& stored) -> std::optional<rt::Value> {
    return rt::Value(stored.scalar() + 1);
  };
  std::optional<rt::sys::SaveLock> other;  // another program's save, at that moment
  struct Case {
    const char* what;
    std::function<void()> make;
    gn::RecordChange change;
    gn::DatabaseSave::Status status;
    std::string error;  // how the reason begins
  };
  const std::vector<Case> cases = {
      {"saved", [&] { rt::matfile::save(file, whole); }, plus_one, gn::DatabaseSave::Saved, ""},
      {"missing", [] {}, plus_one, gn::DatabaseSave::Missing, "it is missing"},
      {"a folder in its place", [&] { fs::create_directory(file); }, plus_one,
       gn::DatabaseSave::Missing, "it is a folder"},
      {"damaged", [&] { std::ofstream(file) << "damaged"; }, plus_one, gn::DatabaseSave::Empty,
       "it is damaged or no MAT-file ("},
      {"without its version",
       [&] {
         rt::matfile::save(file, {{"ColorMaps", rt::Value(1.0)}, {"Towns", towns}});
       },
       plus_one, gn::DatabaseSave::Incomplete, "it holds no version"},
      {"refused", [&] { rt::matfile::save(file, whole); },
       [](const rt::Value&) { return std::optional<rt::Value>(); }, gn::DatabaseSave::Refused,
       "its color maps cannot be read"},
      {"being saved by another program",
       [&] {
         rt::matfile::save(file, whole);
         other.emplace(file);
       },
       plus_one, gn::DatabaseSave::Failed,
       "the file " + file + " is being saved by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file);
    c.make();
    const rt::Value before = gn::load1(file);
    const gn::DatabaseSave saved = gn::savedatabaserecord("ColorMaps", c.change);
    other.reset();
    EXPECT_EQ(saved.status, c.status);
    EXPECT_EQ(saved.file, file);
    EXPECT_TRUE(saved.error.starts_with(c.error)) << saved.error;
    if (c.status != gn::DatabaseSave::Saved) {
      EXPECT_EQ(gn::load1(file), before);  // nothing written
      continue;
    }
    const rt::Value after = gn::load1(file);
    EXPECT_EQ(after.field_names(), (std::vector<std::string>{"ColorMaps", "Towns", "Version"}));
    EXPECT_EQ(after.field("ColorMaps"), rt::Value(2.0));
    EXPECT_EQ(after.field("Towns"), towns);
    EXPECT_EQ(after.field("Version"), rt::Value(2601.0));
  }
  fs::remove_all(file);
}

// The names the record `name` of the database holds: the fields of a record, the first column
// of a town table.
std::vector<std::string> names_in(const std::string& file, const char* name) {
  const rt::Value record = gn::load1(file).field_or(name, rt::Value());
  if (record.is_struct()) return record.field_names();
  std::vector<std::string> names;
  for (std::size_t r = 0; record.is_cell() && r < record.rows(); ++r)
    names.push_back(record.cell_at(r).str());
  return names;
}

// `table` with a town row of that name added last.
rt::Value with_town(const rt::Value& table, const std::string& town) {
  const std::size_t rows = table.is_cell() ? table.rows() : 0;
  rt::Value out = rt::Value::cell(rows + 1, 8);
  for (std::size_t c = 0; c < 8; ++c) {
    for (std::size_t r = 0; r < rows; ++r)
      out.set_cell(r + c * (rows + 1), table.cell_at(r + c * rows));
    out.set_cell(rows + c * (rows + 1), c == 0 ? rt::Value(town) : rt::Value(0.0));
  }
  return out;
}

// The names of `wanted` that `kept` lacks.
std::vector<std::string> lost(const std::vector<std::string>& wanted,
                              const std::vector<std::string>& kept) {
  std::vector<std::string> out;
  for (const std::string& name : wanted)
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) out.push_back(name);
  return out;
}

// A map added to a library record.
std::optional<rt::Value> with_map(const rt::Value& maps, const std::string& name) {
  rt::Value library = maps.is_struct() ? maps : rt::Value::structure();
  library.set_field(name, rt::Value::matrix(3, 2, {0, 0, 0, 1, 1, 1}));
  return library;
}

// Programs sharing the per-user folder save at the same moment: two add maps, one adds towns,
// each save reading the file and writing it whole. Every map and every town is kept.
TEST_F(DatabaseFile, SavesOfProgramsAtTheSameMomentKeepEachOther) {
  const rt::testing::SaveLockWait wait(60);  // none gives up on a busy machine
  rt::matfile::save(file, {{"ColorMaps", rt::Value::structure()},
                           {"Towns", rt::Value::cell(0, 8)},
                           {"Version", rt::Value(2601.0)}});
  constexpr int kSaves = 40;
  std::vector<std::string> maps, towns;  // what the programs add
  for (int i = 0; i < kSaves; ++i) {
    maps.push_back("Map0_" + std::to_string(i));
    maps.push_back("Map1_" + std::to_string(i));
    towns.push_back("Town" + std::to_string(i));
  }
  // Save i of a program: a town of the third, a map of the others.
  const auto add = [&](int program, int i) {
    if (program == 2)
      return gn::savedatabaserecord("Towns", [&](const rt::Value& stored) {
        return std::optional(with_town(stored, towns[i]));
      });
    return gn::savedatabaserecord("ColorMaps", [&](const rt::Value& stored) {
      return with_map(stored, maps[2 * i + program]);
    });
  };
  const auto save = [&](int program) {
    for (int i = 0; i < kSaves; ++i)
      if (add(program, i).status != gn::DatabaseSave::Saved) return false;
    return true;
  };
  ASSERT_TRUE(rt::testing::at_once_in_processes(3, save)) << "a save failed";
  EXPECT_EQ(lost(maps, names_in(file, "ColorMaps")), std::vector<std::string>{});
  EXPECT_EQ(lost(towns, names_in(file, "Towns")), std::vector<std::string>{});
}

// A database import while another program saves maps: what the import wrote is never undone
// by a save that read the file before it. Only the imports change the towns, so the file holds
// the towns of the last import until the next one.
TEST_F(DatabaseFile, AnImportIsNeverUndoneByASaveAtTheSameMoment) {
  const rt::testing::SaveLockWait wait(60);  // none gives up on a busy machine
  const auto database = [](const std::string& town) {
    return rt::matfile::Variables{{"ColorMaps", rt::Value::structure()},
                                  {"Towns", with_town(rt::Value::cell(0, 8), town)},
                                  {"Version", rt::Value(2601.0)}};
  };
  rt::matfile::save(file, database("Import0"));
  constexpr int kImports = 30;
  for (int i = 1; i <= kImports; ++i)
    rt::matfile::save(root.path() / ("import" + std::to_string(i) + ".db"),
                      database("Import" + std::to_string(i)));
  const auto work = [&](int program) {
    if (program == 1) {
      for (int i = 0; i < 2 * kImports; ++i)
        if (gn::savedatabaserecord("ColorMaps", [&](const rt::Value& maps) {
              return with_map(maps, "Map" + std::to_string(i));
            }).status != gn::DatabaseSave::Saved)
          return false;
      return true;
    }
    for (int i = 1; i <= kImports; ++i) {
      bool written = false;
      if (gn::updatefiledb((root.path() / ("import" + std::to_string(i) + ".db")).string(),
                           written) != 0 ||
          !written)
        return false;
      for (int look = 0; look < 20; ++look)
        if (names_in(file, "Towns") != std::vector<std::string>{"Import" + std::to_string(i)})
          return false;
    }
    return true;
  };
  ASSERT_TRUE(rt::testing::at_once_in_processes(2, work)) << "an import was undone, or failed";
  EXPECT_EQ(names_in(file, "Towns"), std::vector<std::string>{"Import30"});
}

}  // namespace
