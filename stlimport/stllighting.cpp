// The model lighting tool of the STL window: a light on a transparent sphere around the model,
// moved by dragging its marker, typed angles or the arrow keys; every face (or vertex) shows
// the cosine between its normal and the direction towards the light.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "config/texthelpers.hpp"
#include "mesh/picking.hpp"
#include "platform/graphics/generators.hpp"
#include "platform/runtime/format.hpp"
#include "solar/wholedegrees.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlviewhelpers.hpp"
#include "stlimport/stlwindow.hpp"
#include "stlimport/stlwindowtools.hpp"
#include "ui/axesfit.hpp"
#include "ui/colours.hpp"
#include "ui/inputdialog.hpp"

namespace gn {

namespace {

using namespace stlrec;
using rt::Value;
constexpr double kPi = std::numbers::pi;
// Used for the large sphere and the small marker alike.
constexpr std::size_t kFacets = 80;

double rad(double deg) {
  return deg / 180 * kPi;
}

// Unit vector for an azimuth around Z and an elevation above the XY plane, both in radians: (0, 0)
// gives {1, 0, 0}, and an elevation of a quarter turn gives {0, 0, 1} whatever the azimuth.
std::array<double, 3> direction(double theta, double phi) {
  return {std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta), std::sin(phi)};
}

// What the tool fixes from the model's arrays: centre, sphere radius and face centres.
struct Geometry {
  std::vector<double> P0 = {0, 0, 0};
  double Rs = 0;
  std::vector<double> Xm, Ym, Zm;
  // Vertex count the geometry was built from. Together with the number of face centres it tells
  // current() whether the model's arrays have changed.
  double nv = 0;
};

// The centre is the middle of the bounding box, the radius reaches just past the farthest vertex,
// and each face centre is the mean of its three corners. Expects vertex numbers in `f` to lie
// between 1 and the number of vertices.
Geometry geometry(const rt::Matrix& v, const rt::Matrix& f) {
  Geometry g;
  g.nv = static_cast<double>(v.rows);
  // Leaves the zero defaults: the minimum and maximum below must not be read from an empty column.
  if (v.rows == 0) return g;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::vector<double> c = v.col(k);
    // X values from 2 to 10 give a centre of 6, however the vertices are spread between them.
    g.P0[k] = (*std::min_element(c.begin(), c.end()) + *std::max_element(c.begin(), c.end())) / 2;
  }
  double dmax = 0;
  for (std::size_t i = 0; i < v.rows; ++i)
    dmax = std::max(dmax, std::hypot(v(i, 0) - g.P0[0], v(i, 1) - g.P0[1], v(i, 2) - g.P0[2]));
  // One percent of margin keeps the vertices inside the sphere: a farthest distance of 100 gives a
  // radius of 101.
  g.Rs = 1.01 * dmax;
  for (std::size_t t = 0; t < f.rows; ++t) {
    double m[3] = {0, 0, 0};
    for (std::size_t c = 0; c < 3; ++c) {
      // Faces number their vertices from 1, the matrix its rows from 0.
      const auto n = static_cast<std::size_t>(f(t, c)) - 1;
      for (std::size_t k = 0; k < 3; ++k) m[k] += v(n, k) / 3;
    }
    g.Xm.push_back(m[0]);
    g.Ym.push_back(m[1]);
    g.Zm.push_back(m[2]);
  }
  return g;
}

hg::Handle object(hg::Handle hfig, const char* tag) {
  const std::vector<hg::Handle> h = tagged(axes(hfig), tag);
  // NaN is not a valid handle, so callers can test the result with ishandle instead of handling a
  // missing object separately.
  return h.empty() ? std::numeric_limits<double>::quiet_NaN() : h.front();
}

// Counterpart of storegeometry: the two must name the same fields. It needs a live sphere that
// storegeometry has already filled.
Geometry stored(hg::Handle sphere2) {
  Geometry g;
  g.P0 = hg::getappdata(sphere2, "P0").to_doubles();
  g.Rs = hg::getappdata(sphere2, "Rs").scalar();
  g.Xm = hg::getappdata(sphere2, "Xm").to_doubles();
  g.Ym = hg::getappdata(sphere2, "Ym").to_doubles();
  g.Zm = hg::getappdata(sphere2, "Zm").to_doubles();
  g.nv = hg::getappdata(sphere2, "nv").scalar();
  return g;
}

// The unit sphere scaled by r about c, as surface data.
hg::PropList spheredata(const std::vector<double>& c, double r) {
  const hg::Grid s = hg::sphere(kFacets);
  rt::Matrix x = s.x, y = s.y, z = s.z;
  for (std::size_t i = 0; i < x.numel(); ++i) {
    x[i] = c[0] + r * x[i];
    y[i] = c[1] + r * y[i];
    z[i] = c[2] + r * z[i];
  }
  return {{"XData", x.to_value()}, {"YData", y.to_value()}, {"ZData", z.to_value()}};
}

// The tool's geometry lives on the large sphere itself. When that sphere is deleted the geometry
// goes with it, and the update functions, which look for the sphere first, then return without
// drawing.
void storegeometry(hg::Handle sphere2, const Geometry& g) {
  hg::setappdata(sphere2, "P0", Value::row(g.P0));
  hg::setappdata(sphere2, "Rs", Value(g.Rs));
  hg::setappdata(sphere2, "Xm", Value::column(g.Xm));
  hg::setappdata(sphere2, "Ym", Value::column(g.Ym));
  hg::setappdata(sphere2, "Zm", Value::column(g.Zm));
  hg::setappdata(sphere2, "nv", Value(g.nv));
}

// The centre is kept beside the surface because movemarker shifts the surface by a difference and
// needs to know where it was.
void storecentre(hg::Handle marker, const std::vector<double>& c) {
  hg::setappdata(marker, "xs", Value(c[0]));
  hg::setappdata(marker, "ys", Value(c[1]));
  hg::setappdata(marker, "zs", Value(c[2]));
}

// Moves the marker's surface so that its centre goes to c.
void movemarker(hg::Handle marker, const std::vector<double>& c) {
  const double old[3] = {hg::getappdata(marker, "xs").scalar(),
                         hg::getappdata(marker, "ys").scalar(),
                         hg::getappdata(marker, "zs").scalar()};
  const char* props[3] = {"XData", "YData", "ZData"};
  for (std::size_t k = 0; k < 3; ++k) {
    rt::Matrix d = rt::Matrix::from_value(hg::get(marker, props[k]));
    // Shifting the points keeps the marker's shape and size: going from a centre of 3 to 5 adds 2
    // to each coordinate.
    for (double& x : d.data) x += c[k] - old[k];
    hg::set(marker, props[k], d.to_value());
  }
  // Has to follow each move, or the next difference would be taken from an outdated centre.
  storecentre(marker, c);
}

std::vector<double> onsphere(const Geometry& g, double theta, double phi) {
  const std::array<double, 3> v = direction(theta, phi);
  return {g.P0[0] + g.Rs * v[0], g.P0[1] + g.Rs * v[1], g.P0[2] + g.Rs * v[2]};
}

// Azimuth and elevation in degrees, as stored; a missing entry counts as 0.
std::array<double, 2> position(hg::Handle hfig) {
  const std::vector<double> p = list(hfig, "PositionML");
  return {p.size() > 0 ? p[0] : 0.0, p.size() > 1 ? p[1] : 0.0};
}

// The model's arrays were replaced or edited while the tool ran: the sphere, the marker and
// the face centres follow them, so that no value mixes arrays of different lengths.
Geometry current(hg::Handle hfig, hg::Handle sphere2) {
  Geometry g = stored(sphere2);
  const rt::Matrix v = matrix(hfig, "vertices"), f = matrix(hfig, "faces");
  // As long as both counts match the model's arrays, the stored geometry is returned without being
  // computed again.
  if (g.Xm.size() == f.rows && g.nv == static_cast<double>(v.rows)) return g;
  g = geometry(v, f);
  // Stored before the lines are redrawn below, because UpdateParallelMeridianML reads the geometry
  // back from the sphere.
  storegeometry(sphere2, g);
  hg::set(sphere2, spheredata(g.P0, g.Rs));
  const hg::Handle marker = object(hfig, "sphere1");
  if (hg::ishandle(marker)) {
    const std::array<double, 2> p = position(hfig);
    // The marker is rebuilt, not shifted, because its size follows the new radius, of which it is
    // one fiftieth. Its stored centre has to be renewed with it.
    hg::set(marker, spheredata(onsphere(g, rad(p[0]), rad(p[1])), g.Rs / 50));
    storecentre(marker, onsphere(g, rad(p[0]), rad(p[1])));
  }
  const std::array<double, 2> p = position(hfig);
  UpdateParallelMeridianML(hfig, rad(p[0]), rad(p[1]));
  return g;
}

// Attaches the context menu to the marker. The items share one callback and are told apart by
// their tags, which have to match those tested in SetModelLightingMenu.
void lightmenu(hg::Handle hfig, hg::Handle marker) {
  struct Item {
    const char *label, *tag;
    bool separator;
  };
  static const Item items[] = {{"Set light angular position", "setpositionML", false},
                               {"Triangle normals", "trianglenormalsML", true},
                               {"Vertex normals", "vertexnormalsML", false},
                               {"Set light distance", "setdistanceML", true},
                               {"Infinite distance (sun style)", "infiniteML", false},
                               {"Smallest distance (local style)", "localML", false},
                               {"Interactive update on/off", "updateML", true},
                               {"Hide/show transparent sphere", "sphereML", true}};
  const hg::Handle menu = hg::uicontextmenu(hfig);
  for (const Item& i : items)
    hg::uimenu(menu, {{"Label", i.label},
                      {"Tag", i.tag},
                      {"Callback", "stl('set')"},
                      {"Separator", i.separator ? "on" : "off"}});
  hg::set(marker, "UIContextMenu", Value(menu));
}

// A typed number of an answer cell, refused when it is not a finite number.
std::optional<double> answer(const Value& a, std::size_t i) {
  if (!a.is_cell() || a.numel() <= i) return std::nullopt;
  const Value c = a.cell_at(i);
  return c.is_char() ? readtypednumber(c.str()) : std::nullopt;
}

// Returns false, with nothing stored, when the dialog gives no answer or when either angle is not
// a number.
bool positiondialog(hg::Handle hfig) {
  const std::array<double, 2> p = position(hfig);
  const Value a = inputdialog(
      Value::cellstr({"Azimutal angle (°):", "Elevation angle (°):"}), "Light angular position",
      Value(1.0),
      Value::cellstr({rt::num2str(wholebearing(p[0])), rt::num2str(wholealtitude(p[1]))}));
  const std::optional<double> theta = answer(a, 0), phi = answer(a, 1);
  if (!theta || !phi) return false;
  // Typed angles are held at the limits, not wrapped: an azimuth of 400 becomes 360 and -10
  // becomes 0.
  const double t = std::clamp(*theta, 0.0, 360.0), f = std::clamp(*phi, -90.0, 90.0);
  // Stored first, since three of the four updates below read the position from the window.
  put(hfig, "PositionML", Value::row({t, f}));
  UpdateML(hfig);
  UpdateParallelMeridianML(hfig, rad(t), rad(f));
  UpdateSphereML(hfig);
  UpdateInfoML(hfig);
  return true;
}

bool distancedialog(hg::Handle hfig) {
  const hg::Handle sphere2 = object(hfig, "sphere2");
  if (!hg::ishandle(sphere2)) return false;
  // The dialog shows the distance from the sphere's centre, while DistanceML counts from its
  // surface. With a radius of 10, a stored 5 is shown as 15.
  const double Rs = current(hfig, sphere2).Rs, dis = num(hfig, "DistanceML");
  const Value a = inputdialog(Value::cellstr({"Distance:"}),
                              rt::sprintf("Light distance [%.2f - Inf]", {Value(Rs)}), Value(1.0),
                              Value::cellstr({std::isinf(dis) ? "Inf" : rt::num2str(Rs + dis)}));
  if (!a.is_cell() || a.numel() == 0 || !a.cell_at(0).is_char()) return false;
  std::string s = a.cell_at(0).str();
  // The two steps cut blanks at both ends. For a text of blanks alone the first finds no other
  // character and clears it, and the second then leaves it empty.
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t") + 1);
  double d;
  if (rt::lower(s) == "inf") {
    d = std::numeric_limits<double>::infinity();
  } else {
    const std::optional<double> x = readtypednumber(s);
    if (!x) return false;
    // Back to a distance from the surface: with a radius of 10, a typed 15 stores 5, and a typed 8
    // stores 0, so the light does not enter the sphere.
    d = std::max(*x - Rs, 0.0);
  }
  put(hfig, "DistanceML", Value(d));
  UpdateML(hfig);
  UpdateInfoML(hfig);
  return true;
}

}  // namespace

// Builds the status text from angles in degrees and a distance counted from the sphere's surface;
// the radius is added so that the figure shown is the one the distance dialog uses. An infinite
// distance is put in words.
std::string lightinginfo(double theta, double phi, double distance, double Rs, double normaltype) {
  const std::string dist = std::isinf(distance)
                               ? "infinity (sun style)"
                               : rt::sprintf("%.2f (light style)", {Value(Rs + distance)});
  return rt::sprintf("Azimutal angle: %i° - Elevation angle: %i° - Distance: %s - %s",
                     {Value(wholebearing(theta)), Value(wholealtitude(phi)), Value(dist),
                      Value(normaltype == 1 ? "Triangle normals" : "Vertex normals")});
}

// The inverse of onsphere: gives the azimuth, from 0 to a full turn, and the elevation of a point
// on the sphere, both in radians.
std::pair<double, double> lightangles(const std::vector<double>& P, const std::vector<double>& P0,
                                      double Rs) {
  // Rounding can push the ratio slightly past 1, for which the arcsine would be NaN.
  const double phi = std::asin(std::clamp((P[2] - P0[2]) / Rs, -1.0, 1.0));
  const double dx = P[0] - P0[0], dy = P[1] - P0[1];
  // At a pole both differences are 0, and the lower bound avoids dividing by zero: the ratio is
  // then 0 and the azimuth comes out as a quarter turn.
  const double h = std::max(std::hypot(dx, dy), 1e-6);
  double theta = std::acos(std::clamp(dx / h, -1.0, 1.0));
  // The arccosine covers half a turn; a negative dy selects the other half. For dx = 0 and dy =
  // -1, 90 degrees becomes 270.
  if (dy < 0) theta = 2 * kPi - theta;
  return {theta, phi};
}

// Builds the tool's objects, then fills them: the marker, two lines and the large sphere are
// created first, the geometry is stored on the sphere, and only then run the updates that look
// these objects up by tag.
void StartModelLighting(hg::Handle hfig) {
  const hg::Handle ax = axes(hfig), model = handle(hfig, "model");
  const std::array<double, 2> p = position(hfig);
  // The present face type is kept aside before the tool puts its own in its place.
  put(hfig, "old_face_type", get(hfig, "face_type"));
  put(hfig, "face_type", Value(1.0));
  // The colours are to show the cosine alone; shading by the axes' own lights would darken them a
  // second time.
  hg::set(model, "FaceLighting", "none");
  // Objects left from an earlier start have to go, since object() takes the first one that carries
  // a tag.
  for (const char* t : {"sphere1", "sphere2", "parallel", "meridian"})
    hg::delete_objects(tagged(ax, t));
  const Geometry g = geometry(matrix(hfig, "vertices"), matrix(hfig, "faces"));
  const std::vector<double> c = onsphere(g, rad(p[0]), rad(p[1]));
  hg::PropList mk = spheredata(c, g.Rs / 50);
  mk.insert(mk.end(), {{"FaceColor", "y"},
                       {"EdgeColor", "none"},
                       {"FaceLighting", "flat"},
                       {"CData", Value()},
                       {"HitTest", "on"},
                       {"ButtonDownFcn", "stl('prepare_moveML')"},
                       {"Tag", "sphere1"}});
  const hg::Handle marker = hg::surface(ax, mk);
  storecentre(marker, c);
  lightmenu(hfig, marker);
  // A line through NaN draws nothing. The two lines are created empty because
  // UpdateParallelMeridianML fills existing lines and creates none.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const char* t : {"parallel", "meridian"})
    hg::line(ax, {{"XData", Value(nan)},
                  {"YData", Value(nan)},
                  {"ZData", Value(nan)},
                  {"Color", "k"},
                  {"HitTest", "off"},
                  {"Tag", t}});
  // The sphere encloses the model and ignores clicks, so that the mouse reaches the marker and the
  // model through it.
  hg::PropList sp = spheredata(g.P0, g.Rs);
  sp.insert(sp.end(), {{"FaceColor", "w"},
                       {"FaceAlpha", 0.2},
                       {"EdgeColor", "none"},
                       {"FaceLighting", "flat"},
                       {"CData", Value()},
                       {"HitTest", "off"},
                       {"Tag", "sphere2"}});
  const hg::Handle sphere2 = hg::surface(ax, sp);
  axistight(ax);
  storegeometry(sphere2, g);
  // Hidden, not left out: the sphere carries the geometry, and without it the tool's updates would
  // do nothing.
  if (num(hfig, "ShowSphereML") == 0) hg::set(sphere2, "Visible", "off");
  // The range of a cosine. Fixed limits keep a colour's meaning the same while the light moves: -1
  // faces away from it, 1 straight towards it.
  hg::set(ax, "CLim", Value::row({-1, 1}));
  UpdateModel(hfig);
  UpdateParallelMeridianML(hfig, rad(p[0]), rad(p[1]));
  UpdateInfoML(hfig);
  // Runs after UpdateModel, so that the cosines are the last colour data written to the model.
  UpdateML(hfig);
}

// Recolours the model from the stored position, distance and kind of normal. It does nothing when
// the sphere or the model is missing, so it can be called while the tool is not running.
void UpdateML(hg::Handle hfig) {
  const hg::Handle sphere2 = object(hfig, "sphere2"), model = handle(hfig, "model");
  if (!hg::ishandle(sphere2) || !hg::ishandle(model)) return;
  // current() first brings the face centres into line with the present arrays; the loop below
  // indexes them by the row of the normal.
  const Geometry g = current(hfig, sphere2);
  const double dis = num(hfig, "DistanceML"), type = num(hfig, "NormalTypeML");
  const std::array<double, 2> p = position(hfig);
  const std::array<double, 3> d = direction(rad(p[0]), rad(p[1]));
  const Value alpha = get(hfig, "face_alpha");
  const rt::Matrix faces = matrix(hfig, "faces");
  const bool pervertex = type != 1;
  const rt::Matrix N = matrix(hfig, pervertex ? "vnormals" : "normals");
  std::vector<double> A(N.rows);
  if (std::isinf(dis)) {
    // At infinity the rays are parallel, so one direction serves the whole model. An upward normal
    // {0, 0, 1} under a light at 30 degrees of elevation gives 0.5. The result is a cosine
    // provided the normals have unit length.
    for (std::size_t i = 0; i < N.rows; ++i)
      A[i] = N(i, 0) * d[0] + N(i, 1) * d[1] + N(i, 2) * d[2];
  } else {
    // At a finite distance the light is a point beyond the sphere, and each face or vertex has its
    // own direction to it. With radius 10, distance 5 and elevation 90 it stands 15 above the
    // centre; an upward face 5 above the centre, right below it, gives 10 / 10 = 1.
    const double Ps[3] = {g.P0[0] + (g.Rs + dis) * d[0], g.P0[1] + (g.Rs + dis) * d[1],
                          g.P0[2] + (g.Rs + dis) * d[2]};
    const rt::Matrix V = matrix(hfig, "vertices");
    for (std::size_t i = 0; i < N.rows; ++i) {
      // A vertex normal is taken at its vertex, a triangle normal at the centre of its face.
      const double at[3] = {pervertex ? V(i, 0) : g.Xm.at(i), pervertex ? V(i, 1) : g.Ym.at(i),
                            pervertex ? V(i, 2) : g.Zm.at(i)};
      const double v[3] = {Ps[0] - at[0], Ps[1] - at[1], Ps[2] - at[2]};
      A[i] = (N(i, 0) * v[0] + N(i, 1) * v[1] + N(i, 2) * v[2]) / std::hypot(v[0], v[1], v[2]);
    }
  }
  // One value per face, shown as a flat colour.
  if (!pervertex) {
    hg::set(model,
            {{"FaceVertexCData", Value::column(A)}, {"FaceColor", "flat"}, {"FaceAlpha", alpha}});
    return;
  }
  // Vertex values are arranged by face corner through the face table so that the colour can run
  // across each face. The per-face data of the other mode is emptied in the same call.
  const rt::Matrix C = cdatamodel(faces, A);
  hg::set(model, {{"FaceVertexCData", Value()},
                  {"CData", C.to_value()},
                  {"FaceColor", "interp"},
                  {"FaceAlpha", alpha}});
}

// Follows the mouse while the marker is dragged: the marker goes to where the line of sight meets
// the sphere, and the angles are derived from that point.
void MoveML(hg::Handle hfig) {
  const hg::Handle marker = object(hfig, "sphere1"), sphere2 = object(hfig, "sphere2");
  if (!hg::ishandle(marker) || !hg::ishandle(sphere2)) return;
  const Geometry g = current(hfig, sphere2);
  const rt::Matrix cp = rt::Matrix::from_value(hg::get(axes(hfig), "CurrentPoint"));
  // The current point holds two points of the line of sight, one per row; both are needed to
  // define the line.
  if (cp.rows < 2 || cp.cols < 3) return;
  const LineSphere s =
      intersectiondroitesphere({cp(0, 0), cp(0, 1), cp(0, 2)}, {cp(1, 0), cp(1, 1), cp(1, 2)},
                               {g.P0[0], g.P0[1], g.P0[2]}, g.Rs);
  // When the pointer is beside the sphere, the line misses it and the light stays where it was.
  if (s.xi.empty()) return;
  const std::vector<double> P = {s.xi[0], s.yi[0], s.zi[0]};
  movemarker(marker, P);
  const auto [theta, phi] = lightangles(P, g.P0, g.Rs);
  UpdateParallelMeridianML(hfig, theta, phi);
  // Stored in degrees, while the lines above take radians.
  put(hfig, "PositionML", Value::row({theta / kPi * 180, phi / kPi * 180}));
  UpdateInfoML(hfig);
  // With interactive update off, the marker, the lines and the text still follow the mouse, and
  // the model keeps its colours. This spares recomputing a large model at each movement.
  if (num(hfig, "UpdateML") == 1) UpdateML(hfig);
}

// Despite its name it moves the marker, not the large sphere: it takes the marker to the stored
// position after typed angles or an arrow key.
void UpdateSphereML(hg::Handle hfig) {
  const hg::Handle marker = object(hfig, "sphere1"), sphere2 = object(hfig, "sphere2");
  if (!hg::ishandle(marker) || !hg::ishandle(sphere2)) return;
  const std::array<double, 2> p = position(hfig);
  movemarker(marker, onsphere(current(hfig, sphere2), rad(p[0]), rad(p[1])));
}

void UpdateParallelMeridianML(hg::Handle hfig, double theta, double phi) {
  const hg::Handle sphere2 = object(hfig, "sphere2");
  if (!hg::ishandle(sphere2)) return;
  // Uses the stored geometry without checking it: current() calls this function itself, so calling
  // it here would lead back into this one.
  const Geometry g = stored(sphere2);
  // The line colour is derived from the window's background on each update, so it follows a change
  // of background.
  const std::array<double, 3> c = foregroundcolor(hg::get(hfig, "Color"));
  std::vector<double> px, py, pz, mx, my, mz;
  // From 0 to 360 inclusive, so that the last point meets the first and the circles close. The
  // parallel shrinks with the cosine of the elevation, to half the radius at 60 degrees; the
  // meridian is a full circle through both poles, and the two cross at the light.
  for (int k = 0; k <= 360; ++k) {
    const double t = rad(k);
    px.push_back(g.P0[0] + g.Rs * std::cos(phi) * std::cos(t));
    py.push_back(g.P0[1] + g.Rs * std::cos(phi) * std::sin(t));
    pz.push_back(g.P0[2] + g.Rs * std::sin(phi));
    mx.push_back(g.P0[0] + g.Rs * std::cos(t) * std::cos(theta));
    my.push_back(g.P0[1] + g.Rs * std::cos(t) * std::sin(theta));
    mz.push_back(g.P0[2] + g.Rs * std::sin(t));
  }
  const Value colour = Value::row({c[0], c[1], c[2]});
  for (hg::Handle l : tagged(axes(hfig), "parallel"))
    hg::set(l, {{"XData", Value::row(px)},
                {"YData", Value::row(py)},
                {"ZData", Value::row(pz)},
                {"Color", colour}});
  for (hg::Handle l : tagged(axes(hfig), "meridian"))
    hg::set(l, {{"XData", Value::row(mx)},
                {"YData", Value::row(my)},
                {"ZData", Value::row(mz)},
                {"Color", colour}});
}

void UpdateInfoML(hg::Handle hfig) {
  const hg::Handle sphere2 = object(hfig, "sphere2");
  // Without the sphere the radius counts as 0, so the text can still be written.
  const double Rs = hg::ishandle(sphere2) ? hg::getappdata(sphere2, "Rs").scalar() : 0;
  const std::array<double, 2> p = position(hfig);
  InfoSTL(hfig, lightinginfo(p[0], p[1], num(hfig, "DistanceML"), Rs, num(hfig, "NormalTypeML")));
}

// Runs the menu item with this tag. The two dialogs report whether values were accepted; the other
// items return true, and so does a tag not listed here.
bool SetModelLightingMenu(hg::Handle hfig, const std::string& tag) {
  const auto normals = [&](double type) {
    put(hfig, "NormalTypeML", Value(type));
    UpdateML(hfig);
    UpdateInfoML(hfig);
  };
  const auto distance = [&](double d) {
    put(hfig, "DistanceML", Value(d));
    UpdateML(hfig);
    UpdateInfoML(hfig);
  };
  if (tag == "setpositionML") return positiondialog(hfig);
  if (tag == "setdistanceML") return distancedialog(hfig);
  if (tag == "trianglenormalsML") {
    normals(1);
  } else if (tag == "vertexnormalsML") {
    normals(2);
  } else if (tag == "infiniteML") {
    distance(std::numeric_limits<double>::infinity());
  } else if (tag == "localML") {
    // Distance 0 puts the light on the sphere itself, at the marker.
    distance(0);
  } else if (tag == "updateML") {
    // Flips between 1 and 0. The model is recoloured after either change, so that it matches the
    // marker's present place even when following has just been switched off.
    put(hfig, "UpdateML", Value(1 - num(hfig, "UpdateML")));
    UpdateML(hfig);
  } else if (tag == "sphereML") {
    const double show = 1 - num(hfig, "ShowSphereML");
    put(hfig, "ShowSphereML", Value(show));
    const hg::Handle sphere2 = object(hfig, "sphere2");
    // Only the visibility changes: the hidden sphere goes on carrying the geometry for the
    // updates.
    if (hg::ishandle(sphere2)) hg::set(sphere2, "Visible", show != 0 ? "on" : "off");
  }
  return true;
}

}  // namespace gn
