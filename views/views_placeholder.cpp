#include "views/views_placeholder.hpp"

#include <utility>

#include "platform/graphics/graphics.hpp"

namespace gn {

hg::Handle createaxes2d(hg::Handle hfig) {
  const hg::Handle ax = hg::axes(hfig, {{"Tag", "axes2D"},
                                        {"Units", "pixels"},
                                        {"Position", rt::Value::row({8, 25, 600, 700})},
                                        {"Box", "on"},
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
  return ax;
}

}  // namespace gn
