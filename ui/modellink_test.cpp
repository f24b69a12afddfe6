/*
 * Checks the command line as a plain string, and the dialog that shows it in a headless
 * application. The dialog blocks, so each look at an open window runs in a whenWaiting callback
 * that also closes it. The fixture's main figure stands for the model window and carries the
 * DataFile value the dialog reads.
 */
#include "ui/modellink.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "ui/dialogs_testutil.hpp"

namespace {

TEST(ModelLink, LineNamesTheLauncherAndTheModelShellQuoted) {
  struct Case {
    const char* base;
    const char* file;
    int itype;
    const char* line;
  };
  // The cases cover a folder with and without a final slash, a blank in the folder, shell
  // characters left as they are inside the quotes, a quote in the file name, and an itype with no
  // launcher.
  for (const Case& c :
       {Case{"/opt/sun", "/home/a/house.gnomara", 1, "'/opt/sun/gnomara' '/home/a/house.gnomara'"},
        Case{"/opt/sun/", "/home/a/house.gnomara", 3,
             "'/opt/sun/gnomara3d' '/home/a/house.gnomara'"},
        Case{"/opt/my sun", "/m/a b;$(x)`y`.gnomara", 1,
             "'/opt/my sun/gnomara' '/m/a b;$(x)`y`.gnomara'"},
        Case{"/opt", "/m/it's.gnomara", 1, "'/opt/gnomara' '/m/it'\\''s.gnomara'"},
        Case{"/opt", "/m/a.gnomara", 2, ""}})
    EXPECT_EQ(gn::modellinkline(c.base, c.file, c.itype), c.line) << c.file;
}

class ModelLinkDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    main = hg::figure({{"Tag", "Gnomara"}});
    hg::setappdata(main, "DataFile", rt::Value("/models/a long folder name/house.gnomara"));
  }
  gn::testing::Installation install;
  hg::HeadlessApp app;
  hg::Handle main = 0;
};

TEST_F(ModelLinkDialog, ShowsTheLineInAFieldSizedToIt) {
  hg::Rect first{}, second{};
  app.whenWaiting([&] {
    const hg::Handle fig = app.byTag("GnomaraLink");
    EXPECT_EQ(hg::get_string(fig, "Name"), "Gnomara Link (copy and paste)");
    EXPECT_EQ(hg::get_string(fig, "WindowStyle"), "modal");
    const hg::Handle edit = hg::findall(fig, {{"Style", rt::Value("edit")}}).at(0);
    // The launcher is expected in the folder above the installation's icons.
    EXPECT_EQ(hg::get_string(edit, "String"),
              "'" + (install.icons().parent_path() / "gnomara").string() +
                  "' '/models/a long folder name/house.gnomara'");
    EXPECT_EQ(hg::get_string(edit, "TooltipString"),
              "Copy this line. In PowerPoint, insert an image, set \"action settings\" and paste "
              "the line in "
              "the field \"Run program\".");
    // Read before closing, since the position goes with the window.
    first = hg::pixel_position(fig);
    app.close(fig);
  });
  gn::createlinkgnomara(main, 1);
  // A longer line widens the window.
  hg::setappdata(main, "DataFile",
                 rt::Value("/models/a much much longer folder name than before/house.gnomara"));
  app.whenWaiting([&] {
    second = hg::pixel_position(app.byTag("GnomaraLink"));
    app.close(app.byTag("GnomaraLink"));
  });
  gn::createlinkgnomara(main, 3);
  // Only the width, third in the rectangle, follows the line; the height stays the same.
  EXPECT_GT(second[2], first[2]);
  EXPECT_EQ(second[3], first[3]);
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(ModelLinkDialog, NothingForAnUntitledModelOrAnotherType) {
  gn::createlinkgnomara(main, 2);  // no window: the headless loop would report a wait
  // An empty text and an empty value both count as untitled, and neither opens a window.
  for (const rt::Value& untitled : {rt::Value(""), rt::Value()}) {  // new, never saved
    hg::setappdata(main, "DataFile", untitled);
    gn::createlinkgnomara(main, 1);
  }
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("GnomaraLink")}}).empty());
  // Without the entry the call throws, which sets a window that lacks DataFile apart from an
  // untitled model.
  hg::rmappdata(main, "DataFile");
  EXPECT_THROW(gn::createlinkgnomara(main, 1), rt::RuntimeError);
}

}  // namespace
