/*
 * Checks the scene triangle set from outside: meshes are added and removed through the functions
 * of gn, and the window's keys are then read back and compared with tables worked out by hand, or
 * with those of a second run. The fixture makes a mesh with its plan patch, adds it, and reads a
 * key as a matrix. Its readings go through hg::getappdata, so changes held while NoUpdates is 1
 * are seen as any other reader would see them. Expected tables count vertices, faces and edges
 * from 1, while rows and columns picked out of a matrix count from 0.
 */
#include "scene/scenetriangles.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/scenewindow_testutil.hpp"

namespace {

using gn::testing::points;

// One object's own mesh, numbered from 1, and the plan patch that stands for it.
struct Shape {
  // tri and tabc name vertices from 1 to the length of X, and vnor needs one row for each row of
  // tri. An empty tabc stands for a mesh without frontier edges.
  rt::Value X, Y, Z, tri, tabc, vnor;
  // Ends up in the tenth column of Indices, by which a removal finds the object's row.
  hg::Handle h = 0;
};

class SceneTriangles : public ::testing::Test {
 protected:
  // Makes a mesh of nv vertices and its patch, but adds nothing to the set. The coordinates start
  // at 0, 10 and 20 on the three axes, so that a key filled from the wrong axis shows.
  Shape shape(std::size_t nv, rt::Value tri, rt::Value tabc, std::vector<double> colour) {
    Shape p;
    std::vector<double> x(nv), y(nv), z(nv);
    for (std::size_t i = 0; i < nv; ++i)
      x[i] = static_cast<double>(i), y[i] = 10.0 + i, z[i] = 20.0 + i;
    p.X = rt::Value::column(x), p.Y = rt::Value::column(y), p.Z = rt::Value::column(z);
    // The normals are sized from tri, so this has to come before tri is moved from.
    p.vnor = rt::Value::matrix(tri.rows(), 3, std::vector<double>(tri.rows() * 3, 0.5));
    p.tri = std::move(tri);
    p.tabc = std::move(tabc);
    // The patch belongs to the window w holds at this moment: a test that replaces w must make its
    // shapes again afterwards.
    p.h = hg::patch(w.ax2);
    // updatetriangles reads the colour from the patch when the object is added, and refuses one
    // that has not three numbers.
    hg::setappdata(p.h, "couleur", rt::Value::row(colour));
    return p;
  }
  void add(const Shape& p) {
    gn::updatetriangles(w.fig, p.h, p.X, p.Y, p.Z, p.tri, p.tabc, p.vnor);
  }
  rt::Matrix key(const char* k) const { return rt::Matrix::from_value(hg::getappdata(w.fig, k)); }
  // The first six columns only, that is the vertex, face and edge ranges; the colour and the patch
  // handle are cut off.
  std::vector<double> indexrow(std::size_t r) const {
    std::vector<double> v = key("Indices").row_values(r);
    v.resize(6);
    return v;
  }

  hg::HeadlessApp app;
  // Has to stand before the shapes below: members are initialised in the order they are declared,
  // and shape() draws its patch in w.ax2.
  gn::testing::SceneWindow w = gn::testing::makescenewindow();
  // A square of 4 vertices, 2 faces and 4 frontier edges; a triangle of 3, 1 and 3.
  Shape square =
      shape(4, points({{1, 2, 3}, {1, 3, 4}}), points({{1, 2}, {2, 3}, {3, 4}, {4, 1}}), {1, 0, 0});
  Shape triangle = shape(3, points({{1, 2, 3}}), points({{1, 2}, {2, 3}, {3, 1}}), {0, 1, 0});
};

TEST_F(SceneTriangles, AddingAppendsRenumberedTablesAndOneIndexRowPerObject) {
  add(square);
  EXPECT_EQ(key("Indices"), rt::Matrix({{1, 4, 1, 2, 1, 4, 1, 0, 0, square.h}}));
  EXPECT_EQ(key("Faces"), rt::Matrix::from_value(square.tri));
  add(triangle);
  // The square took vertices 1-4, faces 1-2 and edges 1-4, so the triangle's ranges begin at 5, 3
  // and 5.
  EXPECT_EQ(key("Indices").row_values(1),
            (std::vector<double>{5, 7, 3, 3, 5, 7, 0, 1, 0, triangle.h}));
  // The triangle's face 1, 2, 3 is shifted by the 4 vertices already there and becomes 5, 6, 7.
  EXPECT_EQ(key("Faces"), rt::Matrix({{1, 2, 3}, {1, 3, 4}, {5, 6, 7}}));
  EXPECT_EQ(key("Frontier").rows_of({4, 5, 6}), rt::Matrix({{5, 6}, {6, 7}, {7, 5}}));
  EXPECT_EQ(key("X").col(0), (std::vector<double>{0, 1, 2, 3, 0, 1, 2}));
  EXPECT_EQ(key("Z").col(0), (std::vector<double>{20, 21, 22, 23, 20, 21, 22}));
  EXPECT_EQ(key("Fnormals").rows, 3u);
}

TEST_F(SceneTriangles, RemovingRenumbersOnlyWhatFollows) {
  struct Case {
    const char* removed;
    std::vector<std::vector<double>> rows;  // columns 1 to 6 of what remains
    rt::Matrix faces;
    rt::Matrix frontier;
  };
  // The set starts as vertices 1-4, 5-7 and 8-11 for the three objects. With the first gone, 4
  // vertices, 2 faces and 4 edges go before the others, so the last object moves to vertices 4-7
  // and its face 8, 9, 10 becomes 4, 5, 6.
  const std::vector<Case> cases{
      {"first",
       {{1, 3, 1, 1, 1, 3}, {4, 7, 2, 3, 4, 7}},
       rt::Matrix({{1, 2, 3}, {4, 5, 6}, {4, 6, 7}}),
       rt::Matrix({{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6}, {6, 7}, {7, 4}})},
      {"middle",
       {{1, 4, 1, 2, 1, 4}, {5, 8, 3, 4, 5, 8}},
       rt::Matrix({{1, 2, 3}, {1, 3, 4}, {5, 6, 7}, {5, 7, 8}}),
       rt::Matrix({{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 8}, {8, 5}})},
      {"last",
       {{1, 4, 1, 2, 1, 4}, {5, 7, 3, 3, 5, 7}},
       rt::Matrix({{1, 2, 3}, {1, 3, 4}, {5, 6, 7}}),
       rt::Matrix({{1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 6}, {6, 7}, {7, 5}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    w = gn::testing::makescenewindow();
    // Only the tables of the fixture's shapes are used again; new patches are needed because the
    // window is new.
    const Shape a = shape(4, square.tri, square.tabc, {1, 0, 0});
    const Shape b = shape(3, triangle.tri, triangle.tabc, {0, 1, 0});
    const Shape d = shape(4, square.tri, square.tabc, {0, 0, 1});
    for (const Shape& p : {a, b, d}) add(p);
    const std::string removed = c.removed;
    gn::updatetriangles(w.fig, removed == "first" ? a.h : removed == "middle" ? b.h : d.h);
    ASSERT_EQ(key("Indices").rows, 2u);
    EXPECT_EQ(indexrow(0), c.rows[0]);
    EXPECT_EQ(indexrow(1), c.rows[1]);
    EXPECT_EQ(key("Faces"), c.faces);
    EXPECT_EQ(key("Frontier"), c.frontier);
    // The last vertex number of the last object is also the length of X, as the ranges follow one
    // another without a gap.
    EXPECT_EQ(key("X").rows, c.rows[1][1]);
    EXPECT_EQ(key("Fnormals").rows, c.faces.rows);
  }
}

TEST_F(SceneTriangles, RemovingSeveralTogetherLeavesWhatRemovingThemOneByOneLeaves) {
  // Picked from five objects 0..4 (4 has no frontier edges); 5 stands for a patch without row.
  const std::vector<std::vector<std::size_t>> cases{
      {0}, {4}, {0, 2}, {1, 3, 4}, {3, 1}, {0, 1, 2, 3, 4}, {2, 5}, {5}};
  // The keys, each object's patch named by its place among the objects made.
  const auto keys = [this](const std::vector<Shape>& shapes) {
    std::vector<rt::Value> out;
    for (const char* k : {"X", "Y", "Z", "Faces", "Fnormals", "Frontier"})
      out.push_back(hg::getappdata(w.fig, k));
    // The two runs make their own patches, so handles are replaced by places in `shapes` before
    // the results are compared.
    rt::Matrix rows = key("Indices");
    for (std::size_t r = 0; r < rows.rows; ++r)
      for (std::size_t i = 0; i < shapes.size(); ++i)
        if (rows(r, 9) == shapes[i].h) rows(r, 9) = static_cast<double>(i);
    out.push_back(rows.to_value());
    return out;
  };
  // The order of the handles does not matter to removetriangles, which goes through the rows of
  // Indices: 3, 1 gives the same as 1, 3. In 1, 3, 4 the last two objects are neighbours, so their
  // vertex rows 11-13 and 14-17, counted from 0, are joined into one span.
  for (const auto& picked : cases) {
    SCOPED_TRACE(::testing::PrintToString(picked));
    std::vector<std::vector<rt::Value>> results;
    for (bool together : {false, true}) {
      w = gn::testing::makescenewindow();
      std::vector<Shape> shapes;
      for (int i = 0; i < 5; ++i) {
        const bool sq = i % 2 == 0;
        shapes.push_back(shape(sq ? 4 : 3, sq ? square.tri : triangle.tri,
                               i == 4 ? rt::Value() : sq ? square.tabc : triangle.tabc,
                               {0.1 * i, 0, 0}));
        add(shapes.back());
      }
      // Has a patch but is never added, so removing it must be passed over.
      shapes.push_back(shape(3, triangle.tri, triangle.tabc, {0, 0, 0}));
      std::vector<hg::Handle> hs;
      for (std::size_t i : picked) hs.push_back(shapes[i].h);
      if (together) {
        gn::removetriangles(w.fig, hs);
      } else {
        for (hg::Handle h : hs) gn::updatetriangles(w.fig, h);
      }
      results.push_back(keys(shapes));
    }
    EXPECT_EQ(results[1], results[0]);
  }
}

TEST_F(SceneTriangles, RemovingTheFirstOfTwoLeavesTheSecondRenumberedFromOne) {
  add(square);
  add(triangle);
  gn::updatetriangles(w.fig, square.h);
  EXPECT_EQ(indexrow(0), (std::vector<double>{1, 3, 1, 1, 1, 3}));
  EXPECT_EQ(key("Faces"), rt::Matrix({{1, 2, 3}}));
  EXPECT_EQ(key("Frontier"), rt::Matrix({{1, 2}, {2, 3}, {3, 1}}));
  // Taking out the last object leaves no row in any table, and keeprows then puts an empty value
  // in place of a table with no rows.
  gn::updatetriangles(w.fig, triangle.h);
  for (const char* k : {"X", "Y", "Z", "Faces", "Fnormals", "Frontier", "Indices"})
    EXPECT_TRUE(hg::getappdata(w.fig, k).isempty()) << k;
}

TEST_F(SceneTriangles, RemovingAnObjectWithoutRowStoresNothing) {
  add(square);
  const rt::Value before = hg::getappdata(w.fig, "Indices");
  gn::updatetriangles(w.fig, triangle.h);
  // Compares where the data stand, not what they hold: removetriangles returns before any change
  // when no row matches.
  EXPECT_EQ(hg::getappdata(w.fig, "Indices").data(), before.data()) << "the key was stored again";
}

TEST_F(SceneTriangles, AnObjectAddedAgainComesLastWithItsColourOfThen) {
  add(square);
  add(triangle);
  gn::updatetriangles(w.fig, square.h);
  hg::setappdata(square.h, "couleur", rt::Value::row({0.2, 0.3, 0.4}));
  add(square);
  EXPECT_EQ(key("Indices").row_values(1),
            (std::vector<double>{4, 7, 2, 3, 4, 7, 0.2, 0.3, 0.4, square.h}));
}

TEST_F(SceneTriangles, AnObjectWithoutFrontierEdgesHasAnEmptyEdgeRange) {
  const Shape bare = shape(3, points({{1, 2, 3}}), rt::Value(), {0, 0, 1});
  add(square);
  add(bare);
  add(triangle);
  // No edges are written as a last number one below the first, here 5 and 4. The triangle added
  // next starts at edge 5 too, so removing the bare object moves its vertices and faces but not
  // its edges.
  EXPECT_EQ(indexrow(1), (std::vector<double>{5, 7, 3, 3, 5, 4}));
  gn::updatetriangles(w.fig, bare.h);
  EXPECT_EQ(indexrow(1), (std::vector<double>{5, 7, 3, 3, 5, 7}));
  EXPECT_EQ(key("Frontier").rows, 7u);
}

TEST_F(SceneTriangles, WhatIsWrittenToTheKeysFromOutsideIsWhatTheNextChangeStartsFrom) {
  add(square);
  // A new model empties the keys; the colour-map command rewrites colours in Indices.
  for (const char* k : {"X", "Y", "Z", "Faces", "Fnormals", "Frontier", "Indices"})
    hg::setappdata(w.fig, k, rt::Value());
  add(triangle);
  EXPECT_EQ(key("Indices"), rt::Matrix({{1, 3, 1, 1, 1, 3, 0, 1, 0, triangle.h}}));
  rt::Matrix ind = key("Indices");
  ind(0, 6) = 0.5;
  hg::setappdata(w.fig, "Indices", ind.to_value());
  add(square);
  EXPECT_EQ(key("Indices")(0, 6), 0.5);
  // A key written while changes are held is written over the set they make.
  hg::setappdata(w.fig, "NoUpdates", 1.0);
  gn::updatetriangles(w.fig, triangle.h);
  // Matches what the held removal leaves, the square alone at vertices 1-4, with only its colour
  // different, so the next addition continues from 5.
  ind = rt::Matrix({{1, 4, 1, 2, 1, 4, 0.25, 0, 0, square.h}});
  hg::setappdata(w.fig, "Indices", ind.to_value());
  add(triangle);
  EXPECT_EQ(key("Indices").col(6), (std::vector<double>{0.25, 0}));
  EXPECT_EQ(key("Faces").rows, 3u);
}

// While the updates are off the changes are held apart from the keys; whoever reads the set,
// by whatever road, reads it as it stands (a forced refresh, a map, an export, a new window).
TEST_F(SceneTriangles, WhileTheUpdatesAreOffEveryReaderSeesTheSetAsItStands) {
  struct Case {
    const char* what;
    std::function<rt::Matrix(const char* k)> read;
  };
  const Case cases[] = {
      {"a key", [&](const char* k) { return key(k); }},
      {"the window's whole record",
       [&](const char* k) { return rt::Matrix::from_value(hg::getappdata(w.fig).field(k)); }},
      {"a key's stamp first",
       [&](const char* k) {
         const std::uint64_t before = hg::appdatastamp(w.fig, k);
         EXPECT_NE(before, 0u);
         return key(k);
       }},
  };
  for (const Case& c : cases) {
    // Drops what the case before left, the square's row included, so that each case starts from an
    // empty set.
    gn::emptytriangles(w.fig);
    hg::setappdata(w.fig, "NoUpdates", 1.0);
    add(square);
    add(triangle);
    EXPECT_EQ(c.read("Indices").rows, 2u) << c.what;
    EXPECT_EQ(c.read("Faces").rows, 3u) << c.what;
    // Changes after a read are held again, and read again as they stand.
    gn::updatetriangles(w.fig, square.h);
    add(square);
    EXPECT_EQ(c.read("Indices").col(9), (std::vector<double>{triangle.h, square.h})) << c.what;
    EXPECT_EQ(c.read("X").rows, 7u) << c.what;
    hg::setappdata(w.fig, "NoUpdates", 0.0);
    gn::updatetriangles(w.fig, triangle.h);
    EXPECT_EQ(c.read("Indices").col(9), std::vector<double>{square.h}) << c.what;
  }
}

// However the updates come back on (the toggle, the end of bulk work, by return or by error),
// what changed while they were off is in the keys, and the flag is what it was.
TEST_F(SceneTriangles, UpdatesBackOnStoreWhatChangedWhileTheyWereOff) {
  auto rows = [&] { return key("Indices").rows; };
  auto flag = [&] { return hg::getappdata(w.fig, "NoUpdates"); };
  gn::setnoupdates(w.fig, 1.0);
  add(square);
  gn::setnoupdates(w.fig, 0.0);
  EXPECT_EQ(rows(), 1u) << "the toggle";
  {
    // The inner scope makes the destructor put the flag back before the checks that follow it.
    const gn::UpdatesHeld held(w.fig);
    EXPECT_EQ(flag(), rt::Value(1.0));
    add(triangle);
  }
  EXPECT_EQ(flag(), rt::Value(0.0));
  EXPECT_EQ(rows(), 2u) << "the end of bulk work";
  try {
    const gn::UpdatesHeld held(w.fig);
    gn::updatetriangles(w.fig, square.h);
    // The guard is destroyed while this error is on its way, so it goes through putbacknoupdates,
    // which lets no second exception out.
    throw rt::RuntimeError("failed");
  } catch (const rt::RuntimeError&) {
  }
  EXPECT_EQ(flag(), rt::Value(0.0));
  EXPECT_EQ(key("Indices").col(9), std::vector<double>{triangle.h}) << "bulk work that failed";
  // Bulk work while the updates are off leaves them off and the keys as they were.
  gn::setnoupdates(w.fig, 1.0);
  {
    // The flag saved here is 1, so the end of the scope stores nothing and the square stays held
    // until the updates are turned on below.
    const gn::UpdatesHeld held(w.fig);
    add(square);
  }
  EXPECT_EQ(flag(), rt::Value(1.0));
  gn::setnoupdates(w.fig, 0.0);
  EXPECT_EQ(rows(), 2u);
}

TEST_F(SceneTriangles, AMeshThatDoesNotFitItsVerticesChangesNothing) {
  add(square);
  struct Case {
    const char* what;
    rt::Value tri, tabc, vnor;
  };
  // One normal for the one face, so that in the cases using it the fault named is what raises.
  const rt::Value n1 = rt::Value::row({0, 0, 1});
  const std::vector<Case> cases{
      {"face past the vertices", points({{1, 2, 4}}), rt::Value(), n1},
      {"face number 0", points({{0, 1, 2}}), rt::Value(), n1},
      {"fractional face number", points({{1, 2, 2.5}}), rt::Value(), n1},
      {"edge past the vertices", points({{1, 2, 3}}), points({{3, 4}}), n1},
      {"two columns of faces", points({{1, 2}}), rt::Value(), n1},
      {"normals missing", points({{1, 2, 3}}), rt::Value(), rt::Value()},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(gn::updatetriangles(w.fig, triangle.h, triangle.X, triangle.Y, triangle.Z, c.tri,
                                     c.tabc, c.vnor),
                 rt::RuntimeError)
        << c.what;
    EXPECT_EQ(key("Indices").rows, 1u) << c.what;
    EXPECT_EQ(key("X").rows, 4u) << c.what;
  }
}

}  // namespace
