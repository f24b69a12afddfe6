/*
 * Turns one object record into one graphics object in the 3D axes. creation3d picks the creation
 * for a kind; that creation works on its own copy of the record, fills in absent keys, checks what
 * it will draw from, draws a patch or a surface and ends in finish, which stores the completed
 * record on the new object. Keys and geometry are checked ahead of the drawing call, because a
 * raise after it would leave a half-made copy in the axes. Panels, prisms and STL objects share
 * realcopy, the measuring meshes share meshkindcopy, and both draw through meshcopy.
 */
#include "view3d/copies3d.hpp"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/meshimage.hpp"
#include "scene/objectrecord.hpp"
#include "ui/appdata.hpp"
#include "ui/axesfit.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

// Raises with the object's name in front. A record whose nom is absent or not text is named "?",
// so a missing name gives "Object ?: its record has no nom."
[[noreturn]] void fail(const rt::Value& rec, const std::string& what) {
  const rt::Value nom = rec.field_or("nom", rt::Value());
  throw rt::RuntimeError("Object " + (nom.is_char() ? nom.str() : std::string("?")) + ": " + what +
                         ".");
}

// Every key the copy is drawn from, present before anything is drawn.
void required(const rt::Value& rec, std::initializer_list<const char*> keys) {
  // The first absent key ends the loop, so the order of the list decides which key the message
  // names.
  for (const char* k : keys)
    if (!rec.has_field(k)) fail(rec, std::string("its record has no ") + k);
}

// The vertex table [X Y Z] of the record's keys, which must be numbers of one length.
rt::Value vertextable(const rt::Value& rec, const char* kx, const char* ky, const char* kz) {
  // Element counts are compared, not shapes, so a row X with a column Y of the same length is
  // accepted.
  const rt::Value &X = rec.field(kx), &Y = rec.field(ky), &Z = rec.field(kz);
  if (!X.is_numeric() || !Y.is_numeric() || !Z.is_numeric() || X.numel() != Y.numel() ||
      X.numel() != Z.numel())
    fail(rec, std::string("its vertices ") + kx + ", " + ky + ", " + kz +
                  " are not three lists of numbers of one length");
  const std::size_t nv = X.numel();
  std::vector<double> v(nv * 3);
  // The table is filled column by column: with 4 vertices, the second one goes to v[1], v[5] and
  // v[9].
  for (std::size_t i = 0; i < nv; ++i) v[i] = X[i], v[i + nv] = Y[i], v[i + 2 * nv] = Z[i];
  return rt::Value::matrix(nv, 3, v);
}

// The mesh of faces `tri` over the vertices of keys kx, ky, kz (patchopengl refuses a vertex
// number out of range before drawing).
hg::Handle meshcopy(hg::Handle h3D, const rt::Value& rec, const char* tri, const char* kx,
                    const char* ky, const char* kz) {
  const rt::Value V = vertextable(rec, kx, ky, kz);
  const rt::Value& faces = rec.field(tri);
  // An empty face list passes whatever its column count.
  if (!faces.is_numeric() || (!faces.isempty() && faces.cols() != 3))
    fail(rec, std::string("its faces ") + tri + " are not rows of three vertex numbers");
  return patchopengl(faces, V, h3D);
}

// Map values must be one number per vertex of the map's mesh.
void checkmap(const rt::Value& rec, const rt::Value& values, std::size_t nv) {
  // Compares the count alone, so values may come as a row or a column. Callers pass the vertex
  // count of the mesh they are about to draw, and call this before drawing it.
  if (!values.is_numeric() || values.numel() != nv)
    fail(rec, "its map values are not one number per map vertex");
}

// Steps 6 to 9 of every kind: the completed record stored, the axes fitted, hidden when the
// record says so, and the light of the real objects.
hg::Handle finish(hg::Handle hfig, hg::Handle h3D, hg::Handle h, const rt::Value& rec, bool lit) {
  // The whole record goes on first and handleParent is emptied after it, so a key of that name in
  // the record cannot survive. The axes are fitted once the copy exists and before it may be
  // hidden.
  setappdata2(h, rec);
  hg::setappdata(h, "handleParent", rt::Value());
  axistight(h3D);
  // Just the number 0 hides the copy; it stays in the axes with its record.
  if (rec.field("visible3D").scalar() == 0) hg::set(h, "Visible", "off");
  if (lit) illuminationmodele3d(hfig, h);
  return h;
}

// The patch of a real object, in its own colour and lit. `look` holds the properties in which a
// kind differs from the others.
hg::Handle realcopy(hg::Handle hfig, hg::Handle h3D, const rt::Value& rec, const char* kind,
                    const hg::PropList& look) {
  required(rec, {"X", "Y", "Z", "tri", "couleur", "nom", "visible3D"});
  const hg::Handle h = meshcopy(h3D, rec, "tri", "X", "Y", "Z");
  hg::set(h, {{"Tag", kind},
              {"UserData", rec.field("nom")},
              {"HitTest", "off"},
              {"FaceColor", rec.field("couleur")},
              {"EdgeColor", "none"},
              {"FaceLighting", "flat"}});
  // Set after the common properties, so a kind's own value wins where both name the same one.
  hg::set(h, look);
  return finish(hfig, h3D, h, rec, true);
}

// A wire mesh in the foreground colour of the window's background, or its map values.
hg::Handle meshkindcopy(hg::Handle hfig, hg::Handle h3D, const rt::Value& rec, const char* kind) {
  // cdata must be present but may be empty: empty means a wire mesh, anything else must hold one
  // number per vertex.
  required(rec, {"X", "Y", "Z", "tri", "nom", "cdata", "visible3D"});
  const rt::Value& cdata = rec.field("cdata");
  if (!cdata.isempty()) checkmap(rec, cdata, rec.field("X").numel());
  const hg::Handle h = meshcopy(h3D, rec, "tri", "X", "Y", "Z");
  // On a white background [1 1 1] the edges become black [0 0 0].
  const std::array<double, 3> fg = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  hg::set(h, {{"Tag", kind},
              {"UserData", rec.field("nom")},
              {"HitTest", "off"},
              {"FaceColor", "none"},
              {"EdgeColor", rt::Value::row({fg[0], fg[1], fg[2]})},
              {"FaceOffsetBias", 0.0},
              {"FaceLighting", "none"}});
  // Must follow the wire look above, whose FaceColor "none" would otherwise wipe out the
  // interpolated map colours.
  if (!cdata.isempty()) showmapvalues(h, cdata, rec.field("tri"));
  return finish(hfig, h3D, h, rec, false);
}

// The energy evolution keys of a mesh record written before they existed.
void evolutiondefaults(rt::Value& rec) {
  // eevol alone decides: a record that has ievol but no eevol gets its ievol reset to 0.
  if (rec.has_field("eevol")) return;
  rec.set_field("ievol", rt::Value(0.0));
  rec.set_field("eevol", rt::Value());
}

// The keys of a mesh's tie to its real object, all emptied when one is missing.
void tiedefaults(rt::Value& rec, const std::vector<const char*>& keys) {
  // Two passes, since a key that is present must also be emptied when a later one is missing:
  // hreal = 7 and Xw without Zw end up as three empty keys.
  bool whole = true;
  for (const char* k : keys) whole = whole && rec.has_field(k);
  if (!whole)
    for (const char* k : keys) rec.set_field(k, rt::Value());
}

// A horizontal or vertical mesh: turned 0, and its tie (hreal, Xw and the opening key `w`)
// emptied together when one of them is missing.
hg::Handle tiedmeshcopy(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop, const char* kind,
                        const char* w) {
  rt::Value rec = prop;
  // The tie and evolution keys are settled before drawing, so that finish stores them with the
  // rest of the record.
  fillin(rec, "alpha", 0.0);
  tiedefaults(rec, {"hreal", "Xw", w});
  evolutiondefaults(rec);
  return meshkindcopy(hfig, h3D, rec, kind);
}

}  // namespace

hg::Handle createhorizontalpanel3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop) {
  rt::Value rec = prop;
  completedrealrecord(rec);
  return realcopy(hfig, h3D, rec, "Hpanel", {});
}

hg::Handle createverticalpanel3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop) {
  rt::Value rec = prop;
  // mesh_normal is written when completedrealrecord reports true, as it does for a record without
  // mesh_handles; a value already there is then replaced. Otherwise the record stays as it is,
  // even without mesh_normal.
  if (completedrealrecord(rec)) rec.set_field("mesh_normal", rt::Value(1.0));
  return realcopy(hfig, h3D, rec, "Vpanel", {{"BackFaceLighting", "reverselit"}});
}

hg::Handle createprism3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop) {
  rt::Value rec = prop;
  completedrealrecord(rec);
  return realcopy(hfig, h3D, rec, "Prism",
                  {{"BackFaceLighting", "reverselit"}, {"EdgeLighting", "none"}});
}

hg::Handle createstl3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop) {
  // These defaults stand in for completedrealrecord, which this kind does not call. fillin leaves
  // a present key alone, so a file_unit of "ft" stays "ft".
  rt::Value rec = prop;
  fillin(rec, "alpha", 0.0);
  fillin(rec, "file", rt::Value::empty_string());
  fillin(rec, "translation", rt::Value::row({0, 0}));
  fillin(rec, "mesh_selection", rt::Value());
  fillin(rec, "file_unit", rt::Value("m"));
  return realcopy(hfig, h3D, rec, "STL", {});
}

// Drawn in one of two ways: as a plain coloured panel over the faces tri, or as a map over the
// finer-grained keys Xm, Ym, Zm and trim.
hg::Handle createsolarpanel3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop) {
  rt::Value rec = prop;
  completedrealrecord(rec);
  required(rec, {"ismap", "cdata"});
  const rt::Value& ismap = rec.field("ismap");
  // The count is tested first so that scalar() is asked of a single value; an empty ismap means
  // not mapped.
  const bool mapped = ismap.numel() == 1 && ismap.scalar() != 0;
  // Both conditions are needed for a map: a mapped panel without values, or values with ismap 0,
  // gives the plain panel.
  if (!mapped || rec.field("cdata").isempty())
    return realcopy(hfig, h3D, rec, "Spanel", {{"BackFaceLighting", "reverselit"}});
  // This branch bypasses realcopy, so it asks for nom and visible3D itself; couleur is not needed,
  // as the map values colour the faces.
  required(rec, {"Xm", "Ym", "Zm", "trim", "nom", "visible3D"});
  checkmap(rec, rec.field("cdata"), rec.field("Xm").numel());
  const hg::Handle h = meshcopy(h3D, rec, "trim", "Xm", "Ym", "Zm");
  // Unlike the other copies, the map takes mouse clicks, which run the callback.
  hg::set(h, {{"Tag", "Spanel"},
              {"UserData", rec.field("nom")},
              {"HitTest", "on"},
              {"FaceLighting", "none"},
              {"ButtonDownFcn", hg::Callback("gnomara('EditObject3')")}});
  showmapvalues(h, rec.field("cdata"), rec.field("trim"));
  return finish(hfig, h3D, h, rec, true);
}

hg::Handle createhorizontalmesh3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop) {
  return tiedmeshcopy(hfig, h3D, prop, "Hmesh", "Yw");
}

hg::Handle createverticalmesh3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop) {
  return tiedmeshcopy(hfig, h3D, prop, "Vmesh", "Zw");
}

hg::Handle createsurfacemesh3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop) {
  rt::Value rec = prop;
  evolutiondefaults(rec);
  return meshkindcopy(hfig, h3D, rec, "Smesh");
}

hg::Handle createimage3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop) {
  rt::Value rec = prop;
  fillin(rec, "alpha", 0.0);
  fillin(rec, "transparency", 1.0);
  required(rec, {"M", "scale", "position", "altitude", "nom", "visible3D"});
  const rt::Value& M = rec.field("M");
  // A 4 x 5 or a 4 x 5 x 3 picture passes; 4 x 5 x 2 is refused.
  const bool shaped = M.ndims() == 2 || (M.ndims() == 3 && M.dims()[2] == 3);
  if (!(M.is_numeric() || M.is_logical()) || M.is_complex() || M.isempty() || !shaped)
    fail(rec, "its picture is not rows x columns of colour values");
  const rt::Value& pos = rec.field("position");
  // isfinite also refuses NaN and infinities, which would otherwise reach the corner coordinates.
  for (const char* k : {"scale", "alpha", "altitude", "transparency"}) {
    const rt::Value& v = rec.field(k);
    if (!v.is_numeric() || v.numel() != 1 || !std::isfinite(v.scalar()))
      fail(rec, std::string("its ") + k + " is not one number");
  }
  // Elements of position after the second are ignored.
  if (!pos.is_numeric() || pos.numel() < 2 || !std::isfinite(pos[0]) || !std::isfinite(pos[1]))
    fail(rec, "its position is not a point");
  const ImageMesh g =
      meshimage(static_cast<double>(M.dims()[0]), static_cast<double>(M.dims()[1]),
                rec.field("scale").scalar(), {pos[0], pos[1]}, rec.field("alpha").scalar());
  // The altitude is repeated in a 2 x 2 table, so the picture lies flat, and "texturemap"
  // stretches its pixels over that single quadrilateral whatever their number.
  const hg::Handle h =
      hg::surface(h3D, {{"XData", g.X.to_value()},
                        {"YData", g.Y.to_value()},
                        {"ZData", rt::Matrix(2, 2, rec.field("altitude").scalar()).to_value()},
                        {"CData", M},
                        {"FaceColor", "texturemap"},
                        {"EdgeColor", "none"},
                        {"FaceLighting", "none"},
                        {"FaceAlpha", rec.field("transparency")},
                        {"Tag", "Image"},
                        {"HitTest", "off"},
                        {"UserData", rec.field("nom")}});
  return finish(hfig, h3D, h, rec, false);
}

// Matches the whole name with its case, so "hpanel" gives null. Callers must test for null before
// calling the result.
Create3D creation3d(const std::string& type) {
  struct Kind {
    const char* type;
    Create3D create;
  };
  static const Kind kinds[] = {{"Hpanel", createhorizontalpanel3d},
                               {"Vpanel", createverticalpanel3d},
                               {"Prism", createprism3d},
                               {"STL", createstl3d},
                               {"Spanel", createsolarpanel3d},
                               {"Hmesh", createhorizontalmesh3d},
                               {"Vmesh", createverticalmesh3d},
                               {"Smesh", createsurfacemesh3d},
                               {"Image", createimage3d}};
  for (const Kind& k : kinds)
    if (type == k.type) return k.create;
  return nullptr;
}

// These are the kinds whose creations end in meshkindcopy; a further mesh kind has to be added
// both here and in the table of creation3d.
bool ismeshkind(const std::string& type) {
  return type == "Hmesh" || type == "Vmesh" || type == "Smesh";
}

}  // namespace gn
