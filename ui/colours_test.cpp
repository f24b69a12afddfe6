/*
 * Checks the black or white choice on direct colours and on handles, then the corner data of
 * patches drawn from small face lists. The patch tests share a figure, an axes and four vertices,
 * and compare XData, YData and ZData with values worked out by hand. Matrices are written column
 * by column, so face lists must be read across the columns.
 */
#include "ui/colours.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using RGB = std::array<double, 3>;
constexpr RGB kBlack{0, 0, 0}, kWhite{1, 1, 1};

TEST(ForegroundColor, ValuesLettersAndSettings) {
  struct Case {
    rt::Value colour;
    RGB expected;
  };
  // The largest component decides, with 0.8 as the limit: 0.79 0.9 0.1 has 0.9 and gets black,
  // while 0 0 0.79 stays below and gets white. The last five entries cannot be read as a colour,
  // by word or by shape, and fall back to black.
  const Case cases[] = {{rt::Value::row({0.5, 0.5, 0.5}), kWhite},
                        {rt::Value::row({0.8, 0.8, 0.8}), kBlack},
                        {rt::Value::row({0.79, 0.9, 0.1}), kBlack},
                        {rt::Value::row({0, 0, 0.79}), kWhite},
                        {rt::Value::column({0, 0, 0.2}), kWhite},
                        {rt::Value("y"), kBlack},
                        {rt::Value("K"), kWhite},
                        {rt::Value("b"), kBlack},
                        {rt::Value("none"), kBlack},
                        {rt::Value("red"), kBlack},
                        {rt::Value::row({0.1, 0.1}), kBlack},
                        {rt::Value::zeros({3, 3}), kBlack}};
  for (const Case& c : cases)
    EXPECT_EQ(gn::foregroundcolor(c.colour), c.expected) << c.colour.display();
}

TEST(ForegroundColor, HandlesGiveTheColourTheyShow) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure({{"Visible", "off"}, {"Color", rt::Value::row({0, 0, 0.5})}});
  const hg::Handle ax = hg::axes(fig, {{"Color", rt::Value::row({1, 1, 0.9})}});
  const hg::Handle dark_button = hg::uicontrol(fig, {{"BackgroundColor", "k"}});
  // The text is black itself, so reading its Color would give white; the expected black shows that
  // it is not read.
  const hg::Handle t = hg::text(ax, {{"Color", rt::Value::row({0, 0, 0})}});
  EXPECT_EQ(gn::foregroundcolor(rt::Value(fig)), kWhite);
  EXPECT_EQ(gn::foregroundcolor(rt::Value(ax)), kBlack);
  EXPECT_EQ(gn::foregroundcolor(rt::Value(dark_button)), kWhite);
  EXPECT_EQ(gn::foregroundcolor(rt::Value(t)), kBlack);  // other types: black
}

// Members are built in the order declared, so the application exists before the figure, and the
// figure before its axes. The vertices are (0,0,5), (1,0,6), (1,1,7) and (0,1,8); each z is the
// vertex number plus 4, so ZData tells which vertex was copied.
struct PatchOpenGL : ::testing::Test {
  hg::HeadlessApp app;
  hg::Handle fig = hg::figure({{"Visible", "off"}});
  hg::Handle ax = hg::axes(fig);
  rt::Value vertices = rt::Value::matrix(4, 3,
                                         {0, 1, 1, 0,   /* x */
                                          0, 0, 1, 1,   /* y */
                                          5, 6, 7, 8}); /* z */
};

TEST_F(PatchOpenGL, TriangleOfAFourColumnListClosesOnItsFirstCorner) {
  // The rows are 1 2 3 NaN and 1 2 3 4. The first closes on vertex 1, giving z values 5 6 7 5, and
  // the second keeps its own fourth corner, 5 6 7 8.
  const rt::Value faces = rt::Value::matrix(2, 4, {1, 1, 2, 2, 3, 3, NAN, 4});
  const hg::Handle p = gn::patchopengl(faces, vertices, ax);
  EXPECT_EQ(hg::get_double(p, "Parent"), ax);
  EXPECT_EQ(hg::get(p, "XData"), rt::Value::matrix(4, 2, {0, 1, 1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(hg::get(p, "ZData"), rt::Value::matrix(4, 2, {5, 6, 7, 5, 5, 6, 7, 8}));
}

TEST_F(PatchOpenGL, ThreeColumnsAndTheCurrentAxes) {
  const hg::Handle p = gn::patchopengl(rt::Value::matrix(1, 3, {4, 3, 2}), vertices);
  EXPECT_EQ(hg::get_double(p, "Parent"), hg::gca());
  // Vertices 4, 3 and 2 have y values 1, 1 and 0; a single face gives a single column.
  EXPECT_EQ(hg::get(p, "YData"), rt::Value::column({1, 1, 0}));
}

TEST_F(PatchOpenGL, AnExistingPatchShowsExactlyTheNewFaces) {
  const hg::Handle p = gn::patchopengl(rt::Value::matrix(1, 3, {1, 2, 3}), vertices, ax);
  // The rows are 1 2 3 NaN and 2 3 4 1, so the patch goes from one triangle to a closed triangle
  // and a quadrilateral while keeping its handle.
  const rt::Value faces = rt::Value::matrix(2, 4, {1, 2, 2, 3, 3, 4, NAN, 1});
  EXPECT_EQ(gn::patchopengl(faces, vertices, p), p);
  // The per-corner copies describe the patch: two faces, each from its own corners.
  EXPECT_EQ(hg::get(p, "XData"), rt::Value::matrix(4, 2, {0, 1, 1, 0, 1, 1, 0, 0}));
  EXPECT_EQ(hg::get(p, "YData"), rt::Value::matrix(4, 2, {0, 0, 1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(hg::get(p, "Faces").rows(), 2u);
}

TEST_F(PatchOpenGL, VertexNumberOutOfRangeDrawsNothing) {
  // Vertex 9 does not exist among four. The unchanged child count shows that the error came before
  // a patch was created.
  const std::size_t before = hg::allchild(ax).size();
  EXPECT_THROW(gn::patchopengl(rt::Value::matrix(1, 3, {1, 2, 9}), vertices, ax), rt::RuntimeError);
  EXPECT_EQ(hg::allchild(ax).size(), before);
}

}  // namespace
