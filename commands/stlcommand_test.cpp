// The STL command of the main window opens the STL window on the chosen files and returns
// once that window is closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands_testutil.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "stlimport/stltools_testutil.hpp"
#include "ui/filechoosers.hpp"

namespace {

namespace fs = std::filesystem;

// Main window with one STL file on disk and an open dialog that answers by itself. The hook
// records the title and start folder it is given.
struct StlCommand : gn::testing::CommandsTest {
  fs::path dir = app.home() / "stl";
  std::vector<std::string> starts, titles;

  void SetUp() override {
    CommandsTest::SetUp();
    fs::create_directories(dir);
    hg::setappdata(fig, "StlDirectory", rt::Value(dir.string()));
    gn::testing::write_ascii_stl(dir / "tetra.stl", gn::testing::stltetrahedron(1, 2, 3));
    // The three hooks go by position; the STL command asks the second one, which may return
    // several names.
    gn::set_file_dialog_hooks(
        {{},
         [this](const rt::Value&, const std::string& title, const std::string& start) {
           starts.push_back(start);
           titles.push_back(title);
           // notes.txt is chosen but never written, so the answer mixes a model with a name that
           // is no STL file.
           return gn::FileChoice{
               rt::Value::cell_row({rt::Value("tetra.stl"), rt::Value("notes.txt")}),
               rt::Value(dir.string())};
         },
         {}});
  }
  // The hooks outlive the fixture and hold its `this`, so they must be dropped before it is
  // destroyed.
  void TearDown() override { gn::set_file_dialog_hooks({}); }
};

// The command does not return while its window is open, so the state during the wait is copied
// inside the callback and compared afterwards. PendingWindow on the root must hold the window's
// handle during the wait and be empty once it is over.
TEST_F(StlCommand, OpensTheWindowAndWaitsUntilItIsClosed) {
  hg::Handle stlwindow = NAN;
  rt::Value pending;
  app.whenWaiting([&] {
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("STL")}});
    ASSERT_EQ(w.size(), 1u);
    stlwindow = w.front();
    pending = hg::getappdata(hg::kRoot, "PendingWindow");
    app.close(stlwindow);
  });
  app.click(item("stl"));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], dir.string());
  EXPECT_EQ(titles[0], "Select one or several STL models");
  EXPECT_EQ(pending, rt::Value(stlwindow));
  EXPECT_TRUE(hg::getappdata(hg::kRoot, "PendingWindow").isempty());
  EXPECT_FALSE(hg::ishandle(stlwindow));
}

// Opened from the main window, the STL window keeps that window's handle in "hcall", has the
// "gnomara" return button and lacks an "open" button of its own.
TEST_F(StlCommand, AWindowOfTheMainWindowWorksInMetresWithItsReturnButton) {
  app.whenWaiting([&] {
    const hg::Handle w = hg::findall(hg::kRoot, {{"Tag", rt::Value("STL")}}).at(0);
    EXPECT_EQ(hg::get_string(w, "Name"), "tetra.stl - Triangle Mesh");
    EXPECT_EQ(hg::getappdata(w, "unit").str(), "m");
    EXPECT_EQ(hg::getappdata(w, "select_cluster_angle").scalar(), 1);
    EXPECT_EQ(hg::getappdata(w, "select_cluster_method").scalar(), 1);
    EXPECT_EQ(hg::getappdata(w, "hcall"), rt::Value(fig));
    EXPECT_EQ(hg::findall(w, {{"Tag", rt::Value("gnomara")}}).size(), 1u);
    EXPECT_TRUE(hg::findall(w, {{"Tag", rt::Value("open")}}).empty());
    app.close(w);
  });
  app.click(item("stl"));
}

// The hand-over: the STL window's "Return to Gnomara" opens the "Update Gnomara" dialog,
// whose choice makes objects in this main window.
struct StlHandOver : StlCommand {
  // Set once the window waits; handover needs it to find the return button.
  hg::Handle stlwindow = NAN;

  // Opens the STL window on `facets` (as roof.stl); while it waits, `inside` runs on it. The
  // main window works in bulk mode (no mask tool run) unless `updates`.
  void withwindow(const std::vector<gn::testing::StlFacet>& facets,
                  const std::function<void(hg::Handle)>& inside, bool updates = false) {
    withfiles({{"roof.stl", facets}}, inside, updates);
  }
  // As withwindow, on every file at once (several make one merged model).
  void withfiles(
      const std::vector<std::pair<std::string, std::vector<gn::testing::StlFacet>>>& files,
      const std::function<void(hg::Handle)>& inside, bool updates = false) {
    // 1 means that updates are off, so imported objects do not set off the mask tools.
    hg::setappdata(fig, "NoUpdates", rt::Value(updates ? 0.0 : 1.0));
    std::vector<rt::Value> names;
    for (const auto& [name, facets] : files) {
      gn::testing::write_ascii_stl(dir / name, facets);
      names.emplace_back(name);
    }
    gn::set_file_dialog_hooks(
        {{},
         [this, names](const rt::Value&, const std::string&, const std::string&) {
           // `names` is captured by value because the hook stays installed after this function has
           // returned.
           return gn::FileChoice{rt::Value::cell_row(names), rt::Value(dir.string())};
         },
         {}});
    // Must be arranged before the click below, which blocks until the STL window is closed. For
    // the same reason the captured references are still valid when this runs.
    app.whenWaiting([&] {
      stlwindow = hg::findall(hg::kRoot, {{"Tag", rt::Value("STL")}}).at(0);
      inside(stlwindow);
      // "Proceed and exit" may have closed the window already; if not, it is closed here so that
      // the click can return.
      if (hg::ishandle(stlwindow)) app.close(stlwindow);
    });
    app.click(item("stl"));
  }
  // Clicks "Return to Gnomara"; `dialog` runs on the dialog once it waits.
  void handover(const std::function<void(hg::Handle)>& dialog) {
    // A second wait inside the first: the dialog waits while the STL window is still waiting.
    app.whenWaiting([&] {
      const hg::Handle d = hg::findall(hg::kRoot, {{"Tag", rt::Value("Import2Gnomara")}}).at(0);
      // child() gives NAN for a control that is not there, and using it may throw. The failure is
      // recorded and the dialog closed, so that the wait ends and the test does not hang.
      try {
        dialog(d);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        app.close(d);
      }
    });
    app.click(child(stlwindow, "gnomara"));
  }
  static hg::Handle child(hg::Handle parent, const char* tag) {
    const std::vector<hg::Handle> h = hg::findall(parent, {{"Tag", rt::Value(tag)}});
    return h.empty() ? NAN : h.front();
  }
  // The STL objects of the main window by name.
  std::vector<hg::Handle> objects() const {
    // The main window has other patches too, so the type is checked to be text before it is
    // compared. Sorting by name gives the tests fixed positions: "roof" comes before
    // "roof_domain00002".
    std::vector<hg::Handle> o;
    for (hg::Handle h : hg::findall(fig, {{"Type", rt::Value("patch")}})) {
      const rt::Value t = hg::getappdata(h, "type");
      if (t.is_char() && t.str() == "STL") o.push_back(h);
    }
    std::sort(o.begin(), o.end(), [](hg::Handle a, hg::Handle b) {
      return hg::getappdata(a, "nom").str() < hg::getappdata(b, "nom").str();
    });
    return o;
  }
};

TEST_F(StlHandOver, ThreeDomainsInMillimetresBecomeThreeObjectsInMetres) {
  withwindow(gn::testing::stltetrahedra(3), [&](hg::Handle w) {
    // Changed before the hand-over, which reads the unit to scale the vertices: 30 mm must arrive
    // as 0.03 m.
    hg::setappdata(w, "unit", rt::Value("mm"));
    // Clears the modified mark, so that the check at the end can owe it to the import alone.
    saved();
    handover([&](hg::Handle d) {
      EXPECT_EQ(hg::get_string(d, "Name"), "Update Gnomara");
      EXPECT_EQ(hg::get_string(child(d, "model_sep_all"), "String"),
                "all domains (3) as separated STLs");
      EXPECT_EQ(hg::get_string(child(d, "model_one_sel"), "Enable"), "off");
      app.click(child(d, "model_sep_all"));
      // The choices exclude one another: picking the separate domains switches off the whole
      // model, which was on at the start.
      EXPECT_EQ(hg::get(child(d, "model_all"), "Value"), rt::Value(0.0));
      // "action1" carries out the choice and closes the STL window as well; "action2", used in the
      // tests below, leaves it open for another hand-over.
      app.click(child(d, "action1"));
    });
    EXPECT_FALSE(hg::ishandle(w)) << "Proceed and exit closes the STL window";
  });
  const std::vector<hg::Handle> o = objects();
  ASSERT_EQ(o.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const hg::Handle h = o[k];
    EXPECT_EQ(hg::getappdata(h, "nom").str(), "roof_domain0000" + std::to_string(k + 1));
    EXPECT_EQ(hg::getappdata(h, "file_unit").str(), "mm");
    const std::vector<double> X = hg::getappdata(h, "X").to_doubles(),
                              Z = hg::getappdata(h, "Z").to_doubles();
    EXPECT_EQ(X.size(), 4u) << "its own vertices only";
    // The domains stand 100 mm apart, so in metres object k starts at 0.1 * k.
    EXPECT_DOUBLE_EQ(*std::min_element(X.begin(), X.end()), 0.1 * double(k));
    EXPECT_DOUBLE_EQ(*std::max_element(Z.begin(), Z.end()), 0.03);
  }
  EXPECT_NE(hg::getappdata(o[0], "couleur"), hg::getappdata(o[1], "couleur"));
  EXPECT_TRUE(modified());
  EXPECT_EQ(key("StlDirectory").str(), dir.string());
  EXPECT_TRUE(hg::getappdata(hg::kRoot, "PendingWindow").isempty());
}

// Three hand-overs from one STL window: a single selected domain, the close box, then the whole
// model. The object count goes 1, 1, 2.
TEST_F(StlHandOver, ChoicesFollowTheDomainsAndTheSelection) {
  withwindow(gn::testing::stltetrahedra(2), [&](hg::Handle w) {
    // One selected domain: its own object in its colour; the window stays after Proceed.
    hg::setappdata(w, "selected_domains", rt::Value::column({0, 1}));
    handover([&](hg::Handle d) {
      EXPECT_EQ(hg::get_string(child(d, "model_one_sel"), "String"), "selected domain as one STL");
      EXPECT_EQ(hg::get_string(child(d, "model_sep_sel"), "Enable"), "off");
      app.click(child(d, "model_one_sel"));
      app.click(child(d, "model_one_sel"));  // already on: stays on
      EXPECT_EQ(hg::get(child(d, "model_one_sel"), "Value"), rt::Value(1.0));
      app.click(child(d, "action2"));
    });
    ASSERT_TRUE(hg::ishandle(w));
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(hg::getappdata(objects()[0], "nom").str(), "roof_domain00002");
    // Compared with the window's own colour table, so the test does not depend on the colours in
    // use.
    EXPECT_EQ(hg::getappdata(objects()[0], "couleur"),
              rt::Value::row(rt::Matrix::from_value(hg::getappdata(w, "Color_dom")).row_values(4)));
    // The close box imports nothing and keeps the window.
    handover([&](hg::Handle d) { app.close(d); });
    EXPECT_TRUE(hg::ishandle(w));
    EXPECT_EQ(objects().size(), 1u);
    // The whole model, named after its file.
    handover([&](hg::Handle d) { app.click(child(d, "action2")); });
    EXPECT_EQ(objects().size(), 2u);
  });
  EXPECT_EQ(hg::getappdata(objects()[0], "nom").str(), "roof");
  // Two tetrahedra of 4 vertices each, in one object.
  EXPECT_EQ(hg::getappdata(objects()[0], "X").numel(), 8u);
}

// The two domains of one file and the one of the other, set 500 away so that they do not touch,
// are numbered 1 to 3 across both files. Two selected domains as one STL are named by their count,
// "untitled_2domains".
TEST_F(StlHandOver, DomainsOfAModelMergedFromSeveralFilesAreNamedAfterTheModel) {
  withfiles({{"west.stl", gn::testing::stltetrahedra(2)},
             {"east.stl", gn::testing::stltetrahedron(10, 20, 30, {500, 0, 0})}},
            [&](hg::Handle w) {
              ASSERT_EQ(hg::getappdata(w, "nbdom"), rt::Value(3.0));
              hg::setappdata(w, "selected_domains", rt::Value::column({1, 0, 1}));
              // Both rounds end with "action2", so the window is still there for the second one.
              for (const char* choice : {"model_sep_all", "model_one_sel"})
                handover([&](hg::Handle d) {
                  app.click(child(d, choice));
                  app.click(child(d, "action2"));
                });
            });
  std::vector<std::string> names;
  for (hg::Handle h : objects()) names.push_back(hg::getappdata(h, "nom").str());
  EXPECT_EQ(names, (std::vector<std::string>{"untitled_2domains", "untitled_domain00001",
                                             "untitled_domain00002", "untitled_domain00003"}));
}

// With one domain there is nothing to separate or select, and those choices are disabled.
// "nothing" with "action1" must close the window without making an object.
TEST_F(StlHandOver, AOneDomainModelOffersTheWholeModelOrNothing) {
  withwindow(gn::testing::stltetrahedra(1), [&](hg::Handle) {
    handover([&](hg::Handle d) {
      for (const char* t : {"model_sep_all", "model_one_sel", "model_sep_sel"})
        EXPECT_EQ(hg::get_string(child(d, t), "Enable"), "off") << t;
      for (const char* t : {"model_all", "nothing"})
        EXPECT_EQ(hg::get_string(child(d, t), "Enable"), "on") << t;
      app.click(child(d, "nothing"));
      app.click(child(d, "action1"));
    });
  });
  EXPECT_TRUE(objects().empty());
}

// The limit of 5000 triangles counts for each object, not for the import: the same 8000 faces pass
// it as one object and stay below it as two of 4000.
TEST_F(StlHandOver, ALargeObjectTurnsUpdatesOffAndSaysSo) {
  // Two strips of 4000 triangles each, apart: 8000 faces, two domains.
  std::vector<gn::testing::StlFacet> facets = gn::testing::stlstrip(2000);
  for (gn::testing::StlFacet f : gn::testing::stlstrip(2000)) {
    // Moves the copy 10 along y, so that the strips share no vertex and count as two domains.
    for (auto& c : f) c[1] += 10;
    facets.push_back(f);
  }
  // Above 3, so that the lowering can be seen.
  hg::setappdata(fig, "MaskPrecision", rt::Value(10.0));
  withwindow(
      facets,
      [&](hg::Handle) {
        // Whole: updates off before the object joins the scene, precision 3, and a message
        // that says both.
        handover([&](hg::Handle d) { app.click(child(d, "action2")); });
        EXPECT_EQ(key("NoUpdates"), rt::Value(1.0));
        EXPECT_EQ(key("MaskPrecision"), rt::Value(3.0));
        const std::vector<hg::Handle> box =
            hg::findall(hg::kRoot, {{"Tag", rt::Value("MessageBox")}});
        ASSERT_EQ(box.size(), 1u);
        EXPECT_EQ(hg::get(box[0], "String").cellstr_items(),
                  (std::vector<std::string>{
                      "Object roof has 8000 triangles (more than 5000).",
                      "Automatic updates of shadows, sky masks and cut mesh are turned off.",
                      "Mask precision lowered from 10 to 3."}));
        // The message box is a window of its own that stays open; left there, it would be found by
        // the checks below that expect no message.
        hg::delete_object(hg::ancestor_figure(box[0]));
        // As two domains of 4000: nothing is lowered, nothing said.
        hg::setappdata(fig, "MaskPrecision", rt::Value(10.0));
        handover([&](hg::Handle d) {
          app.click(child(d, "model_sep_all"));
          app.click(child(d, "action2"));
        });
        EXPECT_EQ(key("MaskPrecision"), rt::Value(10.0));
        EXPECT_TRUE(gn::testing::StlToolsTest::message().empty());
        // A precision already at 2 stays 2; with updates already off nothing is said.
        hg::setappdata(fig, "MaskPrecision", rt::Value(2.0));
        // 8000 faces in one object again, but updates are already off and 2 is below 3, so there
        // is nothing left to change or report.
        handover([&](hg::Handle d) { app.click(child(d, "action2")); });
        EXPECT_EQ(key("MaskPrecision"), rt::Value(2.0));
        EXPECT_TRUE(gn::testing::StlToolsTest::message().empty());
      },
      true);
  // One whole model, two domains and one more whole model: 1 + 2 + 1.
  EXPECT_EQ(objects().size(), 4u);
}

// The large model turned the updates off as it joined the scene; turned on again, they see it.
TEST_F(StlHandOver, ALargeObjectIsInTheSceneOnceUpdatesAreOnAgain) {
  // Two triangles a step give 5200 faces, just over the limit of 5000, and updates start switched
  // on so that the import has to turn them off.
  withwindow(
      gn::testing::stlstrip(2600),  // 5200 faces
      [&](hg::Handle) {
        handover([&](hg::Handle d) { app.click(child(d, "action2")); });
        // Removes the message about the updates, which plays no part in this test.
        for (hg::Handle box : hg::findall(hg::kRoot, {{"Tag", rt::Value("MessageBox")}}))
          hg::delete_object(hg::ancestor_figure(box));
      },
      true);
  ASSERT_EQ(key("NoUpdates"), rt::Value(1.0));
  ASSERT_EQ(objects().size(), 1u);
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));  // no mask tool run
  // The command switches the setting over: NoUpdates goes from 1 to 0, and the scene must then
  // take in the object that joined meanwhile.
  run(item("updates"));
  EXPECT_EQ(key("NoUpdates"), rt::Value(0.0));
  const rt::Value indices = key("Indices");
  ASSERT_EQ(indices.rows(), 1u) << "the model is in the scene triangle set";
  // The object's row carries its handle at index 9 and its number of faces at index 3, both
  // counted from 0.
  EXPECT_EQ(indices.at(0, 9), objects()[0]);
  EXPECT_EQ(indices.at(0, 3), 5200);
}

}  // namespace
