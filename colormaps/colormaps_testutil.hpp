// Test support for the colour tools: a private configuration (database with the default
// library), the main dispatcher's colour actions, and a view window that carries what the
// colour bar reads.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "colormaps/colorbar.hpp"
#include "colormaps/colormaplibrary.hpp"
#include "colormaps/colorpicker.hpp"
#include "colormaps/colortables.hpp"
#include "config/defaults.hpp"
#include "config/envguard_testutil.hpp"
#include "config/paths.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/graphics/textmeasure.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn::testing {

// Every line 8 pixels per character wide and 16 pixels high, whatever the font.
class SquareMeasure : public hg::TextMeasure {
 public:
  SquareMeasure() { hg::set_text_measure(this); }
  ~SquareMeasure() override { hg::set_text_measure(nullptr); }
  hg::TextSize measure(std::string_view line, const hg::Font&) override {
    return {8.0 * static_cast<double>(line.size()), 16};
  }
};

// The key colours of a map of the default library, one per row.
inline rt::Matrix keycolours(const char* name) {
  const rt::Matrix m = rt::Matrix::from_value(param_databaseparameters().ColorMaps.field(name));
  rt::Matrix t(m.cols, m.rows);
  for (std::size_t r = 0; r < m.rows; ++r)
    for (std::size_t c = 0; c < m.cols; ++c) t(c, r) = m(r, c);
  return t;
}

// The settings a new main window gives its colour bar.
inline rt::Value barsettings() {
  rt::Value r = rt::Value::structure();
  const std::vector<std::pair<const char*, rt::Value>> fields = {
      {"ColorBarPosition", rt::Value("UL")},
      {"ColorBarMargin", rt::Value(4)},
      {"ColorBarLabels", rt::Value(9)},
      {"ColorBarTitle", rt::Value("hours")},
      {"ColorBarFontSize", rt::Value(10)},
      {"ColorBarFontName", rt::Value("arial")},
      {"ColorBarFontAngle", rt::Value("normal")},
      {"ColorBarFontWeight", rt::Value("normal")},
      {"ColorBarMatch", rt::Value(0)},
      {"ColorBarFlip", rt::Value(0)},
      {"ColorBarWidth", rt::Value(20)},
      {"ColorBarMaximiseHeight", rt::Value(0)},
      {"ColorBarCLim", rt::Value()},
      {"ColorBarCLim0", rt::Value()},
      {"ColorBarVerticalSpacing", rt::Value(4)}};
  for (const auto& [name, v] : fields) r.set_field(name, v);
  return r;
}

// A library of two usable maps, Cold and Summer, among entries that are no maps of key
// colours, as a database file from elsewhere may hold them.
struct HostileLibrary {
  rt::Value maps = rt::Value::structure();
  std::vector<std::string> bad;  // the names of the entries that are no maps
  HostileLibrary() {
    const auto add = [this](const char* name, const rt::Value& v, bool usable) {
      maps.set_field(name, v);
      if (!usable) bad.push_back(name);
    };
    const auto keys = [](std::size_t n, double v) {
      return rt::Value::matrix(3, n, std::vector<double>(3 * n, v));
    };
    add("Cold", rt::Matrix({{0.1, 0.5}, {0.1, 0.8}, {0.1, 1}}).to_value(), true);
    add("TwoRows", rt::Value::matrix(2, 5, std::vector<double>(10, 0.5)), false);
    add("NoKeys", rt::Value::zeros({3, 0}), false);
    add("OneKey", keys(1, 0.5), false);
    add("Cube", rt::Value::zeros({3, 2, 2}), false);
    add("Listed", rt::Value::cell(3, 2), false);
    add("Named", rt::Value("abcdef"), false);
    add("NotANumber", keys(2, NAN), false);
    add("Bytes", keys(2, 255), false);
    add("Infinite", keys(2, INFINITY), false);
    add("MinusInfinite", keys(2, -INFINITY), false);
    add("Endless", keys(kMaxKeyColours + 1, 0.5), false);
    add("Summer", rt::Matrix({{1, 1}, {0, 1}, {0, 0}}).to_value(), true);
    add("Widest", keys(kMaxKeyColours, 0.25), true);
  }
};

struct ColourTest : ::testing::Test {
  hg::HeadlessApp app;
  EnvGuard env;

  void SetUp() override {
    env.set("GNOMARA", GN_STAGE_DIR);
    ASSERT_EQ(createconfiggnomara(), 0);
    // The main dispatcher's actions of the colour tools.
    hg::register_dispatcher("gnomara", 2, [](const std::vector<rt::Value>& args) -> rt::Value {
      const std::string a = args.at(0).str();
      if (a == "SetSCO") selectcolor("set");
      if (a == "PrepareMoveFCB") gnomaracolorbar("preparemove");
      if (a == "MoveFCB") gnomaracolorbar("move");
      if (a == "EndMoveFCB") gnomaracolorbar("endmove");
      return {};
    });
  }

  // A view window of w x h pixels with 3D axes, the Blue2red map and default bar settings.
  static hg::Handle viewwindow(double w = 400, double h = 501, const char* tag = "Gnomara3D") {
    const hg::Handle fig = hg::figure(
        {{"Units", "pixels"}, {"Position", rt::Value::row({100, 100, w, h})}, {"Tag", tag}});
    const hg::Handle ax = hg::axes(fig, {});
    hg::setappdata(fig, "ColorBarProperties", barsettings());
    hg::setappdata(fig, "ColorMap", continuouscolormap(keycolours("Blue2red")).to_value());
    hg::setappdata(fig, "axes3D", rt::Value(ax));
    hg::setappdata(fig, "Renderer", rt::Value("opengl"));
    return fig;
  }
  static void setting(hg::Handle fig, const char* field, const rt::Value& v) {
    rt::Value r = hg::getappdata(fig, "ColorBarProperties");
    r.set_field(field, v);
    hg::setappdata(fig, "ColorBarProperties", r);
  }
  static rt::Value setting(hg::Handle fig, const char* field) {
    return hg::getappdata(fig, "ColorBarProperties").field(field);
  }
  // The bar's parts: column, labels, title, then the factor texts.
  static std::vector<hg::Handle> parts(hg::Handle fig) {
    return hg::handles_of(hg::get(colorbarframe(fig), "UserData").field("children"));
  }
  static std::vector<std::string> texts(hg::Handle fig) {
    std::vector<std::string> out;
    const std::vector<hg::Handle> p = parts(fig);
    for (std::size_t i = 1; i < p.size(); ++i) out.push_back(hg::get_string(p[i], "String"));
    return out;
  }
};

}  // namespace gn::testing
