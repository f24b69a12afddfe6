// The STL window's model edits: deletion with every table rebuilt, normals and vertex order
// reversed or recomputed, domains united, the selection exported; the normals display and
// the triangle properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/format.hpp"
#include "stlimport/stlconvert.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stltools_testutil.hpp"
#include "ui/filechoosers.hpp"
#include "ui/filechoosers_testutil.hpp"

namespace {

namespace fs = std::filesystem;
using rt::Value;

// Adds two helpers to the window fixture: one picks faces by position, so the tests do not depend
// on face numbering, the other compares table sizes after an edit.
struct StlEdits : gn::testing::StlToolsTest {
  // The faces (1-based) whose centroid lies between x0 and x1.
  std::vector<double> facesbetween(hg::Handle fig, double x0, double x1) {
    std::vector<double> f;
    for (std::size_t k = 1; k <= matrix(fig, "faces").rows; ++k) {
      const double x = centroid(fig, k)[0];
      // Both bounds are exclusive. In a strip of unit squares the limits 1 and 2 pick the two
      // triangles of the second square, whose centroids lie at a third and two thirds of its
      // width.
      if (x > x0 && x < x1) f.push_back(double(k));
    }
    return f;
  }
  // Checks that every per-face and per-vertex table has the model's size.
  void expectAligned(hg::Handle fig) {
    // Faces and vertices are the reference; the other tables must follow their row counts, or an
    // edit has forgotten one of them.
    const std::size_t nf = matrix(fig, "faces").rows, nv = matrix(fig, "vertices").rows;
    for (const char* k : {"normals", "adja"}) EXPECT_EQ(matrix(fig, k).rows, nf) << k;
    for (const char* k : {"tarea", "aratio", "lmin", "lmax", "Indice_cluster"})
      EXPECT_EQ(list(fig, k).size(), nf) << k;
    for (const char* k : {"vnormals"}) EXPECT_EQ(matrix(fig, k).rows, nv) << k;
    EXPECT_EQ(list(fig, "DistanceDC").size(), nv);
    const double nbdom = hg::getappdata(fig, "nbdom").scalar();
    // The per-face and per-domain tables are filled only when there is more than one domain; a
    // single domain leaves them empty.
    if (nbdom > 1) {
      EXPECT_EQ(list(fig, "Indice_dom").size(), nf);
      EXPECT_EQ(matrix(fig, "Color_dom").rows, nf);
      EXPECT_EQ(list(fig, "Area_dom").size(), nbdom);
      EXPECT_EQ(list(fig, "Alpha_dom").size(), nbdom);
    }
    // The flags have one entry per domain even when there is only one, so this check stays outside
    // the condition above.
    EXPECT_EQ(list(fig, "selected_domains").size(), nbdom);
    EXPECT_EQ(list(fig, "selected_clusters").size(), hg::getappdata(fig, "nbclu").scalar());
    // The drawn surface is checked too, since it keeps its own copy of the faces and could lag
    // behind the record.
    EXPECT_EQ(hg::get(child(fig, "model"), "Faces").rows(), nf);
  }
};

// Follows one union through numbers, areas, flags and colours, then tries the cases in which
// nothing may change: no tool, every domain selected, none selected.
TEST_F(StlEdits, UnitingDomainsTwoAndFiveOfSixLeavesFive) {
  // Six separate tetrahedra of four faces give 24 faces, and domain d owns faces 4d-3 to 4d.
  const hg::Handle fig = open("six", gn::testing::stltetrahedra(6));
  ASSERT_TRUE(hg::ishandle(fig));
  ASSERT_EQ(hg::getappdata(fig, "nbdom").scalar(), 6);
  const std::vector<double> area0 = list(fig, "Area_dom");
  const rt::Matrix colour0 = matrix(fig, "Color_dom");
  // Without the domain tool nothing happens.
  gn::UnionDomains(fig);
  EXPECT_EQ(hg::getappdata(fig, "nbdom").scalar(), 6);
  gn::StartFunction(fig, "select_domain");
  // Sets the flags directly in place of clicks on the model; entries 2 and 5 are the ones to
  // unite.
  hg::setappdata(fig, "selected_domains", Value::column({0, 1, 0, 0, 1, 0}));
  app.click(child(fig, "union_domains"));
  EXPECT_EQ(hg::getappdata(fig, "nbdom").scalar(), 5);
  const std::vector<double> dom = list(fig, "Indice_dom");
  // Domain 2 holds old domains 2 and 5 (faces 5-8 and 17-20); 3, 4, 6 became 3, 4, 5.
  for (std::size_t f = 0; f < 24; ++f) {
    // Integer division gives the old domain of a 0-based face: 16 to 19 divided by 4 is 4, plus 1
    // makes domain 5.
    const double old = double(f / 4 + 1);
    const double expected = old == 5 ? 2 : old == 6 ? 5 : old;
    EXPECT_EQ(dom[f], expected) << f;
  }
  // Position 1 is domain 2, which must carry its own area plus that of the absorbed domain 5.
  EXPECT_DOUBLE_EQ(list(fig, "Area_dom")[1], area0[1] + area0[4]);
  EXPECT_EQ(list(fig, "Area_dom").size(), 5u);
  // The flag of the absorbed domain is gone while domain 2 stays selected.
  EXPECT_EQ(list(fig, "selected_domains"), (std::vector<double>{0, 1, 0, 0, 0}));
  // Row 17 is a face of old domain 5 and row 4 the first face of domain 2, so the absorbed faces
  // must have taken on the colour of domain 2.
  EXPECT_EQ(matrix(fig, "Color_dom").row_values(17), colour0.row_values(4));
  // Every domain selected: nothing to unite.
  hg::setappdata(fig, "selected_domains", Value::column(std::vector<double>(5, 1)));
  gn::UnionDomains(fig);
  EXPECT_EQ(hg::getappdata(fig, "nbdom").scalar(), 5);
  // No domain selected: nothing either.
  hg::setappdata(fig, "selected_domains", Value::column(std::vector<double>(5, 0)));
  gn::UnionDomains(fig);
  EXPECT_EQ(hg::getappdata(fig, "nbdom").scalar(), 5);
}

// Deletes in two rounds: the first cuts the strip into two pieces, the second leaves a single
// piece, so the tables are seen both growing and emptying.
TEST_F(StlEdits, DeletingABandSplitsTheDomainAndRebuildsEveryTable) {
  const hg::Handle fig = open("strip", gn::testing::stlstrip(3));
  ASSERT_TRUE(hg::ishandle(fig));
  ASSERT_EQ(hg::getappdata(fig, "nbdom").scalar(), 1);
  // Three squares in a row share their upright edges, so there are four pairs of corners.
  ASSERT_EQ(matrix(fig, "vertices").rows, 8u);
  hg::setappdata(
      fig, "selected_clusters",
      Value::column(std::vector<double>(std::size_t(hg::getappdata(fig, "nbclu").scalar()), 1)));
  // The Delete key's form: no question.
  gn::DeleteSelectionSTL(fig, facesbetween(fig, 1, 2));
  // Six triangles less the two of the middle square.
  EXPECT_EQ(matrix(fig, "faces").rows, 4u);
  // The outer squares no longer touch, so the one domain has become two.
  EXPECT_EQ(hg::getappdata(fig, "nbdom").scalar(), 2);
  EXPECT_EQ(list(fig, "Alpha_dom"), (std::vector<double>{1, 1}));
  // All flags were set before the deletion, so zeros here prove that the list was restarted and
  // not merely filtered.
  for (double f : list(fig, "selected_clusters")) EXPECT_EQ(f, 0);
  expectAligned(fig);
  // The corners of the middle square also belong to its neighbours, so all eight vertices stay and
  // the length remains 3.
  EXPECT_EQ(info(fig), " 4 triangles. 8 unique vertices. Size: 3.0 (dx) 1.0 (dy) 0.0 (dz)");

  // Deleting the last square drops its two free vertices and leaves one domain: the domain
  // tables empty, domain colouring falls back to one colour, the domain tool stops.
  hg::setappdata(fig, "face_type", Value(2.0));
  // Starts the domain tool so that the deletion, which leaves one domain, has a tool to stop.
  gn::StartFunction(fig, "select_domain");
  ASSERT_EQ(hg::getappdata(fig, "current_function").str(), "select_domain");
  gn::DeleteSelectionSTL(fig, facesbetween(fig, 2, 3));
  // The remaining squares share no corner after the first cut, so removing one takes its four
  // vertices with it: 8 - 4.
  EXPECT_EQ(matrix(fig, "vertices").rows, 4u);
  EXPECT_EQ(hg::getappdata(fig, "nbdom").scalar(), 1);
  EXPECT_TRUE(hg::getappdata(fig, "Indice_dom").isempty());
  EXPECT_TRUE(hg::getappdata(fig, "Alpha_dom").isempty());
  // It was set to 2 before the deletion, so 1 shows the fallback for a single domain.
  EXPECT_EQ(hg::getappdata(fig, "face_type").scalar(), 1);
  EXPECT_TRUE(hg::getappdata(fig, "current_function").str().empty());
  expectAligned(fig);
  const rt::Matrix F = matrix(fig, "faces");
  // The highest vertex number equals the vertex count, so the faces were renumbered after the
  // unused vertices went.
  EXPECT_EQ(*std::max_element(F.data.begin(), F.data.end()), 4);
}

// Covers the refusal of a full deletion, then the button with the answer No and with Yes.
TEST_F(StlEdits, DeletingEveryFaceIsRefusedAndTheButtonAsksFirst) {
  const hg::Handle fig = open("strip", gn::testing::stlstrip(2));
  ASSERT_TRUE(hg::ishandle(fig));
  std::string message;
  // The refusal waits in a modal dialog, so its text has to be read and the dialog closed from
  // within the wait.
  app.whenWaiting([&] {
    // The local string hides the fixture's method of the same name, hence the qualified call.
    message = gn::testing::StlToolsTest::message();
    app.key(hg::gcf(), 13);
  });
  gn::DeleteSelectionSTL(fig, {1, 2, 3, 4});
  EXPECT_EQ(message, "Delete all triangles is not allowed.");
  EXPECT_EQ(matrix(fig, "faces").rows, 4u);

  // The tool-bar button on a marked triangle: the question with its count; No keeps it.
  hg::Handle preview = NAN;
  // The second button is No and the first Yes. No comes first, so the two rounds together remove
  // only one triangle.
  for (const char* answer : {"Btn2", "Btn1"}) {
    hg::setappdata(fig, "face_type", Value(1.0));
    // Puts a marker by hand in place of a double click; its UserData names face 3 as the
    // selection.
    hg::patch(axes(fig), {{"Tag", "temp"}, {"UserData", 3.0}});
    app.whenWaiting([&, answer] {
      // While the question is open the red preview is the newest object in the axes. Its handle is
      // kept to check afterwards that it has gone.
      preview = hg::newest_child(axes(fig));
      EXPECT_EQ(hg::get(preview, "FaceColor"), Value::row({1, 0, 0}));
      EXPECT_EQ(hg::get_string(hg::gcf(), "Name"), "Delete selection");
      app.click(app.byTag(answer));
    });
    app.click(child(fig, "delete_triangles"));
    EXPECT_FALSE(hg::ishandle(preview));
  }
  // One face fewer than the four at the start: the round answered No must not have deleted
  // anything.
  EXPECT_EQ(matrix(fig, "faces").rows, 3u);
  EXPECT_FALSE(hg::ishandle(child(axes(fig), "temp"))) << "the marker went with its triangle";
  // Errors the application collected while the callbacks ran would otherwise pass unnoticed.
  for (const std::string& e : app.takeErrors()) ADD_FAILURE() << e;
}

// Both reversals are their own inverse, so two clicks must give back exactly the values saved at
// the start.
TEST_F(StlEdits, ReversingTwiceGivesBackTheModel) {
  const hg::Handle fig = open("two", gn::testing::stltetrahedra(2));
  ASSERT_TRUE(hg::ishandle(fig));
  const Value faces = hg::getappdata(fig, "faces"), normals = hg::getappdata(fig, "normals"),
              vnormals = hg::getappdata(fig, "vnormals"), tabc = hg::getappdata(fig, "tabc"),
              ncluster = hg::getappdata(fig, "Normal_cluster");
  // Shows the normals first so that the flip has an outdated display to remove.
  gn::DisplayNormals(fig);
  ASSERT_TRUE(hg::ishandle(child(axes(fig), "Normals")));
  app.click(child(fig, "flip_normals"));
  EXPECT_FALSE(hg::ishandle(child(axes(fig), "Normals"))) << "the display is out of date";
  const rt::Matrix n1 = matrix(fig, "normals"), n0 = rt::Matrix::from_value(normals);
  // Changing the sign of a floating-point number is exact, so the comparison needs no tolerance.
  for (std::size_t i = 0; i < n0.numel(); ++i) EXPECT_EQ(n1[i], -n0[i]);
  app.click(child(fig, "flip_normals"));
  EXPECT_EQ(hg::getappdata(fig, "normals"), normals);
  EXPECT_EQ(hg::getappdata(fig, "vnormals"), vnormals);
  // Holds only when each cluster is turned once per click, however many of its faces were flipped.
  EXPECT_EQ(hg::getappdata(fig, "Normal_cluster"), ncluster);

  app.click(child(fig, "change_triangle_order"));
  const rt::Matrix f1 = matrix(fig, "faces"), f0 = rt::Matrix::from_value(faces);
  // The first and third corners change places; the middle one is not involved.
  EXPECT_EQ(f1(0, 0), f0(0, 2));
  EXPECT_EQ(f1(0, 2), f0(0, 0));
  EXPECT_EQ(hg::getappdata(fig, "tabc"), tabc) << "the same edges";
  app.click(child(fig, "change_triangle_order"));
  EXPECT_EQ(hg::getappdata(fig, "faces"), faces);
  // The surface shows every face reversed, as before.
  const rt::Matrix shown = rt::Matrix::from_value(hg::get(child(fig, "model"), "XData"));
  // The first corner drawn is the third corner stored, and the vertex number is reduced by 1 to
  // reach its row.
  EXPECT_EQ(shown(0, 0), matrix(fig, "vertices")(static_cast<std::size_t>(f0(0, 2)) - 1, 0));
}

// Turns face and cluster normals the wrong way by hand; the recomputation must then take the
// direction from the vertex order alone.
TEST_F(StlEdits, RecomputedNormalsFollowTheVertexOrderAndTheClusters) {
  const hg::Handle fig = open("strip", gn::testing::stlstrip(2));
  ASSERT_TRUE(hg::ishandle(fig));
  // Stored against the vertex order, clusters likewise.
  rt::Matrix n = matrix(fig, "normals");
  for (double& v : n.data) v = -v;
  hg::setappdata(fig, "normals", n.to_value());
  rt::Matrix N = matrix(fig, "Normal_cluster");
  for (double& v : N.data) v = -v;
  hg::setappdata(fig, "Normal_cluster", N.to_value());
  // Called without a list and with nothing marked, so every face is recomputed.
  gn::ComputeNormalsSTL(fig);
  const rt::Matrix r = matrix(fig, "normals");
  // The strip lies flat, so each unit normal must point straight along +z.
  for (std::size_t f = 0; f < r.rows; ++f) EXPECT_DOUBLE_EQ(r(f, 2), 1) << f;
  // Only the sign matters here: the reversed cluster normals must have been replaced along with
  // the face normals.
  for (std::size_t c = 0; c < matrix(fig, "Normal_cluster").rows; ++c)
    EXPECT_GT(matrix(fig, "Normal_cluster")(c, 2), 0) << c;
}

// Exports once with a marked triangle and once without a selection, then reads both files back.
TEST_F(StlEdits, ExportWritesTheSelectionAsABinaryStl) {
  const hg::Handle fig = open("strip", gn::testing::stlstrip(2));
  ASSERT_TRUE(hg::ishandle(fig));
  std::vector<std::string> starts;
  int n = 0;
  // The third hook takes the place of the save dialog, records the folder it was offered and
  // answers with a name in the test folder.
  gn::set_file_dialog_hooks(
      {{}, {}, [&](const Value& filter, const std::string& title, const std::string& start) {
         starts.push_back(start);
         EXPECT_EQ(title, "Select STL output");
         // The first answer has no extension and the second has one, so both ways of naming the
         // file are tried.
         return gn::testing::savedas(filter, dir.string(), n++ == 0 ? "one" : "all.stl");
       }});
  // A marked triangle: one facet, ".stl" added to the name in the save dialog.
  hg::patch(axes(fig), {{"Tag", "temp"}, {"UserData", 2.0}});
  app.click(child(fig, "export"));
  // A selection tool with no flag set: every face.
  gn::StartFunction(fig, "select_cluster");
  // No cluster flag is set, so the selection is empty and the export turns to the whole model.
  gn::ExportSTL(fig);
  // The hook refers to local variables of this test, so it must be removed before they go out of
  // scope.
  gn::set_file_dialog_hooks({});
  ASSERT_EQ(starts.size(), 2u);
  // The dialog has to open in the folder of the model, not in the working folder.
  EXPECT_EQ(starts[0], dir.string());
  const gn::StlModel one = gn::stlconvert((dir / "one.stl").string());
  ASSERT_EQ(one.faces.rows, 1u);
  double zmax = 0;
  for (std::size_t i = 0; i < one.vertices.rows; ++i)
    zmax = std::max(zmax, std::abs(one.vertices(i, 2)));
  EXPECT_EQ(zmax, 0);
  // Only the corners of the exported facet come back, not the six vertices of the strip.
  EXPECT_EQ(one.vertices.rows, 3u);
  const gn::StlModel all = gn::stlconvert((dir / "all.stl").string());
  EXPECT_EQ(all.faces.rows, 4u);
}

// Checks the text alone, without a window.
TEST(StlTriangleMessage, ReadsNumberNodesNormalAndArea) {
  // The second case covers rounding to two decimals, 1.23456 to 1.23 and 0.57735 to 0.58; the
  // first shows that trailing zeros are dropped, as in 0.5.
  const struct {
    double face;
    std::vector<double> nodes, normal;
    double area;
    const char* text;
  } cases[] = {
      {12,
       {7, 8, 9},
       {0, 0, 1},
       0.5,
       "triangle n\u00b012  -  nodes: 7 8 9  -  normal: [0 0 1]  -  area: 0.5"},
      {3,
       {1, 2, 4},
       {0.577, -0.5774, 0.57735},
       1.23456,
       "triangle n\u00b03  -  nodes: 1 2 4  -  normal: [0.58 -0.58 0.58]  -  area: 1.23"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gn::trianglemessage(c.face, c.nodes, c.normal, c.area), c.text);
}

// Goes from marking a face to removing the mark, then switches the normals display on and off.
TEST_F(StlEdits, ADoubleClickMarksTheTriangleAndTheNormalsToggle) {
  const hg::Handle fig = open("strip", gn::testing::stlstrip(2));
  ASSERT_TRUE(hg::ishandle(fig));
  doubleClickFace(fig, 3, "normal");
  const rt::Matrix F = matrix(fig, "faces");
  // Face 3 is row 2 of the table; its area is half a unit square.
  const std::string expected =
      rt::sprintf("triangle n\u00b03  -  nodes: %i %i %i  -  normal: [0 0 1]  -  area: 0.5",
                  {Value(F(2, 0)), Value(F(2, 1)), Value(F(2, 2))});
  EXPECT_EQ(info(fig), expected);
  std::vector<hg::Handle> temp = hg::findall(axes(fig), {{"Tag", Value("temp")}});
  EXPECT_EQ(temp.size(), 6u) << "triangle, three vertex dots, centroid, normal";
  // The marker itself is the selection, so the list holds just the marked face.
  EXPECT_EQ(gn::ListSelectionSTL(fig), std::vector<double>{3});
  // Vertex dots in the axis colours, in the face's order.
  std::vector<Value> dots;
  // The marker size tells the three vertex dots from the other marker objects with the same tag.
  for (hg::Handle h : temp)
    if (hg::type_of(h) == "line" && hg::get(h, "MarkerSize") == Value(14.0))
      dots.push_back(hg::get(h, "MarkerEdgeColor"));
  ASSERT_EQ(dots.size(), 3u);
  // A double click beside the model removes the marker.
  const hg::Handle ax = axes(fig);
  app.pressAt(ax, 50, 50, 0);
  app.releaseAt(ax, 50, 50, 0);
  // The single click before has left the pointer position in the figure; reusing it puts the
  // double click on the same empty spot.
  const std::vector<double> p = hg::get(fig, "CurrentPoint").to_doubles();
  hg::press(fig, hg::PointerEvent(p[0], p[1], hg::Button::Left, {}, 2));
  hg::release(fig, hg::PointerEvent(p[0], p[1], hg::Button::Left, {}, 2));
  EXPECT_TRUE(hg::findall(ax, {{"Tag", Value("temp")}}).empty());
  EXPECT_EQ(info(fig), " ... ");
  // With the marker gone the selection falls back to all four faces.
  EXPECT_EQ(gn::ListSelectionSTL(fig).size(), 4u);

  // "n" twice: the normals, two objects for all faces, then none.
  gn::DisplayNormals(fig);
  const std::vector<hg::Handle> normals = hg::findall(ax, {{"Tag", Value("Normals")}});
  ASSERT_EQ(normals.size(), 2u);
  // Four faces with three entries each; the NaN breaks the line between one normal and the next.
  EXPECT_EQ(hg::get(normals.back(), "XData").numel(), 12u) << "start, end, NaN per face";
  gn::DisplayNormals(fig);
  EXPECT_TRUE(hg::findall(ax, {{"Tag", Value("Normals")}}).empty());
}

}  // namespace
