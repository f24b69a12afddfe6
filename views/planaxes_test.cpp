// The plan axes and their fixed children, the outlines of the object kinds and the
// background colours of the plan window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "views/planaxes.hpp"
#include "views/planoutlines.hpp"
#include "views/viewbackgrounds.hpp"
#include "views/views_testutil.hpp"

namespace {

using gn::testing::ViewsTest;
using rt::Value;

// The list c and the table of cases are compared index by index, so the order in which
// createaxes2d creates its children is checked along with their tags, levels and visibility.
TEST_F(ViewsTest, PlanAxesHaveTheirNineChildrenAtTheirLevels) {
  const hg::Handle f = hg::figure({{"Visible", "off"}});
  const hg::Handle ax = gn::createaxes2d(f);
  EXPECT_EQ(hg::get_string(ax, "Tag"), "axes2D");
  EXPECT_EQ(hg::get_string(ax, "HitTest"), "off");
  EXPECT_EQ(hg::get(ax, "XLim"), Value::row({-20, 20}));
  EXPECT_EQ(hg::get(ax, "YLim"), Value::row({-20, 20}));
  // The tagged children in creation order (the axes' own label texts aside).
  std::vector<hg::Handle> c;
  // hg::allchild gives the newest child first, so putting each one at the front of c restores the
  // creation order.
  for (const hg::Handle h : hg::allchild(ax))
    if (!hg::get_string(h, "Tag").empty()) c.insert(c.begin(), h);
  struct Case {
    const char* tag;
    const char* type;
    double level;  // NaN: no data
    const char* visible;
  };
  // The levels stack the plan: the background at -1000 lies under the object outlines (a panel is
  // at 300), while the axis lines at 950, the view point at 1000 and the two handles at 1200 and
  // 2000 lie over them.
  const Case cases[] = {{"patch2D", "patch", -1000, "on"},    {"viewpoint", "line", 1000, "on"},
                        {"rotatepoint", "line", 1200, "off"}, {"gluepoint", "line", 2000, "off"},
                        {"grille", "line", 0, "off"},         {"Xaxis", "line", 950, "off"},
                        {"Yaxis", "line", 950, "off"},        {"shadows2D", "patch", NAN, "on"},
                        {"Sshadows2D", "patch", NAN, "on"}};
  // This has to stop the test on failure, because the loop and the checks after it index c up to
  // 8.
  ASSERT_EQ(c.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) {
    const Case& k = cases[i];
    EXPECT_EQ(hg::get_string(c[i], "Tag"), k.tag);
    EXPECT_EQ(hg::type_of(c[i]), k.type) << k.tag;
    EXPECT_EQ(hg::get_string(c[i], "Visible"), k.visible) << k.tag;
    const Value z = hg::get(c[i], "ZData");
    // NaN is unequal to itself, so the "no data" mark has to be recognised with isnan; the two
    // shadow patches start with empty ZData.
    if (std::isnan(k.level)) {
      EXPECT_TRUE(z.isempty()) << k.tag;
    } else {
      for (std::size_t j = 0; j < z.numel(); ++j) EXPECT_EQ(z[j], k.level) << k.tag;
    }
  }
  EXPECT_EQ(hg::getappdata(f, "patch2D"), Value(c[0]));
  // The background square at plus and minus 20; shadows and background never take a click.
  const Value X = hg::get(c[0], "XData");
  EXPECT_EQ(*std::min_element(X.data(), X.data() + X.numel()), -20);
  // Positions in creation order: 0 is patch2D, 4 is grille, 7 is shadows2D and 8 is Sshadows2D.
  for (const std::size_t i : {0u, 4u, 7u, 8u}) EXPECT_EQ(hg::get_string(c[i], "HitTest"), "off");
  EXPECT_EQ(hg::get_callback(c[1], "ButtonDownFcn").text(), "gnomara('preparemoveVP')");
  // The view point's menu: colour, eight sizes from 6 to 20 points, origin.
  const hg::Handle menu = hg::get_double(c[1], "UIContextMenu");
  EXPECT_EQ(hg::get_string(menu, "Tag"), "ViewPointMenu");
  // Of the three entries, index 1 is the middle one whichever end the listing starts from. The
  // sizes are listed newest first too, which is why back() is the 6 point entry.
  std::vector<hg::Handle> items = hg::allchild(menu);
  ASSERT_EQ(items.size(), 3u);
  std::vector<hg::Handle> sizes = hg::allchild(items[1]);
  ASSERT_EQ(sizes.size(), 8u);
  EXPECT_EQ(hg::get_string(sizes.back(), "Label"), "6 points");
  EXPECT_EQ(hg::get_string(sizes.front(), "Label"), "20 points");
}

// One record is reused for several builders, with fields changed in between. The axes are stored
// under `axes2D` first because listrealobjects2d finds them through that key.
TEST_F(ViewsTest, OutlinesOfTheObjectKinds) {
  const hg::Handle f = hg::figure({{"Visible", "off"}});
  const hg::Handle ax = gn::createaxes2d(f);
  hg::setappdata(f, "axes2D", Value(ax));
  Value rec = Value::structure();
  rec.set_field("nom", Value("Hpanel0001"));
  // The numbers fill the matrix column by column: x is 0 1 1 0 and y is 0 0 1 1, the unit square
  // (0,0), (1,0), (1,1), (0,1).
  rec.set_field("polygone", Value::matrix(4, 2, {0, 1, 1, 0, 0, 0, 1, 1}));
  rec.set_field("couleur", Value::row({1, 0, 0}));
  rec.set_field("visible2D", Value(0.0));
  rec.set_field("active", Value(0.0));
  const hg::Handle hp = gn::createhorizontalpanel2d(Value(), ax, rec);
  EXPECT_EQ(hg::get(hp, "Faces"), Value::row({1, 2, 3, 4}));
  // Vertices is 4 by 3 and stored by column: elements 0 to 3 are x and 4 to 7 are y, so element 8
  // is the z of the first vertex.
  EXPECT_EQ(hg::get(hp, "Vertices")[8], 300);
  EXPECT_EQ(hg::get_string(hp, "LineStyle"), "--");
  EXPECT_EQ(hg::get_string(hp, "Visible"), "off");  // hidden, not skipped
  EXPECT_EQ(hg::get_string(hp, "HitTest"), "off");
  EXPECT_EQ(hg::get_string(hp, "UserData"), "Hpanel0001");
  const hg::Handle hm = gn::createhorizontalmesh2d(Value(), ax, rec);
  EXPECT_EQ(hg::get_string(hm, "FaceColor"), "none");
  EXPECT_EQ(hg::get_string(hm, "LineStyle"), "-");  // a mesh ignores `active`
  // 250 is under the panels' 300, so a panel covers a mesh at the same place.
  EXPECT_EQ(hg::get(hm, "Vertices")[8], 250);
  // By column again: x is 0 5 and y is 0 0, a segment from (0,0) to (5,0).
  rec.set_field("polygone", Value::matrix(2, 2, {0, 5, 0, 0}));
  rec.set_field("visible2D", Value(1.0));
  const hg::Handle vp = gn::createverticalpanel2d(Value(), ax, rec);
  EXPECT_EQ(hg::get(vp, "XData"), Value::row({0, 5}));  // not closed
  EXPECT_EQ(hg::get(vp, "Color"), Value::row({1, 0, 0}));
  const std::vector<hg::Handle> real = hg::handles_of(gn::listrealobjects2d(f));
  ASSERT_EQ(real.size(), 2u);  // the mesh is not a real object
  EXPECT_EQ(real[0], hp);
  EXPECT_EQ(real[1], vp);
  EXPECT_EQ(gn::outlinebuilder("Smesh"), nullptr);
}

// The window comes from the fixture already built, so its `axes2D` and `patch2D` keys are set; two
// outlines are added to it before the background changes.
TEST_F(ViewsTest, BlackBackgroundTurnsThePlanMarksWhite) {
  const hg::Handle w = opened('2', "Gnomara2D");
  const hg::Handle ax = axes2d(w);
  Value rec = Value::structure();
  rec.set_field("nom", Value("x"));
  rec.set_field("polygone", Value::matrix(3, 2, {0, 1, 0, 0, 0, 1}));
  rec.set_field("couleur", Value::row({1, 0, 0}));
  rec.set_field("visible2D", Value(1.0));
  rec.set_field("active", Value(1.0));
  const hg::Handle prism = gn::createprism2d(Value(), ax, rec);
  const hg::Handle mesh = gn::createhorizontalmesh2d(Value(), ax, rec);
  const hg::Handle grid = tagged(ax, "grille")[0];
  // The colour is read before the change so that the last check compares with the grid's own
  // colour, whatever it is.
  const Value before = hg::get(grid, "Color");
  const Value black = Value::row({0, 0, 0}), white = Value::row({1, 1, 1});
  gn::changebackgroundcolor2d(w, black);
  EXPECT_EQ(hg::get(w, "Color"), black);
  EXPECT_EQ(hg::get(ax, "XColor"), black);
  EXPECT_EQ(hg::getappdata(w, "BackGroundColor"), black);
  EXPECT_EQ(hg::get(prism, "EdgeColor"), white);
  EXPECT_EQ(hg::get(mesh, "EdgeColor"), white);
  EXPECT_EQ(hg::get(hg::getappdata(w, "patch2D").scalar(), "FaceColor"), black);
  EXPECT_EQ(hg::get(grid, "Color"), before);  // GridSize -1 keeps the grid's colour
}

}  // namespace
