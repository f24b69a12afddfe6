#include "views/views_placeholder.hpp"

#include <utility>

#include "platform/graphics/graphics.hpp"

namespace gn {

hg::Handle createaxes2d(hg::Handle hfig) {
  const hg::Handle ax = hg::axes(hfig, {{"Tag", "axes2D"},
                                        {"Units", "pixels"},
                                        {"Position", rt::Value::row({8, 25, 600, 700})},
                                        {"Box", "on"},
                                        {"HitTest", "off"},
                                        {"XLim", rt::Value::row({-10, 10})},
                                        {"YLim", rt::Value::row({-10, 10})}});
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

void updatepatch2d(hg::Handle) {}
void gnomara1d() {}

void gnomara2d() {}
void focuson2d(hg::Handle) {}

}  // namespace gn
