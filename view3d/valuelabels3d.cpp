/*
 * Labels each visible map of a 3D window with its mean or total value, and prints the summed
 * energy on the console. A run removes the old labels, refits the axes, gathers the maps as
 * separate triangles, integrates their values over the triangle areas and draws a line and a text
 * for each. The labels are known only by their tag on the axes, so nothing is kept between calls.
 * The limits are fitted before drawing, because the line heights depend on them, and again
 * afterwards to take in the labels.
 */
#include "view3d/valuelabels3d.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "config/durations.hpp"
#include "mesh/trianglegeometry.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

// Carried by both the line and the text of a label; the next call finds what to delete by this tag
// alone.
constexpr const char* kTag = "DisplayValue";

std::string fmt(std::string_view f, const std::vector<rt::Value>& args) {
  return rt::sprintf(f, args);
}

// A map object as its triangles' own corners: corner k of triangle f is vertex 3f + k.
struct Map {
  std::vector<double> value;  // per corner
  rt::Matrix faces, vertices;
};

// The values shown at the corners of the patch's triangles (its FaceVertexCData, or the
// 3 x nf CData of the window's map colouring); empty when it shows none.
std::vector<double> cornervalues(hg::Handle h, std::size_t ncorners) {
  // The count decides which property fits: two triangles have 6 corners, which a 3 x 2 CData
  // matches. A patch with no corners gives an empty result, which maps() skips.
  for (const char* p : {"FaceVertexCData", "CData"}) {
    const rt::Value c = hg::get(h, p);
    if (c.numel() == ncorners && ncorners > 0) return c.to_doubles();
  }
  return {};
}

// The visible maps with values of the axes, in tag order.
std::vector<Map> maps(hg::Handle ax) {
  std::vector<Map> out;
  for (const char* tag : {"Hmesh", "Vmesh", "Smesh", "Spanel"})
    for (hg::Handle h : hg::findall(ax, {{"Tag", rt::Value(tag)}, {"Type", rt::Value("patch")}})) {
      if (rt::lower(hg::get_string(h, "Visible")) == "off") continue;
      const std::vector<double> x = hg::get(h, "XData").to_doubles(),
                                y = hg::get(h, "YData").to_doubles(),
                                z = hg::get(h, "ZData").to_doubles();
      // Only patches with three corners of their own per triangle can be split below; others get
      // no label.
      if (x.size() % 3 != 0 || y.size() != x.size() || z.size() != x.size()) continue;
      Map m{cornervalues(h, x.size()), rt::Matrix(x.size() / 3, 3), rt::Matrix(x.size(), 3)};
      if (m.value.empty()) continue;
      for (std::size_t i = 0; i < x.size(); ++i) {
        // Indices are 1-based: i = 4 is corner 1 of face 1 and is stored as 5. The value lookup in
        // updatedisplayvalues3d takes the 1 off again.
        m.faces(i / 3, i % 3) = static_cast<double>(i + 1);
        m.vertices(i, 0) = x[i], m.vertices(i, 1) = y[i], m.vertices(i, 2) = z[i];
      }
      out.push_back(std::move(m));
    }
  return out;
}

bool energy(const std::string& projection, double type) {
  return projection == "stereography" && type == 2;
}

}  // namespace

// The mean mark is joined into the format itself, which works because it holds no percent sign.
// Factor labels leave out the area and so have a single line.
std::string valuelabel3d(double va, double atot, const std::string& projection, double type,
                         double imean) {
  const rt::Value area(atot);
  if (projection != "stereography") return fmt(" %.1f%% ", {rt::Value(va)});
  const std::string m = imean != 0 ? "^{(m)}" : "";
  if (type == 1) return fmt(" %s" + m + " \n (%.1f m²) ", {rt::Value(hourstring2(va)), area});
  // Strictly above: 1000 stays "1000.0 kWh", while 1000.5 becomes "1.0 MWh".
  const bool mega = va > 1000;
  return fmt(" %.1f" + m + " %s \n (%.1f m²) ",
             {rt::Value(mega ? va / 1000 : va), rt::Value(mega ? "MWh" : "kWh"), area});
}

void updatedisplayvalues3d(hg::Handle hfig, const std::string& mode) {
  if (hg::get_string(hfig, "Tag") == "Gnomara") return;
  const hg::Handle ax = appnumber(hfig, "axes3D");
  const std::vector<hg::Handle> old = hg::findall(ax, {{"Tag", rt::Value(kTag)}});
  // With no label on the axes an update ends here, before anything is deleted or fitted.
  if (mode == "update" && old.empty()) return;
  hg::delete_objects(old);
  // Fitted once the old labels are gone, so that they don't stretch the z range read for dz below.
  axistight(ax);
  if (mode == "delete") return;
  const std::vector<Map> shown = maps(ax);
  if (shown.empty()) return;
  const std::string projection = getappdata1(hfig, "ProjectionType").str();
  const double type = appnumber(hfig, "IsochronalMapType");
  const double imean = appnumber(hfig, "IsochronalMapMean");
  const std::array<double, 3> c = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  const rt::Value colf = rt::Value::row({c[0], c[1], c[2]});
  const std::vector<double> zl = hg::get(ax, "ZLim").to_doubles();
  // A tenth of the scene's height but at most 1: a range of 4 gives 0.4, one of 50 gives 1.
  const double dz = std::min((zl.at(1) - zl.at(0)) / 10, 1.0);
  double sva = 0;
  for (const Map& m : shown) {
    const std::size_t nv = m.vertices.rows;
    if (m.value.size() != nv || nv == 0) continue;
    double zmax = m.vertices(0, 2), pm[3] = {0, 0, 0};
    // Averages triangle corners, so a vertex shared by two triangles counts twice. For a square
    // from x = 0 to 10 the corners 0, 10, 10, 0, 10, 0 still give 5.
    for (std::size_t i = 0; i < nv; ++i) {
      zmax = std::max(zmax, m.vertices(i, 2));
      for (std::size_t k = 0; k < 3; ++k) pm[k] += m.vertices(i, k) / static_cast<double>(nv);
    }
    zmax += dz;
    const std::vector<double> A = mesh_areatri3d(m.faces, m.vertices);
    double atot = 0, va = 0;
    // Each triangle adds its area times the mean of its corner values: a 100 m² square at 7 kWh/m²
    // gives 50 x 7 twice, 700 kWh.
    for (std::size_t f = 0; f < m.faces.rows; ++f) {
      double v = 0;
      for (std::size_t k = 0; k < 3; ++k)
        v += m.value.at(static_cast<std::size_t>(m.faces(f, k)) - 1) / 3;
      atot += A[f];
      va += A[f] * v;
    }
    // Energy stays a total and joins the sum; other values become an area-weighted mean, such as
    // 400 / 100 = 4.
    if (energy(projection, type))
      sva += va;
    else
      va /= atot;
    const std::string st = valuelabel3d(va, atot, projection, type, imean);
    hg::line(ax, {{"XData", rt::Value::row({pm[0], pm[0]})},
                  {"YData", rt::Value::row({pm[1], pm[1]})},
                  {"ZData", rt::Value::row({pm[2], zmax})},
                  {"Color", colf},
                  {"HitTest", "off"},
                  {"Tag", kTag}});
    std::vector<std::string> lines;
    // Splits at line breaks; the last piece sets b to the text's length, so a passes it and the
    // loop ends.
    for (std::size_t a = 0, b; a <= st.size(); a = b + 1) {
      b = st.find('\n', a);
      if (b == std::string::npos) b = st.size();
      lines.push_back(st.substr(a, b - a));
    }
    hg::text(ax, {{"Position", rt::Value::row({pm[0], pm[1], zmax})},
                  {"String", lines.size() == 1 ? rt::Value(lines[0]) : rt::Value::cellstr(lines)},
                  {"Units", "data"},
                  {"HorizontalAlignment", "left"},
                  {"VerticalAlignment", "bottom"},
                  {"FontSize", 9},
                  {"BackgroundColor", "none"},
                  {"EdgeColor", colf},
                  {"Color", colf},
                  {"HitTest", "off"},
                  {"Tag", kTag}});
  }
  axistight(ax);
  // Stays 0 unless the maps show energy, so hours and factors print nothing. Totals of 700 and 400
  // print as 1.1 MWh.
  if (sva != 0) {
    const bool mega = sva > 1000;
    std::printf("%s", fmt("Total energy (all surfaces): %.1f %s\n",
                          {rt::Value(mega ? sva / 1000 : sva), rt::Value(mega ? "MWh" : "kWh")})
                          .c_str());
    std::fflush(stdout);
  }
  hg::drawnow();
}

}  // namespace gn
