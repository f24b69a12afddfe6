#include "platform/graphics/qt/axesview.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <QtGui/QFontMetricsF>
#include <QtGui/QMatrix4x4>
#include <QtGui/QBackingStore>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLExtraFunctions>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtGui/QPlatformSurfaceEvent>
#include <QtGui/QTransform>
#include <QtGui/QWindow>
#include <QtOpenGL/QOpenGLFramebufferObject>
#include <QtOpenGL/QOpenGLFunctions_2_1>
#include <QtOpenGL/QOpenGLPaintDevice>
#include <QtOpenGL/QOpenGLShaderProgram>
#include <QtOpenGL/QOpenGLVersionFunctionsFactory>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/observer.hpp"
#include "platform/graphics/picking.hpp"
#include "platform/graphics/qt/drawlist.hpp"
#include "platform/graphics/qt/lighting.hpp"
#include "platform/graphics/qt/qtinternal.hpp"
#include "platform/graphics/qt/texlayout.hpp"
#include "platform/graphics/qt/textroom.hpp"
#include "platform/graphics/textposition.hpp"

namespace hgqt {

namespace {

// --- the views and the model's notices --------------------------------------------------------

std::vector<AxesView*>& registry() {
  static std::vector<AxesView*> views;
  return views;
}


bool is(std::string_view prop, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (prop == n) return true;
  return false;
}

// Properties that change nothing drawn.
bool invisible_property(std::string_view prop) {
  return is(prop, {"Tag", "UserData", "ApplicationData", "ButtonDownFcn", "CreateFcn",
                   "DeleteFcn", "Interruptible", "BusyAction", "HandleVisibility", "UIContextMenu",
                   "Selected", "SelectionHighlight", "DisplayName", "CurrentPoint",
                   "BeingDeleted", "CurrentCharacter", "CurrentKey", "CurrentModifier",
                   "CurrentObject", "CurrentAxes", "SelectionType", "KeyPressFcn",
                   "WindowButtonDownFcn", "WindowButtonMotionFcn", "WindowButtonUpFcn",
                   "Pointer", "Name", "NumberTitle", "Renderer", "RendererMode"});
}

// Properties of a figure its views draw from: the background, the colour map and the place
// of the axes. The rest (callbacks, pointer, names, menus, paper) leave every view as it is, so
// that the start and end of a drag in one view redraw no other.
bool drawn_figure_property(std::string_view prop) {
  return is(prop, {"Color", "Colormap", "Position", "Units", "Visible"});
}

class ViewObserver : public hg::Observer {
 public:
  void created(hg::Handle h) override { notice(h, "Parent"); }
  void deleted(hg::Handle h) override {
    if (AxesView* v = axes_view(h)) {
      std::erase(registry(), v);
      v->hide();
      // Room for texts its box held back is free again.
      v->place_neighbours();
      delete_later(v);
      return;
    }
    notice(h, "Parent");
  }
  void changed(hg::Handle h, std::string_view prop) override { notice(h, prop); }
  void drawing_resumed(hg::Handle fig) override {
    for (AxesView* v : registry())
      if (hg::ancestor_figure(v->axes()) == fig) v->resume_drawing();
  }

 private:
  static void notice(hg::Handle h, std::string_view prop) {
    if (registry().empty() || invisible_property(prop) || !hg::ishandle(h)) return;
    const std::string type = hg::type_of(h);
    // Menus, controls and tool bars lie outside every axes: no view draws them.
    if (type.starts_with("ui")) return;
    if (type == "figure") {
      if (!drawn_figure_property(prop)) return;
      // A new colour map shows only in the views that colour something through it.
      const bool colormap = prop == "Colormap";
      for (AxesView* v : registry())
        if (hg::ancestor_figure(v->axes()) == h && (!colormap || v->draw_list().colours_through_map()))
          v->model_changed(h, is(prop, {"Position", "Units"}), false);
      return;
    }
    if (type == "axes") {
      if (AxesView* v = axes_view(h))
        v->model_changed(h, is(prop, {"Position", "Units", "OuterPosition", "Visible", "FontSize",
                                      "FontUnits", "XTick", "YTick", "ZTick", "XTickMode",
                                      "YTickMode", "ZTickMode"}),
                         prop == "Color");
      return;
    }
    const rt::Value parent = hg::get(h, "Parent");
    if (!parent.is_numeric() || parent.numel() != 1) return;
    const hg::Handle p = parent.scalar();
    // A text that moved to another axes leaves the room it took in the one it left.
    if (type == "text" && prop == "Parent")
      for (AxesView* other : registry())
        if (other->axes() != p) other->forget_text(h);
    AxesView* v = axes_view(p);
    if (!v) return;
    v->model_changed(h, false, false);
    // A label text of an axes may change the room around it.
    if (type == "text" && prop == "String") v->model_changed(p, true, false);
  }
};

// The software GL allocates and frees some megabytes of vertex data on every draw of a large
// object. With the C library's defaults that memory goes back to the system after each frame and
// every page is faulted in and zeroed again on the next (a third of a plan pan's time); keeping
// up to 256 MB of freed memory, and serving blocks up to 32 MB from it, lets frames reuse it.
void keep_freed_memory_for_frames() {
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
  }();
  (void)done;
}

void watch_model() {
  // Lives as long as the model's registry, which keeps a pointer to it.
  static ViewObserver* observer = [] {
    auto* o = new ViewObserver;
    hg::add_observer(o);
    return o;
  }();
  (void)observer;
}

// The thread that draws the GL part of one view's frame while the GUI thread reads the model
// for the next view and draws it: the software GL runs a context's vertex stage (shading,
// clipping, triangle set-up) on the thread that draws, so two views drawn one after the other
// on one thread take the sum of their times. One piece of work at a time.
//
// The GL talks to the window system (the X connection the windows use) when a context is made
// current or released; the X libraries do not take that from two threads at once. So those two
// steps run while the thread that handed the work over waits: only the drawing itself, which
// stays in memory until the frame is swapped on the GUI thread, runs beside it.
class DrawThread {
 public:
  struct Work {
    std::function<void()> begin;  // takes the context (the caller waits)
    std::function<void()> draw;   // draws (the caller goes on)
    std::function<void()> end;    // gives the context back (the caller waits, in release)
  };
  // Kept for the life of the process; nullptr when the GL cannot draw on other threads.
  static DrawThread* get() {
    static DrawThread* t = QOpenGLContext::supportsThreadedOpenGL() ? new DrawThread : nullptr;
    return t;
  }
  QThread* thread() const { return thread_; }
  // True while work is being drawn; work drawn and not released yet does not count.
  bool drawing() {
    std::lock_guard<std::mutex> lock(m_);
    return state_ == State::Beginning || state_ == State::Drawing;
  }
  // Returns once no work is being drawn: the work handed over (if any) is drawn.
  void wait_drawn() {
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return state_ != State::Beginning && state_ != State::Drawing; });
  }
  // Hands over work while the thread holds none; returns once its `begin` has run.
  void start(Work work) {
    std::unique_lock<std::mutex> lock(m_);
    work_ = std::move(work);
    state_ = State::Beginning;
    wake_.notify_all();
    done_.wait(lock, [&] { return state_ != State::Beginning; });
  }
  // Returns when the work handed over is drawn and its `end` has run.
  void release() {
    std::unique_lock<std::mutex> lock(m_);
    if (state_ == State::Idle) return;
    release_ = true;
    wake_.notify_all();
    done_.wait(lock, [&] { return state_ == State::Idle; });
  }

 private:
  enum class State { Idle, Beginning, Drawing, Drawn };
  DrawThread() : thread_(QThread::create([this] { serve(); })) { thread_->start(); }
  void serve() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      wake_.wait(lock, [&] { return state_ == State::Beginning; });
      const Work work = std::move(work_);
      step(lock, work.begin, State::Drawing);
      step(lock, work.draw, State::Drawn);
      wake_.wait(lock, [&] { return release_; });
      release_ = false;
      step(lock, work.end, State::Idle);
    }
  }
  void step(std::unique_lock<std::mutex>& lock, const std::function<void()>& fn, State next) {
    lock.unlock();
    fn();
    lock.lock();
    state_ = next;
    done_.notify_all();
  }
  std::mutex m_;
  std::condition_variable wake_, done_;
  Work work_;
  State state_ = State::Idle;
  bool release_ = false;
  QThread* thread_;
};

bool& thread_drawing() {
  static bool on = true;
  return on;
}

}  // namespace

// The software GL is not safe with two contexts drawing at once on two threads (lines drawn
// on both crashed it): the GUI thread takes a context only once the drawing thread has drawn
// the work it holds. The drawing thread starts work only from the GUI thread, after it gave
// its context back, so that no GL call of one thread ever runs beside one of the other.
bool make_current_on_gui(QOpenGLContext& context, QSurface* surface) {
  if (DrawThread* t = DrawThread::get()) t->wait_drawn();
  return context.makeCurrent(surface);
}

namespace {

// --- shaders -----------------------------------------------------------------------------------

// Faces, lines and decorations: kept minimal, the vertex stage dominates in software GL. Lit
// faces come with their colours lit on the processor (light_vertices): the software GL shades
// vertices on one thread, and a lighting shader made it several times slower.
const char* kPlainVertex = R"(#version 120
attribute vec3 a_pos;
attribute vec4 a_color;
attribute vec2 a_uv;
uniform mat4 u_clip;
uniform float u_bias;
varying vec4 v_color;
varying vec2 v_uv;
varying vec3 v_data;
void main() {
  gl_Position = u_clip * vec4(a_pos, 1.0);
  gl_Position.z += u_bias * gl_Position.w;
  v_data = a_pos;
  v_uv = a_uv;
  v_color = a_color;
}
)";

// Faces that need neither a texture nor the clip box test (they lie inside the box) and have no
// corner of alpha 0: at most one varying, and a fragment stage without discard, which lets the
// software GL test depths early. The colours are interpolated as in the full shader
// (VERTEX_COLOURS, the lean shader); faces of one colour (a model in the plan, a shadow) take it
// as a uniform (the solid shader), so the software GL has no attribute to fetch and nothing to
// set up or interpolate per triangle but the depth.
const char* kLeanVertexBody = R"(
attribute vec3 a_pos;
uniform mat4 u_clip;
uniform float u_bias;
#ifdef VERTEX_COLOURS
attribute vec4 a_color;
varying vec4 v_color;
#endif
void main() {
  gl_Position = u_clip * vec4(a_pos, 1.0);
  gl_Position.z += u_bias * gl_Position.w;
#ifdef VERTEX_COLOURS
  v_color = a_color;
#endif
}
)";

const char* kSolidFragment = R"(#version 120
uniform vec4 u_color;
void main() {
  gl_FragColor = u_color;
}
)";

const char* kLeanFragment = R"(#version 120
varying vec4 v_color;
void main() {
  gl_FragColor = v_color;
}
)";

// The depth of an edge set back (the colour is not written): its slope times `u_slopes`, plus
// `u_steps`, at most `u_most` (window depths).
const char* kSetBackFragment = R"(#version 120
uniform float u_slopes;
uniform float u_steps;
uniform float u_most;
void main() {
  gl_FragColor = vec4(0.0);
  gl_FragDepth = gl_FragCoord.z + min(u_slopes * fwidth(gl_FragCoord.z) + u_steps, u_most);
}
)";

const char* kFaceFragment = R"(#version 120
varying vec4 v_color;
varying vec2 v_uv;
varying vec3 v_data;
uniform bool u_textured;
uniform sampler2D u_tex;
uniform bool u_clip_box;
uniform vec3 u_lo;
uniform vec3 u_hi;
void main() {
  if (u_clip_box && (any(lessThan(v_data, u_lo)) || any(greaterThan(v_data, u_hi)))) discard;
  vec4 c = v_color;
  if (u_textured) c *= texture2D(u_tex, v_uv);
  if (c.a <= 0.0) discard;
  gl_FragColor = c;
}
)";

const char* kMarkVertex = R"(#version 120
attribute vec3 a_pos;
attribute vec4 a_edge;
attribute vec4 a_face;
uniform mat4 u_clip;
uniform float u_size;
varying vec4 v_edge;
varying vec4 v_face;
varying vec3 v_data;
void main() {
  gl_Position = u_clip * vec4(a_pos, 1.0);
  gl_PointSize = u_size;
  v_edge = a_edge;
  v_face = a_face;
  v_data = a_pos;
}
)";

// Marker shapes drawn in point sprites: 1 circle, 2 square, 3 dot, 4 plus, 5 cross.
const char* kMarkFragment = R"(#version 120
varying vec4 v_edge;
varying vec4 v_face;
varying vec3 v_data;
uniform int u_shape;
uniform float u_size;
uniform float u_width;
uniform bool u_clip_box;
uniform vec3 u_lo;
uniform vec3 u_hi;
void main() {
  if (u_clip_box && (any(lessThan(v_data, u_lo)) || any(greaterThan(v_data, u_hi)))) discard;
  vec2 q = (gl_PointCoord - vec2(0.5)) * u_size;
  float r = u_size * 0.5;
  vec4 c = vec4(0.0);
  if (u_shape == 1 || u_shape == 3) {
    float d = length(q);
    if (d > r) discard;
    c = (u_shape == 3 || d > r - u_width) ? v_edge : v_face;
  } else if (u_shape == 2) {
    float d = max(abs(q.x), abs(q.y));
    c = d > r - u_width ? v_edge : v_face;
  } else if (u_shape == 4) {
    if (abs(q.x) < u_width * 0.5 || abs(q.y) < u_width * 0.5) c = v_edge;
  } else {
    if (abs(abs(q.x) - abs(q.y)) < u_width * 0.75) c = v_edge;
  }
  if (c.a <= 0.0) discard;
  gl_FragColor = c;
}
)";

QColor color_of(const rt::Value& v, QColor fallback = {}) {
  const QColor c = qcolor(v);
  return c.isValid() ? c : fallback;
}

double pixels_per_point() { return hg::get_double(hg::kRoot, "ScreenPixelsPerInch") / 72.0; }

// Tick values of one axis: the axes' own or nice ones when automatic.
std::vector<double> ticks_of(hg::Handle ax, char axis, const std::array<double, 2>& lim,
                             double length_px) {
  const std::string a(1, axis);
  std::vector<double> out;
  if (hg::get_string(ax, a + "TickMode") == "manual") {
    for (double t : hg::get(ax, a + "Tick").to_doubles())
      if (t >= lim[0] - 1e-9 * (lim[1] - lim[0]) && t <= lim[1] + 1e-9 * (lim[1] - lim[0]))
        out.push_back(t);
    return out;
  }
  const int count = std::clamp(static_cast<int>(length_px / 60), 3, 11);
  return nice_ticks(lim[0], lim[1], count);
}

std::vector<std::string> tick_labels(hg::Handle ax, char axis, const std::vector<double>& ticks) {
  const std::string a(1, axis);
  std::vector<std::string> out;
  if (hg::get_string(ax, a + "TickLabelMode") == "manual") {
    const std::vector<std::string> given = lines_of(hg::get(ax, a + "TickLabel"), true);
    if (given.empty() || (given.size() == 1 && given[0].empty())) return std::vector<std::string>(ticks.size());
    for (std::size_t k = 0; k < ticks.size(); ++k) out.push_back(given[k % given.size()]);
    return out;
  }
  for (double t : ticks) out.push_back(utf8(QString::number(t, 'g', 5)));
  return out;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t k = 0; k < lines.size(); ++k) s += (k ? "\n" : "") + lines[k];
  return s;
}

// How far back the depth of the pixels an item's edges take is set once they are drawn, when
// the edges only fill out the faces (`edges_as_faces`). Lines get no polygon offset, as faces
// do: the edges and another object's line drawn later along them, each a chain of straight
// pieces between points of its own, would meet at nearly the same depths and either could
// show. Set back, as a polygon offset sets faces back, by their slope (four pixels' worth, as
// far as such chains part) and a few steps of a 24-bit depth buffer, the edges let the line show
// as the faces alone would; at most by a share of the item's own span of depths, so that what
// lies behind the item stays hidden along its edges.
constexpr float kEdgesAsFacesSlopes = 4.f;
constexpr float kEdgesAsFacesSteps = 4.f / 16777216.f;
constexpr float kEdgesAsFacesBack = 1.f / 64;

// The z range of an item in a 2-D view, widened by how far back its depths may be set.
std::pair<double, double> z_range(const DrawItem& it) {
  const double lo = it.bounds.lo.z, hi = it.bounds.hi.z;
  const double back = it.edges_as_faces ? kEdgesAsFacesBack * (hi - lo) : 0;
  return {lo - back, hi + back};
}

// True when two opaque items can never give the same pixel the same depth, so that the order
// in which they are drawn does not matter: in a 2-D view (depth is z) their z ranges are
// apart; in 3-D their boxes are apart along some axis, and neither draws lines or markers,
// whose width on screen reaches beyond their data. A depth bias may bring anything level.
bool apart_in_depth(const DrawItem& a, const DrawItem& b, bool is_2d) {
  if (a.offset_bias != 0 || b.offset_bias != 0 || a.bounds.empty() || b.bounds.empty())
    return false;
  using Range = std::pair<double, double>;
  auto apart = [](Range p, Range q) {
    const double span = std::max(p.second, q.second) - std::min(p.first, q.first);
    return std::max(p.first, q.first) - std::min(p.second, q.second) > 1e-6 * span;
  };
  if (is_2d) return apart(z_range(a), z_range(b));
  if (!a.seg_xyz.empty() || !a.mark_xyz.empty() || !b.seg_xyz.empty() || !b.mark_xyz.empty())
    return false;
  auto gap = [&](int k) {
    return apart({a.bounds.lo[k], a.bounds.hi[k]}, {b.bounds.lo[k], b.bounds.hi[k]});
  };
  return gap(0) || gap(1) || gap(2);
}

// The items drawn live so far, as the test of the next unchanged item needs them: one that
// meets everything (a depth bias, no bounds, lines or markers in 3-D) settles it at once, and
// the others count once per depth range (z in 2-D, the box in 3-D), which many share: a
// plan's thousands of control points stand at one level.
class LiveDepths {
 public:
  explicit LiveDepths(bool is_2d) : is_2d_(is_2d) {}
  void add(const DrawItem& it) {
    if (meets_all(it)) {
      blocked_ = true;
      return;
    }
    if (seen_.insert(key(it)).second) ranges_.push_back(&it);
  }
  bool apart(const DrawItem& it) const {
    return !blocked_ && std::all_of(ranges_.begin(), ranges_.end(), [&](const DrawItem* l) {
      return apart_in_depth(it, *l, is_2d_);
    });
  }

 private:
  using Key = std::array<double, 6>;
  bool meets_all(const DrawItem& it) const {
    return it.offset_bias != 0 || it.bounds.empty() ||
           (!is_2d_ && (!it.seg_xyz.empty() || !it.mark_xyz.empty()));
  }
  Key key(const DrawItem& it) const {
    const hg::Vec3 &lo = it.bounds.lo, &hi = it.bounds.hi;
    const auto [zlo, zhi] = z_range(it);
    return is_2d_ ? Key{0, 0, zlo, 0, 0, zhi} : Key{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
  }
  bool is_2d_;
  bool blocked_ = false;
  std::set<Key> seen_;
  std::vector<const DrawItem*> ranges_;
};

// One place among coplanar surfaces, in normalized depth: sixteen steps of a 24-bit depth
// buffer (four left stripes of a few pixels in a slanted view).
constexpr float kCoplanarStep = 16.f * 2.f / 16777216.f;

// Whether some triangle of a solid item lies in the plane (unit normal, offset) within tol.
bool has_face_in(const DrawItem& solid, const std::array<double, 4>& plane, double tol) {
  const bool indexed = !solid.tri_index.empty();
  const std::size_t corners = indexed ? solid.tri_index.size() : solid.tri_xyz.size() / 3;
  auto off = [&](std::size_t k) {
    const float* v = &solid.tri_xyz[3 * std::size_t{indexed ? solid.tri_index[k]
                                                            : static_cast<std::uint32_t>(k)}];
    return std::abs(plane[0] * v[0] + plane[1] * v[1] + plane[2] * v[2] - plane[3]);
  };
  for (std::size_t t = 0; t + 2 < corners; t += 3)
    if (off(t) <= tol && off(t + 1) <= tol && off(t + 2) <= tol) return true;
  return false;
}

// Whether a flat item lies on a face of a solid one (a measuring mesh on a wall of a prism):
// the solid's face then takes the first place in the plane.
bool on_a_solid_face(const DrawItem& flat, const std::vector<const DrawItem*>& items, double tol) {
  for (const DrawItem* it : items) {
    if (it == &flat || it->planar || !it->visible || it->tri_xyz.empty() || it->bounds.empty())
      continue;
    bool apart = false;
    for (int a = 0; a < 3; ++a)
      apart = apart || it->bounds.lo[a] > flat.bounds.hi[a] + tol ||
              flat.bounds.lo[a] > it->bounds.hi[a] + tol;
    if (!apart && has_face_in(*it, flat.plane, tol)) return true;
  }
  return false;
}

// Surfaces in one plane meet at the same depths, where rounding would let either show in
// stripes: each is given its place among the earlier ones in its plane, and the later ones
// are pulled towards the eye by that many steps, so that they cover the earlier ones. A face
// of a solid item in that plane comes first, whatever the order: what lies on a solid's face
// covers it. Planes count as one within a millionth of the limits' extent.
class CoplanarRanks {
 public:
  // The place of `it` (0: first in its plane, or in none).
  int of(const DrawItem* it) const {
    const auto p = std::lower_bound(placed_.begin(), placed_.end(), std::pair{it, 0});
    return p != placed_.end() && p->first == it ? p->second : 0;
  }

 private:
  friend CoplanarRanks coplanar_ranks(const std::vector<const DrawItem*>&, const hg::Vec3&,
                                      const hg::Vec3&);
  std::vector<std::pair<const DrawItem*, int>> placed_;  // by item, those not first
};

CoplanarRanks coplanar_ranks(const std::vector<const DrawItem*>& items, const hg::Vec3& lo,
                             const hg::Vec3& hi) {
  CoplanarRanks rank;
  const hg::Vec3 span = hi - lo;
  const double step = std::max(1e-6 * std::sqrt(dot(span, span)), 1e-12);
  std::map<std::array<long long, 4>, int> seen;
  for (const DrawItem* it : items) {
    if (!it->planar || !it->visible || it->tri_xyz.empty()) continue;
    const std::array<long long, 4> key = {std::llround(it->plane[0] * 1e4), std::llround(it->plane[1] * 1e4),
                                          std::llround(it->plane[2] * 1e4), std::llround(it->plane[3] / step)};
    auto [place, first] = seen.try_emplace(key, 0);
    if (first && !it->bounds.empty() && on_a_solid_face(*it, items, step)) place->second = 1;
    const int r = place->second++;
    if (r > 0) rank.placed_.emplace_back(it, r);
  }
  std::sort(rank.placed_.begin(), rank.placed_.end());
  return rank;
}

// Triangles of an object taken together when parts of it are left out of a frame: few enough
// pieces to test each frame, large enough for the GL to draw them in few calls.
constexpr std::size_t kPieceTriangles = 1024;

using Box = std::array<float, 6>;  // lo x y z, hi x y z

// Boxes of an item's triangles, kPieceTriangles at a time in drawing order.
std::vector<Box> piece_boxes(const DrawItem& it) {
  const bool indexed = !it.tri_index.empty();
  const std::size_t corners = indexed ? it.tri_index.size() : it.tri_xyz.size() / 3;
  std::vector<Box> boxes;
  boxes.reserve(corners / (3 * kPieceTriangles) + 1);
  for (std::size_t at = 0; at < corners; at += 3 * kPieceTriangles) {
    const float inf = std::numeric_limits<float>::infinity();
    Box b{inf, inf, inf, -inf, -inf, -inf};
    for (std::size_t k = at, end = std::min(corners, at + 3 * kPieceTriangles); k < end; ++k) {
      const float* v = &it.tri_xyz[3 * std::size_t{indexed ? it.tri_index[k] : static_cast<std::uint32_t>(k)}];
      for (int a = 0; a < 3; ++a) b[a] = std::min(b[a], v[a]), b[3 + a] = std::max(b[3 + a], v[a]);
    }
    boxes.push_back(b);
  }
  return boxes;
}

// Where a box lies in the frame under the clip matrix: wholly within it, wholly beyond one of
// its sides or behind the eye (nothing in it can give a pixel), or across (also when only some
// corners are in front of the eye). Depth does not count: depths beyond the limits are clamped,
// not clipped.
enum class Sight : std::uint8_t { Within, Beyond, Across };
// Corner `i` of box `b` under the clip matrix (bits 0, 1, 2 of `i`: its x, y, z at the high end).
QVector4D clip_corner(const QMatrix4x4& m, const Box& b, int i) {
  return m.map(QVector4D(b[i & 1 ? 3 : 0], b[i & 2 ? 4 : 1], b[i & 4 ? 5 : 2], 1.f));
}

Sight sight_of(const QMatrix4x4& m, const Box& b) {
  int beyond[5] = {0, 0, 0, 0, 0};
  bool within = true;
  for (int i = 0; i < 8; ++i) {
    const QVector4D c = clip_corner(m, b, i);
    const float w = c.w();
    if (!(w > 0)) {
      beyond[4] += w < 0;
      within = false;
      continue;
    }
    // A margin for the GL's own rounding of the same products.
    const float lo = -w * (1 + 1e-4f), hi = w * (1 + 1e-4f);
    beyond[0] += c.x() < lo, beyond[1] += c.x() > hi, beyond[2] += c.y() < lo, beyond[3] += c.y() > hi;
    within = within && c.x() >= -w && c.x() <= w && c.y() >= -w && c.y() <= w;
  }
  if (beyond[4] == 8) return Sight::Beyond;
  if (beyond[4] == 0 && std::any_of(beyond, beyond + 4, [](int n) { return n == 8; })) return Sight::Beyond;
  return within ? Sight::Within : Sight::Across;
}

// The span of normalized depths a box takes under the clip matrix (its corners in front of the
// eye).
float depth_span(const QMatrix4x4& m, const hg::Bounds& bounds) {
  if (bounds.empty()) return 0;
  const Box b{float(bounds.lo.x), float(bounds.lo.y), float(bounds.lo.z),
              float(bounds.hi.x), float(bounds.hi.y), float(bounds.hi.z)};
  float lo = 1, hi = -1;
  for (int i = 0; i < 8; ++i) {
    const QVector4D c = clip_corner(m, b, i);
    if (!(c.w() > 0)) continue;
    lo = std::min(lo, std::clamp(c.z() / c.w(), -1.f, 1.f));
    hi = std::max(hi, std::clamp(c.z() / c.w(), -1.f, 1.f));
  }
  return std::max(0.f, hi - lo);
}

// The runs (first corner, corners) of an item's triangles to draw under the clip matrix: all of
// them, or for a large item partly out of the frame (a view zoomed in on a town) the pieces that
// reach into the frame, in their order; the others give no pixel. `pieces` holds the pieces'
// boxes, made when first needed.
std::vector<std::pair<std::size_t, std::size_t>> runs_in_sight(const QMatrix4x4& m, const DrawItem& it,
                                                               std::vector<Box>& pieces) {
  const std::size_t corners = it.tri_index.empty() ? it.tri_xyz.size() / 3 : it.tri_index.size();
  const hg::Bounds& ib = it.bounds;
  const bool within = !ib.empty() && sight_of(m, {float(ib.lo.x), float(ib.lo.y), float(ib.lo.z), float(ib.hi.x),
                                                  float(ib.hi.y), float(ib.hi.z)}) == Sight::Within;
  if (corners <= 3 * kPieceTriangles || within) return {{0, corners}};
  if (pieces.empty()) pieces = piece_boxes(it);
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    if (sight_of(m, pieces[p]) == Sight::Beyond) continue;
    const std::size_t first = p * 3 * kPieceTriangles, n = std::min(corners - first, 3 * kPieceTriangles);
    if (!runs.empty() && runs.back().first + runs.back().second == first)
      runs.back().second += n;
    else
      runs.emplace_back(first, n);
  }
  return runs;
}

// The box of every vertex an item draws (triangles, lines, markers): inverted when it draws
// none, without bounds when some coordinate is not a finite number.
Box vertex_box(const DrawItem& it) {
  const float inf = std::numeric_limits<float>::infinity();
  Box b{inf, inf, inf, -inf, -inf, -inf};
  for (const std::vector<float>* xyz : {&it.tri_xyz, &it.seg_xyz, &it.mark_xyz})
    for (std::size_t k = 0; k + 2 < xyz->size(); k += 3)
      for (std::size_t a = 0; a < 3; ++a) {
        const float v = (*xyz)[k + a];
        if (!std::isfinite(v)) return {-inf, -inf, -inf, inf, inf, inf};
        b[a] = std::min(b[a], v), b[3 + a] = std::max(b[3 + a], v);
      }
  return b;
}

// The pixels of a frame `width` x `height` (counted from its lower left, as the GL counts them)
// that vertices in box `b` may colour under the clip matrix, their lines and markers reaching
// `reach` pixels beyond them: the whole frame when a corner of the box lies behind the eye or
// has no place on screen. Two pixels more each way cover the GL's own rounding.
QRect pixels_in_reach(const QMatrix4x4& m, const Box& b, double reach, int width, int height) {
  const QRect frame(0, 0, width, height);
  if (b[0] > b[3] || b[1] > b[4] || b[2] > b[5]) return {};
  double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  double hi[2] = {-lo[0], -lo[1]};
  for (int i = 0; i < 8; ++i) {
    const QVector4D c = clip_corner(m, b, i);
    const double px[2] = {(double(c.x()) / c.w() + 1) * 0.5 * width,
                          (double(c.y()) / c.w() + 1) * 0.5 * height};
    if (!(c.w() > 0) || !std::isfinite(px[0]) || !std::isfinite(px[1])) return frame;
    for (int a = 0; a < 2; ++a) lo[a] = std::min(lo[a], px[a]), hi[a] = std::max(hi[a], px[a]);
  }
  const double pad = std::ceil(std::max(reach, 1.0)) + 2;
  auto at = [&](double v, int size) { return static_cast<int>(std::clamp(v, -1.0, size + 1.0)); };
  const QRect r(QPoint(at(std::floor(lo[0] - pad), width), at(std::floor(lo[1] - pad), height)),
                QPoint(at(std::ceil(hi[0] + pad), width), at(std::ceil(hi[1] + pad), height)));
  return r & frame;
}

struct Deco {
  std::vector<float> xyz;
  std::vector<Rgba> rgba;
  void segment(const hg::Vec3& a, const hg::Vec3& b, const QColor& c) {
    for (const hg::Vec3& p : {a, b}) {
      xyz.push_back(static_cast<float>(p.x));
      xyz.push_back(static_cast<float>(p.y));
      xyz.push_back(static_cast<float>(p.z));
      rgba.push_back({static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                      static_cast<std::uint8_t>(c.blue()), 255});
    }
  }
};

}  // namespace

// --- GPU state ---------------------------------------------------------------------------------

struct AxesView::Gpu {
  QOpenGLFunctions_2_1* gl = nullptr;
  QOpenGLShaderProgram plain, lean, solid, marks, set_back;
  bool ready = false;
  bool depth_clamp = false;

  struct Buffers {
    std::uint64_t serial = 0, index_serial = 0, rgba_serial = 0, shape_serial = 0;
    GLuint tri_xyz = 0, tri_rgba = 0, tri_uv = 0, tri_index = 0, seg_xyz = 0, seg_rgba = 0,
           mark_xyz = 0, mark_edge = 0, mark_face = 0, tex = 0;
    // Every vertex has the colour `color` (found when the colours were last uploaded).
    bool one_color = false;
    Rgba color{};
    // Lit colours (4 floats a vertex) and the light they were computed for.
    GLuint lit_rgba = 0;
    std::vector<float> lit_key;
    // Boxes of the triangles' pieces (piece_boxes), made when a frame first shows only part of
    // the item.
    std::vector<Box> pieces;
    // The box of every vertex the item draws (vertex_box) and the item it was made for.
    Box extent{};
    std::uint64_t extent_serial = 0;
  };
  std::unordered_map<hg::Handle, Buffers> items;

  // The picture (colours and depths) of the backdrop and of the leading opaque items that
  // stayed the same, kept while nothing it shows changes: during a drag only the items that
  // change are drawn again (a large model under moving shadows, say).
  struct Layer {
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    std::vector<float> key;  // the numbers the picture was drawn from
    std::vector<float> last_key;  // those of the last frame drawn
    // What it holds, in drawing order: the items as built (serial) and placed among the
    // coplanar ones (rank), and the pixels each may have touched.
    struct Held {
      hg::Handle handle = 0;
      std::uint64_t serial = 0;
      int rank = 0;
      bool operator==(const Held&) const = default;
    };
    std::vector<Held> items;
    std::vector<QRect> reach;
    bool broken = false;  // the driver cannot copy depths: drawn in full every time
  } layer;
  // Item serials and lights of the previous frame: what changes from frame to frame stays out
  // of the layer. Items are built with serials that only grow, so that the items of the
  // previous frame that stayed are those of serials up to its newest.
  std::uint64_t last_serial = 0;
  std::vector<float> last_lights;

  // Bytes of the model's arrays sent to buffers and textures so far (lit colours, which a
  // frame's light and eye make, not counted). Frames drawn on the drawing thread count too.
  std::atomic<std::uint64_t> uploaded = 0;
  GLuint upload(const void* data, std::size_t bytes, bool counted = true) {
    if (bytes == 0) return 0;
    if (counted) uploaded += bytes;
    GLuint b = 0;
    gl->glGenBuffers(1, &b);
    gl->glBindBuffer(GL_ARRAY_BUFFER, b);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    return b;
  }
  template <class T>
  GLuint upload(const std::vector<T>& v) {
    return upload(v.data(), v.size() * sizeof(T));
  }
  void release(Buffers& b) {
    for (GLuint* id : {&b.tri_xyz, &b.tri_rgba, &b.tri_uv, &b.tri_index, &b.seg_xyz, &b.seg_rgba,
                       &b.mark_xyz, &b.mark_edge, &b.mark_face, &b.lit_rgba})
      if (*id) gl->glDeleteBuffers(1, id), *id = 0;
    b.lit_key.clear();
    b.pieces.clear();
    if (b.tex) gl->glDeleteTextures(1, &b.tex), b.tex = 0;
  }
  // Writes an array into a buffer: over its contents when the size is the same (an item rebuilt
  // on every step of a drag, such as a shadow), else into a new buffer. `counted`: the array is
  // the model's (lit colours are the frame's).
  template <class T>
  void refill(GLuint& id, const std::vector<T>& v, bool counted = true) {
    const auto bytes = static_cast<GLsizeiptr>(v.size() * sizeof(T));
    if (id) {
      GLint size = -1;
      gl->glBindBuffer(GL_ARRAY_BUFFER, id);
      gl->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
      if (bytes > 0 && size == bytes) {
        if (counted) uploaded += static_cast<std::uint64_t>(bytes);
        gl->glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, v.data());
        return;
      }
      gl->glDeleteBuffers(1, &id);
    }
    id = upload(v.data(), v.size() * sizeof(T), counted);
  }
  // The buffers of an item, uploaded again when the item was rebuilt; its index list and
  // colours only when they changed.
  // Whether every vertex of the colours uploaded has one colour, and which.
  static void note_colours(Buffers& b, const std::vector<Rgba>& rgba) {
    b.one_color = !rgba.empty() &&
                  std::all_of(rgba.begin(), rgba.end(), [&](Rgba c) { return c == rgba[0]; });
    b.color = b.one_color ? rgba[0] : Rgba{};
  }
  Buffers& buffers(const DrawItem& it) {
    Buffers& b = items[it.handle];
    if (b.serial == it.serial) return b;
    if (b.shape_serial == it.shape_serial && b.tri_rgba && b.rgba_serial != it.rgba_serial) {
      // Only the colours changed: they go up again in place, everything else stays but the
      // colours lit from the old ones.
      b.serial = it.serial;
      b.rgba_serial = it.rgba_serial;
      refill(b.tri_rgba, it.tri_rgba);
      note_colours(b, it.tri_rgba);
      b.lit_key.clear();
      if (it.map_texture) {  // a new map, and new places of the values along it
        refill(b.tri_uv, it.tri_uv);
        upload_texture(b, it);
      }
      return b;
    }
    GLuint xyz = std::exchange(b.tri_xyz, 0);
    GLuint index = b.tri_index && b.index_serial == it.index_serial ? std::exchange(b.tri_index, 0) : 0;
    GLuint rgba = b.tri_rgba && b.rgba_serial == it.rgba_serial ? std::exchange(b.tri_rgba, 0) : 0;
    // Lit colours are computed again for the new vertices, into the same buffer (refill).
    GLuint lit = it.lighting != Lighting::None ? std::exchange(b.lit_rgba, 0) : 0;
    release(b);
    b.lit_rgba = lit;
    b.serial = it.serial;
    b.index_serial = it.index_serial;
    b.rgba_serial = it.rgba_serial;
    b.shape_serial = it.shape_serial;
    refill(xyz, it.tri_xyz);
    b.tri_xyz = xyz;
    if (!rgba) {
      b.tri_rgba = upload(it.tri_rgba);
      note_colours(b, it.tri_rgba);
    } else {
      b.tri_rgba = rgba;
    }
    b.tri_uv = upload(it.tri_uv);
    b.tri_index = index ? index : upload(it.tri_index);
    b.seg_xyz = upload(it.seg_xyz);
    b.seg_rgba = upload(it.seg_rgba);
    b.mark_xyz = upload(it.mark_xyz);
    b.mark_edge = upload(it.mark_edge);
    b.mark_face = upload(it.mark_face);
    upload_texture(b, it);
    return b;
  }
  // The item's texture into `b.tex` (made when missing). A colour map is read at its nearest
  // entry, neither blended between entries nor beyond its ends.
  void upload_texture(Buffers& b, const DrawItem& it) {
    if (it.texture.empty()) return;
    if (!b.tex) gl->glGenTextures(1, &b.tex);
    uploaded += it.texture.size() * sizeof(Rgba);
    gl->glBindTexture(GL_TEXTURE_2D, b.tex);
    // Rows of RGBA texels are whole words, so the context's default row alignment (4) holds
    // them. The context keeps its pixel-store state for the texts painted after the frame:
    // Qt's painter uploads its glyphs assuming that default, and any other alignment shears
    // every glyph it caches afterwards.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, it.tex_w, it.tex_h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     it.texture.data());
    // The item's buffers stay until it is built anew, with a texture of its own: a picture goes
    // up once. The draw list is not read while its view's frame is drawn.
    if (!it.map_texture) std::vector<Rgba>().swap(it.texture);
    const bool nearest = it.map_texture || it.type == hg::Type::Image;
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, it.map_texture ? GL_NEAREST : GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // The colours of a lit item under the frame's light, computed again only when the light or
  // the item changed (a pan of an orthographic view keeps them).
  GLuint lit_colors(const DrawItem& it, Buffers& b, const LightFrame& frame, const std::vector<float>& key) {
    if (b.lit_rgba && b.lit_key == key) return b.lit_rgba;
    light_vertices(it, frame, lit_scratch);
    // In place when the vertices are as many: new storage on every step of a large shadow
    // would be faulted in and cleared again each time.
    refill(b.lit_rgba, lit_scratch, false);
    b.lit_key = key;
    return b.lit_rgba;
  }
  std::vector<float> lit_scratch;
  // The markers of a run of marker items drawn in one call, written anew for each run.
  Buffers marks_run;
  template <class T>
  GLuint stream(GLuint& id, const std::vector<T>& v) {
    if (!id) gl->glGenBuffers(1, &id);
    gl->glBindBuffer(GL_ARRAY_BUFFER, id);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(T)), v.data(),
                     GL_STREAM_DRAW);
    return id;
  }

  void attribute(QOpenGLShaderProgram& prog, const char* name, GLuint buffer, int size, GLenum type,
                 bool normalize) {
    const int loc = prog.attributeLocation(name);
    if (loc < 0) return;
    if (!buffer) {
      gl->glDisableVertexAttribArray(static_cast<GLuint>(loc));
      return;
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl->glEnableVertexAttribArray(static_cast<GLuint>(loc));
    gl->glVertexAttribPointer(static_cast<GLuint>(loc), size, type, normalize ? GL_TRUE : GL_FALSE, 0,
                              nullptr);
  }
  void disable_all(QOpenGLShaderProgram& prog) {
    for (const char* n : {"a_pos", "a_color", "a_uv", "a_edge", "a_face"}) {
      const int loc = prog.attributeLocation(n);
      if (loc >= 0) gl->glDisableVertexAttribArray(static_cast<GLuint>(loc));
    }
  }
};

// Everything a frame of the view draws with GL, read from the model beforehand: the drawing
// itself touches only these numbers, the draw list's items and the view's GL state, so that it
// may run on another thread than the one that owns the model.
struct AxesView::Frame {
  int width = 0, height = 0;
  double scale = 1;
  bool on_screen = false;  // the view's own frame (not a picture at another scale)
  bool held = false;       // the backdrop of a held view: no object drawn, their buffers kept
  unsigned target = 0;     // the frame buffer drawn into
  QMatrix4x4 clip;
  hg::Vec3 lo, hi;
  QVector3D lo_pad, hi_pad;
  QColor figc;
  Deco backdrop, grid, lines;
  std::uint16_t grid_dash = 0;
  float line_width = 1;  // of the axis lines
  bool axis_lines = false, is_2d = true, lit = false;
  double ppt = 1;  // pixels per point at the frame's scale
  LightFrame light;
  std::vector<float> light_key, lights;
  std::vector<const DrawItem*> items;
  // Opaque items that stayed the same since the last frame (kept in a picture when that
  // pays), and the others; the vertices of the items that are drawn.
  std::vector<const DrawItem*> layered, live;
  std::size_t layer_vertices = 0, vertices = 0;
  std::size_t layer_work = 0;  // of drawing the layered items, in vertices (kItemWork)
  // Place of an item among the earlier items in its plane (none: 0).
  CoplanarRanks coplanar_rank;
};

// Copying the kept picture costs about as much as drawing some tens of thousands of vertices.
constexpr std::size_t kLayerWorth = 50000;
// An item's draw calls with their state (buffers, shaders, uniforms) cost about as much as
// drawing a hundred vertices: a thousand small objects are worth keeping too.
constexpr std::size_t kItemWork = 100;

// --- the view ----------------------------------------------------------------------------------

// The native window a view draws on. It takes no input: the pointer goes through it to the
// figure's drawing area underneath, as it went through the view before.
class AxesView::Surface : public QWindow {
 public:
  explicit Surface(AxesView& view) : view_(view) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(surface_format());
    setFlag(Qt::WindowTransparentForInput);
  }
  // One posted event per frame asked for: every change until the event loop delivers it is
  // drawn in that one frame.
  void request() {
    if (pending_) return;
    pending_ = true;
    QCoreApplication::postEvent(this, new QEvent(frame_event()));
  }
  bool pending() const { return pending_; }
  static QSurfaceFormat surface_format() {
    QSurfaceFormat f = QSurfaceFormat::defaultFormat();
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(8);
    f.setSwapInterval(0);  // a drag's frame never waits for the screen's refresh
    return f;
  }

 protected:
  void exposeEvent(QExposeEvent*) override {
    if (!isExposed()) return;
    if (view_.hold_frame())
      view_.show_backdrop();
    else
      view_.show_frame();
  }
  bool event(QEvent* e) override {
    // The drawing thread is done with the window before it goes.
    if (e->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
      view_.finish_thread_drawing();
    if (e->type() != frame_event()) return QWindow::event(e);
    pending_ = false;
    if (view_.hold_frame()) {
      AxesView::swap_drawn_frames();  // the other views' frames show without this one
      return true;
    }
    if (isExposed())
      view_.show_frame();
    else
      AxesView::swap_drawn_frames();
    return true;
  }

 private:
  static QEvent::Type frame_event() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  AxesView& view_;
  bool pending_ = false;
};

AxesView::AxesView(hg::Handle axes, QWidget* parent)
    : QWidget(parent), axes_(axes), list_(std::make_unique<DrawList>(axes)),
      gpu_(std::make_unique<Gpu>()) {
  watch_model();
  registry().push_back(this);
  // Pointer input belongs to the figure's drawing area underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The native window covers the widget: nothing to paint under it on screen.
  setAttribute(Qt::WA_OpaquePaintEvent);
  surface_ = new Surface(*this);
  container_ = QWidget::createWindowContainer(surface_, this);
  container_->setAttribute(Qt::WA_TransparentForMouseEvents);
  container_->setFocusPolicy(Qt::NoFocus);
  installEventFilter(this);
  if (parent) {
    parent->installEventFilter(this);
    for (QObject* o : parent->children())
      if (o != this && o->isWidgetType()) o->installEventFilter(this);
  }
  place();
  show();  // a child added to a window already shown stays hidden otherwise
}

AxesView::~AxesView() {
  finish_thread_drawing();
  std::erase(registry(), this);
  if (make_current()) {
    for (auto& [h, b] : gpu_->items) gpu_->release(b);
    gpu_->release(gpu_->marks_run);
    gpu_->layer.fbo.reset();
    gpu_.reset();
    context_->doneCurrent();
  }
  // The window goes before the members it draws from.
  delete container_;
}

DrawList& AxesView::draw_list() { return *list_; }

std::uint64_t AxesView::bytes_uploaded() const { return gpu_ ? gpu_->uploaded.load() : 0; }

AxesView* axes_view(hg::Handle axes) {
  for (AxesView* v : registry())
    if (v->axes() == axes) return v;
  return nullptr;
}

std::vector<AxesView*> axes_views() { return registry(); }

QWidget* create_axes_view(hg::Handle axes, QWidget* parent) { return new AxesView(axes, parent); }

void AxesView::model_changed(hg::Handle h, bool geometry, bool everything) {
  list_stale_ = true;
  if (h != axes_ && hg::ishandle(h) && hg::type_of(h) != "figure") list_->invalidate(h);
  if (everything) list_->invalidate_all();
  if (note_text_room(h) || geometry) place();
  request_frame();
}

namespace {
// Figure pixels (x0, y0, x1, y1 from the lower left) a text of an axes covers as painted;
// nothing when it cannot be placed.
std::optional<std::array<double, 4>> text_figure_rect(hg::Handle t);
}  // namespace

std::optional<std::array<double, 4>> AxesView::text_need(hg::Handle h) const {
  if (hg::get_string(h, "Visible") != "on" || hg::get_string(h, "BeingDeleted") == "on" ||
      hg::get_double(h, "Parent") != axes_)
    return std::nullopt;
  // The axes' own labels have their room already.
  for (const char* label : {"Title", "XLabel", "YLabel", "ZLabel"})
    if (hg::get(axes_, label) == rt::Value(h)) return std::nullopt;
  const auto t = text_figure_rect(h);
  if (!t) return std::nullopt;
  const hg::Rect r = hg::pixel_position(axes_);
  const std::array<double, 4> need = {std::ceil(r[0] - 1 - (*t)[0]), std::ceil(r[1] - 1 - (*t)[1]),
                                      std::ceil((*t)[2] - (r[0] - 1 + r[2])),
                                      std::ceil((*t)[3] - (r[1] - 1 + r[3]))};
  if (*std::max_element(need.begin(), need.end()) <= 0) return std::nullopt;
  return need;
}

bool AxesView::note_text_room(hg::Handle h) {
  if (h == axes_ || !hg::ishandle(h) || hg::type_of(h) != "text") return false;
  const std::array<double, 4> before = text_room();
  if (const auto need = text_need(h))
    text_needs_[h] = *need;
  else
    text_needs_.erase(h);
  return text_room() != before;
}

void AxesView::forget_text(hg::Handle h) {
  if (text_needs_.erase(h)) place();
}

void AxesView::measure_text_room() {
  text_needs_.clear();
  for (hg::Handle h : hg::allchild(axes_))
    if (hg::type_of(h) == "text")
      if (const auto need = text_need(h)) text_needs_[h] = *need;
}

std::array<double, 4> AxesView::text_room() const {
  std::array<double, 4> room{0, 0, 0, 0};
  for (const auto& [h, need] : text_needs_)
    for (int k = 0; k < 4; ++k) room[k] = std::max(room[k], need[k]);
  return room;
}

std::vector<AxesView*> AxesView::neighbours() const {
  std::vector<AxesView*> views;
  if (!hg::ishandle(axes_)) return views;
  const hg::Handle fig = hg::ancestor_figure(axes_);
  for (AxesView* v : registry())
    if (v != this && hg::ishandle(v->axes_) && hg::ancestor_figure(v->axes_) == fig)
      views.push_back(v);
  return views;
}

void AxesView::place_neighbours() const {
  for (AxesView* v : neighbours())
    if (!v->text_needs_.empty()) v->place();
}

void AxesView::request_frame() {
  if (!hold_frame()) surface_->request();
}

bool AxesView::hold_frame() {
  held_ = hg::ishandle(axes_) && hg::drawing_held(hg::ancestor_figure(axes_));
  return held_;
}

void AxesView::resume_drawing() {
  if (std::exchange(held_, false)) request_frame();
}

void AxesView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  container_->setGeometry(rect());
}

QRegion AxesView::uncovered() const {
  QRegion r(rect());
  const QWidget* p = parentWidget();
  if (!p) return r;
  r &= QRect(-pos(), p->size());
  bool above = false;  // children are listed bottom to top
  for (const QObject* o : p->children()) {
    if (o == this) {
      above = true;
      continue;
    }
    const auto* w = qobject_cast<const QWidget*>(o);
    if (above && w && !w->isWindow() && w->isVisibleTo(p)) r -= w->geometry().translated(-pos());
  }
  return r;
}

bool AxesView::update_mask() {
  const QRegion r = uncovered();
  if (mask_set_ && r == mask_) return false;
  mask_set_ = true;
  mask_ = r;
  // An empty mask would mean no mask at all: a view covered everywhere hides its window.
  if (r.isEmpty()) {
    container_->hide();
    return true;
  }
  surface_->setMask(r);
  if (container_->isHidden()) container_->show();
  return true;
}

void AxesView::schedule_mask() {
  if (mask_pending_) return;
  mask_pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        mask_pending_ = false;
        // What the window shows anew is drawn now, not when the window system says so; while
        // the figure's drawing is held, its backdrop.
        if (!update_mask()) return;
        if (!hold_frame()) request_frame();
        else if (surface_->isExposed()) show_backdrop();
      },
      Qt::QueuedConnection);
}

// Siblings that come, go, move or change their stacking change where the view shows.
bool AxesView::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::ChildAdded:
      if (watched == parentWidget()) {
        QObject* child = static_cast<QChildEvent*>(e)->child();
        if (child != this && child->isWidgetType()) child->installEventFilter(this);
      }
      schedule_mask();
      break;
    case QEvent::ChildRemoved:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
      schedule_mask();
      break;
    default: break;
  }
  return false;
}

// On screen the native window shows the view. A picture of the widget (QWidget::grab or
// render into a device of one's own) draws the view's picture instead.
void AxesView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QBackingStore* store = backingStore();
  if (store && p.paintEngine() && p.paintEngine()->paintDevice() == store->paintDevice()) return;
  p.drawImage(QPoint(0, 0), render_image(1.0));
}

bool AxesView::make_current() {
  finish_thread_drawing();
  // A frame waiting for its turn holds items that a picture drawn now may rebuild: it is asked
  // for again instead.
  if (std::exchange(deferred_, nullptr)) {
    drawn_ = false;
    request_frame();
  }
  if (!context_ || !gpu_) return false;
  if (surface_->handle()) return make_current_on_gui(*context_, surface_);
  // The window is gone (its figure's window is being made anew): pictures still draw off screen.
  if (!offscreen_) {
    offscreen_ = std::make_unique<QOffscreenSurface>();
    offscreen_->setFormat(context_->format());
    offscreen_->create();
  }
  return make_current_on_gui(*context_, offscreen_.get());
}

void AxesView::place() {
  if (!hg::ishandle(axes_)) return;
  const hg::Rect r = hg::pixel_position(axes_);
  const hg::Handle fig = hg::ancestor_figure(axes_);
  const hg::Rect f = hg::pixel_position(fig);
  const bool shown = hg::get_string(axes_, "Visible") == "on";
  // Room for the tick labels and the titles around the plot box.
  const QFontMetricsF fm(qfont_of(font_of(axes_)));
  const double line = fm.height();
  auto has_ticks = [&](char a) {
    const std::string s(1, a);
    return hg::get_string(axes_, s + "TickMode") == "auto" || !hg::get(axes_, s + "Tick").isempty();
  };
  auto has_label = [&](const char* name) {
    const rt::Value h = hg::get(axes_, name);
    return h.is_numeric() && h.numel() == 1 && hg::ishandle(h.scalar()) &&
           !hg::get(h.scalar(), "String").isempty();
  };
  double ml = 0, mb = 0, mr = 0, mt = 0;
  if (shown) {
    ml = (has_ticks('y') ? fm.horizontalAdvance("-0.0000") + 8 : 2) + (has_label("YLabel") ? line + 4 : 0);
    mb = (has_ticks('x') ? line + 8 : 2) + (has_label("XLabel") ? line + 4 : 0);
    mr = has_ticks('x') ? fm.horizontalAdvance("0000") : 2;
    mt = (has_label("Title") ? 1.5 * line + 4 : 0) + line / 2;
  }
  // Texts are measured again where the box now stands; their room ends at the other axes.
  const bool moved = r != placed_box_;
  if (moved) placed_box_ = r, measure_text_room();
  std::vector<hg::Rect> others;
  for (const AxesView* v : neighbours()) others.push_back(hg::pixel_position(v->axes_));
  const Room room = room_beside(text_room(), r, others);
  ml = std::max(ml, room[0]), mb = std::max(mb, room[1]);
  mr = std::max(mr, room[2]), mt = std::max(mt, room[3]);
  // Clipped to the figure.
  ml = std::clamp(ml, 0.0, std::max(r[0], 0.0));
  mb = std::clamp(mb, 0.0, std::max(r[1], 0.0));
  mr = std::clamp(mr, 0.0, std::max(f[2] - r[0] - r[2], 0.0));
  mt = std::clamp(mt, 0.0, std::max(f[3] - r[1] - r[3], 0.0));
  margin_[0] = std::round(ml), margin_[1] = std::round(mb), margin_[2] = std::round(mr),
  margin_[3] = std::round(mt);
  // Figure pixels count from 1 at the bottom left, the drawing area's from 0 at the top left:
  // pixel (x, y) is column x - 1, row height - y, as the figure window places controls.
  const double left = std::round(r[0]) - 1 - margin_[0];
  const double top = f[3] - (std::round(r[1]) - 1) - std::round(r[3]) - margin_[3];
  setGeometry(static_cast<int>(left), static_cast<int>(top),
              static_cast<int>(std::round(r[2]) + margin_[0] + margin_[2]),
              static_cast<int>(std::round(r[3]) + margin_[1] + margin_[3]));
  if (moved) place_neighbours();
}

hg::Handle AxesView::pick(double fig_x, double fig_y) {
  return hg::pick(axes_, fig_x, fig_y);
}

bool AxesView::initialize_gl() {
  if (context_) return gpu_->ready;
  keep_freed_memory_for_frames();
  context_ = std::make_unique<QOpenGLContext>();
  context_->setFormat(surface_->requestedFormat());
  Gpu& g = *gpu_;
  if (!context_->create() || !make_current_on_gui(*context_, surface_)) {
    hg::report_error("The axes cannot draw: no OpenGL context.");
    return false;
  }
  g.gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context_.get());
  if (!g.gl) {
    hg::report_error("The axes need OpenGL 2.1.");
    return false;
  }
  g.gl->initializeOpenGLFunctions();
  bool ok = g.plain.addShaderFromSourceCode(QOpenGLShader::Vertex, kPlainVertex) &&
            g.plain.addShaderFromSourceCode(QOpenGLShader::Fragment, kFaceFragment) && g.plain.link();
  const QByteArray lean_vertex = QByteArray("#version 120\n#define VERTEX_COLOURS\n") + kLeanVertexBody;
  const QByteArray solid_vertex = QByteArray("#version 120\n") + kLeanVertexBody;
  ok = ok && g.lean.addShaderFromSourceCode(QOpenGLShader::Vertex, lean_vertex) &&
       g.lean.addShaderFromSourceCode(QOpenGLShader::Fragment, kLeanFragment) && g.lean.link();
  ok = ok && g.solid.addShaderFromSourceCode(QOpenGLShader::Vertex, solid_vertex) &&
       g.solid.addShaderFromSourceCode(QOpenGLShader::Fragment, kSolidFragment) && g.solid.link();
  ok = ok && g.marks.addShaderFromSourceCode(QOpenGLShader::Vertex, kMarkVertex) &&
       g.marks.addShaderFromSourceCode(QOpenGLShader::Fragment, kMarkFragment) && g.marks.link();
  ok = ok && g.set_back.addShaderFromSourceCode(QOpenGLShader::Vertex, solid_vertex) &&
       g.set_back.addShaderFromSourceCode(QOpenGLShader::Fragment, kSetBackFragment) &&
       g.set_back.link();
  if (!ok) {
    hg::report_error(
        "The axes' shaders do not build: " +
        utf8(g.plain.log() + g.lean.log() + g.solid.log() + g.marks.log() + g.set_back.log()));
    return false;
  }
  g.depth_clamp = context_->format().version() >= qMakePair(3, 2) ||
                  context_->hasExtension("GL_ARB_depth_clamp");
  g.ready = true;
  return true;
}

bool AxesView::can_draw() const { return gpu_->ready && hg::ishandle(axes_); }

void AxesView::paint_frame(unsigned target, int width, int height, double dpr) {
  context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, target);
  if (can_draw()) {
    Frame f = prepare_frame(width, height, dpr);
    f.on_screen = true;
    f.target = target;
    draw_frame(f);
  }
  paint_texts(width, height, dpr);
}

void AxesView::paint_texts(int width, int height, double dpr) {
  QOpenGLPaintDevice device(QSize(width, height));
  device.setDevicePixelRatio(dpr);
  QPainter p(&device);
  paint_overlay(p);
}

void AxesView::set_thread_drawing(bool on) { thread_drawing() = on; }

void AxesView::finish_thread_drawing() {
  if (!std::exchange(in_flight_, false)) return;
  DrawThread::get()->release();
}

void AxesView::show_frame() {
  update_mask();
  finish_thread_drawing();
  deferred_.reset();
  if (!initialize_gl() || !make_current_on_gui(*context_, surface_)) return;
  const double dpr = surface_->devicePixelRatio();
  // The model is read here; a drawing thread that is free then draws while this thread goes
  // on. The context goes with the work and comes back at its end.
  std::shared_ptr<Frame> f;
  if (can_draw()) {
    f = std::make_shared<Frame>(prepare_frame(static_cast<int>(std::lround(width() * dpr)),
                                              static_cast<int>(std::lround(height() * dpr)), dpr));
    f->on_screen = true;
    f->target = context_->defaultFramebufferObject();
  }
  // A large frame goes to the thread when there is other work to do meanwhile: the frames of
  // other views still asked for, or a small one waiting. Small frames are drawn here (handing
  // them over costs about as much); while other views wait for their turn, they are drawn last,
  // so that a large one starts on the thread first.
  constexpr std::size_t kThreadWorth = 50000;
  DrawThread* thread = f && thread_drawing() ? DrawThread::get() : nullptr;
  const bool meanwhile =
      any_pending() || std::any_of(registry().begin(), registry().end(),
                                   [](const AxesView* v) { return v->deferred_ != nullptr; });
  on_thread_ = thread && f->vertices >= kThreadWorth && meanwhile && !thread->drawing();
  drawn_ = true;
  if (on_thread_) {
    // A view drawn there before takes its context back first.
    for (AxesView* v : registry()) v->finish_thread_drawing();
    context_->doneCurrent();
    context_->moveToThread(thread->thread());
    in_flight_ = texts_due_ = true;
    auto current = std::make_shared<bool>(false);
    thread->start({[this, current] { *current = context_->makeCurrent(surface_); },
                   [this, f, current] {
                     if (!*current) return;
                     context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, f->target);
                     draw_frame(*f);
                     context_->functions()->glFlush();
                   },
                   [this, current, gui = QThread::currentThread()] {
                     if (*current) context_->doneCurrent();
                     context_->moveToThread(gui);
                   }});
  } else if (thread && f->vertices < kThreadWorth && any_pending()) {
    deferred_ = f;
  } else {
    draw_here(f.get(), dpr);
  }
  swap_drawn_frames();
}

void AxesView::show_backdrop() {
  update_mask();
  // The drawing thread gives every context back: the window system takes one thread at a time.
  for (AxesView* v : registry()) v->finish_thread_drawing();
  if (!initialize_gl() || !make_current_on_gui(*context_, surface_)) return;
  const double dpr = surface_->devicePixelRatio();
  const int w = static_cast<int>(std::lround(width() * dpr));
  const int h = static_cast<int>(std::lround(height() * dpr));
  // The limits and camera of the last frame: those of the model now wait for its objects.
  Frame f;
  if (laid_out_ && hg::ishandle(axes_)) f = frame_of_look(list_->look(), w, h, dpr);
  else f.figc = color_of(hg::get(hg::ancestor_figure(axes_), "Color"), Qt::white);
  f.width = w, f.height = h, f.scale = dpr;
  f.held = true;
  f.axis_lines = false;  // without their tick labels, which read the objects
  f.target = context_->defaultFramebufferObject();
  context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, f.target);
  draw_frame(f);
  context_->swapBuffers(surface_);
}

void AxesView::draw_here(const Frame* f, double dpr) {
  texts_due_ = false;
  const unsigned target = context_->defaultFramebufferObject();
  context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER, target);
  if (f) draw_frame(*f);
  paint_texts(static_cast<int>(std::lround(width() * dpr)),
              static_cast<int>(std::lround(height() * dpr)), dpr);
  context_->functions()->glFlush();  // the rasterizer starts while the next view is drawn
}

bool AxesView::any_pending() {
  return std::any_of(registry().begin(), registry().end(),
                     [](const AxesView* v) { return v->surface_->pending(); });
}

void AxesView::swap_drawn_frames() {
  // The last of the frames asked for shows them all.
  if (any_pending()) return;
  for (AxesView* v : registry()) {
    if (!v->deferred_ || !make_current_on_gui(*v->context_, v->surface_)) continue;
    v->draw_here(v->deferred_.get(), v->surface_->devicePixelRatio());
    v->deferred_.reset();
  }
  // Texts over the frames drawn on the thread: painting reads the model.
  for (AxesView* v : registry()) {
    v->finish_thread_drawing();
    if (!std::exchange(v->texts_due_, false) || !v->drawn_ || !make_current_on_gui(*v->context_, v->surface_))
      continue;
    const double dpr = v->surface_->devicePixelRatio();
    v->context_->functions()->glBindFramebuffer(GL_FRAMEBUFFER,
                                                v->context_->defaultFramebufferObject());
    v->paint_texts(static_cast<int>(std::lround(v->width() * dpr)),
                   static_cast<int>(std::lround(v->height() * dpr)), dpr);
  }
  for (AxesView* v : registry()) {
    if (!std::exchange(v->drawn_, false)) continue;
    if (!v->surface_->isExposed() || !make_current_on_gui(*v->context_, v->surface_)) continue;
    v->context_->swapBuffers(v->surface_);
    ++v->frames_;
  }
}

QImage AxesView::grab_frame() {
  if (!make_current()) return render_image(1.0);
  const double dpr = surface_->devicePixelRatio();
  const int w = std::max(1, static_cast<int>(std::lround(width() * dpr)));
  const int h = std::max(1, static_cast<int>(std::lround(height() * dpr)));
  QOpenGLFramebufferObjectFormat fmt;
  fmt.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
  QOpenGLFramebufferObject fbo(w, h, fmt);
  fbo.bind();
  paint_frame(fbo.handle(), w, h, dpr);
  QImage img = fbo.toImage();
  fbo.release();
  context_->doneCurrent();
  img.setDevicePixelRatio(dpr);
  return img;
}

QImage AxesView::render_image(double scale) {
  const int w = std::max(1, static_cast<int>(std::lround(width() * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(height() * scale)));
  QImage img;
  if (make_current()) {
    QOpenGLFramebufferObjectFormat fmt;
    fmt.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject fbo(w, h, fmt);
    fbo.bind();
    if (can_draw()) {
      Frame f = prepare_frame(w, h, scale);
      f.target = fbo.handle();
      draw_frame(f);
    }
    img = fbo.toImage();
    fbo.release();
    context_->doneCurrent();
  } else {  // never shown: no GL yet, the overlay on the window's colour
    img = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(color_of(hg::get(hg::ancestor_figure(axes_), "Color"), Qt::white));
  }
  img = img.convertToFormat(QImage::Format_RGB32);
  QPainter p(&img);
  p.scale(scale, scale);
  paint_overlay(p);
  return img;
}

AxesView::Frame AxesView::prepare_frame(int width, int height, double scale) {
  // The draw list reads the model again after a change noticed only: a frame the window system
  // alone asks for (a window over the view went away) draws what the last one drew.
  const AxesLook& look = std::exchange(list_stale_, false) ? list_->update() : list_->look();
  Frame f = frame_of_look(look, width, height, scale);
  laid_out_ = true;
  f.items = list_->items();
  f.coplanar_rank = coplanar_ranks(f.items, f.lo, f.hi);

  // Opaque items that draw something, in order. Those that did not change since the last
  // frame go into the layer, unless one drawn live before them could meet them at the same
  // depth: order decides such ties, and the layer is drawn first.
  std::vector<const DrawItem*>& layered = f.layered;
  std::vector<const DrawItem*>& live = f.live;
  Gpu& g = *gpu_;
  const bool lights_moved = f.lights != g.last_lights;
  LiveDepths live_depths(f.is_2d);
  std::vector<bool> in_layer(f.items.size());
  std::uint64_t newest = 0;
  for (std::size_t k = 0; k < f.items.size(); ++k) {
    const DrawItem* it = f.items[k];
    newest = std::max(newest, it->serial);
    if (!it->visible || it->translucent) continue;
    const std::size_t n = it->tri_xyz.size() / 3 + it->seg_xyz.size() / 3 + it->mark_xyz.size() / 3;
    if (n == 0 && it->texture.empty()) continue;
    const bool changed =
        it->serial > g.last_serial || (lights_moved && it->lighting != Lighting::None);
    const bool apart = !changed && live_depths.apart(*it);
    if (apart) {
      layered.push_back(it);
      in_layer[k] = true;
      f.layer_vertices += n;
      f.layer_work += n + kItemWork;
    } else {
      live.push_back(it);
      live_depths.add(*it);
    }
  }
  g.last_serial = std::max(g.last_serial, newest);
  g.last_lights = f.lights;
  // What is drawn besides the kept picture: the work of the frame.
  for (std::size_t k = 0; k < f.items.size(); ++k) {
    const DrawItem* it = f.items[k];
    if (!it->visible || in_layer[k]) continue;
    const std::size_t corners = it->tri_index.empty() ? it->tri_xyz.size() / 3 : it->tri_index.size();
    f.vertices += corners + it->seg_xyz.size() / 3;
  }
  if (f.layer_work < kLayerWorth) f.vertices += f.layer_vertices;
  return f;
}

AxesView::Frame AxesView::frame_of_look(const AxesLook& look, int width, int height, double scale) {
  Frame f;
  f.width = width, f.height = height, f.scale = scale;
  const hg::ViewState& vs = look.view;
  f.figc = color_of(hg::get(hg::ancestor_figure(axes_), "Color"), Qt::white);
  f.is_2d = look.is_2d;
  f.lit = look.lit;

  const int vx = static_cast<int>(std::lround(margin_[0] * scale));
  const int vy = static_cast<int>(std::lround(margin_[1] * scale));
  const int vw = static_cast<int>(std::lround(vs.viewport.w * scale));
  const int vh = static_cast<int>(std::lround(vs.viewport.h * scale));
  // The camera maps the plot box onto [-1 1]; the whole widget is drawn on, so that edges on
  // the box's border and objects that are not clipped show.
  const auto clip = hg::clip_matrix(vs);
  QMatrix4x4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m(r, c) = static_cast<float>(clip[static_cast<std::size_t>(4 * r + c)]);
  QMatrix4x4 to_widget;
  to_widget(0, 0) = static_cast<float>(vw) / static_cast<float>(width);
  to_widget(0, 3) = static_cast<float>(2 * vx + vw) / static_cast<float>(width) - 1.f;
  to_widget(1, 1) = static_cast<float>(vh) / static_cast<float>(height);
  to_widget(1, 3) = static_cast<float>(2 * vy + vh) / static_cast<float>(height) - 1.f;
  f.clip = to_widget * m;

  const hg::Vec3 lo{vs.xlim[0], vs.ylim[0], vs.zlim[0]}, hi{vs.xlim[1], vs.ylim[1], vs.zlim[1]};
  f.lo = lo, f.hi = hi;
  const hg::Vec3 pad = 1e-6 * (hi - lo);
  const hg::Vec3 inv_dar = hg::div({1, 1, 1}, vs.data_aspect_ratio);
  const hg::Vec3 eye = hg::mul(vs.camera_position, inv_dar);
  const hg::Vec3 view_dir = hg::normalized(hg::mul(vs.camera_target - vs.camera_position, inv_dar));
  f.ppt = pixels_per_point() * scale;
  f.lo_pad = QVector3D(float(lo.x - pad.x), float(lo.y - pad.y), float(lo.z - pad.z));
  f.hi_pad = QVector3D(float(hi.x + pad.x), float(hi.y + pad.y), float(hi.z + pad.z));

  LightFrame& frame = f.light;
  frame.scale = {float(inv_dar.x), float(inv_dar.y), float(inv_dar.z)};
  frame.eye = {float(eye.x), float(eye.y), float(eye.z)};
  frame.view_dir = {float(view_dir.x), float(view_dir.y), float(view_dir.z)};
  frame.ortho = vs.projection == hg::Projection::Orthographic;
  frame.ambient = look.ambient_color;
  for (std::size_t i = 0; i < look.lights.size() && i < 8; ++i) {
    const LightSource& l = look.lights[i];
    frame.lights.push_back({{float(l.position.x), float(l.position.y), float(l.position.z), l.local ? 1.f : 0.f},
                            l.color});
  }
  f.light_key = frame.key();
  f.lights = {look.ambient_color[0], look.ambient_color[1], look.ambient_color[2],
              look.lit ? 1.f : 0.f};
  for (const LightSource& l : look.lights)
    f.lights.insert(f.lights.end(), {float(l.position.x), float(l.position.y), float(l.position.z),
                                     l.local ? 1.f : 0.f, l.color[0], l.color[1], l.color[2]});

  // What lies behind the objects: the plot box's back planes in the axes colour, then the
  // grid lines on them.
  const bool shown = hg::get_string(axes_, "Visible") == "on";
  const QColor axc = color_of(hg::get(axes_, "Color"));
  auto corner = [&](int i) {
    return hg::Vec3{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
  };
  auto depth_of = [&](const hg::Vec3& p) {
    const double c[3] = {p.x, p.y, p.z};
    double x = 0, y = 0, d = 0;
    hg::project(clip, vs.viewport, c, x, y, d);
    return d;
  };
  const double centre_depth = depth_of((lo + hi) / 2);
  struct Plane {
    int axis;
    bool high;
  };
  std::vector<Plane> back;
  for (int a = 0; a < 3; ++a)
    for (bool high : {false, true}) {
      hg::Vec3 c = (lo + hi) / 2;
      c[a] = high ? hi[a] : lo[a];
      if (depth_of(c) > centre_depth + 1e-9) back.push_back({a, high});
    }
  if (shown && axc.isValid()) {
    const Rgba c{static_cast<std::uint8_t>(axc.red()), static_cast<std::uint8_t>(axc.green()),
                 static_cast<std::uint8_t>(axc.blue()), 255};
    for (const Plane& pl : back) {
      const int u = (pl.axis + 1) % 3, v = (pl.axis + 2) % 3;
      hg::Vec3 q[4];
      for (int k = 0; k < 4; ++k) {
        q[k][pl.axis] = pl.high ? hi[pl.axis] : lo[pl.axis];
        q[k][u] = (k == 1 || k == 2) ? hi[u] : lo[u];
        q[k][v] = (k >= 2) ? hi[v] : lo[v];
      }
      for (int k : {0, 1, 2, 0, 2, 3}) {
        f.backdrop.xyz.insert(f.backdrop.xyz.end(), {float(q[k].x), float(q[k].y), float(q[k].z)});
        f.backdrop.rgba.push_back(c);
      }
    }
  }

  const char axes_letters[3] = {'x', 'y', 'z'};
  std::vector<double> ticks[3];
  const std::array<double, 2> lims[3] = {vs.xlim, vs.ylim, vs.zlim};
  for (int a = 0; a < 3; ++a)
    ticks[a] = ticks_of(axes_, axes_letters[a], lims[a], std::max(vs.viewport.w, vs.viewport.h));
  if (shown) {
    for (int a = 0; a < 3; ++a) {
      const std::string s(1, static_cast<char>('X' + a));
      if (hg::get_string(axes_, s + "Grid") != "on") continue;
      const QColor gc = color_of(hg::get(axes_, s + "Color"), Qt::black);
      for (const Plane& pl : back) {
        if (pl.axis == a) continue;
        const int other = 3 - a - pl.axis;
        for (double t : ticks[a]) {
          hg::Vec3 p1, p2;
          p1[a] = p2[a] = t;
          p1[pl.axis] = p2[pl.axis] = pl.high ? hi[pl.axis] : lo[pl.axis];
          p1[other] = lo[other], p2[other] = hi[other];
          f.grid.segment(p1, p2, gc);
        }
      }
    }
    f.grid_dash = dash_pattern(hg::get_string(axes_, "GridLineStyle"));
  }

  // Axis lines, box and ticks, drawn over the objects.
  for (auto& base : axis_base_) base = {lo.x, lo.y, lo.z};
  f.axis_lines = shown;
  if (shown) {
    Deco& lines = f.lines;
    const QColor col[3] = {color_of(hg::get(axes_, "XColor"), Qt::black),
                           color_of(hg::get(axes_, "YColor"), Qt::black),
                           color_of(hg::get(axes_, "ZColor"), Qt::black)};
    const bool box = hg::get_string(axes_, "Box") == "on";
    const bool in = hg::get_string(axes_, "TickDir") == "in";
    const rt::Value tl = hg::get(axes_, "TickLength");
    const double tick_len = (tl.numel() >= 2 ? tl[look.is_2d ? 0 : 1] : 0.01) *
                            std::max(vs.viewport.w, vs.viewport.h);
    for (int a = 0; a < 3; ++a) {
      if (look.is_2d && a == 2) continue;
      const std::vector<std::array<int, 2>> edges = [&] {
        std::vector<std::array<int, 2>> e;
        for (int i = 0; i < 8; ++i)
          if (!(i & (1 << a))) e.push_back({i, i | (1 << a)});
        return e;
      }();
      // Box: every edge of the plot rectangle (2-D views).
      if (box && look.is_2d)
        for (const auto& e : edges)
          if (corner(e[0]).z == lo.z) lines.segment(corner(e[0]), corner(e[1]), col[a]);
      // The edge carrying the axis and its ticks: in 2-D where XAxisLocation/YAxisLocation
      // put it; in 3-D the lowest on screen at the bottom of the box (x, y), the leftmost (z).
      int best = -1;
      double best_key = 0;
      for (std::size_t k = 0; k < edges.size(); ++k) {
        const hg::Vec3 p = corner(edges[k][0]), q = corner(edges[k][1]);
        const hg::Vec3 mid = (p + q) / 2;
        if (look.is_2d && mid.z != lo.z) continue;
        const hg::Vec3 px = hg::data_to_pixel(vs, mid);
        double key = a == 2 ? px.x : px.y;
        if (look.is_2d) {
          const std::string loc = hg::get_string(axes_, a == 0 ? "XAxisLocation" : "YAxisLocation");
          const int other = a == 0 ? 1 : 0;
          const bool want_high = loc == "top" || loc == "right";
          key = (mid[other] == (want_high ? hi[other] : lo[other])) ? 0 : 1;
        } else if (mid.z != lo.z && a != 2) {
          continue;
        }
        if (best < 0 || key < best_key) best = static_cast<int>(k), best_key = key;
      }
      if (best < 0) continue;
      const hg::Vec3 p = corner(edges[static_cast<std::size_t>(best)][0]);
      const hg::Vec3 q = corner(edges[static_cast<std::size_t>(best)][1]);
      lines.segment(p, q, col[a]);
      axis_base_[a] = {p.x, p.y, p.z};
      // Ticks: along the plot box towards its inside (or outside), in pixels.
      const hg::Vec3 centre = (lo + hi) / 2;
      for (double t : ticks[a]) {
        hg::Vec3 base = p;
        base[a] = t;
        {
          const int o = a == 0 ? 1 : 0;  // x ticks run along y, the others along x
          hg::Vec3 towards = base;
          towards[o] = centre[o];
          const hg::Vec3 b0 = hg::data_to_pixel(vs, base), b1 = hg::data_to_pixel(vs, towards);
          const double len = std::hypot(b1.x - b0.x, b1.y - b0.y);
          if (!(len > 0)) continue;
          const double k = tick_len / len * (in ? 1 : -1);
          hg::Vec3 end = base;
          end[o] = base[o] + (centre[o] - base[o]) * k;
          lines.segment(base, end, col[a]);
        }
      }
    }
    f.line_width = static_cast<float>(std::max(1.0, hg::get_double(axes_, "LineWidth") * f.ppt));
  }
  return f;
}

void AxesView::draw_frame(const Frame& f) {
  Gpu& g = *gpu_;
  QOpenGLFunctions_2_1* gl = g.gl;
  const int width = f.width, height = f.height;
  const double scale = f.scale;
  const hg::Vec3& lo = f.lo;
  const hg::Vec3& hi = f.hi;
  const QColor& figc = f.figc;
  const double ppt = f.ppt;
  std::size_t triangles = 0, calls = 0;

  gl->glViewport(0, 0, width, height);
  gl->glDisable(GL_SCISSOR_TEST);
  gl->glEnable(GL_DEPTH_TEST);
  gl->glDepthFunc(GL_LEQUAL);
  if (g.depth_clamp) gl->glEnable(0x864F);  // GL_DEPTH_CLAMP: z outside the limits still draws
  gl->glDisable(GL_CULL_FACE);
  gl->glEnable(GL_BLEND);
  // Colours blend over what lies behind; the picture itself stays opaque, since frames read
  // back are taken as premultiplied colour (a translucent face would wash out).
  gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl->glDisable(GL_LINE_SMOOTH);
  gl->glEnable(0x8642);  // GL_VERTEX_PROGRAM_POINT_SIZE
  gl->glEnable(0x8861);  // GL_POINT_SPRITE

  g.set_back.bind();
  g.set_back.setUniformValue("u_clip", f.clip);
  g.set_back.setUniformValue("u_slopes", kEdgesAsFacesSlopes);
  g.set_back.setUniformValue("u_steps", kEdgesAsFacesSteps);
  for (QOpenGLShaderProgram* prog : {&g.plain, &g.lean, &g.solid, &g.marks}) {
    prog->bind();
    prog->setUniformValue("u_clip", f.clip);
    prog->setUniformValue("u_lo", f.lo_pad);
    prog->setUniformValue("u_hi", f.hi_pad);
    prog->setUniformValue("u_clip_box", false);
  }
  QOpenGLShaderProgram& fp = g.plain;
  fp.bind();
  fp.setUniformValue("u_tex", 0);
  fp.setUniformValue("u_textured", false);
  fp.setUniformValue("u_bias", 0.f);

  auto draw_arrays = [&](const std::vector<float>& xyz, const std::vector<Rgba>& rgba, GLenum mode) {
    if (xyz.empty()) return;
    const int pl = fp.attributeLocation("a_pos"), cl = fp.attributeLocation("a_color");
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    g.disable_all(fp);
    gl->glEnableVertexAttribArray(static_cast<GLuint>(pl));
    gl->glVertexAttribPointer(static_cast<GLuint>(pl), 3, GL_FLOAT, GL_FALSE, 0, xyz.data());
    gl->glEnableVertexAttribArray(static_cast<GLuint>(cl));
    gl->glVertexAttribPointer(static_cast<GLuint>(cl), 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, rgba.data());
    gl->glDrawArrays(mode, 0, static_cast<GLsizei>(xyz.size() / 3));
    g.disable_all(fp);
  };
  // The backdrop: the back planes behind everything, then the grid lines; neither writes depth.
  auto draw_backdrop = [&] {
    gl->glClearColor(static_cast<float>(figc.redF()), static_cast<float>(figc.greenF()),
                     static_cast<float>(figc.blueF()), 1.f);
    gl->glDepthMask(GL_TRUE);
    gl->glClearDepth(1.0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fp.bind();
    fp.setUniformValue("u_clip_box", false);
    gl->glDepthMask(GL_FALSE);
    draw_arrays(f.backdrop.xyz, f.backdrop.rgba, GL_TRIANGLES);
    if (f.grid_dash) {
      gl->glEnable(GL_LINE_STIPPLE);
      gl->glLineStipple(std::max(1, static_cast<int>(std::lround(scale))), f.grid_dash);
      gl->glLineWidth(static_cast<float>(std::max(1.0, scale)));
      draw_arrays(f.grid.xyz, f.grid.rgba, GL_LINES);
      gl->glDisable(GL_LINE_STIPPLE);
    }
    gl->glDepthMask(GL_TRUE);
  };

  // Markers of the look of `it` at `count` points of the buffers given.
  auto draw_marks = [&](const DrawItem& it, GLuint xyz, GLuint edge, GLuint face,
                        std::size_t count) {
    QOpenGLShaderProgram& mp = g.marks;
    mp.bind();
    mp.setUniformValue("u_clip_box", it.clipping);
    double size = it.marker_size * ppt;
    if (it.marker == MarkerShape::Point) size = std::max(2.0 * scale, size / 3);
    mp.setUniformValue("u_size", static_cast<float>(std::max(1.0, size)));
    mp.setUniformValue("u_width", static_cast<float>(std::max(1.0, it.line_width * ppt)));
    mp.setUniformValue("u_shape", static_cast<int>(it.marker));
    g.attribute(mp, "a_pos", xyz, 3, GL_FLOAT, false);
    g.attribute(mp, "a_edge", edge, 4, GL_UNSIGNED_BYTE, true);
    g.attribute(mp, "a_face", face, 4, GL_UNSIGNED_BYTE, true);
    gl->glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(count));
    ++calls;
    g.disable_all(mp);
    fp.bind();
  };
  // The objects: opaque ones first, then the translucent ones over them.
  auto draw_item = [&](const DrawItem& it) {
    Gpu::Buffers& b = g.buffers(it);
    // A later surface in the plane of earlier ones comes that many depth steps nearer, its
    // edges with it.
    const float rank_bias = -kCoplanarStep * static_cast<float>(f.coplanar_rank.of(&it));
    if (b.tri_xyz) {
      const bool lit = f.lit && it.lighting != Lighting::None && !it.tri_normal.empty();
      const bool inside = !it.bounds.empty() && it.bounds.lo.x >= lo.x && it.bounds.lo.y >= lo.y &&
                          it.bounds.lo.z >= lo.z && it.bounds.hi.x <= hi.x && it.bounds.hi.y <= hi.y &&
                          it.bounds.hi.z <= hi.z;
      const bool lean = !b.tex && !it.clear_corners && (!it.clipping || inside);
      const bool solid = lean && !lit && b.one_color;
      QOpenGLShaderProgram& prog = solid ? g.solid : lean ? g.lean : g.plain;
      prog.bind();
      if (!lean) {
        prog.setUniformValue("u_clip_box", it.clipping);
        prog.setUniformValue("u_textured", b.tex != 0 && b.tri_uv != 0);
      }
      if (solid)
        prog.setUniformValue("u_color", QVector4D(float(b.color[0]) / 255.f, float(b.color[1]) / 255.f,
                                                  float(b.color[2]) / 255.f, float(b.color[3]) / 255.f));
      // Opaque faces through the lean shaders cover what lies behind: blending them would
      // read the frame only to keep it unchanged.
      const bool opaque = lean && !it.translucent;
      if (opaque) gl->glDisable(GL_BLEND);
      prog.setUniformValue("u_bias", it.offset_bias + rank_bias);
      if (b.tex) gl->glActiveTexture(GL_TEXTURE0), gl->glBindTexture(GL_TEXTURE_2D, b.tex);
      g.disable_all(prog);
      g.attribute(prog, "a_pos", b.tri_xyz, 3, GL_FLOAT, false);
      if (lit)
        g.attribute(prog, "a_color", g.lit_colors(it, b, f.light, f.light_key), 4, GL_FLOAT, false);
      else
        g.attribute(prog, "a_color", b.tri_rgba, 4, GL_UNSIGNED_BYTE, true);
      g.attribute(prog, "a_uv", b.tri_uv, 2, GL_FLOAT, false);
      // Faces give way to their own edges.
      gl->glEnable(GL_POLYGON_OFFSET_FILL);
      gl->glPolygonOffset(1.f, 1.f);
      if (b.tri_index) gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.tri_index);
      for (const auto& [first, n] : runs_in_sight(f.clip, it, b.pieces)) {
        if (b.tri_index)
          gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n), GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
        else
          gl->glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(n));
        triangles += n / 3;
        ++calls;
      }
      if (b.tri_index) gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
      gl->glDisable(GL_POLYGON_OFFSET_FILL);
      if (opaque) gl->glEnable(GL_BLEND);
      g.disable_all(prog);
      if (!lean) prog.setUniformValue("u_textured", false);
      prog.setUniformValue("u_bias", 0.f);
    }
    fp.bind();
    fp.setUniformValue("u_clip_box", it.clipping);
    if (b.seg_xyz) {
      gl->glLineWidth(static_cast<float>(std::max(1.0, it.line_width * ppt)));
      if (it.dash != 0xFFFF) {
        gl->glEnable(GL_LINE_STIPPLE);
        gl->glLineStipple(std::max(1, static_cast<int>(std::lround(std::max(1.0, it.line_width * ppt)))), it.dash);
      }
      g.attribute(fp, "a_pos", b.seg_xyz, 3, GL_FLOAT, false);
      g.attribute(fp, "a_color", b.seg_rgba, 4, GL_UNSIGNED_BYTE, true);
      fp.setUniformValue("u_bias", rank_bias);
      // Edges that only fill out their faces mark the pixels they take (the item's own picture
      // is as without), then set the depth there back (kEdgesAsFacesBack).
      const bool set_back = it.edges_as_faces && !it.translucent;
      const GLsizei count = static_cast<GLsizei>(it.seg_xyz.size() / 3);
      if (set_back) {
        gl->glEnable(GL_STENCIL_TEST);
        gl->glStencilMask(0xFF);
        gl->glClearStencil(0);
        gl->glClear(GL_STENCIL_BUFFER_BIT);
        gl->glStencilFunc(GL_ALWAYS, 1, 0xFF);
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      }
      gl->glDrawArrays(GL_LINES, 0, count);
      ++calls;
      if (set_back) {
        // The nearest edge at a marked pixel is the one that shows there: the depth is taken
        // as far, then the nearest of the edges set back.
        gl->glStencilFunc(GL_EQUAL, 1, 0xFF);
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl->glDepthFunc(GL_ALWAYS);
        gl->glDepthRange(1.0, 1.0);
        gl->glDrawArrays(GL_LINES, 0, count);
        gl->glDepthRange(0.0, 1.0);
        gl->glDepthFunc(GL_LEQUAL);
        g.disable_all(fp);
        QOpenGLShaderProgram& sb = g.set_back;
        sb.bind();
        sb.setUniformValue("u_bias", rank_bias);
        // Window depths span half the normalized ones.
        sb.setUniformValue("u_most", kEdgesAsFacesBack * depth_span(f.clip, it.bounds) / 2);
        g.attribute(sb, "a_pos", b.seg_xyz, 3, GL_FLOAT, false);
        gl->glDrawArrays(GL_LINES, 0, count);
        g.disable_all(sb);
        fp.bind();
        calls += 2;
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->glDisable(GL_STENCIL_TEST);
      }
      fp.setUniformValue("u_bias", 0.f);
      gl->glDisable(GL_LINE_STIPPLE);
      g.disable_all(fp);
    }
    if (b.mark_xyz && it.marker != MarkerShape::None)
      draw_marks(it, b.mark_xyz, b.mark_edge, b.mark_face, it.mark_xyz.size() / 3);
  };
  // Items that are markers alone, of one look, one after another (the control points of a
  // long outline, one object each) go to the GL in one call: the same points in the same
  // order, so the same picture, without the cost of a call and of buffers per item.
  auto marks_only = [](const DrawItem& it) {
    return it.marker != MarkerShape::None && !it.mark_xyz.empty() && it.tri_xyz.empty() &&
           it.seg_xyz.empty();
  };
  auto same_marks = [](const DrawItem& a, const DrawItem& b) {
    return a.marker == b.marker && a.marker_size == b.marker_size &&
           a.line_width == b.line_width && a.clipping == b.clipping;
  };
  std::vector<float> run_xyz;
  std::vector<Rgba> run_edge, run_face;
  auto draw_items = [&](const std::vector<const DrawItem*>& items) {
    for (std::size_t i = 0; i < items.size();) {
      std::size_t j = i + 1;
      if (marks_only(*items[i]))
        while (j < items.size() && marks_only(*items[j]) && same_marks(*items[i], *items[j])) ++j;
      if (j - i < 2) {
        draw_item(*items[i++]);
        continue;
      }
      run_xyz.clear(), run_edge.clear(), run_face.clear();
      for (; i < j; ++i) {
        const DrawItem& it = *items[i];
        run_xyz.insert(run_xyz.end(), it.mark_xyz.begin(), it.mark_xyz.end());
        run_edge.insert(run_edge.end(), it.mark_edge.begin(), it.mark_edge.end());
        run_face.insert(run_face.end(), it.mark_face.begin(), it.mark_face.end());
      }
      Gpu::Buffers& r = g.marks_run;
      draw_marks(*items[j - 1], g.stream(r.mark_xyz, run_xyz), g.stream(r.mark_edge, run_edge),
                 g.stream(r.mark_face, run_face), run_xyz.size() / 3);
    }
  };
  // The pixels an item may colour in this frame (see pixels_in_reach).
  auto reach_of = [&](const DrawItem& it) {
    Gpu::Buffers& b = g.items[it.handle];
    if (b.extent_serial != it.serial) b.extent = vertex_box(it), b.extent_serial = it.serial;
    double px = 0;
    if (!it.seg_xyz.empty()) px = it.line_width * ppt;
    if (!it.mark_xyz.empty()) px = std::max({px, 2.0 * scale, it.marker_size * ppt});
    return pixels_in_reach(f.clip, b.extent, px, width, height);
  };
  // Where the kept picture differs from one of the items `held` now (f.layered): the pixels in
  // reach of the items that left it, came or changed (their place among coplanar ones
  // included), as rectangles apart from each other; none when those that stayed come in
  // another order. `reach` gets each item's.
  auto changed_pixels = [&](const std::vector<Gpu::Layer::Held>& held,
                            std::vector<QRect>& reach) -> std::optional<std::vector<QRect>> {
    const Gpu::Layer& kept = g.layer;
    std::unordered_map<hg::Handle, std::size_t> before;
    before.reserve(kept.items.size());
    for (std::size_t i = 0; i < kept.items.size(); ++i) before.emplace(kept.items[i].handle, i);
    std::vector<bool> stayed(kept.items.size());
    std::vector<QRect> changed;
    std::size_t next = 0;  // held items that stay come after this place in the kept ones
    reach.assign(held.size(), QRect());
    for (std::size_t k = 0; k < held.size(); ++k) {
      const auto was = before.find(held[k].handle);
      if (was != before.end() && kept.items[was->second] == held[k]) {
        if (was->second < next) return std::nullopt;
        next = was->second + 1;
        stayed[was->second] = true;
        reach[k] = kept.reach[was->second];
      } else {
        reach[k] = reach_of(*f.layered[k]);
        changed.push_back(reach[k]);
      }
    }
    for (std::size_t i = 0; i < kept.items.size(); ++i)
      if (!stayed[i]) changed.push_back(kept.reach[i]);
    std::erase_if(changed, [](const QRect& r) { return r.isEmpty(); });
    // Rectangles that overlap much become one, so that few pixels are drawn twice; past some
    // hundreds the picture is drawn whole anyway.
    if (changed.size() > 256) return changed;
    auto area = [](const QRect& r) { return std::int64_t{r.width()} * r.height(); };
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t a = 0; a < changed.size() && !merged; ++a)
        for (std::size_t b = a + 1; b < changed.size() && !merged; ++b)
          if (area(changed[a] | changed[b]) <= area(changed[a]) + area(changed[b])) {
            changed[a] |= changed[b];
            changed.erase(changed.begin() + static_cast<std::ptrdiff_t>(b));
            merged = true;
          }
    }
    return changed;
  };
  std::vector<const DrawItem*> live = f.live;
  const std::vector<const DrawItem*>& layered = f.layered;
  bool from_layer = false, use_layer = false;
  if (f.on_screen && !g.layer.broken && f.layer_work >= kLayerWorth) {
    std::vector<float> key(f.clip.constData(), f.clip.constData() + 16);
    key.insert(key.end(), {float(width), float(height), float(scale), f.lo_pad.x(), f.lo_pad.y(),
                           f.lo_pad.z(), f.hi_pad.x(), f.hi_pad.y(), f.hi_pad.z(), float(figc.redF()),
                           float(figc.greenF()), float(figc.blueF()), float(f.grid_dash)});
    key.insert(key.end(), f.lights.begin(), f.lights.end());
    for (const Deco* d : {&f.backdrop, &f.grid}) {
      key.insert(key.end(), d->xyz.begin(), d->xyz.end());
      for (const Rgba& c : d->rgba) key.push_back(float(c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24));
    }
    std::vector<Gpu::Layer::Held> held;
    held.reserve(layered.size());
    for (const DrawItem* it : layered) {
      held.push_back({it->handle, it->serial, f.coplanar_rank.of(it)});
    }
    Gpu::Layer& kept = g.layer;
    const bool same_view = kept.fbo && key == kept.key;
    const bool current = same_view && held == kept.items;
    // A picture drawn again pays only when the view stood still since the last frame: during a
    // pan, a zoom or an orbit every frame would draw it anew and copy it as well.
    const bool steady = key == kept.last_key;
    kept.last_key = key;
    // Objects that joined the kept picture after all those it holds (new objects come last)
    // are drawn onto it: the same picture as drawing them all again, for the cost of the new.
    const bool grown = !current && same_view && held.size() > kept.items.size() &&
                       std::equal(kept.items.begin(), kept.items.end(), held.begin());
    if (grown) {
      kept.fbo->bind();
      const std::vector<const DrawItem*> joined(
          layered.begin() + static_cast<std::ptrdiff_t>(kept.items.size()), layered.end());
      draw_items(joined);
      for (const DrawItem* it : joined) kept.reach.push_back(reach_of(*it));
      kept.items = std::move(held);
    } else if (!current && steady) {
      std::vector<QRect> reach;
      const std::optional<std::vector<QRect>> changed =
          same_view ? changed_pixels(held, reach) : std::nullopt;
      std::int64_t area = 0;
      for (const QRect& r : changed ? *changed : std::vector<QRect>{})
        area += std::int64_t{r.width()} * r.height();
      if (changed && changed->size() <= 64 && 2 * area <= std::int64_t{width} * height) {
        // Only the objects that left, came or changed differ: the picture is drawn again where
        // they reach, from every object reaching there, in order; elsewhere it stays.
        kept.fbo->bind();
        gl->glEnable(GL_SCISSOR_TEST);
        std::vector<const DrawItem*> touching;
        for (const QRect& r : *changed) {
          gl->glScissor(r.x(), r.y(), r.width(), r.height());
          draw_backdrop();
          touching.clear();
          for (std::size_t k = 0; k < layered.size(); ++k)
            if (reach[k].intersects(r)) touching.push_back(layered[k]);
          draw_items(touching);
        }
        gl->glDisable(GL_SCISSOR_TEST);
      } else {
        if (!kept.fbo || kept.fbo->size() != QSize(width, height)) {
          QOpenGLFramebufferObjectFormat fmt;
          fmt.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
          kept.fbo = std::make_unique<QOpenGLFramebufferObject>(width, height, fmt);
        }
        kept.fbo->bind();
        draw_backdrop();
        draw_items(layered);
        reach.clear();
        for (const DrawItem* it : layered) reach.push_back(reach_of(*it));
        kept.key = std::move(key);
      }
      kept.items = std::move(held);
      kept.reach = std::move(reach);
    }
    use_layer = current || grown || steady;
  }
  if (use_layer) {
    QOpenGLExtraFunctions* ex = context_->extraFunctions();
    while (gl->glGetError() != GL_NO_ERROR) {
    }
    ex->glBindFramebuffer(GL_READ_FRAMEBUFFER, g.layer.fbo->handle());
    ex->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f.target);
    ex->glBlitFramebuffer(0, 0, width, height, 0, 0, width, height,
                          GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                          GL_NEAREST);
    ex->glBindFramebuffer(GL_FRAMEBUFFER, f.target);
    if (gl->glGetError() == GL_NO_ERROR) {
      from_layer = true;
    } else {
      g.layer.broken = true;
      g.layer.fbo.reset();
    }
  }
  if (f.on_screen) from_layer_ = from_layer;
  if (!from_layer) {
    draw_backdrop();
    live.clear();
    for (const DrawItem* it : f.items)
      if (it->visible && !it->translucent) live.push_back(it);
  }
  draw_items(live);
  gl->glDepthMask(GL_FALSE);
  std::vector<const DrawItem*> translucent;
  for (const DrawItem* it : f.items)
    if (it->visible && it->translucent) translucent.push_back(it);
  draw_items(translucent);
  gl->glDepthMask(GL_TRUE);
  // Buffers of objects that are gone (the draw list holds the frame's items while it is drawn).
  for (auto it = g.items.begin(); it != g.items.end();) {
    if (f.held || list_->holds(it->first)) {
      ++it;
    } else {
      g.release(it->second);
      it = g.items.erase(it);
    }
  }


  // Axis lines, box and ticks.
  if (f.axis_lines) {
    fp.bind();
    fp.setUniformValue("u_clip_box", false);
    gl->glLineWidth(f.line_width);
    if (f.is_2d) gl->glDisable(GL_DEPTH_TEST);
    gl->glDepthMask(GL_FALSE);
    draw_arrays(f.lines.xyz, f.lines.rgba, GL_LINES);
    gl->glDepthMask(GL_TRUE);
    gl->glEnable(GL_DEPTH_TEST);
  }
  fp.release();
  gl->glDisable(GL_DEPTH_TEST);
  gl->glDisable(0x8642);
  gl->glDisable(0x8861);
  if (g.depth_clamp) gl->glDisable(0x864F);
  gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl->glViewport(0, 0, width, height);
  triangles_.store(triangles, std::memory_order_relaxed);
  draw_calls_.store(calls, std::memory_order_relaxed);
}

// --- texts ---------------------------------------------------------------------------------------

namespace {

struct TextStyle {
  QFont font;
  QColor color, background, edge;
  double margin = 2, line_width = 0.5, rotation = 0;
  std::string halign = "left", valign = "middle";
  std::uint16_t dash = 0xFFFF;
};

// The measures of a text block: its fonts (the small one for TeX scripts) and, from its anchor
// (painter pixels, before the rotation), the corner of its lines and their size.
struct Block {
  QFont small;
  QFontMetricsF fm, fs;
  double lh, x0 = 0, y0 = 0, w = 0, h;
  Block(const std::vector<TexLine>& lines, const TextStyle& st)
      : small(scripts(st.font)), fm(st.font), fs(small), lh(fm.height()),
        h(lh * static_cast<double>(lines.size())) {
    for (const TexLine& l : lines) w = std::max(w, width_of(l));
    if (st.halign == "center") x0 = -w / 2;
    else if (st.halign == "right") x0 = -w;
    if (st.valign == "top") y0 = 0;
    else if (st.valign == "cap") y0 = -(fm.ascent() - fm.capHeight());
    else if (st.valign == "middle") y0 = -h / 2;
    else if (st.valign == "baseline") y0 = -(h - fm.descent());
    else y0 = -h;
  }
  static QFont scripts(QFont f) {
    f.setPointSizeF(f.pointSizeF() * 0.7);
    return f;
  }
  double width_of(const TexLine& line) const {
    double lw = 0;
    for (const TexRun& r : line) lw += (r.level ? fs : fm).horizontalAdvance(qstr(r.text));
    return lw;
  }
  // The box drawn around the lines (their margin included).
  QRectF box(double margin) const { return QRectF(x0 - margin, y0 - margin, w + 2 * margin, h + 2 * margin); }
};

// Draws a text block with its TeX runs at `anchor` (painter pixels), rotated, aligned.
void draw_text_block(QPainter& p, QPointF anchor, const std::vector<TexLine>& lines,
                     const TextStyle& st) {
  const Block b(lines, st);
  const QFont& small = b.small;
  const QFontMetricsF &fm = b.fm, &fs = b.fs;
  const double lh = b.lh, w = b.w, x0 = b.x0, y0 = b.y0;
  auto width_of = [&](const TexLine& line) { return b.width_of(line); };
  p.save();
  p.translate(anchor);
  p.rotate(-st.rotation);
  const QRectF box = b.box(st.margin);
  if (st.background.isValid()) p.fillRect(box, st.background);
  if (st.edge.isValid() && st.dash) {
    QPen pen(st.edge, std::max(1.0, st.line_width * pixels_per_point()));
    if (st.dash != 0xFFFF) pen.setStyle(st.dash == 0x00FF ? Qt::DashLine : st.dash == 0x3333 ? Qt::DotLine : Qt::DashDotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
  }
  p.setPen(st.color);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const double lw = width_of(lines[k]);
    double x = x0;
    if (st.halign == "center") x = x0 + (w - lw) / 2;
    else if (st.halign == "right") x = x0 + w - lw;
    const double base = y0 + lh * static_cast<double>(k) + fm.ascent();
    for (const TexRun& r : lines[k]) {
      const QFontMetricsF& rm = r.level ? fs : fm;
      const double shift = r.level > 0 ? -0.45 * fm.ascent() * r.level : 0.25 * fm.ascent() * -r.level;
      p.setFont(r.level ? small : st.font);
      p.drawText(QPointF(x, base + shift), qstr(r.text));
      x += rm.horizontalAdvance(qstr(r.text));
    }
  }
  p.restore();
}

TextStyle style_of(hg::Handle t) {
  TextStyle st;
  st.font = qfont_of(font_of(t));
  st.color = color_of(hg::get(t, "Color"), Qt::black);
  st.background = color_of(hg::get(t, "BackgroundColor"));
  st.edge = color_of(hg::get(t, "EdgeColor"));
  st.margin = hg::get_double(t, "Margin");
  st.line_width = hg::get_double(t, "LineWidth");
  st.rotation = hg::get_double(t, "Rotation");
  st.halign = hg::get_string(t, "HorizontalAlignment");
  st.valign = hg::get_string(t, "VerticalAlignment");
  st.dash = dash_pattern(hg::get_string(t, "LineStyle"));
  return st;
}

std::vector<TexLine> layout_of(hg::Handle t) {
  const std::string s = joined(lines_of(hg::get(t, "String"), false));
  return tex_layout(s, hg::get_string(t, "Interpreter") == "tex");
}

std::optional<std::array<double, 4>> text_figure_rect(hg::Handle t) {
  const hg::Vec3 at = hg::text_anchor_pixels(t);
  if (!std::isfinite(at.x) || !std::isfinite(at.y)) return std::nullopt;
  const std::vector<TexLine> lines = layout_of(t);
  if (lines.empty()) return std::nullopt;
  const TextStyle st = style_of(t);
  QTransform turn;
  turn.rotate(-st.rotation);
  const QRectF b = turn.mapRect(Block(lines, st).box(st.margin));
  // Painter pixels run down, figure pixels up.
  return std::array<double, 4>{at.x + b.left(), at.y - b.bottom(), at.x + b.right(), at.y - b.top()};
}

}  // namespace

void AxesView::paint_overlay(QPainter& p) {
  if (!hg::ishandle(axes_)) return;
  const AxesLook& look = list_->look();
  const hg::ViewState& vs = look.view;
  p.setRenderHint(QPainter::TextAntialiasing);
  // Figure pixels (from the lower left) -> painter pixels of this widget.
  const double ox = vs.viewport.x - margin_[0], oy = vs.viewport.y - margin_[1];
  const double wh = vs.viewport.h + margin_[1] + margin_[3];
  auto to_widget = [&](double fx, double fy) { return QPointF(fx - ox, wh - (fy - oy)); };
  const bool shown = hg::get_string(axes_, "Visible") == "on";

  // Tick labels.
  const QFont axfont = qfont_of(font_of(axes_));
  const QFontMetricsF fm(axfont);
  double label_room[3] = {0, 0, 0};
  const std::array<double, 2> lims[3] = {vs.xlim, vs.ylim, vs.zlim};
  const hg::Vec3 hi{vs.xlim[1], vs.ylim[1], vs.zlim[1]};
  if (shown) {
    for (int a = 0; a < (look.is_2d ? 2 : 3); ++a) {
      const char letter = static_cast<char>('x' + a);
      const std::vector<double> ticks =
          ticks_of(axes_, letter, lims[a], std::max(vs.viewport.w, vs.viewport.h));
      const std::vector<std::string> labels = tick_labels(axes_, letter, ticks);
      const std::string s(1, static_cast<char>('X' + a));
      p.setPen(color_of(hg::get(axes_, s + "Color"), Qt::black));
      p.setFont(axfont);
      for (std::size_t k = 0; k < ticks.size(); ++k) {
        if (labels[k].empty()) continue;
        // On the edge that carries the axis line.
        hg::Vec3 d{axis_base_[a][0], axis_base_[a][1], axis_base_[a][2]};
        d[a] = ticks[k];
        const hg::Vec3 px = hg::data_to_pixel(vs, d);
        const QPointF at = to_widget(px.x, px.y);
        const QString text = qstr(labels[k]);
        const double tw = fm.horizontalAdvance(text);
        QPointF pos;
        if (a == 1 || (a == 2)) {
          const bool right = a == 1 && d.x == hi.x && look.is_2d;
          pos = QPointF(right ? at.x() + 4 : at.x() - tw - 4, at.y() + fm.ascent() / 2 - fm.descent() / 2);
          label_room[a] = std::max(label_room[a], tw + 4);
        } else {
          const bool top = look.is_2d && d.y == hi.y;
          pos = QPointF(at.x() - tw / 2, top ? at.y() - fm.descent() - 3 : at.y() + fm.ascent() + 3);
          label_room[a] = fm.height() + 3;
        }
        p.drawText(pos, text);
      }
    }
  }

  // Texts: the axes' title and labels placed around the box, the others where they say.
  const rt::Value title = hg::get(axes_, "Title"), xl = hg::get(axes_, "XLabel"),
                  yl = hg::get(axes_, "YLabel"), zl = hg::get(axes_, "ZLabel");
  auto handle_of = [](const rt::Value& v) {
    return v.is_numeric() && v.numel() == 1 ? v.scalar() : std::numeric_limits<double>::quiet_NaN();
  };
  const hg::Handle labels[4] = {handle_of(title), handle_of(xl), handle_of(yl), handle_of(zl)};
  for (hg::Handle t : list_->texts()) {
    if (!hg::ishandle(t) || hg::get_string(t, "Visible") != "on") continue;
    const std::vector<TexLine> lines = layout_of(t);
    if (lines.empty() || (lines.size() == 1 && lines[0].empty())) continue;
    TextStyle st = style_of(t);
    QPointF anchor;
    const int label = static_cast<int>(std::find(labels, labels + 4, t) - labels);
    if (label < 4) {
      if (!shown) continue;
      const double cx = vs.viewport.x + vs.viewport.w / 2, cy = vs.viewport.y + vs.viewport.h / 2;
      st.halign = "center";
      if (label == 0) {
        anchor = to_widget(cx, vs.viewport.y + vs.viewport.h), st.valign = "bottom";
        anchor.ry() -= 4;
      } else if (label == 1) {
        anchor = to_widget(cx, vs.viewport.y), st.valign = "top";
        anchor.ry() += label_room[0] + 2;
      } else if (label == 2) {
        anchor = to_widget(vs.viewport.x, cy), st.valign = "bottom", st.rotation = 90;
        anchor.rx() -= label_room[1] + 4;
      } else {
        if (look.is_2d) continue;
        anchor = to_widget(vs.viewport.x, cy), st.valign = "bottom", st.rotation = 90;
        anchor.rx() -= label_room[2] + 4;
      }
    } else {
      const hg::Vec3 at = hg::text_anchor_pixels(t);
      if (!std::isfinite(at.x) || !std::isfinite(at.y)) continue;
      const double fx = at.x, fy = at.y;
      anchor = to_widget(fx, fy);
    }
    draw_text_block(p, anchor, lines, st);
  }
}

}  // namespace hgqt
