/*
 * Repaints a whole main window for one new background colour. The contrasting foreground is
 * derived once from that colour, which is recorded in the window before the sun chart, the plan
 * and the 3D axes are painted in turn. Objects are found by tag, through a handle table or among
 * an axes' children.
 */
#include "settings/backgroundcolour.hpp"

#include <array>

#include "platform/graphics/graphics.hpp"
#include "settings/settingsservices.hpp"
#include "ui/backgroundpaint.hpp"
#include "ui/colours.hpp"
#include "ui/taggedchildren.hpp"

namespace gn {

namespace {

// `FaceColor` may hold numbers as well as a word, so the type is tested before the text is read.
bool hasnoface(hg::Handle h) {
  const rt::Value f = hg::get(h, "FaceColor");
  return f.is_char() && f.str() == "none";
}

}  // namespace

void changebackgroundcolor(hg::Handle hfig, const rt::Value& colf) {
  // A fresh table at each call, so that objects made since the window was built count.
  const rt::Value handles = hg::guihandles(hfig);
  const std::array<double, 3> fg = foregroundcolor(colf);
  const rt::Value colo = rt::Value::row({fg[0], fg[1], fg[2]});
  hg::setappdata(hfig, "BackGroundColor", colf);
  hg::set(hfig, "Color", colf);
  for (const hg::Handle ax : namedobjects(handles, "axesS")) paintaxes(ax, colf);
  paintchartmarks(handles, colf, colo);

  for (const hg::Handle ax : namedobjects(handles, "axes2D")) {
    paintaxes(ax, colf);
    paintplanmarks(hfig, handles, ax, colf, colo);
    for (const hg::Handle h : taggedchildren(ax, "controlpoints"))
      hg::set(h, {{"MarkerFaceColor", colo}, {"MarkerEdgeColor", colo}});
  }
  settings_services().updateviewpoint(hfig);

  for (const hg::Handle ax : namedobjects(handles, "axes3D")) {
    paintaxes(ax, colf);
    // Meshes that show map colours keep their edges.
    for (const char* tag : {"Hmesh", "Vmesh", "Smesh"})
      for (const hg::Handle h : taggedchildren(ax, tag))
        if (hasnoface(h)) hg::set(h, "EdgeColor", colo);
  }
  // This marker comes from the handle table, so one call outside the axes loop is enough.
  hg::set(namedobjects(handles, "viewpoint3D"), "Color", colo);
}

}  // namespace gn
