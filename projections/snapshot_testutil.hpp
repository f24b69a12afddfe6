// A main window with its expert keys enabled, for the tests of the snapshot windows that those
// keys open (sphere, gnomonic, sky chart in relief, pixel count).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "app/app_testutil.hpp"
#include "maps/masks.hpp"
#include "maps/viewpointmesh.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"

namespace gn::testing {

struct SnapshotWindowTest : MainWindowFixture {
  void SetUp() override {
    env.set("GNOMARA_SPECIAL_KEYS", "1");
    MainWindowFixture::SetUp();
  }
  // The newest figure tagged `tag`, NaN when there is none.
  static hg::Handle newest(const char* tag) {
    const std::vector<hg::Handle> w =
        hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}, {"Tag", rt::Value(tag)}});
    return w.empty() ? NAN : w.front();
  }
  static std::size_t count(const char* tag) {
    return hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}, {"Tag", rt::Value(tag)}}).size();
  }
  // A prism of plan outline `outline` built while the view point is out of the way, then the
  // view point placed at vp and the scene cut and masks brought up to date.
  void prisms(const std::vector<rt::Matrix>& outlines, std::vector<double> vp) {
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1e4}));
    for (const rt::Matrix& p : outlines) createprism(fig, p.to_value());
    hg::setappdata(fig, "ViewPointPosition", rt::Value::row(vp));
    updatemesh0(fig, "force");
    updatemasks(fig, "force");
  }
};

}  // namespace gn::testing
