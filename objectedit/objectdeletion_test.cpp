/*
 * Records the scene refreshes a deletion sets off as words in a list, so that the tests can
 * compare both which ones ran and in what order. The fixture builds a headless window with the
 * controls that ending a selection writes to, and swaps in recording services for the length of a
 * test. Deletions go through the two-argument deleteobject with a positive figure handle, so no
 * question is asked.
 */
#include "objectedit/objectdeletion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "objectedit/editservices.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "scene/scenewindow_testutil.hpp"

namespace {

using gn::testing::points;
using rt::Value;

struct ObjectDeletion : ::testing::Test {
  hg::HeadlessApp app;
  gn::testing::SceneWindow w;
  std::vector<std::string> calls;

  void SetUp() override {
    w = gn::testing::makescenewindow();
    // Deleting the selected object runs clearselectionmarks, which writes to these three controls
    // and to rotatepoint.
    Value handles = hg::getappdata(w.fig, "handles");
    for (const char* f : {"mode", "object", "indicateurM"})
      handles.set_field(f, Value(hg::uicontrol(w.fig, {{"Style", "text"}})));
    handles.set_field("rotatepoint", Value(hg::line(w.ax2, {})));
    hg::setappdata(w.fig, "handles", handles);
    // Starts at 1 so that the 0 written by finish shows.
    hg::setappdata(w.fig, "SaveStatus", Value(1.0));
    // The services are given by position; the third, recorded as "cut", is the updatemesh0 that
    // finish calls first.
    gn::set_edit_services({[this](hg::Handle) { calls.push_back("shadows"); },
                           [this](hg::Handle, const std::string& m, hg::Handle ho) {
                             calls.push_back("masks " + m +
                                             (std::isnan(ho) ? " all" : " selected"));
                           },
                           [this](hg::Handle) { calls.push_back("cut"); },
                           [this](hg::Handle) { calls.push_back("menu"); }});
  }
  void TearDown() override {
    // The recording services hold a pointer to this fixture, so they are replaced before it is
    // destroyed.
    gn::set_edit_services({[](hg::Handle) {}, [](hg::Handle, const std::string&, hg::Handle) {},
                           [](hg::Handle) {}, [](hg::Handle) {}});
  }
  hg::Handle panel() {
    gn::createhorizontalpanel(w.fig, points({{0, 0}, {4, 0}, {4, 4}}));
    // Drops the refreshes of the creation, leaving those of the deletion to be compared.
    calls.clear();
    return hg::findobj(w.ax2, {{"Tag", Value("Hpanel")}}).front();
  }
  std::size_t rows() const { return hg::getappdata(w.fig, "Indices").rows(); }
};

TEST_F(ObjectDeletion, TheRefreshesFollowWhatTheObjectWas) {
  // An inactive panel that is not selected: the set is refreshed all the same.
  hg::Handle h = panel();
  hg::setappdata(h, "active", Value(0.0));
  gn::deleteobject(h, w.fig);
  EXPECT_EQ(calls, (std::vector<std::string>{"cut", "shadows", "masks exact all", "menu"}));
  EXPECT_FALSE(hg::ishandle(h));
  EXPECT_EQ(hg::getappdata(w.fig, "SaveStatus").scalar(), 0);

  // The selected panel named explicitly: its triangles are already out of the set.
  h = panel();
  ASSERT_EQ(rows(), 1u);
  // Set directly, without setmodeobject, so takeoutofscene has not run and the panel's row stays
  // in the set.
  hg::setappdata(w.fig, "SelectedObject", Value(h));
  gn::deleteobject(h, w.fig);
  EXPECT_EQ(calls, (std::vector<std::string>{"shadows", "masks exact selected", "menu"}));
  EXPECT_EQ(rows(), 1u);  // the test put nothing out of the set: nothing is taken from it
  EXPECT_TRUE(hg::getappdata(w.fig, "SelectedObject").isempty());
  EXPECT_EQ(hg::get_string(hg::getappdata(w.fig, "handles").field("object").scalar(), "String"),
            "none");

  // A picture casts no shadow.
  gn::createimage(w.fig, Value::typed<std::uint8_t>(rt::ClassId::UInt8, {2, 2}, {0, 50, 100, 150}),
                  1.0, "picture");
  calls.clear();
  gn::deleteobject(hg::findobj(w.ax2, {{"Tag", Value("Image")}}).front(), w.fig);
  EXPECT_EQ(calls, std::vector<std::string>{"menu"});
}

TEST_F(ObjectDeletion, ADeadHandleDoesNothing) {
  const hg::Handle h = panel();
  hg::delete_object(h);
  hg::setappdata(w.fig, "SaveStatus", Value(1.0));
  // detach returns a Removal whose `any` is false, and finish stops there, before SaveStatus is
  // written.
  gn::deleteobject(h, w.fig);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(hg::getappdata(w.fig, "SaveStatus").scalar(), 1);
}

}  // namespace
