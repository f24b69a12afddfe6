#include "views/views_placeholder.hpp"

#include <utility>

#include "platform/graphics/graphics.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

constexpr double kHfond = -1000;  // level of the plan's background

// The background square of the plan over x from x1 to x2 and y from y1 to y2.
void backgroundsquare(hg::Handle target, double x1, double x2, double y1, double y2) {
  patchopengl(
      rt::Value::matrix(2, 3, {1, 1, 2, 3, 3, 4}),
      rt::Value::matrix(4, 3, {x1, x2, x2, x1, y1, y1, y2, y2, kHfond, kHfond, kHfond, kHfond}),
      target);
}

}  // namespace

hg::Handle createaxes2d(hg::Handle hfig) {
  const hg::Handle ax = hg::axes(hfig, {{"Tag", "axes2D"},
                                        {"Units", "pixels"},
                                        {"Position", rt::Value::row({8, 25, 600, 700})},
                                        {"Box", "on"},
                                        {"HitTest", "off"},
                                        {"XLim", rt::Value::row({-10, 10})},
                                        {"YLim", rt::Value::row({-10, 10})}});
  // The white background, kept a little larger than the visible plan by updatepatch2d.
  const hg::Handle background = hg::patch(ax, {{"Tag", "patch2D"},
                                               {"FaceColor", "w"},
                                               {"EdgeColor", "w"},
                                               {"FaceOffsetBias", 0},
                                               {"HitTest", "off"}});
  backgroundsquare(background, -10, 10, -10, 10);
  hg::setappdata(hfig, "patch2D", rt::Value(background));
  // The plan shadows of the scene and of the selected object, filled by the shadows.
  for (const auto& [tag, grey] : {std::pair{"shadows2D", 0.5}, std::pair{"Sshadows2D", 0.4}})
    hg::patch(ax, {{"Tag", tag},
                   {"FaceColor", rt::Value::row({grey, grey, grey})},
                   {"EdgeColor", "none"},
                   {"FaceLighting", "none"},
                   {"FaceAlpha", 0.5},
                   {"HitTest", "off"}});
  // Levels of the plan layers "Hgrille", "Haxes" and "Hpointdevue".
  hg::line(ax, {{"Tag", "grille"},
                {"LineStyle", "none"},
                {"Marker", "."},
                {"MarkerSize", 2},
                {"Color", "k"},
                {"Visible", "off"},
                {"HitTest", "off"}});
  for (const char* tag : {"Xaxis", "Yaxis"})
    hg::line(ax, {{"Tag", tag},
                  {"XData", rt::Value::row({0, 0})},
                  {"YData", rt::Value::row({0, 0})},
                  {"ZData", rt::Value::row({950, 950})},
                  {"Color", "k"},
                  {"Visible", "off"},
                  {"ButtonDownFcn", "gnomara('preparemoveA')"}});
  hg::line(ax, {{"Tag", "viewpoint"},
                {"XData", 0},
                {"YData", 0},
                {"ZData", 1000},
                {"Marker", "o"},
                {"LineStyle", "none"},
                {"ButtonDownFcn", "gnomara('preparemoveVP')"}});
  // The rotation centre of the selected object and the snapping mark of the drawing tools, at
  // the levels "Hcentrerotation" and "Hgluepoint": hidden until used.
  const struct {
    const char *tag, *marker, *face, *press;
    double level;
  } markers[] = {{"rotatepoint", "o", "b", "gnomara('preparemoveRP')", 1200},
                 {"gluepoint", "s", "y", "", 2000}};
  for (const auto& m : markers)
    hg::line(ax, {{"Tag", m.tag},
                  {"XData", 0},
                  {"YData", 0},
                  {"ZData", m.level},
                  {"Marker", m.marker},
                  {"MarkerSize", 8},
                  {"MarkerFaceColor", m.face},
                  {"MarkerEdgeColor", "k"},
                  {"LineStyle", "none"},
                  {"Visible", "off"},
                  {"ButtonDownFcn", m.press}});
  return ax;
}

void updatepatch2d(hg::Handle hfig) {
  const hg::Handle ax = hg::getappdata(hfig, "axes2D").scalar();
  const rt::Value xlim = hg::get(ax, "XLim"), ylim = hg::get(ax, "YLim");
  const double tol = 1.01;
  const double dx = xlim[1] - xlim[0], dy = ylim[1] - ylim[0];
  const double xm = (xlim[0] + xlim[1]) / 2, ym = (ylim[0] + ylim[1]) / 2;
  backgroundsquare(hg::getappdata(hfig, "patch2D").scalar(), xm - tol * dx / 2, xm + tol * dx / 2,
                   ym - tol * dy / 2, ym + tol * dy / 2);
}
void gnomara1d() {}

void gnomara2d() {}
void focuson2d(hg::Handle) {}
void focuson2d(hg::Handle, const rt::Value&) {}

}  // namespace gn
