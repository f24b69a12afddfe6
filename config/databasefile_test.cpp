#include "config/databasefile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "platform/runtime/matfile.hpp"

namespace {

namespace fs = std::filesystem;

// One record saved as the file stands at saving: the change sees the record the file holds,
// the others are written as the file holds them, in their order; what cannot be kept is not
// written.
TEST(DatabaseFile, SavesOneRecordOverWhatTheFileHolds) {
  gn::testing::ScratchDir root;
  gn::testing::EnvGuard env;
  env.set("GNOMARA", (root.path() / "sun").string()).set("APPDATA", (root.path() / "ad").string());
  fs::create_directories(root.path() / "ad" / "Gnomara2");
  const std::string file = gn::getpathtext("DBFile");
  const rt::Value towns = rt::Value::cellstr({"Paris"});
  const rt::matfile::Variables whole{
      {"Version", rt::Value(2601.0)}, {"Towns", towns}, {"ColorMaps", rt::Value(1.0)}};
  const auto plus_one = [](const rt::Value& stored) -> std::optional<rt::Value> {
    return rt::Value(stored.scalar() + 1);
  };
  struct Case {
    const char* what;
    std::function<void()> make;
    gn::RecordChange change;
    gn::DatabaseSave::Status status;
  };
  const std::vector<Case> cases = {
      {"saved", [&] { rt::matfile::save(file, whole); }, plus_one, gn::DatabaseSave::Saved},
      {"missing", [&] { fs::remove(file); }, plus_one, gn::DatabaseSave::Missing},
      {"damaged", [&] { std::ofstream(file) << "damaged"; }, plus_one, gn::DatabaseSave::Empty},
      {"without its version",
       [&] {
         rt::matfile::save(file, {{"ColorMaps", rt::Value(1.0)}, {"Towns", towns}});
       },
       plus_one, gn::DatabaseSave::Incomplete},
      {"refused", [&] { rt::matfile::save(file, whole); },
       [](const rt::Value&) { return std::optional<rt::Value>(); }, gn::DatabaseSave::Refused},
  };
  for (const Case& c : cases) {
    c.make();
    const rt::Value before = gn::load1(file);
    const gn::DatabaseSave saved = gn::savedatabaserecord("ColorMaps", c.change);
    EXPECT_EQ(saved.status, c.status) << c.what;
    EXPECT_EQ(saved.file, file) << c.what;
    if (c.status != gn::DatabaseSave::Saved) {
      EXPECT_EQ(gn::load1(file), before) << c.what;  // nothing written
      continue;
    }
    const rt::Value after = gn::load1(file);
    EXPECT_EQ(after.field_names(), (std::vector<std::string>{"ColorMaps", "Towns", "Version"}));
    EXPECT_EQ(after.field("ColorMaps"), rt::Value(2.0));
    EXPECT_EQ(after.field("Towns"), towns);
    EXPECT_EQ(after.field("Version"), rt::Value(2601.0));
  }
}

}  // namespace
