/*
 * Holds the plumbing that projection windows have in common. A dispatcher registered here turns a
 * callback's argument into either an open call or an action. A window opened this way gets its
 * figure, its axes and then a record of application data, whose handleGnomara entry is the link
 * projectionmain follows back. The record needs the figure and axes to exist, so it comes after
 * both.
 */
#include "projections/projectionwindow.hpp"

#include <cmath>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/viewfigure.hpp"

namespace gn {

// The empty test comes first, so ishandle is not asked about an entry that holds nothing.
bool islive(const rt::Value& h) {
  return !h.isempty() && hg::ishandle(h);
}

// Callers test the result with ishandle before using it, since the main window can be closed while
// its projection window stays open.
hg::Handle projectionmain(hg::Handle hfig) {
  const rt::Value hhel = hg::getappdata(hfig, "handleGnomara");
  return islive(hhel) ? hhel.scalar() : NAN;
}

void registerprojection(const std::string& name, void (*open)(hg::Handle),
                        void (*action)(const std::string&)) {
  // The two function pointers are captured by value, so the dispatcher stays valid after this call
  // returns. Text is tested before handles; an argument that is neither text nor a live handle
  // does nothing.
  hg::register_dispatcher(name, 1, [open, action](const std::vector<rt::Value>& args) {
    if (args.empty())
      open(hg::gcf());
    else if (args[0].is_char())
      action(args[0].str());
    else if (hg::ishandle(args[0]))
      open(args[0].scalar());
    return rt::Value();
  });
}

const std::string& keyseparator() {
  static const std::string s = std::string(57, '-') + " ";
  return s;
}

// With kind "Perspective", "town.gnomara  -  GNOMARA 4.2" becomes "town.gnomara (Perspective)  -
// GNOMARA 4.2". A name without the separator comes back unchanged, so the kind does not show in
// it.
std::string projectionname(hg::Handle hhel, const std::string& kind) {
  return rt::strrep(hg::get_string(hhel, "Name"), "  -  ", " (" + kind + ")  -  ");
}

hg::Handle navigationfigure(hg::Handle hhel, const std::string& kind, const std::string& tag,
                            double w, double h, const std::string& buttondown, bool fixedsize) {
  const hg::Handle fig =
      createviewfigure(tag, projectionname(hhel, kind), getappdata1(hhel, "BackGroundColor"),
                       rt::Value::row({1, 1, w, h}));
  hg::set(fig, {{"KeyPressFcn", "sphereprojection('keyboard')"}, {"ButtonDownFcn", buttondown}});
  if (fixedsize) hg::set(fig, "Resize", "off");
  seticonfile(fig, "gnomara.ico");
  hg::movegui(fig, "center");
  // Visible is set last, after the size, icon and position.
  hg::set(fig, "Visible", "on");
  return fig;
}

hg::Handle projectionaxes(hg::Handle fig, const std::string& tag) {
  return hg::axes(fig, {{"Units", "normalized"},
                        {"Position", rt::Value::row({0, 0, 1, 1})},
                        {"Tag", tag},
                        {"NextPlot", "add"},
                        {"XTick", rt::Value()},
                        {"YTick", rt::Value()},
                        {"Visible", "off"},
                        {"XColor", "k"},
                        {"YColor", "k"},
                        {"Box", "on"},
                        {"HitTest", "off"},
                        {"DataAspectRatio", rt::Value::row({1, 1, 1})}});
}

// The values are read from the main window once, at this call; nothing here follows later changes
// to them.
void navigationrecord(hg::Handle fig, hg::Handle hhel, hg::Handle ax, const std::string& renderer,
                      bool sunangles) {
  hg::setappdata(fig, "handleGnomara", rt::Value(hhel));
  hg::setappdata(fig, "Sensitivity", getappdata1(hhel, "Sensitivity"));
  if (sunangles)
    for (const char* k : {"thetaS", "phiS"}) hg::setappdata(fig, k, getappdata1(hhel, k));
  hg::setappdata(fig, "CameraMode", rt::Value("normal"));
  hg::setappdata(fig, "axes3D", rt::Value(ax));
  hg::setappdata(fig, "Directory", getappdata1(hhel, "Directory"));
  hg::setappdata(fig, "Renderer", rt::Value(renderer));
  hg::setappdata(fig, "oldrenderer", rt::Value());
  hg::setappdata(fig, "CurrentFunction", rt::Value());
  hg::setappdata(fig, "OldSelectionType", rt::Value("normal"));
  copyappdata(hhel, fig, {"PointerRZM", "PointerZoom"});
}

}  // namespace gn
