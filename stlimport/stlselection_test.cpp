// Selection of domains and clusters by double clicks, the selection the edits act on, hiding
// by domain, the tool framework and the tool-bar commands of the STL window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/format.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stltools_testutil.hpp"

namespace {

using rt::Value;

struct StlSelection : gn::testing::StlToolsTest {};

TEST(StlSelectionFlag, TransitionTable) {
  const struct {
    double before;
    const char* type;
    double after;
  } cases[] = {{0, "normal", 1}, {0, "alt", 0},   {0, "extend", 1}, {0, "open", 1},
               {1, "normal", 0}, {1, "alt", 2},   {1, "extend", 2}, {2, "normal", 0},
               {2, "alt", 1},    {2, "extend", 1}};
  for (const auto& c : cases)
    EXPECT_EQ(gn::selectionflag(c.before, c.type), c.after) << c.before << " " << c.type;
}

TEST_F(StlSelection, DoubleClicksWalkTheDomainFlagsAndMarkedDomainsAreTheSelection) {
  const hg::Handle fig = open("three", gn::testing::stltetrahedra(3));
  ASSERT_TRUE(hg::ishandle(fig));
  gn::StartFunction(fig, "select_domain");
  EXPECT_EQ(hg::getappdata(fig, "current_function").str(), "select_domain");
  EXPECT_EQ(hg::get_string(child(fig, "select_domain"), "State"), "on");
  EXPECT_EQ(info(fig), " Double-click on model to select/unselect domains");
  EXPECT_TRUE(gn::ListSelectionSTL(fig).empty()) << "no flag set";

  // Face 5 lies in domain 2 (faces 5 to 8).
  doubleClickFace(fig, 5, "normal");
  EXPECT_EQ(list(fig, "selected_domains"), (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(info(fig).rfind(" Domain n\u00b02 selected; 4 triangles; smallest triangle area: 100;"
                            " domain area: ",
                            0),
            0u)
      << info(fig);
  EXPECT_EQ(gn::ListSelectionSTL(fig), (std::vector<double>{5, 6, 7, 8}));
  doubleClickFace(fig, 1, "normal");
  EXPECT_EQ(gn::ListSelectionSTL(fig), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));

  // Shift marks: the selection is the marked domain alone, outlined.
  doubleClickFace(fig, 5, "extend");
  EXPECT_EQ(list(fig, "selected_domains"), (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(gn::ListSelectionSTL(fig), (std::vector<double>{5, 6, 7, 8}));
  const hg::Handle outline = child(fig, "patch_select_domain");
  ASSERT_TRUE(hg::ishandle(outline));
  EXPECT_EQ(hg::get(outline, "Faces").rows(), 4u);
  // The unselected domain shows the face colour, the selected ones their own.
  const rt::Matrix C = rt::Matrix::from_value(hg::get(child(fig, "model"), "FaceVertexCData"));
  const std::vector<double> fc = list(fig, "face_color");
  EXPECT_EQ(C.row_values(8), fc);
  EXPECT_EQ(C.row_values(0), matrix(fig, "Color_dom").row_values(0));

  // A right double click brings it back to selected; on an unselected domain it does nothing.
  doubleClickFace(fig, 5, "alt");
  EXPECT_EQ(list(fig, "selected_domains"), (std::vector<double>{1, 1, 0}));
  doubleClickFace(fig, 9, "alt");
  EXPECT_EQ(list(fig, "selected_domains"), (std::vector<double>{1, 1, 0}));
  // A plain double click on a selected domain unselects it without a message.
  hg::setappdata(fig, "selected_domains", Value::column({1, 2, 0}));
  gn::InfoSTL(fig, "before");
  doubleClickFace(fig, 5, "normal");
  EXPECT_EQ(list(fig, "selected_domains"), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(info(fig), "before");

  // Stopping the tool keeps the selection, turns marks into plain flags and removes the
  // outline.
  hg::setappdata(fig, "selected_domains", Value::column({2, 0, 1}));
  gn::StopFunction(fig);
  EXPECT_EQ(list(fig, "selected_domains"), (std::vector<double>{1, 0, 1}));
  EXPECT_FALSE(hg::ishandle(child(fig, "patch_select_domain")));
  EXPECT_EQ(hg::get_string(child(fig, "select_domain"), "State"), "off");
  EXPECT_EQ(info(fig).rfind(" Model made of", 0), 0u) << "redrawn: " << info(fig);
}

TEST_F(StlSelection, ClusterToolMessagesAndNoToolSelections) {
  const hg::Handle fig = open("two", gn::testing::stltetrahedra(2));
  ASSERT_TRUE(hg::ishandle(fig));
  gn::StartFunction(fig, "select_cluster");
  EXPECT_TRUE(hg::ishandle(child(fig, "patch_select_cluster")));
  doubleClickFace(fig, 5, "normal");
  // The face under the pointer may be any face of the second tetrahedron: find which.
  std::size_t c = 0;
  for (std::size_t k = 0; k < list(fig, "selected_clusters").size(); ++k)
    if (list(fig, "selected_clusters")[k] == 1) c = k + 1;
  ASSERT_GT(c, 0u);
  EXPECT_EQ(info(fig).rfind(
                rt::sprintf(" Cluster %i selected; 1 triangles; normal [", {Value(double(c))}), 0),
            0u)
      << info(fig);
  doubleClickFace(fig, 5, "normal");
  EXPECT_EQ(info(fig), rt::sprintf(" Cluster %i unselected", {Value(double(c))}));
  gn::StopFunction(fig);

  // Without a tool: the whole model; domain colouring: the domain under the pointer.
  EXPECT_EQ(gn::ListSelectionSTL(fig).size(), 8u);
  hg::setappdata(fig, "face_type", Value(2.0));
  doubleClickFace(fig, 6, "extend");
  EXPECT_EQ(gn::ListSelectionSTL(fig), (std::vector<double>{5, 6, 7, 8}));
  // Another tool running: nothing is selected.
  hg::setappdata(fig, "current_function", Value("plane_cut"));
  EXPECT_TRUE(gn::ListSelectionSTL(fig).empty());
}

TEST_F(StlSelection, HidingTouchesWholeDomainsAndShowsThemAgain) {
  const hg::Handle fig = open("three", gn::testing::stltetrahedra(3));
  ASSERT_TRUE(hg::ishandle(fig));
  // Faces of domains 1 and 3, the first opaque: both hidden, then both shown.
  gn::HideSelectionSTL(fig, {2, 10});
  EXPECT_EQ(list(fig, "Alpha_dom"), (std::vector<double>{0.2, 1, 0.2}));
  gn::HideSelectionSTL(fig, {2, 10});
  EXPECT_EQ(list(fig, "Alpha_dom"), (std::vector<double>{1, 1, 1}));
  // The whole model, or nothing: no change.
  gn::HideSelectionSTL(fig, {});
  EXPECT_EQ(list(fig, "Alpha_dom"), (std::vector<double>{1, 1, 1}));
  // A model of one domain has nothing to hide.
  const hg::Handle one = open("one", gn::testing::stltetrahedra(1));
  gn::HideSelectionSTL(one, {1});
  EXPECT_TRUE(hg::getappdata(one, "Alpha_dom").isempty());
}

TEST_F(StlSelection, ToolTogglesSwitchAndTheDomainToolNeedsDomains) {
  const hg::Handle one = open("one", gn::testing::stltetrahedra(1));
  ASSERT_TRUE(hg::ishandle(one));
  app.click(child(one, "select_domain"));
  EXPECT_TRUE(hg::getappdata(one, "current_function").str().empty());
  for (const char* t :
       {"plane_cut", "create_triangle", "model_lighting", "select_domain", "select_cluster"})
    EXPECT_EQ(hg::get_string(child(one, t), "State"), "off") << t;

  const hg::Handle fig = open("two", gn::testing::stltetrahedra(2));
  app.click(child(fig, "select_cluster"));
  EXPECT_EQ(hg::getappdata(fig, "current_function").str(), "select_cluster");
  app.click(child(fig, "select_domain"));  // switches tools
  EXPECT_EQ(hg::getappdata(fig, "current_function").str(), "select_domain");
  EXPECT_EQ(hg::get_string(child(fig, "select_cluster"), "State"), "off");
  EXPECT_EQ(hg::get_string(child(fig, "select_domain"), "State"), "on");
  EXPECT_FALSE(hg::ishandle(child(fig, "patch_select_cluster")));
  app.click(child(fig, "select_domain"));  // stops it
  EXPECT_TRUE(hg::getappdata(fig, "current_function").str().empty());
  EXPECT_EQ(hg::get_string(child(fig, "select_domain"), "State"), "off");
}

TEST_F(StlSelection, ResetAndSelectAllAskOnlyForAPartialSelection) {
  const hg::Handle fig = open("five", gn::testing::stltetrahedra(5));
  ASSERT_TRUE(hg::ishandle(fig));
  app.click(child(fig, "select_domain"));
  // All selected: reset without a question.
  hg::setappdata(fig, "selected_domains", Value::column({1, 1, 2, 1, 1}));
  app.click(child(fig, "reset_selection"));
  EXPECT_EQ(list(fig, "selected_domains"), std::vector<double>(5, 0));
  // Two of five: the question, answered No, then Yes.
  std::vector<std::string> questions;
  for (const char* answer : {"Btn2", "Btn1"}) {
    hg::setappdata(fig, "selected_domains", Value::column({1, 0, 1, 0, 0}));
    app.whenWaiting([&, answer] {
      for (hg::Handle h : hg::findall(hg::kRoot, {{"Type", Value("text")}})) {
        const Value s = hg::get(h, "String");
        for (const std::string& line : s.is_cell() ? s.cellstr_items() : std::vector{s.str()})
          questions.push_back(line);
      }
      EXPECT_EQ(hg::get_string(hg::gcf(), "Name"), "Reset selection");
      app.click(app.byTag(answer));
    });
    app.click(child(fig, "reset_selection"));
    for (const std::string& e : app.takeErrors()) ADD_FAILURE() << e;
  }
  EXPECT_EQ(list(fig, "selected_domains"), std::vector<double>(5, 0));
  EXPECT_NE(std::find(questions.begin(), questions.end(), "2 domains selected. Unselect them?"),
            questions.end());
  // Nothing selected: select all fills the list at once; all selected: nothing happens.
  app.click(child(fig, "select_all"));
  EXPECT_EQ(list(fig, "selected_domains"), std::vector<double>(5, 1));
  app.click(child(fig, "select_all"));
  EXPECT_EQ(list(fig, "selected_domains"), std::vector<double>(5, 1));
  // Without a selection tool these commands do nothing.
  app.click(child(fig, "select_domain"));
  app.click(child(fig, "reset_selection"));
  EXPECT_EQ(list(fig, "selected_domains"), std::vector<double>(5, 1));
}

TEST_F(StlSelection, AResetLeavesNoWordOfTheGroupItUnselected) {
  const hg::Handle fig = open("two", gn::testing::stltetrahedra(2));
  ASSERT_TRUE(hg::ishandle(fig));
  for (const char* what : {"domains", "clusters"}) {
    const std::string tool = std::string("select_") + (what[0] == 'd' ? "domain" : "cluster");
    app.click(child(fig, tool.c_str()));
    doubleClickFace(fig, 5, "normal");
    ASSERT_NE(info(fig).find(" selected; "), std::string::npos) << what << ": " << info(fig);
    app.whenWaiting([&] { app.click(app.byTag("Btn1")); });  // "Unselect them?" Yes
    app.click(child(fig, "reset_selection"));
    for (const std::string& e : app.takeErrors()) ADD_FAILURE() << e;
    EXPECT_EQ(info(fig), std::string(" Double-click on model to select/unselect ") + what);
    app.click(child(fig, tool.c_str()));  // stops the tool
  }
}

TEST_F(StlSelection, APredefinedViewTurnsTheCameraAndTheInset) {
  const hg::Handle fig = open("one", gn::testing::stltetrahedra(1));
  ASSERT_TRUE(hg::ishandle(fig));
  hg::Handle top = NAN;
  for (hg::Handle m : hg::findall(fig, {{"Tag", Value("axsys_predefined")}}))
    if (hg::get_string(m, "Label") == "top (0\u00b0)") top = m;
  ASSERT_TRUE(hg::ishandle(top));
  hg::choose(top);
  const hg::Handle ax = axes(fig);
  const std::vector<double> P = hg::get(ax, "CameraPosition").to_doubles(),
                            T = hg::get(ax, "CameraTarget").to_doubles();
  EXPECT_NEAR(P[0], T[0], 1e-6);
  EXPECT_NEAR(P[1], T[1], 1e-6);
  EXPECT_GT(P[2], T[2]);
  EXPECT_EQ(hg::get_string(ax, "CameraPositionMode"), "manual");
  const std::vector<double> I = hg::get(child(fig, "axsys"), "CameraPosition").to_doubles();
  EXPECT_NEAR(I[2], 1, 1e-9);
}

TEST_F(StlSelection, StoppingATool) {
  const hg::Handle fig = open("two", gn::testing::stltetrahedra(2));
  ASSERT_TRUE(hg::ishandle(fig));
  const hg::Handle ax = axes(fig);
  const struct {
    const char* tool;
    std::vector<const char*> inaxes, inwindow;
  } cases[] = {
      {"plane_cut",
       {"plane_cut_contour", "model_copy", "sharp_edges_copy"},
       {"plane_cut_slider", "plane_cut_menu"}},
      {"create_triangle", {"temp_node", "temp_face"}, {}},
      {"model_lighting", {"sphere1", "sphere2", "parallel", "meridian"}, {}},
      {"select_cluster", {"patch_select_cluster"}, {}},
  };
  for (const auto& c : cases) {
    for (const char* t : c.inaxes) hg::line(ax, {{"Tag", t}});
    for (const char* t : c.inwindow) hg::uicontrol(fig, {{"Tag", t}});
    hg::Handle kept = hg::line(ax, {{"Tag", "other"}});
    hg::setappdata(fig, "current_function", Value(c.tool));
    hg::setappdata(fig, "face_type", Value(1.0));
    hg::setappdata(fig, "old_face_type", Value(3.0));
    gn::StopFunction(fig);
    EXPECT_TRUE(hg::getappdata(fig, "current_function").str().empty()) << c.tool;
    EXPECT_EQ(info(fig).rfind(" Model", 0), 0u) << c.tool << ": redrawn, " << info(fig);
    for (const char* t : c.inaxes) EXPECT_FALSE(hg::ishandle(child(ax, t))) << t;
    for (const char* t : c.inwindow) EXPECT_FALSE(hg::ishandle(child(fig, t))) << t;
    EXPECT_TRUE(hg::ishandle(kept));
    hg::delete_object(kept);
    // Only the lighting tool gives back the colouring it replaced.
    if (std::string(c.tool) == "model_lighting") {
      EXPECT_EQ(hg::getappdata(fig, "face_type").scalar(), 3);
      EXPECT_EQ(hg::get_string(child(fig, "model"), "FaceLighting"), "flat");
      EXPECT_EQ(hg::get_string(ax, "CLimMode"), "auto");
    }
  }
  // Starting a tool removes the scratch objects of any tool.
  hg::line(ax, {{"Tag", "temp"}});
  gn::StartFunction(fig, "select_cluster");
  EXPECT_FALSE(hg::ishandle(child(ax, "temp")));
}

TEST_F(StlSelection, CommandsRedrawUnlessTheyStopOrThePlaneCutRuns) {
  const hg::Handle fig = open("two", gn::testing::stltetrahedra(2));
  ASSERT_TRUE(hg::ishandle(fig));
  // Whether the information line was redrawn, with no tool and with the plane cut running;
  // reversing the vertex order redraws the model itself.
  const struct {
    const char* tag;
    bool idle, planecut;
  } cases[] = {{"center_view", true, false},
               {"union_domains", true, false},
               {"flip_normals", true, false},
               {"change_triangle_order", true, true},
               {"compute_normals", false, false},
               {"graphic_settings", false, false},
               {"help", false, false},
               {"select_auto", false, false},
               {"reset_selection", false, false}};
  for (const auto& c : cases) {
    for (const char* tool : {"", "plane_cut"}) {
      hg::setappdata(fig, "current_function", Value(tool));
      gn::InfoSTL(fig, "before");
      // The graphic settings dialog waits until it is closed.
      if (std::string(c.tag) == "graphic_settings")
        app.whenWaiting([&] { app.key(app.byTag("STL_Graphic_Settings"), 27); });
      app.click(child(fig, c.tag));
      const bool redrawn = info(fig) != "before";
      EXPECT_EQ(redrawn, std::string(tool).empty() ? c.idle : c.planecut) << c.tag << " " << tool;
    }
  }
  // A tag of no command is written to the console, then the model is redrawn.
  hg::setappdata(fig, "current_function", Value(""));
  const hg::Handle odd =
      hg::uipushtool(child(fig, "ToolBar"), {{"Tag", "odd"}, {"ClickedCallback", "stl('set')"}});
  gn::InfoSTL(fig, "before");
  ::testing::internal::CaptureStdout();
  app.click(odd);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "odd\n");
  EXPECT_NE(info(fig), "before");
  for (const std::string& e : app.takeErrors()) ADD_FAILURE() << e;
}

}  // namespace
