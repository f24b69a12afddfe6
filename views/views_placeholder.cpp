#include "views/views_placeholder.hpp"

#include "platform/graphics/graphics.hpp"

namespace gn {

hg::Handle createaxes2d(hg::Handle hfig) {
  const hg::Handle ax = hg::axes(hfig, {{"Tag", "axes2D"},
                                        {"Units", "pixels"},
                                        {"Position", rt::Value::row({8, 25, 600, 700})},
                                        {"Box", "on"},
                                        {"XLim", rt::Value::row({-10, 10})},
                                        {"YLim", rt::Value::row({-10, 10})}});
  // The plan shadows of the scene and of the selected object are drawn into these.
  const struct {
    const char* tag;
    double grey;
  } shadows[] = {{"shadows2D", 0.5}, {"Sshadows2D", 0.4}};
  for (const auto& s : shadows)
    hg::patch(ax, {{"Faces", rt::Value::empty()},
                   {"Vertices", rt::Value::empty()},
                   {"FaceColor", rt::Value::row({s.grey, s.grey, s.grey})},
                   {"FaceAlpha", 0.5},
                   {"EdgeColor", "none"},
                   {"FaceLighting", "none"},
                   {"HitTest", "off"},
                   {"Tag", s.tag}});
  return ax;
}

}  // namespace gn
