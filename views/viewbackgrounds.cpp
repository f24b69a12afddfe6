#include "views/viewbackgrounds.hpp"

#include <vector>

#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

// The named objects of the window under `tag` (none when the window names none).
std::vector<hg::Handle> named(const rt::Value& handles, const char* tag) {
  return handles.has_field(tag) ? hg::handles_of(handles.field(tag)) : std::vector<hg::Handle>{};
}

std::vector<hg::Handle> inaxes(hg::Handle ax, const char* tag) {
  std::vector<hg::Handle> out;
  for (const hg::Handle h : hg::findall(ax, {{"Tag", rt::Value(tag)}}))
    if (hg::get_double(h, "Parent") == ax) out.push_back(h);
  return out;
}

// The common start: the colour recorded, window and axes painted; the contrasting colour.
rt::Value paint(hg::Handle hfig, const rt::Value& colf, hg::Handle ax) {
  const std::array<double, 3> c = foregroundcolor(colf);
  hg::setappdata(hfig, "BackGroundColor", colf);
  hg::set(hfig, "Color", colf);
  hg::set(ax, {{"Color", colf}, {"XColor", colf}, {"YColor", colf}, {"ZColor", colf}});
  return rt::Value::row({c[0], c[1], c[2]});
}

}  // namespace

void changebackgroundcolor2d(hg::Handle hfig, const rt::Value& colf) {
  const rt::Value handles = hg::guihandles(hfig);
  const hg::Handle ax = named(handles, "axes2D").at(0);
  const rt::Value colo = paint(hfig, colf, ax);
  if (appnumber(hfig, "GridSize") > 0) hg::set(named(handles, "grille"), "Color", colo);
  hg::set(named(handles, "compass1"), "EdgeColor", colo);
  for (const hg::Handle h : named(handles, "compass2"))
    hg::set(h, {{"FaceColor", colo}, {"EdgeColor", colo}});
  hg::set(named(handles, "compass3"), "Color", colo);
  for (const hg::Handle h : named(handles, "patch2D"))
    hg::set(h, {{"FaceColor", colf}, {"EdgeColor", colf}});
  for (const char* tag : {"ValueAtPoint", "ValueAtPointText"})
    hg::set(inaxes(ax, tag), "Color", colo);
  for (const char* tag : {"Hmesh", "Smesh"})
    for (const hg::Handle h : inaxes(ax, tag))
      hg::set(h, {{"FaceColor", "none"}, {"EdgeColor", colo}});
  hg::set(inaxes(ax, "Vmesh"), "Color", colo);
  for (const char* tag : {"Hpanel", "Prism", "Spanel"}) hg::set(inaxes(ax, tag), "EdgeColor", colo);
}

void changebackgroundcolor1d(hg::Handle hfig, const rt::Value& colf) {
  const rt::Value handles = hg::guihandles(hfig);
  const hg::Handle ax = getappdata1(hfig, "axesS").scalar();
  const rt::Value colo = paint(hfig, colf, ax);
  for (const hg::Handle h : named(handles, "patch1D"))
    hg::set(h, {{"FaceColor", colf}, {"EdgeColor", colf}});
  for (const char* tag :
       {"trajectoiresSolaires", "cercle1", "LatitudeVille", "DateHeure", "AubeCrepuscule",
        "AnglesSolaires", "Nord", "Sud", "Est", "Ouest", "NordSud", "EstOuest"})
    hg::set(named(handles, tag), "Color", colo);
}

}  // namespace gn
