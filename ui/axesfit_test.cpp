// The fit of 3D axes to their content and the lighting strengths of the illumination models.
#include "ui/axesfit.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/navigation.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matrix.hpp"

namespace {

// Gives each test its own headless app, an invisible figure and one axes. Members are initialised
// in the order they are declared, so app has to stay before fig, and fig before ax.
struct AxesFit : ::testing::Test {
  hg::HeadlessApp app;
  hg::Handle fig = hg::figure({{"Visible", "off"}});
  hg::Handle ax = hg::axes(fig);

  void expectlimits(const char* prop, double lo, double hi) const {
    const rt::Value l = hg::get(ax, prop);
    EXPECT_NEAR(l[0], lo, 1e-12) << prop;
    EXPECT_NEAR(l[1], hi, 1e-12) << prop;
  }
};

// Two children share the box: the patch alone gives the y and z ranges, the hidden line alone
// gives the low x.
TEST_F(AxesFit, LimitsFitEveryChildWithOnePercentMore) {
  hg::patch(ax, {{"Vertices", rt::Matrix({{0, 0, 0}, {10, 0, 0}, {10, 20, 5}}).to_value()},
                 {"Faces", rt::Value::row({1, 2, 3})}});
  // A hidden line counts too.
  hg::line(ax, {{"XData", rt::Value::row({-10, 0})},
                {"YData", rt::Value::row({0, 0})},
                {"ZData", rt::Value::row({0, 0})},
                {"Visible", "off"}});
  gn::axistight(ax);
  // x runs from -10 to 10: centre 0, half width 10 * 1.01 = 10.1. Were the hidden line left out,
  // the low limit would be -0.05.
  expectlimits("XLim", -10 - 0.1, 10 + 0.1);
  expectlimits("YLim", -0.1, 20.1);
  // z runs from 0 to 5: centre 2.5, half width 2.5 * 1.01 = 2.525, hence -0.025 and 5.025.
  expectlimits("ZLim", -0.025, 5.025);
}

TEST_F(AxesFit, FlatPatchAndSinglePoint) {
  const hg::Handle p =
      hg::patch(ax, {{"Vertices", rt::Matrix({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {0, 5, 0}}).to_value()},
                     {"Faces", rt::Value::row({1, 2, 3, 4})}});
  gn::axistight(ax);
  expectlimits("XLim", -0.05, 10.05);
  expectlimits("YLim", -0.025, 5.025);
  // Deleting the patch must take its sides out of the kept fit; if they stayed, x would still
  // reach from 0 to 10.
  hg::delete_object(p);
  hg::line(ax, {{"XData", 2}, {"YData", 3}, {"ZData", 4}});
  gn::axistight(ax);
  // A single point has equal bounds: 2 widens to 1 and 3, and the half width 1 grows to 1.01.
  expectlimits("XLim", 0.99, 3.01);
  expectlimits("YLim", 1.99, 4.01);
}

TEST_F(AxesFit, EqualBoundsWidenAndEmptyAxesKeepTheirLimits) {
  // These limits are set by hand on axes without children, so the first fit finds empty bounds and
  // must return without touching them.
  hg::set(ax, {{"XLim", rt::Value::row({3, 4})}, {"YLim", rt::Value::row({5, 6})}});
  gn::axistight(ax);
  expectlimits("XLim", 3, 4);
  hg::line(ax, {{"XData", rt::Value::row({2, 2})}, {"YData", rt::Value::row({1, 7})}});
  gn::axistight(ax);
  // Only x is widened, from 2 and 2 to 1 and 3. y already has a range, 1 to 7, so its half width 3
  // just grows to 3.03 about the centre 4.
  expectlimits("XLim", 2 - 1.01, 2 + 1.01);
  expectlimits("YLim", 4 - 3.03, 4 + 3.03);
}

TEST_F(AxesFit, ImagesReachHalfAPixelBeyondTheirCentres) {
  hg::create("image", ax,
             {{"XData", rt::Value::row({1, 3})},
              {"YData", rt::Value::row({1, 2})},
              {"CData", rt::Value::zeros({2, 3})}});
  gn::axistight(ax);
  // Three columns centred on 1 to 3 lie 1 apart, so the picture covers 0.5 to 3.5: centre 2, half
  // width 1.5. Two rows centred on 1 and 2 cover 0.5 to 2.5: centre 1.5, half width 1.
  expectlimits("XLim", 2 - 1.5 * 1.01, 2 + 1.5 * 1.01);
  expectlimits("YLim", 1.5 - 1.01, 1.5 + 1.01);
}

// Fits after children were added, moved, hidden, shown, moved to other axes and back and
// deleted, in a random order, are those of the children the axes list at that moment.
TEST_F(AxesFit, EachFitIsThatOfTheChildrenListedThen) {
  // The fixed seed repeats the same steps on each run with a given standard library, so a failing
  // step number can be reproduced.
  std::mt19937 random(84);
  const auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  const hg::Handle other = hg::axes(fig);
  // What the test made, with its bounds: the fit is known without reading the axes.
  std::map<hg::Handle, hg::Bounds> made;
  // The lowest z is 0 in each box, so children share that side. Taking one child's measure back
  // must remove one such value and leave the equal ones of the others.
  const auto box = [&] {
    const double x = uniform(-100, 100), y = uniform(-100, 100), z = uniform(0, 30);
    return rt::Matrix({{x, y, 0}, {x + uniform(0, 20), y, z}, {x, y + uniform(0, 5), z}});
  };
  const auto bounds = [](const rt::Matrix& v) {
    hg::Bounds b;
    for (std::size_t r = 0; r < v.rows; ++r) b.add(hg::Vec3{v(r, 0), v(r, 1), v(r, 2)});
    return b;
  };
  // Needs a non-empty map, as size() - 1 would wrap round on an empty one; the loop only adds
  // children while there are fewer than three.
  const auto pick = [&] {
    auto it = made.begin();
    std::advance(it, std::uniform_int_distribution<std::size_t>(0, made.size() - 1)(random));
    return it->first;
  };
  // Rebuilds the expected box from the recorded bounds, counting the children that are in ax and
  // visible at this moment, then compares it with what axistight sets.
  const auto expectfit = [&](int step) {
    hg::Bounds b;
    for (const auto& [h, bh] : made)
      if (hg::get(h, "Parent").scalar() == ax && hg::get_string(h, "HandleVisibility") == "on")
        b.add(bh);
    gn::axistight(ax);
    // With nothing listed the axes keep their earlier limits, which this test does not track.
    if (b.empty()) return;
    for (auto [prop, lo, hi] : {std::tuple{"XLim", b.lo.x, b.hi.x}, {"YLim", b.lo.y, b.hi.y},
                                {"ZLim", b.lo.z, b.hi.z}}) {
      // The same arithmetic in the same order as the code under test, so the limits can be
      // compared exactly. Regrouping the terms on one side could change the last bit.
      if (lo == hi) lo -= 1, hi += 1;
      const double c = (lo + hi) / 2, half = (hi - lo) / 2 * 1.01;
      const rt::Value l = hg::get(ax, prop);
      EXPECT_EQ(l[0], c - half) << prop << " after step " << step;
      EXPECT_EQ(l[1], c + half) << prop << " after step " << step;
    }
  };
  for (int step = 0; step < 400; ++step) {
    // Fewer than three children forces an addition, which also keeps pick from meeting an empty
    // map.
    const int op = made.size() < 3 ? 0 : std::uniform_int_distribution<int>(0, 5)(random);
    if (op == 0) {  // a new child, now and then hidden
      const rt::Matrix v = box();
      const hg::Handle h = hg::patch(ax, {{"Vertices", v.to_value()},
                                          {"Faces", rt::Value::row({1, 2, 3})},
                                          {"HandleVisibility", uniform(0, 1) < 0.1 ? "off" : "on"}});
      made[h] = bounds(v);
    } else if (op == 1) {  // moved
      const hg::Handle h = pick();
      const rt::Matrix v = box();
      // New vertices make the kept measure stale; the old one must be taken back before the new
      // one counts.
      hg::set(h, "Vertices", v.to_value());
      made[h] = bounds(v);
    } else if (op == 2) {  // deleted
      const hg::Handle h = pick();
      hg::delete_object(h);
      // The record goes with the object, or expectfit would ask a deleted handle for its parent.
      made.erase(h);
    } else if (op == 3) {  // hidden or shown
      const hg::Handle h = pick();
      hg::set(h, "HandleVisibility", hg::get_string(h, "HandleVisibility") == "on" ? "off" : "on");
    } else if (op == 4) {  // moved to the other axes or back
      const hg::Handle h = pick();
      // Children are created in ax only, so this move is the one way into the other axes. It has
      // to take the measure out of ax, and coming back has to add it again.
      hg::set(h, "Parent", hg::get(h, "Parent").scalar() == ax ? other : ax);
    } else if (op == 5) {  // something that does not change its place
      // FaceColor is not among the properties that make a measure stale, so the fit must come out
      // unchanged.
      hg::set(pick(), "FaceColor", rt::Value::row({uniform(0, 1), 0, 0}));
    }
    // Fitted now and then, so that changes pile up between two fits.
    if (step % 3 == 0) expectfit(step);
  }
}

TEST_F(AxesFit, IlluminationModelsSetTheirStrengths) {
  struct Case {
    const char* name;
    std::vector<double> strengths;  // ambient, diffuse, specular, exponent, reflectance
  };
  const hg::Handle ax3 = hg::axes(fig);
  hg::setappdata(fig, "axes3D", rt::Value(ax3));
  const hg::Handle prism = hg::patch(ax3, {{"Tag", "Prism"}});
  // Hmesh is not one of the tags that the models light, so this patch serves as the
  // counterexample.
  const hg::Handle mesh = hg::patch(ax3, {{"Tag", "Hmesh"}});
  const char* props[] = {"AmbientStrength", "DiffuseStrength", "SpecularStrength",
                         "SpecularExponent", "SpecularColorReflectance"};
  // The cases run in order and build on each other: the unknown "matte" lists metal's numbers
  // because prism must keep what the case before gave it.
  for (const Case& c : {Case{"standard", {0.3, 0.6, 0.9, 10, 1.0}},
                        {"dull", {0.3, 0.8, 0, 10, 1.0}},
                        {"shiny", {0.3, 0.6, 0.9, 20, 1.0}},
                        {"metal", {0.3, 0.3, 1.0, 25, 0.5}},
                        {"matte", {0.3, 0.3, 1.0, 25, 0.5}}}) {  // unknown: nothing changes
    gn::illuminationmodele3d(fig, c.name);
    // The name is stored even when no model matches it.
    EXPECT_EQ(hg::getappdata(fig, "IlluminationModele3D"), rt::Value(c.name));
    // A fresh patch in each case, so its strengths can only come from the name stored just before,
    // not from an earlier case.
    const hg::Handle other = hg::patch(ax3);
    gn::illuminationmodele3d(fig, other);
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(hg::get(prism, props[i]), rt::Value(c.strengths[i])) << c.name << props[i];
      // Under an unknown name the new patch keeps the platform's defaults, which the table does
      // not list.
      if (std::string(c.name) != "matte") {
        EXPECT_EQ(hg::get(other, props[i]), rt::Value(c.strengths[i])) << c.name << props[i];
      }
    }
  }
  // The last known model set 0.3 on the lit objects, so 0.6 shows that the mesh was left alone.
  EXPECT_EQ(hg::get(mesh, "DiffuseStrength"), rt::Value(0.6));  // measuring meshes are not lit
}

}  // namespace

namespace {

TEST_F(AxesFit, ModelsStepInTheirOrderAndReachTheSolidShadows) {
  const hg::Handle prism = hg::patch(ax, {{"Tag", "Prism"}});
  // This tag is not among those searched for in the axes, so the patch is reached only through the
  // handles record below.
  const hg::Handle solid = hg::patch(ax, {{"Tag", "Solidshadows3D"}});
  rt::Value handles = rt::Value::structure();
  handles.set_field("Solidshadows3D", rt::Value(solid));
  hg::setappdata(fig, "axes3D", rt::Value(ax));
  hg::setappdata(fig, "handles", handles);
  struct Case {
    const char *before, *after;
    double diffuse;
  };
  // metal is the last of the four, at index 3, and (3 + 1) % 4 = 0 leads back to standard.
  for (const Case& c : {Case{"metal", "standard", 0.6}, {"standard", "dull", 0.8},
                        {"shiny", "metal", 0.3}}) {
    // Writes the name alone and lights nothing, so the strengths checked below come from the step
    // itself.
    hg::setappdata(fig, "IlluminationModele3D", rt::Value(c.before));
    ::testing::internal::CaptureStdout();
    gn::illuminationmodele3d(fig);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string(" 3D model illumination: ") + c.after + "\n");
    EXPECT_EQ(hg::getappdata(fig, "IlluminationModele3D"), rt::Value(c.after));
    for (hg::Handle h : {prism, solid}) EXPECT_EQ(hg::get(h, "DiffuseStrength"), rt::Value(c.diffuse));
  }
  // A stored name it does not know: nothing changes, nothing is said.
  hg::setappdata(fig, "IlluminationModele3D", rt::Value("matte"));
  ::testing::internal::CaptureStdout();
  gn::illuminationmodele3d(fig);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(hg::getappdata(fig, "IlluminationModele3D"), rt::Value("matte"));
  // Still metal's value from the last case, so the unknown name did not reach the objects.
  EXPECT_EQ(hg::get(solid, "DiffuseStrength"), rt::Value(0.3));
}

}  // namespace
