/*
 * Builds the relief view from a copy of the main window's chart axes. The flat chart decoration is
 * deleted from the copy, the depths of the remaining mask give a height range, and that one range
 * sets the axes limits, the aspect and the cylinder's height. The camera is framed on the finished
 * cylinder and then frozen, and only after that are the navigation record written and the window
 * shown. Each step relies on the one before it, so the order matters.
 */
#include "projections/skychart3d.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "objectedit/objectselection.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/generators.hpp"
#include "platform/graphics/graphics.hpp"
#include "projections/projectionwindow.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/icons.hpp"
#include "ui/viewfigure.hpp"

namespace gn {

std::string projection3dname(const std::string& type) {
  std::string t = type;
  // toupper is undefined for negative char values, hence the cast to unsigned char. An empty type
  // skips this and yields " projection in 3D space".
  if (!t.empty()) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  return t + " projection in 3D space";
}

ReliefRange reliefrange(const rt::Matrix& vertices) {
  ReliefRange r;
  bool any = false;
  if (vertices.cols >= 3)
    for (std::size_t i = 0; i < vertices.rows; ++i) {
      const double z = vertices(i, 2);
      if (!std::isfinite(z)) continue;
      // The first finite depth replaces both defaults. Without the flag, depths -5, -1 and -3
      // would keep the default 1 as their maximum instead of ending at -1.
      r.zmin = any ? std::min(r.zmin, z) : z;
      r.zmax = any ? std::max(r.zmax, z) : z;
      any = true;
    }
  if (!any) return {};
  // One common depth would give a zero height, which is no valid axis range or aspect: a mask flat
  // at -1 becomes -1 to 0.
  if (!(r.zmax > r.zmin)) r.zmax = r.zmin + 1;
  return r;
}

void viewprojection3d(hg::Handle hhel) {
  // This runs before the test for faces, so the selection is dropped even when no window opens.
  unselectobject(hhel);
  if (getappdata1(hhel, "Faces").isempty()) return;
  const rt::Value background = getappdata1(hhel, "BackGroundColor");
  const hg::Handle fig =
      createviewfigure("Projection3D", projection3dname(getappdata1(hhel, "ProjectionType").str()),
                       background, rt::Value::row({1, 1, 600, 600}));
  hg::set(fig, "ButtonDownFcn", "gnomara3d('StartRZM')");
  seticonfile(fig, "gnomara.ico");
  // The deletions and changes below act on this copy, so the main window's chart keeps its
  // objects.
  const hg::Handle ax = hg::copyobj(getappdata1(hhel, "axesS").scalar(), fig);
  for (const char* tag : {"trajectoiresSolaires", "AubeCrepuscule", "DateHeure", "AnglesSolaires",
                          "LatitudeVille", "sun", "Ouest", "Est", "Sud", "Nord", "EstOuest",
                          "NordSud", "cercle1", "patch1D"})
    hg::delete_objects(hg::findall(ax, {{"Tag", rt::Value(tag)}}));

  // Stays empty when the chart has no mask, and reliefrange then answers 0 to 1. If several
  // patches carry the tag, the last one found sets the range.
  rt::Matrix vertices;
  for (const hg::Handle m : hg::findall(ax, {{"Tag", rt::Value("masks")}})) {
    // Lit in relief: edges in the faces' flat colours would draw every triangle's outline.
    hg::set(m, {{"FaceLighting", "gouraud"}, {"EdgeColor", "none"}, {"HitTest", "off"}});
    vertices = rt::Matrix::from_value(hg::get(m, "Vertices"));
  }
  const ReliefRange z = reliefrange(vertices);
  const double dz = z.zmax - z.zmin;
  // The aspect makes dz units of depth as long as 2 chart units, the diameter of the unit
  // cylinder, so the relief is drawn as tall as it is wide whatever the depths. For depths -5 to
  // -1, dz is 4.
  hg::set(ax, {{"Units", "normalized"},
               {"Position", rt::Value::row({0, 0, 1, 1})},
               {"HitTest", "off"},
               {"Tag", "axes3D"},
               {"ZLim", rt::Value::row({z.zmin, z.zmax})},
               {"DataAspectRatio", rt::Value::row({2, 2, dz})}});
  hg::camlight(ax, "left");
  hg::view(ax, 3);

  hg::Grid c = hg::cylinder({1.0, 1.0}, 180);
  // The cylinder comes with heights 0 and 1, which move to zmin and zmax: for -5 to -1, -5 + 0 * 4
  // = -5 and -5 + 1 * 4 = -1.
  for (double& h : c.z.data) h = z.zmin + h * dz;
  const std::array<double, 3> fg = foregroundcolor(background);
  const hg::Handle cylinder = hg::surface(ax, {{"XData", c.x.to_value()},
                                               {"YData", c.y.to_value()},
                                               {"ZData", c.z.to_value()},
                                               {"FaceColor", rt::Value::row({fg[0], fg[1], fg[2]})},
                                               {"FaceAlpha", 0.3},
                                               {"EdgeColor", "none"},
                                               {"HitTest", "off"},
                                               {"Tag", "cylinder"}});
  // Framing needs the limits, aspect and view direction set above, and must precede the loop that
  // freezes the camera.
  hg::camlookat(ax, {cylinder});
  hg::drawnow();
  // The camera stays where it was framed, whatever the navigation adds to the axes.
  for (const std::string p : {"CameraViewAngle", "CameraPosition", "CameraTarget"}) {
    hg::set(ax, p, hg::get(ax, p));
    hg::set(ax, p + "Mode", "manual");
  }

  navigationrecord(fig, hhel, ax, "opengl", false);
  hg::setappdata(fig, "ColorMap", getappdata1(hhel, "ColorMap"));
  hg::setappdata(fig, "BackGroundColor", background);
  hg::movegui(fig, "southeast");
  hg::set(fig, "Visible", "on");
}

}  // namespace gn
