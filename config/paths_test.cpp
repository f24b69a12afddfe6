/*
 * Checks the path table, the choice of the per-user folder, the version text and the switch for
 * the special keys. Tests set the variables they depend on through an EnvGuard. Since the code
 * under test reads the environment on each call, a test can change one variable and see its effect
 * in the next line.
 */
#include "config/paths.hpp"

#include <gtest/gtest.h>

#include "config/envguard_testutil.hpp"

namespace {

using gn::testing::EnvGuard;

// The order counts: the list is compared with the field names of the table as they stand.
const char* const kKeys[] = {"BaseDir", "ExecDir",       "IconDir",      "ImageDir", "ImageSRTMDir",
                             "HelpDir", "ConfigDir",     "AllConfigDir", "IconFile", "ConfigFile",
                             "DBFile",  "AllConfigFile", "AllDBFile"};

TEST(Paths, TableOfAnInstallationAndAPerUserFolder) {
  EnvGuard env;
  env.set("GNOMARA", "/tmp/sun").set("APPDATA", "/tmp/ad");
  struct Case {
    const char* key;
    const char* path;
  };
  for (const Case& c : {Case{"BaseDir", "/tmp/sun"},
                        {"ExecDir", "/tmp/sun/exec"},
                        {"IconDir", "/tmp/sun/icons"},
                        {"ImageDir", "/tmp/sun/images"},
                        {"ImageSRTMDir", "/tmp/sun/images/srtm"},
                        {"HelpDir", "/tmp/sun/help"},
                        {"ConfigDir", "/tmp/ad/Gnomara2"},
                        {"AllConfigDir", "/tmp/sun/config"},
                        {"IconFile", "/tmp/sun/icons/IconLibrary.mat"},
                        {"ConfigFile", "/tmp/ad/Gnomara2/gnomara.2601.config"},
                        {"DBFile", "/tmp/ad/Gnomara2/gnomara.2601.db"},
                        {"AllConfigFile", "/tmp/sun/config/gnomara.config"},
                        {"AllDBFile", "/tmp/sun/config/gnomara.db"}}) {
    EXPECT_EQ(gn::getpath(c.key), rt::Value(c.path)) << c.key;
  }
  // The whole table lists the thirteen entries in their order.
  EXPECT_EQ(gn::getpath().field_names(),
            std::vector<std::string>(std::begin(kKeys), std::end(kKeys)));
  // A trailing separator on GNOMARA is not doubled.
  env.set("GNOMARA", "/tmp/sun/");
  // Joined entries get a single separator, while BaseDir keeps the text of GNOMARA unchanged.
  EXPECT_EQ(gn::getpathtext("ExecDir"), "/tmp/sun/exec");
  EXPECT_EQ(gn::getpathtext("BaseDir"), "/tmp/sun/");
}

TEST(Paths, KeysAreExactAndUnknownKeysGiveEmpty) {
  EnvGuard env;
  env.set("GNOMARA", "/tmp/sun").set("APPDATA", "/tmp/ad");
  // Two of these differ from real keys only in case, and they must miss as "Foo" does.
  for (const char* key : {"Foo", "configfile", "iconDir", ""}) {
    const rt::Value v = gn::getpath(key);
    EXPECT_TRUE(v.isempty() && v.is_double()) << key;
    EXPECT_EQ(gn::getpathtext(key), "") << key;
  }
}

TEST(Paths, WithoutGnomaraEveryKeyIsEmpty) {
  // Unset and empty must act alike. APPDATA stays set, so the empty table is due to GNOMARA alone.
  for (const bool set_empty : {false, true}) {
    EnvGuard env;
    env.set("APPDATA", "/tmp/ad");
    if (set_empty)
      env.set("GNOMARA", "");
    else
      env.unset("GNOMARA");
    EXPECT_TRUE(gn::getpath().isempty());
    EXPECT_TRUE(gn::getpath().is_double());
    for (const char* key : kKeys) EXPECT_TRUE(gn::getpath(key).isempty()) << key;
    EXPECT_TRUE(gn::getpath("configfile").isempty());
  }
}

TEST(Paths, PerUserFolderFallsBackToTheDesktopConfigurationFolder) {
  EnvGuard env;
  // XDG_CONFIG_HOME and HOME are both set, which shows that the first wins; once it is unset, HOME
  // decides.
  env.set("GNOMARA", "/tmp/sun")
      .unset("APPDATA")
      .set("XDG_CONFIG_HOME", "/tmp/xdg")
      .set("HOME", "/tmp/home");
  EXPECT_EQ(gn::getpathtext("ConfigDir"), "/tmp/xdg/Gnomara2");
  env.unset("XDG_CONFIG_HOME");
  EXPECT_EQ(gn::getpathtext("ConfigDir"), "/tmp/home/.config/Gnomara2");
  EXPECT_EQ(gn::getpathtext("DBFile"), "/tmp/home/.config/Gnomara2/gnomara.2601.db");
  env.set("APPDATA", "");  // empty counts as unset
  EXPECT_EQ(gn::getpathtext("ConfigDir"), "/tmp/home/.config/Gnomara2");
  env.unset("HOME");
  EXPECT_EQ(gn::getconfigdir().reperu, "Gnomara2");  // the bare relative name
  EXPECT_EQ(gn::getconfigdir().repera, "/tmp/sun/config");
}

TEST(Version, NumberDateAndDisplayText) {
  EXPECT_EQ(gn::getversion().version_number, 2601);
  EXPECT_EQ(gn::getversion().version_date, "12/10/2009");
  struct Case {
    double n;
    const char* text;
  };
  // 2601.4 rounds down and 2600.5 rounds up, both to 2601. 99999 splits into 99, 9 and 99, so the
  // first part may have two digits, and 0 shows the last part padded to two.
  for (const Case& c : {Case{2601, "2.6-01"},
                        {2502, "2.5-02"},
                        {2503, "2.5-03"},
                        {99999, "99.9-99"},
                        {2601.4, "2.6-01"},
                        {2001, "2.0-01"},
                        {2600.5, "2.6-01"},
                        {0, "0.0-00"}})
    EXPECT_EQ(gn::stversion(c.n), c.text) << c.n;
}

TEST(Environment, SpecialKeysAndGetenvm) {
  {
    // The block ends this guard before the loop below creates its own for the same variable.
    EnvGuard env;
    env.unset("GNOMARA_SPECIAL_KEYS");
    EXPECT_EQ(gn::specialkeys(), 0);
    EXPECT_EQ(gn::getenvm("GNOMARA_SPECIAL_KEYS"), "");
  }
  struct Case {
    const char* value;
    int spk;
  };
  // Values close to "0", such as "00", " 0" and "0 ", count as on, which pins down the exact
  // comparison.
  for (const Case& c :
       {Case{"", 0}, {"0", 0}, {"1", 1}, {"00", 1}, {" 0", 1}, {"no", 1}, {"0 ", 1}}) {
    EnvGuard env;
    env.set("GNOMARA_SPECIAL_KEYS", c.value);
    EXPECT_EQ(gn::specialkeys(), c.spk) << '"' << c.value << '"';
    // getenvm hands the text back untouched, spaces included.
    EXPECT_EQ(gn::getenvm("GNOMARA_SPECIAL_KEYS"), c.value);
  }
}

}  // namespace
