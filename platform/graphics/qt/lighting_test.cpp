#include "platform/graphics/qt/lighting.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hgqt {
namespace {

// One vertex of colour 0.5 grey with normal n, lit by an infinite light along +z, seen from
// straight above (orthographic) with the default material: ambient 0.3, diffuse 0.6,
// specular 0.9 (exponent 10, reflectance 1: the specular light takes the colour).
DrawItem vertex(std::array<float, 3> n, BackFace back) {
  DrawItem it;
  it.tri_xyz = {0, 0, 0};
  it.tri_normal = {n[0], n[1], n[2]};
  it.tri_rgba = {{128, 128, 128, 200}};
  it.lighting = Lighting::Flat;
  it.back_face = back;
  return it;
}

LightFrame overhead(std::array<float, 3> light) {
  LightFrame f;
  f.view_dir = {0, 0, -1};
  f.lights = {{{light[0], light[1], light[2], 0}, {1, 1, 1}}};
  return f;
}

TEST(LightVertices, AmbientDiffuseAndSpecularByTheSideTheEyeSees) {
  const float c = 128 / 255.f;
  const float full = 0.3f * c + 0.6f * c + 0.9f * c;  // light and eye straight on the face
  struct Case {
    const char* what;
    std::array<float, 3> normal;
    BackFace back;
    float expect;
  };
  const Case cases[] = {
      {"front", {0, 0, 1}, BackFace::ReverseLit, full},
      {"normal length does not count", {0, 0, 7}, BackFace::Unlit, full},
      {"back, reverse lit: as the front", {0, 0, -1}, BackFace::ReverseLit, full},
      {"back, unlit: ambient only", {0, 0, -1}, BackFace::Unlit, 0.3f * c},
      {"back, lit: faces away from the light", {0, 0, -1}, BackFace::Lit, 0.3f * c},
      {"no normal: faces the eye", {0, 0, 0}, BackFace::Lit, full},
  };
  std::vector<float> rgba;
  for (const Case& k : cases) {
    light_vertices(vertex(k.normal, k.back), overhead({0, 0, 5}), rgba);
    ASSERT_EQ(rgba.size(), 4u) << k.what;
    for (int q = 0; q < 3; ++q) EXPECT_NEAR(rgba[q], std::min(k.expect, 1.f), 1e-6) << k.what;
    EXPECT_NEAR(rgba[3], 200 / 255.f, 1e-6) << k.what;
  }
}

// A light at 60 degrees from the normal: diffuse cos 60, and the specular power of the
// reflection seen from above, whole exponents by squaring as the others with the general power.
TEST(LightVertices, SpecularPowerOfWholeAndOtherExponents) {
  const float c = 128 / 255.f, s = std::sqrt(3.f) / 2;
  for (float e : {1.f, 10.f, 10.5f, 0.f}) {
    DrawItem it = vertex({0, 0, 1}, BackFace::Lit);
    it.material.exponent = e;
    std::vector<float> rgba;
    light_vertices(it, overhead({s, 0, 0.5f}), rgba);
    const float expect = 0.3f * c + 0.6f * 0.5f * c + 0.9f * std::pow(0.5f, e) * c;  // reflectance 1
    EXPECT_NEAR(rgba[0], std::min(expect, 1.f), 2e-6) << e;
  }
}

// Vertex i of an item, as an item of its own.
DrawItem single_of(const DrawItem& it, std::size_t i) {
  DrawItem s;
  s.tri_xyz.assign(&it.tri_xyz[3 * i], &it.tri_xyz[3 * i + 3]);
  s.tri_normal.assign(&it.tri_normal[3 * i], &it.tri_normal[3 * i + 3]);
  s.tri_rgba = {it.tri_rgba[i]};
  return s;
}

// A large item is lit in pieces on several threads: every vertex as when lit alone, local
// lights and a perspective eye included.
TEST(LightVertices, LargeItemsLitInPiecesMatchVerticesLitAlone) {
  DrawItem big;
  const std::size_t n = 50000;
  for (std::size_t i = 0; i < n; ++i) {
    const float x = float(i % 250), y = float(i / 250), z = float(i % 7);
    big.tri_xyz.insert(big.tri_xyz.end(), {x, y, z});
    big.tri_normal.insert(big.tri_normal.end(), {std::sin(x), std::cos(y), 1.f});
    big.tri_rgba.push_back({static_cast<std::uint8_t>(i % 256), 100, 200, 255});
  }
  LightFrame f;
  f.ortho = false;
  f.eye = {-100, -200, 300};
  f.lights = {{{0.3f, 0.2f, 1, 0}, {0.3f, 0.3f, 0.3f}}, {{120, 100, 50, 1}, {1, 0.9f, 0.8f}}};
  std::vector<float> all, one;
  light_vertices(big, f, all);
  ASSERT_EQ(all.size(), 4 * n);
  for (std::size_t i = 0; i < n; i += 997) {
    light_vertices(single_of(big, i), f, one);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(all[4 * i + q], one[q]) << i;
  }
  // The helper threads stay for the next calls: calls of other sizes (fewer helpers, or
  // none) in between leave every later call whole and complete.
  DrawItem part = big;
  part.tri_xyz.resize(3 * 20000), part.tri_normal.resize(3 * 20000), part.tri_rgba.resize(20000);
  std::vector<float> again, some;
  for (int k = 0; k < 20; ++k) {
    light_vertices(k % 3 == 0 ? single_of(big, 0) : part, f, some);
    light_vertices(big, f, again);
    ASSERT_EQ(again, all) << k;
  }
}

// Items are lit several vertices at a time: each colour is the very number the vertex gets
// when lit alone, whatever side of its face the eye sees, with no normal, lit from behind,
// in either projection and under local and infinite lights.
TEST(LightVertices, VerticesLitTogetherMatchVerticesLitAlone) {
  DrawItem many;
  for (std::size_t i = 0; i < 203; ++i) {  // not a whole number of groups
    const float t = float(i);
    many.tri_xyz.insert(many.tri_xyz.end(), {std::sin(t) * 50, std::cos(t) * 40, float(i % 9)});
    if (i % 11 == 0)
      many.tri_normal.insert(many.tri_normal.end(), {0, 0, 0});
    else
      many.tri_normal.insert(many.tri_normal.end(), {std::sin(3 * t), std::cos(5 * t), std::sin(t) * 2});
    many.tri_rgba.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 77,
                             static_cast<std::uint8_t>(i % 2 ? 255 : 128)});
  }
  for (BackFace back : {BackFace::Unlit, BackFace::Lit, BackFace::ReverseLit})
    for (bool ortho : {true, false})
      for (float e : {10.f, 3.f, 0.f}) {
        DrawItem it = many;
        it.back_face = back;
        it.material.exponent = e;
        it.material.reflectance = 0.6f;
        LightFrame f;
        f.ortho = ortho;
        f.scale = {1, 1, 0.5f};
        f.eye = {-100, -200, 300};
        f.view_dir = {0.3f, 0.4f, -0.866f};
        f.ambient = {0.9f, 0.8f, 1};
        f.lights = {{{0.3f, -0.2f, 1, 0}, {0.5f, 0.5f, 0.4f}}, {{20, 10, 5, 1}, {1, 0.9f, 0.8f}}};
        std::vector<float> all, one;
        light_vertices(it, f, all);
        ASSERT_EQ(all.size(), 4 * it.tri_rgba.size());
        for (std::size_t i = 0; i < it.tri_rgba.size(); ++i) {
          DrawItem single = single_of(it, i);
          single.back_face = back;
          single.material = it.material;
          light_vertices(single, f, one);
          for (int q = 0; q < 4; ++q)
            ASSERT_EQ(all[4 * i + q], one[q]) << i << " back " << int(back) << " ortho " << ortho << " e " << e;
        }
      }
}

TEST(LightVertices, KeyFollowsTheEyeOnlyInPerspective) {
  LightFrame a = overhead({0, 0, 1}), b = a;
  b.eye = {1, 2, 3};
  EXPECT_EQ(a.key(), b.key()) << "orthographic: the eye does not count";
  a.ortho = b.ortho = false;
  EXPECT_NE(a.key(), b.key());
  b = a;
  b.lights[0].position[0] = 0.5f;
  EXPECT_NE(a.key(), b.key());
}

}  // namespace
}  // namespace hgqt
