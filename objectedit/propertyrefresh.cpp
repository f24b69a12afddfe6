/*
 * Brings an open property dialog into line with the selected object. UpdateButtonsESO takes the
 * control handles from the dialog and the object and axes from the main window, fills the fields
 * common to the layouts, then branches on the layout number and the object's tag. Controls missing
 * from a layout are skipped silently, which lets the branches share code. Some branches also
 * redraw temporary graphics in the views; these are found by tag and deleted first, so a refresh
 * can be repeated. Enabling for linked objects comes last because it overrides what the branches
 * set.
 */
#include "objectedit/propertyrefresh.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh/meshsize.hpp"
#include "mesh/trianglegeometry.hpp"
#include "objectedit/editservices.hpp"
#include "objectedit/propertylayouts.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/objectkinds.hpp"
#include "solar/wholedegrees.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

using rt::Matrix;
using rt::Value;

// Pads the number to seven characters, so 3.5 becomes "   3.50 [m]".
std::string metres(double v) {
  return rt::sprintf("%7.2f [m]", {Value(v)});
}

// The dialog's controls by tag; a tag the layout does not have gives no control.
struct Controls {
  // A struct with one field per tag; a field can hold several handles when controls share a tag,
  // such as "mesh_side".
  Value handles;
  std::vector<hg::Handle> all(const char* tag) const {
    return handles.is_struct() && handles.has_field(tag) ? hg::handles_of(handles.field(tag))
                                                         : std::vector<hg::Handle>{};
  }
  void set(const char* tag, std::string_view prop, const hg::Arg& v) const {
    // Applies to every control with the tag and does nothing when there is none, so callers need
    // not know which layout is open.
    for (const hg::Handle h : all(tag)) hg::set(h, prop, v);
  }
  void enable(std::initializer_list<const char*> tags, bool on) const {
    for (const char* t : tags) set(t, "Enable", on ? "on" : "off");
  }
};

bool live(const Value& h) {
  // The empty test comes first, so that ishandle is asked only about an actual value.
  return !h.isempty() && hg::ishandle(h);
}

Value vertices(const Value& X, const Value& Y, const Value& Z) {
  // Values are stored column by column, so appending all y and then all z to the x gives one row
  // per vertex: X = 1 2, Y = 3 4, Z = 5 6 become the rows 1 3 5 and 2 4 6. The three inputs must
  // have equal length.
  std::vector<double> v = X.to_doubles();
  const std::vector<double> y = Y.to_doubles(), z = Z.to_doubles();
  v.insert(v.end(), y.begin(), y.end());
  v.insert(v.end(), z.begin(), z.end());
  return Value::matrix(X.numel(), 3, v);
}

// The element size slider and read-out, from the record's size clamped to the sizes allowed.
void meshsize(const Controls& c, hg::Handle ho) {
  const double size = appnumber(ho, "size");
  SliderRange r;
  try {
    const MeshSize m = computemeshsize(Value(ho));
    r = sliderrange(m.smin, m.smax);
  } catch (const rt::RuntimeError&) {
    // Equal ends widen to size up to size + 1, so the slider still has a range and stands at its
    // lower end.
    r = sliderrange(size, size);  // an object without extent: its own size only
  }
  // Only the display is clamped, the object keeps its stored size: 0.05 with limits 0.1 to 5 is
  // shown as 0.10.
  const double shown = std::clamp(size, r.min, r.max);
  c.set("meshsizeS", "Min", r.min);
  c.set("meshsizeS", "Max", r.max);
  c.set("meshsizeS", "Value", shown);
  c.set("meshsizeT", "String", rt::sprintf("%5.2f [m]", {Value(shown)}));
}

void nodesfaces(const Controls& c, const Value& X, const Value& tri) {
  c.set("nodesfaces", "String",
        rt::sprintf("%i nodes (%i triangles)", {Value(static_cast<double>(X.rows())),
                                                Value(static_cast<double>(tri.rows()))}));
}

void sidearrow(hg::Handle ax2, hg::Handle ho) {
  // The previous arrow goes first, or each refresh would leave another one behind.
  for (const hg::Handle h : hg::findobj(ax2, {{"Tag", Value("normal_temp")}})) hg::delete_object(h);
  const Matrix P = Matrix::from_value(getappdata1(ho, "polygone"));
  // The first two polygon rows are the ends of the panel in plan.
  const auto a = panelarrow(P(0, 0), P(0, 1), P(1, 0), P(1, 1), appnumber(ho, "mesh_normal"));
  std::vector<double> x, y;
  for (const auto& p : a) x.push_back(p[0]), y.push_back(p[1]);
  // The five heights match the five points of panelarrow; a change in that number has to be made
  // here too. Twice the level of the selection lifts the arrow above it in the 2D view.
  hg::line(ax2, {{"XData", Value::row(x)},
                 {"YData", Value::row(y)},
                 {"ZData", Value::row(std::vector<double>(5, 2 * planlevel("HSelectedobject")))},
                 {"Color", "r"},
                 {"LineWidth", 2},
                 {"Tag", "normal_temp"}});
}

void solarpanel(const Controls& c, hg::Handle ho, hg::Handle ax3, const std::string& projection) {
  auto key = [&](const char* k) { return getappdata1(ho, k); };
  c.set("active", "Value", key("active"));
  c.set("color", "BackgroundColor", hg::get(ho, "FaceColor"));
  c.set("height", "String", metres(appnumber(ho, "height")));
  c.set("width", "String", metres(appnumber(ho, "width")));
  // Turns the stored angle into a bearing: alpha 0 gives 180, south, and alpha 90 gives 90. The
  // read-out shows whole degrees, while the slider keeps the unrounded value.
  const double az = 180 - appnumber(ho, "alpha");
  c.set("azimuthT", "String", rt::sprintf("%7.0f [°]", {Value(wholebearing(az))}));
  c.set("azimuthS", "Value", az);
  c.set("elevationT", "String",
        rt::sprintf("%7.0f [°]", {Value(wholealtitude(appnumber(ho, "phi")))}));
  c.set("elevationS", "Value", key("phi"));

  const hg::Handle h3 = key("handle3D").scalar();
  const bool ismap = appnumber(ho, "ismap") == 1;
  const Value cdata = key("cdata");
  // A map that is switched on but has no values yet is drawn as a plain panel. This test also
  // guarantees the minimum and maximum below at least one value.
  if (ismap && !cdata.isempty()) {
    const Value trim = key("trim");
    // The map has its own finer record, Xm, Ym, Zm with trim; the plain panel uses X, Y, Z with
    // tri.
    const Value V = vertices(key("Xm"), key("Ym"), key("Zm"));
    patchopengl(trim, V, h3);
    hg::set(h3, {{"EdgeColor", "none"}, {"FaceLighting", "none"}});
    showmapvalues(h3, cdata, trim);
    const std::vector<double> v = cdata.to_doubles();
    // Stays 0 outside stereography, where mapresult does not use it.
    double E = 0;
    if (projection == "stereography") {
      const Matrix T = Matrix::from_value(trim);
      const std::vector<double> A = mesh_areatri3d(T, Matrix::from_value(V));
      const std::vector<double> e = key("cdata2").to_doubles();
      for (std::size_t t = 0; t < T.rows; ++t) {
        double m = 0;
        // Triangles number their vertices from 1, hence the subtraction. Each adds its area times
        // the mean of its three node values: area 2 with 3, 6 and 9 adds 2 * 18 / 3 = 12.
        for (std::size_t k = 0; k < 3; ++k) m += e.at(static_cast<std::size_t>(T(t, k)) - 1);
        E += A[t] * m / 3;
      }
    }
    c.set("result", "String",
          mapresult(projection, E, *std::min_element(v.begin(), v.end()),
                    *std::max_element(v.begin(), v.end())));
  } else {
    patchopengl(key("tri"), vertices(key("X"), key("Y"), key("Z")), h3);
    // The same 3D object may have shown a map before, so its colour data are emptied and its own
    // colour and lighting put back.
    hg::set(h3, {{"FaceColor", key("couleur")},
                 {"EdgeColor", "none"},
                 {"CData", Value()},
                 {"FaceVertexCData", Value()},
                 {"FaceLighting", "flat"},
                 {"BackFaceLighting", "reverselit"}});
    c.set("result", "String", " --- ");
  }

  // Done with or without a map, so that switching the map off also removes its wire mesh.
  for (const hg::Handle h : hg::findobj(ax3, {{"Tag", Value("mapSP_temp")}})) hg::delete_object(h);
  c.set("mapSP", "Value", key("ismap"));
  c.set("evol", "Value", key("ievol"));
  c.set("maptype", "String", rt::sprintf("Map type: %s", {Value(mapname(projection, true))}));
  c.set("retrait", "String", rt::sprintf("%5.3f [m]", {key("retrait")}));
  meshsize(c, ho);
  nodesfaces(c, key("Xm"), key("trim"));
  if (ismap) {
    // Drawn into the axes as a separate patch with edges only, and tagged so that the next refresh
    // can delete it.
    const hg::Handle w = patchopengl(key("trim"), vertices(key("Xm"), key("Ym"), key("Zm")), ax3);
    hg::set(w, {{"FaceColor", "none"}, {"EdgeColor", "k"}, {"Tag", "mapSP_temp"}});
    hg::drawnow();
  }
  // These controls act on the map and are dead without one. "mapSP" is not among them, since it is
  // the box that switches the map on again.
  c.enable({"nodesfaces", "retrait", "retraitT", "meshsizeT", "meshsizeS", "maptype", "eevol",
            "evol", "tsize", "mapoptions"},
           ismap);
}

void stlregions(const Controls& c, hg::Handle ho, hg::Handle ax3) {
  const Value sel = getappdata1(ho, "mesh_selection");
  const std::vector<hg::Handle> colours = c.all("selection_color"), boxes = c.all("mesh_selection");
  // Comes before the early return, so old region patches vanish even when the selection has become
  // empty.
  for (const hg::Handle h : hg::findobj(ax3, {{"Tag", Value("stl_temp")}})) hg::delete_object(h);
  if (sel.isempty() || !sel.is_cell()) return;
  const std::size_t n = sel.rows();
  const Matrix tri = Matrix::from_value(getappdata1(ho, "tri"));
  const Value V = vertices(getappdata1(ho, "X"), getappdata1(ho, "Y"), getappdata1(ho, "Z"));
  // The controls of a row carry its number: the list of handles is newest first.
  auto ofrow = [](const std::vector<hg::Handle>& hs, std::size_t i) {
    for (const hg::Handle h : hs)
      if (hg::get_double(h, "UserData") == static_cast<double>(i + 1)) return h;
    // NaN is not a valid handle, so the ishandle tests below skip a row without a control.
    return hg::Handle(NAN);
  };
  for (std::size_t i = 0; i < n; ++i) {
    // The cell array is read column by column: i + n is the face list, i + 3n the colour and i +
    // 4n the mesh handle. With three regions, the second has them at 4, 10 and 13.
    const Value colour = sel.cell_at(i + 3 * n);
    if (const hg::Handle b = ofrow(colours, i); hg::ishandle(b))
      hg::set(b, "BackgroundColor", colour);
    // The box is ticked only while the region's mesh still exists, not merely because a handle was
    // stored.
    if (const hg::Handle b = ofrow(boxes, i); hg::ishandle(b))
      hg::set(b, "Value", live(sel.cell_at(i + 4 * n)) ? 1.0 : 0.0);
    std::vector<std::size_t> rows;
    // Face numbers count from 1. Those outside the triangle list, and NaN, fail the comparison and
    // are dropped.
    for (const double f : sel.cell_at(i + n).to_doubles())
      if (f >= 1 && f <= static_cast<double>(tri.rows))
        rows.push_back(static_cast<std::size_t>(f) - 1);
    if (rows.empty()) continue;
    // The full vertex list goes with the chosen triangles, because their indices refer to it.
    const hg::Handle p = patchopengl(tri.rows_of(rows).to_value(), V, ax3);
    // With HitTest off, clicks pass through the coloured region to what lies beneath.
    hg::set(p, {{"FaceColor", colour},
                {"EdgeColor", "none"},
                {"FaceLighting", "none"},
                {"Tag", "stl_temp"},
                {"HitTest", "off"},
                {"UserData", Value(static_cast<double>(i + 1))}});
  }
}

}  // namespace

std::array<std::array<double, 2>, 5> panelarrow(double x1, double y1, double x2, double y2,
                                                double s) {
  // The two ends have to differ, because their distance is a divisor for both unit vectors.
  const double dx = x2 - x1, dy = y2 - y1, dd = std::hypot(dx, dy);
  const double ux = dx / dd, uy = dy / dd, nx = dy / dd, ny = -dx / dd;
  const double mx = x1 + dx / 2, my = y1 + dy / 2, L = dd / 4;
  // Steps across and along the panel in units of a quarter of its length: middle, tip, two barbs
  // and the tip again, drawn as one line. For (0, 0) to (4, 0) and s = 1 the tip is (2, 1) and the
  // first barb (1.9, 0.8); s = -1 points to the other side.
  const double a[5] = {0, 1, 0.8, 0.8, 1}, b[5] = {0, 0, -0.1, 0.1, 0};
  std::array<std::array<double, 2>, 5> out{};
  for (std::size_t k = 0; k < 5; ++k) {
    const double ak = -s * L * a[k], bk = L * b[k];
    out[k] = {mx + ak * nx + bk * ux, my + ak * ny + bk * uy};
  }
  return out;
}

std::string mapname(const std::string& projection, bool solarpanel) {
  if (projection == "stereography") return "sun factor";
  // Solar panels have no name for this projection, and an unknown projection gives an empty name
  // as well.
  if (projection == "stereography2") return solarpanel ? "" : "stereo factor";
  if (projection == "equivalent") return "sky factor";
  if (projection == "orthographic") return "view factor";
  return "";
}

std::string mapresult(const std::string& projection, double E, double vmin, double vmax) {
  if (projection == "stereography")
    return E > 2000 ? rt::sprintf("Solar radiation: %.3f MWh", {Value(E / 1000)})
                    : rt::sprintf("Solar radiation: %.2f KWh", {Value(E)});
  // Any projection not named here falls through to the stereo factor.
  const char* what = projection == "equivalent"     ? "Sky factor"
                     : projection == "orthographic" ? "View factor"
                                                    : "Stereo factor";
  return rt::sprintf("%s: from %.2f%% to %.2f%%", {Value(what), Value(vmin), Value(vmax)});
}

void UpdateButtonsESO(hg::Handle dlg) {
  const Controls c{getappdata1(dlg, "handles")};
  const hg::Handle hfig = getappdata1(dlg, "gnomara").scalar();
  // The number tells which layout is open and the tag below what it shows; both are needed, since
  // layout 2 serves horizontal and vertical meshes.
  const int itype = static_cast<int>(appnumber(dlg, "itype"));
  const hg::Handle ho = getappdata1(hfig, "SelectedObject").scalar();
  const hg::Handle ax2 = getappdata1(hfig, "axes2D").scalar();
  const hg::Handle ax3 = getappdata1(hfig, "axes3D").scalar();
  const std::string projection = getappdata1(hfig, "ProjectionType").str();
  const std::string kind = hg::get_string(ho, "Tag");
  auto key = [&](const char* k) { return getappdata1(ho, k); };

  const std::string name = key("nom").str();
  c.set("name", "String", name);
  c.set("name", "TooltipString", name + " (right mouse button to modify)");
  // The surface mesh layout has no elevation row.
  if (itype != 22) c.set("altitude", "String", metres(appnumber(ho, "altitude")));
  c.set("show2D", "Value", key("visible2D"));
  c.set("show3D", "Value", key("visible3D"));

  if (itype == 13) sidearrow(ax2, ho);

  if (itype == 1 || itype == 11 || itype == 12 || itype == 13) {
    c.set("active", "Value", key("active"));
    // White remains for a kind that none of the tests below recognises.
    Value colour = Value::row({1, 1, 1});
    if (kind == "Hpanel" || kind == "Prism" || kind == "STL") colour = hg::get(ho, "FaceColor");
    // A vertical panel keeps its colour in Color, the others in FaceColor.
    if (kind == "Vpanel") colour = hg::get(ho, "Color");
    c.set("color", "BackgroundColor", colour);
    if (kind == "Hpanel" || kind == "STL") {
      // Flat panels and STL models have no height of their own, so the read-out shows dashes.
      c.enable({"heightT", "height"}, false);
      c.set("height", "String", "--");
    } else {
      c.set("height", "String", metres(appnumber(ho, "height")));
    }
  }

  if (itype == 2 || itype == 22) {
    c.set("evol", "Value", key("ievol"));
    c.set("maptype", "String", rt::sprintf("Map type: %s", {Value(mapname(projection, false))}));
    c.set("active", "Value", key("active"));
    c.set("retrait", "String", rt::sprintf("%5.3f [m]", {key("retrait")}));
    meshsize(c, ho);
    if (kind == "Hmesh") {
      c.enable({"heightT", "height"}, false);
      c.set("height", "String", "--");
    } else if (kind == "Vmesh") {
      c.set("height", "String", metres(appnumber(ho, "height")));
    }
    nodesfaces(c, key("X"), key("tri"));
  }

  if (itype == 3) {
    c.set("transparencyS", "Value", key("transparency"));
    c.set("transparencyT", "String", rt::sprintf("%.2f", {key("transparency")}));
  }

  if (itype == 4) solarpanel(c, ho, ax3, projection);

  if (itype == 12 || itype == 13) {
    const Value m = key("mesh_handles");
    // The empty test guards the access to the first handle, which alone decides between yes and
    // no.
    const bool has = !m.isempty() && live(Value(m[0]));
    c.set("mesh_create", "Value", has ? 1.0 : 0.0);
    c.set("mesh_delete", "Value", has ? 0.0 : 1.0);
  }
  if (itype == 11) {
    // All boxes are cleared first, because the loop below only ticks those whose mesh exists.
    c.set("mesh_side", "Value", 0.0);
    c.set("mesh_roof", "Value", 0.0);
    const Value m = key("mesh_handles");
    for (std::size_t j = 0; j < m.numel(); ++j) {
      if (!live(Value(m[j]))) continue;
      const char* tag = j == 0 ? "mesh_roof" : "mesh_side";
      // Handle j belongs to the box with UserData j + 1, as the prism layout numbered them: m[3]
      // ticks side 3, which carries 4.
      for (const hg::Handle h : c.all(tag))
        if (hg::get_double(h, "UserData") == static_cast<double>(j + 1)) hg::set(h, "Value", 1.0);
    }
  }
  if (itype == 1) stlregions(c, ho, ax3);

  edit_services().updateobjectsmenu(hfig);

  if (itype == 2 || itype == 11 || itype == 12 || itype == 13) {
    // Has to follow the branches above. A linked object locks these fields, and they open again
    // once the link is gone, except the height of flat kinds, which stays disabled.
    const bool linked = islinkedobject(ho) == 1;
    c.enable({"name", "altitude", "altitudeT", "active"}, !linked);
    const bool flat = kind == "Hpanel" || kind == "Hmesh";
    c.enable({"height", "heightT"}, !linked && !flat);
  }
}

}  // namespace gn
