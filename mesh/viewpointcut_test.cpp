#include "mesh/viewpointcut.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>

#include "platform/runtime/errors.hpp"

namespace {

using rt::Matrix;

// Object rows of the scene triangle set: face range in columns 3-4, colour in 7-9.
Matrix object_rows(std::initializer_list<std::array<double, 5>> rows) {
  Matrix m(rows.size(), 9, 0.0);
  std::size_t r = 0;
  for (const auto& x : rows) {
    m(r, 2) = x[0];
    m(r, 3) = x[1];
    m(r, 6) = x[2];
    m(r, 7) = x[3];
    m(r, 8) = x[4];
    ++r;
  }
  return m;
}

struct Scene {
  std::vector<double> X, Y, Z;
  Matrix faces, normals;
};

// Face 1 above everything, face 2 with two corners below z = 1, face 3 with one corner below.
Scene three_faces() {
  return {{0, 1, 0, 0, 1, 0, 0, 1, 0},
          {0, 0, 1, 0, 0, 1, 0, 0, 1},
          {5, 5, 6, 0, 0, 2, 0, 2, 2},
          Matrix({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}),
          Matrix({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}})};
}

TEST(ViewpointCut, SplitsCrossingFacesAndKeepsColoursAndNormals) {
  const Scene s = three_faces();
  const gn::CutMesh c = gn::cutmesh({7, 7, 1}, s.X, s.Y, s.Z, s.faces, s.normals,
                                    object_rows({{1, 1, 1, 0, 0}, {2, 3, 0, 1, 0}}));
  // Crossing edges in table order: 4-6, 5-6 (face 2), 7-8, 7-9 (face 3): points 10 to 13.
  ASSERT_EQ(c.X.size(), 13u);
  EXPECT_NEAR(c.Z[9], 1, 1e-9);
  EXPECT_NEAR(c.Y[9], 0.5, 1e-9);  // halfway up edge 4-6
  EXPECT_EQ(c.Faces, Matrix({{1, 2, 3}, {6, 10, 11}, {8, 12, 9}, {9, 12, 13}}));
  EXPECT_EQ(c.Fnormals, Matrix({{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(c.FaceColors, Matrix({{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
}

// A cut written over the tables of a cut before (larger or smaller) gives the same tables,
// in that cut's storage where it has room.
TEST(ViewpointCut, ACutWrittenOverAnotherGivesTheSameTables) {
  const Scene s = three_faces();
  const Matrix rows = object_rows({{1, 1, 1, 0, 0}, {2, 3, 0, 1, 0}});
  const gn::CutMesh fresh = gn::cutmesh({7, 7, 1}, s.X, s.Y, s.Z, s.faces, s.normals, rows);
  for (const double h : {-1.0, 1.0, 1.5}) {
    gn::CutMesh spare = gn::cutmesh({7, 7, h}, s.X, s.Y, s.Z, s.faces, s.normals, rows);
    spare.Faces.data.reserve(64);
    const double* at = spare.Faces.data.data();
    const gn::CutMesh over =
        gn::cutmesh({7, 7, 1}, s.X, s.Y, s.Z, s.faces, s.normals, rows, std::move(spare));
    EXPECT_EQ(over.Faces, fresh.Faces) << h;
    EXPECT_EQ(over.Fnormals, fresh.Fnormals) << h;
    EXPECT_EQ(over.FaceColors, fresh.FaceColors) << h;
    EXPECT_EQ(over.Faces.data.data(), at) << h;
  }
}

TEST(ViewpointCut, WhollyAboveOrBelowAndOneColourRow) {
  const Scene s = three_faces();
  const gn::CutMesh above =
      gn::cutmesh({0, 0, -1}, s.X, s.Y, s.Z, s.faces, s.normals, Matrix({{0.5, 0.5, 0.5}}));
  EXPECT_EQ(above.Faces, s.faces);
  EXPECT_EQ(above.X, s.X);
  EXPECT_EQ(above.FaceColors, Matrix(3, 3, 0.5));
  const gn::CutMesh below =
      gn::cutmesh({0, 0, 10}, s.X, s.Y, s.Z, s.faces, s.normals, Matrix({{0.5, 0.5, 0.5}}));
  EXPECT_EQ(below.Faces.rows, 0u);
  EXPECT_EQ(below.Fnormals.rows, 0u);
  EXPECT_EQ(below.FaceColors.rows, 0u);
  EXPECT_EQ(below.Z, s.Z);
  // Without colour rows no colours are made.
  EXPECT_TRUE(
      gn::cutmesh({0, 0, 1}, s.X, s.Y, s.Z, s.faces, s.normals, Matrix()).FaceColors.empty());
}

TEST(ViewpointCut, VertexAtViewHeightCountsBelow) {
  // Corner 1 at exactly the view point's height: the plane is 1e-10 higher, so face 1 loses
  // that corner and splits into two triangles.
  const gn::CutMesh c = gn::cutmesh({0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {1, 2, 2}, Matrix({{1, 2, 3}}),
                                    Matrix({{0, 0, 1}}), Matrix({{1, 1, 1}}));
  EXPECT_EQ(c.Faces, Matrix({{2, 4, 3}, {3, 4, 5}}));
  EXPECT_NEAR(c.Z[3], 1 + 1e-10, 1e-15);
}

TEST(ViewpointCut, VertexExactlyOnTheCutPlaneIsCutNotFaulted) {
  // Heights -1, zobs, 1: one corner below, one on the plane, one above; a single crossing
  // edge. The face keeps its orientation with the corner below moved onto the plane.
  const double zobs = 0 + gn::param_epsilonzviewpoint();
  const gn::CutMesh c = gn::cutmesh({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, zobs, 1},
                                    Matrix({{1, 2, 3}}), Matrix({{0, 0, 1}}), Matrix({{1, 1, 1}}));
  EXPECT_EQ(c.Faces, Matrix({{4, 2, 3}}));
  ASSERT_EQ(c.Z.size(), 4u);
  EXPECT_NEAR(c.Z[3], zobs, 1e-15);
  EXPECT_DOUBLE_EQ(c.Y[3], (zobs + 1) / 2);
}

TEST(ViewpointCut, ObjectRowsThatDoNotCoverTheFacesAreRefused) {
  const Scene s = three_faces();
  EXPECT_THROW(
      gn::cutmesh({0, 0, 1}, s.X, s.Y, s.Z, s.faces, s.normals, object_rows({{1, 2, 1, 0, 0}})),
      rt::RuntimeError);
  EXPECT_THROW(gn::cutmesh({0, 0, 1}, s.X, s.Y, s.Z, s.faces, s.normals, Matrix(1, 5, 1.0)),
               rt::RuntimeError);
  EXPECT_THROW(gn::cutmesh({0, 0, 1}, s.X, s.Y, s.Z, s.faces, Matrix({{0, 0, 1}}), Matrix()),
               rt::RuntimeError);
}

TEST(ViewpointCut, Parameters) {
  EXPECT_EQ(gn::param_epsilonzviewpoint(), 1e-10);
  EXPECT_EQ(gn::param_projectionaxeszmin().zmin, -1000);
  EXPECT_EQ(gn::param_projectionaxeszmin().zmax, 1000);
}


using Point = std::array<double, 3>;

double area(const Point& a, const Point& b, const Point& c) {
  const Point u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const Point n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
}

// The area of a triangle at and above height h, the triangle clipped alone.
double areaabove(const std::array<Point, 3>& t, double h) {
  std::vector<Point> kept;
  for (std::size_t i = 0; i < 3; ++i) {
    const Point& a = t[i];
    const Point& b = t[(i + 1) % 3];
    if (a[2] >= h) kept.push_back(a);
    if ((a[2] - h) * (b[2] - h) < 0) {
      const double s = (h - a[2]) / (b[2] - a[2]);
      kept.push_back({a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), h});
    }
  }
  double sum = 0;
  for (std::size_t i = 1; i + 1 < kept.size(); ++i) sum += area(kept[0], kept[i], kept[i + 1]);
  return sum;
}

// Meshes of a grid of shared corners at random heights, some exactly at the cut, some faces
// given twice (an edge of more than two faces): each face's part above the cut, as the cut of
// the whole mesh gives it (found by its own colour), is the face clipped alone.
TEST(ViewpointCut, EachFaceKeepsItsPartAboveAsIfClippedAlone) {
  std::mt19937 random(6);
  const double h = 1.5;
  for (int trial = 0; trial < 20; ++trial) {
    const std::size_t n = 12;
    Scene s;
    for (std::size_t i = 0; i < n * n; ++i) {
      s.X.push_back(double(i % n) + 0.1 * double(random() % 5));
      s.Y.push_back(double(i / n));
      s.Z.push_back(std::array{0.0, 1.0, 1.5, 2.0, 3.0}[random() % 5]);
    }
    std::vector<std::array<double, 3>> faces;
    for (std::size_t r = 0; r + 1 < n; ++r)
      for (std::size_t c = 0; c + 1 < n; ++c) {
        const double v = double(r * n + c + 1);
        faces.push_back({v, v + 1, v + double(n) + 1});
        faces.push_back({v, v + double(n) + 1, v + double(n)});
        if (random() % 7 == 0) faces.push_back({v + 1, v, v + double(n) + 1});
      }
    s.faces = Matrix(faces.size(), 3);
    s.normals = Matrix(faces.size(), 3, 0.0);
    Matrix rows(faces.size(), 9, 0.0);
    for (std::size_t f = 0; f < faces.size(); ++f) {
      for (std::size_t c = 0; c < 3; ++c) s.faces(f, c) = faces[f][c];
      s.normals(f, 2) = 1;
      rows(f, 2) = rows(f, 3) = double(f + 1);
      rows(f, 6) = double(f + 1);  // the face's own colour: its number
    }
    const gn::CutMesh cut = gn::cutmesh({0, 0, h}, s.X, s.Y, s.Z, s.faces, s.normals, rows);
    const auto corner = [&](const std::vector<double>& X, const std::vector<double>& Y,
                            const std::vector<double>& Z, double k) {
      const auto i = static_cast<std::size_t>(k) - 1;
      return Point{X[i], Y[i], Z[i]};
    };
    std::map<std::size_t, double> got;
    for (std::size_t f = 0; f < cut.Faces.rows; ++f) {
      std::array<Point, 3> t;
      for (std::size_t c = 0; c < 3; ++c) {
        t[c] = corner(cut.X, cut.Y, cut.Z, cut.Faces(f, c));
        EXPECT_GE(t[c][2], h - 1e-12) << "trial " << trial << ": a corner below the cut";
      }
      got[static_cast<std::size_t>(cut.FaceColors(f, 0))] += area(t[0], t[1], t[2]);
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
      std::array<Point, 3> t;
      for (std::size_t c = 0; c < 3; ++c) t[c] = corner(s.X, s.Y, s.Z, faces[f][c]);
      EXPECT_NEAR(got[f + 1], areaabove(t, h + 1e-10), 1e-9) << "trial " << trial << " face " << f;
    }
  }
}

}  // namespace
