/*
 * Builds the chart axes with their tagged lines, patches and texts, and derives the sun state from
 * the place of the sun marker. createaxes1d has to run first, because the update functions find
 * the marker and the texts by tag. From then on updateanglessolaires turns the marker's XData and
 * YData, with NorthAngle, into the bearing text and the keys for the sun's direction.
 * updatedateheure works from the keys tauS and sigmaS instead and does not look at the marker.
 */
#include "sunchart/sunchart.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mesh/viewpointcut.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/daynumbering.hpp"
#include "sunchart/windowkeys.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "view3d/axes3d.hpp"

namespace gn {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

rt::Value rgb(double r, double g, double b) {
  return rt::Value::row({r, g, b});
}

// A single row of NaN serves as both Faces and Vertices, so a mask has three-column data without
// naming a real vertex or point.
rt::Value emptymask() {
  const double nan = std::nan("");
  return rt::Value::row({nan, nan, nan});
}

// HitTest is off so that a mask does not catch mouse presses, which matters on a chart whose sun
// marker is dragged. With empty_data false, neither Faces nor Vertices is passed and the patch
// starts with the defaults of hg::patch.
void maskpatch(hg::Handle hS, const char* tag, bool empty_data, const char* edges) {
  hg::PropList p{{"FaceColor", rgb(0.5, 0.5, 0.5)},
                 {"EdgeColor", edges},
                 {"FaceLighting", "none"},
                 {"FaceOffsetBias", 0},
                 {"HitTest", "off"},
                 {"Tag", tag}};
  if (empty_data) {
    p.emplace_back("Faces", emptymask());
    p.emplace_back("Vertices", emptymask());
  }
  hg::patch(hS, p);
}

// Units are normalized, so x and y are fractions of the axes: 0.01 and 0.99 sit just inside the
// edges, and the texts keep their corners whatever the data limits are.
void readout(hg::Handle hS, const char* tag, const char* text, double x, double y,
             const char* halign, const char* valign, const char* weight) {
  hg::text(hS, {{"String", text},
                {"Units", "normalized"},
                {"Position", rt::Value::row({x, y, 0})},
                {"HorizontalAlignment", halign},
                {"VerticalAlignment", valign},
                {"FontWeight", weight},
                {"FontSize", 10},
                {"FontName", "Arial"},
                {"Tag", tag}});
}

// Here x and y are chart coordinates on the unit circle, and the alignment pushes the letter
// outwards: "N" at (0, 1) has its bottom edge on the horizon.
void cardinal(hg::Handle hS, const char* tag, const char* text, double x, double y,
              const char* halign, const char* valign, bool bold) {
  hg::PropList p{{"String", text},
                 {"Position", rt::Value::row({x, y, 0})},
                 {"HorizontalAlignment", halign},
                 {"VerticalAlignment", valign},
                 {"Tag", tag}};
  if (bold) p.emplace_back("FontWeight", "bold");
  hg::text(hS, p);
}

}  // namespace

double param_projectionaxessize() {
  return 360;
}

double param_projectionaxeslimit() {
  return 1.2;
}

// Stacking rests on z, not on the order of creation: background at zmin, dotted axes at 1, horizon
// at 2, sun at 10. A new object needs a z that fits between these. NextPlot "add" keeps the
// earlier objects as later ones are drawn.
hg::Handle createaxes1d(hg::Handle hfig) {
  const double L = param_projectionaxessize();
  const double d = param_projectionaxeslimit();
  const ZRange z = param_projectionaxeszmin();

  const hg::Handle hS = hg::axes(hfig, {{"Units", "pixels"},
                                        {"Position", rt::Value::row({1, 1, L, L})},
                                        {"XLim", rt::Value::row({-d, d})},
                                        {"YLim", rt::Value::row({-d, d})},
                                        {"ZLim", rt::Value::row({z.zmin, z.zmax})},
                                        {"NextPlot", "add"},
                                        {"XTick", rt::Value::empty()},
                                        {"YTick", rt::Value::empty()},
                                        {"ZTick", rt::Value::empty()},
                                        {"XColor", "w"},
                                        {"YColor", "w"},
                                        {"ZColor", "w"},
                                        {"Visible", "on"},
                                        {"Tag", "axesS"}});
  hg::set(hS, "PlotBoxAspectRatio", rt::Value::row({1, 1, 1}));  // a square chart

  // Matrix values run down the columns, so the faces are {1, 2, 3} and {1, 3, 4}: two triangles
  // that share the diagonal from (-d, -d) to (d, d) and fill the chart.
  const hg::Handle bg = patchopengl(
      rt::Value::matrix(2, 3, {1, 1, 2, 3, 3, 4}),
      rt::Value::matrix(4, 3, {-d, d, d, -d, -d, -d, d, d, z.zmin, z.zmin, z.zmin, z.zmin}), hS);
  hg::set(bg, {{"FaceColor", "w"},
               {"EdgeColor", "w"},
               {"FaceOffsetBias", 0},
               {"HitTest", "off"},
               {"Tag", "patch1D"}});
  hg::setappdata(hfig, "patch1D", bg);

  std::vector<double> cx, cy, cz;
  // One point per degree from 90 to 450 makes 361 points; the circle starts at North, and the last
  // point repeats the first to close it.
  for (int t = 90; t <= 450; ++t) {
    cx.push_back(std::cos(t * kDeg));
    cy.push_back(std::sin(t * kDeg));
    cz.push_back(2);
  }
  hg::line(hS, {{"XData", rt::Value::row(cx)},
                {"YData", rt::Value::row(cy)},
                {"ZData", rt::Value::row(cz)},
                {"Color", "k"},
                {"LineStyle", "-"},
                {"HitTest", "off"},
                {"Tag", "cercle1"}});
  hg::line(hS, {{"XData", rt::Value::row({0, 0})},
                {"YData", rt::Value::row({-1, 1})},
                {"ZData", rt::Value::row({1, 1})},
                {"Color", "k"},
                {"LineStyle", ":"},
                {"Tag", "NordSud"}});
  hg::line(hS, {{"XData", rt::Value::row({-1, 1})},
                {"YData", rt::Value::row({0, 0})},
                {"ZData", rt::Value::row({1, 1})},
                {"Color", "k"},
                {"LineStyle", ":"},
                {"Tag", "EstOuest"}});
  cardinal(hS, "Nord", "N", 0, 1, "center", "bottom", true);
  cardinal(hS, "Sud", "S", 0, -1, "center", "top", false);
  cardinal(hS, "Est", " E", 1, 0, "left", "middle", false);
  cardinal(hS, "Ouest", "W ", -1, 0, "right", "middle", false);
  // A line of one point that shows only its marker. XData and YData must stay single numbers,
  // since updateanglessolaires reads them as scalars; (0, 0) is the zenith.
  hg::line(hS, {{"XData", 0},
                {"YData", 0},
                {"ZData", 10},
                {"LineStyle", "none"},
                {"Marker", "o"},
                {"MarkerSize", 8},
                {"MarkerFaceColor", "y"},
                {"MarkerEdgeColor", "k"},
                {"ButtonDownFcn", "gnomara('preparemoveSUN')"},
                {"Tag", "sun"}});
  maskpatch(hS, "maskSL", true, "none");  // one outline: no seam to close
  maskpatch(hS, "masks", true, kMaskEdges);
  maskpatch(hS, "Smasks", false, kMaskEdges);
  readout(hS, "LatitudeVille", "Latitude ", 0.01, 1, "left", "top", "light");
  readout(hS, "AnglesSolaires", "Sun ", 0.99, 1, "right", "top", "normal");
  // Starting text only; updatedateheure replaces it once tauS and sigmaS are known.
  readout(hS, "DateHeure", " 19-jun 15:25 ", 0.01, 0.01, "left", "bottom", "normal");
  readout(hS, "AubeCrepuscule", " 19-jun 15:25 ", 0.99, 0.01, "right", "bottom", "normal");
  return hS;
}

void updateanglessolaires(hg::Handle hfig) {
  const hg::Handle sun = chart::tagged1(hfig, "sun");
  const double N = chart::keynumber(hfig, "NorthAngle");
  // The marker and the north angle are both read before anything is written, so a window without
  // NorthAngle ends here with its old sun state intact.
  const SunState s = sunstate(hg::get(sun, "XData").scalar(), hg::get(sun, "YData").scalar(), N);
  hg::set(chart::tagged1(hfig, "AnglesSolaires"), "String", s.bearing);
  hg::setappdata(hfig, "thetaS", s.thetaS);
  hg::setappdata(hfig, "phiS", s.phiS);
  hg::setappdata(hfig, "directionS",
                 rt::Value::row({s.directionS[0], s.directionS[1], s.directionS[2]}));
  // The light comes last because it receives only the window and the new direction must already be
  // stored there.
  updatelight(hfig);
}

void updateanglessolaires() {
  updateanglessolaires(hg::gcf());
}

// For example, tauS 23.5 and sigmaS 45 read "21-Jun 15:00": at 15 degrees an hour, 45 degrees is
// three hours past noon.
void updatedateheure(hg::Handle hfig) {
  hg::set(chart::tagged1(hfig, "DateHeure"), "String",
          textedateheure(chart::keynumber(hfig, "tauS"), chart::keynumber(hfig, "sigmaS")));
}

void updatedateheure() {
  updatedateheure(hg::gcf());
}

}  // namespace gn
