/*
 * Lays a picture on a horizontal rectangle, as one textured surface in the plan and one in 3D. A
 * new picture gets a record of defaults, while a stored record is completed and checked; both then
 * go through build. There the rectangle is computed from the picture's size, scale, position and
 * turn, the plan surface is drawn before the 3D one that is joined to it, and the record is stored
 * on the plan surface.
 */
#include "scene/image.hpp"

#include <cmath>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/meshimage.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"

namespace gn {

namespace {

const std::vector<std::string> kKeys{"type",           "nom",
                                     "polygone",       "transparency",
                                     "alpha",          "M",
                                     "scale",          "position",
                                     "handle3D",       "altitude",
                                     "modes",          "mode",
                                     "centreRotation", "indiceCentreRotation",
                                     "visible2D",      "visible3D",
                                     "group"};

void checkpicture(const rt::Value& M) {
  // Sizes 20 x 30 and 20 x 30 x 3 pass; 20 x 30 x 4 is refused, as is an empty or complex array.
  const bool shaped = M.ndims() == 2 || (M.ndims() == 3 && M.dims()[2] == 3);
  if (!(M.is_numeric() || M.is_logical()) || M.is_complex() || M.isempty() || !shaped)
    throw rt::RuntimeError("An image must be a picture of rows x columns colour values.");
}

ImageMesh outline(const rt::Value& rec) {
  const rt::Value& M = rec.field("M");
  const rt::Value& pos = rec.field("position");
  return meshimage(static_cast<double>(M.dims()[0]), static_cast<double>(M.dims()[1]),
                   rec.field("scale").scalar(), {pos[0], pos[1]}, rec.field("alpha").scalar());
}

void build(hg::Handle hfig, rt::Value rec) {
  const MainDefaults d = mainaxes(hfig);
  const ImageMesh g = outline(rec);
  const rt::Value name = rec.field("nom"), M = rec.field("M"), alpha = rec.field("transparency");
  const double al = rec.field("altitude").scalar();
  const rt::Value X = g.X.to_value(), Y = g.Y.to_value();

  // Both surfaces share the corners X and Y and differ in height: the plan one lies at the fixed
  // level of images, the 3D one at the record's altitude. Only the plan surface takes clicks.
  const hg::Handle h2 =
      hg::surface(d.ax2, {{"XData", X},
                          {"YData", Y},
                          {"ZData", rt::Matrix(2, 2, planlevel("Himage")).to_value()},
                          {"CData", M},
                          {"Tag", "Image"},
                          {"EdgeColor", "none"},
                          {"FaceColor", "texturemap"},
                          {"FaceAlpha", alpha},
                          {"HitTest", "on"},
                          {"ButtonDownFcn", hg::Callback("gnomara('DoubleClic')")},
                          {"UserData", name}});
  // Only visible2D is applied here; visible3D travels to join3d inside rec.
  if (rec.field("visible2D").scalar() == 0) hg::set(h2, "Visible", "off");

  const hg::Handle h3 = hg::surface(d.ax3, {{"XData", X},
                                            {"YData", Y},
                                            {"ZData", rt::Matrix(2, 2, al).to_value()},
                                            {"CData", M},
                                            {"Tag", "Image"},
                                            {"EdgeColor", "none"},
                                            {"FaceColor", "texturemap"},
                                            {"FaceLighting", "none"},
                                            {"HitTest", "off"},
                                            {"UserData", name},
                                            {"FaceAlpha", alpha}});
  join3d(hfig, d.ax3, h3, h2, rec);

  // These two keys are results of the drawing, so they are written just before the record is
  // stored and replace whatever a copied record held.
  rec.set_field("polygone", g.P.to_value());
  rec.set_field("handle3D", rt::Value(h3));
  storerecord(h2, rec, kKeys);
}

}  // namespace

void createimage(hg::Handle hfig, const rt::Value& M, double scale, const std::string& name) {
  checkpicture(M);
  // The finite test also refuses NaN and infinity, which would spoil the corner coordinates.
  if (!(std::isfinite(scale) && scale > 0))
    throw rt::RuntimeError("An image's scale must be positive.");
  // In check mode newname gives an empty value when the name is taken; an automatic name is then
  // used two steps below.
  const rt::Value kept = newname(hfig, name, "check");
  rt::Value rec = rt::Value::structure();
  // Each key is created empty first, so that those not set below (polygone, handle3D and group)
  // still exist in the record.
  for (const std::string& k : kKeys) rec.set_field(k, rt::Value());
  rec.set_field("type", "Image");
  rec.set_field("nom", kept.isempty() ? newname(hfig, "Image") : kept.str());
  rec.set_field("transparency", 1.0);
  rec.set_field("alpha", 0.0);
  rec.set_field("M", M);
  rec.set_field("scale", scale);
  rec.set_field("position", rt::Value::row({0, 0}));
  rec.set_field("altitude", 0.0);
  rec.set_field("modes", textlist({"move", "rescale", "rotate", "lift"}));
  rec.set_field("mode", "move");
  // The outline reads M, scale, position and alpha, so this line must stay after the four that set
  // them.
  rec.set_field("centreRotation", meanpoint(outline(rec).P));
  rec.set_field("indiceCentreRotation", 0.0);
  rec.set_field("visible2D", 1.0);
  rec.set_field("visible3D", 1.0);
  build(hfig, rec);
}

void createimage(hg::Handle hfig, const rt::Value& record) {
  rt::Value rec = record;
  // Defaults go in before the checks, which demand that both keys be present.
  fillin(rec, "alpha", 0.0);
  fillin(rec, "transparency", 1.0);
  const RecordCheck c(rec, "Image");
  // The two exempt keys are made by build, so a record may lack them.
  for (const std::string& k : kKeys)
    if (k != "polygone" && k != "handle3D") c.key(k);
  checkpicture(rec.field("M"));
  for (const char* k : {"alpha", "altitude", "indiceCentreRotation"}) c.number(k);
  c.positive("scale");
  c.fraction("transparency");
  c.point("position");
  c.point("centreRotation");
  c.flag("visible2D");
  c.flag("visible3D");
  build(hfig, rec);
}

}  // namespace gn
