#include "platform/graphics/qt/drawlist.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"

namespace hgqt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

rt::Value mat(std::size_t r, std::size_t c, std::vector<double> rowmajor) {
  std::vector<double> cm(r * c);
  for (std::size_t i = 0; i < r; ++i)
    for (std::size_t j = 0; j < c; ++j) cm[i + j * r] = rowmajor[i * c + j];
  return rt::Value::matrix(r, c, cm);
}

class DrawListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hg::reset();
    fig = hg::figure();
    ax = hg::axes(fig);
  }
  void TearDown() override { hg::reset(); }
  // A unit square's four corners, and one more vertex.
  static rt::Value square() { return mat(5, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 0}); }
  hg::Handle fig = 0, ax = 0;
};

// The triangles' corners one by one, whether the item shares its vertices or not.
std::vector<float> corner_xyz(const DrawItem& it) {
  if (it.tri_index.empty()) return it.tri_xyz;
  std::vector<float> out;
  for (std::uint32_t i : it.tri_index) out.insert(out.end(), &it.tri_xyz[3 * i], &it.tri_xyz[3 * i] + 3);
  return out;
}

double area_of(const DrawItem& it) {
  double a = 0;
  const std::vector<float> xyz = corner_xyz(it);
  for (std::size_t k = 0; k + 8 < xyz.size(); k += 9) {
    const float* p = &xyz[k];
    a += std::abs((p[3] - p[0]) * (p[7] - p[1]) - (p[6] - p[0]) * (p[4] - p[1])) / 2;
  }
  return a;
}

TEST_F(DrawListTest, FacesAreTriangulatedAndBadFacesSkipped) {
  struct Case {
    const char* what;
    rt::Value faces;
    std::size_t triangles;
    double area;
  };
  const Case cases[] = {
      {"quad", mat(1, 4, {1, 2, 3, 4}), 2, 1.0},
      {"NaN fourth index: a triangle", mat(1, 4, {1, 2, 3, kNaN}), 1, 0.5},
      {"index past the vertices: skipped", mat(2, 3, {1, 2, 9, 1, 2, 3}), 1, 0.5},
      {"fractional and zero indices: skipped", mat(2, 3, {1, 2.5, 3, 0, 1, 2}), 0, 0.0},
  };
  for (const Case& c : cases) {
    const hg::Handle p = hg::patch(ax, {{"Vertices", square()}, {"Faces", c.faces}, {"FaceColor", "r"}});
    const DrawItem it = build_item(p, {});
    EXPECT_EQ(corner_xyz(it).size(), c.triangles * 9) << c.what;
    EXPECT_NEAR(area_of(it), c.area, 1e-6) << c.what;
    hg::delete_object(p);
  }
}

// Unlit triangles of one colour without edges share the patch's vertices; faces that name no
// vertex or touch a NaN vertex are left out, as in the per-triangle form.
TEST_F(DrawListTest, OneColourTrianglesShareTheirVertices) {
  rt::Value v = square();
  const hg::Handle p = hg::patch(ax, {{"Vertices", v},
                                      {"Faces", mat(4, 3, {1, 2, 3, 1, 3, 4, 1, 2, 9, 1, 5, 4})},
                                      {"FaceColor", "r"},
                                      {"EdgeColor", "none"},
                                      {"FaceLighting", "none"},
                                      {"FaceAlpha", 0.5}});
  const DrawItem it = build_item(p, {});
  EXPECT_EQ(it.tri_index, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 4, 3}));
  ASSERT_EQ(it.tri_xyz.size(), 5u * 3);
  EXPECT_EQ(it.tri_xyz[3 * 4], 2.f);
  ASSERT_EQ(it.tri_rgba.size(), 5u);
  EXPECT_EQ(it.tri_rgba[0], (Rgba{255, 0, 0, 128}));
  EXPECT_TRUE(it.translucent);
  // A NaN vertex leaves out the faces that use it.
  v.set(4, kNaN);
  hg::set(p, "Vertices", v);
  EXPECT_EQ(build_item(p, {}).tri_index, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  // Flat colours per face keep three vertices per triangle.
  hg::set(p, {{"FaceVertexCData", mat(4, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0})},
              {"FaceColor", "flat"}});
  const DrawItem flat = build_item(p, {});
  EXPECT_TRUE(flat.tri_index.empty());
  EXPECT_EQ(flat.tri_xyz.size(), 2u * 9);
}

// Flat-lit faces take their face's normal at every corner; equal corners of neighbours in one
// plane are drawn once, through an index list that gives the same triangles in the same order.
TEST_F(DrawListTest, FlatLitFacesShareOnlyEqualVertices) {
  // Two halves of the square in one plane, and a face tilted out of it on the same corners.
  rt::Value v = mat(5, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 1});
  const rt::Value faces = mat(3, 3, {1, 2, 3, 1, 3, 4, 1, 3, 5});
  const hg::Handle p = hg::patch(ax, {{"Vertices", v},
                                      {"Faces", faces},
                                      {"FaceColor", "g"},
                                      {"EdgeColor", "none"},
                                      {"FaceLighting", "flat"}});
  hg::light(ax);
  const DrawItem it = build_item(p, {});
  EXPECT_EQ(it.tri_index, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
  ASSERT_EQ(it.tri_xyz.size(), 7u * 3);
  ASSERT_EQ(it.tri_normal.size(), 7u * 3);
  // The tilted face keeps its own normal at the corners it shares with the square.
  EXPECT_EQ(std::vector<float>(it.tri_xyz.begin() + 12, it.tri_xyz.begin() + 15),
            std::vector<float>(it.tri_xyz.begin(), it.tri_xyz.begin() + 3));
  EXPECT_NE(std::vector<float>(it.tri_normal.begin() + 12, it.tri_normal.begin() + 15),
            std::vector<float>(it.tri_normal.begin(), it.tri_normal.begin() + 3));
  // Colours per face keep apart the corners of faces of another colour.
  hg::set(p, {{"FaceVertexCData", mat(3, 3, {1, 0, 0, 0, 1, 0, 0, 1, 0})}, {"FaceColor", "flat"}});
  const DrawItem coloured = build_item(p, {});
  EXPECT_TRUE(coloured.tri_index.empty());
  EXPECT_EQ(coloured.tri_xyz.size(), 9u * 3);
}

TEST_F(DrawListTest, FaceWithNaNVertexIsNotFilledAndEdgesStayOpenAcrossNaN) {
  // Per-face columns: one closed triangle, and a column of two segments broken by NaN.
  const hg::Handle p = hg::patch(ax, {{"XData", mat(3, 1, {0, 1, 0})},
                                      {"YData", mat(3, 1, {0, 0, 1})},
                                      {"FaceColor", "none"}});
  EXPECT_EQ(build_item(p, {}).seg_xyz.size(), 3u * 6) << "closed outline: three edges";
  const hg::Handle q = hg::patch(ax, {{"XData", mat(5, 1, {0, 1, kNaN, 2, 3})},
                                      {"YData", mat(5, 1, {0, 0, kNaN, 1, 1})},
                                      {"FaceColor", "b"}});
  const DrawItem it = build_item(q, {});
  EXPECT_TRUE(it.tri_xyz.empty());
  ASSERT_EQ(it.seg_xyz.size(), 2u * 6) << "two pieces, no closing edge";
  EXPECT_FLOAT_EQ(it.seg_xyz[6], 2.f);
}

// Edges drawn in their faces' colours leave out those that two faces of one colour share, and
// only those: a fan of 40 faces about one vertex (two colours, 20 faces each) and a third face
// on one of its edges. Inner: the 19 + 19 edges between faces of one colour; the edge of
// three faces and the two between colours stay.
TEST_F(DrawListTest, EdgesInFaceColoursLeaveOutOnlyThoseTwoFacesOfOneColourShare) {
  std::vector<double> v{0, 0, 0}, f, c;
  for (int i = 0; i < 40; ++i) {
    const double a = 2 * std::numbers::pi * i / 40;
    v.insert(v.end(), {std::cos(a), std::sin(a), 0});
  }
  v.insert(v.end(), {1, -1, 0});
  for (int k = 0; k < 40; ++k) {
    f.insert(f.end(), {1, double(k + 2), double(k == 39 ? 2 : k + 3)});
    c.insert(c.end(), {k < 20 ? 1.0 : 0.0, 0, k < 20 ? 0.0 : 1.0});
  }
  f.insert(f.end(), {1, 2, 42});
  c.insert(c.end(), {1, 0, 0});
  const hg::Handle p = hg::patch(ax, {{"Vertices", mat(42, 3, v)},
                                      {"Faces", mat(41, 3, f)},
                                      {"FaceVertexCData", mat(41, 3, c)},
                                      {"FaceColor", "flat"},
                                      {"EdgeColor", "flat"},
                                      {"FaceLighting", "none"}});
  const DrawItem it = build_item(p, {});
  EXPECT_EQ(it.tri_xyz.size(), 41u * 9);
  EXPECT_EQ(it.seg_xyz.size(), (41u * 3 - 2 * 38) * 6);
}

TEST_F(DrawListTest, IndexedColoursGoThroughTheLimitsAndTheMap) {
  ColorContext cc{{{0, 0, 1}, {1, 0, 0}}, 0, 1};
  struct Case {
    double value;
    bool scaled;
    Rgba expected;
  };
  const Case cases[] = {{0, true, {0, 0, 255, 255}},     {0.49, true, {0, 0, 255, 255}},
                        {0.5, true, {255, 0, 0, 255}},   {1, true, {255, 0, 0, 255}},
                        {7, true, {255, 0, 0, 255}},     {-3, true, {0, 0, 255, 255}},
                        {1, false, {0, 0, 255, 255}},    {2.9, false, {255, 0, 0, 255}},
                        {kNaN, true, {0, 0, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(indexed_color(cc, c.value, c.scaled), c.expected) << c.value;
}

// The colour a map texture gives vertex k of the item: the texel under its place, as a
// nearest-texel read clamped at the ends does, with the vertex's alpha.
Rgba texel_at(const DrawItem& it, std::size_t k) {
  if (!it.map_texture || 2 * k + 1 >= it.tri_uv.size()) return {};
  const double texels = static_cast<double>(it.texture.size());
  const double texel = std::clamp(std::floor(it.tri_uv[2 * k] * texels), 0.0, texels - 1);
  Rgba c = it.texture[static_cast<std::size_t>(texel)];
  c[3] = it.tri_rgba[k][3];
  return c;
}

// Interpolated faces coloured through the map carry the map as a texture and each corner's
// value as a place along it: any value between the corners' is looked up in the map, so a
// face from the map's first value to its last shows every colour of it. The texel under a
// place is the colour the value gets anywhere else.
TEST_F(DrawListTest, InterpolatedIndexedColoursLookTheirValueUpInTheMap) {
  const ColorContext eight{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}},
                           -2, 6};
  struct Case {
    double value;
    bool scaled;
  };
  const Case cases[] = {{-2, true}, {-1.1, true}, {0.5, true}, {5.99, true}, {6, true}, {40, true},
                        {-9, true},  {1, false},   {3.7, false}, {8, false},  {11, false}};
  for (const Case& c : cases) {
    const hg::Handle p = hg::patch(ax, {{"Vertices", square()}, {"Faces", mat(1, 3, {1, 2, 3})},
                                        {"FaceVertexCData", rt::Value::column({c.value, c.value, c.value, 0, 0})},
                                        {"CDataMapping", c.scaled ? "scaled" : "direct"},
                                        {"FaceColor", "interp"}, {"EdgeColor", "none"}});
    const DrawItem it = build_item(p, eight);
    ASSERT_TRUE(it.map_texture) << c.value;
    ASSERT_EQ(it.texture.size(), 8u);
    EXPECT_EQ(texel_at(it, 0), indexed_color(eight, c.value, c.scaled)) << c.value;
    hg::delete_object(p);
  }
  // The strip of a colour-map editor: values 0 and 1 at the ends of one quadrilateral. Its
  // middle is the map's middle, not a blend of the ends.
  const hg::Handle strip = hg::patch(ax, {{"Vertices", square()}, {"Faces", mat(1, 4, {1, 2, 3, 4})},
                                          {"FaceVertexCData", rt::Value::column({-2, 6, 6, -2, 0})},
                                          {"FaceColor", "interp"}, {"EdgeColor", "w"}});
  const DrawItem it = build_item(strip, eight);
  ASSERT_EQ(it.tri_uv.size(), 2 * it.tri_rgba.size());
  const std::vector<float> xyz = it.tri_xyz;
  for (std::size_t k = 0; k < it.tri_rgba.size(); ++k) {
    EXPECT_EQ(it.tri_uv[2 * k], xyz[3 * k]) << "the place along the map is x";
    EXPECT_EQ(it.tri_rgba[k], (Rgba{255, 255, 255, 255}));
  }
  // A NaN corner is clear; true colours still blend between the corners.
  hg::set(strip, "FaceVertexCData", rt::Value::column({kNaN, 6, 6, -2, 0}));
  const DrawItem clear = build_item(strip, eight);
  EXPECT_TRUE(clear.clear_corners);
  hg::set(strip, "FaceVertexCData", mat(5, 3, {1, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
  const DrawItem rgb = build_item(strip, eight);
  EXPECT_FALSE(rgb.map_texture);
  EXPECT_TRUE(rgb.tri_uv.empty());
  for (const Rgba corner : {Rgba{255, 0, 0, 255}, Rgba{0, 255, 0, 255}})
    EXPECT_NE(std::find(rgb.tri_rgba.begin(), rgb.tri_rgba.end(), corner), rgb.tri_rgba.end());
}

TEST_F(DrawListTest, ColourCountEqualToFacesAndVerticesMeansPerVertex) {
  // Three vertices, three triangles: the colours go to the vertices.
  const rt::Value v = mat(3, 3, {0, 0, 0, 1, 0, 0, 0, 1, 0});
  const rt::Value f = mat(3, 3, {1, 2, 3, 2, 3, 1, 3, 1, 2});
  const rt::Value rgb = mat(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  const hg::Handle p = hg::patch(ax, {{"Vertices", v}, {"Faces", f}, {"FaceVertexCData", rgb},
                                      {"FaceColor", "flat"}});
  const DrawItem it = build_item(p, {});
  ASSERT_EQ(it.tri_rgba.size(), 9u);
  // Flat faces take the colour of their first vertex: face 2 starts at vertex 2 (green).
  EXPECT_EQ(it.tri_rgba[3], (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(it.tri_rgba[6], (Rgba{0, 0, 255, 255}));
  hg::set(p, "FaceColor", "interp");
  const DrawItem interp = build_item(p, {});
  EXPECT_EQ(interp.tri_rgba[0], (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(interp.tri_rgba[1], (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(interp.tri_rgba[2], (Rgba{0, 0, 255, 255}));
}

TEST_F(DrawListTest, PerFaceCDataAndFaceAlpha) {
  const ColorContext cc{{{0, 0, 0}, {1, 1, 1}}, 0, 1};
  const hg::Handle p = hg::patch(ax, {{"XData", mat(3, 2, {0, 1, 1, 2, 0, 1})},
                                      {"YData", mat(3, 2, {0, 0, 0, 0, 1, 1})},
                                      {"CData", mat(1, 2, {0, 1})},
                                      {"FaceColor", "flat"},
                                      {"FaceAlpha", 0.5}});
  const DrawItem it = build_item(p, cc);
  ASSERT_EQ(it.tri_rgba.size(), 6u);
  EXPECT_EQ(it.tri_rgba[0], (Rgba{0, 0, 0, 128}));
  EXPECT_EQ(it.tri_rgba[3], (Rgba{255, 255, 255, 128}));
  EXPECT_TRUE(it.translucent);
  EXPECT_TRUE(it.uses_colormap);
  EXPECT_EQ(hg::get(ax, "CLim"), rt::Value::row({0, 1}));
}

TEST_F(DrawListTest, PerFaceAlphaAndEdgeAlpha) {
  const hg::Handle p = hg::patch(ax, {{"Vertices", square()}, {"Faces", mat(2, 3, {1, 2, 3, 1, 3, 4})},
                                      {"FaceColor", "r"}, {"FaceAlpha", "flat"},
                                      {"FaceVertexAlphaData", rt::Value::column({1, 0.2})},
                                      {"EdgeAlpha", 0.5}});
  const DrawItem it = build_item(p, {});
  ASSERT_EQ(it.tri_rgba.size(), 6u);
  EXPECT_EQ(it.tri_rgba[0][3], 255);
  EXPECT_EQ(it.tri_rgba[3][3], 51);
  ASSERT_FALSE(it.seg_rgba.empty());
  EXPECT_EQ(it.seg_rgba[0], (Rgba{0, 0, 0, 128}));
  EXPECT_TRUE(it.translucent);
}

TEST_F(DrawListTest, SurfaceCellsTakeTheirCornerColourAndSkipNaN) {
  const ColorContext cc{{{0, 0, 0}, {1, 1, 1}}, 0, 1};
  // 2 x 3 grid: two cells; the second has a NaN height and is not drawn.
  const hg::Handle s = hg::surface(ax, {{"XData", rt::Value::row({0, 1, 2})}, {"YData", rt::Value::row({0, 1})},
                                        {"ZData", mat(2, 3, {0, 0, kNaN, 0, 0, 0})},
                                        {"CData", mat(2, 3, {1, 0, 0, 0, 0, 0})},
                                        {"EdgeColor", "none"}});
  const DrawItem it = build_item(s, cc);
  ASSERT_EQ(it.tri_rgba.size(), 6u);
  EXPECT_EQ(it.tri_rgba[0], (Rgba{255, 255, 255, 255})) << "flat: the cell's first corner";
  EXPECT_EQ(it.bounds.hi.x, 2);
  hg::set(s, "FaceColor", "interp");
  const DrawItem interp = build_item(s, cc);
  EXPECT_EQ(texel_at(interp, 1), (Rgba{0, 0, 0, 255}));
}

TEST_F(DrawListTest, ConcaveOutlineIsFilledExactly) {
  // An L-shaped plan outline of area 3.
  const hg::Handle p = hg::patch(ax, {{"XData", mat(6, 1, {0, 2, 2, 1, 1, 0})},
                                      {"YData", mat(6, 1, {0, 0, 1, 1, 2, 2})},
                                      {"FaceColor", "g"}});
  const DrawItem it = build_item(p, {});
  EXPECT_EQ(corner_xyz(it).size(), 4u * 9);
  EXPECT_NEAR(area_of(it), 3.0, 1e-6);
}

// A bow-tie outline fills its two lobes only (even-odd), the point where its edges cross
// taking the colour of its nearest corner.
TEST_F(DrawListTest, ABowTieFillsItsLobesOnly) {
  const hg::Handle p = hg::patch(ax, {{"XData", mat(4, 1, {0, 2, 2, 0})},
                                      {"YData", mat(4, 1, {0, 2, 0, 2})},
                                      {"FaceVertexCData", mat(4, 3, {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1})},
                                      {"FaceColor", "interp"}});
  const DrawItem it = build_item(p, {});
  EXPECT_NEAR(area_of(it), 2.0, 1e-6);
  const std::vector<float>& xyz = it.tri_xyz;  // one point per colour, shared or not
  ASSERT_EQ(xyz.size() / 3, it.tri_rgba.size());
  bool crossing = false;
  for (std::size_t k = 0; k < it.tri_rgba.size(); ++k)
    if (xyz[3 * k] == 1.f && xyz[3 * k + 1] == 1.f) {
      const bool red = it.tri_rgba[k] == Rgba{255, 0, 0, 255}, blue = it.tri_rgba[k] == Rgba{0, 0, 255, 255};
      EXPECT_TRUE(red || blue) << "the crossing takes a corner's colour";
      crossing = true;
    }
  EXPECT_TRUE(crossing);
}

TEST_F(DrawListTest, LineBreaksAtNaNAndPutsMarkersOnFinitePoints) {
  const hg::Handle l = hg::line(ax, {{"XData", rt::Value::row({0, 1, kNaN, 2, 3})},
                                     {"YData", rt::Value::row({0, 1, 5, 2, 3})},
                                     {"Marker", "o"}, {"MarkerFaceColor", "r"}});
  const DrawItem it = build_item(l, {});
  EXPECT_EQ(it.seg_xyz.size(), 2u * 6);
  EXPECT_EQ(it.mark_xyz.size(), 4u * 3);
  EXPECT_EQ(it.marker, MarkerShape::Circle);
  EXPECT_EQ(it.mark_edge[0], (Rgba{0, 0, 255, 255})) << "auto edge: the line colour";
  EXPECT_EQ(it.mark_face[0], (Rgba{255, 0, 0, 255}));
  hg::set(l, "LineStyle", "none");
  EXPECT_TRUE(build_item(l, {}).seg_xyz.empty());
}

TEST_F(DrawListTest, RebuildsOnlyChangedObjects) {
  DrawList list(ax);
  std::vector<hg::Handle> ps;
  for (int i = 0; i < 3; ++i)
    ps.push_back(hg::patch(ax, {{"Vertices", square()}, {"Faces", mat(1, 3, {1, 2, 3})}}));
  list.update();
  EXPECT_EQ(list.rebuilt(), 3u);
  std::vector<std::uint64_t> serials;
  for (const DrawItem* it : list.items()) serials.push_back(it->serial);
  hg::set(ps[1], "FaceColor", "r");
  list.invalidate(ps[1]);
  list.update();
  EXPECT_EQ(list.rebuilt(), 1u);
  ASSERT_EQ(list.items().size(), 3u);
  EXPECT_EQ(list.items()[0]->serial, serials[0]);
  EXPECT_NE(list.items()[1]->serial, serials[1]);
  EXPECT_EQ(list.items()[2]->serial, serials[2]);
  hg::delete_object(ps[0]);
  list.update();
  EXPECT_EQ(list.rebuilt(), 0u);
  EXPECT_EQ(list.items().size(), 2u);
}

// A shadow moving with the sun: new vertices on the same face table keep the index list and
// the colours (and their serials, so their GPU buffers stay); a NaN vertex, a new table or a
// new colour make them again.
TEST_F(DrawListTest, MovedVerticesOnTheSameFacesKeepTheIndexList) {
  DrawList list(ax);
  rt::Value v = square();
  const rt::Value faces = mat(3, 3, {1, 2, 3, 1, 3, 4, 1, 5, 4});
  const hg::Handle p = hg::patch(ax, {{"Vertices", v}, {"Faces", faces}, {"FaceColor", "k"},
                                      {"EdgeColor", "none"}, {"FaceLighting", "none"},
                                      {"FaceAlpha", 0.5}});
  auto rebuild = [&] {
    list.invalidate(p);
    list.update();
    return list.items().at(0);
  };
  const DrawItem* it = rebuild();
  const std::vector<std::uint32_t> all{0, 1, 2, 0, 2, 3, 0, 4, 3};
  EXPECT_EQ(it->tri_index, all);
  std::uint64_t index_serial = it->index_serial, rgba_serial = it->rgba_serial;
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::uint32_t> index;
    bool same_index, same_rgba;
  };
  const Step steps[] = {
      {"moved", [&] { v.set(4, 3.0); hg::set(p, "Vertices", v); }, all, true, true},
      {"a NaN vertex", [&] { v.set(4, kNaN); hg::set(p, "Vertices", v); }, {0, 1, 2, 0, 2, 3}, false, true},
      {"finite again", [&] { v.set(4, 2.0); hg::set(p, "Vertices", v); }, all, false, true},
      {"moved again", [&] { v.set(4, 2.5); hg::set(p, "Vertices", v); }, all, true, true},
      {"an equal table elsewhere", [&] { hg::set(p, "Faces", mat(3, 3, {1, 2, 3, 1, 3, 4, 1, 5, 4})); }, all, false, true},
      {"fewer vertices", [&] { hg::set(p, "Vertices", mat(4, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})); }, {0, 1, 2, 0, 2, 3}, false, false},
      {"another colour", [&] { hg::set(p, {{"Vertices", v}, {"FaceColor", "r"}}); }, all, false, false},
  };
  for (const Step& s : steps) {
    s.change();
    it = rebuild();
    EXPECT_EQ(it->tri_index, s.index) << s.what;
    EXPECT_EQ(it->index_serial == index_serial, s.same_index) << s.what;
    EXPECT_EQ(it->rgba_serial == rgba_serial, s.same_rgba) << s.what;
    if (it->tri_xyz.size() > 12 && !std::isnan(v[4])) {
      EXPECT_EQ(it->tri_xyz[12], static_cast<float>(v[4])) << s.what;
    }
    index_serial = it->index_serial, rgba_serial = it->rgba_serial;
  }
}

// What a triangle item draws, corner by corner: place, normal and colour, whether the item
// shares its vertices or not.
struct Corner {
  std::array<float, 3> xyz, normal;
  Rgba rgba;
  bool operator==(const Corner&) const = default;
};
std::vector<Corner> corners_of(const DrawItem& it) {
  std::vector<Corner> out;
  const std::size_t n = it.tri_index.empty() ? it.tri_rgba.size() : it.tri_index.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = it.tri_index.empty() ? k : it.tri_index[k];
    Corner c{{it.tri_xyz[3 * i], it.tri_xyz[3 * i + 1], it.tri_xyz[3 * i + 2]}, {}, it.tri_rgba[i]};
    if (!it.tri_normal.empty())
      c.normal = {it.tri_normal[3 * i], it.tri_normal[3 * i + 1], it.tri_normal[3 * i + 2]};
    out.push_back(c);
  }
  return out;
}

// A solid shadow moving with the sun: flat-lit faces whose vertices move on the same faces
// keep their index list and colours (their GPU buffers stay) and draw what a fresh build
// draws; a face left out, shared corners that no longer draw alike or new colours are
// handled as a fresh build would.
TEST_F(DrawListTest, MovedFlatLitFacesDrawAsAFreshBuild) {
  DrawList list(ax);
  hg::light(ax);
  // Two halves of a square (equal corners shared), and a face tilted out of it.
  rt::Value v = mat(5, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 2, 1});
  const hg::Handle p = hg::patch(ax, {{"Vertices", v},
                                      {"Faces", mat(3, 3, {1, 2, 3, 1, 3, 4, 1, 3, 5})},
                                      {"FaceColor", "g"},
                                      {"EdgeColor", "none"},
                                      {"FaceLighting", "flat"}});
  auto rebuild = [&] {
    list.invalidate(p);
    list.update();
    return list.items().at(0);
  };
  const DrawItem* it = rebuild();
  ASSERT_FALSE(it->tri_index.empty());
  std::uint64_t index_serial = it->index_serial, rgba_serial = it->rgba_serial;
  auto move = [&](std::size_t i, double x) {
    v.set(i, x);
    hg::set(p, "Vertices", v);
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool same_index, same_rgba;
  };
  const Step steps[] = {
      {"the tilted corner moved", [&] { move(4, 3.0); }, true, true},
      {"the square moved in its plane", [&] { move(1, 1.5), move(2, 1.5); }, true, true},
      {"the square's halves apart: no corner shared", [&] { move(12, 0.5); }, false, false},
      {"moved, nothing shared", [&] { move(4, 2.5); }, false, true},
      {"a degenerate face", [&] { move(4, 0), move(9, 0), move(14, 0); }, false, false},
      {"every face again, the square flat",
       [&] { move(4, 2), move(9, 2), move(14, 1), move(12, 0); }, false, false},
      {"per-face colours",
       [&] {
         hg::set(p, {{"FaceVertexCData", mat(3, 3, {0, 1, 0, 0, 1, 0, 1, 0, 0})},
                     {"FaceColor", "flat"}});
       },
       true, false},
      {"moved with its colours", [&] { move(4, 3.0); }, true, true},
  };

  for (const Step& s : steps) {
    s.change();
    it = rebuild();
    EXPECT_EQ(corners_of(*it), corners_of(build_item(p, {}))) << s.what;
    EXPECT_EQ(it->index_serial == index_serial, s.same_index) << s.what;
    EXPECT_EQ(it->rgba_serial == rgba_serial, s.same_rgba) << s.what;
    index_serial = it->index_serial, rgba_serial = it->rgba_serial;
  }
}

// A patch made of pieces as a sky mask is: each piece a fan of triangles on vertices of its
// own, one colour a face, outlined in the faces' colours. A piece of size 0 has faces of no
// area.
struct MaskPiece {
  double x = 0, y = 0;
  int triangles = 2;
  double red = 1, size = 1;
};
struct MaskTables {
  std::vector<double> v, f, c;
};
MaskTables mask_tables(const std::vector<MaskPiece>& pieces) {
  MaskTables t;
  for (const MaskPiece& p : pieces) {
    const double first = double(t.v.size() / 3) + 1;
    t.v.insert(t.v.end(), {p.x, p.y, -1});
    for (int k = 0; k <= p.triangles; ++k) {
      const double a = 0.4 * k;
      t.v.insert(t.v.end(),
                 {p.x + p.size * std::cos(a), p.y + p.size * std::sin(a), -1 - 0.1 * k * p.size});
    }
    for (int k = 0; k < p.triangles; ++k) {
      t.f.insert(t.f.end(), {first, first + k + 1, first + k + 2});
      t.c.insert(t.c.end(), {p.red, 0.5, 0});
    }
  }
  return t;
}

// A patch built again with faces put in, taken out or changed between faces that stayed draws
// exactly what a fresh build draws, and lists anew only the faces between, when the faces that
// stayed share no vertex with them; else, when every face changed and when the build before
// left faces out, the whole patch is listed anew. Faces that stayed on their vertices while
// these moved keep the outline edges they drew.
TEST_F(DrawListTest, FacesChangedBetweenFacesThatStayedAreListedAlone) {
  std::vector<MaskPiece> pieces;
  for (int k = 0; k < 12; ++k) pieces.push_back({3.0 * k, 0, 2 + k % 3, 0.1 * k});
  DrawList list(ax);
  const hg::Handle p =
      hg::patch(ax, {{"FaceColor", "flat"}, {"EdgeColor", "flat"}, {"FaceLighting", "none"}});
  auto show = [&] {
    const MaskTables t = mask_tables(pieces);
    hg::set(p, {{"Vertices", mat(t.v.size() / 3, 3, t.v)},
                {"Faces", mat(t.f.size() / 3, 3, t.f)},
                {"FaceVertexCData", mat(t.c.size() / 3, 3, t.c)}});
    list.invalidate(p);
    list.update();
    return list.items().at(0);
  };
  const DrawItem* it = show();
  constexpr int kWhole = -1;
  struct Step {
    const char* what;
    std::function<void()> change;
    int listed;  // corners listed anew, or kWhole
    std::size_t outlined;  // faces whose outline edges were looked for anew
  };
  const Step steps[] = {
      {"a piece put at the end",
       [&] {
         pieces.push_back({50, 5, 4, 0.9});
       },
       12, 4},
      {"a piece taken out between", [&] { pieces.erase(pieces.begin() + 3); }, 0, 0},
      {"a piece put in between",
       [&] {
         pieces.insert(pieces.begin() + 5, {7, 7, 3, 0.3});
       },
       9, 3},
      {"a piece of more faces between", [&] { pieces[8].triangles += 1; }, 15, 5},
      {"a piece recoloured", [&] { pieces[2].red = 0.95; }, 12, 4},
      {"the first piece taken out", [&] { pieces.erase(pieces.begin()); }, 0, 0},
      {"pieces put in at two places",
       [&] {
         pieces.insert(pieces.begin() + 2, {9, 9, 2, 0.4});
         pieces.push_back({70, 1, 3, 0.6});
       },
       15, 5},
      {"pieces taken out at two places",
       [&] {
         pieces.erase(pieces.begin() + 2);
         pieces.erase(pieces.begin() + 6);
       },
       0, 0},
      {"a piece put in, one of four faces recoloured and one of five given a sixth",
       [&] {
         pieces.insert(pieces.begin() + 1, {4, 4, 1, 0.7});
         pieces[4].red = 0.05;
         pieces[7].triangles += 1;
       },
       3 + 3 * 4 + 3 * 6, 1 + 4 + 6},
      {"the same pieces", [] {}, 0, 0},
      {"every piece moved",
       [&] {
         for (MaskPiece& m : pieces) m.y += 0.5;
       },
       kWhole, 0},
      {"a piece of faces of no area", [&] { pieces[4].size = 0; }, kWhole, 0},
      {"a piece put at the end after faces left out",
       [&] {
         pieces.push_back({60, 5, 2, 0.2});
       },
       kWhole, 44},
      {"the faces of no area gone", [&] { pieces.erase(pieces.begin() + 4); }, kWhole, 40},
      {"one piece", [&] { pieces.resize(1); }, 0, 0},
      {"a face more on its vertices", [&] { pieces[0].triangles += 1; }, kWhole, 4},
  };
  for (const Step& s : steps) {
    const std::uint64_t before = it->serial;
    s.change();
    it = show();
    const DrawItem fresh = build_item(p, {});
    EXPECT_EQ(it->tri_xyz, fresh.tri_xyz) << s.what;
    EXPECT_EQ(it->tri_rgba, fresh.tri_rgba) << s.what;
    EXPECT_EQ(it->seg_xyz, fresh.seg_xyz) << s.what;
    EXPECT_EQ(it->seg_rgba, fresh.seg_rgba) << s.what;
    EXPECT_EQ(it->patched_from == before, s.listed != kWhole) << s.what;
    EXPECT_EQ(it->outlined_faces, s.outlined) << s.what;
    if (s.listed == kWhole) continue;
    EXPECT_EQ(it->relisted_corners, std::size_t(s.listed)) << s.what;
  }
}

// A picture as the texture of an image or a texture-mapped surface: texel (r, c) is the
// picture's row r, column c, in true colours as they are, in one plane through the colour map
// (an image's integer values 0-based, its doubles 1-based; a surface's values 1-based). Tall,
// wide and square pictures, of more pixels a side than a pass over them takes at a time.
TEST_F(DrawListTest, PicturesBecomeTexturesRowByRow) {
  ColorContext cc{{}, 0, 256};
  auto map_byte = [](std::size_t i, std::size_t k) {
    return static_cast<std::uint8_t>(k == 0 ? i : k == 1 ? 255 - i : (i * 3) % 256);
  };
  for (std::size_t i = 0; i < 256; ++i)
    cc.colormap.push_back({map_byte(i, 0) / 255.0, map_byte(i, 1) / 255.0, map_byte(i, 2) / 255.0});
  auto row_colour = [&](std::size_t i) -> Rgba {
    return {map_byte(i, 0), map_byte(i, 1), map_byte(i, 2), 255};
  };
  // The value of pixel (r, c) in plane k, 0..255.
  auto value = [](std::size_t r, std::size_t c, std::size_t k) {
    return static_cast<std::uint8_t>((r * 7 + c * 13 + k * 101) % 256);
  };
  enum class Kind { Bytes, Doubles };
  struct Case {
    const char* what;
    const char* type;  // image or surface
    Kind kind;
    std::size_t planes;
    const char* mapping;
    double offset;  // added to each value of a picture of doubles (bytes / 255 for true colours)
    std::function<Rgba(std::size_t r, std::size_t c)> expected;
  };
  auto true_colour = [&](std::size_t r, std::size_t c) -> Rgba {
    return {value(r, c, 0), value(r, c, 1), value(r, c, 2), 255};
  };
  auto through_map = [&](std::ptrdiff_t shift) {
    return [&, shift](std::size_t r, std::size_t c) {
      return row_colour(
          static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, value(r, c, 0) + shift)));
    };
  };
  const Case cases[] = {
      {"image, uint8 true colours", "image", Kind::Bytes, 3, "direct", 0, true_colour},
      {"image, double true colours", "image", Kind::Doubles, 3, "direct", 0, true_colour},
      {"surface, uint8 true colours", "surface", Kind::Bytes, 3, "direct", 0, true_colour},
      {"image, uint8 indices from 0", "image", Kind::Bytes, 1, "direct", 0, through_map(0)},
      {"image, double indices from 1", "image", Kind::Doubles, 1, "direct", 1, through_map(0)},
      {"surface, uint8 indices from 1", "surface", Kind::Bytes, 1, "direct", 0, through_map(-1)},
      {"image, uint8 scaled", "image", Kind::Bytes, 1, "scaled", 0, through_map(0)},
      {"surface, double scaled", "surface", Kind::Doubles, 1, "scaled", 0, through_map(0)},
  };
  const std::array<std::size_t, 2> shapes[] = {{70, 3}, {3, 130}, {65, 66}};
  for (const Case& c : cases)
    for (const auto& [rows, cols] : shapes) {
      const rt::Dims dims = c.planes == 3 ? rt::Dims{rows, cols, 3} : rt::Dims{rows, cols};
      rt::Value pic =
          rt::Value::zeros(dims, c.kind == Kind::Bytes ? rt::ClassId::UInt8 : rt::ClassId::Double);
      for (std::size_t k = 0; k < c.planes; ++k)
        for (std::size_t j = 0; j < cols; ++j)
          for (std::size_t i = 0; i < rows; ++i) {
            const double v = value(i, j, k);
            pic.set(i + j * rows + k * rows * cols, c.kind == Kind::Bytes ? v
                                                    : c.planes == 3       ? v / 255
                                                                          : v + c.offset);
          }
      const hg::Handle h = std::string(c.type) == "image"
                               ? hg::image(ax, {{"CData", pic}, {"CDataMapping", c.mapping}})
                               : hg::surface(ax, {{"XData", mat(2, 2, {0, 1, 0, 1})},
                                                  {"YData", mat(2, 2, {0, 0, 1, 1})},
                                                  {"ZData", mat(2, 2, {0, 0, 0, 0})},
                                                  {"CData", pic},
                                                  {"FaceColor", "texturemap"},
                                                  {"CDataMapping", c.mapping}});
      const DrawItem it = build_item(h, cc);
      const std::string where =
          std::string(c.what) + ", " + std::to_string(rows) + " x " + std::to_string(cols);
      ASSERT_EQ(it.tex_w, static_cast<int>(cols)) << where;
      ASSERT_EQ(it.tex_h, static_cast<int>(rows)) << where;
      ASSERT_EQ(it.texture.size(), rows * cols) << where;
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j)
          if (it.texture[i * cols + j] != c.expected(i, j)) {
            if (wrong++ == 0) ADD_FAILURE() << where << ": texel " << i << ", " << j;
          }
      EXPECT_EQ(wrong, 0u) << where;
      EXPECT_EQ(it.uses_colormap, c.planes == 1) << where;
      hg::delete_object(h);
    }
}

TEST_F(DrawListTest, AutomaticColourLimitsScanTheDataAndFollowTheMap) {
  DrawList list(ax);
  const hg::Handle solid = hg::patch(ax, {{"Vertices", square()}, {"Faces", mat(1, 3, {1, 2, 3})}});
  const hg::Handle indexed = hg::patch(ax, {{"Vertices", square()}, {"Faces", mat(1, 3, {1, 2, 3})},
                                            {"FaceVertexCData", rt::Value::column({2, 4, 6, 8, 4})},
                                            {"FaceColor", "interp"}});
  const AxesLook& look = list.update();
  EXPECT_EQ(look.colors.cmin, 2);
  EXPECT_EQ(look.colors.cmax, 8);
  hg::set(fig, "Colormap", mat(2, 3, {0, 0, 0, 1, 1, 1}));
  list.update();
  EXPECT_EQ(list.rebuilt(), 1u) << "only the object coloured through the map";
  EXPECT_EQ(list.items()[1]->handle, indexed);
  EXPECT_EQ(texel_at(*list.items()[1], 0), (Rgba{0, 0, 0, 255}));
  hg::set(ax, "CLim", rt::Value::row({0, 1}));
  EXPECT_EQ(list.update().colors.cmax, 1);
  EXPECT_EQ(texel_at(*list.items()[1], 0), (Rgba{255, 255, 255, 255}));
  (void)solid;
}

// A new colour map or new limits only map the kept values again: the colours are those a
// fresh build gives (NaN corners and face alphas kept), the vertices are not touched, and an
// item whose edges also follow the map is built anew instead.
TEST_F(DrawListTest, AMapChangeRecoloursWhatAFreshBuildWouldColour) {
  const ColorContext grey{{{0, 0, 0}, {0.5, 0.5, 0.5}, {1, 1, 1}}, 0, 9};
  const ColorContext red{{{1, 0, 0}, {0, 1, 0}}, 2, 6};
  const rt::Value quad = mat(2, 3, {1, 2, 3, 1, 3, 4});
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, rt::Value>> props;
    bool recoloured;
  };
  const Case cases[] = {
      {"interpolated, per vertex, a NaN corner, translucent",
       {{"FaceVertexCData", rt::Value::column({1, 4, kNaN, 8, 3})}, {"FaceColor", "interp"},
        {"FaceAlpha", 0.5}, {"EdgeColor", "none"}},
       true},
      {"flat, per face, direct mapping",
       {{"FaceVertexCData", rt::Value::column({1, 2})}, {"FaceColor", "flat"},
        {"CDataMapping", "direct"}, {"EdgeColor", "k"}},
       true},
      {"edges coloured through the map too",
       {{"FaceVertexCData", rt::Value::column({1, 4, 6, 8, 3})}, {"FaceColor", "interp"},
        {"EdgeColor", "interp"}},
       false},
      {"true colours", {{"FaceVertexCData", mat(2, 3, {1, 0, 0, 0, 1, 0})}, {"FaceColor", "flat"}}, false},
  };
  for (const Case& c : cases) {
    const hg::Handle p = hg::patch(ax, {{"Vertices", square()}, {"Faces", quad}});
    for (const auto& [name, value] : c.props) hg::set(p, name, value);
    DrawItem it = build_item(p, grey);
    const std::vector<float> xyz = it.tri_xyz;
    ASSERT_EQ(recolor(it, red), c.recoloured) << c.what;
    if (!c.recoloured) continue;
    const DrawItem fresh = build_item(p, red);
    EXPECT_EQ(it.tri_rgba, fresh.tri_rgba) << c.what;
    EXPECT_EQ(it.tri_uv, fresh.tri_uv) << c.what;
    EXPECT_EQ(it.texture, fresh.texture) << c.what;
    EXPECT_EQ(it.tri_xyz, xyz) << c.what;
  }
}

// A map coloured at its vertices lists each vertex at every face around it; those corners are
// drawn from one shared vertex, and corners that draw otherwise keep one of their own. Either
// way each triangle's corners, followed through the index, are where and what the faces say.
TEST_F(DrawListTest, CornersOfAVertexThatDrawAlikeAreShared) {
  constexpr std::size_t n = 3;  // squares a side, two triangles each
  std::vector<double> v, f, values;
  for (std::size_t j = 0; j <= n; ++j)
    for (std::size_t i = 0; i <= n; ++i) v.insert(v.end(), {double(i), double(j), 0});
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < n; ++i) {
      const double a = double(j * (n + 1) + i + 1), b = a + 1, c = a + n + 1, d = c + 1;
      f.insert(f.end(), {a, b, d, a, d, c});
    }
  const std::size_t nv = (n + 1) * (n + 1), nf = 2 * n * n;
  for (std::size_t k = 0; k < nv; ++k) values.push_back(double(k));
  std::vector<double> first_face_clear(nf, 1.0), face_values(nf);
  first_face_clear[0] = 0.5;
  for (std::size_t j = 0; j < nf; ++j) face_values[j] = double(j);
  const ColorContext grey{{{0, 0, 0}, {0.5, 0.5, 0.5}, {1, 1, 1}}, 0, 20};
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, rt::Value>> props;
    std::size_t vertices;
    bool face_value;  // the value drawn is the face's, else the vertex's
  };
  const Case cases[] = {
      {"a value per vertex", {{"FaceVertexCData", rt::Value::column(values)}, {"FaceColor", "interp"}}, nv, false},
      {"the first face half clear",
       {{"FaceVertexCData", rt::Value::column(values)},
        {"FaceColor", "interp"},
        {"FaceVertexAlphaData", rt::Value::column(first_face_clear)},
        {"FaceAlpha", "flat"}},
       nv + 3,
       false},
      {"a value per face, flat, with edges",
       {{"FaceVertexCData", rt::Value::column(face_values)}, {"FaceColor", "flat"}, {"EdgeColor", "k"}},
       3 * nf,
       true},
  };
  for (const Case& c : cases) {
    const hg::Handle p =
        hg::patch(ax, {{"Vertices", mat(nv, 3, v)}, {"Faces", mat(nf, 3, f)}, {"EdgeColor", "none"}});
    for (const auto& [name, value] : c.props) hg::set(p, name, value);
    const DrawItem it = build_item(p, grey);
    EXPECT_EQ(it.tri_rgba.size(), c.vertices) << c.what;
    EXPECT_EQ(it.tri_index.empty(), c.vertices == 3 * nf) << c.what;
    ASSERT_EQ(it.tri_cvalue.size(), it.tri_rgba.size()) << c.what;
    const std::vector<float> xyz = corner_xyz(it);
    ASSERT_EQ(xyz.size(), 9 * nf) << c.what;
    for (std::size_t k = 0; k < 3 * nf; ++k) {
      const std::size_t vertex = std::size_t(f[k]) - 1;
      const std::size_t drawn = it.tri_index.empty() ? k : it.tri_index[k];
      EXPECT_EQ(xyz[3 * k], float(v[3 * vertex])) << c.what << ", corner " << k;
      EXPECT_EQ(xyz[3 * k + 1], float(v[3 * vertex + 1])) << c.what << ", corner " << k;
      EXPECT_EQ(it.tri_cvalue[drawn], c.face_value ? double(k / 3) : double(vertex)) << c.what << ", corner " << k;
      EXPECT_EQ(it.tri_rgba[drawn][3], k < 3 && c.vertices == nv + 3 ? 128 : 255) << c.what << ", corner " << k;
    }
    hg::delete_object(p);
  }
}

TEST_F(DrawListTest, AutomaticLimitsAndTicks) {
  struct Case {
    double lo, hi;
    std::array<double, 2> expected;
  };
  const Case cases[] = {{0, 1, {0, 1}}, {0.13, 0.87, {0, 1}}, {0.13, 0.47, {0.1, 0.5}}, {-3, 47, {-10, 50}},
                        {5, 5, {4, 6}}, {0, 0, {-1, 1}}, {kNaN, kNaN, {0, 1}}};
  for (const Case& c : cases) {
    const auto l = hg::auto_limits(c.lo, c.hi);
    EXPECT_NEAR(l[0], c.expected[0], 1e-12) << c.lo << " " << c.hi;
    EXPECT_NEAR(l[1], c.expected[1], 1e-12) << c.lo << " " << c.hi;
  }
  EXPECT_EQ(nice_ticks(0, 1, 6), (std::vector<double>{0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}));
  const std::vector<double> t = nice_ticks(-10, 50, 7);
  EXPECT_EQ(t.front(), -10);
  EXPECT_EQ(t.back(), 50);
  DrawList list(ax);
  hg::line(ax, {{"XData", rt::Value::row({0.13, 0.47})}, {"YData", rt::Value::row({-3, 47})}});
  const AxesLook& look = list.update();
  EXPECT_NEAR(look.view.xlim[1], 0.5, 1e-12);
  EXPECT_EQ(look.view.ylim[0], -10);
  hg::set(ax, "XLim", rt::Value::row({0, 2}));
  EXPECT_EQ(list.update().view.xlim[1], 2) << "manual limits are kept";
}

}  // namespace
}  // namespace hgqt
