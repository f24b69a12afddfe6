/*
 * Plays the user of the program's windows without a display: presses, drags, keys and choices are
 * turned into calls on the graphics layer. The constructor installs an event loop, text measure,
 * dialogs, toolkit and error sink and moves HOME to a fresh temporary folder; the destructor takes
 * all of it back. These hooks are shared by the whole process, so one such object should live at a
 * time. Mouse actions first turn an object or data point into figure pixels. A callback may delete
 * the object or close its window midway, so several methods check their handles again before
 * sending more.
 */
#include "platform/graphics/testing/headless_app.hpp"

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/runtime/errors.hpp"

namespace hg {

namespace {

// The variables saved and restored. One that the constructor changes must be listed here, or the
// change outlives the object.
const char* const kEnvironment[] = {"HOME", "APPDATA", "XDG_CONFIG_HOME"};

// A point of the object in figure pixels, for presses aimed at it: the middle of a control,
// axes or window; a vertex of a line; the middle of a patch's first face; a text's anchor;
// the middle of a surface or image.
void point_on(Handle h, double& x, double& y) {
  const std::string type = type_of(h);
  if (type == "figure") {
    const Rect r = pixel_position(h);
    // Figure pixels count from the window's own corner, so its position r[0], r[1] is left out.
    x = r[2] / 2, y = r[3] / 2;
    return;
  }
  if (type == "uicontrol" || type == "axes") {
    const Rect r = pixel_position(h);
    // A control at 100, 50 of size 80 by 20 is pressed at 140, 60.
    x = r[0] + r[2] / 2, y = r[1] + r[3] / 2;
    return;
  }
  // The remaining types are placed in data units, so their Parent must be the axes that converts
  // them.
  const Handle ax = get_double(h, "Parent");
  double dx = 0, dy = 0;
  // Mean over [from, to), cut to the vector's length and skipping NaN and infinities; 0 if nothing
  // finite is left.
  auto mean_of_finite = [](const std::vector<double>& v, std::size_t from, std::size_t to) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = from; i < to && i < v.size(); ++i)
      if (std::isfinite(v[i])) sum += v[i], ++n;
    return n ? sum / n : 0.0;
  };
  if (type == "text") {
    const rt::Value p = get(h, "Position");
    dx = p[0], dy = p[1];
  } else {
    const rt::Value X = get(h, "XData"), Y = get(h, "YData");
    const std::vector<double> xs = X.to_doubles(), ys = Y.to_doubles();
    if (type == "line") {
      // The first vertex finite in both coordinates, since a line may hold NaN gaps.
      for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i)
        if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
          dx = xs[i], dy = ys[i];
          break;
        }
    } else if (type == "patch") {
      // Each column is a face and the values run down the columns, so the first rows() of them are
      // the first face: 4 values of a 4x6 XData.
      dx = mean_of_finite(xs, 0, X.rows());
      dy = mean_of_finite(ys, 0, Y.rows());
    } else {
      dx = mean_of_finite(xs, 0, xs.size());
      dy = mean_of_finite(ys, 0, ys.size());
    }
  }
  const Rect px = data_to_pixels(ax, dx, dy);
  x = px[0], y = px[1];
}

// Counts from 1, as the list's Value does: the first item gives 1. Of equal items the first is
// found; an unknown one throws.
double item_index(Handle list, std::string_view item) {
  const std::vector<std::string> items = rt::to_strings(get(list, "String"));
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == item) return static_cast<double>(i + 1);
  throw std::invalid_argument("no item '" + std::string(item) + "' in the list");
}

}  // namespace

HeadlessApp::HeadlessApp() {
  reset();
  set_event_loop(&loop_);
  set_text_measure(&measure_);
  set_std_dialogs(&services_);
  set_toolkit(&services_);
  // The sink captures `this`, so it must be removed before the object is gone.
  set_error_sink([this](const std::string& m) { errors_.push_back(m); });
  std::string tmpl = (std::filesystem::temp_directory_path() / "gnomara-home-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so `tmpl` is the folder's path only after
  // this call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("HeadlessApp: no temporary folder");
  home_ = tmpl;
  // Read before the changes below. Unset variables are kept apart from empty ones, so that each is
  // restored to exactly what it was.
  for (const char* name : kEnvironment) {
    if (const char* v = std::getenv(name))
      saved_env_.emplace_back(name, v);
    else
      unset_env_.emplace_back(name);
  }
  setenv("HOME", home_.c_str(), 1);
  unsetenv("APPDATA");
  unsetenv("XDG_CONFIG_HOME");
}

HeadlessApp::~HeadlessApp() {
  // Runs first, while the loop, measure and services are still there for whatever it calls.
  reset();
  set_event_loop(nullptr);
  set_text_measure(nullptr);
  set_std_dialogs(nullptr);
  set_toolkit(nullptr);
  set_error_sink(nullptr);
  for (const auto& [name, value] : saved_env_) setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& name : unset_env_) unsetenv(name.c_str());
  std::error_code ec;
  // With the error code this reports a failure without throwing, which a destructor must not do; a
  // folder that cannot be removed is left.
  std::filesystem::remove_all(home_, ec);
}

void HeadlessApp::click(Handle h, Button b, Modifiers m) {
  const std::string type = type_of(h);
  if (type == "uimenu" || type == "uipushtool" || type == "uitoggletool") {
    choose(h);
    return;
  }
  PointerEvent e;
  point_on(h, e.x, e.y);
  e.button = b;
  e.modifiers = m;
  // Looked up before the press, because afterwards h may no longer exist to be asked for its
  // figure.
  const Handle fig = ancestor_figure(h);
  press_on(h, e);
  // A window closed by the press (its callback waited and the user closed it) gets no more.
  if (!ishandle(h)) {
    if (ishandle(fig)) release(fig, e);
    return;
  }
  // Enable is read after the press, so a callback that just disabled the control prevents its
  // action. A disabled control or another button gets a plain release instead.
  if (type == "uicontrol" && b == Button::Left && get_string(h, "Enable") == "on") {
    // A list clicked where it shows its choice: its action runs with the kind of the press, as
    // in a window.
    if (get_string(h, "Style") == "listbox")
      activate_with_values(h, get(h, "Value").to_doubles(), e);
    else
      activate(h);
    return;
  }
  release(fig, e);
}

void HeadlessApp::doubleClick(Handle h) {
  click(h);
  PointerEvent e;
  // Computed again, as the first click's callbacks may have moved the object.
  point_on(h, e.x, e.y);
  e.clicks = 2;
  press_on(h, e);
  release(ancestor_figure(h), e);
}

void HeadlessApp::doubleClick(Handle list, std::string_view item) {
  // The row is looked up once, so both activations use it even if the first one changes the list.
  const double i = item_index(list, item);
  PointerEvent second;
  second.clicks = 2;
  activate_with_value(list, i);
  activate_with_value(list, i, second);
}

void HeadlessApp::select(Handle list, std::string_view item) {
  activate_with_value(list, item_index(list, item));
}

void HeadlessApp::select(Handle list, const std::vector<std::string>& items) {
  std::vector<double> rows;
  // All items are found before anything is activated: an unknown name throws with the list
  // untouched.
  for (const std::string& item : items) rows.push_back(item_index(list, item));
  activate_with_values(list, rows);
}

namespace {

PointerEvent event_at(Handle ax, double x, double y, double z, Button b, Modifiers m) {
  const Rect px = data_to_pixels(ax, x, y, z);
  return PointerEvent(px[0], px[1], b, m);
}

}  // namespace

void HeadlessApp::pressAt(Handle ax, double x, double y, double z, Button b, Modifiers m) {
  press(ancestor_figure(ax), event_at(ax, x, y, z, b, m));
}

void HeadlessApp::releaseAt(Handle ax, double x, double y, double z, Button b) {
  release(ancestor_figure(ax), event_at(ax, x, y, z, b, {}));
}

void HeadlessApp::clickAt(Handle ax, double x, double y, double z, Button b, Modifiers m) {
  pressAt(ax, x, y, z, b, m);
  if (ishandle(ax)) releaseAt(ax, x, y, z, b);
}

void HeadlessApp::drag(Handle ax, const std::vector<std::array<double, 3>>& path, Button b,
                       Modifiers m) {
  // The whole path becomes pixels before the press. If the drag changes the axes' limits, the
  // later points stay where they were on the screen.
  std::vector<std::array<double, 2>> pixels;
  for (const auto& p : path) {
    const Rect px = data_to_pixels(ax, p[0], p[1], p[2]);
    pixels.push_back({px[0], px[1]});
  }
  dragPixels(ancestor_figure(ax), pixels, b, m);
}

void HeadlessApp::dragPixels(Handle fig, const std::vector<std::array<double, 2>>& path, Button b,
                             Modifiers m) {
  if (path.empty()) return;
  press(fig, PointerEvent(path.front()[0], path.front()[1], b, m));
  // Point 0 was the press, so three points give a press, two motions and a release at the third. A
  // single point is a press and release in place.
  for (std::size_t i = 1; i < path.size() && ishandle(fig); ++i)
    motion(fig, path[i][0], path[i][1]);
  if (ishandle(fig)) release(fig, PointerEvent(path.back()[0], path.back()[1], b, m));
}

void HeadlessApp::key(Handle target, int character) {
  // The qualifier is needed: inside the class, plain `key` would find this method.
  hg::key(target, key_of_character(character));
}

void HeadlessApp::typeInto(Handle edit, std::string_view text) {
  activate_with_text(edit, text);
}

// Of several objects with the tag the first found is returned; none at all throws, so a mistyped
// tag fails at once.
Handle HeadlessApp::byTag(std::string_view tag) const {
  const std::vector<Handle> hs = findall(kRoot, {{"Tag", rt::Value(std::string(tag))}});
  if (hs.empty()) throw std::invalid_argument("no object tagged '" + std::string(tag) + "'");
  return hs.front();
}

}  // namespace hg
