/*
 * Recolours a window, its axes and the marks drawn on them from one background colour.
 * paintbackground returns the contrasting colour as a row, the form in which the two mark painters
 * take colo. They find their objects in two ways: by name in the handles table, or by tag among
 * the children of the plan axes.
 */
#include "ui/backgroundpaint.hpp"

#include <array>

#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/taggedchildren.hpp"

namespace gn {

std::vector<hg::Handle> namedobjects(const rt::Value& handles, const char* tag) {
  return handles.has_field(tag) ? hg::handles_of(handles.field(tag)) : std::vector<hg::Handle>{};
}

void paintaxes(hg::Handle ax, const rt::Value& colf) {
  hg::set(ax, {{"Color", colf}, {"XColor", colf}, {"YColor", colf}, {"ZColor", colf}});
}

rt::Value paintbackground(hg::Handle hfig, const rt::Value& colf, hg::Handle ax) {
  // Worked out before anything is stored or painted, so an error here would leave the window as it
  // was.
  const std::array<double, 3> c = foregroundcolor(colf);
  hg::setappdata(hfig, "BackGroundColor", colf);
  hg::set(hfig, "Color", colf);
  paintaxes(ax, colf);
  return rt::Value::row({c[0], c[1], c[2]});
}

void paintchartmarks(const rt::Value& handles, const rt::Value& colf, const rt::Value& colo) {
  // Face and edge both take the background colour, so the square shows no outline.
  for (const hg::Handle h : namedobjects(handles, "patch1D"))
    hg::set(h, {{"FaceColor", colf}, {"EdgeColor", colf}});
  for (const char* tag :
       {"trajectoiresSolaires", "cercle1", "LatitudeVille", "DateHeure", "AubeCrepuscule",
        "AnglesSolaires", "Nord", "Sud", "Est", "Ouest", "NordSud", "EstOuest"})
    hg::set(namedobjects(handles, tag), "Color", colo);
}

void paintplanmarks(hg::Handle hfig, const rt::Value& handles, hg::Handle ax, const rt::Value& colf,
                    const rt::Value& colo) {
  for (const hg::Handle h : namedobjects(handles, "patch2D"))
    hg::set(h, {{"FaceColor", colf}, {"EdgeColor", colf}});
  // GridSize must be stored on hfig as one number: appnumber raises on a missing key instead of
  // taking it as 0.
  if (appnumber(hfig, "GridSize") > 0) hg::set(namedobjects(handles, "grille"), "Color", colo);
  hg::set(namedobjects(handles, "compass1"), "EdgeColor", colo);
  for (const hg::Handle h : namedobjects(handles, "compass2"))
    hg::set(h, {{"FaceColor", colo}, {"EdgeColor", colo}});
  hg::set(namedobjects(handles, "compass3"), "Color", colo);
  for (const char* tag : {"ValueAtPoint", "ValueAtPointText"})
    hg::set(taggedchildren(ax, tag), "Color", colo);
  // Meshes stay unfilled, so only their lines show over the plan.
  for (const char* tag : {"Hmesh", "Smesh"})
    for (const hg::Handle h : taggedchildren(ax, tag))
      hg::set(h, {{"FaceColor", "none"}, {"EdgeColor", colo}});
  hg::set(taggedchildren(ax, "Vmesh"), "Color", colo);
  // Only the outline changes; the faces keep their own colours.
  for (const char* tag : {"Hpanel", "Prism", "Spanel"})
    hg::set(taggedchildren(ax, tag), "EdgeColor", colo);
}

}  // namespace gn
