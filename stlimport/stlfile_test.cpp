// The STL window's own model file, saved and read back, and the export of a plane cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stltools_testutil.hpp"

namespace {

namespace fs = std::filesystem;
using rt::Value;

struct StlFile : gn::testing::StlToolsTest {
  void answer(const char* button) {
    app.whenWaiting([this, button] {
      ++questions;
      app.click(app.byTag(button));
    });
  }
  int questions = 0;
};

TEST_F(StlFile, SavedModelOpensInAFreshWindowWithTheSameKeys) {
  fs::create_directories(dir / "models");
  const hg::Handle roof = open("roof", gn::testing::stltetrahedra(3));
  ASSERT_TRUE(hg::ishandle(roof));
  // Edited state that a reading of the STL file would not give back.
  hg::setappdata(roof, "selected_domains", Value::column({0, 2, 1}));
  hg::setappdata(roof, "face_type", Value(2.0));
  gn::SaveViewSTL(roof);
  hg::setappdata(roof, "PositionML", Value::row({10, 20}));
  ::testing::internal::CaptureStdout();
  app.click(child(roof, "save"));
  const std::string console = ::testing::internal::GetCapturedStdout();
  const fs::path tri = dir / "roof.tri";
  EXPECT_EQ(console, "Model saved in " + tri.string() + ".\n");
  ASSERT_TRUE(fs::exists(tri));
  const Value saved = rt::matfile::load(tri);
  ASSERT_EQ(saved.field_names(), std::vector<std::string>{"propF"});

  // A fresh window on a model of one domain, then the saved model opened into it.
  const hg::Handle fresh = open("other", gn::testing::stltetrahedra(1));
  ASSERT_NE(fresh, roof);
  gn::StartFunction(fresh, "select_cluster");
  gn::OpenSTL(fresh, tri.string());
  EXPECT_EQ(hg::get_string(fresh, "Name"), "roof.stl - Triangle Mesh");
  const std::vector<std::string>& keys = gn::stlmodelfilekeys();
  ASSERT_EQ(keys.size(), 57u);
  EXPECT_EQ(keys.front(), "Area_dom");
  EXPECT_EQ(keys.back(), "ColorMap");
  for (const std::string& k : keys)
    EXPECT_EQ(hg::getappdata(fresh, k), hg::getappdata(roof, k)) << k;
  EXPECT_EQ(hg::getappdata(fresh, "file").str(), tri.string());
  EXPECT_EQ(hg::getappdata(fresh, "reper").str(), dir.string());
  EXPECT_TRUE(hg::getappdata(fresh, "current_function").str().empty());
  // The running tool was stopped with its own steps: no outline, button off.
  EXPECT_FALSE(hg::ishandle(child(fresh, "patch_select_cluster")));
  EXPECT_EQ(hg::get_string(child(fresh, "select_cluster"), "State"), "off");
  // The facts derived from the model follow the opened model, not the one shown before.
  for (const char* k : {"nbdom", "nbclu", "Alpha_dom", "Color_cluster", "dim_model", "cmin_model",
                        "cmax_model", "vnormals"})
    EXPECT_EQ(hg::getappdata(fresh, k), hg::getappdata(roof, k)) << k;
  EXPECT_EQ(hg::get(child(fresh, "model"), "Faces").rows(), 12u);
  EXPECT_EQ(hg::get(child(fresh, "sharp_edges"), "XData").numel(),
            hg::getappdata(roof, "Xav").numel());
  EXPECT_EQ(hg::get(fresh, "Colormap"), hg::getappdata(roof, "ColorMap"));
}

TEST_F(StlFile, SavingOverAModelAsksFirst) {
  const hg::Handle roof = open("roof", gn::testing::stltetrahedra(2));
  ASSERT_TRUE(hg::ishandle(roof));
  const fs::path tri = dir / "roof.tri";
  std::ofstream(tri) << "older model";
  answer("Btn2");  // No
  gn::SaveSTL(roof);
  EXPECT_EQ(questions, 1);
  std::ifstream in(tri);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "older model");
  answer("Btn1");  // Yes
  gn::SaveSTL(roof);
  EXPECT_EQ(questions, 2);
  EXPECT_TRUE(rt::matfile::load(tri).has_field("propF"));
}

TEST_F(StlFile, FilesThatCannotMakeAModelChangeNothing) {
  const hg::Handle fig = open("roof", gn::testing::stltetrahedra(2));
  ASSERT_TRUE(hg::ishandle(fig));
  gn::SaveSTL(fig);
  const Value good = rt::matfile::load(dir / "roof.tri").field("propF");
  const std::string title = hg::get_string(fig, "Name");
  std::vector<Value> before;
  for (const std::string& k : gn::stlmodelfilekeys()) before.push_back(hg::getappdata(fig, k));
  // A table of the saved model with one entry changed.
  const auto changed = [&](const char* key, std::size_t r, std::size_t c, double x) {
    rt::Matrix m = rt::Matrix::from_value(good.field(key));
    m(r, c) = x;
    return m.to_value();
  };
  const double nv = double(good.field("vertices").rows()), nf = double(good.field("faces").rows());
  struct Case {
    const char* name;
    const char* key;
    Value value;
  } cases[] = {
      {"vertexnumber", "faces", Value::row({1, 2, 99})},
      {"normals", "normals", Value::row({0, 0, 1})},
      {"domains", "Indice_dom", Value::column({1, 2})},
      {"clusters", "selected_clusters", Value::column({0})},
      {"missing", nullptr, Value()},
      // Settings the window hands to its drawing: refused before anything is applied.
      {"facecolour", "face_color", Value("zz")},
      {"colourmap", "ColorMap", Value::row({0.5, 0.5})},
      {"windowcolour", "window_color", Value::row({2, 0, 0})},
      {"backlighting", "back_face_lighting", Value("shiny")},
      {"edgetype", "edge_type", Value(7.0)},
      {"views", "SavedViews", Value::cell_row({Value("view001")})},
      // Numbers of the edge and adjacency tables outside the model.
      {"edgenode", "tabc", changed("tabc", 0, 1, nv + 1)},
      {"edgeface", "tabc", changed("tabc", 0, 3, nf + 1)},
      {"adjacentface", "adja", changed("adja", 0, 0, nf + 1)},
  };
  for (const Case& c : cases) {
    Value p = good;
    if (c.key)
      p.set_field(c.key, c.value);
    else
      p.remove_field("ColorMap");
    rt::matfile::save(dir / (std::string(c.name) + ".tri"), {{"propF", p}});
    std::string message;
    app.whenWaiting([&] {
      message = gn::testing::StlToolsTest::message();
      app.key(hg::gcf(), 13);
    });
    gn::OpenSTL(fig, (dir / (std::string(c.name) + ".tri")).string());
    EXPECT_EQ(message, std::string("Unable to open Triangle mesh model ") + c.name + ".") << c.name;
    EXPECT_EQ(hg::get_string(fig, "Name"), title) << c.name;
    for (std::size_t k = 0; k < before.size(); ++k)
      EXPECT_EQ(hg::getappdata(fig, gn::stlmodelfilekeys()[k]), before[k])
          << c.name << " " << gn::stlmodelfilekeys()[k];
    EXPECT_EQ(hg::getappdata(fig, "file").str(), (dir / "roof.stl").string()) << c.name;
  }
  // The window still draws and shows its frontier.
  EXPECT_NO_THROW(gn::UpdateModel(fig));
  EXPECT_NO_THROW(gn::Keyboard(fig, "f", ""));
  // Not a MAT-file at all: the same box.
  std::ofstream(dir / "text.tri") << "not a model";
  std::string message;
  app.whenWaiting([&] {
    message = gn::testing::StlToolsTest::message();
    app.key(hg::gcf(), 13);
  });
  gn::OpenSTL(fig, (dir / "text.tri").string());
  EXPECT_EQ(message, "Unable to open Triangle mesh model text.");
  // Another extension is not read; ".TRI" is.
  fs::copy_file(dir / "roof.tri", dir / "copy.stl");
  gn::OpenSTL(fig, (dir / "copy.stl").string());
  EXPECT_EQ(hg::get_string(fig, "Name"), "roof.stl - Triangle Mesh");
  fs::copy_file(dir / "roof.tri", dir / "UPPER.TRI");
  gn::OpenSTL(fig, (dir / "UPPER.TRI").string());
  EXPECT_EQ(hg::get_string(fig, "Name"), "UPPER.stl - Triangle Mesh");
}

// A named pipe or a device named as the window's model file is refused at once with the box of
// a model that cannot be opened; nothing waits on the pipe, and the window keeps its model.
TEST_F(StlFile, APipeOrADeviceIsRefusedAtOnceAsAModelFile) {
  const hg::Handle fig = open("roof", gn::testing::stltetrahedra(2));
  ASSERT_TRUE(hg::ishandle(fig));
  const std::string title = hg::get_string(fig, "Name");
  const rt::testing::UnwrittenFifo fifo(dir / "pipe.tri");
  fs::create_symlink("/dev/null", dir / "null.tri");
  for (const char* name : {"pipe", "null"}) {
    std::string message;
    app.whenWaiting([&] {
      message = gn::testing::StlToolsTest::message();
      app.key(hg::gcf(), 13);
    });
    gn::OpenSTL(fig, (dir / (std::string(name) + ".tri")).string());
    EXPECT_EQ(message, std::string("Unable to open Triangle mesh model ") + name + ".") << name;
    EXPECT_EQ(hg::get_string(fig, "Name"), title) << name;
  }
  EXPECT_FALSE(fifo.waited_on());
}

TEST_F(StlFile, CutExportKeepsTheSectionHeight) {
  const hg::Handle fig = open("roof", gn::testing::stltetrahedra(1));
  ASSERT_TRUE(hg::ishandle(fig));
  gn::ExportCutSTL(fig);  // no cut yet: nothing asked, nothing written
  // A section at x constant: its points differ only in y and z.
  const Value indcot = Value::matrix(2, 2, {1, 2, 2, 3});
  const Value X = Value::column({5, 5, 5}), Y = Value::column({0, 1, 2}),
              Z = Value::column({0, 3, 6});
  hg::setappdata(fig, "CutCut", Value::cell_row({indcot, X, Y, Z}));
  for (int k = 0; k < 2; ++k) {
    app.whenWaiting([&] {
      // The second time the name exists: the save window asks before replacing.
      if (k == 1) answer("Btn1");
      app.typeInto(app.byTag("texte"), "section");
    });
    ::testing::internal::CaptureStdout();
    gn::ExportCutSTL(fig);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Data saved in " + (dir / "section.mat").string() + ".\n");
  }
  EXPECT_EQ(questions, 1);
  const Value cut = rt::matfile::load(dir / "section.mat");
  EXPECT_EQ(cut.field_names(), (std::vector<std::string>{"indcot", "X", "Y", "Z"}));
  EXPECT_EQ(cut.field("Z"), Z);
  EXPECT_EQ(cut.field("indcot"), indcot);
}

}  // namespace
