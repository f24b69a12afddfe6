/*
 * Gives the main window a bare, square chart axes and accepts the other chart calls without acting
 * on them, so nothing is drawn in the axes.
 */
#include "sunchart/sunchart_placeholder_app.hpp"

#include "platform/graphics/graphics.hpp"

namespace gn {

hg::Handle createaxes1d(hg::Handle hfig) {
  const rt::Value none = rt::Value::zeros({1, 0});
  // Size and limits are written out here; 360 and 1.2 equal param_projectionaxessize and
  // param_projectionaxeslimit in sunchart.cpp.
  return hg::axes(hfig, {{"Tag", "axesS"},
                         {"Units", "pixels"},
                         {"Position", rt::Value::row({1, 1, 360, 360})},
                         {"XLim", rt::Value::row({-1.2, 1.2})},
                         {"YLim", rt::Value::row({-1.2, 1.2})},
                         {"ZLim", rt::Value::row({-1000, 1000})},
                         {"DataAspectRatio", rt::Value::row({1, 1, 1})},
                         {"NextPlot", "add"},
                         {"XTick", none},
                         {"YTick", none},
                         {"ZTick", none},
                         {"XColor", "w"},
                         {"YColor", "w"},
                         {"ZColor", "w"}});
}

// These leave the window as it is, so keys such as StereoHandles or thetaS are not set by them.
void generatets(hg::Handle) {}
void updateanglessolaires(hg::Handle) {}
void updatedateheure(hg::Handle) {}
void updatesun(hg::Handle) {}
void compassm(hg::Handle, const std::string&) {}

}  // namespace gn
