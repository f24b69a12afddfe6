/*
 * Checks that load1 returns the variables of a data file as a structure whatever the file's
 * extension, and an empty value when it can't read one.
 */
#include "scene/load1.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/runtime/matfile.hpp"

namespace {

TEST(Load1, ReadsAnyExtensionAndGivesEmptyOnAnyFailure) {
  // The process number keeps test runs at the same time out of each other's directory.
  const auto dir =
      std::filesystem::temp_directory_path() / ("gn_load1_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto db = dir / "gnomara.2601.db";
  rt::matfile::save(db, {{"Towns", rt::Value::cellstr({"Paris"})}, {"Version", rt::Value(2601.0)}});
  const rt::Value v = gn::load1(db.string());
  ASSERT_TRUE(v.is_struct());
  EXPECT_EQ(v.field("Version").scalar(), 2601.0);
  EXPECT_EQ(v.field_names(), (std::vector<std::string>{"Towns", "Version"}));

  std::ofstream(dir / "text.config") << "param = 1\n";
  // Three kinds of failure: wrong content, no file, and a directory.
  for (const auto& bad : {dir / "text.config", dir / "missing.config", dir})
    EXPECT_EQ(gn::load1(bad.string()), rt::Value()) << bad;
  std::filesystem::remove_all(dir);
}

}  // namespace
