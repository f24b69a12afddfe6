/*
 * Carries out a 3D window's toolbar pushes, resizes and presses on object copies. The first and
 * the last take the tool or object from the running callback, so they work only inside one. The
 * window's BackGroundColor links the rest: changebackgroundcolor3d stores it, updatefigure3d
 * applies it again, and togglelook derives the outline colour from it.
 */
#include "view3d/commands3d.hpp"

#include <array>
#include <string>

#include "colormaps/colorbar.hpp"
#include "colormaps/colormapeditor.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/windowpictures.hpp"
#include "view3d/title3d.hpp"
#include "view3d/window3d.hpp"

namespace gn {

namespace {

rt::Value rgb(const std::array<double, 3>& c) {
  return rt::Value::row({c[0], c[1], c[2]});
}

// The face colour's name ("none", "interp", ...), or "" for a colour.
std::string facecolorname(hg::Handle h) {
  const rt::Value c = hg::get(h, "FaceColor");
  return c.is_char() ? rt::lower(c.str()) : std::string();
}

// The filled look of a real object's copy, or its outline in the foreground colour.
void togglelook(hg::Handle h) {
  // The face colour itself is the state: "none" means outlined. Filling needs the colour stored on
  // the object as "couleur" and always removes the edges, whatever they were before the outline.
  if (facecolorname(h) == "none") {
    hg::set(h, {{"FaceColor", getappdata1(h, "couleur")}, {"EdgeColor", "none"}});
    return;
  }
  const hg::Handle fig = hg::ancestor_figure(h);
  hg::set(h, {{"FaceColor", "none"},
              {"EdgeColor", rgb(foregroundcolor(getappdata1(fig, "BackGroundColor")))}});
}

}  // namespace

void setfunction3d(hg::Handle hfig) {
  const std::string tag = hg::get_string(hg::gcbo(), "Tag");
  if (tag == "editcolormap")
    ccolormap();
  else if (tag == "print")
    gnomaraprint(hfig, "");
}

void updatefigure3d(hg::Handle hfig) {
  changebackgroundcolor3d(hfig, getappdata1(hfig, "BackGroundColor"));
  gnomaracolorbar("refresh", hfig);
  updatetitle3d(hfig);
}

void editobject3d() {
  const hg::Handle fig = hg::gcf();
  // "open" is the selection type of a double click.
  if (rt::lower(hg::get_string(fig, "SelectionType")) != "open") {
    gnomara3d({rt::Value("StartRZM")});
    return;
  }
  const hg::Handle h = hg::gcbo();
  if (!hg::ishandle(h)) return;
  // A Spanel with "interp" faces shows map colours, which a toggle would replace with the plain
  // colour. Objects with other tags keep their look.
  const std::string tag = hg::get_string(h, "Tag");
  if (tag == "Hpanel" || tag == "Vpanel" || tag == "Prism" || tag == "STL")
    togglelook(h);
  else if (tag == "Spanel" && facecolorname(h) != "interp")
    togglelook(h);
}

void changebackgroundcolor3d(hg::Handle hfig, const rt::Value& colour) {
  // Stored before the check for axes, so a window without them still remembers its colour.
  hg::setappdata(hfig, "BackGroundColor", colour);
  hg::set(hfig, "Color", colour);
  const rt::Value ax = hg::getappdata(hfig, "axes3D");
  if (ax.numel() != 1 || !hg::ishandle(ax.scalar())) return;
  hg::set(ax.scalar(),
          {{"Color", colour}, {"XColor", colour}, {"YColor", colour}, {"ZColor", colour}});
  for (hg::Handle m : hg::findall(ax.scalar(), {{"Tag", rt::Value("viewpoint3D")}}))
    hg::set(m, "Color", rgb(foregroundcolor(colour)));
}

}  // namespace gn
