/*
 * Checks the names that copies get, the data they share with their source and the refreshes that
 * follow, and also the lists of used values. The fixture builds one object of a given kind,
 * optionally renamed, and clears the recorded refreshes, so that a test sees those of the copy
 * alone.
 */
#include "objectedit/objectcopy.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectedit_testutil.hpp"
#include "objectedit/usedvalues.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/prism.hpp"
#include "scene/solarpanel.hpp"
#include "scene/stlobject.hpp"
#include "scene/verticalmesh.hpp"
#include "scene/verticalpanel.hpp"

namespace {

using gn::testing::points;
using rt::Value;

struct ObjectCopy : gn::testing::EditWindow {
  const Value square = points({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  // Without a name the object keeps the default one its creator gave it.
  hg::Handle make(const std::string& kind, const std::string& name = "") {
    if (kind == "Hpanel") gn::createhorizontalpanel(w.fig, square);
    if (kind == "Vpanel") gn::createverticalpanel(w.fig, points({{0, 0}, {4, 0}}));
    if (kind == "Prism") gn::createprism(w.fig, square);
    if (kind == "STL")
      gn::createstl(w.fig,
                    gn::testing::stlrecord("model", rt::Matrix{{1, 2, 3}},
                                           rt::Matrix{{0, 0, 1}, {4, 0, 1}, {4, 4, 2}}, {0, 0, 1}));
    if (kind == "Spanel") gn::createsolarpanel(w.fig, points({{0, 0}, {2, 0}}));
    if (kind == "Hmesh") gn::createhorizontalmesh(w.fig, square);
    if (kind == "Vmesh") gn::createverticalmesh(w.fig, points({{0, 0}, {4, 0}}));
    if (kind == "Image")
      gn::createimage(w.fig,
                      Value::typed<std::uint8_t>(rt::ClassId::UInt8, {2, 2}, {0, 50, 100, 150}),
                      1.0, "picture");
    const hg::Handle h = of(kind.c_str());
    if (!name.empty()) {
      // The name is written both to the record and to the patch's UserData, so that the two agree.
      hg::setappdata(h, "nom", Value(name));
      hg::set(h, "UserData", Value(name));
    }
    reset();
    return h;
  }
  // Copies h and returns the name of the newest object in the plan axes, which is the copy. If h
  // is of a kind that is not copied, the name is that of an older object.
  std::string copied(hg::Handle h) {
    gn::copyobject(h, w.fig);
    return hg::getappdata(gn::testing::newest(w.ax2), "nom").str();
  }
};

TEST_F(ObjectCopy, ACopyGetsANameOfItsOwn) {
  const hg::Handle kitchen = make("Hpanel", "Kitchen");
  EXPECT_EQ(copied(kitchen), "Copy0001OfKitchen");
  // Kept now, because the next copy becomes the newest object.
  const hg::Handle first = gn::testing::newest(w.ax2);
  EXPECT_EQ(copied(kitchen), "Copy0002OfKitchen");
  // A freed number is taken again.
  gn::deleteobject(first, w.fig);
  EXPECT_EQ(copied(kitchen), "Copy0001OfKitchen");
  // A copy's copy and a default name take the kind's next default name.
  EXPECT_EQ(copied(gn::testing::newest(w.ax2)), "Hpanel0001");
  // The source is now "Hpanel0001", which contains the kind word, so the next default number is
  // taken.
  EXPECT_EQ(copied(gn::testing::newest(w.ax2)), "Hpanel0002");
  // The kind word counts with its case.
  EXPECT_EQ(copied(make("Prism", "My Prism wall")), "Prism0001");
  // Without the capital the kind word is not found, so the name counts as the user's own and is
  // kept behind the copy number.
  EXPECT_EQ(copied(make("Prism", "my prism wall")), "Copy0001Ofmy prism wall");
}

TEST_F(ObjectCopy, ACopyNameNeverCollides) {
  // A user object of another kind already bears the first copy name.
  make("Vpanel", "Copy0001OfHall");
  // The Vpanel holds number 1 for "Hall", so the search goes on to 2, although no Hpanel has that
  // name.
  EXPECT_EQ(copied(make("Hpanel", "Hall")), "Copy0002OfHall");
  // A default name the user gave to an object of another kind is skipped too.
  make("Prism", "Hpanel0001");
  // The number 5 of the source plays no part: the search starts at 1, which the Prism holds, and
  // ends at 2.
  EXPECT_EQ(copied(make("Hpanel", "Hpanel0005")), "Hpanel0002");
  std::vector<std::string> names;
  for (const hg::Handle h : hg::allchild(w.ax2))
    if (hg::getappdata(h, "nom").is_char()) names.push_back(hg::getappdata(h, "nom").str());
  // Sorting puts equal names side by side, so finding no equal neighbours proves that all names
  // differ.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(ObjectCopy, TheCopyStandsOnTheObject) {
  for (const char* kind : {"Hpanel", "Vpanel", "Prism", "STL", "Spanel", "Hmesh", "Vmesh"}) {
    SCOPED_TRACE(kind);
    const hg::Handle h = make(kind, "Room");
    // Counted first, so that exactly one new object of this kind can be required.
    const std::size_t before = all(kind).size();
    gn::copyobject(h, w.fig);
    ASSERT_EQ(all(kind).size(), before + 1);
    const hg::Handle c = of(kind);  // the newest of its kind
    EXPECT_NE(c, h);
    for (const char* k : {"polygone", "X", "Y", "Z", "altitude"})
      EXPECT_EQ(hg::getappdata(c, k), hg::getappdata(h, k)) << k;
    // The copy must have a 3D patch of its own, or an edit of one object would redraw the other.
    EXPECT_NE(hg::getappdata(c, "handle3D"), hg::getappdata(h, "handle3D"));
    // The whole list is compared, so a second mask refresh would fail as well.
    EXPECT_EQ(masks, std::vector<std::string>{"fast"});
    EXPECT_EQ(menus, 1);
  }
  // A picture is not copied, and nothing is refreshed.
  const hg::Handle image = make("Image");
  const std::size_t n = hg::allchild(w.ax2).size();
  gn::copyobject(image, w.fig);
  EXPECT_EQ(hg::allchild(w.ax2).size(), n);
  // `make` cleared the records after creating the image, so anything found here would come from
  // the refused copy.
  EXPECT_TRUE(masks.empty());
  EXPECT_EQ(menus, 0);
}

TEST_F(ObjectCopy, UsedValuesAreAscendingAndDistinct) {
  // The second 3 is not added again, and 2.5 goes in front of the 3 already there, which leaves
  // [2.5 3].
  for (const double v : {3.0, 2.5, 3.0}) gn::addtousedvalues(w.fig, "height", v);
  EXPECT_EQ(hg::getappdata(w.fig, "UsedHeights"), Value::row({2.5, 3}));
  EXPECT_TRUE(hg::getappdata(w.fig, "UsedElevations").isempty());
  gn::addtousedvalues(w.fig, "elevation", -1);
  // A list with one entry equals a plain number, and a negative elevation is accepted.
  EXPECT_EQ(hg::getappdata(w.fig, "UsedElevations"), Value(-1.0));
  // Another list name, or no number, changes nothing.
  gn::addtousedvalues(w.fig, "Height", 7);
  gn::addtousedvalues(w.fig, "height", NAN);
  EXPECT_EQ(hg::getappdata(w.fig, "UsedHeights"), Value::row({2.5, 3}));
  EXPECT_EQ(hg::getappdata(w.fig, "UsedElevations"), Value(-1.0));
}

}  // namespace
