/*
 * Lets the user draw a polygon or a two-point segment with the mouse in the plan axes of the
 * current figure. Starting a drawing ends the one already running in that window, saves the
 * window's key, press and release callbacks and installs its own. Each press then places, moves or
 * takes back a point shown as a temporary line object. Ending puts the saved callbacks back,
 * removes the temporary items and hands the outcome to the caller's function, so the result
 * arrives later and not as a return value. A polygon keeps its points in the shared state, while a
 * segment is read back from its tagged line objects.
 */
#include "objectedit/drawingtools.hpp"

#include <array>
#include <cctype>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "objectedit/checkpolygon.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/num.hpp"
#include "scene/objectkinds.hpp"
#include "ui/appdata.hpp"
#include "ui/messageboxes.hpp"

namespace gn {

namespace {

constexpr const char* kReadout = "gnomara('PointerPosition')";
constexpr const char* kGlue = "gnomara('PointerGlue')";

using Point = std::array<double, 2>;

// One drawing in one main window, shared by the callbacks the tool installs.
struct Drawing {
  bool polygon = true;
  hg::Handle fig = 0, ax = 0;
  rt::Value handles;
  // A grid of zero or less leaves picked points unrounded; level is the z given to the temporary
  // items.
  double grid = 0, level = 0;
  rt::Value colour;
  std::string mode = "normal";
  bool snaps = false;          // the scene has vertices to glue to
  hg::Callback key, down, up;  // the window's callbacks before the drawing
  std::vector<Point> points;   // polygon: the placed points, in order
  // While the polygon is open there is one marker per point and one edge fewer than points;
  // undoing relies on this.
  std::vector<hg::Handle> markers, edges;
  bool closing = false;  // ended by a press: finished at its release
  // Set once on entry to the end steps, so a second attempt to end the same drawing does nothing.
  bool over = false;
  DrawingDone done;
};

// The drawing running in each window, so that a second tool first ends the first one.
std::map<hg::Handle, std::shared_ptr<Drawing>>& running() {
  static std::map<hg::Handle, std::shared_ptr<Drawing>> m;
  return m;
}

// Gives NaN for a missing struct, field or value, so callers test the result with ishandle before
// using it.
hg::Handle handle_in(const rt::Value& handles, const char* field) {
  if (!handles.is_struct() || !handles.has_field(field)) return NAN;
  const rt::Value& v = handles.field(field);
  return v.isempty() ? NAN : v.scalar();
}

void readout(const Drawing& d, const char* field, const std::string& text) {
  const hg::Handle h = handle_in(d.handles, field);
  if (hg::ishandle(h)) hg::set(h, "String", text);
}

void show_glue(const Drawing& d, bool on) {
  const hg::Handle h = handle_in(d.handles, "gluepoint");
  if (hg::ishandle(h)) hg::set(h, "Visible", on ? "on" : "off");
}

bool glue_visible(const Drawing& d) {
  const hg::Handle h = handle_in(d.handles, "gluepoint");
  return hg::ishandle(h) && hg::get_string(h, "Visible") == "on";
}

// The scene's vertices as complex snap points x + iy, distinct, by modulus then angle.
rt::Value snap_points(hg::Handle fig) {
  const std::vector<std::complex<double>> z = rt::num::unique_complex(
      getappdata1(fig, "X").to_doubles(), getappdata1(fig, "Y").to_doubles());
  // The empty value is what later marks snapping as unavailable.
  if (z.empty()) return {};
  std::vector<double> re, im;
  for (const auto& c : z) re.push_back(c.real()), im.push_back(c.imag());
  return rt::Value::complex_array({z.size(), 1}, re, im);
}

// In mode "snap" the motion callback places the glue marker; else the plain read-out runs.
void motion_for_mode(const Drawing& d) {
  hg::set(d.fig, "WindowButtonMotionFcn", d.mode == "snap" ? kGlue : kReadout);
  if (d.mode != "snap") show_glue(d, false);
}

// The clicked point: glued to the marker in mode "snap", else on the grid (halves away from
// zero); from the second point on, kept on the previous point's line in modes "horizontal"
// and "vertical".
Point picked(const Drawing& d, const Point* previous) {
  // Rounding comes before the line constraint because the previous point may lie off the grid, for
  // instance after gluing. With grid 0.5, a pointer at (2.26, 3.9) rounds to (2.5, 4.0); in mode
  // "horizontal" after a point at y = 1.2 it becomes (2.5, 1.2). In mode "snap" with no visible
  // marker the grid applies.
  const rt::Value cp = hg::get(d.ax, "CurrentPoint");
  Point p{cp.at(0, 0), cp.at(0, 1)};
  const hg::Handle glue = handle_in(d.handles, "gluepoint");
  if (d.mode == "snap" && glue_visible(d)) {
    p = {hg::get(glue, "XData")[0], hg::get(glue, "YData")[0]};
  } else if (d.grid > 0) {
    for (double& c : p) c = d.grid * rt::num::round(c / d.grid);
  }
  if (previous && d.mode == "horizontal") p[1] = (*previous)[1];
  if (previous && d.mode == "vertical") p[0] = (*previous)[0];
  return p;
}

hg::Handle marker(const Drawing& d, const Point& p, const char* tag) {
  return hg::line(d.ax, {{"XData", p[0]},
                         {"YData", p[1]},
                         {"ZData", d.level},
                         {"Marker", "."},
                         {"MarkerSize", 16},
                         {"Color", d.colour},
                         {"Tag", tag}});
}

hg::Handle edge(const Drawing& d, const Point& a, const Point& b, const char* tag) {
  return hg::line(d.ax, {{"XData", rt::Value::row({a[0], b[0]})},
                         {"YData", rt::Value::row({a[1], b[1]})},
                         {"ZData", rt::Value::row({d.level, d.level})},
                         {"LineWidth", 2},
                         {"Color", d.colour},
                         {"Tag", tag}});
}

void delete_if_live(hg::Handle h) {
  if (hg::ishandle(h)) hg::delete_object(h);
}

// NaN when nothing carries the tag, which makes deleting an absent item a no-op.
hg::Handle tagged(const Drawing& d, const char* tag) {
  const std::vector<hg::Handle> found = hg::findall(d.ax, {{"Tag", rt::Value(tag)}});
  return found.empty() ? NAN : found.front();
}

// --- the polygon ------------------------------------------------------------------------------

void add_point(Drawing& d) {
  // The pointer into the vector is used only inside this call; the push below may move the
  // elements.
  const Point p = picked(d, d.points.empty() ? nullptr : &d.points.back());
  if (!d.points.empty()) d.edges.push_back(edge(d, d.points.back(), p, "temp"));
  d.markers.push_back(marker(d, p, "temp"));
  d.points.push_back(p);
}

void undo_point(Drawing& d) {
  if (d.points.empty()) return;
  delete_if_live(d.markers.back());
  d.markers.pop_back();
  // The first point has no edge leading to it, so an edge goes only when at least two points are
  // placed. The test must precede the removal of the point.
  if (d.points.size() >= 2) {
    delete_if_live(d.edges.back());
    d.edges.pop_back();
  }
  d.points.pop_back();
}

// Closing draws the closing edge; fewer than three points cannot close.
bool close_polygon(Drawing& d) {
  if (d.points.size() < 3) return false;
  d.edges.push_back(edge(d, d.points.back(), d.points.front(), "temp"));
  return true;
}

rt::Value polygon_result(Drawing& d, bool cancelled) {
  rt::Value result;
  if (!cancelled) {
    rt::Matrix P(d.points.size(), 2);
    for (std::size_t i = 0; i < d.points.size(); ++i)
      P(i, 0) = d.points[i][0], P(i, 1) = d.points[i][1];
    // The cleaned outline counts, not the number of presses: fewer than three remaining rows leave
    // the result empty.
    const rt::Matrix clean = checkpolygon(P);
    if (clean.rows >= 3) result = clean.to_value();
  }
  // Sweeps by tag, so the closing edge goes along with the markers and the other edges.
  for (hg::Handle h : hg::findall(d.ax, {{"Tag", rt::Value("temp")}})) delete_if_live(h);
  if (!cancelled && result.isempty())
    errordialog(rt::Value("The polygon has fewer than 3 distinct points: nothing is created."));
  return result;
}

// --- the segment: its points are its temporary items ------------------------------------------

void place_end(Drawing& d) {
  const hg::Handle p1 = tagged(d, "temppoint1");
  if (!hg::ishandle(p1)) {
    marker(d, picked(d, nullptr), "temppoint1");
    return;
  }
  // The first end stays fixed from here on: a third press replaces the second end and the line
  // instead of adding a point.
  const Point first{hg::get(p1, "XData")[0], hg::get(p1, "YData")[0]};
  const Point p = picked(d, &first);
  delete_if_live(tagged(d, "temppoint2"));
  delete_if_live(tagged(d, "templine"));
  marker(d, p, "temppoint2");
  edge(d, first, p, "templine");
}

// A right click takes back the last placed point.
void take_back_end(Drawing& d) {
  delete_if_live(tagged(d, "templine"));
  const hg::Handle p2 = tagged(d, "temppoint2");
  // With both ends placed, the first call removes the second end and the next call the first; with
  // none placed nothing happens.
  delete_if_live(hg::ishandle(p2) ? p2 : tagged(d, "temppoint1"));
}

rt::Value segment_result(Drawing& d) {
  // The line exists only while both ends are placed, so its absence means an empty result.
  // Otherwise the result is a 2 by 2 matrix, one end per row.
  const hg::Handle line = tagged(d, "templine");
  rt::Value result;
  if (hg::ishandle(line)) {
    const rt::Value x = hg::get(line, "XData"), y = hg::get(line, "YData");
    result = rt::Matrix({{x[0], y[0]}, {x[1], y[1]}}).to_value();
  }
  for (const char* tag : {"temppoint1", "temppoint2", "templine"}) delete_if_live(tagged(d, tag));
  return result;
}

// --- the shared machine -------------------------------------------------------------------------

bool can_end(const Drawing& d) {
  return d.polygon ? d.points.size() >= 3 : hg::ishandle(tagged(d, "templine"));
}

// The end steps run on both ways out; the result goes to `done` last.
void finish(const std::shared_ptr<Drawing>& dp, bool cancelled) {
  Drawing& d = *dp;
  if (d.over) return;
  d.over = true;
  auto it = running().find(d.fig);
  // Erases only this drawing's own entry. The caller must hold its own shared pointer, since this
  // may drop the map's last reference.
  if (it != running().end() && it->second == dp) running().erase(it);
  rt::Value result;
  if (hg::ishandle(d.fig)) {
    hg::set(d.fig, {{"Pointer", "arrow"},
                    {"KeyPressFcn", d.key},
                    {"WindowButtonDownFcn", d.down},
                    {"WindowButtonUpFcn", d.up}});
    readout(d, "mode", "none");
    readout(d, "object", "none");
    show_glue(d, false);
    hg::setappdata(d.fig, "temp", rt::Value());
    hg::setappdata(d.fig, "CurrentFunction", rt::Value());
    hg::set(d.fig, "WindowButtonMotionFcn", kReadout);
    if (hg::ishandle(d.ax)) {
      // Too few points turn the end into a cancellation, so the caller gets an empty result
      // without the error dialog.
      if (d.polygon && !cancelled && !close_polygon(d)) cancelled = true;
      result = d.polygon ? polygon_result(d, cancelled) : segment_result(d);
    }
  }
  // By now the window is restored and the entry gone, so the callback can start another drawing.
  // It also runs, with an empty result, when the window no longer exists.
  if (d.done) d.done(result);
}

void set_mode(Drawing& d, const std::string& mode) {
  // Without vertices to glue to, the request is ignored and the current mode stays.
  if (mode == "snap" && !d.snaps) return;
  d.mode = mode;
  readout(d, "mode", mode);
}

void on_key(const std::shared_ptr<Drawing>& dp) {
  Drawing& d = *dp;
  if (d.over || d.closing) return;
  const std::string ch = hg::get_string(d.fig, "CurrentCharacter");
  if (ch.size() != 1) return;
  // The cast matters because tolower is undefined for negative char values.
  const int c = std::tolower(static_cast<unsigned char>(ch[0]));
  if (c == 27) {
    // The segment's result depends on the line alone and not on the cancel flag, so the line must
    // go first for the result to be empty.
    if (!d.polygon) delete_if_live(tagged(d, "templine"));
    finish(dp, true);
    return;
  }
  if (c == 'h') set_mode(d, "horizontal");
  if (c == 'v') set_mode(d, "vertical");
  if (c == 'n') set_mode(d, "normal");
  if (c == 's') set_mode(d, "snap");
  if ((c == 'c' || c == 'e') && can_end(d)) {
    finish(dp, false);
    return;
  }
  motion_for_mode(d);
  hg::drawnow();
}

void on_press(const std::shared_ptr<Drawing>& dp) {
  Drawing& d = *dp;
  if (d.over || d.closing) return;
  const std::string type = hg::get_string(d.fig, "SelectionType");
  // A press of type "open", the second of a double click, matches no branch and adds no point.
  if (type == "normal") {
    d.polygon ? add_point(d) : place_end(d);
  } else if (type == "alt") {
    d.polygon ? undo_point(d) : take_back_end(d);
  } else if (type == "extend" && can_end(d)) {
    // Ended at the release, so that the press reaches the object under the pointer while the
    // drawing still holds the window (no selection, no view drag).
    d.closing = true;
    return;
  }
  motion_for_mode(d);
  hg::drawnow();
}

void on_release(const std::shared_ptr<Drawing>& dp) {
  if (dp->closing && !dp->over) finish(dp, false);
}

void start(bool polygon, DrawingDone done) {
  const hg::Handle fig = hg::gcf();
  std::erase_if(running(), [](const auto& entry) { return !hg::ishandle(entry.first); });
  const auto previous = running().find(fig);
  // The copy keeps the drawing alive while its map entry is erased. Ending it before the callbacks
  // are saved below matters too: otherwise the old drawing's handlers would be taken for the
  // window's own.
  if (previous != running().end()) finish(std::shared_ptr<Drawing>(previous->second), true);

  auto dp = std::make_shared<Drawing>();
  Drawing& d = *dp;
  d.polygon = polygon;
  d.fig = fig;
  d.done = std::move(done);
  hg::setappdata(fig, "CurrentFunction", rt::Value(polygon ? "CreatePolygon" : "CreateSegment"));
  d.handles = getappdata1(fig, "handles");
  d.ax = getfield1(d.handles, "axes2D").scalar();
  d.grid = getappdata1(fig, "GridSize").scalar();
  d.colour = getappdata1(fig, "LineColor");
  const rt::Value snaps = snap_points(fig);
  d.snaps = !snaps.isempty();
  hg::setappdata(fig, "temp", snaps);
  d.level = planlevel("Hconstruction");
  d.key = hg::get_callback(fig, "KeyPressFcn");
  d.down = hg::get_callback(fig, "WindowButtonDownFcn");
  d.up = hg::get_callback(fig, "WindowButtonUpFcn");
  // The callbacks hold the drawing weakly, so the map decides its lifetime; an event arriving
  // after the end finds nothing to lock and is ignored.
  const std::weak_ptr<Drawing> w = dp;
  const auto run = [w](void (*step)(const std::shared_ptr<Drawing>&)) {
    return hg::Callback(
        [w, step] {
          // The locked pointer keeps the drawing alive for the whole step, even when the step ends
          // it.
          if (const std::shared_ptr<Drawing> s = w.lock()) step(s);
        },
        "drawing");
  };
  hg::set(fig, {{"Pointer", "crosshair"},
                {"KeyPressFcn", run(on_key)},
                {"WindowButtonDownFcn", run(on_press)},
                {"WindowButtonUpFcn", run(on_release)}});
  readout(d, "mode", "normal");
  readout(d, "object", polygon ? "... creating a polygon ..." : "... creating a segment ...");
  // Without this entry the drawing would die when this function returns, leaving the installed
  // callbacks without effect.
  running()[fig] = dp;
  motion_for_mode(d);
  hg::drawnow();
}

}  // namespace

void createpolygon(DrawingDone done) {
  start(true, std::move(done));
}

void createsegment(DrawingDone done) {
  start(false, std::move(done));
}

}  // namespace gn
