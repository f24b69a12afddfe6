/*
 * Turns one object record into one flat graphics object in the plan axes, at the drawing layer
 * that planlevel gives for its family. Most builders are thin calls of polygon or polyline, while
 * the STL and image builders shape their own data. Callers look a builder up by record type
 * through outlinebuilder, which gives nullptr for a type it does not know. Each outline is tagged
 * with its kind and starts deaf to clicks; listrealobjects2d later finds the outlines again by
 * those tags. A record that is not visible is still drawn, only hidden.
 */
#include "views/planoutlines.hpp"

#include <unordered_map>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "ui/appdata.hpp"
#include "scene/meshimage.hpp"

namespace gn {

namespace {

// The main window's plan patch made inert: the plan window decides what a click does.
hg::Handle inert(hg::Handle h) {
  // Callers that want clicks must set both properties again after building, as drawrecord does in
  // the plan window.
  hg::set(h, {{"HitTest", "off"}, {"ButtonDownFcn", ""}});
  return h;
}

// Draws the n by 2 `polygone` as a patch on the layer named by `level`. With `dashes` the record's
// state is applied by planstate, which also shows an inactive object by its line style; without it
// only `visible2D` counts.
hg::Handle polygon(hg::Handle h2D, const rt::Value& prop, const char* kind, const char* level,
                   const rt::Value& face, bool dashes) {
  const hg::Handle h =
      inert(planpatch(h2D, rt::Matrix::from_value(prop.field("polygone")), planlevel(level), kind,
                      prop.field("nom").str(), {{"FaceColor", face}, {"EdgeColor", "k"}}));
  if (dashes) {
    planstate(h, prop);
  } else if (prop.field("visible2D").scalar() == 0) {
    hg::set(h, "Visible", "off");
  }
  return h;
}

// The open counterpart of polygon: a line through the points in their order, with no segment back
// to the first. `dashes` has the same meaning.
hg::Handle polyline(hg::Handle h2D, const rt::Value& prop, const char* kind, const char* level,
                    const rt::Value& colour, bool dashes) {
  const rt::Matrix P = rt::Matrix::from_value(prop.field("polygone"));
  // ZData repeats the layer once per point, because a line needs coordinate lists of equal length.
  const hg::Handle h =
      hg::line(h2D, {{"XData", rt::Value::row(P.col(0))},
                     {"YData", rt::Value::row(P.col(1))},
                     {"ZData", rt::Value::row(std::vector<double>(P.rows, planlevel(level)))},
                     {"Color", colour},
                     {"Tag", kind},
                     {"HitTest", "off"},
                     {"UserData", prop.field("nom")}});
  if (dashes) {
    planstate(h, prop);
  } else if (prop.field("visible2D").scalar() == 0) {
    hg::set(h, "Visible", "off");
  }
  return h;
}

}  // namespace

hg::Handle createhorizontalpanel2d(const rt::Value&, hg::Handle h2D, const rt::Value& prop) {
  return polygon(h2D, prop, "Hpanel", "Hobjects", prop.field("couleur"), true);
}
hg::Handle createprism2d(const rt::Value&, hg::Handle h2D, const rt::Value& prop) {
  return polygon(h2D, prop, "Prism", "Hobjects", prop.field("couleur"), true);
}
hg::Handle createsolarpanel2d(const rt::Value&, hg::Handle h2D, const rt::Value& prop) {
  return polygon(h2D, prop, "Spanel", "Hobjects", prop.field("couleur"), true);
}
// The face is "none", so what lies inside the mesh outline stays visible, and the record's
// `couleur` is not used.
hg::Handle createhorizontalmesh2d(const rt::Value&, hg::Handle h2D, const rt::Value& prop) {
  return polygon(h2D, prop, "Hmesh", "Hmesh", rt::Value("none"), false);
}
hg::Handle createverticalpanel2d(const rt::Value&, hg::Handle h2D, const rt::Value& prop) {
  return polyline(h2D, prop, "Vpanel", "Hobjects", prop.field("couleur"), true);
}
// Drawn in black whatever the record's `couleur`, on the same layer as the horizontal meshes.
hg::Handle createverticalmesh2d(const rt::Value&, hg::Handle h2D, const rt::Value& prop) {
  return polyline(h2D, prop, "Vmesh", "Hmesh", rt::Value("k"), false);
}

// Draws two objects, the filled triangles and a separate border line, but returns only the
// triangles. The border must be looked up by its tag "STLfrontier".
hg::Handle createstl2d(const rt::Value&, hg::Handle h2D, const rt::Value& prop) {
  const double zp = planlevel("Hobjects");
  const std::vector<double> X = prop.field("X").to_doubles(), Y = prop.field("Y").to_doubles();
  // Every element starts at the layer height, so the loop fills only x and y and the third column
  // is already right. The loop stops at the shorter list, so neither is read past its end.
  rt::Matrix V(X.size(), 3, zp);
  for (std::size_t i = 0; i < X.size() && i < Y.size(); ++i) V(i, 0) = X[i], V(i, 1) = Y[i];
  const hg::Handle h =
      inert(planpatch(h2D, V.to_value(), prop.field("tri"), "STL", prop.field("nom").str(),
                      {{"FaceColor", prop.field("couleur")}, {"EdgeColor", "none"}}));
  const std::vector<double> Xfr = prop.field("Xfr").to_doubles(),
                            Yfr = prop.field("Yfr").to_doubles();
  // Five above the triangles, so that the fill does not cover the border when it is shown; it
  // starts hidden.
  hg::line(h2D, {{"XData", rt::Value::row(Xfr)},
                 {"YData", rt::Value::row(Yfr)},
                 {"ZData", rt::Value::row(std::vector<double>(Xfr.size(), zp + 5))},
                 {"Color", "k"},
                 {"Tag", "STLfrontier"},
                 {"Visible", "off"},
                 {"HitTest", "off"}});
  // The state is set here directly instead of through planstate: an inactive model gets ":" where
  // a panel gets dashes.
  if (prop.field("visible2D").scalar() == 0) hg::set(h, "Visible", "off");
  if (prop.field("active").scalar() == 0) hg::set(h, "LineStyle", ":");
  return h;
}

// Lays the picture M on a grid that meshimage computes from its row and column counts, scale,
// position and angle `alpha`.
hg::Handle createimage2d(const rt::Value&, hg::Handle h2D, const rt::Value& prop) {
  const rt::Value& M = prop.field("M");
  const rt::Value& pos = prop.field("position");
  const ImageMesh g =
      meshimage(static_cast<double>(M.dims()[0]), static_cast<double>(M.dims()[1]),
                prop.field("scale").scalar(), {pos[0], pos[1]}, prop.field("alpha").scalar());
  // With "texturemap" the picture is stretched over the surface, so the grid does not need one
  // point per pixel.
  const hg::Handle h =
      hg::surface(h2D, {{"XData", g.X.to_value()},
                        {"YData", g.Y.to_value()},
                        {"ZData", rt::Matrix(g.X.rows, g.X.cols, planlevel("Himage")).to_value()},
                        {"CData", M},
                        {"Tag", "Image"},
                        {"EdgeColor", "none"},
                        {"FaceColor", "texturemap"},
                        {"FaceAlpha", prop.field("transparency")},
                        {"HitTest", "off"},
                        {"UserData", prop.field("nom")}});
  if (prop.field("visible2D").scalar() == 0) hg::set(h, "Visible", "off");
  return h;
}

// The table is built on the first call and kept. Callers must test the result for nullptr before
// calling it.
OutlineBuilder outlinebuilder(const std::string& type) {
  static const std::unordered_map<std::string, OutlineBuilder> builders{
      {"Hpanel", createhorizontalpanel2d},
      {"Vpanel", createverticalpanel2d},
      {"Prism", createprism2d},
      {"STL", createstl2d},
      {"Spanel", createsolarpanel2d},
      {"Image", createimage2d},
      {"Hmesh", createhorizontalmesh2d},
      {"Vmesh", createverticalmesh2d}};
  const auto it = builders.find(type);
  return it == builders.end() ? nullptr : it->second;
}

// The outer loop runs over the kinds, so the result is grouped by kind and not by creation. The
// search can reach deeper descendants, hence the test that keeps only direct children of the axes.
// The window must already have its `axes2D` key.
rt::Value listrealobjects2d(hg::Handle hfig) {
  const hg::Handle ax = getappdata1(hfig, "axes2D").scalar();
  std::vector<hg::Handle> out;
  for (const char* kind : {"Hpanel", "Vpanel", "Prism", "STL", "Spanel"})
    for (const hg::Handle h : hg::findall(ax, {{"Tag", rt::Value(kind)}}))
      if (hg::get_double(h, "Parent") == ax) out.push_back(h);
  return hg::handles_value(out);
}

rt::Value listrealobjects2d() {
  return listrealobjects2d(hg::gcf());
}

}  // namespace gn
