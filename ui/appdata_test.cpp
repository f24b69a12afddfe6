/*
 * Checks the application-data helpers against real figures of a headless app, and the plain
 * structure lookup without one. Each figure test makes its own app first, since the figures need
 * it. Reads must raise on absent names, while the writers must leave the target as it was when
 * there is nothing to store.
 */
#include "ui/appdata.hpp"

#include <gtest/gtest.h>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

TEST(AppDataHelpers, ReadingAKeyThatIsNotThereIsAnError) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure();
  // A key that holds an empty value exists, so reading it must not raise as a missing key does.
  hg::setappdata(fig, "Empty", rt::Value());
  hg::setappdata(fig, "Name", "x");
  EXPECT_TRUE(gn::getappdata1(fig, "Empty").isempty());
  EXPECT_EQ(gn::getappdata1(fig, "Name"), rt::Value("x"));
  EXPECT_THROW(gn::getappdata1(fig, "Missing"), rt::RuntimeError);
  // Key names are case-sensitive: "name" does not find "Name".
  EXPECT_THROW(gn::getappdata1(fig, "name"), rt::RuntimeError);
  EXPECT_THROW(gn::getappdata1(hg::figure(), "Name"), rt::RuntimeError);  // no data at all
  hg::delete_object(fig);
  EXPECT_THROW(gn::getappdata1(fig, "Name"), rt::RuntimeError);
}

TEST(AppDataHelpers, RecordFieldsBecomeKeys) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure();
  for (int k = 0; k < 10; ++k) hg::setappdata(fig, "K" + std::to_string(k), k);
  rt::Value rec = rt::Value::structure();
  rec.set_field("New1", 1.0);
  rec.set_field("K3", "replaced");
  rec.set_field("New2", 2.0);
  gn::setappdata2(fig, rec);
  const rt::Value all = hg::getappdata(fig);
  // Ten keys K0 to K9 and three fields, of which K3 is there already: 10 + 2 = 12.
  EXPECT_EQ(all.field_names().size(), 12u);
  EXPECT_EQ(all.field("K3"), rt::Value("replaced"));
  // Replacing K3 keeps its place, so the new keys follow K9 at positions 10 and 11.
  EXPECT_EQ(all.field_names()[10], "New1");
  EXPECT_EQ(all.field_names()[11], "New2");
  for (const rt::Value& nothing :
       {rt::Value(), rt::Value(3.0), rt::Value::cell_row({rt::Value(1.0)})})
    gn::setappdata2(fig, nothing);
  EXPECT_EQ(hg::getappdata(fig), all);
}

TEST(AppDataHelpers, CopyChosenKeysThatTheSourceHolds) {
  hg::HeadlessApp app;
  const hg::Handle a = hg::figure(), b = hg::figure();
  hg::setappdata(a, "Keep", 1.0);
  hg::setappdata(a, "Other", 2.0);
  // The destination holds Keep as 0 beforehand, so the 1 found later proves that the copy
  // overwrites.
  hg::setappdata(b, "Keep", 0.0);
  hg::setappdata(b, "Own", 5.0);
  gn::copyappdata(a, b, {"Missing", "Keep"});
  EXPECT_EQ(hg::getappdata(b, "Keep"), rt::Value(1.0));
  EXPECT_EQ(hg::getappdata(b, "Own"), rt::Value(5.0));
  EXPECT_FALSE(hg::isappdata(b, "Other"));
  EXPECT_FALSE(hg::isappdata(b, "Missing"));
  hg::delete_object(a);
  gn::copyappdata(a, b, {"Keep"});  // a dead source does nothing
  gn::copyappdata(b, a, {"Keep"});  // nor a dead destination
  // A live source with no data: the copy returns early and Keep stays 1.
  gn::copyappdata(hg::figure(), b, {"Keep"});
  EXPECT_EQ(hg::getappdata(b, "Keep"), rt::Value(1.0));
}

TEST(AppDataHelpers, FieldByComputedName) {
  rt::Value s = rt::Value::structure();
  s.set_field("IconDir", "/icons");
  EXPECT_EQ(gn::getfield1(s, "IconDir"), rt::Value("/icons"));
  EXPECT_THROW(gn::getfield1(s, "iconDir"), rt::RuntimeError);
  EXPECT_THROW(gn::getfield1(rt::Value(), "IconDir"), rt::RuntimeError);
}

}  // namespace
